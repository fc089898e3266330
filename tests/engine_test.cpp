#include "alloc_failure.h"
#include "tabulation/errors.h"
#include "tabulation/series.h"
#include "tabulation/walkengine.h"
#include "tests/rowbits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kMaxN = std::numeric_limits<std::int32_t>::max();

struct Case {
  const char *name;
  float a, b, h;
  std::int32_t n;
  const char *separator = ",";
  const char *typedStep = ""; // h as typed, quoted by the step messages
};

WalkRequest Request(const Case &c) { return {c.a, c.b, c.h, c.n, c.typedStep}; }

// What a walk delivered and what ended it.
struct Outcome {
  std::vector<TSeriesRow> rows;
  std::string error; // type and message; empty when it completed
};

std::string Describe(std::exception_ptr error) {
  if (!error)
    return "";
  try {
    std::rethrow_exception(error);
  } catch (const ERangeError &e) {
    return std::string("ERangeError: ") + e.what();
  } catch (const EStepError &e) {
    return std::string("EStepError: ") + e.what();
  } catch (const std::bad_alloc &) {
    return "std::bad_alloc";
  } catch (const std::exception &e) {
    return std::string("other: ") + e.what();
  }
}

Outcome Serial(const Case &c) {
  Outcome out;
  SeriesWalk walk(c.a, c.b, c.h, c.n, c.separator);
  walk.SetTypedStep(c.typedStep);
  try {
    TSeriesRow row;
    while (walk.Next(row))
      out.rows.push_back(row);
  } catch (...) {
    out.error = Describe(std::current_exception());
  }
  return out;
}

// Takes rows as a headless consumer does, waiting in between.
Outcome Parallel(WalkEngine &engine, const Case &c) {
  Outcome out;
  engine.Start(Request(c), {c.separator});
  do {
    if (!engine.WaitFor(60s)) {
      ADD_FAILURE() << "no rows for a minute";
      engine.Cancel();
    }
  } while (engine.Take(out.rows));
  out.error = Describe(engine.Error());
  EXPECT_EQ(engine.Rows(), static_cast<std::int64_t>(out.rows.size()));
  return out;
}

void ExpectSame(const Outcome &got, const Outcome &want) {
  ASSERT_EQ(got.rows.size(), want.rows.size());
  for (std::size_t i = 0; i < got.rows.size(); ++i)
    ASSERT_TRUE(SameBits(got.rows[i], want.rows[i])) << "row " << i + 1;
  EXPECT_EQ(got.error, want.error);
}

const Case kCases[] = {
    {"defaults", 0.1f, 1.0f, 0.1f, 10},
    {"ten thousand short rows", 0.0f, 1.0f, 1e-4f, 10},
    {"negative x", -3.0f, -1.0f, 0.001f, 7},
    {"across zero with more terms", -2.0f, 2.0f, 0.001f, 30},
    {"no terms", 0.1f, 1.0f, 0.01f, 0},
    {"negative n", -1.0f, 1.0f, 0.01f, -5},
    {"smallest n", -1.0f, 1.0f, 0.5f, std::numeric_limits<std::int32_t>::min()},
    {"long rows", -0.5f, 0.5f, 0.25f, 300000},
    {"S overflows part-way", 0.0f, 200.0f, 0.01f, 10},
    {"S overflows in the last row", 0.0f, 113.65f, 0.01f, 10, "?"},
    {"S overflows in the first row", 1e20f, 1e20f, 1e20f, 1},
    {"Y overflows part-way", 2e38f, 3e38f, 1e37f, 0, "."},
    {"Y overflows in the first row", 3e38f, 3e38f, 1e37f, 0},
    {"zero step refused", 0.1f, 1.0f, 0.0f, 10},
    {"negative step refused", 0.1f, 1.0f, -0.1f, 10, "?"},
    {"step lost against a refused", 1.0f, 1.0f, 1e-10f, 10},
    {"step stalls after five rows", 16777212.0f, 16777300.0f, 1.0f, 0},
    {"step stalls after 5001 rows", 16772216.0f, 16777300.0f, 1.0f, 0, "?"},
    {"typed step that becomes zero", 0.1f, 1.0f, 0.0f, 10, ",", "1e-50"},
    {"typed step stalls", 16777212.0f, 16777300.0f, 1.0f, 0, ",", "1,0"},
    {"next x beyond single", 2e38f, 3e38f, 2e38f, 0},
    {"next x beyond single with no row due", 2e38f, 2e38f, 1.5e38f, 0},
    {"a just above b + h", 1.1f, 1.0f, 0.1f, 10},
    {"a far above b", 5.0f, 1.0f, 0.1f, 10},
};

