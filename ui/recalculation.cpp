#include "ui/recalculation.h"

#include "tabulation/walkengine.h"
#include "ui/forms/form.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <system_error>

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
  worker_ = std::jthread(
      [job = job_](const std::stop_token &stop) { Run(stop, *job); });
}

void Recalculation::Run(const std::stop_token &stop, Job &job) {
  const std::size_t count = job.xs.size();
  const auto keepGoing = [&] { return !stop.stop_requested() && !job.failed; };
  // Every thread takes a run of neighbouring x: rows near each other cost
  // about the same.
  const auto computeRange = [&](std::size_t begin, std::size_t end) {
    try {
      for (std::size_t i = begin; i < end && keepGoing(); ++i) {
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
      job.Fail(kUnknownError);
    }
  };
  const std::size_t threads = std::clamp<std::size_t>(
      static_cast<std::size_t>(WalkEngine::UsableCpus()), 1,
      std::max<std::size_t>(count, 1));
  {
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < threads; ++t) {
      const std::size_t begin = count * t / threads,
                        end = count * (t + 1) / threads;
      try {
        workers.emplace_back(computeRange, begin, end);
      } catch (const std::system_error &) {
        computeRange(begin, end); // no thread for this run: this one does it
      }
    }
  } // they join here
  job.finished = true;
  if (stop.stop_requested())
    return;
  if (job.failed)
    job.done({{}, job.error});
  else
    job.done({std::move(job.rows), {}});
}
