/*
 * Turns the end of a walk into words: a stored exception is sorted into an outcome, and the
 * outcome, with the row count and last x, picks the text. The functions keep no state between
 * calls. A null error reads as Completed, so a cancelled walk's outcome has to come from the
 * caller.
 */
#include "ui/walknotes.h"

#include "ui/uitexts.h"

#include <QLocale>

#include <cstdio>
#include <new>

TableWalk::Outcome OutcomeOf(const std::exception_ptr &error) {
  if (error == nullptr)
    return TableWalk::Outcome::Completed;
  return Holds<std::bad_alloc>(error) ? TableWalk::Outcome::OutOfMemory
                                      : TableWalk::Outcome::Error;
}

QString WalkNote(TableWalk::Outcome outcome, int rows,
                 const std::optional<QString> &lastX, bool sayCompleted) {
  using Outcome = TableWalk::Outcome;
  if (outcome == Outcome::None)
    return {};
  if (outcome == Outcome::Running)
    return QString::fromUtf8(uitext::kStateRunning);
  // The x is named only with both a row and its text: 3 rows and lastX "0,5" give "отменено после
  // x = 0,5", otherwise the plain wording.
  const auto atLastX = [&](const char *withX, const char *without) {
    return rows > 0 && lastX ? QString::fromUtf8(withX).arg(*lastX)
                             : QString::fromUtf8(without);
  };
  const QString count = QString::fromUtf8(uitext::kStateRows)
                            .arg(QLocale::system().toString(rows));
  // Zero rows go on past this even without sayCompleted, so the note explains the empty table.
  if (outcome == Outcome::Completed && rows > 0 && !sayCompleted)
    return count;
  QString how;
  if (outcome == Outcome::Completed)
    how = QString::fromUtf8(rows > 0 ? uitext::kStateCompleted
                                     : uitext::kStateNoRowDue);
  else if (outcome == Outcome::Cancelled)
    how = atLastX(uitext::kStateCancelledAt, uitext::kStateCancelled);
  else if (outcome == Outcome::Error)
    how = atLastX(uitext::kStateErrorAfter, uitext::kStateError);
  else
    how = QString::fromUtf8(uitext::kStateOutOfMemory);
  return count + ", " + how;
}

QString NoRowsToPlot(TableWalk::Outcome outcome) {
  using Outcome = TableWalk::Outcome;
  const char *why = uitext::kNoWalkYet;
  switch (outcome) {
  case Outcome::None:
    break;
  case Outcome::Running:
    why = uitext::kNoRowsYet;
    break;
  case Outcome::Completed:
    // Completed can mean only "no row due" here, so call this for an empty table.
    why = uitext::kStateNoRowDue;
    break;
  case Outcome::Cancelled:
    why = uitext::kCancelledBeforeRows;
    break;
  case Outcome::Error:
    why = uitext::kErrorBeforeRows;
    break;
  case Outcome::OutOfMemory:
    why = uitext::kNoMemoryForRows;
    break;
  }
  return QString::fromUtf8(uitext::kNoRowsToPlot).arg(QString::fromUtf8(why));
}

std::string StopMessage(const std::exception_ptr &error, int rows) {
  try {
    if (error != nullptr)
      std::rethrow_exception(error);
  } catch (const std::bad_alloc &) {
    // Cyrillic takes two bytes a letter in UTF-8; a text outgrowing the buffer would be cut,
    // perhaps inside a letter.
    char text[256];
    std::snprintf(text, sizeof text, uitext::kTableFullFormat, rows);
    return text;
  } catch (const std::exception &e) {
    return e.what();
  }
  return {};
}
