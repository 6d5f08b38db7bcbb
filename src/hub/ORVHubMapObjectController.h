#pragma once

#include <functional>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubResponse.h"

class ORVGenericMapObject;

// The Hub places of the installed city maps: pulled from the Hub in one
// request for all maps ("mapobj/pull", each map with its last pull date) and
// written into the place cache, the Hub database's table MapObject; the
// place cache of the program (ORVPlaceServices::userPlaceCaches) follows each
// written place. Requests run synchronously on the calling thread (the sync
// thread), never on the Hub database queue.
class ORVHubMapObjectController {
 public:
  ORVHubMapObjectController() = delete;

  // Pulls for every installed map (in a guide edition the active map too).
  // Without a set of maps: "No map was downloaded."; an empty set: "No maps
  // exist". Only a successful reply moves the maps' last pull dates (to the
  // reply's "timestamp"); a failure leaves them and writes nothing.
  static ORVHubResponse getMapObjects();
  // The maps getMapObjects() pulls for: the installed maps (nothing while the
  // maps list is not known), with the active map in a guide edition.
  static std::optional<ORVMapSet> mapsToPull();
  // The request for these maps: the body {"maps": [{"mapid", "lastsync"}]}
  // (lastsync: the map's last pull date, 0 without one); a successful reply's
  // places are written (createMapObjectsFromHubResult) and its "timestamp"
  // is the response's lastOnline. A failure writes nothing.
  static ORVHubResponse getMapObjects(const ORVMapSet& maps);
  // The pull's request body for these maps.
  static nlohmann::json pullDocument(const ORVMapSet& maps);
  // Writes the "mapobjs" entries of a reply's "return" (or of a change set):
  // an entry with a "clientId" acknowledges a place pushed from here (only
  // its Hub id is written); any other is a place of its "objType" (0 public,
  // 1 add-on, 2 a user's public place, 3 private, 5 another user's private
  // place with a rating; any other kind is logged and skipped), written and
  // handed to the place cache. Fields that the kind does not carry are
  // ignored. An entry without its ids, without a position in range or with a
  // value of the wrong type is logged and skipped. A place lands on the row
  // the store already holds for it (ORVHubPlaceCacheWriter); another row
  // with the same Hub id is merged into that row (mergeSamePlace), which
  // also posts "listMapObjChange" and "mapObjAttrChange" (no sender). Posts
  // "mapObjsChange" (no sender) after a non-empty "mapobjs". A place entry
  // for which `keepsLocal` answers true is not written: the local place
  // stays as the user changed it (a change set's apply asks; called outside
  // the Hub database queue). The places are written in batches
  // (ORVHubPersistController::Batch); false when a batch failed to commit
  // (logged).
  static bool createMapObjectsFromHubResult(
      const nlohmann::json& result,
      const std::function<bool(const ORVGenericMapObject&)>& keepsLocal = {});
};
