// The apply of the Hub's change set, section by section.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hub/ORVHubEntryCheck.h"
#include "hub/ORVHubMapObjectController.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubTransaction.h"
#include "hub/ORVHubUser.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubSyncMarks.h"
#include "places/ORVGenericMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "searchindex/objects/QXIndex.h"
#include "shell/ORVApplicationBundle.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapAttributeSingleton.h"
#include "userdata/ORVMapObjectAnnotation.h"

namespace {

constexpr const char* kApplyLog = "ORVHubChangeSet";
// The bookmark list and the lists of memberships are only read and changed
// through their memberships here; their own delayed writes must not fire.
constexpr double kMembershipListDelay = 1000000;
constexpr double kBookmarkListDelay = 10000000;

// The entries of a section; nothing for a missing, null or empty one.
const nlohmann::json* sectionOf(const nlohmann::json& result, const char* key) {
  if (!result.is_object()) return nullptr;
  const auto found = result.find(key);
  if (found == result.end() || !found->is_array() || found->empty()) return nullptr;
  return &*found;
}

const nlohmann::json& valueOf(const nlohmann::json& entry, const char* key) {
  static const nlohmann::json kNull;
  const auto found = entry.find(key);
  return found == entry.end() ? kNull : *found;
}

bool trueValue(const nlohmann::json& entry, const char* key) {
  const nlohmann::json& value = valueOf(entry, key);
  return !value.is_null() && ORVApplicationBundle::boolValue(value);
}

std::optional<std::int64_t> numberOf(const nlohmann::json& entry, const char* key) {
  return ORVHubObject::cNumber(valueOf(entry, key));
}

std::optional<std::int32_t> int32Of(const nlohmann::json& entry, const char* key) {
  const auto number = numberOf(entry, key);
  if (!number) return std::nullopt;
  return static_cast<std::int32_t>(*number);
}

// Whether an entry passed its checks; one that did not is logged (its
// section and the problem, never a value) and stores nothing.
bool usable(const std::optional<std::string>& problem, const char* section) {
  if (!problem) return true;
  base::logWarning(kApplyLog) << "skipped a \"" << section << "\" entry: " << *problem;
  return false;
}

// An entry that names a place the store does not hold lands nowhere: it is
// logged and, unless it deletes, asked for again (the apply is incomplete).
// Nothing to delete there is a deletion done.
void skipUnstoredPlace(const char* section, std::optional<std::int64_t> hubId, bool deletes,
                       bool& complete) {
  if (deletes) return;
  base::logWarning(kApplyLog) << "skipped a \"" << section << "\" entry: its place "
                              << hubId.value_or(0) << " is not stored; it is asked for again";
  complete = false;
}

// The bookmark's "meta" object, null for none; nothing when it is there but
// is not the text of a JSON object with flags.
std::optional<nlohmann::json> bookmarkMeta(const nlohmann::json& entry) {
  const nlohmann::json* text = ORVHubEntryCheck::member(entry, "meta");
  if (!text) return nlohmann::json();
  nlohmann::json meta =
      base::parseJson(text->get_ref<const std::string&>(),
                      {ORVHubObjectController::kMaxMetaBytes, base::kJsonMaxDepth},
                      "a bookmark's meta")
          .value_or(nlohmann::json());
  if (!meta.is_object() ||
      ORVHubEntryCheck(meta).optionalFlag({"pinned", "bookmarked"}).problem()) {
    return std::nullopt;
  }
  return meta;
}

// The ratings that pass their checks when some do not; nothing when all do.
std::optional<nlohmann::json> usableRatings(const nlohmann::json& ratings) {
  const auto problemOf = [](const nlohmann::json& entry) {
    ORVHubEntryCheck check(entry);
    if (ORVHubEntryCheck::member(entry, "clientId")) return check.id("clientId").id("id").problem();
    check.id("id");
    // An agreement has no place of its own (its change set sends 0): it
    // takes the place of the rating it agrees with once both are stored.
    if (ORVHubEntryCheck::member(entry, "recommendationId")) {
      check.optionalIntegerIn("mapobjId", 0, std::numeric_limits<std::int64_t>::max());
    } else {
      check.id("mapobjId");
    }
    return check.id("authorId")
        .optionalText({"message", "language"})
        .optionalNumber({"rating", "price", "date"})
        .optionalId("recommendationId")
        .optionalFlag({"directRec", "deleted"})
        .problem();
  };
  std::vector<bool> keep;
  keep.reserve(ratings.size());
  bool allKept = true;
  for (const nlohmann::json& entry : ratings) {
    keep.push_back(usable(problemOf(entry), "recommendations"));
    allKept = allKept && keep.back();
  }
  if (allKept) return std::nullopt;
  nlohmann::json kept = nlohmann::json::array();
  for (std::size_t i = 0; i < ratings.size(); ++i) {
    if (keep[i]) kept.push_back(ratings[i]);
  }
  return kept;
}

void persistFromHub(ORVHubModelPersistence& record, bool userIsTemp) {
  ORVHubPersistController::sharedInstance()->persistDataComesFromHubStoreInBackupDBIsUserTemporary(
      record, true, true, userIsTemp);
}

// Whether an entry must leave the user's local row as it is (see
// ORVHubSentRows::keepsLocal): only a reply to rows this device sent can
// tell; without them (a pull, a query) the Hub's values win.
template <typename Ask>
bool keepsLocal(const ORVHubSentRows* sent, Ask ask) {
  if (!sent) return false;
  bool keep = false;
  ORVHubPersistController::sharedInstance()->inDatabase(
      [&](base::Database& db) { keep = ask(*sent, db); });
  return keep;
}

using Table = ORVHubSentRows::Table;

// The local ids of the places that the entries name by their Hub ids, each
// read once in an apply: its sections write no place, and a place named by
// a pin, a note and a membership is one lookup. What was read before the
// store was replaced or reset is forgotten.
class PlaceIds {
 public:
  explicit PlaceIds(std::shared_ptr<ORVHubPersistController> store)
      : store_(std::move(store)), generation_(store_->storeGeneration()) {}