// The serial walk of each of kCases, walked once for every test.
const std::vector<Outcome> &SerialOfCases() {
  static const std::vector<Outcome> outcomes = [] {
    std::vector<Outcome> out;
    for (const Case &c : kCases)
      out.push_back(Serial(c));
    return out;
  }();
  return outcomes;
}

// One engine per thread count serves every case and block size in turn.
class EngineAgainstSerial : public testing::TestWithParam<int> {};

TEST_P(EngineAgainstSerial, RowsAndErrorsMatchTheSerialWalk) {
  const int threads = GetParam();
  WalkEngine engine(threads);
  ASSERT_EQ(engine.Threads(), threads);
  // Block terms 0 is the default block size (the first configurations: it
  // cannot be set back), 1 a block per row. With second copies a free
  // worker computes every unfinished block again, so that either copy may be
  // the one delivered; without, no block is computed twice.
  const struct {
    std::int64_t blockTerms;
    bool secondCopies;
  } configs[] = {{0, false},  {0, true},     {1, false},
                 {30, false}, {1000, false}, {30, true}};
  for (const auto &config : configs) {
    if (threads == 0 && (config.blockTerms != 0 || config.secondCopies))
      continue; // no blocks without workers
    if (config.blockTerms != 0)
      engine.SetBlockTerms(config.blockTerms);
    engine.SetLateAfter(config.secondCopies ? 0ns
                                            : std::chrono::nanoseconds::max());
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
      const Case &c = kCases[i];
      SCOPED_TRACE(std::string(c.name) + ", block terms " +
                   std::to_string(config.blockTerms) +
                   (config.secondCopies ? ", second copies" : ""));
      ExpectSame(Parallel(engine, c), SerialOfCases()[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineAgainstSerial,
                         testing::Values(0, 1, 2, 3, 8),
                         [](const testing::TestParamInfo<int> &info) {
                           return "With" + std::to_string(info.param) +
                                  "Threads";
                         });

// The consumer of a window: it takes rows only when told they are ready,
// at most about maxRows at a time (whole blocks), with every block computed
// twice if asked, and computing blocks itself before it waits if it helps.
class NotifiedConsumer {
public:
  explicit NotifiedConsumer(int threads, std::size_t maxRows = SIZE_MAX,
                            bool everyBlockTwice = false, bool helps = false)
      : maxRows_(maxRows), helps_(helps), engine_(threads, [this] {
          std::lock_guard lock(mutex_);
          ++calls_;
          told_.notify_one();
        }) {
    if (everyBlockTwice)
      engine_.SetLateAfter(std::chrono::nanoseconds{0});
  }

  // False when a notification failed to come within a minute.
  bool Walk(const Case &c, Outcome &out) {
    engine_.Start(Request(c), {c.separator});
    for (;;) {
      while (helps_ && engine_.Help()) {
      }
      {
        std::unique_lock lock(mutex_);
        if (!told_.wait_for(lock, 60s, [&] { return calls_ > seen_; }))
          return false;
        seen_ = calls_;
      }
      const auto append = [&](float firstX, const RowValues *rows,
                              std::size_t count) {
        AppendRows(out.rows, firstX, c.h, rows, count);
      };
      if (!engine_.Take(append, maxRows_))
        break;
    }
    out.error = Describe(engine_.Error());
    return true;
  }

private:
  const std::size_t maxRows_;
  const bool helps_;
  std::mutex mutex_;
  std::condition_variable told_;
  long calls_ = 0, seen_ = 0;
  WalkEngine engine_; // last: its workers go before what they call
};

TEST(Engine, AConsumerThatTakesOnlyWhenToldGetsEveryRowAndTheEnd) {
  const Case cases[] = {
      {"defaults", 0.1f, 1.0f, 0.1f, 10},
      {"ten thousand short rows", 0.0f, 1.0f, 1e-4f, 10},
      {"long rows", -0.5f, 0.5f, 0.25f, 300000},
      {"S overflows part-way", 0.0f, 200.0f, 0.01f, 10},
      {"refused", 0.1f, 1.0f, 0.0f, 10},
      {"no rows", 5.0f, 1.0f, 0.1f, 10},
  };
  std::vector<Outcome> serial;
  for (const Case &c : cases)
    serial.push_back(Serial(c));
  // The engine wakes its consumer for rows worth a pass, not for each
  // block: taking a block at a time, or with blocks done twice, or with
  // the consumer computing blocks too, must still bring every row and the
  // end.
  struct Consumer {
    int threads;
    std::size_t maxRows;
    bool everyBlockTwice, helps = false;
  };
  const Consumer consumers[] = {
      {0, SIZE_MAX, false},
      {1, SIZE_MAX, false},
      {3, SIZE_MAX, false},
      {1, 1, false},
      {3, 1, false},
      {3, 1000, false},
      {3, SIZE_MAX, true},
      {3, 1, true},
      {0, SIZE_MAX, false, true},
      {1, SIZE_MAX, false, true},
      {3, 1, true, true},
  };
  for (const Consumer &k : consumers) {
    NotifiedConsumer consumer(k.threads, k.maxRows, k.everyBlockTwice, k.helps);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case &c = cases[i];
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(k.threads) +
                   " threads, at most " + std::to_string(k.maxRows) +
                   " rows a take" +
                   (k.everyBlockTwice ? ", blocks twice" : "") +
                   (k.helps ? ", helping" : ""));
      Outcome out;
      ASSERT_TRUE(consumer.Walk(c, out)) << "no notification came";
      ExpectSame(out, serial[i]);
    }
  }
}

// Waits until a worker is inside the walk's first long row.
bool InsideALongRow(WalkEngine &engine) {
  std::vector<TSeriesRow> rows;
  for (const auto until = Clock::now() + 30s; Clock::now() < until;) {
    if (engine.Threads() == 0)
      engine.Take(rows); // a slice of the row
    if (engine.Progress() > 0)
      return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(Engine, CancelAndRestartReachIntoALongRow) {
  // Nine rows of 2^31 - 1 terms keep every worker inside a row for seconds.
  const Case endless = {"long", 1.0f, 5.0f, 0.5f, kMaxN};
  const Case next = {"defaults", 0.1f, 1.0f, 0.1f, 10};
  const Outcome want = Serial(next);
  for (int threads : {0, 1, 3, 8}) {
    for (bool restart : {false, true}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " +
                   (restart ? "restart" : "cancel"));
      WalkEngine engine(threads);
      engine.Start(Request(endless));
      ASSERT_TRUE(InsideALongRow(engine));
      const auto begin = Clock::now();
      if (!restart) {
        engine.Cancel();
        std::vector<TSeriesRow> rows;
        EXPECT_FALSE(engine.Take(rows));
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(engine.Error(), nullptr);
      }
      // The next walk needs the workers the long rows held. Left to finish,
      // a row of 2^31 - 1 terms takes far longer than this guard on any
      // machine (a long double division a term); reached into, it ends at
      // its next poll.
      ExpectSame(Parallel(engine, next), want);
      EXPECT_LT(Clock::now() - begin, 5s);
    }
  }
}

TEST(Engine, DestroyingARunningEngineReturnsPromptly) {
  const Case cases[] = {
      {"inside long rows", 1.0f, 5.0f, 0.5f, kMaxN},
      {"with rows waiting", 0.0f, 1.0f, 1e-6f, 10},
  };
  for (int threads : {1, 3, 8}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) +
                   " threads");
      auto engine = std::make_unique<WalkEngine>(threads);
      engine->Start(Request(c));
      if (c.n == kMaxN)
        ASSERT_TRUE(InsideALongRow(*engine));
      else
        ASSERT_TRUE(engine->WaitFor(30s));
      // A hang guard only: the workers leave their rows at the next poll.
      const auto begin = Clock::now();
      engine.reset();
      EXPECT_LT(Clock::now() - begin, 30s);
    }
  }
}

