// The program run from a script: the file it writes, its exit status and
// its messages, with no display at all.

#include "tabulation/rowtexts.h"
#include "tabulation/series.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

// Binary, so that the CSV's \r\n can be told from \n. A file that cannot be opened reads as an
// empty string, not as an error.
std::string ReadAll(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What one run left: its exit status, or -1 if the shell did not end by exiting, and all it wrote
// to both streams.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs the program with `arguments` under a comma locale, without DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM.
Outcome RunProgram(const std::string &arguments) {
  // Names of this process's own: ctest runs the cases side by side.
  const auto folder = std::filesystem::temp_directory_path();
  const std::string stem = "series-table-cli-" + std::to_string(getpid());
  const auto out = folder / (stem + ".out");
  const auto err = folder / (stem + ".err");
  // The arguments go to the shell as they are, so a caller has to quote a path itself. PROGRAM is
  // a string literal from the build, joined to its neighbours.
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=ru_RU.UTF-8 "
      "'" PROGRAM "' " +
      arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
  // std::system returns a wait status, not the exit code, hence the macros. No case expects -1, so
  // a run that ended otherwise fails its test.
  const int raw = std::system(command.c_str());
  Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out),
                  ReadAll(err)};
  // Both files are already read into the outcome, whose braces are evaluated from left to right.
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return outcome;
}

TEST(CommandLine, WritesTheFileCtrlSWouldAndSaysWhatWentWrong) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("cli-table-" + std::to_string(getpid()));
  // Status 0 means the walk ran to its end, even with no rows; 1 that it broke off and the file
  // keeps the rows before that; 2 that the request was refused and no file was made.
  struct Case {
    const char *name;
    std::string arguments, suffix;
    int status;
    std::string firstLines; // of the file, or "" for no file
    std::string message;    // the start of stderr
    int lines = 0;          // of the file, if not 0
  };
  // The limits of single precision drive several cases. 1e39 is above the largest single, about
  // 3.4e38, and 1e-50 is below the smallest, so it becomes 0. From 16777216 on, singles are 2
  // apart: the walk gives 16777214, 16777215 and 16777216, then adding 1 changes nothing, which
  // makes three rows and a header, 4 lines.
  const Case cases[] = {
      {"the default walk as CSV", "-a 0,1 -b 1,0 -h 0,1 -n 10", ".csv", 0,
       "x;Y(x);S(x);| Y(x)-S(x) |\r\n0,1;0,004992;0,004992;0,000000\r\n", "",
       11},
      {"full values as text", "-a 0,1 -b 1,0 -h 0,1 -n 10 --full", ".tsv", 0,
       "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n0,1\t0,0049917\t0,0049917004\t"
       "4,656612873077393e-10\n",
       ""},
      {"a walk without rows says why", "-a 1 -b 0 -h 0,1 -n 10", ".tsv", 0,
       "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n",
       "Строк: 0, a\u00a0≥\u00a0b\u00a0+\u00a0h\n"},
      {"an overflow keeps the rows before it", "-a 1e19 -b 4e19 -h 1,5e19 -n 1",
       ".tsv", 1, "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n1,0000E+19\t",
       "Переполнение при x", 3},
      {"x that stops growing keeps the rows before it, h quoted as typed",
       "-a 16777214 -b 16777300 -h 1 -n 1", ".tsv", 1,
       "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n1,6777E+7\t",
       "Шаг h = «1» слишком мал для x = 16777216", 4},
      {"a field that is not a number", "-a x -b 1 -h 0,1 -n 1", ".tsv", 2, "",
       "Поле a: «x» — не число"},
      {"a field beyond single", "-a 0 -b 1e39 -h 0,1 -n 1", ".tsv", 2, "",
       "Поле b: Число 1e+39 выходит за пределы"},
      // Refused as the window refuses it, before the walk: no file.
      {"a step of zero", "-a 0 -b 1 -h 0 -n 10", ".csv", 2, "",
       "Шаг h = «0» не продвигает x вперёд от a = 0: шаг должен быть больше "
       "нуля."},
      {"a step that is zero as a single", "-a 0 -b 1 -h 1e-50 -n 10", ".csv", 2,
       "",
       "Шаг h = «1e-50» не продвигает x вперёд от a = 0: в одинарной "
       "точности он становится нулём."},
      {"a missing option", "-a 0 -b 1 -h 0,1", ".tsv", 2, "",
       "Не задан параметр -n"},
      {"an unknown option, as written", "-a 0 -b 1 -h 0,1 -n 1 -x 5", ".tsv", 2,
       "", "Неизвестный параметр «-x»"},
      {"an unknown long option, as written", "-a 0 -b 1 -h 0,1 -n 1 --step 5",
       ".tsv", 2, "", "Неизвестный параметр «--step»"},
      {"an unknown long option of one letter, as written",
       "-a 0 -b 1 -h 0,1 -n 1 --x 5", ".tsv", 2, "",
       "Неизвестный параметр «--x»"},
      {"unknown short options run together, as written",
       "-a 0 -b 1 -h 0,1 -n 1 -step 5", ".tsv", 2, "",
       "Неизвестный параметр «-step»"},
      {"an argument beyond the options", "-a 0 -b 1 -h 0,1 -n 1 more", ".tsv",
       2, "", "Лишний аргумент «more»"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file.string() + c.suffix;
    // Cases share endings, and so paths: a file left over would pass for one this run wrote, or
    // fail a case that expects none.
    std::filesystem::remove(path);
    const Outcome run = RunProgram(c.arguments + " --save '" + path + "'");
    EXPECT_EQ(run.status, c.status) << run.err;
    // Only the start is compared, and substr from 0 is valid on a shorter text. An empty message
    // therefore checks nothing about stderr.
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
    if (c.firstLines.empty()) {
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    const std::string text = ReadAll(path);
    std::filesystem::remove(path);
    EXPECT_EQ(text.substr(0, c.firstLines.size()), c.firstLines) << text;
    // Counting \n works for both line ends. The default walk from 0,1 to 1,0 by 0,1 has ten rows
    // and the header, 11 lines.
    if (c.lines > 0) {
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lines) << text;
    }
  }
}

