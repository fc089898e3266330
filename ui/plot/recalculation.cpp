#include "ui/plot/recalculation.h"

#include "parallel/cpus.h"
#include "parallel/foreachrange.h"
#include "ui/forms/formtexts.h"
#include "ui/forms/memorybudget.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>

std::optional<TSeriesRow> RowWithTerms(float x, std::int32_t n,
                                       const std::function<bool()> &keepGoing,
                                       std::string_view decimalSeparator) {
  // A walk from x to x yields the one row at x. Its step only has to move x
  // forward in single precision, which 1 fails to do from 2^24 on.
  const float h = std::max(1.0f, std::fabs(x));
  SeriesWalk walk(x, x, h, n, decimalSeparator);
  bool abandoned = false;
  walk.SetPoll([&] {
    abandoned = !keepGoing();
    return !abandoned;
  });
  TSeriesRow row;
  if (walk.Next(row))
    return row;
  if (abandoned)
    return std::nullopt;
  throw std::logic_error("a walk from x to x yields no row");
}

struct Recalculation::Job {
  std::vector<float> xs;
  std::int32_t n;
  int threads = 1;
  std::string separator;
  Done done;
  std::vector<TSeriesRow> rows;
  std::atomic<std::size_t> rowsDone{0};
  std::atomic<bool> failed{false}, finished{false};
  std::mutex errorLock;
  std::string error;

  void Fail(const char *message) {
    const std::lock_guard lock(errorLock);
    if (!failed.exchange(true))
      error = message;
  }
};

Recalculation::Recalculation() = default;

Recalculation::~Recalculation() { Cancel(); }

void Recalculation::Cancel() {
  worker_ = {}; // asks the running one to stop and waits for it
  job_.reset();
}

bool Recalculation::Running() const { return job_ && !job_->finished; }

double Recalculation::Progress() const {
  if (!job_ || job_->xs.empty())
    return 1.0;
  return static_cast<double>(job_->rowsDone) /
         static_cast<double>(job_->xs.size());
}

void Recalculation::Start(std::vector<float> xs, std::int32_t n,
                          std::string decimalSeparator, Done done) {
  Cancel();
  job_ = std::make_shared<Job>();
  job_->xs = std::move(xs);
  job_->n = n;
  job_->separator = std::move(decimalSeparator);
  job_->done = std::move(done);
  job_->rows.resize(job_->xs.size());
  // The window paints meanwhile: the threads' stacks stay out of its
  // headroom.
  job_->threads = ThreadsWithinBudget(UsableCpus());
  // The worker runs a part of the rows itself, as every caller of
  // ForEachRange does: its stack is a part's.
  worker_ = SizedThread(
      kPartStackBytes, "plot terms",
      [job = job_](const std::stop_token &stop) { Run(stop, *job); });
}

void Recalculation::Run(const std::stop_token &stop, Job &job) {
  const auto keepGoing = [&] { return !stop.stop_requested() && !job.failed; };
  // Every part is a run of neighbouring x: rows near each other cost about
  // the same.
  const auto computeRange = [&](std::size_t, std::int64_t begin,
                                std::int64_t end) {
    try {
      for (auto i = static_cast<std::size_t>(begin);
           i < static_cast<std::size_t>(end) && keepGoing(); ++i) {
        const auto row =
            RowWithTerms(job.xs[i], job.n, keepGoing, job.separator);
        if (!row)
          return;
        job.rows[i] = *row;
        ++job.rowsDone;
      }
    } catch (const std::exception &error) {
      job.Fail(error.what());
    } catch (...) {
      job.Fail(formtext::kUnknownError);
    }
  };
  ForEachRange(static_cast<std::int64_t>(job.xs.size()), job.threads,
               computeRange);
  job.finished = true;
  if (stop.stop_requested())
    return;
  if (job.failed)
    job.done({{}, job.error});
  else
    job.done({std::move(job.rows), {}});
}
