// The program's start as a process: its window comes up and paints without
// Qt Charts and without image plugins, and the plot's library, loaded at
// the first F2, finds in the program all it takes from it.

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

// Runs the program offscreen until its window's first paint, with
// `environment` (NAME=VALUE ...) on top.
Outcome RunToFirstPaint(const std::string &environment) {
  // A name of this process's own: ctest runs the cases side by side.
  const auto err = std::filesystem::temp_directory_path() /
                   ("series-table-start-" + std::to_string(getpid()));
  const std::string command =
      "env QT_QPA_PLATFORM=offscreen SERIES_TABLE_EXIT_AT_FIRST_PAINT=1 " +
      environment + " '" PROGRAM "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(err);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

TEST(StartUp, TheFirstPaintLoadsNeitherChartsNorImagePlugins) {
  // The dynamic loader names every library it loads.
  const Outcome start = RunToFirstPaint("LD_DEBUG=files");
  ASSERT_EQ(start.status, 0) << start.err;
  ASSERT_NE(start.err.find("libQt6Widgets"), std::string::npos)
      << "the loader said nothing:\n"
      << start.err;
  for (const char *late :
       {"libQt6Charts", "libseries-table-plot", "plugins/imageformats"})
    EXPECT_EQ(start.err.find(late), std::string::npos)
        << late << " loaded at start";
}

TEST(StartUp, ThePlotsLibraryFindsAllItTakesFromTheProgram) {
  // Loaded first and bound at once: any symbol the program lacks stops it.
  const Outcome start =
      RunToFirstPaint("LD_BIND_NOW=1 LD_PRELOAD='" PLOT_LIBRARY_FILE "' "
                      "ASAN_OPTIONS=verify_asan_link_order=0");
  EXPECT_EQ(start.status, 0) << start.err;
  EXPECT_EQ(start.err.find("symbol lookup error"), std::string::npos)
      << start.err;
}

} // namespace
