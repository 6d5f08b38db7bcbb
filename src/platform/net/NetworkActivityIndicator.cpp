/*
 * Keeps one process-wide atomic count of unpaired shows, from which visibility is derived.
 */
#include "platform/net/NetworkActivityIndicator.h"

#include <atomic>

#include "platform/base/Log.h"

namespace net {

namespace {

std::atomic<int> activeCount{0};

}  // namespace

void NetworkActivityIndicator::show() {
  ++activeCount;
}

void NetworkActivityIndicator::hide() {
  int current = activeCount.load();
  // A failed exchange reloads current, so the zero check is repeated and the count never drops
  // below zero.
  while (current > 0 && !activeCount.compare_exchange_weak(current, current - 1)) {
  }
  if (current <= 0) base::logDebug("http") << "activity indicator hidden more often than shown";
}

bool NetworkActivityIndicator::isVisible() {
  return activeCount.load() > 0;
}

int NetworkActivityIndicator::count() {
  return activeCount.load();
}

}  // namespace net
