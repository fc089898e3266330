#include "table/walkfile.h"

#include "table/tablefile.h"
#include "tabulation/errors.h"
#include "tabulation/walkengine.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// Rows the engine may cut beyond the last one written: enough blocks in
// flight for every worker, and at most a few megabytes of their lines.
constexpr std::int64_t kMostRowsAhead = std::int64_t{1} << 18;

// Where the workers leave the lines of the blocks they computed, until the
// calling thread writes them in order.
class LineKeeper : public RowKeeper {
public:
  explicit LineKeeper(const LineWriter &writer) : writer_(writer) {}

  void Keep(std::int64_t first, const float *x, const RowValues *rows,
            std::size_t count) noexcept override {
    try {
      std::string text;
      writer_.Rows(x, rows, count, text);
      const std::lock_guard lock(mutex_);
      lines_.emplace(first, std::move(text));
    } catch (...) { // no memory for the lines: the file cannot be whole
      const std::lock_guard lock(mutex_);
      failed_ = true;
    }
  }

  // Writes the lines of the rows below `rows`, which the engine has
  // handed over; std::bad_alloc when a worker found no memory for some.
  void WriteBelow(std::int64_t rows, TableFile &file) {
    for (;;) {
      std::string text;
      {
        const std::lock_guard lock(mutex_);
        if (failed_)
          throw std::bad_alloc();
        if (lines_.empty() || lines_.begin()->first >= rows)
          return;
        text = std::move(lines_.begin()->second);
        lines_.erase(lines_.begin());
      }
      file.Write(text);
    }
  }

private:
  const LineWriter &writer_;
  std::mutex mutex_;
  std::map<std::int64_t, std::string> lines_; // by their first row
  bool failed_ = false;
};

} // namespace

WalkFileOutcome WriteWalkFile(const std::string &path, const WalkRequest &walk,
                              const LineStyle &style, int threads) {
  TableFile file(path);
  const LineWriter writer(style);
  std::string header;
  writer.Header(header);
  file.Write(header);

  LineKeeper keeper(writer);
  WalkEngine engine(threads);
  engine.Start(walk, {style.separator, &keeper, 0});
  const std::int64_t ahead =
      std::min(engine.RowsInFlightBound(), kMostRowsAhead);
  std::int64_t rows = 0;
  std::vector<float> x;
  std::string text;
  // Rows come with their values only when the engine has no workers and
  // computes them here: their lines are written here too.
  const auto take = [&](float firstX, const RowValues *values,
                        std::size_t count) {
    if (values != nullptr) {
      x.resize(count);
      for (std::size_t i = 0; i < count; ++i, firstX = NextX(firstX, walk.h))
        x[i] = firstX;
      text.clear();
      writer.Rows(x.data(), values, count, text);
      file.Write(text);
    }
    rows += static_cast<std::int64_t>(count);
  };
  try {
    for (bool more = true; more;) {
      engine.SetRoom(rows + ahead);
      engine.WaitFor(std::chrono::milliseconds(100));
      more = engine.Take(take);
      keeper.WriteBelow(rows, file);
    }
  } catch (...) {
    engine.Cancel();
    throw;
  }
  // No memory for rows: the file would not be whole.
  if (Holds<std::bad_alloc>(engine.Error()))
    std::rethrow_exception(engine.Error());
  file.Commit();
  return {rows, engine.Error()};
}
