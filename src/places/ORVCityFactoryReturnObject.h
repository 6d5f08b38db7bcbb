#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class ORVMapObject;

// The places of one city of a query result, with the number of their ratings.
class ORVCityFactoryReturnObject {
 public:
  std::vector<std::shared_ptr<ORVMapObject>>& mapObjects() { return mapObjects_; }
  const std::vector<std::shared_ptr<ORVMapObject>>& mapObjects() const { return mapObjects_; }
  std::int64_t numberOfRatings() const { return numberOfRatings_; }
  void setNumberOfRatings(std::int64_t count) { numberOfRatings_ = count; }

 private:
  std::vector<std::shared_ptr<ORVMapObject>> mapObjects_;
  std::int64_t numberOfRatings_ = 0;
};
