#pragma once

// Builds one long text from many numbered lines on every usable core: the
// lines [0, count) are cut into ranges (parallel/foreachrange.h), each
// thread appends its range's lines to a piece of its own, and the pieces are
// copied in order into a QString of exactly their total size. At its peak
// the text is held twice (the pieces and the result), never more. A range
// whose thread cannot start is built on the calling thread: the text is the
// same, only slower.
//
// `append(first, last, out)` appends lines first .. last - 1 to `out`; it is
// called from several threads at once, for ranges that do not overlap.
// Whatever it throws, or a std::bad_alloc while joining, is thrown again on
// the calling thread once every thread has stopped.

#include <QString>

#include <functional>
#include <string>

// A piece is a plain UTF-16 string: appending to it is a copy and nothing
// more.
using LineAppender =
    std::function<void(qsizetype first, qsizetype last, std::u16string &out)>;

QString ParallelText(qsizetype count, qsizetype charsPerLine,
                     const LineAppender &append);
