#pragma once

// What the command line says on stderr, a line at a time, in Russian like
// the window.

class QString;

// A message on stderr, a line of its own.
void Say(const QString &text);

// What a walk without rows (and without an error) says on stderr, as the
// line under the window's «Выход» says it.
QString NoRowsNote();
