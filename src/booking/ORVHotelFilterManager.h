#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Types.h"

struct ORVHotelFilter;
struct ORVHotelGroupFlags;
class ORVHotelBookingSearchManager;
class ORVMapObject;

// The hotel filter chips of the sort and filter bar. Types: 1 top rated,
// 2 expensive, 3 middle, 4 budget, 5 three stars or less, 6 to 9 four to
// seven stars; each names one group of the hotel booking manager.
class ORVHotelFilterManager {
 public:
  ORVHotelFilterManager() = delete;

  using Places = std::vector<std::shared_ptr<ORVMapObject>>;

  static constexpr std::int32_t kTopRated = 1;
  static constexpr std::int32_t kExpensive = 2;
  static constexpr std::int32_t kMiddle = 3;
  static constexpr std::int32_t kBudget = 4;
  static constexpr std::int32_t kThreeStars = 5;
  static constexpr std::int32_t kFourStars = 6;
  static constexpr std::int32_t kFiveStars = 7;
  static constexpr std::int32_t kSixStars = 8;
  static constexpr std::int32_t kSevenStars = 9;

  // A chip of that type with its name and image (none for another type).
  static std::shared_ptr<ORVHotelFilter> filterWithType(std::int32_t type);
  // The localised "Top rated", "Expensive", "Middle", "Budget", or "<n>
  // Stars" for types 5 to 9 (n = type - 2); nothing for another type.
  static std::optional<std::string> nameForFilterType(std::int32_t type);
  // The image of the application's images named "TopRated2", "3Dollar",
  // "2Dollar", "1Dollar", "3Stars", "4Stars", and "5Stars" for five to seven
  // stars; an empty image (and no name) for another type.
  static ui::Image imageForFilterType(std::int32_t type);
  static std::optional<std::string> imageNameForFilterType(std::int32_t type);

  // The chips a result offers: one per flag that is set, in the order top
  // rated, expensive, middle, budget, 7, 6, 5, 4 and 3 stars.
  static std::vector<std::shared_ptr<ORVHotelFilter>> hotelFiltersForDataSet(
      const ORVHotelGroupFlags& flags);
  // The manager's group of a chip of type 1 to 9 (`places` is not used);
  // without a filter, or for another type, `places` sorted by name.
  static Places filterHotelsInDataSet(ORVHotelBookingSearchManager& manager, const Places& places,
                                      const ORVHotelFilter* filter);
};
