/*
 * Supplies what the store tests have in common: an enlarged catalogue, a Porto package for the
 * scripted server, recorders for side menu calls and analytics, and the fixture around each test.
 * SetUp publishes the catalogue and installs services whose callbacks write to the log or read the
 * fixture's flags. A test then adds local maps or the Porto download if it needs them, shows a
 * screen, and compares the recorded strings. Locale, idiom and services are process-wide state, so
 * TearDown has to unwind in a fixed order.
 */
#include "store/StoreTestSupport.h"

#include <filesystem>
#include <system_error>

#include <unicode/locid.h>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "menu/navigation/ORVUserInterfaceStyleController.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUINavigationController.h"
#include "store/ORVStoreServices.h"
#include "support/PackageResources.h"
#include "support/TempDir.h"

namespace storetest {

namespace {

citygen::CatalogueCountry storeCountry(const std::string& id, std::optional<std::string> iso,
                                       const std::string& nameEn, const std::string& nameDe) {
  citygen::CatalogueCountry country;
  country.id = id;
  country.isoCode = std::move(iso);
  country.name = {{"en", nameEn}, {"de", nameDe}};
  country.language = "en";
  return country;
}

// A map of the American states: names "<prefix> <n>", city maps first.
void addStateMaps(citygen::CatalogueDescription& catalogue, std::int64_t firstId,
                  const std::string& state, const std::vector<std::string>& cities, int hiking) {
  // One counter runs through both loops, so a state takes a gapless block of ids: California's
  // eight cities and three trails use 11 from its first id, New York's 10. Adding maps must not
  // push one block into another.
  std::int64_t id = firstId;
  for (const auto& city : cities) {
    auto map = cataloguetest::catalogueMap(id++, city, kUnitedStates, 1, 46, state);
    // The counter has already moved on here: with a first id of 100, map 100 gets 10 + 101 % 7 =
    // 13. Sizes thus differ between neighbours but stay within 10 to 16.
    map.fileSize = 10 + static_cast<double>(id % 7);
    catalogue.maps.push_back(map);
  }
  for (int n = 1; n <= hiking; ++n) {
    auto map = cataloguetest::catalogueMap(id++, state + " Trails " + std::to_string(n),
                                           kUnitedStates, 2, 46, state);
    map.fileSize = 5.5;
    catalogue.maps.push_back(map);
  }
}

// The centre must stay between the two corners. The tablet download test expects the map screen at
// this centre to within 0.001 degrees, so change both together.
citygen::MapConfig portoConfig() {
  citygen::MapConfig config;
  config.center = {41.1496, -8.6109};
  config.northWest = {41.19, -8.70};
  config.southEast = {41.13, -8.55};
  config.minZoom = 10;
  config.maxZoom = 18;
  config.stylesheetName = "orvane";
  config.stylesheetCreatedAt = 0;
  return config;
}

}  // namespace

citygen::CatalogueDescription storeCatalogue() {
  auto catalogue = cataloguetest::sampleCatalogue();
  catalogue.countries.push_back(storeCountry(kCountryWithoutIso, std::nullopt, "Kosovo", "Kosovo"));
  catalogue.countries.push_back(
      storeCountry(kUnitedStates, "US", "United States", "Vereinigte Staaten"));
  catalogue.states.push_back({kCalifornia, {{"en", "California"}, {"de", "Kalifornien"}}});
  catalogue.states.push_back({kNewYork, {{"en", "New York"}, {"de", "New York"}}});
  auto pristina =
      cataloguetest::catalogueMap(kPristinaMapId, "Pristina", kCountryWithoutIso, 1, 46);
  pristina.fileSize = 8.25;
  catalogue.maps.push_back(pristina);
  addStateMaps(catalogue, kCaliforniaFirstId, kCalifornia,
               {"Los Angeles", "San Francisco", "San Diego", "Sacramento", "Fresno", "Oakland",
                "Santa Barbara", "Monterey"},
               3);
  addStateMaps(catalogue, kNewYorkFirstId, kNewYork,
               {"New York City", "Buffalo", "Albany", "Rochester", "Syracuse", "Ithaca", "Yonkers"},
               3);
  return catalogue;
}

cataloguetest::PackageArchive portoPackage() {
  cataloguetest::PackageArchive package;
  package.baseName = "porto";
  package.config = portoConfig();
  return package;
}

// Tests compare the whole string, such as "launchMap:9001:NO"; a null map is recorded as "none"
// instead of being dereferenced.
void RecordingSideMenu::launchMapAnimated(const std::shared_ptr<ORVMap>& map, bool animated) {
  calls.push_back("launchMap:" + (map ? std::to_string(map->mapId()) : std::string("none")) + ":" +
                  (animated ? "YES" : "NO"));
}

void RecordingSideMenu::markTableViewForReloadOnNextAppearance() {
  calls.push_back("markTableViewForReloadOnNextAppearance");
}

void RecordingSideMenu::launchOtherMapAfterMapDeletion() {
  calls.push_back("launchOtherMapAfterMapDeletion");
}

std::vector<std::string> StoreAnalyticsLog::matching(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const auto& event : events) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. An empty prefix returns the whole log, in order.
    if (event.rfind(prefix, 0) == 0) found.push_back(event);
  }
  return found;
}

