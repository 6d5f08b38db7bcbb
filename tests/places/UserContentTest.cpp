/*
 * Checks what happens when a user changes a place: adding it to lists, pinning, rating, and
 * setting a note or a colour. The calls go to an ORVMapObject, which passes them on to fake
 * services; these write each step to a shared log of strings, so a test can compare both the steps
 * and their order. Observed counts the notifications that follow, and a virtual clock with a
 * pumped run loop stands in for waiting where a push is delayed. Tests clear the log between
 * phases, because it keeps growing for as long as the fakes are installed. The last test removes
 * the services and checks that the place then reports nothing as done.
 */
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "places/ORVMapObject.h"
#include "places/ORVPlaceServices.h"
#include "places/PlaceServiceFakes.h"
#include "places/PlacesTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"

namespace {

using placestest::CallLog;
using placestest::FakeList;
using placestest::FakeRating;

// Counts one notification and remembers its senders and threads.
class Observed {
 public:
  // The callback keeps this pointer, so the object must stay where it was built; its mutex member
  // already rules out copying and moving. The null sender filter lets notifications from every
  // sender through.
  explicit Observed(const std::string& name)
      : token_(base::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [this](const base::Notification& n) {
              // A notification can be posted from a background queue, as for a colour change, so
              // writing and reading both take the lock.
              std::lock_guard lock(mutex_);
              senders_.push_back(n.sender);
              threads_.push_back(std::this_thread::get_id());
            })) {}
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return senders_.size();
  }
  const void* sender(std::size_t i) const {
    std::lock_guard lock(mutex_);
    // at() throws when there is no such notification, so tests assert the count before they ask
    // for a sender or thread.
    return senders_.at(i);
  }
  std::thread::id thread(std::size_t i) const {
    std::lock_guard lock(mutex_);
    return threads_.at(i);
  }

 private:
  mutable std::mutex mutex_;
  // Senders are kept as bare addresses for comparison only and are not dereferenced, so they need
  // not outlive the notification.
  std::vector<const void*> senders_;
  std::vector<std::thread::id> threads_;
  // Declared last, so that the mutex and the vectors exist before the observer is registered, and
  // the token is destroyed before them.
  base::ObserverToken token_;
};

class UserContentTest : public placestest::PlacesTest {
 protected:
  void SetUp() override {
    PlacesTest::SetUp();
    fakes_ = std::make_unique<placestest::InstalledFakes>();
    place_ = std::make_shared<ORVMapObject>("Livraria Lello", "Lello Bookshop", 41.1469, -8.6149);
    place_->setUniqueId(4711);
    // The type decides the category colour that the colour test expects the attributes to be made
    // with.
    place_->setMapObjectTypeId(4024);
    // Lets the facade find local id 31 for unique id 4711; the place itself starts without a local
    // id.
    fakes_->facade->localIdByUniqueId[4711] = 31;
  }
  void TearDown() override {
    // The fakes go before the base class tears down, the reverse of SetUp. The reset does nothing
    // if a test has already dropped them.
    fakes_.reset();
    PlacesTest::TearDown();
  }
  CallLog& log() { return fakes_->log; }
  // The log entries that contain `part`.
  std::vector<std::string> entries(const std::string& part) {
    // Matches by substring, so a part such as "ratings" catches both "cached ratings" and "hub
    // ratings". The entries keep the order of the log.
    std::vector<std::string> found;
    for (const auto& e : log()) {
      if (e.find(part) != std::string::npos) found.push_back(e);
    }
    return found;
  }

  // Held by pointer so that a test can take the services away halfway through.
  std::unique_ptr<placestest::InstalledFakes> fakes_;
  std::shared_ptr<ORVMapObject> place_;
};

// --- Lists and pins ----------------------------------------------------------------

