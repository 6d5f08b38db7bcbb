/*
 * Keeps the engine's throw statement out of the inline readers.
 */
#include "searchindex/utils/Exception.h"

namespace quarrix {

void launchException(const char* message, const char* file, unsigned line) {
  throw Exception(message, file, line);
}

}  // namespace quarrix
