#pragma once

#include <memory>

class ORVHubUser;
class ORVRatingRecord;

// What the data facade does with another user's rating: agree with it and
// revoke the agreement. The ratings module implements it; until it is
// installed (ORVHubObjectController::setRatingAgreement) nothing is stored and
// the first use is logged. Threads: the caller's; it enters the Hub queue.
class ORVHubRatingAgreement {
 public:
  virtual ~ORVHubRatingAgreement() = default;
  // Stores an agreement of the active user with `rating`, counts one more
  // rating of the user, posts "recChangeBackend" and asks for a push.
  virtual void agreeRecommendation(const std::shared_ptr<ORVRatingRecord>& rating) = 0;
  // Marks the agreement with `rating` revoked, counts one rating less (never
  // below 0), posts "recChangeBackend" and asks for a push.
  virtual void unagreeRecommendation(const std::shared_ptr<ORVRatingRecord>& rating) = 0;
};

// Abuse reports of a rating or a user, stored and sent with the next sync.
// The accounts module implements it; until it is installed
// (ORVHubObjectController::setAbuseReporting) nothing is stored and the first
// use is logged. Threads: the caller's; it enters the Hub queue.
class ORVHubAbuseReporting {
 public:
  virtual ~ORVHubAbuseReporting() = default;
  // Stores a report of type 1 for the rating's local id and asks for a push.
  virtual void reportAbuseRecommendation(const ORVRatingRecord& rating) = 0;
  // Stores a report of type 3 for the user's local id and asks for a push.
  virtual void reportAbuseUser(const ORVHubUser& user) = 0;
};