  // The local id of the place with `hubId`; nothing when none is stored.
  std::optional<std::int64_t> of(std::optional<std::int64_t> hubId) {
    if (!hubId) return std::nullopt;
    if (const std::uint64_t now = store_->storeGeneration(); now != generation_) {
      ids_.clear();
      generation_ = now;
    }
    if (const auto found = ids_.find(*hubId); found != ids_.end()) return found->second;
    const auto localId = ORVHubObjectController::getLocalMapIdFromHubID(hubId);
    if (localId) ids_.emplace(*hubId, *localId);
    return localId;
  }

 private:
  std::shared_ptr<ORVHubPersistController> store_;
  std::uint64_t generation_;
  std::unordered_map<std::int64_t, std::int64_t> ids_;
};

void applyUsers(const nlohmann::json& users, std::optional<std::int64_t> whoAmI, bool userIsTemp) {
  bool written = false;
  for (const nlohmann::json& entry : users) {
    if (!usable(ORVHubEntryCheck(entry)
                    .id("id")
                    .optionalText(
                        {"name", "about", "location", "website", "pic", "picL", "picO", "phone"})
                    .optionalInteger({"standardPicture", "gender"})
                    .optionalFlag({"authenticated", "changedUserPicture", "isFollowed",
                                   "newsletter", "deleted"})
                    .problem(),
                "users")) {
      continue;
    }
    const auto hubId = numberOf(entry, "id");
    // The own profile comes from the profile request, never from here.
    if (whoAmI && *hubId == *whoAmI) continue;
    auto user = ORVHubUser::initFromHub();
    user->setPersisted(true);
    user->setHubID(hubId);
    user->setMainUser(false);
    user->setName(ORVHubObject::cStr(valueOf(entry, "name"), ORVHubObject::kMaxNameLength));
    user->setAbout(ORVHubObject::cStr(valueOf(entry, "about"), ORVHubObject::kMaxAboutLength));
    user->setLocation(ORVHubObject::cStr(valueOf(entry, "location"), ORVHubObject::kMaxNameLength));
    user->setWebsite(ORVHubObject::cStr(valueOf(entry, "website"), ORVHubObject::kMaxURLLength));
    user->setTemporary(userIsTemp);
    if (const auto standard = numberOf(entry, "standardPicture")) {
      user->setStandardPicture(standard);
    }
    if (!valueOf(entry, "changedUserPicture").is_null()) {
      const bool changed = trueValue(entry, "changedUserPicture");
      user->setChangedUserPicture(changed);
      user->setChangedUserLargePicture(changed);
      user->setChangedUserOriginalPicture(changed);
    }
    user->setImageURLString(ORVHubObject::cStr(valueOf(entry, "pic"), ORVHubObject::kMaxURLLength));
    user->setImageLargeURLString(
        ORVHubObject::cStr(valueOf(entry, "picL"), ORVHubObject::kMaxURLLength));
    user->setImageOriginalURLString(
        ORVHubObject::cStr(valueOf(entry, "picO"), ORVHubObject::kMaxURLLength));
    if (!valueOf(entry, "isFollowed").is_null()) user->setFollowing(trueValue(entry, "isFollowed"));
    // A null "newsletter" or "deleted" reads as false.
    user->setNewsLetter(trueValue(entry, "newsletter"));
    user->setPhone(ORVHubObject::cStr(valueOf(entry, "phone"), ORVHubObject::kMaxNameLength));
    if (const auto gender = int32Of(entry, "gender")) user->setGender(*gender);
    user->setAuthenticated(numberOf(entry, "authenticated"));
    // The Hub's copy is in sync, or deleted; the profile setters above must
    // not leave it marked changed.
    if (trueValue(entry, "deleted")) {
      user->markDeletedByHub();
    } else {
      user->changeCurrentStateToUnchanged();
    }
    persistFromHub(*user, userIsTemp);
    written = true;
  }
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "update user set temporary=0 where self=1 or exists (select user_id from followinguser f "
      "where f.user_id=user.user_id);",
      {});
  if (written) base::NotificationCenter::defaultCenter().post("usersChange");
}

