#pragma once

#include <functional>

namespace base {

// Runs a program's body and returns its exit code. An exception that escapes
// the body (a configuration error, a failed allocation) becomes one error
// line logged under `program`, "stopped: " and the exception's text, and
// exit code 1. Every program's main() calls it.
int runMain(const char* program, const std::function<int()>& body);

}  // namespace base
