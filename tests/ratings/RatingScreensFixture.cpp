/*
 * Builds the world the rating screen tests run in: a seeded Hub store, a small category database,
 * recording analytics clients and an active map around two Porto places. SetUp installs the shared
 * services first, then writes the main user, the common seed and the extra ratings, and loads the
 * recommendation index last, once there are rows to read. Tests then put a screen into a window,
 * let queued work settle and read back store rows, recorded events or a picture. Much of the state
 * sits in process-wide singletons, so TearDown finishes pending work before it resets them.
 */
#include "ratings/RatingScreensFixture.h"

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "accounts/ORVHubReportAbuseController.h"
#include "accounts/screens/ORVProfileLayouts.h"
#include "accounts/screens/ORVUserListLayouts.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPlaceCacheFacade.h"
#include "hub/ORVHubServices.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "menu/analytics/ORVAnalytics.h"
#include "placedetail/ORVMapEntryLayouts.h"
#include "placedetail/ORVMapEntryServices.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPublicMapObject.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVHubRatingAgreement.h"
#include "ratings/ORVHubRatingPlaceFacade.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/ORVRecommendationSingleton.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "support/BuildPaths.h"
#include "support/PackageResources.h"
#include "support/TempDir.h"
#include "userdata/ORVHubListPlaceFacade.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/ORVUserDataServices.h"

