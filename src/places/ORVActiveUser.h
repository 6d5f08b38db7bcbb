#pragma once

#include <cstdint>

#include "places/ORVHubUserRecord.h"

// What the place model reads and writes of the active Hub user (the
// signed-in or local user); the accounts subsystem implements it.
class ORVActiveUser : public ORVHubUserRecord {
 public:
  // True on a fresh install while the user is not yet an established Hub
  // user and no personal list exists.
  virtual bool isNewUser() const = 0;
  // The count of the user's ratings (0 when unknown).
  virtual std::int64_t numberRatings() const = 0;
  virtual void setNumberRatings(std::int64_t count) = 0;
};
