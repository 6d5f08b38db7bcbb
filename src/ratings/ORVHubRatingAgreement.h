#pragma once

#include <memory>

#include "hub/ORVHubRatingActions.h"

class ORVRatingRecord;

// The active user's agreements with other users' ratings, as the data facade
// hands them on (ORVHubObjectController::agreeRecommendation and
// unagreeRecommendation). An agreement is a rating row of the active user
// that names the Hub id of the rating agreed with; the sync pushes it.
//
// Installed with
//   ORVHubObjectController::setRatingAgreement(
//       std::make_shared<ORVHubRatingAgreementService>());
// it keeps no state.
//
// A rating known to the Hub by no id (a city's featured rating, an own
// rating the Hub has not acknowledged yet) cannot be agreed with: nothing is
// stored and the attempt is logged. A revoke finds the agreement row first;
// without one nothing is stored and the user's rating count stays.
//
// Threads: the caller's (the screens call on the main thread); each step
// enters the Hub database queue, so never on it. "recChangeBackend" is posted
// on the calling thread.
class ORVHubRatingAgreementService final : public ORVHubRatingAgreement {
 public:
  // Stores the active user's agreement with `rating` (state 1, or the row of
  // an earlier agreement with it updated), counts one more rating of the
  // user, posts "recChangeBackend" and asks the sync thread for a push.
  void agreeRecommendation(const std::shared_ptr<ORVRatingRecord>& rating) override;
  // Marks the active user's agreement with `rating` revoked (state 2), counts
  // one rating less (never below 0), posts "recChangeBackend" and asks for a
  // push.
  void unagreeRecommendation(const std::shared_ptr<ORVRatingRecord>& rating) override;
};
