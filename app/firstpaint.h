#pragma once

// A hook for measuring start-up (bench/startup_bench.cpp), not an option of
// the program: with SERIES_TABLE_EXIT_AT_FIRST_PAINT set in the environment,
// the process ends as soon as its window has painted for the first time,
// with status 0 and without tearing anything down.

class QWidget;

// Watches `window` when the environment asks for it.
void ExitAtFirstPaintIfAsked(QWidget *window);
