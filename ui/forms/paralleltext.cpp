#include "ui/forms/paralleltext.h"

#include <QThread>

#include <algorithm>
#include <barrier>
#include <exception>
#include <new>
#include <thread>
#include <vector>

namespace {
// Below this many lines a thread costs more than it saves.
constexpr qsizetype kLinesPerThread = 4096;

qsizetype ThreadsFor(qsizetype count) {
  // The CPUs the process may use (its affinity), not all the machine has.
  const qsizetype cores = std::max(QThread::idealThreadCount(), 1);
  return std::clamp<qsizetype>(count / kLinesPerThread, 1, cores);
}
} // namespace

QString ParallelText(qsizetype count, qsizetype charsPerLine,
                     const LineAppender &append) {
  const qsizetype threads = ThreadsFor(count);
  if (threads == 1) {
    std::u16string piece;
    piece.reserve(std::size_t(count * charsPerLine));
    append(0, count, piece);
    return QString::fromUtf16(piece.data(), qsizetype(piece.size()));
  }

  std::vector<std::u16string> pieces(static_cast<std::size_t>(threads));
  std::vector<std::exception_ptr> errors(pieces.size());
  std::vector<qsizetype> offsets(pieces.size());
  QString text;
  char16_t *target = nullptr;
  // Once every piece is built: their places in the text, and the text.
  const auto join = [&]() noexcept {
    if (std::any_of(errors.begin(), errors.end(),
                    [](const auto &e) { return e != nullptr; }))
      return;
    qsizetype size = 0;
    for (std::size_t t = 0; t < pieces.size(); ++t) {
      offsets[t] = size;
      size += qsizetype(pieces[t].size());
    }
    try {
      text = QString(size, Qt::Uninitialized);
      target = reinterpret_cast<char16_t *>(text.data());
    } catch (...) {
      errors[0] = std::current_exception();
    }
  };
  std::barrier built(threads, join);
  {
    std::vector<std::jthread> workers;
    workers.reserve(pieces.size());
    const auto work = [&](std::size_t t) {
      const qsizetype first = count * qsizetype(t) / threads;
      const qsizetype last = count * qsizetype(t + 1) / threads;
      try {
        // Built apart and moved in: the strings of the vector share cache
        // lines, and every append writes the string's size.
        std::u16string piece;
        piece.reserve(std::size_t((last - first) * charsPerLine));
        append(first, last, piece);
        pieces[t] = std::move(piece);
      } catch (...) {
        errors[t] = std::current_exception();
      }
      built.arrive_and_wait();
      if (target != nullptr)
        std::copy(pieces[t].begin(), pieces[t].end(), target + offsets[t]);
      pieces[t] = std::u16string();
    };
    for (std::size_t t = 0; t < pieces.size(); ++t) {
      try {
        workers.emplace_back(work, t);
      } catch (...) {
        // No thread for this range: it fails, and the barrier stops
        // waiting for it.
        errors[t] = std::current_exception();
        built.arrive_and_drop();
      }
    }
  }
  for (const std::exception_ptr &error : errors)
    if (error != nullptr)
      std::rethrow_exception(error);
  return text;
}
