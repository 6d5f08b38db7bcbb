#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/MapServerFixture.h"
#include "citygen/CatalogueDescription.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "store/ORVMapListSideMenu.h"
#include "support/MapScreenFake.h"

class ORVMap;
namespace ui {
class NavigationController;
class ViewController;
class Window;
}  // namespace ui

namespace storetest {

// Ids of the store's test catalogue (the sample catalogue of data/catalogue
// with Porto 9001 and Vienna 1, plus the maps below).
constexpr std::int64_t kPortoMapId = 9001;
constexpr std::int64_t kViennaMapId = 1;          // articles in five languages
constexpr std::int64_t kSalzburgMapId = 2;        // articles in English and German
constexpr std::int64_t kGrossglocknerId = 3;      // no articles
constexpr std::int64_t kMunichMapId = 10;         // Bavaria
constexpr std::int64_t kPristinaMapId = 300;      // Kosovo, a country without ISO code
constexpr std::int64_t kCaliforniaFirstId = 400;  // 11 maps: 400..407 city, 408..410 hiking
constexpr std::int64_t kNewYorkFirstId = 420;     // 10 maps: 420..426 city, 427..429 hiking
constexpr const char* kCountryWithoutIso = "XK";
constexpr const char* kUnitedStates = "US";
constexpr const char* kCalifornia = "CA";  // 11 maps of two types
constexpr const char* kNewYork = "NY";     // 10 maps of two types

// The store's test catalogue: the sample catalogue (Austria without states,
// Germany with Bavaria, Berlin and the state id NW without a states row,
// Japan, France, Portugal with Porto's row) plus Kosovo without ISO code
// (Pristina) and the United States with California (11 maps: 8 city maps,
// 3 hiking maps) and New York (10 maps: 7 city maps, 3 hiking maps).
// Vienna and Salzburg have articles, Grossglockner, Porto and the American
// maps have none.
citygen::CatalogueDescription storeCatalogue();

// The installed maps of installLocalMaps(): Vienna at the catalogue's
// version 45 with its style sheet (current), Salzburg at version 29
// (outdated, a new download: "Outdated"), and Munich at the catalogue's
// version 46 whose style sheet is missing (outdated, "Outdated").
struct LocalMaps {
  std::shared_ptr<ORVMap> current;
  std::shared_ptr<ORVMap> version29;
  std::shared_ptr<ORVMap> styleless;
};

// The map server's Porto package (the test city's files as map 9001).
cataloguetest::PackageArchive portoPackage();

// The side menu as the store screens see it on a phone: a presentation
// delegate that records the side-menu calls ("launchMap:9001:NO",
// "markTableViewForReloadOnNextAppearance", "launchOtherMapAfterMapDeletion").
class RecordingSideMenu : public orvtest::MapScreenFake, public ORVMapListSideMenu {
 public:
  void launchMapAnimated(const std::shared_ptr<ORVMap>& map, bool animated) override;
  void markTableViewForReloadOnNextAppearance() override;
  void launchOtherMapAfterMapDeletion() override;

  std::vector<std::string> calls;
};

// The analytics hooks as the store screens call them: "web:<category>|<action>|<label>|<value>"
// and "page:<page>", in order.
struct StoreAnalyticsLog {
  std::vector<std::string> events;
  // The events that start with `prefix`.
  std::vector<std::string> matching(const std::string& prefix) const;
};

// Each test runs on a fresh shell with the scripted map server (see
// MapServerTest: the local maps list open, the catalogue refreshed just
// now), the store's test catalogue as the catalogue, the package images
// and strings linked into the application package, the locale "en", a
// fresh view kit (phone), the store services with recording analytics,
// the Hub enabled, both promotion windows closed and no settings screen;
// nothing installed.
class StoreTest : public cataloguetest::MapServerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs the three maps of LocalMaps into the local maps list.
  LocalMaps installLocalMaps();
  // Serves Porto and the standard style sheet at the catalogue's file names.
  void servePorto();

  // The device idiom for the screens made after this call ("phone" by default).
  void useTablet(bool tablet);
  // Pins the ICU default locale ("en", "de").
  void pinLocale(const std::string& locale);
  // Shows `root` in a navigation controller in a new key window.
  std::shared_ptr<ui::NavigationController> showInNavigation(
      const std::shared_ptr<ui::ViewController>& root);
  // Writes the key window as build/test-output/store/<name>.png.
  void snapshot(const std::string& name);

  std::shared_ptr<StoreAnalyticsLog> analytics = std::make_shared<StoreAnalyticsLog>();
  bool hubEnabled = true;
  // The promotion windows (closed unless a test opens them).
  bool freeAppPromo = false;
  bool thirdPartyPromo = false;
  std::shared_ptr<ui::Window> window;

 private:
  std::string originalLocale_;
};

}  // namespace storetest
