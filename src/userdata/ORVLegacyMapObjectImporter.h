#pragma once

// The one-time import of the saved places of older versions, as far as the
// list service calls it: every member place of every list becomes pinned.
class ORVLegacyMapObjectImporter {
 public:
  ORVLegacyMapObjectImporter() = delete;
  // For every list of the list service, each member place id of the
  // membership cache found in the place cache gets its annotation pinned (on
  // a copy of the place read from the Hub database, which then replaces the
  // cached one). Any thread but the Hub database queue's.
  static void convertBookmarkListToPins();
};
