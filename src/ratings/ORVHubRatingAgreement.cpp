#include "ratings/ORVHubRatingAgreement.h"

#include <cstdint>
#include <optional>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "ratings/ORVHubRatingRecord.h"

namespace {

constexpr const char* kAgreementLog = "ORVHubRatingAgreement";
constexpr std::int32_t kAgreementStateDeleted = 2;

// The Hub id an agreement with `rating` names: the rating an agreement
// itself agrees with, else the rating's own Hub id.
std::optional<std::int64_t> agreementTargetOf(const ORVHubRatingRecord& rating) {
  if (const auto root = rating.recommendationID()) return root;
  return rating.hubID();
}

// Whether the user holds a not revoked agreement with the rating of Hub id
// `agreed`. An author without local id matches rows without author.
bool holdsLiveAgreement(std::int64_t agreed, std::optional<std::int64_t> author) {
  bool found = false;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    found = db.queryInt64(
                  "select r_id from Recommendation where recommendationID=? and author_id is ? "
                  "and persistState!=? limit 1",
                  {agreed, author, kAgreementStateDeleted})
                .has_value();
  });
  return found;
}

// The rating as a record of this module, with the user who agrees; nothing
// (logged) when either is missing or the Hub knows the rating by no id.
struct AgreementRequest {
  std::shared_ptr<ORVHubRatingRecord> rating;
  std::shared_ptr<ORVHubUser> user;
  std::int64_t agreed = 0;
};

std::optional<AgreementRequest> agreementRequestFor(const std::shared_ptr<ORVRatingRecord>& rating,
                                                    const char* what) {
  auto record = std::dynamic_pointer_cast<ORVHubRatingRecord>(rating);
  if (!record) {
    base::logWarning(kAgreementLog) << what << ": not a rating of the Hub database";
    return std::nullopt;
  }
  const auto agreed = agreementTargetOf(*record);
  if (!agreed) {
    // An agreement without the Hub id of its rating would read as an own
    // rating of the place and be pushed as one.
    base::logWarning(kAgreementLog) << what << ": rating " << record->id().value_or(0)
                                    << " has no Hub id yet; nothing is stored";
    return std::nullopt;
  }
  auto user = ORVHubObjectController::sharedInstance()->activeUser();
  if (!user) {
    base::logWarning(kAgreementLog) << what << ": there is no active user";
    return std::nullopt;
  }
  return AgreementRequest{std::move(record), std::move(user), *agreed};
}

void announceAgreementChange() {
  base::NotificationCenter::defaultCenter().post("recChangeBackend");
  ORVHubSyncPolicyController::forcedAsyncPushToHub();
}

}  // namespace

void ORVHubRatingAgreementService::agreeRecommendation(
    const std::shared_ptr<ORVRatingRecord>& rating) {
  const auto agreement = agreementRequestFor(rating, "agreement");
  if (!agreement) return;
  auto record = ORVHubRatingRecord::initAgreeRecommendation(*agreement->rating);
  if (record) ORVHubPersistController::sharedInstance()->persist(*record);
  if (!record || !holdsLiveAgreement(agreement->agreed, agreement->user->id())) {
    base::logWarning(kAgreementLog)
        << "the agreement with rating " << agreement->agreed << " could not be stored";
    return;
  }
  const std::int64_t count = agreement->user->numberRatings() + 1;
  agreement->user->setNumberRatings(count < 0 ? 0 : count);
  announceAgreementChange();
}

void ORVHubRatingAgreementService::unagreeRecommendation(
    const std::shared_ptr<ORVRatingRecord>& rating) {
  const auto agreement = agreementRequestFor(rating, "revocation");
  if (!agreement) return;
  // Without an agreement there is nothing to revoke; a row stored anyway
  // would be pushed as a deletion and lower the count for nothing.
  if (!holdsLiveAgreement(agreement->agreed, agreement->user->id())) {
    base::logInfo(kAgreementLog) << "no agreement with rating " << agreement->agreed
                                 << " to revoke";
    return;
  }
  auto record = ORVHubRatingRecord::initUnAgreeRecommendation(*agreement->rating);
  if (!record) return;
  ORVHubPersistController::sharedInstance()->persist(*record);
  const std::int64_t count = agreement->user->numberRatings();
  agreement->user->setNumberRatings(count >= 1 ? count - 1 : 0);
  announceAgreementChange();
}
