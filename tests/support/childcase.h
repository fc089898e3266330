#pragma once

#include <string>
#include <utility>
#include <vector>

// Cases that run in a child process of the test binary: the parent test
// starts the binary again with only that case selected, and checks that the
// child passed it and ended normally, so that a case may crash, limit its
// own resources or end the application without taking the suite along.

// Registers `body` as the case ChildCase.<name>, in the child only (the
// parent's list of tests does not show it). For a namespace-scope
// initialiser: returns true.
bool RegisterChildCase(const char *name, void (*body)());

// Variables set in the child's environment on top of the parent's.
using ChildEnvironment = std::vector<std::pair<std::string, std::string>>;

// In the parent: runs ChildCase.<name> in a child and expects it to pass
// and exit with status 0 within `timeoutMs`. The limit stays below ctest's
// own (tests/CMakeLists.txt), so that a child that hangs is killed here and
// its output shown.
void RunChildCase(const char *name, int timeoutMs = 90000,
                  const ChildEnvironment &environment = {});
