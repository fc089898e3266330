#pragma once

// A watch over the modal dialogs of a window test. A message box that a
// test does not expect fails that test and is closed, instead of hanging the
// suite; one it expects is read and closed.

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QFileDialog;

struct SeenBox {
  QString text;
  QWidget *parent;
  Qt::TextFormat format;
};

class DialogWatch {
public:
  DialogWatch();
  ~DialogWatch();

  // Runs `action`, answering every message box it opens; returns them.
  std::vector<SeenBox> Expecting(const std::function<void()> &action);

  // Runs `onDialog` once for every other modal dialog (a progress dialog)
  // that comes up while the watch runs.
  void OnOtherDialog(std::function<void(QWidget *)> onDialog) {
    onDialog_ = std::move(onDialog);
  }

private:
  void Poll();

  QTimer timer_;
  bool expecting_ = false;
  std::vector<SeenBox> seen_;
  std::function<void(QWidget *)> onDialog_;
  std::vector<QPointer<QWidget>> handled_;
};

// Answers the next modal file dialog as a user does, once the event loop
// runs: `look` reads it first (and may take it to another folder), then the
// kind `filter` is picked in its list, `name` typed, and the dialog
// accepted. Without a file dialog, or without that kind, the test fails
// (and the dialog is closed).
void AnswerFileDialog(const QString &filter, const QString &name,
                      const std::function<void(QFileDialog &)> &look);
