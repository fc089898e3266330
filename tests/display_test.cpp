// The program started where there is no display or no runtime folder, as
// from a script, a chroot or a root shell: the command line prints nothing
// of Qt's, the window says in Russian that it has no display and exits 1.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
  int status;
  std::string err;
};

// Runs the program with `environment` (env's arguments) and `arguments`
// from a folder of its own, under a comma locale, with no XDG_RUNTIME_DIR.
Outcome RunProgram(const std::string &environment,
                   const std::string &arguments) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("series-table-display-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto err = folder / "err";
  const std::string command =
      "cd '" + folder.string() +
      "' && env -u XDG_RUNTIME_DIR -u DISPLAY -u WAYLAND_DISPLAY "
      "-u QT_QPA_PLATFORM LC_ALL=ru_RU.UTF-8 " +
      environment + " '" PROGRAM "' " + arguments + " 2>'" + err.string() +
      "' </dev/null >/dev/null";
  const int raw = std::system(command.c_str());
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove_all(folder);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

const std::string kPointer =
    "Командная строка работает и без дисплея: series-table --help.\n";

TEST(NoDisplay, TheCommandLineWritesItsFilesAndSaysNothing) {
  const char *const cases[] = {
      "-a 0,1 -b 1,0 -h 0,1 -n 10 --save table.csv",
      "-a 0,1 -b 1,0 -h 0,1 -n 10 --plot plot.png",
      "-a 0,1 -b 1,0 -h 0,1 -n 10 --save table.tsv --plot plot.svg",
  };
  for (const char *arguments : cases) {
    SCOPED_TRACE(arguments);
    const Outcome outcome = RunProgram("", arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST(NoDisplay, TheWindowSaysSoInRussianAndPointsAtTheCommandLine) {
  struct Case {
    const char *name, *environment, *firstLine;
  };
  // A display number no server listens on, in the abstract namespace nor
  // in /tmp/.X11-unix.
  const Case cases[] = {
      {"none named", "",
       "series-table: нет дисплея, на котором открыть окно (не заданы ни "
       "DISPLAY, ни WAYLAND_DISPLAY).\n"},
      {"an X display that is not there", "DISPLAY=:35791",
       "series-table: нет дисплея, на котором открыть окно (не удалось "
       "открыть DISPLAY=:35791).\n"},
      {"a platform that needs a display", "QT_QPA_PLATFORM=xcb",
       "series-table: нет дисплея, на котором открыть окно (не удалось "
       "открыть QT_QPA_PLATFORM=xcb).\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RunProgram(c.environment, "");
    EXPECT_EQ(outcome.status, 1);
    // Nothing of Qt's own: no word about its platform plugin, no abort.
    EXPECT_EQ(outcome.err, c.firstLine + kPointer);
  }
}

} // namespace
