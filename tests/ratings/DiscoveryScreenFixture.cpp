/*
 * Builds one small town for screen tests and takes it down again. The two constant tables feed
 * SetUp, which turns them into a category database, cached places, photo rows, painted PNG files
 * and a stored tour. Services is the meeting point: screens ask it for the tour, and the analytics
 * facade writes into its event store, which events() reads back. Much of the state touched here is
 * shared by the whole process, so SetUp resets it before installing its own and TearDown lets
 * pending work finish before clearing it.
 */
#include "DiscoveryScreenFixture.h"

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/analytics/ORVHubEventStore.h"
#include "placedetail/ORVMapEntryLayouts.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPublicMapObject.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVHubDiscoveryRecords.h"
#include "shell/ui/ORVShellLayouts.h"
#include "support/BuildPaths.h"
#include "support/PackageResources.h"
#include "support/TempDir.h"
#include "userdata/ORVHubListPlaceFacade.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/ORVUserDataServices.h"

namespace discoverytest {

namespace {

// The two colours are read only when photo is set, because SetUp moves on to the next place before
// painting one without a photo.
struct FixturePlace {
  std::uint64_t uniqueId;
  const char* name;
  std::int64_t type;
  double latitude;
  double longitude;
  const char* abstract;  // null: none
  const char* photo;     // null: no photo row
  gfx::Color sky;        // the photo's colours
  gfx::Color ground;
};

const FixturePlace kFixturePlaces[] = {
    {kTorre, "Torre do Relógio", kTowers, 41.1452, -8.6105, nullptr, "torre.png",
     gfx::Color::rgb255(238, 160, 92), gfx::Color::rgb255(92, 64, 52)},
    {kSe, "Sé Catedral", kCathedral, 41.1429, -8.6112,
     "The Sé Catedral (Cathedral of the Assumption) is the oldest church of the town [1] and "
     "overlooks the river from its granite hill.",
     "se.png", gfx::Color::rgb255(140, 180, 225), gfx::Color::rgb255(120, 116, 104)},
    {kCafe,
     "Café Aurora",
     kCafeType,
     41.1461,
     -8.6089,
     "A café of 1921 with mirrors, marble tables and pastries.",
     nullptr,
     {},
     {}},
    {kMuseu, "Museu do Rio", kWikipediaMuseum, 41.1410, -8.6140, nullptr, "museu.png",
     gfx::Color::rgb255(232, 236, 240), gfx::Color::rgb255(44, 88, 120)},
    {kPonte, "Ponte Velha", kTowers, 41.1400, -8.6090, nullptr, nullptr, {}, {}},
};

// A null rating or author leaves that field of the stored entry unset, which is not the same as an
// empty text.
struct FixtureEntry {
  std::uint64_t uniqueId;
  std::int64_t orderIndex;
  const char* rating;  // null: none
  const char* author;
};

// Stored highest order first; the tour runs ascending.
const FixtureEntry kFixtureTour[] = {
    {kMuseu, 4, "Free on Sundays; the boat models alone are worth it.", "Rita"},
    {kCafe, 3, "The best custard tarts in town.", "Nuno"},
    {kSe, 2, nullptr, nullptr},
    {kTorre, 1, "Climb it at sunset,\nthe whole river below ", "Rita"},
};

// Writes the category tree the places' types come from.
void fixtureWriteCategories(const std::string& path) {
  base::Database db;
  // A failed ASSERT in a helper returns from the helper alone; SetUp carries on with the failure
  // recorded.
  ASSERT_TRUE(db.open(path));
  ASSERT_TRUE(db.execute(
      "create table orv_obj_type (cat1_id integer, cat1 text, cat1_sort_order integer, "
      "cat1_red integer, cat1_green integer, cat1_blue integer, cat1_alpha integer, cat2_id "
      "integer, cat2 text, cat2_sort_order integer, cat3 text, obj_type_id integer, sort_order "
      "integer)"));
  // One row per leaf type, with its upper levels repeated. Towers has no third level, so cat3 is
  // null and obj_type_id is 0; places of that type carry the cat2_id, 13, while the Cathedral uses
  // its obj_type_id, 111.
  ASSERT_TRUE(
      db.execute("insert into orv_obj_type values "
                 "(1, 'Sights', 1, 200, 60, 60, 255, 11, 'Churches', 1, 'Cathedral', 111, 1), "
                 "(1, 'Sights', 1, 200, 60, 60, 255, 12, 'Wikipedia', 2, 'Museum', 121, 1), "
                 "(1, 'Sights', 1, 200, 60, 60, 255, 13, 'Towers', 3, null, 0, 0), "
                 "(2, 'Food & Drink', 2, 60, 140, 60, 255, 21, 'Cafés', 1, 'Café', 211, 1)"));
}

// A photo of 640 x 960 pixels: a sky, a sun and a landscape in the place's
// colours, so that pages are told apart in snapshots.
void fixtureWritePhoto(const std::string& path, const FixturePlace& place) {
  auto context = gfx::BitmapContext::create(640, 960, gfx::BitmapFormat::RGBX);
  ASSERT_TRUE(context);
  // The ground's outline stays at y 560 or less, so 600 rows of sky reach at least 40 pixels
  // behind it and leave no unpainted gap.
  for (int y = 0; y < 600; ++y) {
    const double t = y / 600.0;
    gfx::Color c = place.sky;
    // Mixes the colour towards white, by nothing at y 0 and by almost 30 percent at the last row.
    // At y 300, t is 0.5, so a blue of 92/255 (0.361) becomes 0.361 * 0.85 + 0.15, about 0.457.
    c.red = c.red * (1 - 0.3 * t) + 0.3 * t;
    c.green = c.green * (1 - 0.3 * t) + 0.3 * t;
    c.blue = c.blue * (1 - 0.3 * t) + 0.3 * t;
    context->setFillColor(c);
    context->fillRect({0, double(y), 640, 1});
  }
  context->setFillColor(gfx::Color::white(1, 0.8));
  context->fillEllipseInRect({420, 140, 120, 120});
  context->setFillColor(place.ground);
  context->beginPath();
  context->moveTo(0, 960);
  context->addLineTo(0, 560);
  context->addQuadCurveTo(200, 470, 380, 560);
  context->addQuadCurveTo(520, 500, 640, 540);
  context->addLineTo(640, 960);
  context->closePath();
  context->fillPath();
  // A building: a tower with windows.
  context->setFillColor(gfx::Color::rgb255(70, 60, 58));
  // Painted after the ground so that it stands in front. It ends at y 630, below the ground's
  // edge, so the tower does not float.
  context->fillRect({250, 300, 110, 330});
  context->setFillColor(gfx::Color::rgb255(250, 220, 140));
  // The fourth row starts at 330 + 3 * 70 = 540 and ends at 576, still inside the tower, which
  // ends at 630.
  for (int row = 0; row < 4; ++row) {
    context->fillRect({270, 330.0 + row * 70, 24, 36});
    context->fillRect({316, 330.0 + row * 70, 24, 36});
  }
  ASSERT_TRUE(gfx::writePngFile(context->makeImage(), path)) << path;
}

// The town's top photo, 1200 x 800 pixels: roofs under an evening sky.
void fixtureWriteTopPhoto(const std::string& path) {
  auto context = gfx::BitmapContext::create(1200, 800, gfx::BitmapFormat::RGBX);
  ASSERT_TRUE(context);
  for (int y = 0; y < 800; ++y) {
    const double t = y / 800.0;
    context->setFillColor(gfx::Color::rgb(0.22 + 0.6 * t, 0.3 + 0.3 * t, 0.55 - 0.1 * t));
    context->fillRect({0, double(y), 1200, 1});
  }
  // Left edge, height of the eaves and width. Neighbours overlap by 10 pixels (0 + 180 against
  // 170) and the last one ends at 1020 + 180 = 1200, the picture's right edge. For the first, the
  // ridge is at (90, 450) and the wall runs from x 8 to 172.
  const double roofs[][3] = {{0, 520, 180},   {170, 470, 160}, {320, 540, 200}, {510, 430, 150},
                             {650, 500, 220}, {860, 460, 170}, {1020, 520, 180}};
  for (const auto& r : roofs) {
    context->setFillColor(gfx::Color::rgb255(120, 62, 48));
    context->beginPath();
    context->moveTo(r[0], r[1]);
    context->addLineTo(r[0] + r[2] / 2, r[1] - 70);
    context->addLineTo(r[0] + r[2], r[1]);
    context->closePath();
    context->fillPath();
    context->setFillColor(gfx::Color::rgb255(226, 210, 180));
    context->fillRect({r[0] + 8, r[1], r[2] - 16, 800 - r[1]});
  }
  ASSERT_TRUE(gfx::writePngFile(context->makeImage(), path)) << path;
}

}  // namespace

// The fixture's services hold it, so it cannot be of this file alone.
class FixtureEventStore : public ORVHubEventStore {
 public:
  // Despite its name this stores the event before returning, so a test can read it without waiting
  // for a queue.
  void persistEventAsync(const std::string& name, const nlohmann::json& properties) override {
    events.push_back({name, properties});
  }
  std::vector<RecordedEvent> events;
};

// The tour the discovery data serves, or none.
struct DiscoveryScreenTest::Services : ORVHubDiscoveryServices {
  // Hands out the shared object itself, not a copy, so a change made through tour() reaches
  // whoever asks. Another map id, or a dropped tour, gives null.
  std::shared_ptr<ORVHubDiscoveryMap> getDiscoveryMapObjectForMap(std::int32_t mapId) override {
    return tour && tour->mapId == mapId ? tour : nullptr;
  }
  std::shared_ptr<ORVHubDiscoveryMap> tour;
  std::shared_ptr<FixtureEventStore> events = std::make_shared<FixtureEventStore>();
};

void DiscoveryScreenTest::SetUp() {
  HubTest::SetUp();
  ORVUserDataServices::install();
  // The facade in place at this moment is wrapped, not replaced, so it has to be fetched before
  // the new one is set.
  ORVPlaceServices::setHubFacade(
      std::make_shared<ORVHubListPlaceFacade>(ORVPlaceServices::hubFacade()));
  gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
  orvtest::linkPackageImages(resourcesDirectory());
  fixtureWriteCategories(base::files::join(resourcesDirectory(), "category_names.sqlite"));
  // Reset after the category file is written, so that no types from an earlier test stay and a new
  // instance finds this tree.
  ORVMapObjectTypeFactory::resetSharedInstanceForTesting();
  ui::clearImageCache();
  ui::testing::resetForTesting();
  // Has to come before the two registerLayouts() calls, or it would remove what they register.
  ui::Nib::unregisterAllForTesting();
  ORVShellLayouts::registerLayouts();
  ORVMapEntryLayouts::registerLayouts();

  ORVAnalytics::setClientFactory([](const std::string& token) {
    return ORVAnalytics::Clients{std::make_shared<analytics::RecordingEventAnalyticsClient>(token),
                                 std::make_shared<analytics::RecordingWebAnalyticsClient>()};
  });
  // The order matters: the factory is set first, then the old instance goes, and the
  // sharedInstance() call below gets a facade made with the recording clients.
  ORVAnalytics::resetSharedInstanceForTesting();
  services_ = std::make_shared<Services>();
  ORVAnalytics::sharedInstance()->setHubEventStore(services_->events);

  town_ = std::make_shared<ORVMap>();
  town_->setMapId(kTownMapId);
  town_->setName_localized("Vila Nova");
  // The box runs from the north-west to the south-east corner and holds all the fixture places;
  // keep new ones inside it.
  town_->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(41.16, -8.63, 41.13,
                                                                          -8.59, 10, 18);
  ORVMapDatabasePool::sharedInstance()->setActiveMap(town_);

  // The photo writers below need this directory; they do not create it.
  ASSERT_TRUE(base::files::createDirectories(ORVHubPOIImage::getLargeImagePath()));
  const auto cache = ORVMapObjectSingleton::sharedInstance();
  for (const auto& p : kFixturePlaces) {
    auto place = std::make_shared<ORVPublicMapObject>();
    place->setName(std::string(p.name));
    place->setLatLon(ORVCLLatLon{p.latitude, p.longitude});
    place->setUniqueId(static_cast<std::int64_t>(p.uniqueId));
    // Keeps the last five digits: 5'000'000'001 gives 1 and 7'100'002 gives 2.
    place->setOrvaneId(static_cast<std::int64_t>(p.uniqueId % 100000));
    // The town has no map files: the details are the ones set here.
    place->setDownloadeddetaildata(true);
    place->setMapObjectTypeId(p.type);
    if (p.abstract) place->setWikipediaAbstract(std::string(p.abstract));
    cache->addMapObject(place);
    places_.push_back(place);
    // Café and Ponte stop here: they are cached as places but get neither a row nor a file.
    if (!p.photo) continue;
    // The row holds the bare file name; the directory is joined on when the file is written. A
    // failure here ends SetUp, and the test body does not run.
    ASSERT_TRUE(ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
        "insert into poi_image (poiimageuniqueid, poifilename, poi_image_persistState) values "
        "(?, ?, 0)",
        {static_cast<std::int64_t>(p.uniqueId), std::string(p.photo)}));
    fixtureWritePhoto(base::files::join(ORVHubPOIImage::getLargeImagePath(), p.photo), p);
  }
  // Works only after the loop, since place() searches places_ and the result is used without a
  // null check.
  place(kTorre)->setPinned(true);

