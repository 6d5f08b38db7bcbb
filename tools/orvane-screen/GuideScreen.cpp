/*
 * Shows a map's guide list in a window, prints its rows and writes a picture, then opens the rows
 * named by --open one after another with a further picture for each. runGuide settles the map
 * first, then the device look and the position, then the category node, and builds the list
 * controller from these. From there the navigation controller holds the shared state: a name is
 * looked up in the list that is on top at that moment, so the order of the --open names is a path
 * through the guide. Missing arguments end with 2; a map, node, row or list that is not there, or
 * a picture that cannot be written, ends with 1.
 */
#include "GuideScreen.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/MapScreenRoot.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideStructureGenerator.h"
#include "guide/ORVGuideStructureNearby.h"
#include "guide/screens/ORVGuideTableViewController.h"
#include "guide/screens/ORVMapsPOITableViewController.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "platform/base/CommandLine.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVAppType.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVGuideConfigurationFactory.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"

namespace orvscreen {

namespace {

// The limit counts per picture, since write() waits anew before each snapshot.
constexpr double kTilesTimeoutSeconds = 60;

// Searches depth first, the node itself before its children, so the root can be the answer and the
// first match in tree order wins. The node passed in must not be null; null is the result when the
// id is nowhere below it.
std::shared_ptr<ORVGuideStructure> findNode(const std::shared_ptr<ORVGuideStructure>& node,
                                            std::int64_t id) {
  if (node->database_id() == id) return node;
  for (const auto& child : node->childGuideStructures()) {
    if (auto found = findNode(child, id)) return found;
  }
  return nullptr;
}

// The name that --open is compared with. describe() prints it with an indent and perhaps a
// distance in brackets, neither of which belongs in the option. Empty for a null pointer, for a
// place without a localized name and for other kinds of row.
std::string rowName(const ORVTableRow& row) {
  if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row)) {
    return *place ? (*place)->nameLocalized().value_or("") : "";
  }
  if (const auto* node = std::get_if<std::shared_ptr<ORVGuideStructure>>(&row)) {
    return *node ? (*node)->name() : "";
  }
  if (const auto* text = std::get_if<std::string>(&row)) return *text;
  return {};
}

// "list.png", then "list-2.png", "list-3.png" ... for the screens that follow.
std::string nthPath(const std::string& out, int n) {
  // The first picture keeps the path as given. With n = 3, "list.png" splits at its last dot into
  // "list" and ".png" and gives "list-3.png"; without a dot, "list" gives "list-3".
  if (n == 1) return out;
  const auto dot = out.rfind('.');
  const std::string stem = dot == std::string::npos ? out : out.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : out.substr(dot);
  return stem + "-" + std::to_string(n) + ext;
}

// Prints the list and, for a paged list of places, shows its last row so
// that the next page loads (as a traveller scrolling down), then goes back
// to the top.
void describe(ORVMapsPOITableViewController& list) {
  auto table = list.tableView();
  const auto result =
      list.guideStructure() ? list.guideStructure()->mapObjectFactoryObj() : nullptr;
  // Scrolls only while pages are left to load. The test for an empty data set also protects before
  // - 1 below, which would wrap around for a size of 0.
  if (table && result && result->lastPage() < result->nbTotalPages() &&
      !list.orvTableDataSet().empty()) {
    // Counted before scrolling, because loading the next page makes the same data set longer.
    const std::size_t before = list.orvTableDataSet().size();
    table->scrollToRowAtIndexPathAtScrollPositionAnimated(
        {0, static_cast<int>(before - 1)}, ui::TableViewScrollPosition::Bottom, false);
    ui::testing::pump();
    table->layoutIfNeeded();
    ui::testing::pump();
    std::printf("  scrolled to the end: %zu rows, then %zu (page %lld of %lld)\n", before,
                list.orvTableDataSet().size(), static_cast<long long>(result->lastPage()),
                static_cast<long long>(result->nbTotalPages()));
    // The top of the list is at minus the inset, not at 0: with a top inset of 64 the offset is
    // -64, which keeps the first row clear of whatever covers that strip.
    table->setContentOffset({0, -table->contentInset().top});
    ui::testing::pump();
  }
  std::printf("%s: %zu rows\n", list.title().c_str(), list.orvTableDataSet().size());
  const auto& rows = list.orvTableDataSet();
  // At most eight names are printed; the count above is that of the whole data set.
  for (std::size_t i = 0; i < rows.size() && i < 8; ++i) {
    std::string line = "  " + rowName(rows[i]);
    if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&rows[i])) {
      if (const auto distance = (*place)->getDistanceFormattedFromLocation(
              ORVCLLocation::sharedInstance()->currentLocation())) {
        line += " (" + *distance + ")";
      }
    }
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

