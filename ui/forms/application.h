#pragma once

// The application object of the form layer: Initialize, CreateForm, Run and
// ShowException, on a QApplication. Any exception that escapes an event
// handler stops at notify() and is shown there, so none travels through
// Qt's event loop; showing it throws nothing, even when memory is short.

#include <QApplication>

#include <exception>
#include <functional>

class TApplication : public QApplication {
  Q_OBJECT

public:
  TApplication(int &argc, char **argv);

  void Initialize();

  // Creates a form and keeps it in `form`; the first one is the main form,
  // whose closing ends Run().
  template <typename Form> void CreateForm(Form *&form) {
    form = new Form();
    if (mainForm_ == nullptr) {
      mainForm_ = form;
      releaseMain_ = [&form] {
        delete form;
        form = nullptr;
      };
    }
  }

  // Shows the main form and runs the message loop until it closes.
  void Run();

  void ShowException(const std::exception &error) noexcept;

  // The entry's frame: runs its steps (initialise, create the forms, run),
  // shows whatever escapes them, and returns 0. A thrown object that is not
  // a std::exception is shown as an empty message.
  int Execute(const std::function<void()> &steps);

  bool notify(QObject *receiver, QEvent *event) override;

private:
  QWidget *MessageParent() const noexcept;

  QWidget *mainForm_ = nullptr;
  std::function<void()> releaseMain_;
};

extern TApplication *Application;

// Qt's own texts in Russian, like the program's: its translation of its
// standard buttons, dialogs and command-line help, and the few words it
// leaves in English. Once per process, for any application object, the
// command line's too; the first form loads them itself.
void LoadQtTexts();
