#pragma once

// A range's lines made on every core (tablelines.h): a batch at a time,
// handed over in order while at most a few of them wait, so that a file of
// any size is written in bounded memory; or joined into one text, for a
// copy.

#include "table/tablelines.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

// Called on the thread that takes the lines, before each batch is handed
// over, with the lines taken so far: for a progress to show.
using LinesTaken = std::function<void(std::int64_t lines)>;

// Makes the lines of `lines` on up to `threads` threads, a batch of lines
// at a time, and hands the batches in order to `take`, on one of them (the
// calling thread's own with a single thread), as soon as each batch and
// those before it are made. A thread that would make a batch too far ahead
// of the one taken next waits (two batches a thread may wait to be taken),
// so the text in flight stays a few megabytes at most. Returns false when
// `stop` is requested before a batch or `take` returns false; true once the
// last batch is taken. What making or taking throws (std::bad_alloc, a
// file's error) is thrown once every thread has stopped.
bool MakeLines(const TableLines &lines, int threads,
               const std::function<bool(std::string &batch)> &take,
               std::stop_token stop = {}, const LinesTaken &taken = {});
bool MakeLines(const TableLines &lines, int threads,
               const std::function<bool(std::u16string &batch)> &take,
               std::stop_token stop = {}, const LinesTaken &taken = {});

// The lines as one text, made on up to `threads` threads, each a part of
// it, which are then put together: at its peak the text is held twice.
// `taken` is called on those threads, before each batch, with the lines
// made so far. False, `out` untouched, when `stop` is requested first.
// std::bad_alloc when memory runs out.
bool MakeText(const TableLines &lines, int threads, QString &out,
              std::stop_token stop = {}, const LinesTaken &taken = {});
