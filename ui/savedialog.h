#pragma once

// The question SaveTable asks: which file, and whether it takes the cells'
// texts or their full values. The dialog starts in the user's documents
// folder with CSV of the cells' texts, then in the folder of the last save
// with the kind of file chosen there (its type and values), in this run or
// an earlier one (ui/remembered.h), and its columns are wide enough to
// read.

#include <QString>

class QWidget;

struct SaveChoice {
  // Not explicit: a question that only names a file saves the texts.
  SaveChoice(QString name = {}, bool full = false)
      : fileName(std::move(name)), fullValues(full) {}
  QString fileName; // empty: nothing to save
  bool fullValues;  // each number the shortest text that reads back as it
};

// What the dialog remembers from one save to the next.
struct SaveMemory {
  QString folder; // where it starts; the documents folder when empty
  int kind = 0;   // the kind of file chosen, in the order of the list
};

// What the last save of an earlier run left.
SaveMemory RememberedSave();

// Asks in a modal save dialog over `parent` (ui/forms/filedialog.h), as
// `memory` says, and keeps the folder and the kind of file chosen in it,
// for this run and the next.
// `selection`: the cells selected are saved, not the whole table, and the
// dialog's title says so.
SaveChoice AskSaveFile(QWidget *parent, SaveMemory &memory,
                       bool selection = false);