TEST(Engine, ASlowConsumerHoldsTheWorkersBack) {
  const Case c = {"a hundred thousand short rows", 0.0f, 1.0f, 1e-5f, 10};
  const Outcome want = Serial(c);
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    WalkEngine engine(threads);
    engine.SetBlockTerms(100); // blocks of ten rows
    engine.Start(Request(c));
    Outcome out;
    while (engine.Take(out.rows))
      std::this_thread::sleep_for(1ms);
    ExpectSame(out, want);
    EXPECT_GT(engine.PeakRowsInFlight(), 0);
    EXPECT_LE(engine.PeakRowsInFlight(), engine.RowsInFlightBound());
    // A few MiB of rows, whatever the blocks.
    EXPECT_LE(engine.RowsInFlightBound(), std::int64_t{1} << 18);
    EXPECT_LT(engine.RowsInFlightBound(),
              static_cast<std::int64_t>(want.rows.size()) / 4);
  }
}

// Waits until what the heap holds is back within `slack` bytes of `level`
// (workers may still be leaving rows nobody wants); false after the guard.
bool HeapBackTo(long long level, long long slack) {
  for (const auto until = Clock::now() + 30s; Clock::now() < until;) {
    if (HeapBytesInUse() - level <= slack)
      return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(Engine, NothingOfAWalkStaysInTheEngineOnceItEnds) {
  // A block at n = 10 holds 1638 rows, 39 KiB: less than one of them may
  // stay, the walk's error and inputs.
  constexpr long long kSlack = 8 << 10;
  const Case completes = {"a hundred thousand short rows", 0.0f, 1.0f, 1e-5f,
                          10};
  const Case fails = {"S overflows after 11 000 rows", 0.0f, 200.0f, 0.01f, 10};
  const Case cancelled = {"a million rows cancelled", 0.0f, 1.0f, 1e-6f, 10};
  for (int threads : {0, 3, 8}) {
    for (bool secondCopies : {false, true}) {
      WalkEngine engine(threads);
      if (secondCopies)
        engine.SetLateAfter(0ns);
      const long long before = HeapBytesInUse();
      for (const Case *walk : {&completes, &fails, &cancelled}) {
        const Case &c = *walk;
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) +
                     " threads" + (secondCopies ? ", second copies" : ""));
        {
          std::vector<TSeriesRow> rows;
          if (walk == &cancelled) {
            engine.Start(Request(c));
            while (rows.size() < 20000 && engine.Take(rows))
              engine.WaitFor(60s);
            engine.Cancel();
            EXPECT_FALSE(engine.Take(rows));
          } else {
            ExpectSame(Parallel(engine, c), Serial(c));
          }
        }
        EXPECT_TRUE(HeapBackTo(before, kSlack))
            << HeapBytesInUse() - before << " bytes stay";
      }
    }
  }
}

