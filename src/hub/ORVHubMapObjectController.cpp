#include "hub/ORVHubMapObjectController.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "hub/ORVHubEntryCheck.h"
#include "hub/ORVHubModelPersistence.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPlaceCacheWriter.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVPublicUserMapObject.h"
#include "places/ORVUserPlaceCaches.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "shell/ORVAppType.h"

namespace {

constexpr const char* kHubMapObjectControllerLog = "hub";
constexpr const char* kPullPath = "mapobj/pull";
// The persist state that takes a place out of the place cache.
constexpr std::int32_t kDeletedState = 2;

using json = nlohmann::json;

// The value of `key`, nothing when it is absent or null.
const json* member(const json& entry, std::string_view key) {
  const auto found = entry.find(key);
  return found == entry.end() || found->is_null() ? nullptr : &*found;
}

const json* member(const ORVHubEntryMembers& entry, std::string_view key) {
  return entry.find(key);
}

template <typename Entry>
std::optional<double> number(const Entry& entry, std::string_view key) {
  const json* value = member(entry, key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

template <typename Entry>
std::optional<std::int64_t> integer(const Entry& entry, std::string_view key) {
  const json* value = member(entry, key);
  return value ? ORVGenericMapObject::cNumber(*value) : std::nullopt;
}

// A JSON Boolean, or a number that is not 0.
template <typename Entry>
bool boolean(const Entry& entry, std::string_view key) {
  const json* value = member(entry, key);
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  return value->is_number() && value->get<double>() != 0;
}

// A text (a number's digits too), cut to `maxLength` UTF-16 units.
template <typename Entry>
std::optional<std::string> text(const Entry& entry, std::string_view key,
                                std::size_t maxLength = ORVHubObject::kMaxTextLength) {
  const json* value = member(entry, key);
  auto found = value ? ORVGenericMapObject::cStr(*value) : std::nullopt;
  if (found && found->size() > maxLength) {
    found = ORVHubObject::cutToLength(std::move(*found), maxLength);
  }
  return found;
}

// What makes an entry of "mapobjs" unusable; nothing for a usable one. An
// acknowledgement needs its two ids, a full entry its id, kind and position
// and values of the types it is read as.
std::optional<std::string> problemOfEntry(const json& entry) {
  ORVHubEntryCheck check(entry);
  if (member(entry, "clientId")) return check.id("clientId").id("id").problem();
  check.id("id")
      .optionalInteger({"objType"})
      .position("latitude", "longitude")
      .optionalFlag({"publish", "osmDeleted", "privateDeleted"})
      .optionalInteger({"categoryId", "overlap_id", "privateAuthorId", "orvaneId", "uniqueId",
                        "wiki_avail_en", "wiki_avail_de", "wiki_avail_fr", "wiki_avail_es",
                        "wiki_avail_it"})
      .optionalNumber({"osmExportDate", "privateUpdated", "date", "score", "orvaneScore"})
      .optionalText({"name", "name_EN", "name_FR", "name_DE", "name_IT", "name_ES",
                     "locationDescription", "locationDescription_EN", "locationDescription_FR",
                     "locationDescription_DE", "locationDescription_IT", "locationDescription_ES",
                     "locationDescriptionGlobal", "locationDescriptionGlobal_EN",
                     "locationDescriptionGlobal_FR", "locationDescriptionGlobal_DE",
                     "locationDescriptionGlobal_IT", "locationDescriptionGlobal_ES"});
  return check.problem();
}

// The place of one full entry, or null for a kind without a class.
std::shared_ptr<ORVMapObject> placeOfEntry(const json& fullEntry) {
  const ORVHubEntryMembers entry(fullEntry);
  const auto kind = integer(entry, "objType");
  const double latitude = number(entry, "latitude").value_or(0);
  const double longitude = number(entry, "longitude").value_or(0);
  std::shared_ptr<ORVMapObject> place;
  std::shared_ptr<ORVPrivateUserMapObject> privatePlace;
  if (kind == 0) {
    place = std::make_shared<ORVPublicMapObject>();
  } else if (kind == 1) {
    place = std::make_shared<ORVAddonPublicMapObject>();
  } else if (kind == 2) {
    place = std::make_shared<ORVPublicUserMapObject>(ORVAddonPublicMapObject::HotelValues{},
                                                     std::nullopt, std::nullopt, std::nullopt);
  } else if (kind == 3) {
    privatePlace = std::make_shared<ORVPrivateUserMapObject>(std::nullopt, latitude, longitude,
                                                             std::nullopt, std::nullopt, 3);
  } else if (kind == 5) {
    privatePlace = std::make_shared<ORVPrivateUserRatingMapObject>(
        std::nullopt, latitude, longitude, std::nullopt, std::nullopt, 5);
  } else {
    base::logWarning(kHubMapObjectControllerLog)
        << "++++Mapobj not supported!!!! (objType: "
        << (kind ? std::to_string(*kind) : std::string("none")) << ")";
    return nullptr;
  }
  if (privatePlace) {
    // While it is filled the place neither stores nor pushes itself.
    privatePlace->setPersisted(true);
    place = privatePlace;
  }
  place->setLatLon(ORVCLLatLon{latitude, longitude});
  if (const auto category = integer(entry, "categoryId")) place->setMapObjectTypeId(*category);

  // Fields of the kind the entry names; those of another kind are ignored.
  if (auto* publicPlace = dynamic_cast<ORVPublicMapObject*>(place.get())) {
    if (const auto exported = number(entry, "osmExportDate")) {
      publicPlace->setOsmExportDate(exported);
    }
    if (auto* addon = dynamic_cast<ORVAddonPublicMapObject*>(place.get()); addon && kind == 1) {
      addon->setOverlappedID(integer(entry, "overlap_id"));
    }
    if (auto* user = dynamic_cast<ORVPublicUserMapObject*>(place.get())) {
      user->setOsmDeleted(boolean(entry, "osmDeleted"));
      user->setAuthorId(integer(entry, "privateAuthorId"));
    }
    constexpr std::string_view wiki[] = {"wiki_avail_en", "wiki_avail_de", "wiki_avail_fr",
                                         "wiki_avail_it", "wiki_avail_es"};
    for (int language = 0; language < ORVGenericMapObject::kLanguageCount; ++language) {
      if (const auto value = integer(entry, wiki[language])) {
        publicPlace->setWikiAvailabilityForLanguage(language, static_cast<std::int32_t>(*value));
      }
    }
  } else if (privatePlace) {
    privatePlace->setObjType(*kind);
    privatePlace->setAuthorId(integer(entry, "privateAuthorId"));
    privatePlace->setPrivateDeleted(boolean(entry, "privateDeleted"));
    if (const auto updated = number(entry, "privateUpdated")) {
      privatePlace->setPrivateUpdated(updated);
    }
    privatePlace->setPublish(boolean(entry, "publish"));
    if (const auto date = number(entry, "date")) privatePlace->setDate(date);
  }

  place->setHubMapObjectId(integer(entry, "id"));
  place->setOrvaneId(integer(entry, "orvaneId"));
  place->setUniqueId(integer(entry, "uniqueId"));
  if (const auto score = number(entry, "score")) place->setScore(*score);
  if (const auto score = number(entry, "orvaneScore")) place->setCustomScore(*score);
  place->setLocationDescription(text(entry, "locationDescription"));
  place->setLocationDescriptionEN(text(entry, "locationDescription_EN"));
  place->setLocationDescriptionDE(text(entry, "locationDescription_DE"));
  place->setLocationDescriptionFR(text(entry, "locationDescription_FR"));
  place->setLocationDescriptionIT(text(entry, "locationDescription_IT"));
  place->setLocationDescriptionES(text(entry, "locationDescription_ES"));
  place->setName(text(entry, "name", ORVHubObject::kMaxNameLength));
  place->setNameEN(text(entry, "name_EN", ORVHubObject::kMaxNameLength));
  place->setNameDE(text(entry, "name_DE", ORVHubObject::kMaxNameLength));
  place->setNameFR(text(entry, "name_FR", ORVHubObject::kMaxNameLength));
  place->setNameIT(text(entry, "name_IT", ORVHubObject::kMaxNameLength));
  place->setNameES(text(entry, "name_ES", ORVHubObject::kMaxNameLength));
  place->setLocationDescriptionGlobal(text(entry, "locationDescriptionGlobal"));
  place->setLocationDescriptionGlobal_EN(text(entry, "locationDescriptionGlobal_EN"));
  place->setLocationDescriptionGlobal_DE(text(entry, "locationDescriptionGlobal_DE"));
  place->setLocationDescriptionGlobal_FR(text(entry, "locationDescriptionGlobal_FR"));
  place->setLocationDescriptionGlobal_IT(text(entry, "locationDescriptionGlobal_IT"));
  place->setLocationDescriptionGlobal_ES(text(entry, "locationDescriptionGlobal_ES"));
  return place;
}

}  // namespace

nlohmann::json ORVHubMapObjectController::pullDocument(const ORVMapSet& maps) {
  json list = json::array();
  for (const auto& map : maps) {
    list.push_back({{"mapid", map->mapId()}, {"lastsync", map->lastHubSyncDate().value_or(0.0)}});
  }
  return {{"maps", std::move(list)}};
}

std::optional<ORVMapSet> ORVHubMapObjectController::mapsToPull() {
  auto pool = ORVMapDatabasePool::sharedInstance();
  auto maps = pool->maps();
  if (ORVAppType::isGuideApp()) {
    if (const auto active = pool->activeMap()) {
      if (!maps) maps.emplace();
      maps->insert(active);
    }
  }
  return maps;
}

ORVHubResponse ORVHubMapObjectController::getMapObjects() {
  const auto maps = mapsToPull();
  if (!maps) {
    ORVHubResponse response;
    response.setMsg("No map was downloaded.");
    return response;
  }
  ORVHubResponse response = getMapObjects(*maps);
  // Only a successful pull moves the dates: a failed one must not skip the
  // places changed since the last success.
  if (response.success() && response.lastOnline()) {
    for (const auto& map : *maps) {
      map->setLastHubSyncDate(static_cast<double>(*response.lastOnline()));
    }
  }
  return response;
}

ORVHubResponse ORVHubMapObjectController::getMapObjects(const ORVMapSet& maps) {
  if (maps.empty()) {
    ORVHubResponse response;
    response.setMsg("No maps exist");
    return response;
  }
  auto request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(kPullPath));
  request.body = pullDocument(maps).dump();
  ORVHubResponse response =
      ORVHubObjectController::sendRequest(request, {.whoAmI = true, .timestamp = true});
  // Places that were not all stored do not move the maps' pull dates.
  if (!response.success() || !createMapObjectsFromHubResult(response.hubResponseObject())) {
    response.setLastOnline(std::nullopt);
  }
  return response;
}

bool ORVHubMapObjectController::createMapObjectsFromHubResult(
    const nlohmann::json& result,
    const std::function<bool(const ORVGenericMapObject&)>& keepsLocal) {
  if (!result.is_object()) return true;
  const json* entries = member(result, "mapobjs");
  if (!entries || !entries->is_array() || entries->empty()) return true;
  const auto store = ORVHubPersistController::sharedInstance();
  // Thousands of places in a few transactions; inside the apply of a change
  // set this joins its batch.
  ORVHubPersistController::Batch batch(store);
  const auto caches = ORVPlaceServices::userPlaceCaches();
  bool merged = false;
  // Other rows with the Hub id of the row just written are the same place:
  // they are merged into it and leave the place cache.
  const auto mergeInto = [&](std::int64_t localId) {
    std::optional<std::vector<std::int64_t>> gone;
    store->inDatabase(
        [&](base::Database& db) { gone = ORVHubPlaceCacheWriter::mergeSamePlace(db, localId); });
    if (!gone || gone->empty()) return false;
    for (const std::int64_t id : *gone) {
      auto removed = std::make_shared<ORVPublicMapObject>();
      removed->setLocalMapObjectId(id);
      removed->setCurrentState(kDeletedState);
      caches->handleMapObject(removed);
    }
    merged = true;
    return true;
  };
  for (const json& entry : *entries) {
    if (const auto problem = problemOfEntry(entry)) {
      base::logWarning(kHubMapObjectControllerLog) << "skipped a \"mapobjs\" entry: " << *problem;
      continue;
    }
    if (const auto clientId = integer(entry, "clientId")) {
      // The Hub's acknowledgement of a place pushed from here: only its Hub id is written.
      ORVPublicMapObject acknowledged;
      acknowledged.setLocalMapObjectId(clientId);
      acknowledged.setHubMapObjectId(integer(entry, "id"));
      int written = ORVHubModelPersistence::kPersistFailed;
      store->inDatabase([&](base::Database& db) {
        written = store->persistMapObjectInCacheDeleteModelDbLastCommand(acknowledged, true, db, 0);
      });
      // A row that this Hub id reached otherwise (a full entry of the place
      // whose acknowledgement was lost) is this place.
      if (written != ORVHubModelPersistence::kPersistFailed && mergeInto(*clientId)) {
        if (const auto kept = caches->getMapObject(*clientId)) caches->handleMapObject(kept);
      }
      continue;
    }
    const auto place = placeOfEntry(entry);
    if (!place) continue;
    if (keepsLocal && keepsLocal(*place)) continue;
    ORVHubPlaceCacheWriter::loadPlace(*place);
    int written = ORVHubModelPersistence::kPersistFailed;
    store->inDatabase([&](base::Database& db) {
      written = store->persistMapObjectInCacheDeleteModelDbLastCommand(*place, true, db, 0);
    });
    if (auto* privatePlace = dynamic_cast<ORVPrivateUserMapObject*>(place.get())) {
      privatePlace->setPersisted(false);
    }
    // A new row was made because no row held any of the place's ids: no
    // other row has its Hub id.
    const auto localId = place->localMapObjectId();
    if (localId && written != ORVHubModelPersistence::kPersistInserted) mergeInto(*localId);
    caches->handleMapObject(place);
  }
  if (merged) {
    // The merged rows' memberships, notes and colours now belong to the kept
    // rows: the caches of both read them again.
    base::NotificationCenter::defaultCenter().post("listMapObjChange");
    base::NotificationCenter::defaultCenter().post("mapObjAttrChange");
  }
  base::NotificationCenter::defaultCenter().post("mapObjsChange");
  return batch.end();
}
