/*
 * Fills a non-modal dialog, edge to edge, with a text browser whose HTML is read once, at
 * construction.
 */
#include "ui/helpwindow.h"

#include "ui/uitexts.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *parent)
    : QDialog(parent), page_(new QTextBrowser(this)) {
  setWindowTitle(QString::fromUtf8(uitext::kHelpTitle));
  // Not modal: the help stays open beside the window it tells of.
  setModal(false);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page_);
  QFile file(QString::fromUtf8(uitext::kHelpPage));
  // If the page cannot be opened, the browser stays empty.
  if (file.open(QIODevice::ReadOnly))
    page_->setHtml(QString::fromUtf8(file.readAll()));
  page_->setAccessibleName(QString::fromUtf8(uitext::kHelpTitle));
  // A clicked link only emits anchorClicked(); the browser does not leave the page.
  page_->setOpenLinks(false);
  resize(620, 640);
}
