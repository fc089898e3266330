#pragma once

// Waits until the window's walk has ended, letting the event loop run.

class TForm1;

void WaitForWalk(TForm1 &form);
