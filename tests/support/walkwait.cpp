#include "tests/support/walkwait.h"

#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

bool WaitForWalk(TForm1 &form, int timeoutMs) {
  if (!form.Walking())
    return true;
  QEventLoop loop;
  QObject::connect(&form, &TForm1::WalkEnded, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  if (!form.Walking())
    return true;
  ADD_FAILURE() << "the walk has not ended within " << timeoutMs << " ms";
  return false;
}

bool WaitForSave(TForm1 &form, int timeoutMs) {
  if (!form.Saving())
    return true;
  QEventLoop loop;
  QObject::connect(&form, &TForm1::SaveEnded, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  if (!form.Saving())
    return true;
  ADD_FAILURE() << "the save has not ended within " << timeoutMs << " ms";
  return false;
}
