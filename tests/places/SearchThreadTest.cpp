/*
 * Checks how a search thread times its searches and deliveries, adds house numbers, reads typed
 * addresses and coordinates, reports to analytics and frees lists handed back to it. The first
 * fixture swaps in fake engines and a virtual clock: a test posts a request, advance() moves the
 * time and runs what fell due on the thread and then on the main thread, and the test reads the
 * recorders. The map's version picks the timing: 39 waits before the search and again before the
 * delivery, 44 waits for neither. The town fixtures further down send requests the same way but
 * search a generated town.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>

#include "catalogue/model/ORVMap.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVAddressMapObjectSearchInterface.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "places/ORVSearchThread.h"
#include "places/ORVWebAnalytics.h"
#include "places/QueryTestTown.h"
#include "places/SearchThreadFakes.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"

namespace placestest {
namespace {

class SearchThreadTest : public PlacesTest {
 protected:
  void SetUp() override {
    PlacesTest::SetUp();
    // The fakes are in place before start(), so the running thread does not meet a request without
    // them. The map comes last; its version 39 gives a test both delays unless it calls useMap
    // again.
    thread_->setEnginesForTesting(engines_.engines());
    thread_->setDelegate(delegate_);
    thread_->setAnalytics(analytics_);
    thread_->setSearchMap(true);
    thread_->start();
    useMap(39);
  }
  void TearDown() override {
    // Stopped first, so that the thread no longer runs while the base fixture is taken down. A
    // test may have stopped it already, so stop() has to bear a second call.
    thread_->stop();
    PlacesTest::TearDown();
  }

  // Makes a map of that version (39: searched through SQL, 44: through its
  // place index) the active map, with an address pattern and position.
  void useMap(std::int64_t version, std::optional<std::string> regex = std::nullopt,
              std::int64_t position = 2) {
    // The map is finished before setActiveMap hands it over, because the thread shares this very
    // object and could otherwise see it half set up.
    map_ = std::make_shared<ORVMap>();
    map_->setMapId(77);
    map_->setVersion(version);
    map_->setAddressRegex(std::move(regex));
    map_->setAddressPosition(position);
    thread_->setActiveMap(map_);
  }

  void advance(double seconds) { advanceSearchThread(clock_, *thread_, seconds); }

  // Searches `term` and lets every delay pass; the delivered list.
  ORVSearchResults search(const std::string& term, std::int32_t sortCriteria = 1) {
    // Drops earlier lists, so that the count below covers this search alone. Sort criterion 1 is
    // by relevance, 0 by distance.
    delegate_->lists.clear();
    thread_->performSearchText({term, std::nullopt, sortCriteria});
    // Two steps rather than one long one: the delivery delay starts only when the search has run,
    // so the list falls due in the second step.
    advance(ORVSearchThread::kSqlSearchDelay);
    advance(ORVSearchThread::kSqlDeliveryDelay);
    EXPECT_EQ(delegate_->lists.size(), 1u) << term;
    // EXPECT_EQ lets the test go on after a failure, so a missing list must not lead to back() on
    // an empty vector.
    return delegate_->lists.empty() ? ORVSearchResults{} : delegate_->lists.back();
  }

  base::VirtualClock clock_;
  // Declared before thread_, hence built before it and destroyed after it: the virtual clock is in
  // force for the whole life of the thread.
  base::ScopedClockOverride useClock_{clock_};
  FakeSearchEngines engines_;
  std::shared_ptr<RecordingSearchDelegate> delegate_ = std::make_shared<RecordingSearchDelegate>();
  std::shared_ptr<RecordingWebAnalytics> analytics_ = std::make_shared<RecordingWebAnalytics>();
  std::shared_ptr<ORVSearchThread> thread_ = std::make_shared<ORVSearchThread>();
  std::shared_ptr<ORVMap> map_;
};

// The second request restarts the wait. Posted at 0.3, it falls due at 1.0: at 0.99 nothing has
// been asked, at 1.0 the engine gets "kronen" alone, and the list follows at 1.1.
TEST_F(SearchThreadTest, TwoRequestsWithinTheDelayRunOneSearchForTheSecond) {
  engines_.search->answer("kronen", {FakePlace::make("Kronen-Apotheke")});
  thread_->performSearchText({"Krone", std::nullopt, 1});
  advance(0.3);
  thread_->performSearchText({"Kronen", std::nullopt, 1});
  advance(0.69);
  EXPECT_TRUE(engines_.search->nameQueries().empty());
  advance(0.01);
  EXPECT_EQ(engines_.search->nameQueries(), std::vector<std::string>{"kronen"});
  EXPECT_TRUE(delegate_->lists.empty()) << "the list waits for its delivery delay";
  advance(0.1);
  ASSERT_EQ(delegate_->lists.size(), 1u);
  EXPECT_EQ(names(delegate_->lists[0]), std::vector<std::string>{"Kronen-Apotheke"});
}

TEST_F(SearchThreadTest, AMapWithAPlaceIndexSearchesAndDeliversEachRequestAtOnce) {
  useMap(44);
  engines_.search->answer("stern", {FakePlace::make("Hotel Stern")});
  thread_->performSearchText({"Ster", std::nullopt, 1});
  // Moves no time but still lets the thread take the request, search and deliver, so the first
  // request is finished before the second is posted.
  advance(0);
  thread_->performSearchText({"Stern", std::nullopt, 1});
  advance(0);
  EXPECT_EQ(engines_.search->nameQueries(), (std::vector<std::string>{"ster", "stern"}));
  // The first of the two lists is empty, since no answer was set for "ster"; a search without hits
  // is delivered as well.
  ASSERT_EQ(delegate_->lists.size(), 2u) << "each search delivers at once";
  EXPECT_EQ(names(delegate_->lists[1]), std::vector<std::string>{"Hotel Stern"});
}

// The first search runs at 0.7 and its list would arrive at 0.8, but the second request comes in
// between. At 0.8 nothing arrives; the second search falls due at 1.4, has run by 1.41, and its
// list is there at 1.51.
TEST_F(SearchThreadTest, ANewRequestDropsTheDeliveryStillPending) {
  engines_.search->answer("krone", {FakePlace::make("Krone")});
  thread_->performSearchText({"Krone", std::nullopt, 1});
  advance(0.7);
  EXPECT_EQ(engines_.search->nameQueries().size(), 1u);
  thread_->performSearchText({"Kronen", std::nullopt, 1});
  advance(0.1);
  EXPECT_TRUE(delegate_->lists.empty()) << "the first list was waiting for its delivery";
  advance(0.61);
  advance(0.1);
  ASSERT_EQ(delegate_->lists.size(), 1u);
  EXPECT_TRUE(delegate_->lists[0].empty()) << "the second search found nothing";
}

// The house numbers of found streets: 1 to 9 places with at most 3 roads.
TEST_F(SearchThreadTest, HouseNumbersOfTheStreetsFoundFollowAFewPlaces) {
  struct Case {
    int places;
    int roads;
    std::vector<std::string> addressNames;
  };
  // Both limits must hold. {9, 3} sits on both and gives 3 roads times 2 numbers, six addresses;
  // {6, 4} fails on the roads alone and {12, 1} on the places alone; {3, 0} has no street to ask
  // about.
  const std::vector<Case> cases = {
      {5, 2, {"Road 0 1", "Road 0 2", "Road 1 1", "Road 1 2"}},
      {6, 4, {}},
      {12, 1, {}},
      {1, 1, {"Road 0 1", "Road 0 2"}},
      {9, 3, {"Road 0 1", "Road 0 2", "Road 1 1", "Road 1 2", "Road 2 1", "Road 2 2"}},
      {3, 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::shared_ptr<ORVMapObject>> places;
    for (int i = 0; i < c.places; ++i) {
      places.push_back(i < c.roads ? FakePlace::make("Road " + std::to_string(i), true)
                                   : FakePlace::make("Place " + std::to_string(i)));
    }
    engines_.search->answer("term", places);
    const auto list = search("Term");
    // Must stop the test on failure: with a shorter list, begin() + c.places below would run past
    // the end.
    ASSERT_GE(list.size(), static_cast<std::size_t>(c.places)) << c.places << "/" << c.roads;
    const auto all = names(list);
    EXPECT_EQ(std::vector<std::string>(all.begin() + c.places, all.end()), c.addressNames)
        << c.places << " places, " << c.roads << " roads";
    EXPECT_EQ(names(ORVSearchResults(list.begin(), list.begin() + c.places)), names(places))
        << "the places come first, in their order";
  }
}

// Eleven places are given. The hidden street drops out, which leaves 9 + 1 = 10, one more than the
// nine up to which house numbers follow, so the remaining road brings none.
TEST_F(SearchThreadTest, PlacesHiddenFromSearchAreLeftOutAndNotCounted) {
  auto hidden = FakePlace::make("Kronengasse", true);
  hidden->setMapObjectTypeId(ORVMapObject::kHiddenFromSearchTypeId);
  std::vector<std::shared_ptr<ORVMapObject>> places;
  for (int i = 0; i < 9; ++i) places.push_back(FakePlace::make("Place " + std::to_string(i)));
  places.push_back(hidden);
  places.push_back(FakePlace::make("Road", true));
  engines_.search->answer("krone", places);
  const auto list = names(search("Krone"));
  EXPECT_EQ(list.size(), 10u) << "10 shown places: no house numbers";
  EXPECT_EQ(std::count(list.begin(), list.end(), "Kronengasse"), 0);
}

// A text that finds nothing is read as a street and a house number.
TEST_F(SearchThreadTest, ATypedStreetAndNumberAsksForThoseHouseNumbers) {
  struct Case {
    std::optional<std::string> regex;
    std::int64_t position;
    std::string term;
    std::optional<FakeAddressEngine::Query> query;  // nothing: no address search
  };
  // The two groups of the pattern are split into street and number by the position: with 1 the
  // number comes first. The street is folded and loses its spaces, so "Rue de la Paix" is asked as
  // "ruedelapaix", while the number stays as typed.
  const std::vector<Case> cases = {
      {std::nullopt, 2, "Hauptstraße 12", FakeAddressEngine::Query{"hauptstrasse", "12", 2}},
      {"(.+)\\s+(\\d+)", 2, "Rue de la Paix  7", FakeAddressEngine::Query{"ruedelapaix", "7", 2}},
      {"(\\d+)\\s+(.+)", 1, "12 Hauptstraße", FakeAddressEngine::Query{"hauptstrasse", "12", 1}},
      {"(.+),\\s*(\\d+)", 2, "Rua das Flores, 12",
       FakeAddressEngine::Query{"ruadasflores", "12", 2}},
      // A street of two characters is too short.
      {std::nullopt, 2, "Ab 5", std::nullopt},
      // Without a match the whole text stands for both parts.
      {std::nullopt, 2, "Hauptstraße", FakeAddressEngine::Query{"hauptstrasse", "Hauptstraße", 2}},
      // A pattern that does not compile, or one without a second group.
      {"(.+", 2, "Hauptstraße 12", std::nullopt},
      {"(.+)\\s+\\d+", 2, "Hauptstraße 12", std::nullopt},
  };
  for (const auto& c : cases) {
    useMap(39, c.regex, c.position);
    // The log grows over the cases, so it is emptied to let the size check below count one search.
    engines_.address->clear();
    // The fake engine finds nothing for typed streets, so the list is empty in all cases and only
    // the logged query tells them apart.
    EXPECT_TRUE(search(c.term, 0).empty());
    if (c.query) {
      ASSERT_EQ(engines_.address->queries().size(), 1u) << c.term;
      EXPECT_EQ(engines_.address->queries()[0], *c.query) << c.term;
    } else {
      EXPECT_TRUE(engines_.address->queries().empty()) << c.term;
    }
  }
}

// The nested repetition can split the 40 letters in 2^39 ways, and the "!" at the end makes each
// of them fail, so a matcher that tried them all would not come back in any useful time. The
// thread must give up, deliver an empty list and ask for no address.
TEST_F(SearchThreadTest, APatternThatNeverEndsItsMatchGivesNoAddressHits) {
  useMap(39, "^(\\w+\\s?)*$");
  const auto list = search(std::string(40, 'a') + "!");
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(engines_.address->queries().empty());
}

TEST_F(SearchThreadTest, TypedCoordinatesGiveTheNearbyListAtThatPoint) {
  struct Case {
    std::string term;
    std::optional<device::Coordinate> point;
  };
  // The limits themselves are valid, as in "90,-180", and anything beyond them is not. A comma is
  // required, spaces after it are optional, a decimal point needs digits behind it, and no other
  // text may surround the pair.
  const std::vector<Case> cases = {
      {"48.2082, 16.3738", device::Coordinate{48.2082, 16.3738}},
      {"-33.9,18.4", device::Coordinate{-33.9, 18.4}},
      {"48,2", device::Coordinate{48, 2}},
      {"90,-180", device::Coordinate{90, -180}},
      {"48.2 16.3", std::nullopt},
      {"91,0", std::nullopt},
      {"0,180.5", std::nullopt},
      {"48.,2", std::nullopt},
      {"x48,2", std::nullopt},
  };
  // The nearby list the guide would make there, asked on the thread; the
  // engine's own near query is never asked.
  std::mutex mutex;
  // Filled on the search thread and read on the test's, hence the mutex. The callback holds
  // references to these locals, so it is taken away from the thread again before the test ends.
  std::vector<std::pair<device::Coordinate, std::shared_ptr<ORVMap>>> asked;
  thread_->setNearbyPlaces([&](const device::Location& location,
                               const std::shared_ptr<ORVMap>& map) -> ORVSearchResults {
    std::lock_guard<std::mutex> lock(mutex);
    asked.emplace_back(location.coordinate, map);
    return {FakePlace::make("Nearest"), FakePlace::make("Next")};
  });
  engines_.search->setNearby({FakePlace::make("Engine's own")});
  for (const auto& c : cases) {
    {
      // The lock ends with this block, before search(): the callback takes the same mutex on the
      // search thread, and holding it here while waiting for that search would deadlock.
      std::lock_guard<std::mutex> lock(mutex);
      asked.clear();
    }
    const auto list = search(c.term);
    std::lock_guard<std::mutex> lock(mutex);
    if (c.point) {
      ASSERT_EQ(asked.size(), 1u) << c.term;
      EXPECT_EQ(asked[0].first, *c.point) << c.term;
      EXPECT_EQ(asked[0].second, map_) << c.term;
      EXPECT_EQ(names(list), (std::vector<std::string>{"Nearest", "Next"})) << c.term;
    } else {
      EXPECT_TRUE(asked.empty()) << c.term;
      EXPECT_TRUE(list.empty()) << c.term;
    }
  }
  EXPECT_TRUE(engines_.search->nearQueries().empty());

  // Without a nearby list a typed coordinate finds nothing.
  thread_->setNearbyPlaces(nullptr);
  EXPECT_TRUE(search("48.2082, 16.3738").empty());
}

TEST_F(SearchThreadTest, EachSearchIsReportedWithItsTermAndCount) {
  engines_.search->answer("kro", {FakePlace::make("Krone"), FakePlace::make("Kronen-Apotheke")});
  engines_.search->answer("krone", {FakePlace::make("Krone")});
  search("Kro");
  search("Krone");
  // "Kro" has three characters and is reported under a fixed label instead of its text; "Krone" is
  // reported as typed, not folded. The last field is the number of places. The category holds the
  // character U+2010, so an ASCII hyphen would not compare equal.
  const std::vector<RecordingWebAnalytics::Event> expected = {
      {"in\u2010map_search", "/search", "--- search text shorter than 4 chars", 2},
      {"in\u2010map_search", "/search", "Krone", 1},
  };
  EXPECT_EQ(analytics_->events(), expected);
}

// search() expects exactly one list, so a thread with nothing to search must still answer.
// Switching articles back on, with the map switch still off, is enough for the engine to be asked
// again.
TEST_F(SearchThreadTest, WithBothSwitchesOffAnEmptyListIsDelivered) {
  engines_.search->answer("krone", {FakePlace::make("Krone")});
  thread_->setSearchMap(false);
  thread_->setSearchArticles(false);
  EXPECT_TRUE(search("Krone").empty());
  EXPECT_TRUE(engines_.search->nameQueries().empty());
  thread_->setSearchArticles(true);
  EXPECT_EQ(search("Krone").size(), 1u);
}

TEST_F(SearchThreadTest, AListArrivingAfterTheDelegateWasClearedReachesNobody) {
  engines_.search->answer("krone", {FakePlace::make("Krone")});
  thread_->performSearchText({"Krone", std::nullopt, 1});
  advance(0.7);
  // The search has run and its list is due in 0.1 seconds, so the delegate goes away just between
  // the two. The test keeps its own pointer to look at the recorder afterwards.
  thread_->setDelegate({});
  advance(0.1);
  EXPECT_TRUE(delegate_->lists.empty());
}

TEST_F(SearchThreadTest, DistanceSortingUsesTheThreadsLocationWhenTheRequestHasNone) {
  device::Location here;
  here.coordinate = {48.25, 16.40};
  device::Location there;
  there.coordinate = {41.14, -8.61};
  thread_->setLocation(here);
  search("Krone", 0);
  thread_->performSearchText({"Krone", there, 0});
  // Only the search delay passes, so this list is still waiting when the next request drops it.
  // That is why the following search() sees one list and not two.
  advance(0.7);
  search("Krone", 1);
  // nameLocations() returns a copy, which the reference keeps alive to the end of the test.
  const auto& locations = engines_.search->nameLocations();
  ASSERT_EQ(locations.size(), 3u);
  EXPECT_EQ(locations[0], here.coordinate);
  EXPECT_EQ(locations[1], there.coordinate);
  EXPECT_EQ(locations[2], std::nullopt) << "sorting by relevance takes no location";
}

TEST_F(SearchThreadTest, TheThreadRunsNamedAndIsTheSharedInstance) {
  EXPECT_EQ(ORVSearchThread::sharedInstance(), thread_);
  std::string name;
  thread_->loop().postAndWait([&name] {
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
  });
  // Linux keeps at most 15 characters of a thread name, so only that much of the constant can be
  // compared.
  EXPECT_EQ(name, std::string(ORVSearchThread::kThreadName).substr(0, 15));
  auto later = std::make_shared<ORVSearchThread>();
  later->start();
  EXPECT_EQ(ORVSearchThread::sharedInstance(), later) << "the last started thread";
  // Releasing the newest thread leaves no shared instance at all: thread_ is still running but
  // does not become the shared one again.
  later.reset();
  EXPECT_EQ(ORVSearchThread::sharedInstance(), nullptr);
}

// A place that notes the thread it was freed on.
class NotingPlace : public FakePlace {
 public:
  // Kept outside the place and shared with it, because the test reads it after the place is gone.
  // The mutex is needed since the freeing thread writes while the test may be reading; an empty
  // value means the place is still alive.
  struct Death {
    std::mutex mutex;
    std::optional<std::thread::id> thread;
    std::optional<std::thread::id> freedOn() {
      std::lock_guard lock(mutex);
      return thread;
    }
  };
  NotingPlace(std::string name, std::shared_ptr<Death> death)
      : FakePlace(std::move(name), false), death_(std::move(death)) {}
  // Runs on whichever thread lets go of the last shared pointer, so the noted id tells who that
  // was.
  ~NotingPlace() override {
    std::lock_guard lock(death_->mutex);
    death_->thread = std::this_thread::get_id();
  }

 private:
  std::shared_ptr<Death> death_;
};

// A list the receiver hands back is freed on the search thread that made
// it: when the next search is requested, at once when the map changes, and
// when the thread stops; once it has stopped, at once on the caller's thread.
TEST_F(SearchThreadTest, AListHandedBackIsFreedOnTheSearchThread) {
  std::thread::id searchThread;
  thread_->loop().postAndWait([&searchThread] { searchThread = std::this_thread::get_id(); });
  enum class Then { NextSearch, MapChanges, ThreadStops };
  // ThreadStops has to come last, since the thread is not started again within this test.
  for (const Then then : {Then::NextSearch, Then::MapChanges, Then::ThreadStops}) {
    SCOPED_TRACE(static_cast<int>(then));
    auto death = std::make_shared<NotingPlace::Death>();
    auto laterDeath = std::make_shared<NotingPlace::Death>();
    engines_.search->answer("krone", {std::make_shared<NotingPlace>("Krone", death),
                                      std::make_shared<NotingPlace>("Kronen", laterDeath)});
    ORVSearchResults shown = search("Krone");
    ASSERT_EQ(shown.size(), 2u);
    // Splits the two places over two lists, so that each list is the only one to hold its place
    // and the second can be handed back later.
    ORVSearchResults later{shown.back()};
    shown.pop_back();
    // The engine's answer and the recorder's copy hold the places too. Both must go, or handing
    // the list back would not release the last owner.
    engines_.search->answer("krone", {});
    delegate_->lists.clear();
    // Moved, not copied: a copy left here would keep the place alive and free it on the test's
    // thread.
    thread_->releaseResults(std::move(shown));
    switch (then) {
      case Then::NextSearch:
        EXPECT_FALSE(death->freedOn()) << "kept until the thread's next search";
        search("Kron");
        EXPECT_EQ(death->freedOn(), searchThread);
        break;
      case Then::MapChanges:
        useMap(44);
        // The old list is freed on the search thread, so the test waits for that thread before it
        // looks.
        thread_->settleForTesting();
        EXPECT_EQ(death->freedOn(), searchThread);
        break;
      case Then::ThreadStops:
        thread_->stop();
        EXPECT_TRUE(death->freedOn()) << "no list outlives the thread";
        EXPECT_FALSE(laterDeath->freedOn());
        thread_->releaseResults(std::move(later));
        EXPECT_EQ(laterDeath->freedOn(), std::this_thread::get_id())
            << "handed back to a stopped thread";
        break;
    }
    // Hands back the second list as well, to show that the thread goes on freeing lists after the
    // first one. For ThreadStops that list has already been moved away.
    if (then != Then::ThreadStops) {
      thread_->releaseResults(std::move(later));
      search("Kro");
      EXPECT_EQ(laterDeath->freedOn(), searchThread);
    }
    delegate_->lists.clear();
  }
}

class SearchThreadOnTownTest : public QueryTownTest {
 protected:
  void SetUp() override {
    QueryTownTest::SetUp();
    // The index factory is state shared by all maps, so TearDown sets it back to null for the
    // tests that follow.
    ORVQuarrixIndexFactory::install();
    // version() is virtual and works here because SetUp runs on the finished object; the index
    // fixture below changes nothing but this number.
    map_ = installTown(version());
    ASSERT_TRUE(map_);
    // No fake engines are set, so the thread's own ones search the town.
    thread_->setDelegate(delegate_);
    thread_->setSearchMap(true);
    thread_->setActiveMap(map_);
    thread_->start();
  }
  void TearDown() override {
    // The order matters: the thread stops using the map, then the fixture lets go of it, and only
    // then is the town taken down.
    thread_->stop();
    map_.reset();
    ORVMap::setSearchIndexFactory(nullptr);
    QueryTownTest::TearDown();
  }
  // 39: searched through the map database, 44: through the place index.
  virtual std::int64_t version() const { return 39; }

  std::vector<std::string> search(const std::string& term) {
    delegate_->lists.clear();
    thread_->performSearchText({term, std::nullopt, 1});
    // With an index the list must come without any time passing; waiting here as well would hide a
    // delay.
    if (map_->supportsQuarrix()) {
      advanceSearchThread(clock_, *thread_, 0);
    } else {
      advanceSearchThread(clock_, *thread_, ORVSearchThread::kSqlSearchDelay);
      advanceSearchThread(clock_, *thread_, ORVSearchThread::kSqlDeliveryDelay);
    }
    EXPECT_EQ(delegate_->lists.size(), 1u) << term;
    return delegate_->lists.empty() ? std::vector<std::string>{}
                                    : placestest::names(delegate_->lists[0]);
  }

  base::VirtualClock clock_;
  base::ScopedClockOverride useClock_{clock_};
  std::shared_ptr<RecordingSearchDelegate> delegate_ = std::make_shared<RecordingSearchDelegate>();
  std::shared_ptr<ORVSearchThread> thread_ = std::make_shared<ORVSearchThread>();
  std::shared_ptr<ORVMap> map_;
};

TEST_F(SearchThreadOnTownTest, NamesStreetsAndNumbersAreFound) {
  const auto krone = search("Krone");
  EXPECT_EQ(std::count(krone.begin(), krone.end(), "Gasthof Krone"), 1);
  EXPECT_EQ(std::count(krone.begin(), krone.end(), "Kronen-Apotheke"), 1);

  // The number is matched from its beginning, so 1 finds 1, 10 and 12a. Their order is not part of
  // the check, hence the sorting.
  auto numbers = search("Hauptstraße 1");
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers,
            (std::vector<std::string>{"Hauptstraße 1", "Hauptstraße 10", "Hauptstraße 12a"}));
}

// The same town with its place index: searched and delivered at once.
class SearchThreadOnIndexTownTest : public SearchThreadOnTownTest {
 protected:
  std::int64_t version() const override { return 44; }
};

TEST_F(SearchThreadOnIndexTownTest, NamesStreetsAndNumbersAreFoundAtOnce) {
  // Without this check a map that lost its index would make search() wait through both delays, and
  // the test would pass without showing "at once".
  ASSERT_TRUE(map_->supportsQuarrix());
  const auto krone = search("Krone");
  EXPECT_EQ(std::count(krone.begin(), krone.end(), "Gasthof Krone"), 1);

  auto numbers = search("Hauptstraße 1");
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers,
            (std::vector<std::string>{"Hauptstraße 1", "Hauptstraße 10", "Hauptstraße 12a"}));
}

}  // namespace
}  // namespace placestest
