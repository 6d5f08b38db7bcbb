// The groups of a hotel search's result (top rated, star classes, the three
// price tiers), the filter chips a result offers and what a chip shows, and
// the sorts by name, distance, popularity and price.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "booking/HotelTestSupport.h"
#include "booking/ORVHotelBookingSearchManager.h"
#include "booking/ORVHotelFilterManager.h"
#include "guide/ORVHotelFilter.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVMapObject.h"

namespace {

using bookingtest::hotel;
using bookingtest::names;
using bookingtest::reply;
using bookingtest::row;
using nlohmann::json;
using Places = ORVHotelBookingSearchManager::Places;

// Fixture that hands the manager a whole result in one call and flattens the offered filters into
// strings. A test can then state a result as pairs of hotel and price and compare chips by type,
// name and order at once.
class HotelGroupsTest : public bookingtest::HotelTest {
 protected:
  // A result of these hotels, each with a row of its price (hotels with a
  // negative price get no row).
  void result(const std::vector<std::pair<std::shared_ptr<ORVAddonPublicMapObject>, double>>&
                  hotelsAndPrices) {
    ORVPlaceList places;
    json rows = json::array();
    // Places and rows grow in the same loop, so a hotel without a row still belongs to the places.
    // That is how an unpriced hotel gets into a result.
    for (const auto& [place, price] : hotelsAndPrices) {
      places.push_back(place);
      // A price of 0 still makes a row; a negative price is what leaves the hotel unpriced.
      if (price >= 0) rows.push_back(row(place->orvaneId(), price));
    }
    // The reset comes before the new data because the manager keeps its groups until then, and a
    // second call in one test would otherwise meet the groups of the first. The places are set
    // before the parse, so the ids in the rows have hotels to meet.
    manager_->resetSearchParameters();
    setHotels(sqlMap_, std::move(places));
    manager_->parseSearchResultsFromHub(reply(rows));
  }
  static std::vector<std::string> chipNames(const ORVHotelGroupFlags& flags) {
    std::vector<std::string> list;
    for (const auto& filter : ORVHotelFilterManager::hotelFiltersForDataSet(flags)) {
      // Type and name go into one string, such as "1 Top rated", so a right name under a wrong
      // type number fails too.
      list.push_back(std::to_string(filter->type) + " " + filter->name);
    }
    return list;
  }
};

TEST_F(HotelGroupsTest, ThePriceTiersSplitTheResultAtFourAndNineTenths) {
  // The sizes for small results (budget, middle, expensive).
  struct Size {
    // The three tiers of a row add up to n: for 5 hotels, 2 + 2 + 1.
    std::size_t n, budget, middle, expensive;
  };
  // Written out by hand, so the sizes are also checked without the formulas used below.
  const Size table[] = {{1, 0, 0, 1}, {2, 0, 1, 1},  {3, 1, 1, 1},  {4, 1, 2, 1},
                        {5, 2, 2, 1}, {10, 4, 5, 1}, {11, 4, 5, 2}, {20, 8, 10, 2}};
  for (std::size_t n = 1; n <= 20; ++n) {
    SCOPED_TRACE("n = " + std::to_string(n));
    // Prices given in a shuffled order: hotel k costs 10 * ((k * 7) % n + 1).
    std::vector<std::pair<std::shared_ptr<ORVAddonPublicMapObject>, double>> hotels;
    for (std::size_t k = 0; k < n; ++k) {
      // For n = 10 the prices run 10, 80, 50, 20 and so on, each once. When n is a multiple of 7
      // they repeat: n = 7 gives seven hotels at 10, n = 14 only the prices 10 and 80, so ties
      // across a tier border are covered as well.
      const double price = 10.0 * static_cast<double>((k * 7) % n + 1);
      // The name carries the price for readable failures. The ids start at 1 and are unique even
      // where prices and names repeat.
      hotels.emplace_back(
          hotel("H" + std::to_string(static_cast<int>(price)), static_cast<std::int64_t>(k + 1)),
          price);
    }
    result(hotels);
    const Places budget = manager_->budgetHotels();
    const Places middle = manager_->middlePriceHotels();
    const Places expensive = manager_->expensiveHotels();
    // Integer division drops the fraction. For n = 11 the cuts lie at 44 / 10 = 4 and 99 / 10 = 9,
    // which gives tiers of 4, 5 and 2.
    EXPECT_EQ(budget.size(), 4 * n / 10);
    EXPECT_EQ(middle.size(), 9 * n / 10 - 4 * n / 10);
    // For n of 1 or more, nine tenths rounded down is less than n, so the expensive tier has at
    // least one hotel. The comparison with its last price below therefore needs no check for an
    // empty tier.
    EXPECT_EQ(expensive.size(), n - 9 * n / 10);
    for (const Size& size : table) {
      if (size.n != n) continue;
      EXPECT_EQ(budget.size(), size.budget);
      EXPECT_EQ(middle.size(), size.middle);
      EXPECT_EQ(expensive.size(), size.expensive);
    }
    // Budget cheapest first, middle and expensive dearest first, and every
    // budget hotel cheaper than every middle one, and so on.
    const auto price = [](const std::shared_ptr<ORVMapObject>& p) {
      // The groups hold plain map objects, so the price is reached by a cast down. Both
      // dereferences rely on each hotel here being a booking hotel with a row.
      return *std::dynamic_pointer_cast<ORVAddonPublicMapObject>(p)->bookingPriceFrom();
    };
    std::vector<double> budgetPrices, middlePrices, expensivePrices;
    for (const auto& p : budget) budgetPrices.push_back(price(p));
    for (const auto& p : middle) middlePrices.push_back(price(p));
    for (const auto& p : expensive) expensivePrices.push_back(price(p));
    EXPECT_TRUE(std::is_sorted(budgetPrices.begin(), budgetPrices.end()));
    // Read from the back the prices must rise, which means they fall from front to back.
    EXPECT_TRUE(std::is_sorted(middlePrices.rbegin(), middlePrices.rend()));
    EXPECT_TRUE(std::is_sorted(expensivePrices.rbegin(), expensivePrices.rend()));
    if (!budgetPrices.empty() && !middlePrices.empty()) {
      // The last budget hotel is the dearest of its tier and the last middle one the cheapest of
      // its own. Equality is allowed because equal prices can lie on both sides of a cut, as with
      // n = 7.
      EXPECT_LE(budgetPrices.back(), middlePrices.back());
    }
    if (!middlePrices.empty()) {
      // Here the dearest middle hotel, at the front, meets the cheapest expensive one, at the
      // back.
      EXPECT_LE(middlePrices.front(), expensivePrices.back());
    }
    // The groups are kept until the next reset.
    EXPECT_EQ(manager_->expensiveHotels(), expensive);
  }
}

TEST_F(HotelGroupsTest, HotelsWithoutALivePriceSortLastAndStayOutOfTheTiers) {
  auto cheap = hotel("Cheap", 1);
  auto dear = hotel("Dear", 2);
  auto unpriced = hotel("Unpriced", 3);
  auto middle = hotel("Middle", 4);
  // The unpriced hotel is given first, so its last place below can only come from the sort.
  result({{unpriced, -1}, {dear, 300}, {cheap, 40}, {middle, 120}});
  EXPECT_EQ(names(ORVHotelBookingSearchManager::sortHotelsByPrice(manager_->resultHotels())),
            (std::vector<std::string>{"Cheap", "Middle", "Dear", "Unpriced"}));
  // Three priced hotels: one each.
  EXPECT_EQ(names(manager_->budgetHotels()), std::vector<std::string>{"Cheap"});
  EXPECT_EQ(names(manager_->middlePriceHotels()), std::vector<std::string>{"Middle"});
  EXPECT_EQ(names(manager_->expensiveHotels()), std::vector<std::string>{"Dear"});
}

TEST_F(HotelGroupsTest, TopRatedAndStarGroupsAndTheChipsOfAResult) {
  // Eight lies exactly on the bound for top rated and Almost just under it: 8.0 is in, 7.99 is
  // out.
  auto eight = hotel("Eight", 1, std::nullopt, 4, 8.0);
  auto almost = hotel("Almost", 2, std::nullopt, 2.5, 7.99);
  auto zero = hotel("Zero", 3, std::nullopt, 0, 6);
  auto half = hotel("Half", 4, std::nullopt, 4.5, 9.1);
  auto two = hotel("Two", 5, std::nullopt, 2, 5);
  // Five priced hotels make tiers of 2, 2 and 1, so the three price chips are due as well.
  result({{eight, 100}, {almost, 90}, {zero, 80}, {half, 70}, {two, 60}});

  // Eight stays ahead of Half although Half scores 9.1, so this group is not ordered by score.
  EXPECT_EQ(names(manager_->topRatedHotels()), (std::vector<std::string>{"Eight", "Half"}));
  // Three stars or less: by stars ascending; 4.5 stars is in no class.
  EXPECT_EQ(names(manager_->threeOrLessStarHotels()),
            (std::vector<std::string>{"Zero", "Two", "Almost"}));
  // Half, with 4.5 stars, is not rounded into this class or into the five star one.
  EXPECT_EQ(names(manager_->fourStarHotels()), std::vector<std::string>{"Eight"});
  EXPECT_TRUE(manager_->fiveStarHotels().empty());

  const ORVHotelGroupFlags flags = manager_->groupFlags();
  EXPECT_TRUE(flags.hasTopRatedHotels);
  EXPECT_TRUE(flags.hasThreeOrLessStarHotels);
  EXPECT_TRUE(flags.hasFourStarHotels);
  EXPECT_FALSE(flags.hasFiveStarHotels || flags.hasSixStarHotels || flags.hasSevenStarHotels);
  // The chips do not follow their type numbers: 4 Stars (6) comes before 3 Stars (5).
  EXPECT_EQ(chipNames(flags), (std::vector<std::string>{"1 Top rated", "2 Expensive", "3 Middle",
                                                        "4 Budget", "6 4 Stars", "5 3 Stars"}));
}

TEST_F(HotelGroupsTest, TheChipsComeInTheirOrderWithTheirNamesAndImages) {
  ORVHotelGroupFlags all;
  all.hasTopRatedHotels = all.hasThreeOrLessStarHotels = all.hasFourStarHotels =
      all.hasFiveStarHotels = all.hasSixStarHotels = all.hasSevenStarHotels =
          all.hasExpensiveHotels = all.hasMiddlePriceHotels = all.hasBudgetHotels = true;
  EXPECT_EQ(chipNames(all), (std::vector<std::string>{"1 Top rated", "2 Expensive", "3 Middle",
                                                      "4 Budget", "9 7 Stars", "8 6 Stars",
                                                      "7 5 Stars", "6 4 Stars", "5 3 Stars"}));
  // Flags as constructed are all off, so no chip is offered.
  EXPECT_TRUE(chipNames(ORVHotelGroupFlags{}).empty());
  std::vector<std::string> images;
  for (std::int32_t type = 1; type <= 9; ++type) {
    // A type without an image name would show as "-" in its own slot and not shift the names after
    // it.
    images.push_back(ORVHotelFilterManager::imageNameForFilterType(type).value_or("-"));
  }
  // Types 7, 8 and 9, the classes of five, six and seven stars, share one image.
  EXPECT_EQ(images, (std::vector<std::string>{"TopRated2", "3Dollar", "2Dollar", "1Dollar",
                                              "3Stars", "4Stars", "5Stars", "5Stars", "5Stars"}));
  for (std::int32_t type = 1; type <= 9; ++type) {
    SCOPED_TRACE(type);
    EXPECT_FALSE(ORVHotelFilterManager::filterWithType(type)->image.isNull());
  }
  // Numbers on both sides of the range 1 to 9. Name and image name come back empty, yet
  // filterWithType still returns an object that can be dereferenced, with an empty name.
  for (const std::int32_t other : {0, 10, -1}) {
    EXPECT_FALSE(ORVHotelFilterManager::nameForFilterType(other));
    EXPECT_FALSE(ORVHotelFilterManager::imageNameForFilterType(other));
    EXPECT_TRUE(ORVHotelFilterManager::filterWithType(other)->name.empty());
  }
}

TEST_F(HotelGroupsTest, RowsWithoutPlacesOfferThePriceChipsWithEmptyLists) {
  setHotels(sqlMap_, {});
  // No place has the id 77 or 78. The price chips are offered all the same, so a caller must
  // expect a chip whose list is empty.
  manager_->parseSearchResultsFromHub(reply(json::array({row(77, 50), row(78, 60)})));
  const ORVHotelGroupFlags flags = manager_->groupFlags();
  EXPECT_EQ(chipNames(flags), (std::vector<std::string>{"2 Expensive", "3 Middle", "4 Budget"}));
  EXPECT_TRUE(manager_->expensiveHotels().empty());
  EXPECT_TRUE(manager_->middlePriceHotels().empty());
  EXPECT_TRUE(manager_->budgetHotels().empty());
}

TEST_F(HotelGroupsTest, AChipShowsItsGroupAndNoChipShowsThePlacesByName) {
  auto b = hotel("Bolsa", 1, std::nullopt, 5, 9);
  auto a = hotel("Aliados", 2, std::nullopt, 3, 6);
  auto c = hotel("Carmo", 3, std::nullopt, 5, 8.5);
  result({{b, 100}, {a, 50}, {c, 70}});
  const Places given = manager_->resultHotels();
  // Without a filter the given hotels come back sorted by name, whatever order they had.
  EXPECT_EQ(names(ORVHotelFilterManager::filterHotelsInDataSet(*manager_, given, nullptr)),
            (std::vector<std::string>{"Aliados", "Bolsa", "Carmo"}));
  const auto fiveStars = ORVHotelFilterManager::filterWithType(ORVHotelFilterManager::kFiveStars);
  // The given list is empty here, so the hotels shown must come from the manager's own group.
  EXPECT_EQ(names(ORVHotelFilterManager::filterHotelsInDataSet(*manager_, {}, fiveStars.get())),
            (std::vector<std::string>{"Bolsa", "Carmo"}));
  const auto topRated = ORVHotelFilterManager::filterWithType(ORVHotelFilterManager::kTopRated);
  EXPECT_EQ(names(ORVHotelFilterManager::filterHotelsInDataSet(*manager_, {}, topRated.get())),
            (std::vector<std::string>{"Bolsa", "Carmo"}));
  // A type that stands for no group acts like no filter at all: the given places by name.
  const auto unknown = ORVHotelFilterManager::filterWithType(12);
  EXPECT_EQ(names(ORVHotelFilterManager::filterHotelsInDataSet(*manager_, given, unknown.get())),
            (std::vector<std::string>{"Aliados", "Bolsa", "Carmo"}));
  // A reset drops the groups; the next result makes them afresh.
  result({{a, 10}});
  // Bolsa and Carmo were in this group a moment ago, so a kept group would show here.
  EXPECT_TRUE(manager_->fiveStarHotels().empty());
  // With one hotel both cuts fall at 0, which puts it into the expensive tier.
  EXPECT_EQ(names(manager_->expensiveHotels()), std::vector<std::string>{"Aliados"});
}

TEST_F(HotelGroupsTest, SortsAreStableAndPutPlacesThatAreNotHotelsLast) {
  hubtest::TestPosition position;
  // A fixed position for the distance sort. Far lies 0.05 degrees of latitude north of it, about
  // 5.5 km.
  position.locate(41.15, -8.61);
  auto near = hotel("Near", 1, std::nullopt, 3, 7);
  auto far = hotel("Far", 2, std::nullopt, 3, 9);
  far->setLatLon(ORVCLLatLon{41.20, -8.61});
  auto tieA = hotel("Tie", 3, std::nullopt, 3, 7);
  // This place comes first by name and lies at the position itself, so nothing but its not being a
  // hotel can put it behind the hotels.
  auto plain = std::make_shared<ORVMapObject>("Aaa plain", std::nullopt, 41.15, -8.61);
  auto plain2 = std::make_shared<ORVMapObject>("Zzz plain", std::nullopt, 41.15, -8.61);
  // Tie gets no price, so the price sort has three levels to keep apart: priced hotels, hotels
  // without a price, and places that are not hotels.
  near->setBookingPriceFrom(50);
  far->setBookingPriceFrom(20);
  const Places mixed = {plain, near, far, plain2, tieA};
  // Equal keys keep their order; the places that are not hotels follow in theirs.
  EXPECT_EQ(names(ORVHotelBookingSearchManager::sortHotelsByName(mixed)),
            (std::vector<std::string>{"Far", "Near", "Tie", "Aaa plain", "Zzz plain"}));
  EXPECT_EQ(names(ORVHotelBookingSearchManager::sortHotelsByPopularity(mixed)),
            (std::vector<std::string>{"Far", "Near", "Tie", "Aaa plain", "Zzz plain"}));
  EXPECT_EQ(names(ORVHotelBookingSearchManager::sortHotelsByPrice(mixed)),
            (std::vector<std::string>{"Far", "Near", "Tie", "Aaa plain", "Zzz plain"}));
  EXPECT_EQ(names(ORVHotelBookingSearchManager::sortHotelsByDistance(mixed)),
            (std::vector<std::string>{"Near", "Tie", "Far", "Aaa plain", "Zzz plain"}));
  // The input is not changed.
  EXPECT_EQ(names(mixed),
            (std::vector<std::string>{"Aaa plain", "Near", "Far", "Zzz plain", "Tie"}));
}

}  // namespace
