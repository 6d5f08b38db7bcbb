// The apply of the Hub's change set, section by section.
#include <memory>
#include <optional>
#include <string>

#include "hub/ORVHubMapObjectController.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "hub/sync/ORVHubChangeSet.h"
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

void persistFromHub(ORVHubModelPersistence& record, bool userIsTemp) {
  ORVHubPersistController::sharedInstance()->persistDataComesFromHubStoreInBackupDBIsUserTemporary(
      record, true, true, userIsTemp);
}

void applyUsers(const nlohmann::json& users, std::optional<std::int64_t> whoAmI, bool userIsTemp) {
  bool written = false;
  for (const nlohmann::json& entry : users) {
    if (!entry.is_object()) continue;
    const auto hubId = numberOf(entry, "id");
    if (!hubId) continue;
    // The own profile comes from the profile request, never from here.
    if (whoAmI && *hubId == *whoAmI) continue;
    auto user = ORVHubUser::initFromHub();
    user->setPersisted(true);
    user->setHubID(hubId);
    user->setMainUser(false);
    user->setName(ORVHubObject::cStr(valueOf(entry, "name")));
    user->setAbout(ORVHubObject::cStr(valueOf(entry, "about")));
    user->setLocation(ORVHubObject::cStr(valueOf(entry, "location")));
    user->setWebsite(ORVHubObject::cStr(valueOf(entry, "website")));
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
    user->setImageURLString(ORVHubObject::cStr(valueOf(entry, "pic")));
    user->setImageLargeURLString(ORVHubObject::cStr(valueOf(entry, "picL")));
    user->setImageOriginalURLString(ORVHubObject::cStr(valueOf(entry, "picO")));
    if (!valueOf(entry, "isFollowed").is_null()) user->setFollowing(trueValue(entry, "isFollowed"));
    // A null "newsletter" or "deleted" reads as false.
    user->setNewsLetter(trueValue(entry, "newsletter"));
    user->setPhone(ORVHubObject::cStr(valueOf(entry, "phone")));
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

void applyLists(const nlohmann::json& lists) {
  for (const nlohmann::json& entry : lists) {
    if (!entry.is_object()) continue;
    const auto hubId = numberOf(entry, "listID");
    std::shared_ptr<ORVHubList> list;
    if (const auto localId = numberOf(entry, "listClientID")) {
      if (!hubId) continue;
      list = ORVHubList::initWithHubAndLocalIDLocalID(*hubId, *localId);
      list->setPersisted(true);
      list->setCurrentState(0);
    } else {
      list = ORVHubList::initWithValuesNameDefaultIDIndex(
          hubId, ORVHubObject::cStr(valueOf(entry, "name")), int32Of(entry, "defaultID"),
          int32Of(entry, "index"));
      list->setPersisted(true);
      list->setHubID(hubId);
      list->setCurrentState(trueValue(entry, "deleted") ? 2 : 0);
    }
    persistFromHub(*list, false);
  }
  base::NotificationCenter::defaultCenter().post("listChange");
}

void applyMemberships(const nlohmann::json& memberships) {
  const auto hub = ORVHubPersistController::sharedInstance();
  for (const nlohmann::json& entry : memberships) {
    if (!entry.is_object()) continue;
    const auto listHubId = numberOf(entry, "listID");
    if (!listHubId) continue;
    auto list = std::make_shared<ORVHubList>();
    list->setPersisted(true);
    list->setDelay(kMembershipListDelay);
    list->setHubID(listHubId);
    hub->refresh(*list);
    const auto placeId =
        ORVHubObjectController::getLocalMapIdFromHubID(numberOf(entry, "listmapobjId"));
    if (trueValue(entry, "deleted")) {
      list->deleteMapObjectByID(placeId);
    } else {
      list->addMapObjectByIDState(placeId, 0);
    }
  }
  base::NotificationCenter::defaultCenter().post("listMapObjChange");
}

void applyBookmarks(const nlohmann::json& bookmarks, bool userIsTemp) {
  auto bookmarkList = ORVHubList::initWithBookmarkDefaultList();
  ORVHubPersistController::sharedInstance()->refresh(*bookmarkList);
  bookmarkList->setDelay(kBookmarkListDelay);
  for (const nlohmann::json& entry : bookmarks) {
    if (!entry.is_object()) continue;
    const bool deleted = trueValue(entry, "deleted");
    const std::int32_t state = deleted ? 2 : 0;
    auto annotation = ORVMapObjectAnnotation::initFromHubWithState(state);
    annotation->setPersisted(true);
    annotation->setMapObjId(numberOf(entry, "mapobjId"));
    annotation->changeHubIDToLocalID();
    bool bookmarked = false;
    if (!deleted) {
      const nlohmann::json& metaText = valueOf(entry, "meta");
      if (metaText.is_string()) {
        const nlohmann::json meta =
            nlohmann::json::parse(metaText.get<std::string>(), nullptr, false);
        if (meta.is_object()) {
          annotation->setPinned(trueValue(meta, "pinned"));
          bookmarked = trueValue(meta, "bookmarked");
          annotation->setBookmarkedValue(bookmarked);
        } else {
          base::logWarning(kApplyLog) << "a bookmark's meta is not a JSON object; skipped";
        }
      }
    }
    if (bookmarked) {
      bookmarkList->addMapObjectByIDState(annotation->mapObjId(), 0);
    } else {
      bookmarkList->deleteMapObjectByID(annotation->mapObjId());
    }
    annotation->setCurrentState(state);
    persistFromHub(*annotation, userIsTemp);
    base::NotificationCenter::defaultCenter().post(
        "pinnedChange", static_cast<const ORVPlaceAnnotationRecord*>(annotation.get()));
  }
  base::NotificationCenter::defaultCenter().post("bookmsChange");
}

void applyAttributes(const nlohmann::json& attributes, bool userIsTemp) {
  const auto cache = ORVMapAttributeSingleton::sharedInstance();
  if (cache) cache->setReloadAllowed(false);
  for (const nlohmann::json& entry : attributes) {
    if (!entry.is_object()) continue;
    auto record = ORVHubMapObjAttributes::create();
    record->setPersisted(true);
    record->setMapObjId(
        ORVHubObjectController::getLocalMapIdFromHubID(numberOf(entry, "mapobjId")));
    record->setNote(ORVHubObject::cStr(valueOf(entry, "note")));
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

bool ORVHubChangeSet::getSynResult(const nlohmann::json& result, std::optional<std::int64_t> whoAmI,
                                   bool userIsTemp) {
  if (!result.is_object()) return true;
  const auto hub = ORVHubPersistController::sharedInstance();
  // A change set of thousands of records is written in a few transactions,
  // not one (and one disk sync) per record.
  ORVHubPersistController::Batch batch(hub);
  // The writes change the user-content index; it is published once, at the end.
  hub->setPublishChangesToHubIndexFile(false);

  if (const auto* users = sectionOf(result, "users")) applyUsers(*users, whoAmI, userIsTemp);
  ORVHubMapObjectController::createMapObjectsFromHubResult(result);
  if (const auto* ratings = sectionOf(result, "recommendations")) {
    if (ratingSync()->applyRatings(*ratings, whoAmI, userIsTemp)) {
      hub->setMapObjectForAgreedRecommendation();
      base::NotificationCenter::defaultCenter().post("recChangeBackend");
    }
  }
  if (const auto* lists = sectionOf(result, "lists")) applyLists(*lists);
  if (const auto* memberships = sectionOf(result, "listsMapObjIds")) {
    applyMemberships(*memberships);
  }
  if (const auto* bookmarks = sectionOf(result, "bookmarks"))
    applyBookmarks(*bookmarks, userIsTemp);
  if (const auto* attributes = sectionOf(result, "mapobjattributes")) {
    applyAttributes(*attributes, userIsTemp);
  }

  hub->setPublishChangesToHubIndexFile(true);
  if (const auto index = hub->hubIndexFile()) index->publishChangesInBackground();
  return batch.end();
}
