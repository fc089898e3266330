#pragma once

// The program run from a script: with arguments, it reads a, b, h and n as
// the window's fields are read (tabulation/walkfields.h), walks on every
// usable core, and streams the file Ctrl+S would write for the whole table
// (table/walkfile.h), with no window and no display.
//   series-table -a 0,1 -b 1,0 -h 0,1 -n 10 --save table.csv [--full]
// Exit status: 0 written, 1 the walk stopped at an error (the rows before it
// written) or the file could not be written, 2 bad input (an option
// unknown, missing or without its value, an argument beyond the options, a
// field that is no number, a walk refused as the window refuses it: no file
// then). Messages go to stderr, in Russian like the window's.

#include <string>

class QString;

// The value of the option --`name` as its bytes were typed, for a file
// name that need not be UTF-8; `parsed` is the parser's reading of it,
// whose own bytes are taken when the two differ.
std::string TypedValue(int argc, char *argv[], const QString &name,
                       const QString &parsed);

// Whether the program was started with arguments, and the window is not
// wanted.
bool WantsCommandLine(int argc, char *argv[]);

// Parses, walks and saves; returns the exit status.
int RunCommandLine(int argc, char *argv[]);
