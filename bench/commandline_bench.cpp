// The program run from a script, as a whole process the way a script runs
// it: its time to write a table to a file against the serial bare walk of
// the same rows in the same run, and its peak resident memory. Goals:
//   9 456 692 rows (a = 0, b = 1, h = 0,0000001, n = 10) to a file, as
//     program / bare walk: cells' texts at most 0.5, full values at most
//     0.8, on all CPUs;
//   33 192 239 rows (a = -1, b = 1, h = 0,000000064, n = 10): at most
//     64 MB resident at the peak, texts or full values, on any CPU count.
// The program is the one built beside this benchmark, or the one named by
// SERIES_TABLE_PROGRAM (another build, for a figure beside this one's).

#include "parallel/cpus.h"
#include "tabulation/series.h"
#include "tabulation/texts.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Walk {
  const char *a, *b, *h, *n;
};
constexpr Walk kNineMillionRows{"0", "1", "0,0000001", "10"};
constexpr Walk kLongestFile{"-1", "1", "0,000000064", "10"};

const char *Program() {
  const char *other = std::getenv("SERIES_TABLE_PROGRAM");
  return other != nullptr && *other != '\0' ? other : PROGRAM;
}

std::string TableFile(const char *suffix) {
  return (std::filesystem::temp_directory_path() /
          ("commandline-bench-" + std::to_string(getpid()) + suffix))
      .string();
}

struct Child {
  double seconds = -1; // negative: did not start or did not end with 0
  double peakBytes = 0;
};

// Runs the program on `walk` into `file` under a comma locale, with no
// display, its output thrown away; the file is removed afterwards.
Child RunProgram(const Walk &walk, const std::string &file, bool full) {
  std::vector<std::string> args = {Program(), "-a",     walk.a, "-b",
                                   walk.b,    "-h",     walk.h, "-n",
                                   walk.n,    "--save", file};
  if (full)
    args.push_back("--full");
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto dropped = [](const std::string &entry) {
    for (const char *name : {"LC_ALL=", "DISPLAY=", "WAYLAND_DISPLAY=",
                             "QT_QPA_PLATFORM=", "SERIES_TABLE_PROGRAM="})
      if (entry.rfind(name, 0) == 0)
        return true;
    return false;
  };
  std::vector<std::string> env = {"LC_ALL=ru_RU.UTF-8"};
  for (char **e = environ; *e != nullptr; ++e)
    if (!dropped(*e))
      env.push_back(*e);
  std::vector<char *> envp;
  for (std::string &entry : env)
    envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Child child;
  const auto start = Clock::now();
  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
        WEXITSTATUS(status) == 0) {
      child.seconds =
          std::chrono::duration<double>(Clock::now() - start).count();
      child.peakBytes = double(usage.ru_maxrss) * 1024;
    }
  }
  std::filesystem::remove(file);
  return child;
}

// The serial bare walk over the fields' values, as the program reads them.
std::int64_t BareWalk(const Walk &w) {
  const auto single = [](const char *text) {
    return RoundToSingle(StrToFloat(text, ","), ",");
  };
  std::int64_t rows = 0;
  TabulateSeries(single(w.a), single(w.b), single(w.h), StrToInt(w.n),
                 [&](const TSeriesRow &row) {
                   benchmark::DoNotOptimize(row);
                   ++rows;
                 });
  return rows;
}

struct Figure {
  std::string what;
  double value;
  std::string goal;
};
std::vector<Figure> figures;

void Record(const Figure &figure) {
  for (Figure &f : figures)
    if (f.what == figure.what) {
      f = figure;
      return;
    }
  figures.push_back(figure);
}

// The bare walk and the program over the same rows, in turns.
void ProgramAgainstBareWalk(benchmark::State &state, bool full,
                            const char *goal) {
  const std::string file = TableFile(full ? ".tsv" : ".csv");
  double walkSeconds = 0, programSeconds = 0;
  std::int64_t rows = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    rows = BareWalk(kNineMillionRows);
    const double walk =
        std::chrono::duration<double>(Clock::now() - start).count();
    const Child child = RunProgram(kNineMillionRows, file, full);
    if (child.seconds < 0) {
      state.SkipWithError("the program failed");
      return;
    }
    walkSeconds += walk;
    programSeconds += child.seconds;
    state.SetIterationTime(child.seconds);
  }
  state.counters["rows"] = double(rows);
  state.counters["walk ms"] = 1e3 * walkSeconds / double(state.iterations());
  state.counters["program/walk"] = programSeconds / walkSeconds;
  Record({std::string("9 456 692 rows to a file, ") +
              (full ? "full values" : "cells' texts") + ", " +
              std::to_string(UsableCpus()) + " CPUs (program / bare walk)",
          programSeconds / walkSeconds, goal});
}
BENCHMARK_CAPTURE(ProgramAgainstBareWalk, texts, false, "0.5")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(ProgramAgainstBareWalk, full_values, true, "0.8")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The peak resident memory of the program writing the longest file, a
// fresh process each time.
void PeakMemory(benchmark::State &state, bool full) {
  const std::string file = TableFile(full ? ".tsv" : ".csv");
  double peak = 0;
  for (auto _ : state) {
    const Child child = RunProgram(kLongestFile, file, full);
    if (child.seconds < 0) {
      state.SkipWithError("the program failed");
      return;
    }
    peak = std::max(peak, child.peakBytes);
    state.SetIterationTime(child.seconds);
  }
  state.counters["peak MB"] = peak / 1e6;
  Record({std::string("33 192 239 rows to a file, ") +
              (full ? "full values" : "cells' texts") + ", peak resident MB, " +
              std::to_string(UsableCpus()) + " CPUs",
          peak / 1e6, "64"});
}
BENCHMARK_CAPTURE(PeakMemory, texts, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(PeakMemory, full_values, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("program: %s\n", Program());
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nthe command line (usable CPUs: %d)\n", UsableCpus());
  for (const Figure &f : figures)
    std::printf("  %-72s %7.3f   goal: at most %s\n", f.what.c_str(), f.value,
                f.goal.c_str());
  benchmark::Shutdown();
}
