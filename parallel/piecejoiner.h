#pragma once

// One long text from many numbered lines, made on every core it is given:
// the lines [0, count) are cut into ranges (foreachrange.h), each thread
// appends its range's lines to a piece of its own, a batch of lines at a
// time between looks at a stop, and the pieces are then copied in order
// into the text, of exactly their total size, which the caller places. At
// its peak the text is held twice (the pieces and the text), never more. A
// range whose thread cannot start is made on the calling thread: the text
// is the same, only slower.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

struct PieceJoin {
  // Appends lines first .. last - 1 to `piece`; called from several threads
  // at once, for ranges that do not overlap.
  std::function<void(std::int64_t first, std::int64_t last,
                     std::u16string &piece)>
      append;
  // The place of the text of `size` UTF-16 units, which the joiner fills.
  std::function<char16_t *(std::size_t size)> place;
  // Called on the threads before each batch, with the lines made so far;
  // may be empty.
  std::function<void(std::int64_t lines)> made;
  // A line's length, for the pieces' room.
  std::size_t charsPerLine = 0;
  // The lines a thread makes between looks at the stop.
  std::int64_t batchLines = 4096;
};

// What joining `count` lines of `charsPerLine` UTF-16 units takes at its
// peak: the pieces and the text, two bytes a unit each.
inline double JoinedTextBytes(std::int64_t count, std::int64_t charsPerLine) {
  return double(count) * double(charsPerLine) * 2 * sizeof(char16_t);
}

// Joins `count` lines on up to `threads` threads, each at least a batch of
// lines; returns false, placing nothing, when `stop` is requested before
// every piece is made. Whatever `append` or `made` throws, or a
// std::bad_alloc while joining, is thrown again on the calling thread once
// every thread has stopped.
bool JoinPieces(std::int64_t count, int threads, const PieceJoin &join,
                std::stop_token stop = {});