// Where a window keeps rows: a place for each row of the walk, written by
// the workers; every row kept once, and never beyond the room given.
class VectorKeeper : public RowKeeper {
public:
  explicit VectorKeeper(std::size_t rows) : rows_(rows), times_(rows) {}

  void Open(const WalkInputs &walk) noexcept override {
    opened.push_back(walk.h);
  }
  void Keep(std::int64_t first, const float *x, const RowValues *rows,
            std::size_t count) noexcept override {
    const auto end = first + static_cast<std::int64_t>(count);
    if (first < 0 || end > room.load() ||
        end > static_cast<std::int64_t>(rows_.size())) {
      beyondRoom.store(true);
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>(first) + i;
      rows_[at] = RowOf(x[i], rows[i]);
      times_[at].fetch_add(1);
    }
  }
  // The rows kept below `count`, each once, or a failure.
  Outcome Kept(std::int64_t count) const {
    Outcome out;
    for (std::int64_t i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>(i);
      EXPECT_EQ(times_[at].load(), 1) << "row " << i + 1;
      out.rows.push_back(rows_[at]);
    }
    return out;
  }

  std::atomic<std::int64_t> room{0};
  std::atomic<bool> beyondRoom{false};
  std::vector<float> opened; // the h of each walk it heard open

private:
  std::vector<TSeriesRow> rows_;
  std::vector<std::atomic<int>> times_;
};

