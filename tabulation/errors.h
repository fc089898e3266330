#pragma once

// The errors the program reports to its user. Each what() is the UTF-8
// message shown in the window's message box, in Russian like the window.

#include <exception>
#include <stdexcept>

// A text that is not a number of the expected form.
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A value beyond the range of the type that must hold it: an input rounded
// to single, a power beyond double, a Y, S or next x beyond single.
class ERangeError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A step that cannot move x forward, which would make a walk endless.
class EStepError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Whether `error` (null for none) holds an E: what ended a walk, carried
// from the thread that met it.
template <class E> bool Holds(const std::exception_ptr &error) {
  try {
    if (error != nullptr)
      std::rethrow_exception(error);
  } catch (const E &) {
    return true;
  } catch (...) {
  }
  return false;
}
