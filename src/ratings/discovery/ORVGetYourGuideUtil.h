#pragma once

#include <memory>
#include <optional>
#include <string>

class ORVMap;

// The tours partner's page for a city map, as the hotel booking module
// answers it; until one is installed there is none. Main thread.
class ORVGetYourGuideUtil {
 public:
  virtual ~ORVGetYourGuideUtil() = default;

  // The partner's link for the map, naming the screen that refers to it
  // (`referrer`, e.g. "topplaces"); nothing when there is none.
  virtual std::optional<std::string> gygURLForMapWithReferringViewIdent(
      const ORVMap& map, const std::string& referrer);
  // Whether the partner is configured; without one its row is not shown.
  virtual bool hasPartner();

  // The installed one, or one that answers nothing.
  static std::shared_ptr<ORVGetYourGuideUtil> current();
  static void install(std::shared_ptr<ORVGetYourGuideUtil> util);
};
