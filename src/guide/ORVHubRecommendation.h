#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ORVHubUser;

// A rating of a place as the guide's lists read it: its value, text and
// author, and whether it agrees with another rating. The ratings module's
// rating records implement it beside ORVRatingRecord; a list finds it on a
// place's ratings with dynamic_cast. Main thread.
class ORVHubRecommendation {
 public:
  virtual ~ORVHubRecommendation() = default;
  // 0 heart, 1 like, 2 fair, 3 bad.
  virtual std::int64_t rating() const = 0;
  // The rating's text, or nothing.
  virtual std::optional<std::string> message() const = 0;
  // The author, or null when the Hub database has no usable row for them.
  virtual std::shared_ptr<ORVHubUser> listAuthor() const = 0;
  // The rating only agrees with another one (agreedToRecommendation).
  virtual bool agreedRecommendation() const = 0;
  // The rating agreed to, or null.
  virtual std::shared_ptr<ORVHubRecommendation> agreedToRecommendation() const = 0;
};
