#pragma once

// A line that tells what the last command did: a label that a screen
// reader knows as the window's status bar, its text its name, so that the
// reader sends its new text on each change (Qt's bridge sends the name's
// change) and the reader's command for the status bar reads it at any time.

#include <QLabel>

class TStatusLine : public QLabel {
  Q_OBJECT

public:
  explicit TStatusLine(QWidget *parent);
};
