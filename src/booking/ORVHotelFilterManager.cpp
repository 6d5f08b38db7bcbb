/*
 * Turns the hotel filter chips into labels, images and hotel lists, all keyed by one integer type.
 * The group flags of a search result decide which chips are built; each chip carries its type, and
 * that type later picks the matching group from the booking manager. Nothing is stored here, so a
 * chip shows the groups of whatever result the manager holds when it is applied. A new type needs
 * a case in each switch and an entry in the chip order.
 */
#include "booking/ORVHotelFilterManager.h"

#include "booking/ORVHotelBookingSearchManager.h"
#include "guide/ORVHotelFilter.h"
#include "platform/ui/ImageNamed.h"
#include "shell/ORVLocalization.h"

std::optional<std::string> ORVHotelFilterManager::nameForFilterType(std::int32_t type) {
  switch (type) {
    case kTopRated:
      return ORVLocalization::localizedString("Top rated");
    case kExpensive:
      return ORVLocalization::localizedString("Expensive");
    case kMiddle:
      return ORVLocalization::localizedString("Middle");
    case kBudget:
      return ORVLocalization::localizedString("Budget");
    case kThreeStars:
    case kFourStars:
    case kFiveStars:
    case kSixStars:
    case kSevenStars:
      // The star count is the type less two, so type 7 gives "5 " followed by the localised word.
      return std::to_string(type - 2) + " " + ORVLocalization::localizedString("Stars");
    default:
      return std::nullopt;
  }
}

std::optional<std::string> ORVHotelFilterManager::imageNameForFilterType(std::int32_t type) {
  switch (type) {
    case kTopRated:
      return "TopRated2";
    case kExpensive:
      return "3Dollar";
    case kMiddle:
      return "2Dollar";
    case kBudget:
      return "1Dollar";
    case kThreeStars:
      return "3Stars";
    case kFourStars:
      return "4Stars";
    // Five to seven stars share one image, so the label is what tells these chips apart.
    case kFiveStars:
    case kSixStars:
    case kSevenStars:
      return "5Stars";
    default:
      return std::nullopt;
  }
}

ui::Image ORVHotelFilterManager::imageForFilterType(std::int32_t type) {
  const auto name = imageNameForFilterType(type);
  return name ? ui::imageNamed(*name) : ui::Image();
}

std::shared_ptr<ORVHotelFilter> ORVHotelFilterManager::filterWithType(std::int32_t type) {
  auto filter = std::make_shared<ORVHotelFilter>();
  // An unknown type still yields a filter object, not null: the empty name stands in for the
  // missing one and the type is kept as given.
  filter->name = nameForFilterType(type).value_or("");
  filter->image = imageForFilterType(type);
  filter->type = type;
  return filter;
}

std::vector<std::shared_ptr<ORVHotelFilter>> ORVHotelFilterManager::hotelFiltersForDataSet(
    const ORVHotelGroupFlags& flags) {
  // The order of this array is the order of the chips. With the top rated, budget and four star
  // flags set, the types come out as 1, 4, 6.
  const std::pair<bool, std::int32_t> order[] = {
      {flags.hasTopRatedHotels, kTopRated},         {flags.hasExpensiveHotels, kExpensive},
      {flags.hasMiddlePriceHotels, kMiddle},        {flags.hasBudgetHotels, kBudget},
      {flags.hasSevenStarHotels, kSevenStars},      {flags.hasSixStarHotels, kSixStars},
      {flags.hasFiveStarHotels, kFiveStars},        {flags.hasFourStarHotels, kFourStars},
      {flags.hasThreeOrLessStarHotels, kThreeStars}};
  std::vector<std::shared_ptr<ORVHotelFilter>> filters;
  for (const auto& [set, type] : order) {
    if (set) filters.push_back(filterWithType(type));
  }
  return filters;
}

ORVHotelFilterManager::Places ORVHotelFilterManager::filterHotelsInDataSet(
    ORVHotelBookingSearchManager& manager, const Places& places, const ORVHotelFilter* filter) {
  // A null filter counts as type 0, which no chip uses, so it reaches the default along with
  // unknown types.
  switch (filter ? filter->type : 0) {
    case kTopRated:
      return manager.topRatedHotels();
    case kExpensive:
      return manager.expensiveHotels();
    case kMiddle:
      return manager.middlePriceHotels();
    case kBudget:
      return manager.budgetHotels();
    case kThreeStars:
      return manager.threeOrLessStarHotels();
    case kFourStars:
      return manager.fourStarHotels();
    case kFiveStars:
      return manager.fiveStarHotels();
    case kSixStars:
      return manager.sixStarHotels();
    case kSevenStars:
      return manager.sevenStarHotels();
    default:
      return ORVHotelBookingSearchManager::sortHotelsByName(places);
  }
}