namespace ratingscreens {

namespace {

// Base time of the fixture rows; the extra ratings are dated relative to it. By date, newest
// first, they run directReceivedB (+7200 s), ownDirectA (+3600 s), anonymousB (-86400 s, a day
// earlier).
constexpr std::int64_t kFixtureWritten = 1700000000;

// Returns the new row's local id. A refused statement is recorded as a failure but does not stop
// the seeding, so the id returned then does not belong to the row asked for.
std::int64_t fixtureInsert(base::Database& db, const std::string& sql, const base::SqlArgs& args) {
  EXPECT_TRUE(db.update(sql, args)) << sql;
  return db.lastInsertRowId();
}

// Stores a user together with the row that makes the device follow them, and returns the local id,
// which is what a rating's author_id takes. Without a name, u_name is stored as NULL rather than
// as empty text.
std::int64_t fixtureUser(base::Database& db, std::int64_t hubId, std::optional<std::string> name) {
  const auto id = fixtureInsert(
      db,
      "insert into User (user_hub_id, u_name, self, temporary, "
      "persistState, lastUpdated, standardPicture) values "
      "(?, ?, 0, 0, 0, ?, 3)",
      {hubId, name ? base::SqlValue(*name) : base::SqlValue(nullptr), kFixtureWritten});
  // This row holds both ids of the same user: followedUserID is the Hub id, user_id the local row
  // id just created.
  fixtureInsert(db,
                "insert into FollowingUser (followedUserID, user_id, lastUpdated, persistState) "
                "values (?, ?, ?, 0)",
                {hubId, id, kFixtureWritten});
  return id;
}

// Filled by position in fixtureSeedExtras, so a reordered field would silently shift the integers
// after it. The author and place are local row ids; hubId is the rating's own id on the Hub.
struct FixtureRating {
  std::int64_t hubId;
  std::int64_t author;
  std::int64_t place, orvaneId, uniqueId;
  int mark;
  const char* message;
  bool direct;
  std::int64_t date;
};

std::int64_t fixtureRating(base::Database& db, const FixtureRating& r) {
  return fixtureInsert(
      db,
      "insert into Recommendation (hub_id, r_orvane_id, mapobj_id, author_id, date, message, "
      "rating, price, languageDetected, directRecommendation, persistState, lastUpdated, "
      "r_uniqueID) values (?, ?, ?, ?, ?, ?, ?, 0, 'en', ?, 0, ?, ?)",
      {r.hubId, r.orvaneId, r.place, r.author, r.date, r.message, r.mark, r.direct ? 1 : 0,
       kFixtureWritten, r.uniqueId});
}

// The Hub ids are already set in ExtraRatings; this adds the local row ids the store hands out.
// The users come first because the ratings below refer to them by local id, and the places must
// already be in the seed.
ExtraRatings fixtureSeedExtras(base::Database& db, const ratingtest::RatingStoreSeed& s) {
  ExtraRatings e;
  e.sender = fixtureUser(db, e.senderHub, std::string("Duarte Direct"));
  e.anonymous = fixtureUser(db, e.anonymousHub, std::nullopt);
  e.ownDirectA =
      fixtureRating(db, {e.ownDirectAHub, s.self, s.placeA, s.placeAOrvane, s.placeAUnique, 0,
                         "Do not miss the Arab Room", true, kFixtureWritten + 3600});
  // The direct flag on the rating and its recipient row are written separately and have to agree.
  // This recipient is known by address only, so directUserID stays NULL.
  fixtureInsert(db, "insert into DirectUser (directUserID, directEmail, rec_id) values (?, ?, ?)",
                {nullptr, "joana@example.org", e.ownDirectA});
  e.directReceivedB =
      fixtureRating(db, {e.directReceivedBHub, e.sender, s.placeB, s.placeBOrvane, s.placeBUnique,
                         1, "Go up before ten, it is quieter", true, kFixtureWritten + 7200});
  // Here the recipient is the device's own user, named by Hub id and not by the local id used for
  // authors.
  fixtureInsert(db, "insert into DirectUser (directUserID, directEmail, rec_id) values (?, ?, ?)",
                {s.selfHub, nullptr, e.directReceivedB});
  e.anonymousB =
      fixtureRating(db, {e.anonymousBHub, e.anonymous, s.placeB, s.placeBOrvane, s.placeBUnique, 2,
                         "Long queue at noon", false, kFixtureWritten - 86400});
  return e;
}

// The town's category tree: Sight > Monument > Monument (the Bolsa) and
// Sight > Attraction > Viewpoint (the Clérigos tower).
void fixtureWriteCategories(const std::string& path) {
  base::Database db;
  // A failed ASSERT leaves only this helper. SetUp carries on after it, but gtest then skips the
  // test body because of the fatal failure.
  ASSERT_TRUE(db.open(path));
  ASSERT_TRUE(db.execute(
      "create table orv_obj_type (cat1_id integer, cat1 text, cat1_sort_order integer, "
      "cat1_red integer, cat1_green integer, cat1_blue integer, cat1_alpha integer, cat2_id "
      "integer, cat2 text, cat2_sort_order integer, cat3 text, obj_type_id integer, sort_order "
      "integer)"));
  // Values go in by column position; the last but one is obj_type_id, so 1022 is the Monument type
  // and 1042 the Viewpoint type.
  ASSERT_TRUE(
      db.execute("insert into orv_obj_type values "
                 "(1, 'Sight', 1, 200, 60, 60, 255, 102, 'Monument', 1, 'Monument', 1022, 1), "
                 "(1, 'Sight', 1, 200, 60, 60, 255, 104, 'Attraction', 2, 'Viewpoint', 1042, 1)"));
}

// Makes a new object on every call, so two calls for one place give equal ids but different
// pointers. The local id has to be the one the ratings carry in mapobj_id.
std::shared_ptr<ORVPublicMapObject> fixturePlace(const char* name, std::int64_t localId,
                                                 std::int64_t orvaneId, std::int64_t uniqueId,
                                                 std::int64_t type, double latitude,
                                                 double longitude) {
  auto place = std::make_shared<ORVPublicMapObject>();
  place->setName(std::string(name));
  place->setLatLon(ORVCLLatLon{latitude, longitude});
  place->setLocalMapObjectId(localId);
  place->setOrvaneId(orvaneId);
  place->setUniqueId(uniqueId);
  // The town has no map files: the details are the ones set here.
  place->setDownloadeddetaildata(true);
  place->setDidNotLoadRecommendations(true);
  place->setMapObjectTypeId(type);
  return place;
}

}  // namespace

void RatingScreensTest::SetUp() {
  HubTest::SetUp();
  orvtest::linkPackageImages(resourcesDirectory());
  orvtest::linkPackageStrings(resourcesDirectory());
  ORVLocalization::resetForTesting();
  fixtureWriteCategories(base::files::join(resourcesDirectory(), "category_names.sqlite"));
  // Reset after the category file is written, so that an instance left from an earlier test is not
  // used with this test's file.
  ORVMapObjectTypeFactory::resetSharedInstanceForTesting();
  gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
  ui::clearImageCache();
  ui::testing::resetForTesting();
  // Cleared before the four registrations below, which it would otherwise wipe out.
  ui::Nib::unregisterAllForTesting();
  ORVShellLayouts::registerLayouts();
  ORVMapEntryLayouts::registerLayouts();
  ORVUserListLayouts::registerLayouts();
  ORVProfileLayouts::registerLayouts();
  ORVUserInterfaceUtil::installShellHooks();

  // Analytics recorded, usage tracking on.
  eventClient_ = std::make_shared<analytics::RecordingEventAnalyticsClient>();
  web_ = std::make_shared<analytics::RecordingWebAnalyticsClient>();
  // The factory hands out the same two recorders the fixture keeps, which is how events() and
  // pageViews() can read what the app sent. It is set before the reset below, so the next shared
  // instance is built with them.
  ORVAnalytics::setClientFactory([events = eventClient_, web = web_](const std::string&) {
    return ORVAnalytics::Clients{events, web};
  });
  ORVAnalytics::resetSharedInstanceForTesting();
  base::UserDefaults::standard().setBool(ORVAnalytics::kUsageTrackingKey, true);

  // The Hub store and the ratings' services over it, as start-up installs them.
  base::UserDefaults::standard().setBool("hubSyncEnabled", true);
  ORVHubServices::install();
  ORVUserDataServices::install();
  ORVRecommendationSingleton::install();
  // The argument is evaluated before the call, so the facade in place until now becomes the
  // innermost one: ratings wrap lists, lists wrap the place cache, and that wraps the earlier
  // facade.
  ORVPlaceServices::setHubFacade(
      std::make_shared<ORVHubRatingPlaceFacade>(std::make_shared<ORVHubListPlaceFacade>(
          std::make_shared<ORVHubPlaceCacheFacade>(ORVPlaceServices::hubFacade()))));
  ORVHubObjectController::setRatingAgreement(std::make_shared<ORVHubRatingAgreementService>());
  ORVHubAbuseReportingService::install();
  setOnline(true);

  // The device's own user, logged in; the seed gives its row Hub id 100.
  auto self = mainUser();
  ASSERT_TRUE(self);
  self->setPersisted(true);
  self->setHubID(100);
  self->setName("Me Myself");
  self->setEmail("me@example.org");
  self->setAuthenticated(1);
  self->setPersisted(false);
  self->changeCurrentStateToUnchanged();
  ORVHubPersistController::sharedInstance()->persist(*self);
  // The user's row is stored before this block because the seed's own ratings name it as their
  // author. The extras run second, as they take the user and place ids from seed_.
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    seed_ = ratingtest::seedRatingStore(db);
    extra_ = fixtureSeedExtras(db, seed_);
  });

  town_ = std::make_shared<ORVMap>();
  town_->setMapId(kTownMapId);
  town_->setName_localized("Porto");
  // The two corners are north-west and south-east. Both places fall inside: the Bolsa at 41.1414,
  // -8.6154 lies between latitudes 41.13 and 41.17 and longitudes -8.65 and -8.58.
  town_->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(41.17, -8.65, 41.13,
                                                                          -8.58, 10, 18);
  ORVMapDatabasePool::sharedInstance()->setActiveMap(town_);
  reloadIndex();
}

