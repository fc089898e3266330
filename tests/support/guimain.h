#pragma once

// The window suites share one main (guimain.cpp): it makes the program's
// application object offscreen, under the regional settings the suite is
// written for, before any test. Each suite defines them once:
//   const char *const kSuiteLocale = "ru_RU.UTF-8";

extern const char *const kSuiteLocale;
