#pragma once

#include <functional>

namespace orvtools {

// Runs a program's body and returns its exit code. An exception that escapes
// the body becomes one error line, logged under `component` with the
// exception's text, and exit code 1.
int runMain(const char* component, const std::function<int()>& body);

}  // namespace orvtools
