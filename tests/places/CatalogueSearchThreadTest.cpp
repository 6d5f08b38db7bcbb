/*
 * Drives the search thread's requests for downloadable maps: by name, near a position, and by a
 * place that the Hub looks up. A request waits out a delay, runs against a generated catalogue
 * database or a scripted Hub, and reaches a recording delegate after a second delay. Time comes
 * from a virtual clock, so each test makes a request, lets the clock pass both delays and then
 * reads what the delegate and the analytics recorded. Answers for the Hub must be in place before
 * the request that needs them.
 */
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVMap.h"
#include "citygen/CatalogueDescription.h"
#include "citygen/CatalogueWriter.h"
#include "citygen/Status.h"
#include "places/ORVExtendedSearchThread.h"
#include "places/ORVHubMapSearchService.h"
#include "places/ORVPlaceServices.h"
#include "places/PlaceServiceFakes.h"
#include "places/PlacesTestSupport.h"
#include "places/SearchThreadFakes.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "support/BuildPaths.h"

namespace placestest {
namespace {

// Answers the Hub's map searches from a script and records them.
class ScriptedHubMapSearch : public ORVHubMapSearchService {
 public:
  ORVHubMapsResult findMapsCountryCode(const std::string& text,
                                       const std::optional<std::string>& countryCode) override {
    // The search thread makes these calls while the test reads the record from its own thread, so
    // the list of questions is guarded by the mutex.
    std::lock_guard lock(mutex_);
    asked_.push_back("findMap " + text + (countryCode ? " " + *countryCode : ""));
    return byName;
  }
  ORVHubMapsResult findNearestMaps(const std::optional<device::Location>& location) override {
    std::lock_guard lock(mutex_);
    asked_.push_back("findNearestMap" + std::string(location ? "" : " without a position"));
    return nearby;
  }
  std::vector<std::string> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }

  // Tests assign these answers directly, without the lock, and do so before starting the request
  // that reads them.
  ORVHubMapsResult byName;
  ORVHubMapsResult nearby;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> asked_;
};

// The result's map is left unset, because linking an id to its catalogue entry is the search
// thread's task and is checked by the tests.
std::shared_ptr<ORVHubNearByMapSearchResult> nearbyResult(std::int64_t id, double distance,
                                                          bool here) {
  auto result = std::make_shared<ORVHubNearByMapSearchResult>();
  result->mapId = id;
  result->distance = distance;
  result->youAreHere = here;
  return result;
}

std::shared_ptr<ORVHubMapSearchResult> placeResult(std::int64_t id, double order) {
  auto result = std::make_shared<ORVHubMapSearchResult>();
  result->mapId = id;
  result->order = order;
  result->displayName = "map " + std::to_string(id);
  return result;
}

// The sample catalogue of data/catalogue/catalogue.json (Vienna 1, Salzburg 2
// and Grossglockner 3 in Austria; Munich 10 and Bavarian Alps 14 in Bavaria,
// Berlin 12 (11 has no archive), Cologne 13 in Germany; Tokyo 20, Kyoto 21;
// Lyon 40; Porto 9001), read over the thread's own connection.
class CatalogueSearchThreadTest : public PlacesTest {
 protected:
  // The catalogue file is written before the thread is pointed at it, and engines, delegate,
  // analytics and Hub are all set before start(), so the running thread finds them ready. Map
  // search is switched on here for all tests of the fixture.
  void SetUp() override {
    PlacesTest::SetUp();
    citygen::Status status;
    const auto description = citygen::loadCatalogueDescription(
        std::string(ORV_SOURCE_DIR) + "/data/catalogue/catalogue.json", status);
    ASSERT_TRUE(description) << status.error();
    description_ = *description;
    const std::string path = temp_.file("catalogue.sqlite");
    ASSERT_TRUE(citygen::CatalogueWriter::write(path, description_).ok());
    thread_->setDownloadableMapsListDB(path);
    thread_->setEnginesForTesting(engines_.engines());
    thread_->setDelegate(delegate_);
    thread_->setAnalytics(analytics_);
    thread_->setHubMapSearch(hub_);
    thread_->setSearchMap(true);
    thread_->start();
    auto map = std::make_shared<ORVMap>();
    map->setMapId(1);
    map->setVersion(39);
    thread_->setActiveMap(map);
  }
  void TearDown() override {
    // The thread stops first, because it may still use the place services that the next line
    // resets and the files that the base fixture owns.
    thread_->stop();
    ORVPlaceServices::resetForTesting();
    PlacesTest::TearDown();
  }

