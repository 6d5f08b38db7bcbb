#pragma once

#include <cstddef>

namespace base {

// How many tasks of dispatchGlobal() (SerialQueue.h) are queued or running
// now: background work whose result the main run loop has yet to get (a
// task posts its result there before it counts as finished). Read by the
// window tests' control channel to tell when the program is idle. Any
// thread.
std::size_t globalTasksOutstanding();

}  // namespace base
