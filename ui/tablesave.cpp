#include "ui/tablesave.h"

#include "ui/forms/form.h"
#include "ui/forms/gridcopy.h"
#include "ui/progress.h"
#include "ui/tablefile.h"
#include "ui/uitexts.h"

#include <system_error>
#include <utility>

namespace {
constexpr int kTimerMs = 20; // a look at the save at least this often
} // namespace

TableSave::TableSave(TForm *form, QWidget *progressOver)
    : form_(form), progressOver_(progressOver) {
  timer_.setInterval(kTimerMs);
  connect(&timer_, &QTimer::timeout, this,
          [this] { form_->Handle([this] { Pass(); }); });
}

TableSave::~TableSave() {
  stop_.request_stop();
  if (thread_.joinable())
    thread_.join();
}

void TableSave::Start(const QString &fileName, const QString &decimalSeparator,
                      std::unique_ptr<GridLines> lines) {
  if (Running())
    return;
  // What may find no memory comes first: nothing has started if it throws.
  // The window answers meanwhile: the dialog is not modal.
  auto progress = std::make_unique<TaskProgress>(
      form_, progressDelayMs_, uitext::kWritingFile, [this] { Cancel(); },
      TaskProgress::Modality::None, progressOver_);
  fileName_ = fileName;
  separator_ = decimalSeparator;
  lines_ = std::move(lines);
  lineCount_ = lines_->LineCount();
  stop_ = std::stop_source();
  written_ = 0;
  done_ = false;
  stopped_ = false;
  error_ = nullptr;
  outcome_ = Outcome::Running;
  progress_ = std::move(progress);
  timer_.start();
  try {
    thread_ = std::jthread([this] { Write(stop_.get_token()); });
  } catch (...) {
    // No thread to be had (or no memory for one): the file still gets
    // written, here and now.
    Write(stop_.get_token());
  }
}

void TableSave::Cancel() { stop_.request_stop(); }

void TableSave::ShowProgress() {
  if (Running())
    progress_->ShowNow();
}

// On the writing thread (or the GUI thread when no thread could start).
void TableSave::Write(std::stop_token stop) noexcept {
  try {
    const bool written = SaveTableFile(
        fileName_, separator_,
        [&](const auto &line) {
          return lines_->Visit([&](const QStringList &cells) {
            if (lineHook_)
              lineHook_(written_.load(std::memory_order_relaxed));
            const bool more = line(cells);
            written_.fetch_add(1, std::memory_order_relaxed);
            return more;
          });
        },
        stop);
    stopped_ = !written;
  } catch (...) {
    error_ = std::current_exception();
  }
  done_.store(true, std::memory_order_release);
  PostPass();
}

// A pass on the GUI thread at once; one that finds no memory is left to the
// timer.
void TableSave::PostPass() noexcept {
  try {
    QMetaObject::invokeMethod(
        this, [this] { form_->Handle([this] { Pass(); }); },
        Qt::QueuedConnection);
  } catch (...) {
  }
}

void TableSave::Pass() {
  if (!Running())
    return;
  if (!done_.load(std::memory_order_acquire)) {
    const qsizetype written = written_.load(std::memory_order_relaxed);
    progress_->Update(lineCount_ > 0 ? double(written) / double(lineCount_)
                                     : 0.0,
                      written, lineCount_);
    return;
  }
  Finish();
}

void TableSave::Finish() {
  if (thread_.joinable())
    thread_.join();
  // Taken before Ended(): a slot may start the next save.
  const std::exception_ptr error = std::exchange(error_, nullptr);
  outcome_ = error != nullptr ? Outcome::Failed
             : stopped_       ? Outcome::Cancelled
                              : Outcome::Written;
  timer_.stop();
  progress_.reset();
  lines_.reset();
  emit Ended();
  if (error != nullptr)
    std::rethrow_exception(error);
}