  void advance(double seconds) { advanceSearchThread(clock_, *thread_, seconds); }
  // Lets one request through: the first step passes the wait before the search, the second the
  // wait before its result is handed over. No real time has to elapse.
  void settle() {
    advance(ORVExtendedSearchThread::kCatalogueSearchDelay);
    advance(ORVExtendedSearchThread::kCatalogueDeliveryDelay);
  }

  // "<section>: <English name> <id>, ..." of the last delivered sections.
  std::vector<std::string> lastSections() const {
    std::vector<std::string> out;
    // No delivery at all and a delivery without sections both read as an empty list here. Tests
    // that must tell them apart also check the size of mapSections.
    if (delegate_->mapSections.empty()) return out;
    for (const auto& [key, maps] : delegate_->mapSections.back()) {
      std::string line = key + ":";
      for (const auto& map : maps) {
        line += " " + map->name().value_or("?") + " " + std::to_string(map->mapId());
      }
      out.push_back(line);
    }
    return out;
  }

  // Kept after setup so that a test can write the same catalogue again under another path.
  citygen::CatalogueDescription description_;
  base::VirtualClock clock_;
  // Must stay declared after clock_, which it refers to: members are built in order and destroyed
  // in reverse, so the override ends while the clock still exists.
  base::ScopedClockOverride useClock_{clock_};
  FakeSearchEngines engines_;
  std::shared_ptr<RecordingSearchDelegate> delegate_ = std::make_shared<RecordingSearchDelegate>();
  std::shared_ptr<RecordingWebAnalytics> analytics_ = std::make_shared<RecordingWebAnalytics>();
  std::shared_ptr<ScriptedHubMapSearch> hub_ = std::make_shared<ScriptedHubMapSearch>();
  std::shared_ptr<ORVExtendedSearchThread> thread_ = std::make_shared<ORVExtendedSearchThread>();
};

TEST_F(CatalogueSearchThreadTest, MapsAreFoundByTheirFoldedNamesInTheContentLanguage) {
  struct Case {
    std::string language;
    std::string text;
    std::vector<std::string> sections;
  };
  // The section letter comes from the name in the content language, while the helper prints the
  // English name: "wien" in German gives section W with "Vienna". Case, accents and punctuation
  // don't matter, so "ba-var" finds Bavarian Alps. The wildcard and the quoted text are plain
  // characters that match no map.
  const std::vector<Case> cases = {
      {"en", "Mün", {}},
      {"de", "Mün", {"M: Munich 10"}},
      {"de", "wien", {"W: Vienna 1"}},
      {"en", "wien", {}},
      {"en", "Vienna", {"V: Vienna 1"}},
      {"es", "oporto", {"O: Porto 9001"}},
      // Berlin 11 has no archive to download.
      {"en", "BER", {"B: Berlin 12"}},
      {"en", "ba-var", {"B: Bavarian Alps 14"}},
      {"en", "%", {}},
      {"en", "' or 1=1 --", {}},
  };
  for (const auto& c : cases) {
    setLanguage(c.language);
    thread_->performSearchMap(c.text);
    settle();
    EXPECT_EQ(lastSections(), c.sections) << c.language << " " << c.text;
  }
}

TEST_F(CatalogueSearchThreadTest, ACountryAndAStateRestrictTheSearchByName) {
  struct Case {
    std::optional<std::string> country;
    std::optional<std::string> state;
    std::vector<std::string> sections;
  };
  // "Al" is found inside names as well, hence Salzburg next to Bavarian Alps. The country with
  // quotes in it is compared as a value and matches nothing instead of widening the search.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, {"B: Bavarian Alps 14", "S: Salzburg 2"}},
      {std::string("DE"), std::nullopt, {"B: Bavarian Alps 14"}},
      {std::string("DE"), std::string("BY"), {"B: Bavarian Alps 14"}},
      {std::string("DE"), std::string("BE"), {}},
      {std::string("AT"), std::nullopt, {"S: Salzburg 2"}},
      {std::string("AT' or 'a'='a"), std::nullopt, {}},
      // A state without a country restricts nothing.
      {std::nullopt, std::string("BE"), {"B: Bavarian Alps 14", "S: Salzburg 2"}},
  };
  for (const auto& c : cases) {
    // Both filters stay on the thread between searches, so each case sets both, using an empty
    // optional to clear what the previous case left.
    thread_->setCountry(c.country);
    thread_->setState(c.state);
    thread_->performSearchMap("Al");
    settle();
    EXPECT_EQ(lastSections(), c.sections)
        << c.country.value_or("-") << " " << c.state.value_or("-");
  }
}