// Computed on every core and written as it comes, far more rows than the
// engine may have ahead of the file: the file holds the serial walk's rows,
// in order, bit for bit in their texts.
TEST(CommandLine, ALongWalkOnEveryCoreWritesTheSerialWalksRows) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("cli-long-" + std::to_string(getpid()));
  // The expected rows come from the serial walk in this process. Its a, b, h and n have to stay
  // the same as those on the command line below.
  std::vector<TSeriesRow> rows;
  TabulateSeries(0.0f, 0.6f, 0.000001f, 3,
                 [&](const TSeriesRow &row) { rows.push_back(row); });
  ASSERT_GT(rows.size(), 500000u); // twice what the engine may have ahead
  // One format: the separator between cells, the line end, and whether the cells hold full values
  // or the table's rounded texts.
  struct Case {
    const char *option, *suffix, *next, *end;
    bool full;
  };
  const Case cases[] = {{"", ".csv", ";", "\r\n", false},
                        {"--full", ".tsv", "\t", "\n", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.suffix);
    std::string expected = std::string("x") + c.next + "Y(x)" + c.next +
                           "S(x)" + c.next + "| Y(x)-S(x) |" + c.end;
    // Column 3 is the last and takes the line end instead of a separator. The decimal comma is
    // that of the locale RunProgram sets.
    for (const TSeriesRow &row : rows)
      for (int col = 0; col < 4; ++col)
        expected +=
            (c.full ? FullValueText(row, col, ",") : CellText(row, col, ",")) +
            (col < 3 ? c.next : c.end);
    const std::string path = file.string() + c.suffix;
    const Outcome run =
        RunProgram(std::string("-a 0 -b 0,6 -h 0,000001 -n 3 ") + c.option +
                   " --save '" + path + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string text = ReadAll(path);
    std::filesystem::remove(path);
    // The sizes are compared first, and the texts as a plain bool: EXPECT_EQ on them would print
    // over half a million rows on a failure.
    ASSERT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
  }
}