TEST_F(UserContentTest, BookmarkListSetsBookmarkedAndPinsOnlyForAnEstablishedUser) {
  for (const bool newUser : {false, true}) {
    SCOPED_TRACE(newUser ? "new user" : "established user");
    fakes_->log.clear();
    fakes_->facade->user->newUser = newUser;
    // A new place per round, so the pin and local id set for one kind of user do not carry over to
    // the next.
    auto place = std::make_shared<ORVMapObject>("Sé", std::nullopt, 41.1429, -8.6112);
    place->setUniqueId(4711);
    FakeList bookmarks(log(), 1, true);
    bookmarks.items = 2;
    Observed changed("listMapObjChange");

    place->addToList(bookmarks);

    EXPECT_EQ(place->localMapObjectId(), 31) << "found through the unique id";
    EXPECT_EQ(bookmarks.items, 3);
    ASSERT_TRUE(fakes_->records->lastAnnotation);
    EXPECT_TRUE(fakes_->records->lastAnnotation->bookmarked);
    // For a new user the pin stays unset, which is not the same as false: an unset pin was never
    // decided.
    EXPECT_EQ(place->pinned(), newUser ? std::nullopt : std::optional(true));
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(changed.sender(0), place.get());
    EXPECT_TRUE(entries("list 1 add local 31").size() == 1);
    // The bookmark list needs no push of its own: the annotation asks for it.
    EXPECT_EQ(base::RunLoop::main().pendingCount(), 0u);
  }
}

TEST_F(UserContentTest, UnpinningEmptiesTheListsFirstUnlessTheUserIsNew) {
  place_->setPinned(true);
  // Setting the pin above has written its own entries; clearing them leaves only the steps of the
  // unpinning to compare.
  fakes_->log.clear();
  place_->setPinned(false);
  // The order matters here, not just the two steps: the lists are emptied before the annotation is
  // changed.
  EXPECT_EQ(log(), (CallLog{"remove from all lists", "annotation.pinned false"}));

  fakes_->log.clear();
  fakes_->facade->user->newUser = true;
  place_->setPinned(false);
  EXPECT_EQ(log(), (CallLog{"annotation.pinned false"}));

  fakes_->log.clear();
  fakes_->facade->user->newUser = false;
  place_->setPinned(std::nullopt);
  EXPECT_EQ(log(), (CallLog{"annotation.pinned nil"})) << "only a given false unpins";
}

TEST_F(UserContentTest, RemovingFromAllListsUnpinsAndUnbookmarksAnEstablishedUsersPlace) {
  Observed changed("listMapObjChange");
  place_->removeFromAllLists();
  // The unpinning that follows the removal empties the lists a second time, hence two entries for
  // one call.
  EXPECT_EQ(entries("remove from all lists").size(), 2u) << "directly and through the unpin";
  EXPECT_EQ(place_->pinned(), false);
  EXPECT_FALSE(fakes_->records->lastAnnotation->bookmarked);

  fakes_->log.clear();
  fakes_->facade->user->newUser = true;
  place_->removeFromAllLists();
  EXPECT_TRUE(entries("remove from all lists").empty());
  // One notification per call: the nested removal adds none, and a new user's call posts although
  // it changes no list.
  EXPECT_EQ(changed.count(), 2u) << "posted in every case";
}

TEST_F(UserContentTest, TwoListAdditionsWithinFiveSecondsGiveOnePushFiveSecondsAfterTheSecond) {
  base::VirtualClock clock;
  // The override is declared after the clock and so ends before the clock is destroyed.
  base::ScopedClockOverride useClock(clock);
  const double start = clock.now();
  FakeList trip(log(), 8, false);
  FakeList food(log(), 9, false);
  place_->addToList(trip);
  // Moving the clock runs nothing by itself; work that has become due runs when the loop is
  // pumped.
  clock.advance(3);
  base::RunLoop::main().pump();
  place_->addToList(food);
  // Now at 3 + 4.9 = 7.9 seconds. The push for the first addition would have been due at 5, so an
  // empty list shows that the second addition replaced it.
  clock.advance(4.9);
  base::RunLoop::main().pump();
  EXPECT_TRUE(fakes_->sync->pushes.empty());
  clock.advance(0.1);
  base::RunLoop::main().pump();
  ASSERT_EQ(fakes_->sync->pushes.size(), 1u);
  // The second addition came at 3 seconds, and 3 + 5 = 8. The time is a sum of fractions, hence
  // the comparison with tolerance.
  EXPECT_DOUBLE_EQ(fakes_->sync->pushes[0], start + 8);
  // A long further wait shows that no second push was left behind.
  clock.advance(60);
  base::RunLoop::main().pump();
  EXPECT_EQ(fakes_->sync->pushes.size(), 1u);
  EXPECT_EQ(trip.items + food.items, 2);
}