void StoreTest::SetUp() {
  // Must be read before pinLocale replaces the default, since TearDown restores this value.
  originalLocale_ = icu::Locale::getDefault().getName();
  MapServerTest::SetUp();
  orvtest::linkPackageImages(resourcesDirectory());
  orvtest::linkPackageStrings(resourcesDirectory());
  ORVLocalization::resetForTesting();
  ui::clearImageCache();
  useCatalogue(storeCatalogue());
  pinLocale("en");
  ui::testing::resetForTesting();

  ORVStoreServices services;
  // The callbacks hold the log weakly: one that outlives the fixture records nothing and does not
  // keep the log alive.
  std::weak_ptr<StoreAnalyticsLog> log = analytics;
  services.trackWebEvent = [log](const std::string& category, const std::string& action,
                                 const std::optional<std::string>& label, std::int64_t value) {
    if (auto events = log.lock()) {
      events->events.push_back("web:" + category + "|" + action + "|" + label.value_or("<nil>") +
                               "|" + std::to_string(value));
    }
  };
  services.trackPageView = [log](const std::string& page) {
    if (auto events = log.lock()) events->events.push_back("page:" + page);
  };
  // The flags are read at each call, so a test can flip one while its screen is open, as the
  // banner test does with freeAppPromo. Capturing the fixture also means these services must not
  // outlive it.
  services.hubEnabled = [this] { return hubEnabled; };
  services.freeAppPromoTime = [this] { return freeAppPromo; };
  services.thirdPartyPromoTime = [this] { return thirdPartyPromo; };
  ORVStoreServices::install(std::move(services));
}

void StoreTest::TearDown() {
  // The window goes first, then the run loop is drained until a pass handles nothing. Only after
  // that are the services removed, so queued work still finds them and the live fixture they point
  // to.
  window.reset();
  ui::testing::resetForTesting();
  while (base::RunLoop::main().pump() > 0) {
  }
  ORVStoreServices::reset();
  pinLocale(originalLocale_);
  MapServerTest::TearDown();
}

LocalMaps StoreTest::installLocalMaps() {
  const auto install = [this](const std::string& baseName, std::int64_t mapId, std::int64_t version,
                              bool withStyleSheet) {
    auto config = cataloguetest::viennaConfig();
    // A style sheet no map writes, so that this map alone misses it.
    if (!withStyleSheet) config.stylesheetName = "winter";
    auto map = mapFiles(baseName, mapId, version, baseName, withStyleSheet, config);
    // The catalogue's names and place; its archive name would replace the
    // record's file name, so the file name is kept.
    const auto fileName = map->fileName();
    ORVMapCatalogue::updateMapFromDownloadDB(*map);
    map->setFileName(fileName);
    // Set again after the catalogue update, so that the record keeps the version asked for:
    // Salzburg stays at 29 whatever the catalogue offers.
    map->setVersion(version);
    // ASSERT_TRUE cannot be used in a lambda that returns a value, so a failed save is reported
    // and the installation carries on.
    EXPECT_TRUE(ORVMapsList::saveToLocaleMaps(*map));
    return map;
  };
  LocalMaps maps;
  maps.current = install("vienna", kViennaMapId, 45, true);
  maps.version29 = install("salzburg", kSalzburgMapId, 29, true);
  maps.styleless = install("munich", kMunichMapId, 46, false);
  return maps;
}

void StoreTest::servePorto() {
  serveMap("/indexed/v6/porto.v44.zip", portoPackage());
  serveStyleSheet();
}

void StoreTest::useTablet(bool tablet) {
  ui::Application::sharedApplication().setUserInterfaceIdiom(
      tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
}

// Changes ICU's default for the whole process. A failed assertion leaves only this function; the
// caller continues.
void StoreTest::pinLocale(const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale(locale.c_str()), status);
  ASSERT_TRUE(U_SUCCESS(status)) << locale;
}

std::shared_ptr<ui::NavigationController> StoreTest::showInNavigation(
    const std::shared_ptr<ui::ViewController>& root) {
  // The program's look (bar colours), as at start-up.
  ORVUserInterfaceStyleController::setAppStyle();
  auto navigation = std::make_shared<ORVUINavigationController>(root);
  // The fixture's member keeps the window alive after the return; a second call in the same test
  // replaces the earlier window.
  window = ui::testing::showInWindow(navigation);
  ui::testing::pump();
  return navigation;
}

void StoreTest::snapshot(const std::string& name) {
  // Lets pending updates run before the picture is taken. Without a window the assertion below
  // fails instead of dereferencing null.
  ui::testing::pump();
  const std::string path = orvtest::outputDirectory("store") + "/" + name + ".png";
  ASSERT_TRUE(window && window->writeSnapshot(path)) << path;
}

}  // namespace storetest
