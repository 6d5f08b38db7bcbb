#pragma once

#include <initializer_list>

namespace orvtools {

// Hands the given signals to the main thread: their handler writes each one
// into a pipe that waitForSignal() reads. False when there is no pipe.
bool catchSignals(std::initializer_list<int> signals);

// Blocks until one of the caught signals arrives and returns it; 0 when the
// pipe cannot be read.
int waitForSignal();

}  // namespace orvtools
