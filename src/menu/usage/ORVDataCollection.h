#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "hub/ORVHubObject.h"
#include "menu/usage/ORVDataCollectionSerializer.h"

class ORVGenericMapObject;

// The base of the usage records that screens write when the user opens a
// place or a rating (MDC and RDC of the Hub database): the time of the tap
// and the distance from the user's position to the place. The records wait
// in the Hub database until the usage upload sends them.
//
// Threads: built on the main thread, written on a background thread through
// the Hub database queue (ORVHubPersistController::persistAsync), read back
// on the queue; not changed after it was built or read.
class ORVDataCollection : public ORVHubObject, public ORVDataCollectionSerializer {
 public:
  // tappedTimeStamp = now (seconds since 1970 with fraction).
  ORVDataCollection();

  // Metres from the position to the place when tapped; none without a
  // position; 1e8 for a place without a location.
  const std::optional<double>& distance() const { return distance_; }
  void setDistance(std::optional<double> metres) { distance_ = metres; }
  double tappedTimeStamp() const { return tappedTimeStamp_; }

  // The place's distance from the current position when the location
  // service has one; otherwise the distance stays none. Main thread.
  void setDistanceForMapObject(const ORVGenericMapObject& place);

  // The base has no upload form.
  std::optional<std::string> serializeObject() override;

 protected:
  // A value of an upload form: null, an integer, a floating-point number
  // (written "%.17g"; not finite: null) or a string.
  using UploadValue = std::variant<std::monostate, std::int64_t, double, std::string>;
  // A JSON object of `members` in their order.
  static std::string uploadObject(const std::vector<std::pair<std::string, UploadValue>>& members);

  void setTappedTimeStamp(double seconds) { tappedTimeStamp_ = seconds; }

 private:
  std::optional<double> distance_;
  double tappedTimeStamp_ = 0;
};
