// Start-up as a user waits for it: from starting the process to the
// window's first paint, the program's (SERIES_TABLE_EXIT_AT_FIRST_PAINT,
// app/firstpaint.h) against a minimal Qt Widgets window of a few widgets
// (minimal_window.cpp), each a whole process, offscreen, on one CPU (the
// last this process may use), in turn: program, window, program, ... after
// a warm-up. Goal: the program's median at most 1.25 times the window's,
// the median of the pairs' ratios too.
//   startup_bench [PAIRS]     30 pairs unless told

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr double kGoal = 1.25;
constexpr int kWarmUp = 3;

// The process's CPUs narrowed to the last of them; its children inherit
// the one.
int PinToOneCpu() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
    return -1;
  int last = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed))
      last = cpu;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(last, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0 ? last : -1;
}

// Seconds from the start of `path` to its end, its output thrown away;
// negative when it could not start or did not end with status 0.
double Run(const char *path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char *argv[] = {const_cast<char *>(path), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int error = posix_spawn(&child, path, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child)
    return -1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
  int pairs = 30;
  // ./dev bench passes its arguments to every benchmark; a number is ours.
  if (argc > 1 && std::atoi(argv[1]) > 0)
    pairs = std::atoi(argv[1]);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("SERIES_TABLE_EXIT_AT_FIRST_PAINT", "1", 1);
  const int cpu = PinToOneCpu();

  std::vector<double> program, window, ratios;
  for (int i = 0; i < kWarmUp + pairs; ++i) {
    const double a = Run(PROGRAM);
    const double b = Run(MINIMAL_WINDOW);
    if (a < 0 || b < 0) {
      std::printf("start-up: %s did not start or end cleanly\n",
                  a < 0 ? PROGRAM : MINIMAL_WINDOW);
      return 1;
    }
    if (i < kWarmUp)
      continue;
    program.push_back(a);
    window.push_back(b);
    ratios.push_back(a / b);
  }
  const double ratio = Median(program) / Median(window);
  const double pairRatio = Median(ratios);
  std::printf("start-up to the first paint, %d pairs on CPU %d (median ms, "
              "min-max)\n",
              pairs, cpu);
  std::printf("  program         %6.1f  (%.1f-%.1f)\n", 1e3 * Median(program),
              1e3 * *std::min_element(program.begin(), program.end()),
              1e3 * *std::max_element(program.begin(), program.end()));
  std::printf("  minimal window  %6.1f  (%.1f-%.1f)\n", 1e3 * Median(window),
              1e3 * *std::min_element(window.begin(), window.end()),
              1e3 * *std::max_element(window.begin(), window.end()));
  std::printf("  program / window %.2f, pair by pair %.2f (goal: at most "
              "%.2f)\n",
              ratio, pairRatio, kGoal);
  std::printf("%s\n", ratio <= kGoal && pairRatio <= kGoal ? "goal met"
                                                           : "goal missed");
  return 0;
}
