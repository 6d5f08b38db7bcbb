/*
 * Builds query results from hand-made places and checks what the result object derives from them:
 * sorting by distance with a limit, root categories, cities and page counts. The fixture's helpers
 * make places at a given distance from one reference point and reduce a result to plain names and
 * author ids, so that an expectation is a short list. Sorting with a limit changes the result in
 * place, so types and authors are read again after the cut.
 */
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "places/ORVCityFactoryReturnObject.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectType.h"
#include "places/PlaceServiceFakes.h"
#include "places/PlacesTestSupport.h"

namespace placestest {
namespace {

class QueryResultTest : public PlacesTest {
 protected:
  // A place `metresNorth` of the reference point, of `type`, in `city`, with
  // one rating by each of `authors`.
  std::shared_ptr<ORVMapObject> place(const std::string& name, double metresNorth,
                                      std::int64_t type, std::optional<std::string> city,
                                      const std::vector<std::shared_ptr<FakeUser>>& authors = {}) {
    // One degree of latitude is about 111,195 metres on a sphere of 6,371 km radius, so 900 metres
    // become about 0.0081 degrees. Only the latitude moves, which keeps the distance independent
    // of the longitude's shrinking towards the pole.
    auto p = std::make_shared<ORVMapObject>(
        name, std::nullopt, kReference.latitude + metresNorth / 111195.0, kReference.longitude);
    p->setMapObjectTypeId(type);
    p->setLocationDescriptionGlobal(std::move(city));
    if (!authors.empty()) {
      ORVRatingList ratings;
      for (const auto& author : authors) {
        auto rating = std::make_shared<FakeRating>(log_);
        rating->authorRecord = author;
        ratings.push_back(rating);
      }
      p->setRecommendations(ratings);
    }
    return p;
  }

  static std::shared_ptr<FakeUser> user(std::int64_t id) {
    auto u = std::make_shared<FakeUser>();
    u->localId = id;
    return u;
  }

  static std::vector<std::string> names(const ORVMapObjectFactoryReturnObject& result) {
    std::vector<std::string> out;
    for (const auto& p : result.mapObjects()) out.push_back(p->name().value_or("?"));
    return out;
  }

  // A result without an author list gives an empty vector, the same as one with an empty list.
  // Each author must have an id, as it is dereferenced unchecked; user() sets one.
  static std::vector<std::int64_t> authorIds(const ORVMapObjectFactoryReturnObject& result) {
    std::vector<std::int64_t> out;
    for (const auto& a : result.authors().value_or(ORVHubUserList{})) out.push_back(*a->id());
    return out;
  }