// A list entry with the "listClientID" of a list made here names that row:
// it takes the Hub id. A row that already holds the id is the same list, as
// a reply delivered it while the acknowledgement was lost: it is merged into
// the named one (its memberships move, unless the named list has the place
// already) and removed. False when the client id names no list of this
// device (no such row, or one that has another Hub id).
bool nameLocalList(std::int64_t hubId, std::int64_t localId, bool& merged) {
  bool named = false;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    {
      auto rows = db.query("select list_hub_id from Lists where list_id=?", {localId});
      if (!rows.next()) return;
      const auto stored = rows.getInt64("list_hub_id");
      if (stored && *stored != hubId) return;
    }
    named = true;
    std::vector<std::int64_t> duplicates;
    {
      auto rows = db.query("select list_id from Lists where list_hub_id=? and list_id!=?",
                           {hubId, localId});
      while (rows.next()) duplicates.push_back(rows.int64Value("list_id"));
    }
    ORVHubTransaction transaction(db);
    for (const std::int64_t duplicate : duplicates) {
      db.update("update or ignore list_mapobj set list_id=? where list_id=?", {localId, duplicate});
      db.update("delete from list_mapobj where list_id=?", {duplicate});
      db.update("delete from Lists where list_id=?", {duplicate});
      merged = true;
    }
    db.update("update Lists set list_hub_id=? where list_id=?", {hubId, localId});
    if (transaction.began() && !transaction.commit()) {
      merged = false;
      base::logError(kApplyLog) << "a list the Hub acknowledged was not stored";
    }
  });
  return named;
}

// The name, index or deletion an entry for the named local list carries,
// unless the user changed the list since it was sent.
void applyNamedListValues(const nlohmann::json& entry, std::int64_t localId,
                          const ORVHubSentRows* sent) {
  if (valueOf(entry, "name").is_null() && valueOf(entry, "index").is_null() &&
      valueOf(entry, "deleted").is_null()) {
    return;
  }
  if (keepsLocal(sent, [&](const ORVHubSentRows& rows, base::Database& db) {
        return rows.keepsLocal(db, Table::List, {localId});
      })) {
    return;
  }
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    if (trueValue(entry, "deleted")) {
      db.update("Delete from list_mapobj where list_id=?", {localId});
      db.update("Delete from Lists where list_id=?", {localId});
      return;
    }
    db.update(
        "update Lists set list_name=coalesce(?, list_name), list_index=coalesce(?, list_index), "
        "persistState=0, lastUpdated=strftime('%s','now') where list_id=?",
        {ORVHubObject::cStr(valueOf(entry, "name"), ORVHubObject::kMaxNameLength),
         int32Of(entry, "index"), localId});
  });
}