  tour_ = std::make_shared<ORVHubDiscoveryMap>();
  tour_->mapId = kTownMapId;
  tour_->urlPreview = "https://img.example/p/vilanova.jpg";
  tour_->urlLarge = "https://img.example/l/vilanova.jpg";
  fixtureWriteTopPhoto(topPhotoPath());
  for (const auto& e : kFixtureTour) {
    ORVHubDiscoveryMapObject entry;
    entry.uniqueId = e.uniqueId;
    // Gives the four entries the distinct image ids 1 to 4.
    entry.imageId = static_cast<std::int64_t>(e.uniqueId % 1000);
    entry.orderIndex = e.orderIndex;
    // The check is needed because a std::string must not be built from a null pointer.
    if (e.rating) entry.recommendationMessage = std::string(e.rating);
    if (e.author) entry.username = std::string(e.author);
    entry.mapId = kTownMapId;
    tour_->mapObjects.push_back(entry);
  }
  // Both pointers share one tour. dropTour() releases the service's pointer, so tour() still
  // returns the data afterwards.
  services_->tour = tour_;
  ORVHubDiscoveryServices::install(services_);
}

void DiscoveryScreenTest::TearDown() {
  // The window goes first, while the services its screens may use are still installed.
  window_.reset();
  ui::testing::resetForTesting();
  ui::testing::pump();
  // Background work may post back to the main loop, hence a pump before the drain and another
  // after it.
  base::drainGlobalQueues();
  ui::testing::pump();
  ui::Nib::unregisterAllForTesting();
  ui::clearImageCache();
  ui::Screen::mainScreen().reset();
  ORVHubDiscoveryServices::install(nullptr);
  ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
  places_.clear();
  ORVMapObjectSingleton::resetSharedInstanceForTesting();
  ORVMapObjectTypeFactory::resetSharedInstanceForTesting();
  ORVAnalytics::resetSharedInstanceForTesting();
  // Drops the recording factory too, so a facade made later does not get this fixture's clients.
  ORVAnalytics::setClientFactory({});
  ORVUserDataServices::resetForTesting();
  HubTest::TearDown();
}

