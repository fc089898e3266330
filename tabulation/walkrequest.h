#pragma once

// A walk to start: its fields as read (tabulation/walkfields.h), and h as
// the user typed it, for the walk's messages.

#include <cstdint>
#include <string>

struct WalkRequest {
  float a = 0, b = 0, h = 0;
  std::int32_t n = 0;
  std::string typedStep; // h as typed, for the walk's messages
};
