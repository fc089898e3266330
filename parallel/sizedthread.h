#pragma once

// A thread with a stack of a given size and a name, otherwise std::jthread:
// it is started with its function, which gets the thread's stop token, and
// the destructor asks it to stop and joins it. The name is what a debugger
// or `top -H` shows for it.
//
// A thread the C++ library starts reserves the system's default stack, 8 MB
// on Linux, of address space: under an address-space limit that is memory
// the rows can no longer have, for threads whose work touches a few dozen
// kilobytes of it. The program's own threads start with stacks sized to
// their work, which the memory budget counts (memory/budget.h).
//
// Builds with a sanitizer run the same code in frames several times as
// large, with more beside them: there every stack is kSanitizerStackFactor
// times its size.
//
//   SizedThread worker(kStackBytes, "walk worker", [&](std::stop_token stop) {
//     while (!stop.stop_requested()) Step();
//   });

#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kSanitizerStackFactor = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr std::size_t kSanitizerStackFactor = 8;
#else
inline constexpr std::size_t kSanitizerStackFactor = 1;
#endif
#else
inline constexpr std::size_t kSanitizerStackFactor = 1;
#endif

class SizedThread {
public:
  SizedThread() noexcept;
  // Starts `body` on a thread whose stack is `stackBytes` (times
  // kSanitizerStackFactor), at least what the system requires, named `name`
  // (at most 15 bytes count). Throws std::system_error, as std::thread does,
  // when no thread can be started, and std::bad_alloc when memory runs out
  // first.
  SizedThread(std::size_t stackBytes, const char *name,
              std::function<void(std::stop_token)> body);
  ~SizedThread();
  SizedThread(SizedThread &&other) noexcept;
  SizedThread &operator=(SizedThread &&other) noexcept;
  SizedThread(const SizedThread &) = delete;
  SizedThread &operator=(const SizedThread &) = delete;

  bool joinable() const noexcept { return state_ != nullptr; }
  // Whether a stop was asked before: the thread's token then tells it.
  bool request_stop() noexcept;
  // Waits for the thread to end; the object then holds no thread.
  void join();

  // The stack a thread asking for `stackBytes` gets in this build.
  static std::size_t StackBytes(std::size_t stackBytes) noexcept;

private:
  struct State;
  static void *Run(void *state) noexcept;
  std::unique_ptr<State> state_;
};
