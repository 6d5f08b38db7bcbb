#pragma once

#include <memory>
#include <string>

#include "guide/ORVGuideStructure.h"
#include "places/ORVMapObjectFactoryReturnObject.h"

// The places one user rated in one city, given whole by its creator; no
// query. Narrowed by type, it keeps the places whose root category is any
// of the type ids. Its result's authors are the one user.
class ORVGuideStructureCityRatings : public ORVGuideStructure {
 public:
  ORVGuideStructureCityRatings(ORVPlaceList ratingsForCity, std::string name,
                               std::shared_ptr<ORVHubUserRecord> user);

  const ORVPlaceList& ratingsForCity() const { return ratingsForCity_; }
  void setRatingsForCity(ORVPlaceList places) { ratingsForCity_ = std::move(places); }
  const std::shared_ptr<ORVHubUserRecord>& user() const { return user_; }
  void setUser(std::shared_ptr<ORVHubUserRecord> user) { user_ = std::move(user); }

  Result mapObjectFactoryObj() override;
  // Orders the loaded places by distance, nearest first (the argument is not
  // used).
  void loadMapObjectsForLocation(const device::Location& location) override;
  void releaseCaches() override;
  std::string guideStructureScreenDescriptor() const override;

 private:
  ORVPlaceList ratingsForCity_;
  std::shared_ptr<ORVHubUserRecord> user_;
};
