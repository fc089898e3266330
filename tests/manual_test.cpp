// The manual page beside the program: every option --help lists is in the
// English and the Russian page, man reads both without a warning, and the
// pages, the package's changelog and --version tell one version.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::array<std::string, 2> kPages = {MANUAL_DIR "/series-table.1",
                                           MANUAL_DIR "/ru/series-table.1"};

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What `command` writes on stdout (stderr too, with 2>&1 in it).
std::string Output(const std::string &command) {
  std::string text;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

TEST(Manual, BothPagesDescribeEveryOptionTheHelpLists) {
  const std::string help = Output("LC_ALL=C.UTF-8 '" PROGRAM "' --help");
  // The options open the help's lines: "  -v, --version", "  --save <file>".
  std::set<std::string> options;
  const std::regex line(R"(\n  (-[^ <]+(, -[^ <]+)*))");
  const std::regex name(R"(-+[a-z-]+)");
  for (std::sregex_iterator l(help.begin(), help.end(), line), end; l != end;
       ++l) {
    const std::string names = (*l)[1];
    for (std::sregex_iterator n(names.begin(), names.end(), name); n != end;
         ++n)
      options.insert(n->str());
  }
  ASSERT_GE(options.size(), 9u) << help;
  for (const std::string &page : kPages) {
    const std::string text = ReadAll(page);
    ASSERT_FALSE(text.empty()) << page;
    for (const std::string &option : options) {
      // roff writes a minus sign as \-.
      std::string written;
      for (char c : option)
        written += c == '-' ? std::string("\\-") : std::string(1, c);
      // In bold (.B, .BR, .BI), a word of its own: -h is not --help's.
      const std::regex bold(
          "\n\\.B[RI]? (.* )?" +
          std::regex_replace(written, std::regex(R"(\\)"), R"(\\)") +
          R"(( |"|\n))");
      EXPECT_TRUE(std::regex_search(text, bold)) << page << " lacks " << option;
    }
  }
}

TEST(Manual, ManReadsBothPagesWithoutAWarning) {
  if (Output("command -v man").empty())
    GTEST_SKIP() << "man is not installed";
  for (const std::string &page : kPages) {
    // As lintian reads a page: every warning of groff's, UTF-8 in and out.
    const std::string said = Output(
        "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z '" +
        page + "' 2>&1 >/dev/null");
    EXPECT_EQ(said, "") << page;
  }
}

TEST(Manual, ThePagesAndTheChangelogTellTheProgramsVersion) {
  std::string version = Output("'" PROGRAM "' --version");
  ASSERT_EQ(version.rfind("series-table ", 0), 0u) << version;
  version = version.substr(13, version.find('\n') - 13);
  for (const std::string &page : kPages)
    EXPECT_NE(ReadAll(page).find("\"series-table " + version + "\""),
              std::string::npos)
        << page;
  const std::string changelog = ReadAll(CHANGELOG);
  EXPECT_EQ(changelog.substr(0, changelog.find('\n')),
            "series-table (" + version + ") unstable; urgency=medium");
}

} // namespace