TEST_F(UserContentTest, RemovingFromAListKeepsThePinAndSchedulesAPush) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  place_->setPinned(true);
  FakeList trip(log(), 8, false);
  trip.items = 1;
  place_->removeFromList(trip);
  EXPECT_EQ(trip.items, 0);
  // Unlike removeFromAllLists, leaving a single list does not touch the pin.
  EXPECT_EQ(place_->pinned(), true);
  clock.advance(5);
  base::RunLoop::main().pump();
  EXPECT_EQ(fakes_->sync->pushes.size(), 1u);
}

TEST_F(UserContentTest, ListMembershipIsAskedOfTheHubEachTime) {
  FakeList trip(log(), 8, false);
  FakeList food(log(), 9, false);
  EXPECT_FALSE(place_->isInList(trip));
  EXPECT_EQ(place_->isInLists(), 0u);
  // This is another object than trip but has the same id 8: membership goes by id, not by object.
  fakes_->facade->lists = {{8, std::make_shared<FakeList>(log(), 8, false)}};
  EXPECT_TRUE(place_->isInList(trip));
  EXPECT_FALSE(place_->isInList(food));
  EXPECT_EQ(place_->isInLists(), 1u);
  // Three calls of isInList and two of isInLists would be five only if none is answered from
  // memory; here it is isInList for lines with a list and isInLists for the counts.
  EXPECT_EQ(entries("hub lists").size(), 5u);
}

TEST_F(UserContentTest, PlaceWithoutLocalIdLooksItUpByUniqueElseByMapDatabaseId) {
  fakes_->facade->localIdByOrvaneId[900] = 55;
  const struct {
    std::optional<std::int64_t> unique;
    std::optional<std::int64_t> orvane;
    std::optional<std::int64_t> local;
    const char* lookup;
  } cases[] = {
      {4711, 900, 31, "local id by unique id"},
      {1, 900, std::nullopt, "local id by unique id"},
      {std::nullopt, 900, 55, "local id by orvane id"},
      {std::nullopt, std::nullopt, std::nullopt, nullptr},
  };
  // A unique id decides the lookup even when it fails: unique id 1 is unknown and gives no local
  // id, although orvane id 900 would lead to 55. With neither id no lookup is made.
  for (const auto& c : cases) {
    fakes_->log.clear();
    ORVMapObject place;
    place.setUniqueId(c.unique);
    place.setOrvaneId(c.orvane);
    FakeList bookmarks(log(), 1, true);
    place.addToList(bookmarks);
    EXPECT_EQ(place.localMapObjectId(), c.local) << c.lookup;
    // Counted after localMapObjectId() was read, so reading the id adds no lookup of its own, even
    // when none was found.
    EXPECT_EQ(entries("local id by").size(), c.lookup ? 1u : 0u);
    if (c.lookup) {
      EXPECT_EQ(entries("local id by")[0], c.lookup);
    }
  }
}

// --- Ratings -----------------------------------------------------------------------

