#include "ui/linestask.h"

#include "parallel/foreachrange.h"
#include "ui/forms/form.h"
#include "ui/progress.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace {
constexpr int kTimerMs = 20; // a look at the task at least this often
} // namespace

LinesTask::LinesTask(TForm *form, const char *title, QWidget *progressOver)
    : form_(form), title_(title), progressOver_(progressOver) {
  timer_.setInterval(kTimerMs);
  connect(&timer_, &QTimer::timeout, this,
          [this] { form_->Handle([this] { Pass(); }); });
}

LinesTask::~LinesTask() {
  stop_.request_stop();
  if (thread_.joinable())
    thread_.join();
}

void LinesTask::Start(std::int64_t lines, std::int64_t rows, Work work) {
  if (Running())
    return;
  // What may find no memory comes first: nothing has started if it throws.
  // The window answers meanwhile: the dialog is not modal.
  auto progress = std::make_unique<TaskProgress>(
      form_, progressDelayMs_, title_, [this] { Cancel(); },
      TaskProgress::Modality::None, progressOver_);
  work_ = std::move(work);
  lineCount_ = lines;
  rowCount_ = rows;
  stop_ = std::stop_source();
  taken_ = 0;
  done_ = false;
  stopped_ = false;
  error_ = nullptr;
  outcome_ = Outcome::Running;
  progress_ = std::move(progress);
  timer_.start();
  try {
    // Its stack is a part's: the lines are made as ForEachRange's parts
    // make theirs (parallel/foreachrange.h), and written with small calls.
    thread_ = SizedThread(kPartStackBytes, "save or copy",
                          [this](std::stop_token) { Run(stop_.get_token()); });
  } catch (...) {
    // No thread to be had (or no memory for one): the lines are still
    // made, here and now.
    Run(stop_.get_token());
  }
}

void LinesTask::Cancel() { stop_.request_stop(); }

void LinesTask::ShowProgress() {
  if (Running())
    progress_->ShowNow();
}

// On the task's thread (or the GUI thread when no thread could start).
void LinesTask::Run(std::stop_token stop) noexcept {
  try {
    const bool complete = work_(stop, [this](std::int64_t lines) {
      taken_.store(lines, std::memory_order_relaxed);
      if (lineHook_)
        lineHook_(lines);
    });
    stopped_ = !complete;
  } catch (...) {
    error_ = std::current_exception();
  }
  done_.store(true, std::memory_order_release);
  PostPass();
}

// A pass on the GUI thread at once; one that finds no memory is left to the
// timer.
void LinesTask::PostPass() noexcept {
  try {
    QMetaObject::invokeMethod(
        this, [this] { form_->Handle([this] { Pass(); }); },
        Qt::QueuedConnection);
  } catch (...) {
  }
}

void LinesTask::Pass() {
  if (!Running())
    return;
  if (!done_.load(std::memory_order_acquire)) {
    const std::int64_t taken = taken_.load(std::memory_order_relaxed);
    // The header line, when there is one, is taken first.
    const std::int64_t rows =
        std::max<std::int64_t>(0, taken - (lineCount_ - rowCount_));
    progress_->Update(lineCount_ > 0 ? double(taken) / double(lineCount_) : 0.0,
                      rows, rowCount_);
    return;
  }
  Finish();
}

void LinesTask::Finish() {
  if (thread_.joinable())
    thread_.join();
  // Taken before Ended(): a slot may start the next task.
  const std::exception_ptr error = std::exchange(error_, nullptr);
  outcome_ = error != nullptr ? Outcome::Failed
             : stopped_       ? Outcome::Cancelled
                              : Outcome::Done;
  timer_.stop();
  progress_.reset();
  work_ = nullptr; // what the work held (the lines, a text) goes
  emit Ended();
  if (error != nullptr)
    std::rethrow_exception(error);
}
