// Running a range on every core: the indices each part gets, where a part
// whose thread cannot start runs, what reaches the caller when parts fail,
// the threads' small stacks, and the CPUs counted.

#include "parallel/cpus.h"
#include "parallel/foreachrange.h"
#include "parallel/sizedthread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// One part's call, as the part saw it.
struct Call {
  int calls = 0;
  // Stays at -1 for a part that was never called, which no real range has as its begin.
  std::int64_t begin = -1, end = -1;
  std::thread::id thread;
};

constexpr std::size_t kMostParts = 64; // more than any case asks for

// Runs the parts of [0, count) and records every call and every index seen.
struct Seen {
  // Full size from the start, so parts on different threads write to their own elements without a
  // lock and nothing is moved under them.
  std::vector<Call> parts{kMostParts};
  std::vector<std::atomic<int>> hits;
  std::atomic<std::size_t> calls{0};

  // Atomics can be neither copied nor moved, so the vector gets its final size here. A negative
  // count gives no elements.
  explicit Seen(std::int64_t count)
      : hits(static_cast<std::size_t>(std::max<std::int64_t>(count, 0))) {}

  RangePart Recorder() {
    // The function holds a pointer to this object, so the Seen has to outlive the run it is passed
    // to.
    return [this](std::size_t p, std::int64_t begin, std::int64_t end) {
      // Counted before the check below, so a part with too high an index still shows up in the
      // total. The check then returns from the part before it writes past the end.
      ++calls;
      ASSERT_LT(p, parts.size());
      // Adds to the earlier number of calls, so a part that runs twice shows 2 and does not just
      // overwrite its first record.
      parts[p] = {parts[p].calls + 1, begin, end, std::this_thread::get_id()};
      for (std::int64_t i = begin; i < end; ++i)
        ++hits[static_cast<std::size_t>(i)];
    };
  }
};

// Waits for `done`; a generous guard fails the test instead of hanging it.
void Await(const std::function<bool()> &done) {
  // The steady clock does not jump when the system time is set.
  const auto giveUp =
      std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) {
      ADD_FAILURE() << "waited a minute";
      // Returning lets the waiting part go on, so the run still ends and the test can report.
      return;
    }
    std::this_thread::yield();
  }
}

TEST(ForEachRange, CoversEveryIndexOnceInContiguousPartsOfEvenSize) {
  struct Case {
    const char *name;
    std::int64_t count;
    int parts;
    // The smaller of the count and the parts asked for, where fewer than one part counts as one;
    // none when the count is 0 or below. Three indices for eight parts give three.
    std::size_t expectedParts;
  };
  const Case cases[] = {
      {"nothing to do", 0, 4, 0},
      {"a negative count is nothing to do", -3, 4, 0},
      {"one index, one part", 1, 1, 1},
      {"fewer indices than parts", 3, 8, 3},
      {"an even split", 12, 4, 4},
      {"an uneven split", 10, 3, 3},
      {"no parts asked for is one part", 5, 0, 1},
      {"many indices", 100001, 37, 37},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Seen run(c.count);
    ForEachRange(c.count, c.parts, run.Recorder());
    EXPECT_EQ(run.calls, c.expectedParts);
    // An assertion stops at the first wrong index, where an expectation could report 100001 of
    // them.
    for (std::size_t i = 0; i < run.hits.size(); ++i)
      ASSERT_EQ(run.hits[i], 1) << "index " << i;
    // Each part must begin where the one before it ended, the first at 0. Ten indices in three
    // parts make one part of 4 and two of 3; 100001 in 37 make parts of 2702 and 2703, so sizes
    // differ by one at most.
    std::int64_t next = 0, smallest = c.count, largest = 0;
    for (std::size_t p = 0; p < c.expectedParts; ++p) {
      const Call &call = run.parts[p];
      EXPECT_EQ(call.calls, 1) << "part " << p;
      EXPECT_EQ(call.begin, next) << "part " << p;
      next = call.end;
      smallest = std::min(smallest, call.end - call.begin);
      largest = std::max(largest, call.end - call.begin);
    }
    EXPECT_EQ(next, std::max<std::int64_t>(c.count, 0));
    // Without parts the smallest size is still the count itself, 0 or -3, and says nothing.
    if (c.expectedParts > 0) {
      EXPECT_GE(smallest, 1);
      EXPECT_LE(largest - smallest, 1);
    }
  }
}