  static constexpr device::Coordinate kReference{41.1460, -8.6110};
  CallLog log_;
};

TEST_F(QueryResultTest, SortingByDistanceCutsToTheLimitWithTheKeptPlacesAuthors) {
  const auto anna = user(1);
  const auto ben = user(2);
  const auto carl = user(3);
  const ORVHubUserList everyone = {anna, ben, carl};
  device::Location here;
  here.coordinate = kReference;

  struct Case {
    std::size_t limit;
    std::vector<std::string> order;
    std::vector<std::int64_t> authors;
  } cases[] = {
      {5, {"near", "middle", "far", "nowhere"}, {1, 2, 3}},  // above the count: authors stay
      {4, {"near", "middle", "far", "nowhere"}, {1, 2, 3}},  // equal: authors stay
      {2, {"near", "middle"}, {2, 1}},                       // cut: the kept places' authors
  };
  for (const auto& c : cases) {
    ORVMapObjectFactoryReturnObject result(
        {place("far", 900, 1011, "Porto", {carl}), place("near", 10, 1011, "Porto", {ben}),
         std::make_shared<ORVMapObject>(std::string("nowhere"), std::nullopt, 0, 0),
         place("middle", 300, 2011, "Porto", {anna, ben})},
        everyone);
    // Index 2 is "nowhere" only until the sort reorders the list, so its location has to go first.
    // Without a location it sorts behind every place that has one.
    result.mapObjects()[2]->setLocation(std::nullopt);
    ASSERT_EQ(result.types().size(), 2u);
    result.sortMapObjectsUsingLocationAndLimit(here, c.limit);
    EXPECT_EQ(names(result), c.order) << c.limit;
    EXPECT_EQ(authorIds(result), c.authors) << c.limit;
  }
}

TEST_F(QueryResultTest, ACutForgetsTheRootCategoriesOfTheDroppedPlaces) {
  device::Location here;
  here.coordinate = kReference;
  ORVMapObjectFactoryReturnObject result(
      {place("museum", 10, 1011, "Porto"), place("gallery", 20, 1012, "Porto"),
       place("hotel", 30, 1484, "Porto"), place("untyped", 40, 0, "Porto")},
      std::nullopt);
  // The types are read before the cut as well as after it, so a list remembered from this first
  // read would show up as a failure below.
  std::vector<std::int64_t> roots;
  for (const auto& type : result.types()) roots.push_back(type->categoryID());
  EXPECT_EQ(roots, (std::vector<std::int64_t>{1, 14}));

  result.sortMapObjectsUsingLocationAndLimit(here, 2);
  roots.clear();
  for (const auto& type : result.types()) roots.push_back(type->categoryID());
  EXPECT_EQ(roots, (std::vector<std::int64_t>{1}));
  // No place here has a rating and no authors were passed in, so none can appear after the cut.
  EXPECT_EQ(authorIds(result), std::vector<std::int64_t>{});
}

TEST_F(QueryResultTest, CitiesGroupPlacesWithTheSumOfTheirRatings) {
  ORVMapObjectFactoryReturnObject result(
      {place("a", 0, 1011, "Porto, PT", {user(1), user(2)}), place("b", 0, 1011, "Lisboa, PT"),
       place("c", 0, 1011, "Porto, PT", {user(3)}), place("d", 0, 1011, std::nullopt, {user(4)})},
      std::nullopt);
  const auto& cities = result.cities();
  ASSERT_EQ(cities.size(), 2u);
  // Places "a" and "c" share the city text, so their 2 and 1 ratings add up to 3. Place "d" has no
  // city: it forms no group, and its rating counts nowhere.
  EXPECT_EQ(cities.at("Porto, PT")->numberOfRatings(), 3);
  EXPECT_EQ(cities.at("Porto, PT")->mapObjects().size(), 2u);
  EXPECT_EQ(cities.at("Lisboa, PT")->numberOfRatings(), 0);
  EXPECT_EQ(cities.at("Lisboa, PT")->mapObjects().size(), 1u);
}

TEST_F(QueryResultTest, TheLastPartialPageCountsAsAPage) {
  struct Case {
    std::uint64_t hits;
    std::int64_t pages;
  } cases[] = {{0, 0}, {1, 1}, {99, 1}, {100, 1}, {101, 2}, {250, 3}};
  // A page holds 100 hits: 100 fit on one page, 101 need two. After page 0 lastPage() is 1 even
  // for no hits, as it is the number of the page loaded plus one.
  for (const auto& c : cases) {
    ORVMapObjectFactoryReturnObject result;
    result.setPagingFromQueryPageTotalHits(nullptr, 0, c.hits);
    EXPECT_EQ(result.nbTotalPages(), c.pages) << c.hits;
    EXPECT_EQ(result.lastPage(), 1) << c.hits;
  }
  // Paging through 250 hits asks for pages 0, 1 and 2.
  ORVMapObjectFactoryReturnObject result;
  std::vector<std::int64_t> asked;
  // lastPage() doubles as the next page to ask for, since pages count from 0. The test for page 0
  // lets the first request through before any total is known; with 250 hits the loop ends when
  // lastPage() reaches 3.
  for (std::int64_t page = 0; page == 0 || result.lastPage() < result.nbTotalPages();
       page = result.lastPage()) {
    asked.push_back(page);
    result.setPagingFromQueryPageTotalHits(nullptr, page, 250);
  }
  EXPECT_EQ(asked, (std::vector<std::int64_t>{0, 1, 2}));
}

}  // namespace
}  // namespace placestest
