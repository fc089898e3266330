// The program's files the same, byte for byte, on every CPU: a table of
// walks (cells and full values, CSV and TSV, walks that end in an error,
// tiny steps, n up to 2000) written from the command line, each file's
// hash with its message against the one x86-64 gives with the x87. Run on
// another CPU (under qemu-user by ./dev test-arm64) it holds the software
// extended there to the x87's table. When what a file holds changes on purpose,
// record the hashes again on x86-64: SAMEBYTES_PRINT=1 prints them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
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

// FNV-1a, 64 bits: enough to tell two files apart.
std::uint64_t Hash(const std::string &bytes) {
  std::uint64_t h = 14695981039346656037ULL;
  for (const unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

TEST(SameBytes, TheFilesOfATableOfWalksAreX86sOnEveryCpu) {
  struct Case {
    const char *arguments;
    const char *suffix;
    int status;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"-a 0,1 -b 1,0 -h 0,1 -n 10", ".csv", 0, 0x95135c7c3f2f5952ULL},
      {"-a 0,1 -b 1,0 -h 0,1 -n 10 --full", ".tsv", 0, 0x3d89dab1a852feb2ULL},
      {"-a -1 -b 1 -h 0,0001 -n 10", ".tsv", 0, 0x94d006d4889e44faULL},
      {"-a -1 -b 1 -h 0,0001 -n 10 --full", ".csv", 0, 0x7bc998e2e7f2bfe4ULL},
      {"-a -1 -b 1 -h 0,01 -n 2000 --full", ".tsv", 0, 0x732149ce61b68efbULL},
      {"-a -1 -b 1 -h 0,01 -n 2000", ".csv", 0, 0x2c87a426ca94ae68ULL},
      {"-a 0,9 -b 1,1 -h 0,00001 -n 100 --full", ".tsv", 0,
       0x8b6817d371e6a70cULL},
      {"-a 1e-20 -b 1e-19 -h 1e-21 -n 10 --full", ".csv", 0,
       0x1621ad921c42bbe3ULL},
      {"-a 1 -b 1,001 -h 1e-7 -n 7 --full", ".tsv", 0, 0x7610dcda9643bb50ULL},
      {"-a -30 -b 30 -h 0,37 -n 40 --full", ".tsv", 1, 0x4016045e2a03c4e7ULL},
      {"-a -1,5 -b 5 -h 0,013 -n 2000", ".csv", 1, 0x91a0f979d7356e85ULL},
      {"-a 1e38 -b 3e38 -h 1e37 -n 3 --full", ".csv", 1, 0x1ee90cac8cc68eb2ULL},
      {"-a -1,0000001 -b 1 -h 0,000123 -n 1999 --full", ".tsv", 0,
       0x0d82e37425b9c6a7ULL},
  };
  const bool print = std::getenv("SAMEBYTES_PRINT") != nullptr;
  const auto folder = std::filesystem::temp_directory_path();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto file =
        folder / ("same-bytes-" + std::to_string(getpid()) + c.suffix);
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
        "LC_ALL=ru_RU.UTF-8 '" PROGRAM "' " +
        std::string(c.arguments) + " --save '" + file.string() +
        "' >/dev/null 2>'" + file.string() + ".err'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    // The file and the message together.
    const std::uint64_t hash =
        Hash(ReadAll(file) + '\0' + ReadAll(file.string() + ".err"));
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + ".err");
    if (print)
      std::printf("      {\"%s\", \"%s\", %d, 0x%016llxULL},\n", c.arguments,
                  c.suffix, c.status, static_cast<unsigned long long>(hash));
    else
      EXPECT_EQ(hash, c.hash);
  }
}

} // namespace
