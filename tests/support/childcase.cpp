/*
 * Links a parent test to its child process through one environment variable: RunChildCase sets it
 * and starts the same binary with a filter, and RegisterChildCase, seeing it there, adds the case
 * for the filter to pick.
 */
#include "tests/support/childcase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>

namespace {

constexpr auto kChildVariable = "SERIES_TABLE_CHILD_CASE";

class ChildCase : public ::testing::Test {
public:
  explicit ChildCase(void (*body)()) : body_(body) {}
  void TestBody() override { body_(); }

private:
  void (*body_)();
};

} // namespace

bool RegisterChildCase(const char *name, void (*body)()) {
  // Only the presence of the variable counts, not its value.
  if (std::getenv(kChildVariable) != nullptr)
    ::testing::RegisterTest("ChildCase", name, nullptr, nullptr, __FILE__,
                            __LINE__, [body] { return new ChildCase(body); });
  return true;
}

void RunChildCase(const char *name, int timeoutMs,
                  const ChildEnvironment &environment) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildVariable, "1");
  // Inserted last, so the caller's value wins over an inherited one.
  for (const auto &[variable, value] : environment)
    env.insert(QString::fromStdString(variable), QString::fromStdString(value));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QString("--gtest_filter=ChildCase.") + name});
  ASSERT_TRUE(child.waitForStarted());
  const bool finished = child.waitForFinished(timeoutMs);
  if (!finished) {
    child.kill();
    // Waits for the killed process to go, so that its last output can be read below.
    child.waitForFinished();
  }
  const std::string output = QString::fromUtf8(child.readAll()).toStdString();
  ASSERT_TRUE(finished) << "the child did not end in time:\n" << output;
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(child.exitCode(), 0) << output;
  // A filter that matches no case also exits with 0, so a misspelled name shows only here.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}