// Cached ids are signed, so the id is cast before comparing.
std::shared_ptr<ORVMapObject> DiscoveryScreenTest::place(std::uint64_t uniqueId) const {
  for (const auto& p : places_) {
    if (p->uniqueId() == static_cast<std::int64_t>(uniqueId)) return p;
  }
  return nullptr;
}

// The order is written out by hand: a change of orderIndex in kFixtureTour has to be repeated
// here. It does not depend on the served tour, so it stays the same after dropTour().
std::vector<std::shared_ptr<ORVGenericMapObject>> DiscoveryScreenTest::tourPlaces() const {
  return {place(kTorre), place(kSe), place(kCafe), place(kMuseu)};
}

void DiscoveryScreenTest::dropTour() {
  services_->tour.reset();
}

// Answers from the table, not from the disk; Café, Ponte and unknown ids give an empty string.
std::string DiscoveryScreenTest::largePhotoPath(std::uint64_t uniqueId) const {
  for (const auto& p : kFixturePlaces) {
    if (p.uniqueId == uniqueId && p.photo) {
      return base::files::join(ORVHubPOIImage::getLargeImagePath(), p.photo);
    }
  }
  return "";
}

std::string DiscoveryScreenTest::topPhotoPath() {
  return base::files::join(ORVHubPOIImage::getLargeImagePath(),
                           ORVHubDiscoveryRecords::topPhotoFileName(kTownMapId));
}