TEST_F(CatalogueSearchThreadTest, TheSearchByNameIsReportedWithTheFirstSectionsCount) {
  thread_->performSearchMap("a");
  settle();
  ASSERT_FALSE(delegate_->mapSections.empty());
  const auto& sections = delegate_->mapSections.back();
  ASSERT_FALSE(sections.empty());
  ASSERT_EQ(analytics_->events().size(), 1u);
  // The reported value is the size of the first section alone, not the total over all sections.
  EXPECT_EQ(
      analytics_->events()[0],
      (RecordingWebAnalytics::Event{"mapdownload", "/search/", "Maps: a",
                                    static_cast<std::int64_t>(sections.begin()->second.size())}));
}

TEST_F(CatalogueSearchThreadTest, ACatalogueThatDoesNotOpenGivesNothingUntilItIsThere) {
  const std::string path = temp_.file("later.sqlite");
  thread_->setDownloadableMapsListDB(path);
  thread_->performSearchMap("Salz");
  settle();
  // A catalogue that can't be opened still yields a delivery, an empty one, so the delegate isn't
  // left waiting.
  ASSERT_EQ(delegate_->mapSections.size(), 1u);
  EXPECT_TRUE(delegate_->mapSections[0].empty());

  ASSERT_TRUE(citygen::CatalogueWriter::write(path, description_).ok());
  // The path isn't set again: the failed opening must not be remembered, and this search has to
  // try the same file anew.
  thread_->performSearchMap("Salz");
  settle();
  EXPECT_EQ(lastSections(), std::vector<std::string>{"S: Salzburg 2"}) << "opened by the search";
}

TEST_F(CatalogueSearchThreadTest, TypingWithinTheDelayRunsOneSearchForTheLastText) {
  thread_->performSearchMap("Sal");
  // Half a second lies within the search delay, so the second request replaces the first before it
  // has run. Both the single delivery and the single analytics event show that "Sal" was dropped.
  advance(0.5);
  thread_->performSearchMap("Salz");
  settle();
  ASSERT_EQ(delegate_->mapSections.size(), 1u);
  EXPECT_EQ(lastSections(), std::vector<std::string>{"S: Salzburg 2"});
  ASSERT_EQ(analytics_->events().size(), 1u);
  EXPECT_EQ(analytics_->events()[0].label, "Maps: Salz");
}

TEST_F(CatalogueSearchThreadTest, ACatalogueRequestCancelsAPendingInMapSearchAndTheReverse) {
  engines_.search->answer("krone", {FakePlace::make("Krone")});
  thread_->performSearchText({"Krone", std::nullopt, 1});
  // At 0.3 seconds the in-map search is still waiting. The catalogue request has to cancel it, or
  // both results would arrive after settle().
  advance(0.3);
  thread_->performSearchMap("Salz");
  settle();
  EXPECT_TRUE(engines_.search->nameQueries().empty()) << "the in-map search was cancelled";
  EXPECT_TRUE(delegate_->lists.empty());
  EXPECT_EQ(delegate_->mapSections.size(), 1u);

  thread_->performSearchMap("Wien");
  // Now the other way round: the count of map deliveries stays at 1 from the first half, and just
  // the in-map list for Krone arrives.
  advance(0.3);
  thread_->performSearchText({"Krone", std::nullopt, 1});
  settle();
  EXPECT_EQ(delegate_->mapSections.size(), 1u) << "the catalogue search was cancelled";
  ASSERT_EQ(delegate_->lists.size(), 1u);
  EXPECT_EQ(names(delegate_->lists[0]), std::vector<std::string>{"Krone"});
}