// A PNG's width and height, from its header.
std::pair<int, int> PngSize(const std::string &bytes) {
  // The signature takes 8 bytes, the first chunk's length and type 8 more, then come width and
  // height of 4 bytes each, 24 in all. Anything shorter or of another kind gives {0, 0}, which no
  // PNG case expects.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
    return {0, 0};
  // PNG numbers are big-endian. Without the cast a byte above 127 could count as negative: 1000 is
  // 3 * 256 + 232, but with 232 read as -24 it would come out as 744.
  const auto big = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
      value = value * 256 + static_cast<unsigned char>(bytes[i]);
    return value;
  };
  return {big(16), big(20)};
}

TEST(CommandLine, WritesThePlotWithNoDisplay) {
  const std::string stem = (std::filesystem::temp_directory_path() /
                            ("cli-plot-" + std::to_string(getpid())))
                               .string();
  // As in the table's cases, status 1 still leaves a file, here a plot of what there was, and 2
  // leaves none. The size is checked for PNGs alone.
  struct Case {
    const char *name;
    std::string arguments, suffix;
    int status;
    std::pair<int, int> png; // or {0, 0} for another kind
    std::string starts;      // the file's first bytes, or "" for no file
    std::string message;     // the start of stderr
  };
  const std::string walk = "-a 0,1 -b 1,0 -h 0,1 -n 10";
  // The ending picks the format, and the .PDF case shows that capitals are accepted.
  const Case cases[] = {
      {"a PNG of the default size", walk, ".png", 0, {800, 600}, "\x89PNG", ""},
      {"a PNG of the size asked",
       walk + " --plot-size 1000x450",
       ".png",
       0,
       {1000, 450},
       "\x89PNG",
       ""},
      {"an SVG", walk, ".svg", 0, {}, "<?xml", ""},
      {"a PDF", walk + " --plot-size 640x480", ".PDF", 0, {}, "%PDF-1.", ""},
      {"an overflow plots the rows before it",
       "-a 1e19 -b 4e19 -h 1,5e19 -n 1",
       ".png",
       1,
       {800, 600},
       "\x89PNG",
       "Переполнение при x"},
      // The empty plot's note, a line longer than the short ones, takes
      // nothing from the charts' size.
      {"an overflow at the first row plots why there are no rows",
       "-a 4e19 -b 5e19 -h 1e19 -n 1",
       ".png",
       1,
       {800, 600},
       "\x89PNG",
       "Переполнение при x"},
      {"another ending",
       walk,
       ".jpg",
       2,
       {},
       "",
       "Не удалось сохранить график в файл"},
      {"a size too small",
       walk + " --plot-size 300x200",
       ".png",
       2,
       {},
       "",
       "Размер графика «300x200»"},
      {"a size that is not one",
       walk + " --plot-size big",
       ".png",
       2,
       {},
       "",
       "Размер графика «big»"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = stem + c.suffix;
    std::filesystem::remove(path);
    const Outcome run = RunProgram(c.arguments + " --plot '" + path + "'");
    EXPECT_EQ(run.status, c.status) << run.err;
    // Qt may say something of its own first, such as that there is no
    // XDG_RUNTIME_DIR.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A refused size or ending must not leave even an empty file behind.
    if (c.starts.empty()) {
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    const std::string bytes = ReadAll(path);
    std::filesystem::remove(path);
    EXPECT_EQ(bytes.substr(0, c.starts.size()), c.starts);
    if (c.suffix == ".png") {
      EXPECT_EQ(PngSize(bytes), c.png);
    }
    // The SVG has to be made of vectors: the default size as its viewBox, dashes as a stroke
    // property, and no embedded picture.
    if (c.suffix == ".svg") {
      EXPECT_NE(bytes.find("viewBox=\"0 0 800 600\""), std::string::npos);
      EXPECT_NE(bytes.find("stroke-dasharray"), std::string::npos)
          << "the dashed S as a path";
      EXPECT_EQ(bytes.find("<image"), std::string::npos);
    }
  }

  // With --save too, both files from the one run; with neither, nothing.
  const Outcome both =
      RunProgram(walk + " --save '" + stem + ".csv' --plot '" + stem + ".svg'");
  EXPECT_EQ(both.status, 0) << both.err;
  // The loop above removed its own .svg, so both files found here come from this run.
  for (const char *suffix : {".csv", ".svg"}) {
    EXPECT_TRUE(std::filesystem::exists(stem + suffix)) << suffix;
    std::filesystem::remove(stem + suffix);
  }
  // The walk itself is valid; it is refused because there is nowhere to write it.
  const Outcome neither = RunProgram(walk);
  EXPECT_EQ(neither.status, 2);
  // rfind from position 0 can only match at the start, so this asks for a prefix without searching
  // the rest.
  EXPECT_EQ(neither.err.rfind("Не задан ни параметр --save, ни --plot", 0), 0u)
      << "before any word of Qt's: " << neither.err;
}

// Where the table goes when the name is no new regular file: standard
// output, a device, a folder, no name, a name that is not UTF-8.
TEST(CommandLine, TheTableGoesWhereTheNameLeadsOrIsRefusedForWhatItIs) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("cli-names-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string walk = "-a 0,1 -b 1,0 -h 0,1 -n 10 ";
  const std::string file = (folder / "t.tsv").string();
  ASSERT_EQ(RunProgram(walk + "--save '" + file + "'").status, 0);
  const std::string table = ReadAll(file);

  // "-" is standard output, tab-separated: the same bytes as the file.
  const Outcome out = RunProgram(walk + "--save -");
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_TRUE(out.out == table) << out.out;
  EXPECT_FALSE(std::filesystem::exists("-"));

  const struct {
    const char *what;
    std::string save;
    int status;
    std::string message;
  } refused[] = {
      {"a full device", "/dev/full", 1,
       "Не удалось сохранить файл «/dev/full»: запись прервалась: на диске "
       "нет места"},
      {"a folder", folder.string(), 1, "это папка, а не файл"},
      {"an empty name", "", 2, "Пустое имя файла в параметре --save"},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.what);
    const Outcome run = RunProgram(walk + "--save '" + r.save + "'");
    EXPECT_EQ(run.status, r.status);
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  }
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  const Outcome plot = RunProgram(walk + "--plot -");
  EXPECT_EQ(plot.status, 2);
  EXPECT_NE(plot.err.find("График не выводится в стандартный вывод"),
            std::string::npos)
      << plot.err;

  // A name of bytes that are not UTF-8 is the name written.
  const std::string odd = (folder / "\xff\xfe.tsv").string();
  EXPECT_EQ(RunProgram(walk + "--save '" + odd + "'").status, 0);
  EXPECT_EQ(ReadAll(odd), table);
  std::filesystem::remove_all(folder);
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
  // Neither run gives a walk or a file, and both answer on stdout with status 0, unlike the
  // refusals, which go to stderr.
  const Outcome help = RunProgram("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--save"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--plot-size"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Шаг h"), std::string::npos) << help.out;
  const Outcome version = RunProgram("--version");
  EXPECT_EQ(version.status, 0);
  // Only the name is fixed, so a new version number does not break the test.
  EXPECT_EQ(version.out.rfind("series-table ", 0), 0u) << version.out;
}

} // namespace