void applyLists(const nlohmann::json& lists, const ORVHubSentRows* sent) {
  bool merged = false;
  for (const nlohmann::json& entry : lists) {
    ORVHubEntryCheck check(entry);
    if (ORVHubEntryCheck::member(entry, "listClientID")) check.id("listClientID");
    check.id("listID")
        .optionalText({"name"})
        .optionalInteger({"defaultID", "index"})
        .optionalFlag({"deleted"});
    if (!usable(check.problem(), "lists")) continue;
    const auto hubId = numberOf(entry, "listID");
    if (const auto localId = numberOf(entry, "listClientID")) {
      if (!hubId) continue;
      if (nameLocalList(*hubId, *localId, merged)) {
        applyNamedListValues(entry, *localId, sent);
        continue;
      }
      // Not a list of this device: the Hub's list, when the entry says what it is.
      if (valueOf(entry, "name").is_null()) continue;
    }
    if (hubId && keepsLocal(sent, [&](const ORVHubSentRows& rows, base::Database& db) {
          const auto defaultId = int32Of(entry, "defaultID");
          if (!rows.keepsLocalList(db, *hubId, defaultId)) return false;
          // A default list made here keeps its values but is the Hub's list:
          // its memberships name it by this Hub id.
          if (defaultId) {
            db.update(
                "update Lists set list_hub_id=? where list_defaultID=? and list_hub_id is null "
                "and not exists (select 1 from Lists where list_hub_id=?)",
                {*hubId, *defaultId, *hubId});
          }
          return true;
        })) {
      continue;
    }
    auto list = ORVHubList::initWithValuesNameDefaultIDIndex(
        hubId, ORVHubObject::cStr(valueOf(entry, "name"), ORVHubObject::kMaxNameLength),
        int32Of(entry, "defaultID"), int32Of(entry, "index"));
    list->setPersisted(true);
    list->setHubID(hubId);
    list->setCurrentState(trueValue(entry, "deleted") ? 2 : 0);
    persistFromHub(*list, false);
  }
  base::NotificationCenter::defaultCenter().post("listChange");
  if (merged) base::NotificationCenter::defaultCenter().post("listMapObjChange");
}

void applyMemberships(const nlohmann::json& memberships, const ORVHubSentRows* sent,
                      PlaceIds& placeIds, bool& complete) {
  const auto hub = ORVHubPersistController::sharedInstance();
  // The lists by Hub id, each read once: nothing here adds or removes a list.
  // What was read before the store was replaced or reset is forgotten.
  std::map<std::int64_t, std::shared_ptr<ORVHubList>> lists;
  std::uint64_t listsGeneration = hub->storeGeneration();
  for (const nlohmann::json& entry : memberships) {
    if (!usable(ORVHubEntryCheck(entry)
                    .id("listID")
                    .id("listmapobjId")
                    .optionalFlag({"deleted"})
                    .problem(),
                "listsMapObjIds")) {
      continue;
    }
    const auto listHubId = numberOf(entry, "listID");
    const bool deleted = trueValue(entry, "deleted");
    const auto placeHubId = numberOf(entry, "listmapobjId");
    const auto placeId = placeIds.of(placeHubId);
    if (!placeId) {
      skipUnstoredPlace("listsMapObjIds", placeHubId, deleted, complete);
      continue;
    }
    if (const std::uint64_t now = hub->storeGeneration(); now != listsGeneration) {
      lists.clear();
      listsGeneration = now;
    }
    std::shared_ptr<ORVHubList>& list = lists[*listHubId];
    if (!list) {
      list = std::make_shared<ORVHubList>();
      list->setPersisted(true);
      list->setDelay(kMembershipListDelay);
      list->setHubID(listHubId);
      hub->refresh(*list);
    }
    if (!list->id()) {
      base::logWarning(kApplyLog) << "skipped a \"listsMapObjIds\" entry: its list " << *listHubId
                                  << " is not stored";
      continue;
    }
    if (keepsLocal(sent, [&](const ORVHubSentRows& rows, base::Database& db) {
          return rows.keepsLocal(db, Table::Membership, {*list->id(), *placeId});
        })) {
      continue;
    }
    if (deleted) {
      list->deleteMapObjectByID(placeId);
    } else {
      list->addMapObjectByIDState(placeId, 0);
    }
  }
  base::NotificationCenter::defaultCenter().post("listMapObjChange");
}

