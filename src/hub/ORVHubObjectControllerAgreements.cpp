// The data facade's agreements with ratings and its abuse reports of ratings
// and users, handed to the services the ratings and accounts modules install.
#include <atomic>
#include <utility>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubRatingActions.h"
#include "hub/ORVHubUser.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"

namespace {

// Forwards agreements with ratings and abuse reports to two services that other modules install at
// run time. The setters fill one process-wide slot per service, and the four calls look into their
// slot each time, so a service installed later serves the calls that follow. With an empty slot
// the call is dropped, not queued, and a log line tells of it.
constexpr const char* kAgreementsLog = "hub";

// Being a function-local static, the slot is built on first use, so a module may install its
// service even during static initialisation.
base::InstalledService<ORVHubRatingAgreement>& agreementSlot() {
  static base::InstalledService<ORVHubRatingAgreement> slot;
  return slot;
}

base::InstalledService<ORVHubAbuseReporting>& reportingSlot() {
  static base::InstalledService<ORVHubAbuseReporting> slot;
  return slot;
}

// The exchange sets the flag and returns its old value in one step, so when several threads arrive
// together only the first one logs.
void logMissing(std::atomic<bool>& logged, const char* what) {
  if (!logged.exchange(true)) {
    base::logInfo(kAgreementsLog) << what << " is not installed; nothing is stored";
  }
}

}  // namespace

void ORVHubObjectController::setRatingAgreement(std::shared_ptr<ORVHubRatingAgreement> service) {
  agreementSlot().install(std::move(service));
}

void ORVHubObjectController::setAbuseReporting(std::shared_ptr<ORVHubAbuseReporting> service) {
  reportingSlot().install(std::move(service));
}

void ORVHubObjectController::agreeRecommendation(const std::shared_ptr<ORVRatingRecord>& rating) {
  // The flag belongs to this method alone: a missing agreement service is logged once here and
  // once more by unagreeRecommendation.
  static std::atomic<bool> logged{false};
  if (const auto service = agreementSlot().get()) {
    service->agreeRecommendation(rating);
  } else {
    logMissing(logged, "the agreement with ratings");
  }
}

void ORVHubObjectController::unagreeRecommendation(const std::shared_ptr<ORVRatingRecord>& rating) {
  static std::atomic<bool> logged{false};
  if (const auto service = agreementSlot().get()) {
    service->unagreeRecommendation(rating);
  } else {
    logMissing(logged, "the agreement with ratings");
  }
}

void ORVHubObjectController::reportAbuseRecommendation(const ORVRatingRecord& rating) {
  static std::atomic<bool> logged{false};
  if (const auto service = reportingSlot().get()) {
    service->reportAbuseRecommendation(rating);
  } else {
    logMissing(logged, "the abuse reports");
  }
}

void ORVHubObjectController::reportAbuseUser(const ORVHubUser& user) {
  static std::atomic<bool> logged{false};
  if (const auto service = reportingSlot().get()) {
    service->reportAbuseUser(user);
  } else {
    logMissing(logged, "the abuse reports");
  }
}
