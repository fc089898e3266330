#include "tests/support/guimain.h"

#include "ui/forms/application.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The regional settings the suite is written for; Qt reads them from the
  // environment.
  setenv("LC_ALL", kSuiteLocale, 1);
  TApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
