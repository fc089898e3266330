#pragma once

// The question SaveTable asks: which file, and whether it takes the cells'
// texts or their full values. The dialog starts in the user's documents
// folder, then in the folder of the last save while the program runs, and
// its columns are wide enough to read.

#include <QString>

class QWidget;

struct SaveChoice {
  // Not explicit: a question that only names a file saves the texts.
  SaveChoice(QString name = {}, bool full = false)
      : fileName(std::move(name)), fullValues(full) {}
  QString fileName; // empty: nothing to save
  bool fullValues;  // each number the shortest text that reads back as it
};

// Asks in a modal save dialog over `parent`; `folder` is where it starts
// (the documents folder when empty) and becomes the chosen file's folder.
SaveChoice AskSaveFile(QWidget *parent, QString &folder);
