#pragma once

#include "platform/base/Status.h"

namespace base {
class Database;
}

namespace hubscratch {

// A Porto shell in a scratch directory with the Hub store and the user data
// services installed, for the benchmarks of the Hub and its caches; quiet
// logs, the calling thread as the main thread. Made once per process: the
// first call fills the store inside the Hub queue with `fill` and every call
// answers the first one's outcome.
base::Status start(void (*fill)(base::Database&));

}  // namespace hubscratch
