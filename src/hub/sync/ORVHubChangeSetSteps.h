#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "hub/ORVHubResponse.h"

// The record lists of one incremental sync pass and the requests made with
// them: the pushes of new places, follows and lists (each before the change
// set, since the change set names places, users and lists by Hub id), the
// change set itself and the marks of what the Hub accepted.
//
// Threads: one pass runs on one thread.
class ORVHubSyncPass {
 public:
  virtual ~ORVHubSyncPass() = default;

  // Pushes the places made on this device: nothing when there are none. On
  // success they are marked in sync and leave the pass's place list.
  virtual std::optional<ORVHubResponse> pushNewPlaces() = 0;
  // Pushes the new follows: nothing when there are none. A second call
  // pushes the same follows again. On success they are marked in sync.
  virtual std::optional<ORVHubResponse> pushNewFollows() = 0;
  // Pushes the new lists: nothing when there are none. On success they are
  // marked in sync.
  virtual std::optional<ORVHubResponse> pushNewLists() = 0;
  // Loads every record still to push for the change set.
  virtual void loadChanges() = 0;
  // Sends the loaded changes: only pushed ("user/push"), or synced with the
  // changes since the server time stamp ("user/sync/<ts>"), whose reply is
  // applied.
  virtual ORVHubResponse pushChangeSet() = 0;
  virtual ORVHubResponse syncChangeSet(std::int64_t since) = 0;
  // Marks in sync what the accepted change set carried.
  virtual void markChangeSetSent() = 0;
};

// The change-set requests of the sync: the full pull of an account's first
// sync, the incremental passes and the pull of the downloaded maps' places.
//
// Threads: the thread that runs the sync.
class ORVHubChangeSetSteps {
 public:
  virtual ~ORVHubChangeSetSteps() = default;
  // Pulls everything ("user/pull") and applies it.
  virtual ORVHubResponse pull() = 0;
  virtual std::unique_ptr<ORVHubSyncPass> beginPass() = 0;
  // Pulls the Hub places of the installed maps into the place cache.
  virtual ORVHubResponse getMapObjects() = 0;
};