TEST_F(UserContentTest, RatingAddedAndRemoved) {
  fakes_->facade->user->ratings = 4;
  Observed changed("recChange");

  const auto added = place_->addRecommendationRatingDirectUserEmailAddresses(
      "Sehr schöne Buchhandlung mit einer berühmten Treppe, aber sehr voll.", 4,
      std::vector<std::string>{"ana@example.org"});
  ASSERT_TRUE(added);
  auto* rating = fakes_->ratings->lastMade.get();
  EXPECT_EQ(rating->rating, 4);
  EXPECT_EQ(rating->language, "de");
  // The rating is direct because e-mail addresses were given; the next test passes none and gets
  // false.
  EXPECT_TRUE(rating->direct);
  EXPECT_EQ(fakes_->facade->user->ratings, 5);
  EXPECT_EQ(changed.count(), 1u);
  EXPECT_EQ(changed.sender(0), nullptr);
  ASSERT_TRUE(place_->recommendations());
  ASSERT_EQ(place_->recommendations()->size(), 1u);
  EXPECT_EQ(place_->recommendations()->front(), added);
  EXPECT_EQ(entries("persist").size(), 1u);
  // The push is there without the run loop being pumped, so a rating is pushed at once and not
  // after the delay that list additions have.
  EXPECT_EQ(fakes_->sync->pushes.size(), 1u);
  EXPECT_EQ(entries("cache add").size(), 1u);

  fakes_->log.clear();
  place_->removeRecommendation(added);
  // The new state is stored while the rating still counts as persisted. That mark is cleared only
  // afterwards, and the push and the cache follow.
  EXPECT_EQ(log(), (CallLog{"rating.persisted true", "rating.state 2", "persist state 2",
                            "rating.persisted false", "push", "cache remove"}));
  EXPECT_EQ(fakes_->facade->user->ratings, 4);
  EXPECT_EQ(changed.count(), 2u);
  // Removing the last rating leaves no list at all, not an empty one.
  EXPECT_EQ(place_->recommendations(), std::nullopt);
}

TEST_F(UserContentTest, NewRatingGoesBeforeTheLoadedOnes) {
  const auto older = std::make_shared<FakeRating>(log(), 70);
  fakes_->facade->storedRatings = {older};
  place_->setDidNotLoadRecommendations(true);
  const auto added =
      place_->addRecommendationRatingDirectUserEmailAddresses(std::nullopt, 5, std::nullopt);
  ASSERT_TRUE(place_->recommendations());
  // Compares pointers: the added rating must stand first, and the stored one must not be lost
  // although it was not loaded yet.
  EXPECT_EQ(*place_->recommendations(), (ORVRatingList{added, older}));
  EXPECT_EQ(fakes_->ratings->lastMade->language, std::nullopt) << "no message, no language";
  EXPECT_FALSE(fakes_->ratings->lastMade->direct);
}

TEST_F(UserContentTest, RatingsStayUnloadedWhileTheHubIsDisabled) {
  fakes_->policy->enabled = false;
  fakes_->facade->storedRatings = {std::make_shared<FakeRating>(log(), 70)};
  place_->setDidNotLoadRecommendations(true);
  EXPECT_EQ(place_->recommendations(), std::nullopt);
  // The flag has to survive the refused read, or the ratings would not be loaded once the Hub is
  // enabled again.
  EXPECT_TRUE(place_->didNotLoadRecommendations());
  EXPECT_TRUE(entries("ratings").empty()) << "neither the cache nor the Hub asked";

  fakes_->policy->enabled = true;
  ASSERT_TRUE(place_->recommendations());
  EXPECT_EQ(place_->recommendations()->size(), 1u);
  EXPECT_FALSE(place_->didNotLoadRecommendations());
  EXPECT_EQ(log(), (CallLog{"cached ratings", "hub ratings"})) << "the cache was empty";
  place_->recommendations();
  EXPECT_EQ(log().size(), 2u) << "loaded once";
}

