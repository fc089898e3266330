#pragma once

// A walk's rows straight into a file, with no table between: the walk
// engine (tabulation/walkengine.h) computes the rows on a worker for each
// usable CPU, the worker that computed a block writes its lines too
// (LineWriter, tablelines.h), and the calling thread writes them to the
// file in order as they come. The engine cuts no row further than a few
// hundred thousand beyond the last one written, so the file takes a few
// megabytes of memory whatever the walk. The file is written as TableFile
// writes one (tablefile.h): whole or not at all.

#include "table/linewriter.h"
#include "tabulation/walkfields.h"

#include <cstdint>
#include <exception>
#include <string>

struct WalkFileOutcome {
  std::int64_t rows = 0;    // the rows in the file
  std::exception_ptr error; // what stopped the walk after them, or null
};

// Writes the header line and the rows of `walk` into `path` (the file
// system's bytes; "-" is standard output, tablefile.h) with
// `threads` workers; a walk that stops at an error (ERangeError, EStepError)
// leaves the rows before it in the file. Throws EWriteError, and
// std::bad_alloc (the file then is not written).
WalkFileOutcome WriteWalkFile(const std::string &path, const WalkRequest &walk,
                              const LineStyle &style, int threads);
