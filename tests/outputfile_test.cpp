// A file is whole or not there: every system call a save makes fails in
// turn (the N-th write, sync, close or rename, with ENOSPC, EIO and EDQUOT),
// and each time the old file is left byte for byte, no temporary stays and
// the failure is told; then a real full file system where one can be
// mounted, and the names that are not regular files.

#include "table/outputfile.h"
#include "table/tablefile.h"
#include "table/walkfile.h"
#include "tests/failingcalls.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const fs::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Entries(const fs::path &folder) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The two saves: a table of ten rows (one write) and one of 50 001 rows of
// full values (some 2 MB, many writes).
struct Save {
  const char *name;
  WalkRequest walk;
  LineStyle style;
};
const Save kSaves[] = {
    {"a small save", {0.1f, 1.0f, 0.1f, 10, "0,1"}, {LineFormat::Csv}},
    {"a large save",
     {-0.25f, 0.25f, 0.00001f, 10, "0,00001"},
     {LineFormat::TabSeparated, CellValues::FullValues}},
};

class OutputFileTest : public testing::Test {
protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("outputfile_test." + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    SetFileCalls(nullptr);
    fs::remove_all(folder);
  }

  // What the save writes, or its message.
  std::string SaveInto(const fs::path &path, const Save &save) {
    try {
      WriteWalkFile(path.string(), save.walk, save.style, 2);
      return {};
    } catch (const EWriteError &e) {
      return e.what();
    }
  }

  fs::path folder;
};

TEST_F(OutputFileTest, EachFailedCallLeavesTheOldFileAndSaysWhy) {
  const fs::path path = folder / "table.txt";
  const std::string old = "the old table\n";
  const struct {
    int error;
    const char *words;
  } errors[] = {{ENOSPC, "на диске нет места"},
                {EIO, "ошибка ввода-вывода"},
                {EDQUOT, "исчерпана дисковая квота"}};
  int runs = 0, lost = 0;
  for (const Save &save : kSaves) {
    SCOPED_TRACE(save.name);
    // A run with no failure counts the calls, and gives the whole file.
    failing = {};
    SetFileCalls(&kFailing);
    Put(path, old);
    ASSERT_EQ(SaveInto(path, save), "");
    const std::string whole = ReadAll(path);
    ASSERT_GT(whole.size(), old.size());
    const Injection counted = failing;
    EXPECT_EQ(counted.counts[kRename], 1);
    if (&save == &kSaves[1]) {
      EXPECT_GT(counted.counts[kWrite], 10);
    }
    for (const Call call : {kOpen, kWrite, kSync, kClose, kRename}) {
      std::printf("%s: %s failed at each of %d calls, with 3 errors\n",
                  save.name, kCallNames[call], counted.counts[call]);
      for (const auto &error : errors)
        for (int at = 1; at <= counted.counts[call]; ++at) {
          SCOPED_TRACE(std::string(kCallNames[call]) + " #" +
                       std::to_string(at) + ": " + error.words);
          Put(path, old);
          failing = {};
          failing.kind = call;
          failing.at = at;
          failing.error = error.error;
          const std::string message = SaveInto(path, save);
          ++runs;
          EXPECT_NE(
              message.find("Не удалось сохранить файл «" + path.string() + "»"),
              std::string::npos)
              << message;
          EXPECT_NE(message.find(error.words), std::string::npos) << message;
          const bool kept = ReadAll(path) == old;
          lost += kept ? 0 : 1;
          EXPECT_TRUE(kept);
          EXPECT_EQ(Entries(folder), std::vector<std::string>{"table.txt"});
        }
    }
    // Writes the system takes in parts make the same file.
    failing = {};
    failing.halfWrites = true;
    Put(path, old);
    EXPECT_EQ(SaveInto(path, save), "");
    EXPECT_TRUE(ReadAll(path) == whole);
  }
  std::printf("%d failed calls, %d files lost\n", runs, lost);
}

// A file system that fills up, where this process may mount one.
class FullDisk : public OutputFileTest {
protected:
  void SetUp() override {
    OutputFileTest::SetUp();
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "no file system can be mounted here";
    mounted = true;
  }
  void TearDown() override {
    if (mounted)
      ::umount(folder.c_str());
    OutputFileTest::TearDown();
  }
  bool mounted = false;
};

TEST_F(FullDisk, ASaveThatDoesNotFitLeavesTheOldFile) {
  const fs::path path = folder / "t.csv";
  const std::string old = "old content\n";
  for (const Save &save : kSaves) {
    SCOPED_TRACE(save.name);
    Put(path, old);
    Put(folder / "fill", std::string(60 * 1024, 'x')); // 4 KB left, or less
    const std::string message = SaveInto(path, save);
    EXPECT_NE(message.find("на диске нет места"), std::string::npos) << message;
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"fill", "t.csv"}));
    fs::remove(folder / "fill");
  }
  // With the room back, the small one fits.
  EXPECT_EQ(SaveInto(path, kSaves[0]), "");
  EXPECT_NE(ReadAll(path), old);
}

TEST_F(OutputFileTest, ANameThatIsNoRegularFileIsWrittenInPlaceOrRefused) {
  const Save &save = kSaves[0];
  const fs::path regular = folder / "regular.csv";
  ASSERT_EQ(SaveInto(regular, save), "");
  const std::string whole = ReadAll(regular);

  // A pipe's reader gets the whole file; the pipe stays a pipe.
  const fs::path pipe = folder / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto read = std::async(std::launch::async, [&] { return ReadAll(pipe); });
  EXPECT_EQ(SaveInto(pipe, save), "");
  EXPECT_EQ(read.get(), whole);
  EXPECT_TRUE(fs::is_fifo(pipe));

  // A device: /dev/null takes it, /dev/full says it is full; both stay
  // devices, and so through a link.
  const fs::path toNull = folder / "null.csv";
  fs::create_symlink("/dev/null", toNull);
  EXPECT_EQ(SaveInto("/dev/null", save), "");
  EXPECT_EQ(SaveInto(toNull, save), "");
  EXPECT_NE(SaveInto("/dev/full", save).find("на диске нет места"),
            std::string::npos);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(fs::is_symlink(toNull));

  // A link to a regular file stays a link; the file it names is replaced,
  // with its permissions. A link to nothing yet makes the file it names.
  const fs::path target = folder / "target.csv", link = folder / "link.csv";
  Put(target, "old\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read);
  fs::create_symlink("target.csv", link);
  EXPECT_EQ(SaveInto(link, save), "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(target), whole);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write |
                fs::perms::group_read);
  const fs::path dangling = folder / "dangling.csv";
  fs::create_symlink("made.csv", dangling);
  EXPECT_EQ(SaveInto(dangling, save), "");
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(ReadAll(folder / "made.csv"), whole);

  // Refused for what each is.
  const struct {
    fs::path name;
    const char *words;
  } refused[] = {
      {folder, "это папка, а не файл"},
      {"", "имя файла не задано"},
      {folder / "missing" / "t.csv", "папки «"},
      {folder / std::string(300, 'x'),
       "имя слишком длинное для файловой системы"},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.name);
    const std::string message = SaveInto(r.name, save);
    EXPECT_NE(message.find(r.words), std::string::npos) << message;
  }
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

} // namespace