TEST_F(CatalogueSearchThreadTest, NearbyMapsComeUnderOneKeyNearestFirstWithTheCountOfYouAreHere) {
  hub_->nearby.success = true;
  hub_->nearby.currentLocationResult.emplace();
  // The distances 30, 0 and 12 for maps 1, 2 and 10 should come out as 2, 10, 1. Map 11 at 3 and
  // map 999 at 1 would rank ahead of 10, so their absence shows that they are filtered out and not
  // merely sorted last.
  auto& found = *hub_->nearby.currentLocationResult;
  found[1] = nearbyResult(1, 30, false);
  found[2] = nearbyResult(2, 0, true);
  found[10] = nearbyResult(10, 12, false);
  found[11] = nearbyResult(11, 3, false);    // no archive: not offered
  found[999] = nearbyResult(999, 1, false);  // not in the catalogue
  // This method is run on the thread's own loop by posting it, while the other tests call the
  // perform methods straight from the test's thread.
  thread_->loop().post([this] {
    device::Location here;
    here.coordinate = {47.8, 13.04};
    thread_->findNearbyMaps(here);
  });
  settle();
  ASSERT_EQ(delegate_->nearbyMaps.size(), 1u);
  ASSERT_TRUE(delegate_->nearbyMaps[0]);
  const auto& nearby = *delegate_->nearbyMaps[0];
  ASSERT_EQ(nearby.size(), 1u);
  ASSERT_EQ(nearby.count("A"), 1u);
  std::vector<std::int64_t> ids;
  for (const auto& result : nearby.at("A")) {
    ids.push_back(result->mapId);
    ASSERT_TRUE(result->map);
    EXPECT_EQ(result->map->mapId(), result->mapId);
  }
  EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 10, 1}));
  ASSERT_EQ(analytics_->events().size(), 1u);
  // The value 1 counts the results marked as being at the user's position, here map 2 alone, and
  // not the three maps delivered.
  EXPECT_EQ(analytics_->events()[0],
            (RecordingWebAnalytics::Event{"mapdownload", "/maplist/download/nearby", "", 1}));
}

TEST_F(CatalogueSearchThreadTest, AFailedNearbyRequestDeliversNothingAtAll) {
  hub_->nearby.success = false;
  thread_->performFindNearbyMaps();
  settle();
  EXPECT_EQ(hub_->asked(), std::vector<std::string>{"findNearestMap without a position"});
  ASSERT_EQ(delegate_->nearbyMaps.size(), 1u);
  // The delegate is still called once, but with no value, which lets it tell a failed request from
  // a successful one that found no maps.
  EXPECT_EQ(delegate_->nearbyMaps[0], std::nullopt);
}

TEST_F(CatalogueSearchThreadTest, APlaceSearchAsksTheHubOnlyWhileItIsEnabled) {
  hub_->byName.success = true;
  hub_->byName.userSearch.emplace();
  (*hub_->byName.userSearch)[9001] = placeResult(9001, 1);
  (*hub_->byName.userSearch)[20] = placeResult(20, 2);
  (*hub_->byName.userSearch)[999] = placeResult(999, 3);

  thread_->performSearchPlaceInMap("Ribeira");
  settle();
  EXPECT_TRUE(hub_->asked().empty()) << "the Hub is disabled";
  ASSERT_EQ(delegate_->placeInMaps.size(), 1u);
  // With the Hub disabled the request still completes: an empty list is delivered and an event
  // with value 0 is reported.
  EXPECT_TRUE(delegate_->placeInMaps[0].empty());
  ASSERT_EQ(analytics_->events().size(), 1u);
  EXPECT_EQ(analytics_->events()[0],
            (RecordingWebAnalytics::Event{"mapdownload", "/search/", "Places: Ribeira", 0}));

  CallLog log;
  auto policy = std::make_shared<FakeSyncPolicy>(log);
  // Installing this policy is what enables the Hub for the same request. It is held globally, so
  // TearDown resets it for later tests.
  ORVPlaceServices::setSyncPolicy(policy);
  thread_->performSearchPlaceInMap("Ribeira");
  settle();
  EXPECT_EQ(hub_->asked(), std::vector<std::string>{"findMap Ribeira"});
  ASSERT_EQ(delegate_->placeInMaps.size(), 2u);
  // Collected by id so that delivery order doesn't matter here. Id 999 has no catalogue entry and
  // is dropped, which also makes the reported count 2 instead of 3.
  std::map<std::int64_t, std::string> linked;
  for (const auto& result : delegate_->placeInMaps[1]) {
    linked[result->mapId] = result->map ? result->map->name().value_or("?") : "none";
  }
  EXPECT_EQ(linked, (std::map<std::int64_t, std::string>{{20, "Tokyo"}, {9001, "Porto"}}));
  EXPECT_EQ(analytics_->events().back().value, 2);
}

}  // namespace
}  // namespace placestest
