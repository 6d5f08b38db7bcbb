#include "ratings/TopPlacesFixture.h"

#include <chrono>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Color.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesMapObjectCell.h"
#include "ratings/discovery/ORVDiscoveryStoryboards.h"
#include "support/TempDir.h"

namespace topplacestest {

std::shared_ptr<ui::ViewController> RecordingGuideFactory::hotelSearchScreen(
    const std::shared_ptr<ORVGuideStructure>& node, const std::shared_ptr<ORVMap>& map) {
  // Recorded before the hotels check, so a refused request is logged too. A null map is logged as
  // 0; node must not be null.
  opened.push_back("hotel search " + node->name() + " in " +
                   std::to_string(map ? map->mapId() : 0));
  if (!hotels) return nullptr;
  auto screen = std::make_shared<ui::ViewController>();
  screen->setTitle("Hotels");
  return screen;
}

void RecordingGuideFactory::persistUsageRecord(
    const std::shared_ptr<ORVDataCollectionMapObject>& record) {
  // A record without a list position is logged with -1, which keeps it apart from row 0.
  records.push_back("type " + std::to_string(record->type()) + " at " +
                    std::to_string(record->listPosition().value_or(-1)));
}

void RecordingHubEvents::persistEventAsync(const std::string& name, const nlohmann::json&) {
  // names_ is guarded because events may be stored on one thread while the test reads on another.
  // The properties are dropped; only names can be checked.
  base::LockGuard lock(mutex_);
  names_.push_back(name);
}

std::vector<std::string> RecordingHubEvents::names() const {
  base::LockGuard lock(mutex_);
  // Returns a copy made under the lock, so the caller can walk it while more events arrive.
  return names_;
}

std::optional<std::string> FixedToursLink::gygURLForMapWithReferringViewIdent(
    const ORVMap& map, const std::string& referrer) {
  asked.push_back(std::to_string(map.mapId()) + " " + referrer);
  return "https://tours.example/cities/" + std::to_string(map.mapId()) + "?ref=" + referrer;
}

ui::Image riverTownPhoto() {
  auto c = gfx::BitmapContext::create(900, 600, gfx::BitmapFormat::RGBX);
  // Without a bitmap the caller gets an empty image, not a failure.
  if (!c) return {};
  // Thirty bands of 12 cover y 0 to 360, the colour shifting by a thirtieth of its range per band.
  for (int band = 0; band < 30; ++band) {
    const double t = band / 30.0;
    c->setFillColor(gfx::Color::rgb(0.16 + 0.7 * t, 0.28 + 0.3 * t, 0.55 - 0.2 * t));
    c->fillRect({0, band * 12.0, 900, 12});
  }
  c->setFillColor(gfx::Color::rgb(1, 0.85, 0.45));
  c->beginPath();
  c->addEllipseInRect({620, 150, 110, 110});
  c->fillPath();
  const gfx::Color walls[] = {gfx::Color::rgb(0.85, 0.55, 0.35), gfx::Color::rgb(0.95, 0.8, 0.5),
                              gfx::Color::rgb(0.7, 0.35, 0.3), gfx::Color::rgb(0.9, 0.9, 0.8)};
  // Houses stand on y = 400, 75 apart and 70 wide. The remainder varies their height: house 2 gets
  // 90 + 74 = 164, so its wall starts at y = 236. They are drawn after the sun, so a roof covers
  // part of its lower edge.
  for (int i = 0; i < 12; ++i) {
    const double x = i * 75.0;
    const double h = 90 + (i * 37) % 80;
    c->setFillColor(walls[i % 4]);
    c->fillRect({x, 400 - h, 70, h});
    c->setFillColor(gfx::Color::rgb(0.55, 0.2, 0.15));
    c->fillRect({x - 4, 400 - h - 14, 78, 14});
  }
  c->setFillColor(gfx::Color::rgb(0.12, 0.3, 0.42));
  c->fillRect({0, 400, 900, 200});
  c->setFillColor(gfx::Color::rgb(0.95, 0.75, 0.4));
  // Each stripe starts 4 further right and is 8 narrower than the last, so all stay centred on x =
  // 670, shrinking from 60 to 4 wide.
  for (int i = 0; i < 8; ++i) c->fillRect({640 + i * 4.0, 420 + i * 22.0, 60 - i * 8.0, 5});
  return c->makeImage();
}

PagedTopPlaces::PagedTopPlaces(int loaded, std::int64_t lastPage, std::int64_t pages)
    : ORVGuideStructure("Top Places") {
  result = std::make_shared<ORVMapObjectFactoryReturnObject>(guidetest::places("Place", loaded),
                                                             std::nullopt);
  result->setLastPage(lastPage);
  result->setNbTotalPages(pages);
}

// The page number is only recorded; the shared result grows in place and lastPage moves by one
// whatever page is asked. Starting with 100 places and lastPage 1, one call with the default
// pageSize gives 200 places and lastPage 2. The total page count stays as constructed.
void PagedTopPlaces::loadMapObjectsAtPage(std::int64_t page) {
  pagesLoaded.push_back(page);
  auto more = guidetest::places("More", pageSize);
  result->mapObjects().insert(result->mapObjects().end(), more.begin(), more.end());
  result->setLastPage(result->lastPage() + 1);
}

ORVGuideStructure::Result GatedTopPlaces::mapObjectFactoryObj() {
  const bool mainThread = base::RunLoop::isMainThread();
  base::UniqueLock lock(mutex_);
  // Only the first read sets the thread note; later reads leave it as it is.
  if (!read_) {
    read_ = true;
    firstReadOnMainThread_ = mainThread;
  }
  // On the main thread a wait would only stall the test.
  if (!mainThread) {
    // The wait releases the mutex, which lets open() take it. Any background read waits while the
    // gate is closed, and after 30 s it goes on with the result anyway.
    lock.waitFor(opened_, std::chrono::seconds(30),
                 [this]() ORV_REQUIRES(mutex_) { return open_; });
  }
  return result;
}

// The flag is set under the lock, so a reader between its check and its sleep cannot miss the
// change. The gate never closes again, so a second call does no harm.
void GatedTopPlaces::open() {
  {
    base::MutexLock lock(mutex_);
    open_ = true;
  }
  opened_.notify_all();
}

bool GatedTopPlaces::firstReadOnMainThread() const {
  base::MutexLock lock(mutex_);
  return firstReadOnMainThread_;
}

std::shared_ptr<ORVGuideStructure> TopPlacesUnderTest::makeTopPlaces(
    const std::shared_ptr<ORVMap>& map) {
  // Without a source the screen's own query runs.
  return source ? source : ORVDiscoveryModeTopPlacesTableViewController::makeTopPlaces(map);
}

// Builds a fresh tree on each call, named Porto whatever the map; only the root is given the map.
std::shared_ptr<ORVGuideStructure> TopPlacesUnderTest::makeRootGuideStructure(
    const std::shared_ptr<ORVMap>& map) {
  auto root = std::make_shared<ORVGuideStructure>("Porto");
  root->setGuideStructureMap(map);
  auto hotels = std::make_shared<ORVGuideStructure>("Hotels");
  hotels->setDatabase_id(14);
  for (const char* name : {"Hotels", "Hostels", "Guest Houses"}) {
    hotels->addSubStructure(std::make_shared<ORVGuideStructure>(name));
  }
  root->addSubStructure(hotels);
  auto sights = std::make_shared<ORVGuideStructure>("Sights");
  sights->setDatabase_id(2);
  root->addSubStructure(sights);
  return root;
}

void TopPlacesTest::SetUp() {
  guidetest::ListScreenTest::SetUp();
  ORVAnalytics::resetSharedInstanceForTesting();
  // The lambda stores the recording client in analytics_, which stays null until the facade asks
  // for its clients. It captures this, so TearDown must replace it before the fixture dies.
  ORVAnalytics::setClientFactory([this](const std::string& token) {
    auto clients = ORVAnalytics::standInClients(token);
    analytics_ = std::make_shared<analytics::RecordingEventAnalyticsClient>(token);
    clients.eventClient = analytics_;
    return clients;
  });
  ORVAnalytics::sharedInstance()->setHubEventStore(hubEvents_);
  ORVGuideScreenFactory::install(factory_);
  ORVGetYourGuideUtil::install(tours_);
  indexMap_->setName("Porto");
  indexMap_->setName_localized("Porto");
  ORVMapDatabasePool::sharedInstance()->setActiveMap(indexMap_);
  // Museums, churches and monuments by turns, 11 m apart northwards.
  index_->places = guidetest::places("Sight", 30);
  // The types repeat every three places: place 4 has 4 % 3 = 1 and so gets 1031.
  const std::int64_t types[] = {1011, 1031, 1022};
  for (std::size_t i = 0; i < index_->places.size(); ++i) {
    index_->places[i]->setMapObjectTypeId(types[i % 3]);
    index_->places[i]->setLocationDescription("Ribeira, Porto");
  }
  Screen::resetRefreshTimesForTesting();
  ORVDiscoveryStoryboards::registerStoryboards();
  // The net status lives in a singleton, so an offline test would otherwise affect the next one.
  setOnline(true);
}

void TopPlacesTest::TearDown() {
  // Gates open first; a background read still waiting on one could hold up the queue drain below
  // for up to 30 s.
  for (const auto& gate : gates_) gate->open();
  window_.reset();
  navigation_.reset();
  ui::testing::resetForTesting();
  ui::testing::pump();
  base::drainGlobalQueues();
  // Pumps again for main-thread work that the drained queues may have posted.
  ui::testing::pump();
  ui::Storyboard::unregisterAllForTesting();
  ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
  ORVGetYourGuideUtil::install(nullptr);
  ORVGuideScreenFactory::install(nullptr);
  ORVAnalytics::resetSharedInstanceForTesting();
  ORVAnalytics::setClientFactory({});
  ui::Screen::mainScreen().reset();
  guidetest::ListScreenTest::TearDown();
}

void TopPlacesTest::useIdiom(bool tablet) {
  // The reset comes before the idiom is set, so it cannot undo the choice.
  ui::testing::resetForTesting();
  ui::Application::sharedApplication().setUserInterfaceIdiom(
      tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
}

void TopPlacesTest::setOnline(bool online) {
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
      online ? ORVHubSyncPolicyController::kNetWifi : ORVHubSyncPolicyController::kNetNotReachable);
}

// The idiom and net status are set before the screen is constructed, and all inputs before it is
// shown. The waits use EXPECT, so after a timeout the screen is still returned and the test goes
// on.
std::shared_ptr<TopPlacesUnderTest> TopPlacesTest::showTopPlaces(const TopPlacesInputs& inputs) {
  useIdiom(inputs.tablet);
  setOnline(inputs.online);
  auto screen = std::make_shared<TopPlacesUnderTest>();
  screen->source = inputs.source;
  screen->setMapViewPresentationDelegate(mapScreen_);
  screen->setShowDiscoveryMode(inputs.showDiscoveryMode);
  screen->setIsOffline(inputs.isOffline);
  screen->setDiscoveryModeObjects(inputs.tour);
  screen->setTopImage(inputs.topImage);
  show(screen);
  waitForHeader(*screen);
  waitForTopPlaces(*screen);
  return screen;
}

void TopPlacesTest::waitForTopPlaces(Screen& screen) {
  EXPECT_TRUE(ui::testing::pumpUntil([&] { return !screen.topPlacesLoading(); }))
      << "the first page of top places is taken";
}

std::shared_ptr<GatedTopPlaces> TopPlacesTest::gatedTopPlaces(int loaded) {
  // Kept in gates_ so that TearDown can open it even if the test stops early.
  gates_.push_back(std::make_shared<GatedTopPlaces>(loaded));
  return gates_.back();
}

void TopPlacesTest::waitForHeader(Screen& screen) {
  EXPECT_TRUE(ui::testing::pumpUntil([&] {
    const auto& indicator = screen.header().imageLoadingProgressIndicator;
    // A missing indicator counts as not ready, as does an empty header type.
    return !screen.headerType().empty() && indicator && indicator->isHidden();
  })) << "the header photo is chosen";
}

std::vector<analytics::RecordingEventAnalyticsClient::Event> TopPlacesTest::trackedEvents(
    const std::string& name) const {
  std::vector<analytics::RecordingEventAnalyticsClient::Event> found;
  // No client has been made yet, so nothing was tracked.
  if (!analytics_) return found;
  for (const auto& event : analytics_->queue()) {
    if (event.name == name) found.push_back(event);
  }
  return found;
}

std::shared_ptr<ORVDiscoveryModeTopPlacesMapObjectCell> TopPlacesTest::placeCell(Screen& screen,
                                                                                 int row) {
  // Null when the row has no cell or one of another class, so check it before use.
  return std::dynamic_pointer_cast<ORVDiscoveryModeTopPlacesMapObjectCell>(
      screen.tableView()->cellForRowAtIndexPath({Screen::kPlacesSection, row}));
}

void TopPlacesTest::snapshotTopPlaces(const std::string& name) {
  // Lets pending main-thread work finish so the picture shows the settled screen.
  ui::testing::pump();
  const std::string path = orvtest::outputDirectory("ratings") + "/" + name;
  auto* window = ui::testing::keyWindow();
  // Ends only this helper when there is no key window; the calling test continues.
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->writeSnapshot(path)) << path;
}

}  // namespace topplacestest