void applyBookmarks(const nlohmann::json& bookmarks, bool userIsTemp, const ORVHubSentRows* sent,
                    PlaceIds& placeIds, bool& complete) {
  auto bookmarkList = ORVHubList::initWithBookmarkDefaultList();
  ORVHubPersistController::sharedInstance()->refresh(*bookmarkList);
  bookmarkList->setDelay(kBookmarkListDelay);
  for (const nlohmann::json& entry : bookmarks) {
    if (!usable(ORVHubEntryCheck(entry)
                    .id("mapobjId")
                    .optionalText({"meta"})
                    .optionalFlag({"deleted"})
                    .problem(),
                "bookmarks")) {
      continue;
    }
    const bool deleted = trueValue(entry, "deleted");
    std::optional<nlohmann::json> meta;
    if (!deleted) {
      meta = bookmarkMeta(entry);
      if (!meta) {
        usable("\"meta\" is not the text of an object with flags", "bookmarks");
        continue;
      }
    }
    const std::int32_t state = deleted ? 2 : 0;
    auto annotation = ORVMapObjectAnnotation::initFromHubWithState(state);
    annotation->setPersisted(true);
    const auto placeHubId = numberOf(entry, "mapobjId");
    // The Hub id becomes the place's local id, as the data facade's lookup
    // gives it, and the pin counts as known to the Hub.
    annotation->setMapObjId(placeIds.of(placeHubId));
    annotation->setIsSyncedOnHub(true);
    const auto placeId = annotation->mapObjId();
    if (!placeId) {
      skipUnstoredPlace("bookmarks", placeHubId, deleted, complete);
      continue;
    }
    if (keepsLocal(sent, [&](const ORVHubSentRows& rows, base::Database& db) {
          return rows.keepsLocalAnnotation(db, *placeId);
        })) {
      continue;
    }
    bool bookmarked = false;
    if (meta && meta->is_object()) {
      annotation->setPinned(trueValue(*meta, "pinned"));
      bookmarked = trueValue(*meta, "bookmarked");
      annotation->setBookmarkedValue(bookmarked);
    }
    const bool keepsMembership =
        placeId && bookmarkList->id() &&
        keepsLocal(sent, [&](const ORVHubSentRows& rows, base::Database& db) {
          return rows.keepsLocal(db, Table::Membership, {*bookmarkList->id(), *placeId});
        });
    // A bookmark-list membership the user changed meanwhile stays theirs.
    if (!keepsMembership && bookmarked) {
      bookmarkList->addMapObjectByIDState(annotation->mapObjId(), 0);
    } else if (!keepsMembership) {
      bookmarkList->deleteMapObjectByID(annotation->mapObjId());
    }
    annotation->setCurrentState(state);
    persistFromHub(*annotation, userIsTemp);
    base::NotificationCenter::defaultCenter().post(
        "pinnedChange", static_cast<const ORVPlaceAnnotationRecord*>(annotation.get()));
  }
  base::NotificationCenter::defaultCenter().post("bookmsChange");
}

void applyAttributes(const nlohmann::json& attributes, bool userIsTemp, const ORVHubSentRows* sent,
                     PlaceIds& placeIds, bool& complete) {
  const auto cache = ORVMapAttributeSingleton::sharedInstance();
  if (cache) cache->setReloadAllowed(false);
  for (const nlohmann::json& entry : attributes) {
    if (!usable(ORVHubEntryCheck(entry)
                    .id("mapobjId")
                    .optionalText({"note"})
                    .optionalIntegerIn("color", 0, 0xFFFFFFFFLL)
                    .problem(),
                "mapobjattributes")) {
      continue;
    }
    const auto placeHubId = numberOf(entry, "mapobjId");
    const auto placeId = placeIds.of(placeHubId);
    if (!placeId) {
      skipUnstoredPlace("mapobjattributes", placeHubId, false, complete);
      continue;
    }
    auto record = ORVHubMapObjAttributes::create();
    record->setPersisted(true);
    record->setMapObjId(placeId);
    if (keepsLocal(sent, [&](const ORVHubSentRows& rows, base::Database& db) {
          return rows.keepsLocal(db, Table::Attribute, {*placeId});
        })) {
      continue;
    }
    record->setNote(ORVHubObject::cStr(valueOf(entry, "note"), ORVHubObject::kMaxNoteLength));
    if (const auto colour = numberOf(entry, "color")) {
      record->setColor(
          ORVHubMapObjAttributes::convertToUIColor(static_cast<std::uint32_t>(*colour)));
    }
    record->setCurrentState(0);
    persistFromHub(*record, userIsTemp);
    base::NotificationCenter::defaultCenter().post(
        "mapObjAttrChange", static_cast<const ORVPlaceAttributesRecord*>(record.get()));
  }
  if (cache) {
    cache->setReloadAllowed(true);
    cache->reloadAttributeList();
  }
}

}  // namespace

