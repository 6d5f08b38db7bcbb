#pragma once

#include <memory>
#include <optional>
#include <string>

#include "guide/ORVGuideStructure.h"

class ORVHubUserRecord;

// The places one Hub user rated, asked of the SQL engine on every map (the
// index engine does not answer it); with a location text only the rated
// places carrying that location description. Without a user it loads
// nothing.
class ORVGuideStructureUserRatings : public ORVGuideStructure {
 public:
  ORVGuideStructureUserRatings(std::string name, std::shared_ptr<ORVHubUserRecord> user,
                               std::optional<std::string> location);

  const std::shared_ptr<ORVHubUserRecord>& user() const { return user_; }
  void setUser(std::shared_ptr<ORVHubUserRecord> user) { user_ = std::move(user); }
  const std::optional<std::string>& location() const { return location_; }
  void setLocation(std::optional<std::string> location) { location_ = std::move(location); }

  Result mapObjectFactoryObj() override;
  void releaseCaches() override;
  std::string guideStructureScreenDescriptor() const override;

 private:
  std::shared_ptr<ORVHubUserRecord> user_;
  std::optional<std::string> location_;
};
