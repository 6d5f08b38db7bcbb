/*
 * Gives tools one shared outermost handler that turns a std::exception into exit code 1.
 */
#include "common/ToolMain.h"

#include <exception>

#include "platform/base/Log.h"

namespace orvtools {

int runMain(const char* component, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    base::logError(component) << e.what();
    return 1;
  }
}

}  // namespace orvtools