// A walk with a keeper, its room growing by `step` rows each time the walk
// has filled it, or with `eager` on every look while it does not wait;
// `until`: the room stops growing there; `helps`: the consumer computes a
// block on each look. Returns the rows counted, the keeper holding them.
std::int64_t KeptWalk(WalkEngine &engine, VectorKeeper &keeper, const Case &c,
                      std::int64_t step, bool eager = false,
                      std::int64_t until = kMaxN, bool helps = false) {
  keeper.room = std::min(step, until);
  const std::size_t opened = keeper.opened.size();
  engine.Start(Request(c), {c.separator, &keeper, keeper.room});
  // The keeper hears of the walk before any of its rows.
  EXPECT_EQ(keeper.opened.size(), opened + 1);
  EXPECT_EQ(keeper.opened.back(), c.h);
  const auto count = [&](float, const RowValues *rows, std::size_t) {
    EXPECT_EQ(rows, nullptr); // the rows are kept, not handed over
  };
  for (const auto guard = Clock::now() + 30s;;) {
    if (!engine.Take(count))
      break;
    EXPECT_LE(engine.Rows(), keeper.room.load());
    // Waiting for room means every row of the room is cut: they all come.
    const bool waits = engine.WaitsForRoom();
    const bool full = waits && engine.Rows() == keeper.room;
    if (full && keeper.room >= until)
      break; // the window would stop the walk here
    if (keeper.room < until && (full || (eager && !waits))) {
      keeper.room = std::min(keeper.room + step, until);
      engine.SetRoom(keeper.room);
    }
    if (!helps || !engine.Help())
      engine.WaitFor(1ms);
    if (Clock::now() > guard) {
      ADD_FAILURE() << "the walk stood still for half a minute";
      break;
    }
  }
  EXPECT_FALSE(keeper.beyondRoom.load());
  return engine.Rows();
}

TEST(Engine, AKeeperGetsEveryRowInPlaceWithinTheRoomItGives) {
  // Rooms of a row, of a few rows (blocks cut short at the room's edge),
  // and of a few blocks; given when the walk waits, or raced against the
  // cutter on every look; with second copies racing the first to keep;
  // with the consumer computing blocks too.
  const struct {
    int threads;
    std::int64_t step;
    bool eager, secondCopies, helps = false;
  } consumers[] = {
      {1, 1, false, false},          {3, 7, false, false},
      {8, 7, true, false},           {3, 5000, false, false},
      {8, 5000, true, true},         {3, 7, true, true},
      {1, 5000, false, false, true}, {3, 7, true, true, true},
  };
  const std::size_t picks[] = {0, 1, 3, 8, 12, 13, 16, 20, 22, 23};
  SerialOfCases(); // made once, before the heap is measured
  for (const auto &k : consumers) {
    WalkEngine engine(k.threads);
    engine.SetBlockTerms(2000); // blocks of 200 rows at n = 10
    if (k.secondCopies)
      engine.SetLateAfter(0ns);
    const long long before = HeapBytesInUse();
    for (const std::size_t i : picks) {
      const Case &c = kCases[i];
      const Outcome &want = SerialOfCases()[i];
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(k.threads) +
                   " threads, room by " + std::to_string(k.step) +
                   (k.eager ? " on every look" : "") +
                   (k.secondCopies ? ", second copies" : "") +
                   (k.helps ? ", helping" : ""));
      VectorKeeper keeper(want.rows.size() + 1);
      const std::int64_t rows =
          KeptWalk(engine, keeper, c, k.step, k.eager, kMaxN, k.helps);
      Outcome got = keeper.Kept(rows);
      got.error = Describe(engine.Error());
      ExpectSame(got, want);
    }
    // The workers hold no buffer once idle.
    EXPECT_TRUE(HeapBackTo(before, 8 << 10))
        << k.threads << " threads, room by " << k.step << ": "
        << HeapBytesInUse() - before << " bytes stay";
  }
}

