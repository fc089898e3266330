#pragma once

// The notes of a walk's end and of a table's state, in the window's words,
// for both doors: the line under «Выход» and the command line's stderr say
// how a walk ended in the same words, and the plot of a table without rows
// says why in the same words in the window and in a file.

#include "tabulation/errors.h"
#include "ui/tablewalk.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

// How a walk that ended with `error` (null for none) ended.
TableWalk::Outcome OutcomeOf(const std::exception_ptr &error);

// "Строк: N, how it ended": `rows` the walk's, `lastX` the text of the
// last one's x when there is any; a walk that ran to its end and gave rows
// says only its rows unless `sayCompleted`. Empty before any walk.
QString WalkNote(TableWalk::Outcome outcome, int rows,
                 const std::optional<QString> &lastX, bool sayCompleted);

// What the plot of a table without rows says, after a walk that ended so.
QString NoRowsToPlot(TableWalk::Outcome outcome);

// The message of a walk stopped by `error` after `rows` rows: memory's with
// the rows kept, or the error's own. Written without the heap for memory.
std::string StopMessage(const std::exception_ptr &error, int rows);
