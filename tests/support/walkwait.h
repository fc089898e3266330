#pragma once

// The window's click returns at once and its walk goes on in the event loop,
// and so do a save once its file is named and a copy: the tests wait for
// them to end.

class QString;
class TForm1;

// Runs the event loop until the window's walk has ended (at once when none
// runs), at most `timeoutMs`, a hang guard well below ctest's limit. A
// timeout is a failure of the test, reported here for every caller; it
// returns false.
bool WaitForWalk(TForm1 &form, int timeoutMs = 60000);

// The same for the window's save, and its copy.
bool WaitForSave(TForm1 &form, int timeoutMs = 60000);
bool WaitForCopy(TForm1 &form, int timeoutMs = 60000);

// Ctrl+C in the window's table, to the copy's end: the clipboard's text
// then, or "" when the clipboard is left as it was (cleared first).
QString CopyWithKeys(TForm1 &form);