TEST_F(UserContentTest, CachedRatingsComeBeforeTheHubDatabase) {
  fakes_->ratings->cached = ORVRatingList{std::make_shared<FakeRating>(log(), 1)};
  place_->setDidNotLoadRecommendations(true);
  ASSERT_TRUE(place_->recommendations());
  EXPECT_EQ(log(), (CallLog{"cached ratings"}));

  // Sets the place back to unloaded, so that the next read asks the cache again. An empty cached
  // list then does not count as an answer.
  place_->resetRecommendations();
  EXPECT_TRUE(place_->didNotLoadRecommendations());
  fakes_->ratings->cached = ORVRatingList{};
  EXPECT_EQ(place_->recommendations(), std::nullopt) << "nothing stored either";
}

TEST_F(UserContentTest, FeaturedRatingsLeaveOutThePlacesOwn) {
  // Each call makes a separate object, so own1 and featured1 can only be matched by their Hub id
  // 1. Ratings without a Hub id match nothing: featuredNew stays although ownNew has none either.
  const auto rating = [&](std::optional<std::int64_t> hubId) {
    return std::make_shared<FakeRating>(log(), hubId);
  };
  const auto own1 = rating(1);
  const auto ownNew = rating(std::nullopt);
  const auto featured1 = rating(1);
  const auto featured2 = rating(2);
  const auto featuredNew = rating(std::nullopt);
  const struct {
    const char* label;
    std::optional<ORVRatingList> own;
    std::optional<ORVRatingList> featured;
    std::optional<ORVRatingList> result;
  } cases[] = {
      {"cache has none", ORVRatingList{own1}, std::nullopt, std::nullopt},
      {"cache empty", ORVRatingList{own1}, ORVRatingList{}, ORVRatingList{}},
      {"no own ratings", std::nullopt, ORVRatingList{featured1, featured2},
       ORVRatingList{featured1, featured2}},
      {"own one left out", ORVRatingList{own1, ownNew},
       ORVRatingList{featured1, featured2, featuredNew}, ORVRatingList{featured2, featuredNew}},
      {"none remain", ORVRatingList{own1}, ORVRatingList{featured1}, std::nullopt},
  };
  // An empty featured list is returned as it is, while a list that becomes empty by leaving out
  // own ratings gives no value.
  for (const auto& c : cases) {
    place_->setRecommendations(c.own);
    fakes_->ratings->featured = c.featured;
    EXPECT_EQ(place_->recommendationsWithFeaturableRecommendations(), c.result) << c.label;
  }
}

TEST(RatingLanguage, GuessedOverTheWholeTextOrNothing) {
  // Text without enough to go on gives no code. One invalid byte sequence rejects the whole text,
  // although the words around it are German.
  const struct {
    std::string text;
    std::optional<std::string> code;
  } cases[] = {
      {"Great food, friendly staff and a view over the river.", "en"},
      {"Sehr gutes Essen und freundliche Bedienung.", "de"},
      {"Très bon restaurant, je recommande.", "fr"},
      {"Ottimo ristorante, lo consiglio.", "it"},
      {"Muy buena comida, lo recomiendo.", "es"},
      {"Comida ótima e barata no centro do Porto, recomendo muito este restaurante aos amigos.",
       "pt"},
      {"ok", std::nullopt},
      {"12345 !!!", std::nullopt},
      {"", std::nullopt},
      {"Sehr gutes Essen \xff\xfe und freundliche Bedienung.", std::nullopt},  // not UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVMapObject::languageForString(c.text), c.code) << c.text;
  }
}

// --- Note and colour ---------------------------------------------------------------

TEST_F(UserContentTest, ColourChangeIsPostedFromABackgroundQueue) {
  Observed changed("mapObjAttrChange");
  place_->setColor(ORVColor::redColor());
  // The notification comes from a background queue, so the queues must be emptied before it can be
  // counted.
  base::drainGlobalQueues();
  ASSERT_EQ(changed.count(), 1u);
  EXPECT_EQ(changed.sender(0), fakes_->records->lastAttributes.get());
  EXPECT_NE(changed.thread(0), std::this_thread::get_id());
  EXPECT_EQ(place_->color(), ORVColor::redColor());
  // The attributes were made with the place's category colour (Shopping).
  EXPECT_EQ(fakes_->records->lastAttributes->madeWithColor,
            ORVColor::fromRGBA255(200, 70, 150, 255));
}

