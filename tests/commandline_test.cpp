// The program run from a script: the file it writes, its exit status and
// its messages, with no display at all.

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

namespace {

std::string ReadAll(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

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
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=ru_RU.UTF-8 "
      "'" PROGRAM "' " +
      arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out),
                  ReadAll(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return outcome;
}

TEST(CommandLine, WritesTheFileCtrlSWouldAndSaysWhatWentWrong) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("cli-table-" + std::to_string(getpid()));
  struct Case {
    const char *name;
    std::string arguments, suffix;
    int status;
    std::string firstLines; // of the file, or "" for no file
    std::string message;    // the start of stderr
  };
  const Case cases[] = {
      {"the default walk as CSV", "-a 0,1 -b 1,0 -h 0,1 -n 10", ".csv", 0,
       "x;Y(x);S(x);| Y(x)-S(x) |\r\n0,1;0,004992;0,004992;0,000000\r\n", ""},
      {"full values as text", "-a 0,1 -b 1,0 -h 0,1 -n 10 --full", ".tsv", 0,
       "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n0,1\t0,0049917\t0,0049917004\t"
       "4,656612873077393e-10\n",
       ""},
      {"a walk without rows", "-a 1 -b 0 -h 0,1 -n 10", ".tsv", 0,
       "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n", ""},
      {"an overflow keeps the rows before it", "-a 1e19 -b 4e19 -h 1,5e19 -n 1",
       ".tsv", 1, "x\tY(x)\tS(x)\t| Y(x)-S(x) |\n1,0000E+19\t",
       "Переполнение при x"},
      {"a field that is not a number", "-a x -b 1 -h 0,1 -n 1", ".tsv", 2, "",
       "Поле a: «x» — не число"},
      {"a missing option", "-a 0 -b 1 -h 0,1", ".tsv", 2, "",
       "Не задан параметр -n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file.string() + c.suffix;
    std::filesystem::remove(path);
    const Outcome run = RunProgram(c.arguments + " --save '" + path + "'");
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
    if (c.firstLines.empty()) {
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    const std::string text = ReadAll(path);
    std::filesystem::remove(path);
    EXPECT_EQ(text.substr(0, c.firstLines.size()), c.firstLines) << text;
    if (c.status == 1) // the row before the overflow and the one at it
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    else if (c.suffix == ".csv")
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
  }
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
  const Outcome help = RunProgram("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--save"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Шаг h"), std::string::npos) << help.out;
  const Outcome version = RunProgram("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("series-table ", 0), 0u) << version.out;
}

} // namespace
