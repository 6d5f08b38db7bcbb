/*
 * Waits for the next "syncFinished" notification and then queues the conversion of the bookmark
 * list into pins on a global queue, once per object.
 */
#include "userdata/ORVHubListBackwardCompability.h"

#include "platform/base/SerialQueue.h"
#include "userdata/ORVLegacyMapObjectImporter.h"

std::shared_ptr<ORVHubListBackwardCompability> ORVHubListBackwardCompability::create() {
  auto converter = std::make_shared<ORVHubListBackwardCompability>();
  // A strong capture would let the registered callback keep alive the very object that holds its
  // token.
  std::weak_ptr<ORVHubListBackwardCompability> weak = converter;
  converter->observer_ = base::NotificationCenter::defaultCenter().addObserver(
      "syncFinished", nullptr, [weak](const base::Notification&) {
        if (const auto self = weak.lock()) self->convertBookmarksToPin();
      });
  return converter;
}

void ORVHubListBackwardCompability::convertBookmarksToPin() {
  // exchange() returns the earlier value, so of two racing calls just one sees false and goes on.
  if (converted_.exchange(true)) return;
  base::dispatchGlobal(base::QueuePriority::Default,
                       [] { ORVLegacyMapObjectImporter::convertBookmarkListToPins(); });
  // Converts once per object: it stops observing (safe inside the callback).
  observer_.reset();
}
