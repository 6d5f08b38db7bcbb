#pragma once

// The Hub's sync thread, as far as places ask it; the Hub implements it.
class ORVHubSyncRequests {
 public:
  virtual ~ORVHubSyncRequests() = default;
  // Asks for a push-only sync. Requests are coalesced: the push starts on a
  // background thread one second after the last request, when the Hub is
  // enabled and the policy and network allow it. Any thread; returns at once.
  virtual void forcedAsyncPushToHub() = 0;
};
