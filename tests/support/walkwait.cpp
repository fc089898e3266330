/*
 * Blocks a test in a nested event loop until the form's walk, save or copy is over; one template
 * serves the three waits, and the Ctrl+C helper builds on the copy's.
 */
#include "tests/support/walkwait.h"

#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

namespace {

// Runs the event loop until `ended` is emitted with `going` false, at most
// `timeoutMs`; `what` names the task in the failure.
template <typename Signal>
bool WaitUntilEnded(TForm1 &form, bool (TForm1::*going)() const, Signal ended,
                    const char *what, int timeoutMs) {
  // A task that is already over may emit nothing more, so entering the loop would cost the whole
  // timeout.
  if (!(form.*going)())
    return true;
  QEventLoop loop;
  QObject::connect(&form, ended, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  // Signal and timer both just quit the loop, so the state decides, not which came first.
  if (!(form.*going)())
    return true;
  ADD_FAILURE() << "the " << what << " has not ended within " << timeoutMs
                << " ms";
  return false;
}

} // namespace

bool WaitForWalk(TForm1 &form, int timeoutMs) {
  return WaitUntilEnded(form, &TForm1::Walking, &TForm1::WalkEnded, "walk",
                        timeoutMs);
}

bool WaitForSave(TForm1 &form, int timeoutMs) {
  return WaitUntilEnded(form, &TForm1::Saving, &TForm1::SaveEnded, "save",
                        timeoutMs);
}

bool WaitForCopy(TForm1 &form, int timeoutMs) {
  return WaitUntilEnded(form, &TForm1::Copying, &TForm1::CopyEnded, "copy",
                        timeoutMs);
}

QString CopyWithKeys(TForm1 &form) {
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(form.StringGrid1, Qt::Key_C, Qt::ControlModifier);
  // The result can be dropped: a timeout has already failed the test.
  WaitForCopy(form);
  return QGuiApplication::clipboard()->text();
}
