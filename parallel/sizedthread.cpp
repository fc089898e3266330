/*
 * Starts a POSIX thread with a chosen stack size behind a movable handle that owns it. The name,
 * the function and the stop source sit in one heap State, which the handle owns and the thread
 * reads through a raw pointer. A non-null state_ means a thread still has to be joined, so State
 * is freed only after pthread_join succeeds or when the start failed.
 */
#include "parallel/sizedthread.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>
#include <utility>

struct SizedThread::State {
  pthread_t thread{};
  char name[16] = {};
  std::stop_source stop;
  std::function<void(std::stop_token)> body;
};

void *SizedThread::Run(void *state) noexcept {
  auto &s = *static_cast<State *>(state);
  pthread_setname_np(pthread_self(), s.name);
  s.body(s.stop.get_token()); // an exception ends the program, as in jthread
  return nullptr;
}

std::size_t SizedThread::StackBytes(std::size_t stackBytes) noexcept {
  const long least = sysconf(_SC_THREAD_STACK_MIN);
  const long page = sysconf(_SC_PAGESIZE);
  // sysconf returns -1 when it has no value; the floor of 0 keeps the cast from turning that into
  // a huge size.
  std::size_t bytes = std::max(stackBytes * kSanitizerStackFactor,
                               static_cast<std::size_t>(std::max(least, 0L)));
  if (page > 0) {
    const auto p = static_cast<std::size_t>(page);
    // Rounds up to whole pages: with pages of 4096 bytes, 20000 becomes 20480.
    bytes = (bytes + p - 1) / p * p;
  }
  return bytes;
}

SizedThread::SizedThread() noexcept = default;

SizedThread::SizedThread(std::size_t stackBytes, const char *name,
                         std::function<void(std::stop_token)> body)
    : state_(std::make_unique<State>()) {
  // Linux refuses names over 15 bytes, so a longer one is cut; the zeroed array gives strncat its
  // empty start.
  std::strncat(state_->name, name, sizeof state_->name - 1);
  state_->body = std::move(body);
  pthread_attr_t attr;
  int error = pthread_attr_init(&attr);
  if (error == 0) {
    error = pthread_attr_setstacksize(&attr, StackBytes(stackBytes));
    // The thread gets the address of the State, not of this object, so moving the handle leaves it
    // undisturbed.
    if (error == 0)
      error = pthread_create(&state_->thread, &attr, Run, state_.get());
    pthread_attr_destroy(&attr);
  }
  if (error != 0) {
    state_.reset();
    throw std::system_error(error, std::generic_category(),
                            "a thread could not start");
  }
}

SizedThread::~SizedThread() {
  if (joinable()) {
    request_stop();
    join();
  }
}

SizedThread::SizedThread(SizedThread &&other) noexcept
    : state_(std::move(other.state_)) {}

SizedThread &SizedThread::operator=(SizedThread &&other) noexcept {
  if (this != &other) {
    if (joinable()) {
      request_stop();
      join();
    }
    state_ = std::move(other.state_);
  }
  return *this;
}

bool SizedThread::request_stop() noexcept {
  return state_ != nullptr && state_->stop.request_stop();
}

void SizedThread::join() {
  if (state_ == nullptr)
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            "no thread to join");
  if (const int error = pthread_join(state_->thread, nullptr); error != 0)
    throw std::system_error(error, std::generic_category(),
                            "the thread could not be joined");
  state_.reset();
}