TEST(Engine, AWalkThatFillsItsRoomWaitsOnlyWhileARowIsDue) {
  // The room stops growing at `room`: the walk either waits there with
  // those rows, or ends (at its last row, or at the error of the step
  // after it) as it would with room to spare.
  const struct {
    std::size_t pick;
    std::int64_t room;
    bool waits;
  } cases[] = {
      {0, 10, false},  // the defaults' ten rows: the room fits them
      {0, 9, true},    // one short
      {0, 0, true},    // none: the first row waits
      {1, 2500, true}, // a quarter of ten thousand rows
      {20, -1, false}, // next x beyond single: the step after the last row
      {23, 0, false},  // a far above b: no row is due
  };
  for (const auto &t : cases) {
    for (int threads : {1, 3}) {
      const Case &c = kCases[t.pick];
      const Outcome &want = SerialOfCases()[t.pick];
      const std::int64_t room =
          t.room >= 0 ? t.room : static_cast<std::int64_t>(want.rows.size());
      SCOPED_TRACE(std::string(c.name) + ", room " + std::to_string(room) +
                   ", " + std::to_string(threads) + " threads");
      WalkEngine engine(threads);
      VectorKeeper keeper(want.rows.size() + 1);
      const std::int64_t rows = KeptWalk(engine, keeper, c, room, false, room);
      EXPECT_EQ(engine.WaitsForRoom(), t.waits);
      EXPECT_EQ(engine.Ended(), !t.waits);
      Outcome got = keeper.Kept(rows);
      if (t.waits) {
        EXPECT_EQ(rows, room);
        ASSERT_GT(want.rows.size(), static_cast<std::size_t>(rows));
        Outcome first = want;
        first.rows.resize(static_cast<std::size_t>(rows));
        first.error.clear();
        ExpectSame(got, first);
        engine.Cancel();
      } else {
        got.error = Describe(engine.Error());
        ExpectSame(got, want);
      }
    }
  }
}

TEST(Engine, MemoryRunningOutEndsTheWalkAfterCompleteRows) {
  // Blocks of 1000 rows at n = 10 reserve 1000 rows each, unless a block
  // taken hands its buffer on: while the consumer holds on to the first
  // block, the fourth such reservation fails.
  const Case c = {"ten thousand short rows", 0.0f, 1.0f, 1e-4f, 10};
  const Outcome serial = Serial(c);
  // With every block copied, second copies meet the failures too: they
  // are dropped, and the walk still ends where a block of its own fails.
  const struct {
    int threads;
    bool secondCopies;
  } configs[] = {{1, false}, {3, false}, {3, true}};
  for (const auto &config : configs) {
    SCOPED_TRACE(std::to_string(config.threads) + " threads" +
                 (config.secondCopies ? ", second copies" : ""));
    WalkEngine engine(config.threads);
    engine.SetBlockTerms(10000);
    if (config.secondCopies)
      engine.SetLateAfter(0ns);
    const int failedBefore = FailedAllocations();
    FailAllocationsOf(1000 * sizeof(RowValues), 3);
    Outcome out;
    const auto holdOn = [&](float x, const RowValues *rows, std::size_t count) {
      for (const auto until = Clock::now() + 60s;
           FailedAllocations() == failedBefore && Clock::now() < until;)
        std::this_thread::sleep_for(1ms);
      AppendRows(out.rows, x, c.h, rows, count);
    };
    engine.Start(Request(c));
    while (engine.Take(holdOn))
      engine.WaitFor(60s);
    FailAllocationsOf(0, 0);
    EXPECT_EQ(Describe(engine.Error()), "std::bad_alloc");
    ASSERT_LT(out.rows.size(), serial.rows.size());
    for (std::size_t i = 0; i < out.rows.size(); ++i)
      ASSERT_TRUE(SameBits(out.rows[i], serial.rows[i])) << "row " << i + 1;
  }
}