TEST_F(UserContentTest, NoteChangeIsPostedAtOnceOnTheCallingThread) {
  Observed changed("mapObjAttrChange");
  place_->setNote("Go before ten: no queue.");
  ASSERT_EQ(changed.count(), 1u);
  EXPECT_EQ(changed.thread(0), std::this_thread::get_id());
  EXPECT_EQ(place_->note(), "Go before ten: no queue.");
  // An empty note is stored as no note, and clearing it counts as a change of its own.
  place_->setNote("");
  EXPECT_EQ(place_->note(), std::nullopt);
  EXPECT_EQ(changed.count(), 2u);
}

TEST_F(UserContentTest, UnchangedAttributesPostNothing) {
  fakes_->records->attributesMarkChanges = false;
  Observed changed("mapObjAttrChange");
  place_->setNote("same");
  place_->setColor(ORVColor::redColor());
  // Needed before checking for zero: a post still waiting in a queue would otherwise go unnoticed.
  base::drainGlobalQueues();
  EXPECT_EQ(changed.count(), 0u);
}

TEST_F(UserContentTest, EmptyAttributesAreAttachedWithoutLoadingOnlyWhenMissing) {
  // Made when first read, without loading.
  place_->initEmptyMapObjectAttribute();
  EXPECT_TRUE(entries("make attributes").empty());
  const auto attached = place_->mapObjectAttributes();
  ASSERT_TRUE(attached);
  EXPECT_EQ(attached, fakes_->records->lastAttributes);
  EXPECT_FALSE(fakes_->records->lastAttributes->loaded);
  place_->initEmptyMapObjectAttribute();
  EXPECT_EQ(place_->mapObjectAttributes(), attached);
  EXPECT_EQ(entries("make attributes").size(), 1u);

  // Attributes set before the first read win; set to none, they are loaded.
  auto other = std::make_shared<ORVMapObject>("Sé", std::nullopt, 41.1429, -8.6112);
  other->initEmptyMapObjectAttribute();
  const auto given = std::make_shared<placestest::FakeAttributes>();
  other->setMapObjectAttributes(given);
  EXPECT_EQ(other->mapObjectAttributes(), given);
  // Setting none also cancels the earlier request for empty attributes, so the next read makes
  // loaded ones.
  other->setMapObjectAttributes(nullptr);
  ASSERT_TRUE(other->mapObjectAttributes());
  EXPECT_TRUE(fakes_->records->lastAttributes->loaded);
  EXPECT_EQ(entries("make attributes").size(), 2u);
}

// --- Without the services ------------------------------------------------------------

TEST_F(UserContentTest, WithoutServicesNothingPretendsToSucceed) {
  fakes_.reset();
  std::vector<std::string> warnings;
  base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
    warnings.push_back(line);
  });
  auto place = std::make_shared<ORVMapObject>("Sé", std::nullopt, 41.1429, -8.6112);
  place->setDidNotLoadRecommendations(true);
  EXPECT_EQ(place->recommendations(), std::nullopt);
  EXPECT_TRUE(place->didNotLoadRecommendations()) << "the Hub counts as disabled";
  EXPECT_FALSE(place->addRecommendationRatingDirectUserEmailAddresses("Nice", 5, std::nullopt));
  EXPECT_EQ(place->mapObjectAnnotation(), nullptr);
  EXPECT_EQ(place->pinned(), std::nullopt);
  place->setPinned(true);
  EXPECT_EQ(place->pinned(), std::nullopt);
  EXPECT_EQ(place->note(), std::nullopt);
  EXPECT_FALSE(warnings.empty());
  // Remembers how many warnings there are so far; repeating the calls must not add to them.
  const std::size_t first = warnings.size();
  place->setPinned(true);
  place->recommendations();
  EXPECT_EQ(warnings.size(), first) << "each missing service is logged once";
}

}  // namespace
