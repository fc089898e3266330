// Walks a, b, h and n taken from the input bytes and checks what every walk
// keeps, whatever its inputs:
//   - the rows come in strictly increasing x, each x the one the stepping
//     x := single(x + h), from a while x < b + h, gives;
//   - no row holds an infinity or a NaN;
//   - a walk ends normally, or with EStepError or ERangeError after its
//     complete rows, and then stays ended; an error from Y or S needs
//     |x| > 1, a step that stalls or a next x beyond single the step that
//     gives it (a next x beyond single that would not be below b + h ends
//     the walk normally);
//   - Progress() is finite and within [0, 1] before and after every row and
//     at every poll within a long row;
//   - the parallel engine, which the window uses, gives the same rows bit for
//     bit and the same end, with the same message, at several block sizes.
//
// The input (little endian; a shorter input is read as if zeros followed it):
//   bytes 0-3    a, the bits of a single
//   bytes 4-7    b, the bits of a single; or (mode bit 0) a moved k floats
//                up or down, k the signed byte 4
//   bytes 8-11   h, the bits of a single; or (mode bits 1-2) m units in the
//                last place of a, m quarter units, or (b - a) / m, m the
//                signed byte 8
//   bytes 12-15  n: (mode bits 3-4) the signed byte 12, byte 12 as 0 to 255,
//                a value from kLargeTerms picked by byte 12, or the int32
//   byte 16      the mode; bit 5 also makes the poll abandon the walk at its
//                call number byte 13 % 4 + 1
//
// Walks of more than 10^4 rows or 10^7 series terms are skipped, counted
// before walking by stepping x alone.

#include "tabulation/errors.h"
#include "tabulation/series.h"
#include "tabulation/walkengine.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxRows = 10000;
constexpr std::int64_t kMaxTerms = 10000000;

constexpr std::int32_t kLargeTerms[] = {
    23170,
    23171,
    32768,
    65535,
    65536,
    65537,
    131072,
    1000000,
    10000000,
    std::numeric_limits<std::int32_t>::max(),
    std::numeric_limits<std::int32_t>::min(),
    -1};

struct Inputs {
  float a, b, h;
  std::int32_t n;
  int abandonAtPoll; // 0: the poll never abandons
};

float MoveFloats(float from, int count) {
  const float toward = count < 0 ? -INFINITY : INFINITY;
  for (int i = 0; i < std::abs(count); ++i)
    from = std::nextafter(from, toward);
  return from;
}