TEST(Engine, ASinkTakesBoundedSlicesAndItsOutOfMemoryEndsTheWalk) {
  // The window stores rows straight from the engine's blocks: a store that
  // cannot grow ends the walk after the rows it took, as the walk's error.
  const Case c = {"ten thousand short rows", 0.0f, 1.0f, 1e-4f, 10};
  const Outcome serial = Serial(c);
  for (int threads : {0, 1, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    WalkEngine engine(threads);
    engine.SetBlockTerms(1000); // blocks of 100 rows
    engine.Start(Request(c));
    Outcome out;
    const auto sink = [&](float x, const RowValues *rows, std::size_t count) {
      if (out.rows.size() >= 4000)
        throw std::bad_alloc();
      AppendRows(out.rows, x, c.h, rows, count);
    };
    for (std::size_t before = 0; engine.Take(sink, 150);) {
      EXPECT_LE(out.rows.size() - before, threads > 0 ? 200u : 150u)
          << "whole blocks until they hold the bound";
      before = out.rows.size();
      engine.WaitFor(60s);
    }
    EXPECT_EQ(Describe(engine.Error()), "std::bad_alloc");
    EXPECT_EQ(engine.Rows(), static_cast<std::int64_t>(out.rows.size()));
    ASSERT_GE(out.rows.size(), 4000u);
    ASSERT_LT(out.rows.size(), serial.rows.size());
    for (std::size_t i = 0; i < out.rows.size(); ++i)
      ASSERT_TRUE(SameBits(out.rows[i], serial.rows[i])) << "row " << i + 1;
  }
}

TEST(Engine, ProgressRunsFromZeroToOneForEveryInput) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"defaults", 0.1f, 1.0f, 0.1f, 10},
      {"ten thousand short rows", 0.0f, 1.0f, 1e-4f, 10},
      {"long rows", -0.5f, 0.5f, 0.25f, 300000},
      {"a = -inf", -inf, 1.0f, 0.1f, 10},
      {"h = +inf", 0.0f, 1.0f, inf, 10},
      {"h = +inf in a long row", 0.0f, 1.0f, inf, 200000},
      {"b = NaN", 0.0f, nan, 0.1f, 10},
      {"S overflows part-way", 0.0f, 200.0f, 0.01f, 10},
  };
  for (int threads : {0, 2}) {
    WalkEngine engine(threads);
    engine.SetBlockTerms(1000);
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) +
                   " threads");
      engine.Start(Request(c));
      double last = engine.Progress();
      EXPECT_TRUE(last >= 0.0 && last <= 1.0) << last;
      std::vector<TSeriesRow> rows;
      bool more = true;
      while (more) {
        engine.WaitFor(60s);
        more = engine.Take(rows);
        const double now = engine.Progress();
        EXPECT_TRUE(now >= last && now <= 1.0) << last << " then " << now;
        last = now;
      }
      if (engine.Error() == nullptr) {
        EXPECT_EQ(last, 1.0);
      }
    }
  }
}

} // namespace