TEST(ForEachRange, RunsTheCallersBoundsEmptyPartsToo) {
  // Part p runs from bound p up to bound p + 1, so five bounds make four parts: [0, 0), [0, 5),
  // [5, 5) and [5, 9). The two empty ones are called like the others.
  const std::vector<std::int64_t> bounds = {0, 0, 5, 5, 9};
  Seen run(9);
  ForEachRange(bounds, run.Recorder());
  ASSERT_EQ(run.calls, 4u);
  for (std::size_t p = 0; p < 4; ++p) {
    EXPECT_EQ(run.parts[p].begin, bounds[p]) << "part " << p;
    EXPECT_EQ(run.parts[p].end, bounds[p + 1]) << "part " << p;
  }
  // One bound encloses nothing, and neither does an empty list, for which size() - 1 in unsigned
  // arithmetic would be a huge number of parts.
  for (const std::vector<std::int64_t> &none :
       {std::vector<std::int64_t>{}, std::vector<std::int64_t>{7}}) {
    Seen nothing(0);
    ForEachRange(none, nothing.Recorder());
    EXPECT_EQ(nothing.calls, 0u) << none.size() << " bounds";
  }
}

TEST(ForEachRange, APartWhoseThreadCannotStartRunsOnTheCallingThread) {
  struct Case {
    const char *name;
    int parts;
    // Gets the index of a part and answers whether its thread is to fail at the start.
    std::function<bool(std::size_t)> noThread;
  };
  const Case cases[] = {
      {"every thread starts", 6, [](std::size_t) { return false; }},
      {"one thread fails", 6, [](std::size_t p) { return p == 1; }},
      {"every other thread fails", 6, [](std::size_t p) { return p % 2 == 0; }},
      {"no thread starts", 6, [](std::size_t) { return true; }},
      {"a lone part needs no thread", 1, [](std::size_t) { return false; }},
  };
  const std::int64_t count = 1000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Seen run(count);
    {
      const FailingThreadStarts failing(c.noThread);
      ForEachRange(count, c.parts, run.Recorder());
    }
    ASSERT_EQ(run.calls, static_cast<std::size_t>(c.parts));
    for (std::size_t i = 0; i < run.hits.size(); ++i)
      ASSERT_EQ(run.hits[i], 1) << "index " << i;
    for (std::size_t p = 0; p < static_cast<std::size_t>(c.parts); ++p) {
      // The calling thread runs exactly the parts whose threads could not start, or the only part
      // there is. When all six threads start, part 0 has its own thread as well.
      const bool onCaller = c.parts == 1 || c.noThread(p);
      EXPECT_EQ(run.parts[p].thread == std::this_thread::get_id(), onCaller)
          << "part " << p;
    }
  }
}

TEST(ForEachRange, TheFirstFailingPartsErrorReachesTheCallerOnceAllHaveEnded) {
  // Part 3 fails first, then part 1; part 0 ends only after both failed.
  // Where threads cannot start, the calling thread runs the parts in order.
  struct Case {
    const char *name;
    std::function<bool(std::size_t)> noThread;
    bool inTurn; // parts 1 and 3 wait for no other part
  };
  const Case cases[] = {
      {"every part on a thread", [](std::size_t) { return false; }, false},
      {"the failing part on the calling thread",
       [](std::size_t p) { return p == 1; }, false},
      {"no thread starts", [](std::size_t) { return true; }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> failed{0}, ended{0};
    const auto part = [&](std::size_t p, std::int64_t, std::int64_t) {
      // These waits fix the order in time: part 3 fails, then part 1, and part 0 ends last. On a
      // single thread part 0 would wait for parts that run only after it, so the waits are left
      // out there.
      if (p == 0 && !c.inTurn)
        Await([&] { return failed == 2; });
      if (p == 1 && !c.inTurn)
        Await([&] { return failed == 1; });
      // Counted before the throw, so failing parts are included and all four must have got this
      // far when the caller catches the error.
      ++ended;
      if (p == 1 || p == 3) {
        ++failed;
        throw std::runtime_error("part " + std::to_string(p));
      }
    };
    const FailingThreadStarts failing(c.noThread);
    try {
      ForEachRange(4, 4, part);
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error &error) {
      // The lowest part decides which error is passed on, not the earliest: part 3 has thrown
      // before part 1 in the cases with waits.
      EXPECT_STREQ(error.what(), "part 1");
    }
    EXPECT_EQ(ended, 4);
  }
}

// What a thread saw of itself.
struct Self {
  std::size_t stack = 0;
  // Linux keeps thread names of up to 15 characters and a closing null, and PR_GET_NAME needs room
  // for all 16 bytes.
  char name[16] = {};
};

Self LookAtSelf() {
  Self self;
  pthread_attr_t attr;
  // Reads the attributes of the running thread. If that fails, the stack size stays 0 and the
  // lower bound in the test catches it.
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &self.stack);
    pthread_attr_destroy(&attr);
  }
  prctl(PR_GET_NAME, self.name);
  return self;
}

