#pragma once

// Holds a save or a copy of the window (ui/linestask.h) on its own thread,
// before the batch of lines that starts at line `at` or after it, until the
// test opens the gate, or it goes: a test that fails meanwhile lets the
// task end rather than hang.

#include "ui/linestask.h"

#include <atomic>
#include <cstdint>
#include <semaphore>

class TaskGate {
public:
  TaskGate(LinesTask &task, std::int64_t at);
  // Opens the gate, lets the task end, and takes the hook away.
  ~TaskGate();
  TaskGate(const TaskGate &) = delete;
  TaskGate &operator=(const TaskGate &) = delete;

  // Whether the task has reached the gate, within a minute.
  bool Reached();
  void Open();
  // The lines taken when the task was held, once Reached().
  std::int64_t HeldAt() const { return heldAt_; }

private:
  LinesTask &task_;
  std::atomic<bool> held_{false};
  std::int64_t heldAt_ = 0; // written before reached_ is released
  std::binary_semaphore reached_{0}, open_{0};
};
