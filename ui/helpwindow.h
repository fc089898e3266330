#pragma once

// The program's help, in Russian: what it computes, each field and its
// rules, the keys, the plot and its export, the command line and where
// files go. A page kept in the program (resources/help.html), shown by a
// text browser in a window of its own beside the main one; Esc closes it.

#include <QDialog>

class QTextBrowser;

class HelpWindow : public QDialog {
  Q_OBJECT

public:
  explicit HelpWindow(QWidget *parent);
  QTextBrowser *Page() const { return page_; }

private:
  QTextBrowser *page_;
};