void DiscoveryScreenTest::useIdiom(bool tablet) {
  // The reset comes first so that it cannot undo the idiom set below.
  ui::testing::resetForTesting();
  const auto idiom = tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone;
  ui::Application::sharedApplication().setUserInterfaceIdiom(idiom);
}

std::shared_ptr<ui::Window> DiscoveryScreenTest::show(
    const std::shared_ptr<ui::ViewController>& root) {
  // window_ keeps the window alive after the call; a second show() replaces it.
  window_ = ui::testing::showInWindow(root);
  ui::testing::pump();
  return window_;
}

void DiscoveryScreenTest::snapshot(const std::string& name) {
  ui::testing::pump();
  // Takes the key window and not window_, so it also works for a window a test has shown by other
  // means. The name is used as given, extension included.
  auto* window = ui::testing::keyWindow();
  ASSERT_TRUE(window);
  const std::string path = orvtest::outputDirectory("ratings") + "/" + name;
  ASSERT_TRUE(window->writeSnapshot(path)) << path;
}

// A reference to the live list: it grows with later events and is emptied by clearEvents(). Use
// eventsNamed() for a copy that stays as it is.
const std::vector<RecordedEvent>& DiscoveryScreenTest::events() const {
  return services_->events->events;
}

std::vector<RecordedEvent> DiscoveryScreenTest::eventsNamed(const std::string& name) const {
  std::vector<RecordedEvent> found;
  for (const auto& e : events()) {
    if (e.name == name) found.push_back(e);
  }
  return found;
}

void DiscoveryScreenTest::clearEvents() {
  // Empties the list but keeps the store, which the analytics facade still holds, so recording
  // goes on.
  services_->events->events.clear();
}

}  // namespace discoverytest
