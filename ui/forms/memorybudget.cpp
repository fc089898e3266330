#include "ui/forms/memorybudget.h"

#include "parallel/sizedthread.h"
#include "ui/forms/outofmemory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
// Of a pool thread's stack, what its painting touches (40 KB measured), with
// a margin: against a limit of memory in use only these pages count.
constexpr std::int64_t kTouchedStackBytes = std::int64_t{128} << 10;
// A message box (1.4 MB in bench/headroom_bench), what a repaint of the
// maximised window allocates beside its image (2.2 MB), the style's pixmap
// cache (10 MB at most, QPixmapCache's default), fonts and their glyphs, a
// progress dialog or a menu: with a margin.
constexpr std::int64_t kWidgetsBytes = 24 * kMiB;
// Images a repaint may hold at once, each the size of the largest screen in
// its own pixels: the window's backing store and the plot's.
constexpr std::int64_t kScreenImages = 2;

// The stack of a thread of Qt's global pool, its guard page with it: under
// an address-space limit this is what a thread costs before it has done
// anything.
std::int64_t PoolStackBytes(const QThreadPool &pool) noexcept {
  const std::int64_t stack = pool.stackSize();
  return (stack > 0 ? stack : DefaultStackBytes()) + GuardBytes();
}

// Bytes of the images a repaint may hold at once: kScreenImages of the
// largest screen, in its device pixels; of a full HD one where none is known
// yet.
std::int64_t ScreenImagesBytes() noexcept {
  double pixels = 0;
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    for (const QScreen *screen : QGuiApplication::screens()) {
      const double scale = screen->devicePixelRatio();
      pixels = std::max(pixels, double(screen->size().width()) *
                                    screen->size().height() * scale * scale);
    }
  if (pixels == 0)
    pixels = 1920.0 * 1080.0;
  return kScreenImages * static_cast<std::int64_t>(pixels * 4);
}

// Set once SetUpThreadPool's threads have begun, or it has given up on some.
std::atomic<bool> poolStarted{false};

// Starts every thread the pool may have, and keeps them. Each task waits
// until all have begun, so that none is free to take the next one and the
// pool starts a thread for each; and the calling thread waits for them too
// (a millisecond or so), so that they have their names (a thread takes its
// name before its first task), by which the budget tells them.
void StartPoolThreads(QThreadPool *pool) {
  const int threads = pool->maxThreadCount();
  const auto begun = std::make_shared<std::atomic<int>>(0);
  const auto allBegun = [begun, threads](std::chrono::milliseconds most) {
    const auto giveUp = std::chrono::steady_clock::now() + most;
    while (begun->load() < threads && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  };
  for (int i = 0; i < threads; ++i)
    pool->start([begun, allBegun] {
      begun->fetch_add(1);
      allBegun(std::chrono::seconds(1));
    });
  allBegun(std::chrono::milliseconds(200)); // less where a thread failed
  poolStarted.store(true);
}

} // namespace

void SetUpThreadPool(PoolStart when) {
  QThreadPool *pool = QThreadPool::globalInstance();
  if (pool == nullptr)
    return;
  pool->setStackSize(static_cast<uint>(
      SizedThread::StackBytes(static_cast<std::size_t>(kPoolStackBytes))));
  // A thread once started stays: a paint never waits for one that cannot
  // start, and the stacks stay counted once, where the rooms count them.
  pool->setExpiryTimeout(-1);
  if (when == PoolStart::Now) {
    StartPoolThreads(pool);
    return;
  }
  // In a window, a moment after the event loop starts, while memory is
  // plenty, off the way to the first paint: how many threads a paint uses
  // depends on how quickly its parts end, and a heavier paint later, in
  // less room, would otherwise start more.
  constexpr int kStartAfterMs = 100;
  QTimer::singleShot(kStartAfterMs, pool, [pool] { StartPoolThreads(pool); });
}

bool PoolThreadsStarted() noexcept { return poolStarted.load(); }

std::int64_t PaintHeadroom(RoomKind kind) noexcept {
  std::int64_t headroom = ScreenImagesBytes();
  if (QThreadPool *pool = QThreadPool::globalInstance()) {
    // Every thread the pool may still start needs room for its stack:
    // against address space the whole of it, for the threads not alive now;
    // against memory in use the pages it touches, for every thread the pool
    // may have, since telling the live ones apart costs a file of /proc for
    // each thread of the process. A thread is counted once it has taken its
    // name, a few microseconds after its stack is mapped.
    const int threads = std::max(pool->maxThreadCount(), 1);
    headroom +=
        kind == RoomKind::AddressSpace
            ? std::max(threads - ThreadsNamed("Thread (pooled)"), 0) *
                  PoolStackBytes(*pool)
            : threads * std::min(PoolStackBytes(*pool), kTouchedStackBytes);
  }
  return headroom;
}

std::int64_t WindowHeadroomOf(RoomKind kind) noexcept {
  return kWidgetsBytes + PaintHeadroom(kind);
}

std::int64_t WindowHeadroom() noexcept {
  return WindowHeadroomOf(RoomKind::AddressSpace);
}

void UseWindowBudget() noexcept {
  SetBudgetShape({WindowHeadroomOf, kLateActionBytes});
}

void NeedMemory(std::int64_t bytes, const char *message) {
  if (bytes > SpareMemory())
    throw EOutOfMemory(message);
}
