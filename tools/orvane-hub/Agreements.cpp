/*
 * Records or revokes the active user's agreement with a rating and prints the matching rows before
 * and after. The command names a local row, which is resolved to the Hub id that agreements refer
 * to. Ratings and agreements share the Recommendation table, an agreement pointing to its rating
 * through recommendationID. The facade makes the change, but the exit code comes from reading the
 * rows again.
 */
#include "orvane-hub/Agreements.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Database.h"
#include "ratings/ORVHubRatingAgreement.h"
#include "ratings/ORVHubRatingRecord.h"

namespace orvhubtool {
namespace {

// Zero, negative numbers and text that is no whole number all give no id.
std::optional<std::int64_t> agreementRatingId(const std::string& text) {
  const auto value = base::CommandLine::parseWholeNumber(text);
  return value && *value > 0 ? value : std::nullopt;
}

std::string agreementColumn(const base::ResultSet& row, const char* name) {
  return row.getText(name).value_or("-");
}

// Prints, under `heading`, the user's agreement rows with the rating of Hub
// id `agreed`; answers whether one is not revoked.
bool printUsersAgreementRows(const char* heading, std::int64_t agreed,
                             std::optional<std::int64_t> author) {
  std::printf("%s\n", heading);
  bool live = false;
  bool any = false;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // `is` is used for the author because `=` never matches null in SQL, while `is` does.
    auto rows = db.query(
        "select r_id, hub_id, mapobj_id, persistState from Recommendation where "
        "recommendationID=? and author_id is ? order by r_id",
        {agreed, author});
    while (rows.next()) {
      std::printf("agreement with rating %lld: row %s, Hub id %s, place %s, state %s\n",
                  static_cast<long long>(agreed), agreementColumn(rows, "r_id").c_str(),
                  agreementColumn(rows, "hub_id").c_str(),
                  agreementColumn(rows, "mapobj_id").c_str(),
                  agreementColumn(rows, "persistState").c_str());
      // State 2 is the revoked one. Such rows are still printed, but a single row in another state
      // makes the answer true: states 2 and 0 give true, 2 alone or no row gives false.
      live = live || rows.int64Value("persistState") != 2;
      any = true;
    }
  });
  if (!any) std::printf("no agreement with rating %lld\n", static_cast<long long>(agreed));
  return live;
}

}  // namespace

bool isAgreementsCommand(const std::vector<std::string>& words) {
  return !words.empty() && (words[0] == "agree" || words[0] == "revoke");
}

bool agreementsCommandWellFormed(const std::vector<std::string>& words, const base::CommandLine&) {
  return words.size() == 2 && agreementRatingId(words[1]).has_value();
}

int runAgreementsCommand(const std::vector<std::string>& words, const base::CommandLine&) {
  const bool agree = words[0] == "agree";
  // Dereferenced without a test, so agreementsCommandWellFormed must have accepted the words
  // first.
  const std::int64_t localId = *agreementRatingId(words[1]);
  const auto hub = ORVHubPersistController::sharedInstance();
  bool stored = false;
  hub->inDatabase([&](base::Database& db) {
    // The row is looked up first because the record below is built from the bare id, which says
    // nothing about whether the row exists.
    stored = db.queryInt64("select r_id from Recommendation where r_id=?", {localId}).has_value();
  });
  if (!stored) {
    std::fprintf(stderr, "orvane-hub: there is no rating %lld\n", static_cast<long long>(localId));
    return 1;
  }
  auto rating = ORVHubRatingRecord::initPrivate();
  rating->setId(localId);
  // Only the id was set by hand; this fills in the stored fields, so it must precede the reads
  // below.
  hub->refresh(*rating);
  // A row that is itself an agreement leads to the rating it agrees with: recommendationID 70 and
  // Hub id 90 give 70. A plain rating has no recommendationID and gives its own Hub id.
  const auto agreed = rating->recommendationID() ? rating->recommendationID() : rating->hubID();
  if (!agreed) {
    std::fprintf(stderr, "orvane-hub: rating %lld has no Hub id yet; nothing is stored\n",
                 static_cast<long long>(localId));
    return 1;
  }
  const auto facade = ORVHubObjectController::sharedInstance();
  const auto user = facade->activeUser();
  if (!user) {
    std::fprintf(stderr, "orvane-hub: there is no active user\n");
    return 1;
  }
  const bool heldBefore = printUsersAgreementRows("before:", *agreed, user->id());
  // Only a revocation needs a live agreement; agreeing goes ahead even if one is already held.
  if (!agree && !heldBefore) {
    std::fprintf(stderr, "orvane-hub: no agreement with rating %lld to revoke\n",
                 static_cast<long long>(*agreed));
    return 1;
  }
  // Installed once all checks have passed and before either facade call.
  ORVHubObjectController::setRatingAgreement(std::make_shared<ORVHubRatingAgreementService>());
  if (agree) {
    facade->agreeRecommendation(rating);
  } else {
    facade->unagreeRecommendation(rating);
  }
  const bool heldAfter = printUsersAgreementRows(
      agree ? "after the agreement:" : "after the revocation:", *agreed, user->id());
  std::printf("ratings of the user: %lld\n", static_cast<long long>(user->numberRatings()));
  // Success means the rows match the command: a live one after agree, none after revoke.
  return heldAfter == agree ? 0 : 1;
}

}  // namespace orvhubtool