// Also runs when SetUp stopped at a failed ASSERT, so window_ and nav_ may still be empty here.
// The screens are released first, and the singletons are reset only after the queues have run dry,
// since a late block could still reach them.
void RatingScreensTest::TearDown() {
  window_.reset();
  nav_.reset();
  ui::testing::resetForTesting();
  settle();
  if (auto facade = ORVHubObjectController::sharedInstance()) facade->waitForWorkerForTesting();
  // Drained again after the worker has finished, because its last jobs may have queued more work;
  // the pump then runs what that work handed to the main queue.
  base::drainGlobalQueues();
  ui::testing::pump();
  ui::Nib::unregisterAllForTesting();
  ui::clearImageCache();
  ui::Screen::mainScreen().reset();
  ORVMapEntryServices::reset();
  ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
  ORVHubObjectController::setRatingAgreement(nullptr);
  ORVHubObjectController::setAbuseReporting(nullptr);
  ORVRecommendationSingleton::resetSharedInstanceForTesting();
  ORVMapObjectSingleton::resetSharedInstanceForTesting();
  ORVMapObjectTypeFactory::resetSharedInstanceForTesting();
  ORVAnalytics::resetSharedInstanceForTesting();
  ORVAnalytics::setClientFactory({});
  ORVUserDataServices::resetForTesting();
  ORVLocalization::resetForTesting();
  HubTest::TearDown();
}

// Resets the UI test state before setting the idiom, so call it before show() or push(), not once
// a window is up.
void RatingScreensTest::useIdiom(bool tablet) {
  ui::testing::resetForTesting();
  ui::Application::sharedApplication().setUserInterfaceIdiom(
      tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
}

// SetUp calls this with true, so a test starts online and has to switch to offline itself.
void RatingScreensTest::setOnline(bool online) {
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
      online ? ORVHubSyncPolicyController::kNetWifi : ORVHubSyncPolicyController::kNetNotReachable);
}

std::shared_ptr<ORVPublicMapObject> RatingScreensTest::bolsa() const {
  return fixturePlace("Palácio da Bolsa", seed_.placeA, seed_.placeAOrvane, seed_.placeAUnique,
                      kBolsaType, 41.1414, -8.6154);
}

std::shared_ptr<ORVPublicMapObject> RatingScreensTest::clerigos() const {
  return fixturePlace("Torre dos Clérigos", seed_.placeB, seed_.placeBOrvane, seed_.placeBUnique,
                      kClerigosType, 41.1457, -8.6146);
}

