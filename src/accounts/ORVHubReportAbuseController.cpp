/*
 * Queues abuse reports locally and delivers them during a sync. The reporting service stores a
 * pending row and asks for a push; the sync step then loads the pending rows, posts those whose
 * object has a Hub id and remembers them in a process-wide list. The marking step empties that
 * list and updates the rows, so it must follow the sending step. Because the rows stay pending
 * until then, a failed sync loses no report.
 */
#include "accounts/ORVHubReportAbuseController.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "accounts/ORVHubReportAbuse.h"
#include "accounts/ORVHubReportAbuseList.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPersistID.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVRatingRecord.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"

namespace {

constexpr const char* kReportsLog = "hub";

// The reports the last sync step sent, all accepted; empty after a refusal.
struct SentReports {
  base::Mutex mutex;
  std::vector<std::shared_ptr<ORVHubReportAbuse>> reports ORV_GUARDED_BY(mutex);
};

SentReports& sentReports() {
  // One instance for the process, made on first use, links the two static sync steps, which pass
  // nothing to each other directly.
  static SentReports sent;
  return sent;
}

void storeReport(const std::shared_ptr<ORVHubReportAbuse>& report) {
  // The row is stored before the push is asked for, so that the sync it starts can find the
  // report.
  ORVHubPersistController::sharedInstance()->persist(*report);
  ORVHubSyncPolicyController::forcedAsyncPushToHub();
}

}  // namespace

ORVHubResponse ORVHubReportAbuseController::reportAbuse(std::int32_t type, std::int64_t hubId) {
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath("report"));
  request.body = nlohmann::json{{"type", type}, {"id", hubId}}.dump();
  ORVHubResponse response = ORVHubObjectController::sendRequest(request);
  // The Hub's refusal of a report names no code, only its message.
  if (!response.success() && response.errorCode() != ORVHubResponse::kTransportErrorCode) {
    // The transport code is left in place, so a caller can still tell an unreachable Hub from a
    // refusal.
    response.setErrorCode(std::nullopt);
  }
  return response;
}

// Suppose three reports go out: the first is accepted, the second refused by the Hub, the third
// hits a time-out. The second is marked sent at once, the result is false, and the first and third
// stay pending, so the first is posted again with the next sync.
bool ORVHubReportAbuseController::reportAbuse(const ORVHubReportAbuseList& list) {
  for (const auto& report : list.result()) {
    const auto hubId = report->hubID();
    if (!hubId) continue;
    const ORVHubResponse response = reportAbuse(report->type(), *hubId);
    if (response.success()) continue;
    if (response.refusedByHub()) {
      // The Hub will refuse it every time: it is set aside, so that the
      // reports and changes after it still reach the Hub.
      base::logWarning(kReportsLog)
          << "the Hub refused the abuse report of object " << *hubId << " (type " << report->type()
          << "): " << response.description() << "; it is set aside";
      // Written at once instead of being left to the later marking step, which has nothing to mark
      // if a following report fails.
      setAbusesToUnchanged({report});
      continue;
    }
    base::logWarning(kReportsLog) << "abuse report not accepted (" << response.description()
                                  << "); the pending reports go again with the next sync";
    return false;
  }
  return true;
}

std::optional<bool> ORVHubReportAbuseController::reportAbuse() {
  auto& sent = sentReports();
  {
    base::LockGuard lock(sent.mutex);
    // Emptied before anything can return early, so that a step with no reports or a failed one
    // leaves no earlier reports to be marked.
    sent.reports.clear();
  }
  ORVHubReportAbuseList list;
  ORVHubPersistController::sharedInstance()->refresh(list);
  if (list.result().empty()) return std::nullopt;

  std::vector<std::shared_ptr<ORVHubReportAbuse>> withHubId;
  for (const auto& report : list.result()) {
    if (report->hubID()) {
      // Collected separately because the sending skips reports without a Hub id, and those must
      // not be marked as sent.
      withHubId.push_back(report);
    } else {
      base::logInfo(kReportsLog) << "an abuse report waits until its object has a Hub id";
    }
  }
  // When every pending report still waits for a Hub id, nothing is posted and the step ends as
  // true with an empty list.
  if (!reportAbuse(list)) return false;
  base::LockGuard lock(sent.mutex);
  sent.reports = std::move(withHubId);
  return true;
}

void ORVHubReportAbuseController::setAbusesToUnchanged() {
  std::vector<std::shared_ptr<ORVHubReportAbuse>> reports;
  {
    auto& sent = sentReports();
    base::LockGuard lock(sent.mutex);
    // The swap empties the shared list under the lock, and the database updates then run without
    // holding it.
    reports.swap(sent.reports);
  }
  setAbusesToUnchanged(reports);
}

void ORVHubReportAbuseController::setAbusesToUnchanged(
    const std::vector<std::shared_ptr<ORVHubReportAbuse>>& reports) {
  const auto hub = ORVHubPersistController::sharedInstance();
  for (const auto& report : reports) {
    const auto id = report->id();
    if (!id) continue;
    // The type belongs in the condition because a rating and a user may both have local id 5. A
    // report already set aside is in state 0, so the update passes over it.
    hub->executeUpdateWithArgs(
        "update reportAbuse set persistState=? where ra_id=? and type=? and persistState=?",
        {ORVHubRecord::kStateInSync, *id, static_cast<std::int64_t>(report->type()),
         ORVHubRecord::kStateNew});
  }
}

void ORVHubAbuseReportingService::install() {
  ORVHubObjectController::setAbuseReporting(std::make_shared<ORVHubAbuseReportingService>());
}

void ORVHubAbuseReportingService::reportAbuseRecommendation(const ORVRatingRecord& rating) {
  // The rating's record keeps its local id beside the rating interface.
  const auto* stored = dynamic_cast<const ORVHubPersistID*>(&rating);
  // The pointer cast gives null for a rating that keeps no local id, so that case and a missing id
  // end in the same warning.
  const auto id = stored ? stored->id() : std::nullopt;
  if (!id) {
    base::logWarning(kReportsLog) << "a rating that is not stored cannot be reported";
    return;
  }
  storeReport(ORVHubReportAbuse::initWithTypeObjID(ORVHubReportAbuse::kTypeRating, *id));
}

void ORVHubAbuseReportingService::reportAbuseUser(const ORVHubUser& user) {
  const auto id = user.id();
  if (!id) {
    base::logWarning(kReportsLog) << "a user who is not stored cannot be reported";
    return;
  }
  storeReport(ORVHubReportAbuse::initWithTypeObjID(ORVHubReportAbuse::kTypeUser, *id));
}
