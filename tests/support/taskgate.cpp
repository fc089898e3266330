/*
 * Two semaphores pass control between the test's thread and the task's: the line hook releases
 * reached_ and then blocks on open_ until Open releases it.
 */
#include "tests/support/taskgate.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>

TaskGate::TaskGate(LinesTask &task, std::int64_t at) : task_(task) {
  task.SetLineHook([this, at](std::int64_t lines) {
    // The exchange makes the gate hold only once; later batches pass.
    if (lines >= at && !held_.exchange(true)) {
      heldAt_ = lines;
      reached_.release();
      if (!open_.try_acquire_for(std::chrono::seconds(60)))
        ADD_FAILURE() << "the task was held for good";
    }
  });
}

TaskGate::~TaskGate() {
  Open();
  if (task_.Running()) {
    QEventLoop loop;
    QObject::connect(&task_, &LinesTask::Ended, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // The hook captures this, so it must not outlive the gate.
  task_.SetLineHook(nullptr);
}

bool TaskGate::Reached() {
  return reached_.try_acquire_for(std::chrono::seconds(60));
}

void TaskGate::Open() { open_.release(); }
