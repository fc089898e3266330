/*
 * Gives WaitForWalk an empty body, so it returns at once.
 */
#include "tests/walkwait.h"

#include "ui/Unit1.h"

void WaitForWalk(TForm1 &) {}
