#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVHubRecord.h"

class ORVHubUserRecord;

// One rating of a place; the ratings subsystem implements it on its Hub record.
class ORVRatingRecord : public ORVHubRecord {
 public:
  // The Hub server's id; nothing until the server assigned one.
  virtual std::optional<std::int64_t> hubID() const = 0;
  // The rating's author; null when the Hub database holds no usable row for
  // the author (a temporary user).
  virtual std::shared_ptr<ORVHubUserRecord> author() const = 0;
  // The language code of the rating's text.
  virtual void setLanguageDetected(std::optional<std::string> language) = 0;
  // Marks a rating sent to chosen recipients.
  virtual void setDirectRecommendation(bool direct) = 0;
};

using ORVRatingList = std::vector<std::shared_ptr<ORVRatingRecord>>;
