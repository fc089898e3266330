#pragma once

// The question «Сохранить график…» asks: which file, PNG, SVG or PDF
// (ui/forms/filedialog.h). The dialog starts in the user's pictures folder
// with a PNG, then in the folder of the last plot saved while the program
// runs; a name typed without an ending takes the one of the kind chosen.

#include <QString>

class QWidget;

// Asks in a modal save dialog over `parent`; `folder` is where it starts
// (the pictures folder when empty) and becomes the chosen file's folder.
// Empty when nothing is to be saved.
QString AskPlotFile(QWidget *parent, QString &folder);
