#pragma once

#include <initializer_list>

namespace orvtools {

// Hands the given signals to the main thread: their handler writes each one
// into a pipe that waitForSignal() reads. False when there is no pipe.
bool catchSignals(std::initializer_list<int> signals);

// Blocks until one of the caught signals arrives and returns it; 0 when the
// pipe cannot be read or after stopWaiting().
int waitForSignal();

// Ends a waitForSignal() that waits now or comes later (it returns 0), so
// that a thread waiting for a signal can be joined when none came. Any thread.
void stopWaiting();

}  // namespace orvtools
