/*
 * Writes the command line's messages to stderr, in UTF-8 whatever the locale.
 */
#include "app/say.h"

#include "ui/walknotes.h"

#include <QString>

#include <cstdio>
#include <optional>

void Say(const QString &text) {
  std::fputs(text.toUtf8().constData(), stderr);
  std::fputc('\n', stderr);
}

QString NoRowsNote() {
  return WalkNote(TableWalk::Outcome::Completed, 0, std::nullopt, true);
}
