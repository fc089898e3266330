#pragma once

// The question every save asks: which file. Qt's save dialog, modal over
// its parent, lists kinds of file, each with the ending its files take, one
// of them chosen, and offers a name of that kind. It starts in the folder
// of the last file chosen while the program runs, or where that is gone in
// the first of some standard folders that exists, else in the home folder.
// A name typed without an ending takes the kind's; a name typed with a
// kind's ending takes the new kind's when another kind is chosen. Its
// columns are as wide as their texts: Qt sizes them for English words.

#include <QStandardPaths>
#include <QString>

#include <span>

class QWidget;

struct FileKind {
  const char *name;   // as the list shows it, with its patterns; UTF-8
  const char *suffix; // the ending a name takes; "" for any
};

struct FileQuestion {
  const char *title; // UTF-8
  std::span<const FileKind> kinds;
  int kind = 0;     // the kind chosen at first
  const char *name; // the name offered, UTF-8, with the kind's ending
  std::span<const QStandardPaths::StandardLocation> startIn; // in order
};

struct FileAnswer {
  QString file;  // empty: nothing to save
  int kind = -1; // the kind chosen, -1 when none is known
};

// Asks `question` over `parent`, starting in `folder`, which then becomes
// the chosen file's folder.
FileAnswer AskFileToSave(QWidget *parent, const FileQuestion &question,
                         QString &folder);
