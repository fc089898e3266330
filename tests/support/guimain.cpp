#include "tests/support/guimain.h"

#include "ui/forms/application.h"
#include "ui/identity.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>

#include <cstdlib>
#include <string>

namespace {

// Each test starts with nothing remembered from an earlier one.
class ForgetSettings : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    QSettings().clear();
  }
};

} // namespace

int main(int argc, char **argv) {
  // What the program remembers goes into a folder of the suite's own,
  // never the user's config folder; a child case (childcase.h) makes its
  // own.
  std::string config = "/tmp/series-table-test-XXXXXX";
  if (mkdtemp(config.data()) == nullptr)
    return 1;
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The regional settings the suite is written for; Qt reads them from the
  // environment.
  setenv("LC_ALL", kSuiteLocale, 1);
  TApplication app(argc, argv);
  // Named as the window names the program, so that the settings cleared
  // are the ones it keeps.
  QCoreApplication::setApplicationName(identity::kApplicationName);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetSettings);
  const int failed = RUN_ALL_TESTS();
  QDir(QString::fromStdString(config)).removeRecursively();
  return failed;
}
