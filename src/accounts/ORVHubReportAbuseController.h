#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "hub/ORVHubRatingActions.h"
#include "hub/ORVHubResponse.h"

class ORVHubReportAbuse;
class ORVHubReportAbuseList;

// Sends abuse reports to the Hub and gives the sync its report step.
//
// One report is a POST to "report" (the Hub's usual time-out of 10 s) with the
// body {"type": <1 rating, 2 place, 3 user>, "id": <the object's Hub id>},
// both JSON integers, the id 64 bits wide. The reply's "success" decides; a
// refusal carries the server's "errorMessage" and no code, a transport
// failure the code -5 and the transport's text. A report the Hub refuses
// for what it holds (ORVHubResponse::refusedByHub) is set aside: logged and
// marked sent, so that it never holds back the reports and syncs after it.
//
// The sync's step is reportAbuse() and, when the sync went well,
// setAbusesToUnchanged(): the first loads the pending reports with their Hub
// ids and sends those that have one, the second marks exactly the reports
// it sent. A report whose object has no Hub id yet is not sent, stays
// pending and does not fail the sync.
//
// Threads: the thread that runs the sync (one sync at a time); every call
// blocks on the request or the Hub database queue, never from inside it.
class ORVHubReportAbuseController {
 public:
  ORVHubReportAbuseController() = delete;

  // One report request for the object of Hub id `hubId`.
  static ORVHubResponse reportAbuse(std::int32_t type, std::int64_t hubId);
  // Sends the list's reports that have a Hub id, in order. A refused one is
  // set aside (its row marked sent) and the sending goes on; at the first
  // that fails otherwise (transport, server fault) it stops: false then;
  // true when every one sent was accepted or set aside (also when none was
  // sent). Changes no other row.
  static bool reportAbuse(const ORVHubReportAbuseList& list);

  // The sync's step: nothing when no report is pending; otherwise the outcome
  // of sending the pending ones (see above). Remembers the reports sent for
  // setAbusesToUnchanged().
  static std::optional<bool> reportAbuse();
  // Marks the reports the last reportAbuse() sent, when every one was
  // accepted, as sent (state 0), unless a row changed state meanwhile; then
  // forgets them.
  static void setAbusesToUnchanged();
  // Marks each report of `reports` as sent, one statement each: "update
  // reportAbuse set persistState=0 where ra_id=? and type=? and
  // persistState=1".
  static void setAbusesToUnchanged(const std::vector<std::shared_ptr<ORVHubReportAbuse>>& reports);
};

// The data facade's abuse reports of ratings and users
// (ORVHubObjectController::reportAbuseRecommendation / reportAbuseUser):
// each stores a pending report of the object's local id and asks for a push.
// An object without a local id is not reported (logged).
//
// Installed with ORVHubObjectController::setAbuseReporting; install() does
// that with a new one. Threads: the caller's; it enters the Hub queue.
class ORVHubAbuseReportingService final : public ORVHubAbuseReporting {
 public:
  static void install();

  void reportAbuseRecommendation(const ORVRatingRecord& rating) override;
  void reportAbuseUser(const ORVHubUser& user) override;
};