ORVHubChangeSet::Applied ORVHubChangeSet::getSynResult(const nlohmann::json& result,
                                                       std::optional<std::int64_t> whoAmI,
                                                       bool userIsTemp,
                                                       const ORVHubSentRows* sent) {
  if (!result.is_object()) return Applied::Stored;
  // The own ratings name their author by the store's row of the user: the
  // user's Hub id is stored before they are written (a fresh store whose
  // profile request failed does not know it yet), else they would be stored
  // without an author and could not be changed or deleted here.
  if (whoAmI) {
    const auto user = ORVHubObjectController::sharedInstance()->activeUser();
    if (user && !user->hubID()) {
      user->setHubID(whoAmI);
      ORVHubPersistController::sharedInstance()->persist(*user);
    }
  }
  bool complete = true;
  const auto hub = ORVHubPersistController::sharedInstance();
  // A change set of thousands of records is written in a few transactions,
  // not one (and one disk sync) per record.
  ORVHubPersistController::Batch batch(hub);
  // The writes change the user-content index; it is published once, at the end.
  hub->setPublishChangesToHubIndexFile(false);

  if (const auto* users = sectionOf(result, "users")) applyUsers(*users, whoAmI, userIsTemp);
  std::function<bool(const ORVGenericMapObject&)> keepsPlace;
  if (sent) {
    keepsPlace = [sent](const ORVGenericMapObject& place) {
      return keepsLocal(sent, [&](const ORVHubSentRows& rows, base::Database& db) {
        if (!rows.keepsLocalPlace(db, place)) return false;
        // The local row keeps its values but is the Hub's place: without its
        // Hub id the pins, notes and memberships that name it would find no
        // place.
        const auto hubId = place.hubMapObjectId();
        const char* column = place.orvaneId()   ? "orvane_id"
                             : place.uniqueId() ? "uniqueID"
                                                : nullptr;
        if (hubId && column) {
          const std::int64_t key = place.orvaneId() ? *place.orvaneId() : *place.uniqueId();
          db.update(std::string("update MapObject set Hub_MapObj_ID=? where ") + column +
                        "=? and Hub_MapObj_ID is null and not exists (select 1 from MapObject "
                        "where Hub_MapObj_ID=?)",
                    {*hubId, key, *hubId});
        }
        return true;
      });
    };
  }
  ORVHubMapObjectController::createMapObjectsFromHubResult(result, keepsPlace);
  if (const auto* section = sectionOf(result, "recommendations")) {
    const std::optional<nlohmann::json> kept = usableRatings(*section);
    const nlohmann::json& ratings = kept ? *kept : *section;
    if (!ratings.empty() && ratingSync()->applyRatings(ratings, whoAmI, userIsTemp)) {
      hub->setMapObjectForAgreedRecommendation();
      base::NotificationCenter::defaultCenter().post("recChangeBackend");
    }
  }
  if (const auto* lists = sectionOf(result, "lists")) applyLists(*lists, sent);
  PlaceIds placeIds(hub);
  if (const auto* memberships = sectionOf(result, "listsMapObjIds")) {
    applyMemberships(*memberships, sent, placeIds, complete);
  }
  if (const auto* bookmarks = sectionOf(result, "bookmarks")) {
    applyBookmarks(*bookmarks, userIsTemp, sent, placeIds, complete);
  }
  if (const auto* attributes = sectionOf(result, "mapobjattributes")) {
    applyAttributes(*attributes, userIsTemp, sent, placeIds, complete);
  }

  hub->setPublishChangesToHubIndexFile(true);
  if (const auto index = hub->hubIndexFile()) index->publishChangesInBackground();
  if (!batch.end()) return Applied::NotStored;
  return complete ? Applied::Stored : Applied::Incomplete;
}
