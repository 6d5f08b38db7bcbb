/*
 * Runs the body inside a last try block, so an escaping exception unwinds its locals instead of
 * reaching std::terminate.
 */
#include "platform/base/ProgramMain.h"

#include <exception>

#include "platform/base/Log.h"

namespace base {

int runMain(const char* program, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    logError(program) << "stopped: " << e.what();
  } catch (...) {
    logError(program) << "stopped by an unknown error";
  }
  return 1;
}

}  // namespace base