TEST(SizedThread, RunsWithTheStackAndNameItAskedForUntilAskedToStop) {
  Self seen;
  std::atomic<bool> stopped{false};
  {
    SizedThread thread(kPartStackBytes, "range part",
                       [&](std::stop_token stop) {
                         // Written on the thread and read only after the inner scope has joined
                         // it, so no lock is needed.
                         seen = LookAtSelf();
                         while (!stop.stop_requested())
                           std::this_thread::yield();
                         stopped = true;
                       });
    // Moves the handle while the thread is running its function. The thread goes on undisturbed,
    // and from here only the new handle stops and joins it.
    SizedThread moved = std::move(thread);
    EXPECT_FALSE(thread.joinable());
    EXPECT_TRUE(moved.joinable());
  } // asked to stop, and joined
  EXPECT_TRUE(stopped);
  // The stack asked for, the C library's own share of it besides.
  EXPECT_GE(seen.stack, SizedThread::StackBytes(kPartStackBytes));
  // Up to 64 KB more than the stack asked for is accepted.
  EXPECT_LT(seen.stack, SizedThread::StackBytes(kPartStackBytes) + 65536);
  EXPECT_STREQ(seen.name, "range part");

  // A part's thread is one of these.
  ForEachRange(2, 2, [&](std::size_t p, std::int64_t, std::int64_t) {
    // Only one part writes, so the two parts do not race for the same variable.
    if (p == 1)
      seen = LookAtSelf();
  });
  EXPECT_LT(seen.stack, SizedThread::StackBytes(kPartStackBytes) + 65536);
  EXPECT_STREQ(seen.name, "range part");
}

TEST(SizedThread, AStackTheSystemCannotGiveIsASystemError) {
  EXPECT_THROW(
      SizedThread(std::size_t{1} << 50, "too large", [](std::stop_token) {}),
      std::system_error);
}

TEST(UsableCpus, AreTheCpusTheThreadMayRunOn) {
  const std::vector<int> cpus = AffinityCpus();
  ASSERT_FALSE(cpus.empty());
  EXPECT_TRUE(std::is_sorted(cpus.begin(), cpus.end()));
  // Equal neighbours in a sorted list are duplicates, so finding none means each CPU is listed
  // once.
  EXPECT_EQ(std::adjacent_find(cpus.begin(), cpus.end()), cpus.end());
  EXPECT_NE(std::find(cpus.begin(), cpus.end(), sched_getcpu()), cpus.end());
  EXPECT_EQ(UsableCpus(), static_cast<int>(cpus.size()));

  // Narrowed as taskset would, on a thread of its own.
  std::vector<int> narrowed;
  int usable = 0;
  // Affinity belongs to a thread, so the narrowing ends with this one and the tests that follow
  // keep all their CPUs.
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus.back(), &one);
    // If this fails, the assertion only leaves the thread's function. The list then stays empty
    // and the comparison after the join fails.
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    narrowed = AffinityCpus();
    usable = UsableCpus();
  }).join();
  EXPECT_EQ(narrowed, std::vector<int>{cpus.back()});
  EXPECT_EQ(usable, 1);
}

} // namespace