// Up to the list controller this is set-up that can end the run with no window shown. After that a
// failure ends the run at once, but the pictures already written stay.
int runGuide(const base::CommandLine& args, const ORVLaunchOptions& options,
             const std::string& out) {
  // A guide edition opens on its start screen over its packaged map.
  const bool startScreen = ORVAppType::isGuideApp();
  std::shared_ptr<ORVMap> map;
  if (startScreen) {
    map = ORVMapDatabasePool::sharedInstance()->activeMap();
    if (!map) {
      std::fprintf(stderr, "orvane-screen: the edition's packaged map %s does not open\n",
                   ORVGuideConfigurationFactory::sqlMapFile().value_or("").c_str());
      return 1;
    }
  } else {
    const auto mapId = args.wholeNumber("map");
    if (!mapId) {
      std::fprintf(stderr, "orvane-screen: say which map: --map ID\n");
      return 2;
    }
    // A pool without a map list counts as one with an empty set, so that case ends in the "no
    // installed map" message below.
    for (const auto& installed :
         ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
      if (installed->mapId() == *mapId) map = installed;
    }
    if (!map) {
      std::fprintf(stderr, "orvane-screen: no installed map %lld\n",
                   static_cast<long long>(*mapId));
      return 1;
    }
    // Needed in this branch only: the map of a guide edition was taken from the pool as its active
    // map.
    ORVMapDatabasePool::sharedInstance()->setActiveMap(map);
  }

  // Idiom, scale and appearance are set before the first controller or window is made, so that
  // nothing is built for another kind of device.
  ui::Application& app = ui::Application::sharedApplication();
  const device::DeviceFacts facts = device::facts();
  app.setUserInterfaceIdiom(facts.idiom == device::Idiom::Tablet ? ui::UserInterfaceIdiom::Pad
                                                                 : ui::UserInterfaceIdiom::Phone);
  app.setScreenScale(facts.scale);
  orvtools::applyAppearance();
  // Waits two seconds at most. Having no position by then is no error here; the nearby list below
  // is what insists on one.
  if (options.location) {
    ORVCLLocation::sharedInstance()->startUpdatingLocation();
    ui::testing::pumpUntil(
        [] { return ORVCLLocation::sharedInstance()->currentLocation().has_value(); }, 2.0);
  }

  // Stays null without --nearby and --node, which means the top of the guide. When both options
  // are given, --nearby wins.
  std::shared_ptr<ORVGuideStructure> node;
  bool nearby = false;
  if (args.has("nearby")) {
    const auto position = ORVCLLocation::sharedInstance()->currentLocation();
    if (!position) {
      std::fprintf(stderr, "orvane-screen: the nearby list needs a position: --location LAT,LON\n");
      return 2;
    }
    auto list = std::make_shared<ORVGuideStructureNearby>("Nearby");
    list->setGuideStructureMap(map);
    list->setLocation(position);
    node = list;
    nearby = true;
  } else if (const auto id = args.wholeNumber("node")) {
    const auto root =
        ORVGuideStructureGenerator().getRootGuideStructureForMapForPOISearch(map, true);
    node = findNode(root, *id);
    if (!node) {
      std::fprintf(stderr, "orvane-screen: the map's category tree has no node %lld\n",
                   static_cast<long long>(*id));
      return 1;
    }
  }
  std::shared_ptr<ORVMapsPOITableViewController> list;
  // A guide edition gets its start screen only when no particular list was asked for; with --node
  // or --nearby it shows the ordinary list like the other editions.
  if (startScreen && !node && !nearby) {
    auto start = std::make_shared<ORVGuideTableViewController>(nullptr, map);
    // Which screen opens the start screen, and so sets this, is the
    // program's start-up; here the tool does.
    start->setShowTopPlacesInSection(true);
    std::printf("%s: %s, map %lld, %zu top places\n",
                ORVGuideConfigurationFactory::rootTile().c_str(),
                ORVGuideConfigurationFactory::sqlMapFile().value_or("").c_str(),
                static_cast<long long>(map->mapId()), start->topPlacesTableDataSet().size());
    // Kept as the base type, so that describe() and the --open loop treat the start screen like
    // any other list.
    list = start;
  } else {
    list = std::make_shared<ORVMapsPOITableViewController>(node, map);
  }
  list->setFollowLocation(nearby);
  auto navigation = std::make_shared<ORVNavigationControllerWithSpecialToolbar>(list);
  auto window = std::make_shared<ui::Window>();
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  ui::testing::pump();

  int written = 0;
  // Raises the counter before building the path: the first call writes `out` itself, the call
  // after the first --open writes "-2", and so on.
  const auto write = [&]() -> bool {
    window->layoutIfNeeded();
    ui::testing::pump();
    // A place screen shows its map cell: its tiles are drawn first.
    ui::testing::waitForTiles(*window, kTilesTimeoutSeconds);
    const std::string path = nthPath(out, ++written);
    if (!window->writeSnapshot(path)) {
      std::fprintf(stderr, "orvane-screen: cannot write %s\n", path.c_str());
      return false;
    }
    std::printf("written %s\n", path.c_str());
    return true;
  };
  describe(*list);
  if (!write()) return 1;
  for (const auto& name : args.values("open")) {
    // Asked again for each name, because the row opened before may have pushed another list. A
    // screen of another kind can be pictured, but a further --open from it ends the run.
    auto top =
        std::dynamic_pointer_cast<ORVMapsPOITableViewController>(navigation->topViewController());
    if (!top) {
      std::fprintf(stderr, "orvane-screen: \"%s\": the screen shown is no list\n", name.c_str());
      return 1;
    }
    const auto& rows = top->orvTableDataSet();
    std::optional<int> index;
    // Names must match exactly, and of several rows with the same name the first is taken. The
    // index serves as the row number in section 0.
    for (std::size_t i = 0; i < rows.size() && !index; ++i) {
      if (rowName(rows[i]) == name) index = static_cast<int>(i);
    }
    if (!index) {
      std::fprintf(stderr, "orvane-screen: no row \"%s\" in %s\n", name.c_str(),
                   top->title().c_str());
      return 1;
    }
    std::printf("open \"%s\"\n", name.c_str());
    // When selectRow reports that it did not select the row, the table's delegate method is called
    // directly with the same path.
    if (!ui::testing::selectRow(*top->tableView(), {0, *index})) {
      top->tableViewDidSelectRowAtIndexPath(*top->tableView(), {0, *index});
    }
    ui::testing::pump();
    const auto shown = navigation->topViewController();
    // The same controller still on top means that the tap pushed nothing. That is reported but is
    // no failure: a picture is still written and the numbering moves on.
    if (shown == top) {
      std::printf("  nothing opened (that screen is not part of this build)\n");
    } else if (auto next = std::dynamic_pointer_cast<ORVMapsPOITableViewController>(shown)) {
      describe(*next);
    } else {
      std::printf("  %s\n", shown ? shown->title().c_str() : "");
    }
    if (!write()) return 1;
  }
  return 0;
}

}  // namespace orvscreen