// Place A of the seed is at index 0, place B at index 1.
std::vector<std::shared_ptr<ORVPublicMapObject>> RatingScreensTest::places() const {
  return {bolsa(), clerigos()};
}

// Reads the row afresh, so it shows what was stored and not what a screen holds in memory. A
// missing row is a non-fatal failure and gives null; check the result before using it.
std::shared_ptr<ORVHubRatingRecord> RatingScreensTest::rating(std::int64_t rowId) {
  std::shared_ptr<ORVHubRatingRecord> found;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto row = db.query("select * from Recommendation where r_id=?", {rowId});
    if (row.next()) found = ORVHubRatingRecord::initRecommendationWithResultSet(row);
  });
  EXPECT_TRUE(found) << "no rating row " << rowId;
  return found;
}

std::shared_ptr<ORVHubUser> RatingScreensTest::mainUser() {
  return ORVHubObjectController::sharedInstance()->activeUser();
}

// Needed after a test writes ratings straight into the store, as the index does not see those rows
// until it is loaded again.
void RatingScreensTest::reloadIndex() {
  ORVRecommendationSingleton::sharedInstance()->reloadRecommendationList();
  settle();
}

std::shared_ptr<ui::NavigationController> RatingScreensTest::show(
    const std::shared_ptr<ui::ViewController>& root) {
  nav_ = std::make_shared<ui::NavigationController>(root);
  window_ = ui::testing::showInWindow(nav_);
  settle();
  return nav_;
}

// Puts a plain screen titled "Back" underneath, so the tested screen has something to return to,
// unlike the root given to show().
std::shared_ptr<ui::NavigationController> RatingScreensTest::push(
    const std::shared_ptr<ui::ViewController>& screen) {
  auto root = std::make_shared<ui::ViewController>();
  root->setTitle("Back");
  show(root);
  nav_->pushViewControllerAnimated(screen, false);
  settle();
  return nav_;
}

std::shared_ptr<ui::ViewController> RatingScreensTest::top() const {
  return nav_ ? nav_->topViewController() : nullptr;
}

// Background work may post to the main queue, and that block may start background work again. Each
// round covers one such exchange, so three rounds settle a chain of three; use waitFor() for
// anything longer.
void RatingScreensTest::settle() {
  for (int i = 0; i < 3; ++i) {
    base::drainGlobalQueues();
    ui::testing::pump();
  }
}

// Records no failure of its own, so the test has to check the result.
bool RatingScreensTest::waitFor(const std::function<bool()>& condition) {
  return ui::testing::pumpUntil(condition, 10);
}

void RatingScreensTest::snapshot(const std::string& name) {
  settle();
  // Takes the key window rather than window_, so the picture shows whichever window is in front
  // for input at that moment.
  auto* window = ui::testing::keyWindow();
  ASSERT_TRUE(window);
  const std::string path = orvtest::outputDirectory("ratings") + "/" + name;
  ASSERT_TRUE(window->writeSnapshot(path)) << path;
}

// Reads both lists, because an event moves out of the queue once the client flushes; flushed
// events are older and come first.
std::vector<RecordedEvent> RatingScreensTest::events() const {
  std::vector<RecordedEvent> found;
  for (const auto& e : eventClient_->flushed()) found.push_back({e.name, e.properties});
  for (const auto& e : eventClient_->queue()) found.push_back({e.name, e.properties});
  return found;
}

std::vector<RecordedEvent> RatingScreensTest::eventsNamed(const std::string& name) const {
  std::vector<RecordedEvent> found;
  for (const auto& e : events()) {
    if (e.name == name) found.push_back(e);
  }
  return found;
}

std::vector<std::string> RatingScreensTest::pageViews() const {
  // Calls reach the recorder from the tracker's own queue; without this wait the latest views
  // could be missing.
  ORVAnalytics::sharedInstance()->waitForTrackerQueue();
  std::vector<std::string> views;
  for (const auto& call : web_->calls()) {
    // rfind from position 0 matches only at the start of the call. "screenView " is 11 characters
    // long, so cutting there keeps the slash: "screenView /list" gives "/list".
    if (call.rfind("screenView /", 0) == 0) views.push_back(call.substr(11));
  }
  return views;
}

// The condition is required, so pass "1" to count all rows, and bind values through args. A result
// of -1 means the query gave no value, which keeps a failed query apart from an empty table's 0.
std::int64_t RatingScreensTest::countRows(const std::string& table, const std::string& where,
                                          const base::SqlArgs& args) const {
  std::int64_t count = -1;
  // The table name and condition are the test's own literals.
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    count = db.queryInt64("select count(*) from " + table + " where " + where, args).value_or(-1);
  });
  return count;
}

}  // namespace ratingscreens