template <typename T> T Read(const std::uint8_t *bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

Inputs Decode(const std::uint8_t *data, std::size_t size) {
  std::uint8_t in[17] = {};
  if (size > 0) // an empty input may come without a buffer
    std::memcpy(in, data, std::min(size, sizeof in));
  const std::uint8_t mode = in[16];
  Inputs out{};
  out.a = Read<float>(in);
  out.b = mode & 1 ? MoveFloats(out.a, static_cast<std::int8_t>(in[4]))
                   : Read<float>(in + 4);
  const int m = static_cast<std::int8_t>(in[8]);
  const float ulp = std::nextafter(out.a, INFINITY) - out.a;
  switch ((mode >> 1) & 3) {
  case 0:
    out.h = Read<float>(in + 8);
    break;
  case 1:
    out.h = static_cast<float>(m) * ulp;
    break;
  case 2:
    out.h = static_cast<float>(m) * ulp / 4;
    break;
  default:
    out.h =
        m == 0 ? Read<float>(in + 8) : (out.b - out.a) / static_cast<float>(m);
    break;
  }
  switch ((mode >> 3) & 3) {
  case 0:
    out.n = static_cast<std::int8_t>(in[12]);
    break;
  case 1:
    out.n = in[12];
    break;
  case 2:
    out.n = kLargeTerms[in[12] % std::size(kLargeTerms)];
    break;
  default:
    out.n = Read<std::int32_t>(in + 12);
    break;
  }
  out.abandonAtPoll = mode & 0x20 ? in[13] % 4 + 1 : 0;
  return out;
}

// How a walk ends after its last row.
enum class End {
  Normal,
  Stall,      // the next x rounds back to x, or before any row, fails to move
  Range,      // the next x is beyond single and below b + h
  BeyondBound // the next x is beyond single, but not below b + h: normal end
};

// The x values of a walk and how it ends, from the stepping alone; more than
// kMaxRows values are not followed.
struct Plan {
  std::vector<float> xs;
  End end = End::Normal;
};

Plan StepX(float a, float b, float h) {
  Plan plan;
  const long double bound = static_cast<long double>(b) + h; // in extended
  float x = a;
  if (!(bound > x))
    return plan;
  if (!(static_cast<float>(x + static_cast<long double>(h)) > x)) {
    plan.end = End::Stall; // refused before the first row
    return plan;
  }
  for (;;) {
    plan.xs.push_back(x);
    if (plan.xs.size() > kMaxRows)
      return plan;
    const long double next = x + static_cast<long double>(h);
    // The next x, rounded to single: the walk's next x and its next test.
    const float stored = static_cast<float>(next);
    if (std::isinf(stored)) {
      plan.end = next < bound ? End::Range : End::BeyondBound;
      return plan;
    }
    if (!(stored > x)) {
      plan.end = End::Stall;
      return plan;
    }
    x = stored;
    if (!(bound > x))
      return plan;
  }
}

// What a walk delivered, and how it ended.
struct Outcome {
  enum class Kind { Done, Abandoned, Step, Range } kind = Kind::Done;
  std::vector<TSeriesRow> rows;
  std::string message;
};

[[noreturn]] void Fail(const Inputs &in, const char *what,
                       const std::string &detail = {}) {
  // One line, starting as the sanitizers' reports do, so that libFuzzer's
  // fork mode copies it into its own log.
  std::fprintf(stderr,
               "ERROR: walk_fuzz: %s%s%s (a = %a, b = %a, h = %a, n = %d, "
               "abandon at poll %d)\n",
               what, detail.empty() ? "" : ": ", detail.c_str(),
               static_cast<double>(in.a), static_cast<double>(in.b),
               static_cast<double>(in.h), in.n, in.abandonAtPoll);
  std::abort();
}

void CheckProgress(const Inputs &in, const SeriesWalk &walk) {
  const double p = walk.Progress();
  if (!(std::isfinite(p) && p >= 0 && p <= 1)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", p);
    Fail(in, "Progress() outside [0, 1]", text);
  }
}

void CheckRow(const Inputs &in, const Plan &plan, const Outcome &out,
              const TSeriesRow &row) {
  const std::size_t i = out.rows.size();
  if (i >= plan.xs.size())
    Fail(in, "a row past the end of the stepping",
         "row " + std::to_string(i + 1));
  if (std::bit_cast<std::uint32_t>(row.x) !=
      std::bit_cast<std::uint32_t>(plan.xs[i]))
    Fail(in, "a row at another x than the stepping gives",
         "row " + std::to_string(i + 1));
  if (i > 0 && !(row.x > out.rows.back().x))
    Fail(in, "x does not increase", "row " + std::to_string(i + 1));
  if (!(std::isfinite(row.x) && std::isfinite(row.y) && std::isfinite(row.s) &&
        std::isfinite(row.diff)))
    Fail(in, "an infinity or NaN in a row", "row " + std::to_string(i + 1));
}

// Records what ended a walk: one of the walk's own errors, with its
// message; anything else fails the input, `by` naming who raised it.
void RecordEnd(const Inputs &in, std::exception_ptr error, Outcome &out,
               const char *by) {
  try {
    std::rethrow_exception(error);
  } catch (const EStepError &e) {
    out.kind = Outcome::Kind::Step;
    out.message = e.what();
  } catch (const ERangeError &e) {
    out.kind = Outcome::Kind::Range;
    out.message = e.what();
  } catch (const std::exception &e) {
    Fail(in, by, e.what());
  } catch (...) {
    Fail(in, by, "something thrown that is not an exception");
  }
}

Outcome Walk(const Inputs &in, const Plan &plan) {
  Outcome out;
  SeriesWalk walk(in.a, in.b, in.h, in.n);
  int polls = 0;
  walk.SetPoll([&] {
    CheckProgress(in, walk);
    ++polls;
    return in.abandonAtPoll == 0 || polls < in.abandonAtPoll;
  });
  CheckProgress(in, walk);
  TSeriesRow row{};
  try {
    while (walk.Next(row)) {
      CheckProgress(in, walk);
      CheckRow(in, plan, out, row);
      out.rows.push_back(row);
    }
    out.kind = in.abandonAtPoll != 0 && polls >= in.abandonAtPoll
                   ? Outcome::Kind::Abandoned
                   : Outcome::Kind::Done;
  } catch (...) {
    RecordEnd(in, std::current_exception(), out,
              "an error that is not the walk's");
  }
  CheckProgress(in, walk);
  try {
    if (walk.Next(row))
      Fail(in, "a row after the walk ended");
  } catch (...) {
    Fail(in, "an ended walk raised again");
  }
  if (walk.Rows() != static_cast<std::int64_t>(out.rows.size()))
    Fail(in, "Rows() is not the count of rows delivered");
  return out;
}

// The end of a walk against the stepping: after how many rows, and how.
void CheckEnd(const Inputs &in, const Plan &plan, const Outcome &out) {
  const std::size_t rows = out.rows.size();
  const bool allRows = rows == plan.xs.size();
  switch (out.kind) {
  case Outcome::Kind::Done:
    if (!allRows || plan.end == End::Stall || plan.end == End::Range)
      Fail(in, "the walk ended without its error");
    return;
  case Outcome::Kind::Abandoned:
    return;
  case Outcome::Kind::Step:
    if (!allRows || plan.end != End::Stall)
      Fail(in, "EStepError for a step that moves x", out.message);
    return;
  case Outcome::Kind::Range:
    // A row's Y or S beyond range: only |x| > 1 lets pow, Y or S grow.
    if (rows < plan.xs.size()) {
      if (!(std::fabs(plan.xs[rows]) > 1))
        Fail(in, "ERangeError in a row with |x| <= 1", out.message);
      return;
    }
    if (plan.end != End::Range)
      Fail(in, "ERangeError where the walk should end", out.message);
    return;
  }
}

// Rows bit for bit, and the same end after them.
bool SameOutcome(const Outcome &x, const Outcome &y) {
  if (x.kind != y.kind || x.message != y.message ||
      x.rows.size() != y.rows.size())
    return false;
  for (std::size_t i = 0; i < x.rows.size(); ++i) {
    const TSeriesRow &p = x.rows[i], &q = y.rows[i];
    if (std::bit_cast<std::uint32_t>(p.x) !=
            std::bit_cast<std::uint32_t>(q.x) ||
        std::bit_cast<std::uint32_t>(p.y) !=
            std::bit_cast<std::uint32_t>(q.y) ||
        std::bit_cast<std::uint32_t>(p.s) !=
            std::bit_cast<std::uint32_t>(q.s) ||
        std::bit_cast<std::uint64_t>(p.diff) !=
            std::bit_cast<std::uint64_t>(q.diff))
      return false;
  }
  return true;
}

// The same walk on the engine: its rows in order, and what ended it. Blocks
// of a few rows to a few thousand, picked by the inputs, so that errors fall
// at every place within a block.
void CompareWithEngine(const Inputs &in, const Outcome &serial) {
  if (serial.kind == Outcome::Kind::Abandoned)
    return; // the engine has no poll to abandon with
  static WalkEngine engine(3);
  engine.SetBlockTerms(1 + std::bit_cast<std::uint32_t>(in.b) % 4096);
  // Now and then every unfinished block is computed twice.
  engine.SetLateAfter(std::bit_cast<std::uint32_t>(in.a) % 4 == 0
                          ? std::chrono::nanoseconds(0)
                          : std::chrono::milliseconds(1));
  engine.Start({in.a, in.b, in.h, in.n, {}});
  Outcome parallel;
  std::vector<TSeriesRow> rows;
  for (bool more = true; more;) {
    engine.WaitFor(std::chrono::seconds(30));
    rows.clear();
    more = engine.Take(rows);
    parallel.rows.insert(parallel.rows.end(), rows.begin(), rows.end());
  }
  parallel.kind = Outcome::Kind::Done;
  if (const std::exception_ptr error = engine.Error())
    RecordEnd(in, error, parallel, "the engine raised what the walk does not");
  if (!SameOutcome(serial, parallel))
    Fail(in, "the engine's rows or end differ from the serial walk's",
         std::to_string(parallel.rows.size()) + " rows against " +
             std::to_string(serial.rows.size()) + ", «" + parallel.message +
             "» against «" + serial.message + "»");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const Inputs in = Decode(data, size);
  const Plan plan = StepX(in.a, in.b, in.h);
  const auto terms = static_cast<std::int64_t>(plan.xs.size()) *
                     std::max<std::int64_t>(in.n, 0);
  if (plan.xs.size() > kMaxRows || terms > kMaxTerms)
    return -1; // too long to walk here; not added to the corpus
  const Outcome serial = Walk(in, plan);
  CheckEnd(in, plan, serial);
  CompareWithEngine(in, serial);
  return 0;
}
