#pragma once

#include <optional>
#include <string>

#include "hub/ORVHubObject.h"

// One day of use as the usage upload sends it: a row of Usage_user2, or the
// extra row a background sync adds (never stored). A plain value record:
// never written by itself.
//
// Threads: filled on the Hub database queue (or the sync thread), then read
// by the sync thread.
class ORVHubUsageUser : public ORVHubObject {
 public:
  ORVHubUsageUser();

  // The day as text: the start of the UTC day in whole seconds ("1765756800"),
  // for a background sync's row the same with six decimals.
  std::string date;
  // Latitude and longitude with one decimal; none without a position.
  std::optional<std::string> lat;
  std::optional<std::string> lon;
  // Seconds of use and hotel search openings, as decimal text.
  std::optional<std::string> duration;
  std::optional<std::string> accUse;
  // Only the background sync's extra row.
  bool backgroundSync = false;
};
