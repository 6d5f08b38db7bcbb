/*
 * Moves ratings between the Hub database and a sync. Two methods read what waits to be sent and to
 * whom, applyRatings writes what the Hub answered, and setRecommendationToUnchanged settles the
 * rows a push carried. The JSON helpers turn missing or mistyped fields into false, null or
 * nothing, so the apply loop can skip a bad entry and go on with the next.
 */
#include "ratings/ORVHubRecommendationSync.h"

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "hub/ORVHubObject.h"
#include "hub/ORVHubPersistController.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "ratings/ORVDirectUserList.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/ORVHubRecommendationList.h"

namespace {

constexpr const char* kRatingSyncLog = "ORVHubRecommendationSync";
constexpr std::int32_t kSyncStateInSync = 0;
constexpr std::int32_t kSyncStateDeleted = 2;

// Only a JSON true counts: a missing key, null or the number 1 all give false.
bool syncFlagIsTrue(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_boolean() && found->get<bool>();
}

// Makes a missing key look like an explicit null. The null is static so that the returned
// reference stays valid; otherwise the reference points into entry and must not outlive it.
const nlohmann::json& syncMember(const nlohmann::json& entry, const char* key) {
  static const nlohmann::json kNull;
  const auto found = entry.find(key);
  return found == entry.end() ? kNull : *found;
}

// A number's value (dates and prices may carry fractions); nothing for null.
std::optional<double> syncRealOf(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

}  // namespace

std::vector<ORVHubSyncRating> ORVHubRecommendationSync::pushList() {
  ORVHubRecommendationList list;
  // The list is captured by reference and read right after, so this relies on inDatabase returning
  // only once the lambda has run.
  ORVHubPersistController::sharedInstance()->inDatabase(
      [&](base::Database& db) { list.refresh(db); });
  std::vector<ORVHubSyncRating> out;
  out.reserve(list.ratings().size());
  for (const auto& rating : list.ratings()) {
    if (rating) out.push_back(rating->syncRating());
  }
  return out;
}

std::map<std::int64_t, std::vector<ORVHubDirectUserEmail>>
ORVHubRecommendationSync::directUsersOrEmail() {
  ORVDirectUserList list;
  ORVHubPersistController::sharedInstance()->inDatabase(
      [&](base::Database& db) { list.refresh(db); });
  return list.result();
}

bool ORVHubRecommendationSync::applyRatings(const nlohmann::json& entries,
                                            std::optional<std::int64_t> /*whoAmI*/,
                                            bool userIsTemp) {
  if (!entries.is_array()) return false;
  const auto hub = ORVHubPersistController::sharedInstance();
  bool fullRatingWritten = false;
  for (const nlohmann::json& entry : entries) {
    if (!entry.is_object()) continue;
    const auto clientId = ORVHubObject::cNumber(syncMember(entry, "clientId"));
    const nlohmann::json& idValue = syncMember(entry, "id");
    const auto hubId = ORVHubObject::cHubId(idValue);
    // A missing or null id passes, since a full rating may come without one. Only a value that is
    // present but refused by cHubId drops the entry.
    if (!idValue.is_null() && !hubId) {
      base::logWarning(kRatingSyncLog)
          << "a rating with the id " << ORVHubObject::refusedIdText(idValue) << " is not applied";
      continue;
    }
    if (clientId) {
      // The Hub acknowledges a rating this installation sent: only its Hub id
      // is stored, on the local row.
      if (!hubId) continue;
      auto stub = ORVHubRatingRecord::initWithHubAndLocalID(*hubId, *clientId);
      if (!stub) continue;
      stub->setPersisted(true);
      hub->persistDataComesFromHubStoreInBackupDBIsUserTemporary(*stub, true, true, userIsTemp);
      continue;
    }
    auto rating = ORVHubRatingRecord::initRecommendationWithHubMabObj(
        ORVHubObject::cNumber(syncMember(entry, "mapobjId")),
        ORVHubObject::cNumber(syncMember(entry, "authorId")),
        ORVHubObject::cStr(syncMember(entry, "message"), ORVHubObject::kMaxRatingTextLength),
        ORVHubObject::cNumber(syncMember(entry, "rating")), syncRealOf(syncMember(entry, "date")),
        syncRealOf(syncMember(entry, "price")));
    if (!rating) continue;
    rating->setPersisted(true);
    rating->setHubID(hubId);
    // Without a number here the entry is no agreement, and the field stays as the factory left it.
    if (const auto agreed = ORVHubObject::cNumber(syncMember(entry, "recommendationId"))) {
      rating->setRecommendationID(agreed);
    }
    rating->setLanguageDetected(
        ORVHubObject::cStr(syncMember(entry, "language"), ORVHubObject::kMaxNameLength));
    rating->setDirectRecommendation(syncFlagIsTrue(entry, "directRec"));
    // With "deleted": true the state is 2; with "deleted": 1 or no such key it is 0.
    rating->setStateWithoutWrite(syncFlagIsTrue(entry, "deleted") ? kSyncStateDeleted
                                                                  : kSyncStateInSync);
    // The author was set from the Hub's authorId above, so the exchange for the local user id has
    // to come before the write.
    rating->changeHubIDToLocalID();
    hub->persistDataComesFromHubStoreInBackupDBIsUserTemporary(*rating, true, true, userIsTemp);
    // Acknowledgements leave the loop earlier, so a batch made up of them alone answers false.
    fullRatingWritten = true;
  }
  return fullRatingWritten;
}

void ORVHubRecommendationSync::setRecommendationToUnchanged(
    const std::vector<ORVHubSyncRating>& ratings) {
  const auto hub = ORVHubPersistController::sharedInstance();
  bool deleted = false;
  for (const ORVHubSyncRating& rating : ratings) {
    if (!rating.id) continue;
    // currentState is the state the rating had when it was pushed, while persistState in the
    // statements is the row's state now. A rating pushed in another state and since deleted
    // locally has persistState 2: the update passes over it, and pushList, which reads
    // persistState > 0, finds it again.
    if (rating.currentState == kSyncStateDeleted) {
      // Only a row still deleted is removed: one the Hub's reply rewrote
      // meanwhile is the Hub's now.
      if (hub->executeUpdateWithArgs("Delete from Recommendation where r_id=? and persistState=?",
                                     {*rating.id, kSyncStateDeleted})) {
        deleted = true;
      }
    } else if (!hub->executeUpdateWithArgs(
                   "update Recommendation set persistState=? where r_id=? and persistState!=?",
                   {kSyncStateInSync, *rating.id, kSyncStateDeleted})) {
      base::logWarning(kRatingSyncLog) << "rating " << *rating.id << " could not be marked in sync";
    }
  }
  if (deleted) base::NotificationCenter::defaultCenter().post("recChangeBackend");
}
