/*
 * Keeps one tap on a rating as a row and later turns that row into upload JSON. A record starts
 * from a rating's local id or from a stored row, and only the local id is saved with it.
 * serializeObject swaps that id for the Hub id at upload time, through a lookup source shared by
 * all records. A rating that gains its Hub id after the tap can therefore still be uploaded with
 * it.
 */
#include "menu/usage/ORVDataCollectionRecommendation.h"

#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPersistID.h"
#include "hub/ORVHubUsageRecording.h"
#include "menu/usage/ORVRatingHubIDs.h"
#include "platform/base/Database.h"
#include "platform/base/InstalledService.h"

namespace {

// Until the ratings subsystem installs its records: the row's Hub id.
class RecommendationTable final : public ORVRatingHubIDs {
 public:
  std::optional<std::int64_t> hubIDForRatingLocalID(std::int64_t localID) override {
    std::optional<std::int64_t> hubID;
    // The lambda fills a local variable by reference, so the result depends on inDatabase having
    // run it before returning.
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto rows = db.query("select hub_id from Recommendation where r_id=?", {localID});
      if (rows.next()) hubID = rows.getInt64(0);
    });
    return hubID;
  }
};

base::InstalledService<ORVRatingHubIDs> installedSource;

std::shared_ptr<ORVRatingHubIDs> ratingHubIDs() {
  return installedSource.getOrInstall([] { return std::make_shared<RecommendationTable>(); });
}

}  // namespace

ORVDataCollectionRecommendation::ORVDataCollectionRecommendation() = default;

void ORVDataCollectionRecommendation::setRatingHubIDs(std::shared_ptr<ORVRatingHubIDs> source) {
  installedSource.install(std::move(source));
}

std::shared_ptr<ORVDataCollectionRecommendation>
ORVDataCollectionRecommendation::initWithRecommendation(const ORVHubPersistID& rating) {
  auto tap = std::make_shared<ORVDataCollectionRecommendation>();
  tap->ratingLocalID_ = rating.id();
  return tap;
}

std::shared_ptr<ORVDataCollectionRecommendation> ORVDataCollectionRecommendation::initWithResultSet(
    const base::ResultSet& row) {
  auto tap = std::make_shared<ORVDataCollectionRecommendation>();
  tap->setValuesFromResultSet(row);
  return tap;
}

// Ignores the delete mode and the last command: while recording is enabled, each call issues the
// same insert, with state 1 whatever the record's current state is.
int ORVDataCollectionRecommendation::persistDeleteModeLastDBCommand(base::Database& db, bool, int) {
  if (!ORVHubUsageRecording::isEnabled()) return kPersistFailed;  // not recorded
  const bool ok =
      db.update("insert or replace into RDC (rid, d, t, ts, persistState   )  values (?,?,?,?,?)",
                {ratingLocalID_, distance(), type_, tappedTimeStamp(), 1});
  return ok ? kPersistInserted : kPersistFailed;
}

void ORVDataCollectionRecommendation::setValuesFromResultSet(const base::ResultSet& row) {
  setPersisted(true);
  ratingLocalID_ = row.getInt64("rid");
  type_ = static_cast<std::int32_t>(row.int64Value("t"));
  setDistance(row.getDouble("d"));
  setTappedTimeStamp(row.doubleValue("ts"));
  setCurrentState(static_cast<std::int32_t>(row.int64Value("persistState")));
  setPersisted(false);
}

std::optional<std::string> ORVDataCollectionRecommendation::serializeObject() {
  std::vector<std::pair<std::string, UploadValue>> members = {{"tt", tappedTimeStamp()}};
  // A record without a local id skips the lookup and ends up like a rating without a Hub id: only
  // the time is uploaded.
  const auto hubID =
      ratingLocalID_ ? ratingHubIDs()->hubIDForRatingLocalID(*ratingLocalID_) : std::nullopt;
  if (hubID) {
    members.emplace_back("r", *hubID);
    members.emplace_back("s", distance() ? UploadValue(*distance()) : UploadValue(std::string()));
  }
  return uploadObject(members);
}
