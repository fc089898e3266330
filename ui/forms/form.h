#pragma once

// The form layer: what the window is built on in place of a desktop form
// library. A TForm is a top-level window laid out in client pixels, the
// "MS Sans Serif" look of the exercise (mapped to a similar Linux face), and
// a boundary that shows any error its handlers raise in a message box, as a
// form library's message loop would.
//
// No std::bad_alloc may pass through Qt on its way to the boundary: Qt's
// Gui, Widgets and Charts are built without exception support, and an
// allocation that fails inside them crashes or hangs the window. So memory
// in bulk comes out of the budget (memorybudget.h), which keeps a headroom
// for Qt, and whatever builds or fills Qt objects late (a plot, a copy's
// text, a save) first checks its need with NeedMemory() and, when it does
// not fit, throws its EOutOfMemory before it touches Qt. A std::bad_alloc
// that still reaches the boundary comes from our own code outside Qt.

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

using TObject = QObject;

class TForm : public QWidget {
  Q_OBJECT

public:
  explicit TForm(QWidget *parent = nullptr);

  void Close() { close(); }

  // Runs a handler; an error it raises is shown in a message box parented to
  // this form, and the form stays usable, active again once the box is
  // closed. Nothing escapes: every handler a Qt signal reaches runs inside
  // it.
  void Handle(const std::function<void()> &handler) noexcept;

  // The control a message is about: a handler names it before it raises
  // the error, and once the message is closed the boundary gives it the
  // focus back, its text selected, so that the next keystroke mends it.
  // A handler that ends without an error forgets what it named.
  void FocusAfterMessage(QWidget *control) { focusAfterMessage_ = control; }

  // The window font (8 point) and the large bold one (12 point), at the
  // design's 96 dpi.
  static QFont WindowFont();
  static QFont LargeBoldFont();

  // Held while a form makes its controls: the application's font is the
  // window font meanwhile. A line edit lays its text out in the
  // application's font as it is made, before it takes its parent's, and
  // that would load a face the form never shows; dialogs and other windows
  // made later have the application's own font again.
  class MakingControls {
  public:
    MakingControls();
    ~MakingControls();
    MakingControls(const MakingControls &) = delete;
    MakingControls &operator=(const MakingControls &) = delete;

  private:
    QFont applicationFont_;
  };

protected:
  // The first time it shows, a form places itself in the middle of its
  // screen.
  void showEvent(QShowEvent *event) override;

private:
  void ShowAndRefocus(const std::exception *error) noexcept;

  bool placed_ = false;
  QPointer<QWidget> focusAfterMessage_;
};

// Shows an error the way the message loop does: a message box with the
// error's text, parented to `parent` (which may be null). Never throws. A
// std::bad_alloc first gives back the emergency reserve (outofmemory.h) and
// is shown in Russian, or with its own text if it is an EOutOfMemory; where
// even then no box can be built, the text goes to the standard error.
void ShowException(QWidget *parent, const std::exception &error) noexcept;
// The same for a thrown object that is not a std::exception: `message` is
// shown as it is (formtext::kUnknownError, formtexts.h, for such an
// object).
void ShowException(QWidget *parent, const char *message) noexcept;
