/*
 * Opens the Top Places list or the discovery pager for an installed map, prints what is shown and
 * writes the window as a picture. Both runs share one path: discoverySetUp activates the map and
 * prepares device, position and compass, discoverySettings turns the stored tour into the screen's
 * input, and discoveryPresent shows the storyboard's stack. The pager is then reached from Top
 * Places and swiped to its page. The active map, the application's idiom and the location provider
 * are shared state, so they are set before the screens are made. Loading runs beside the main
 * loop, which is why the steps are separated by pumping.
 */
#include "orvane-screen/DiscoveryScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScreenWindow.h"
#include "app/ORVProgramScreens.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/MapScreenRoot.h"
#include "hub/ORVHubDiscovery.h"
#include "places/ORVGenericMapObject.h"
#include "platform/base/Clock.h"
#include "platform/base/CommandLine.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/Location.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/discovery/ORVDiscoveryModeContainerViewController.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesTableViewController.h"
#include "ratings/discovery/ORVDiscoveryStoryboards.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "shell/ui/ORVUIViewController.h"

namespace orvscreen {

namespace {

// How long photos and rows may take to load.
constexpr double kDiscoveryLoadSeconds = 20;
// The popover of the tablet's browse button.
constexpr double kDiscoveryPopoverWidth = 320;

// Runs the main loop for `seconds` (fades, throttles, photo loads).
void discoveryPumpFor(double seconds) {
  // The condition ends the wait on base::clock(); the limit of one second more is a fallback. For
  // 0.5 seconds the condition holds after half a second, and the limit would come at 1.5.
  const double end = base::clock().now() + seconds;
  ui::testing::pumpUntil([end] { return base::clock().now() >= end; }, seconds + 1);
  ui::testing::pump();
}

// An empty result has two meanings, told apart by *bad: a missing option leaves it as it was, a
// malformed one sets it to true. It is never reset here, so the caller starts with false and may
// check once after several calls. "12.5" passes; "12m" stops at the m, empty text reads no digits,
// and "nan", "inf" and "1e999" are not finite, so these are refused.
std::optional<double> discoveryNumber(const base::CommandLine& args, const char* name, bool* bad) {
  const auto text = args.value(name);
  if (!text) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  if (end == text->c_str() || *end != '\0' || !std::isfinite(value)) {
    std::fprintf(stderr, "orvane-screen: --%s takes a number, not %s\n", name, text->c_str());
    *bad = true;
    return std::nullopt;
  }
  return value;
}

// The texts of the labels on screen below `root`, in tree order, joined
// with " | ".
std::string discoveryTexts(ui::View& root) {
  std::string line;
  for (const auto& label : ui::testing::findViews<ui::Label>(root)) {
    // Hidden and empty labels are left out, so the separator stands only between texts that are
    // printed.
    if (!ui::testing::isOnScreen(*label) || label->text().empty()) continue;
    if (!line.empty()) line += " | ";
    line += label->text();
  }
  return line;
}

// What both screens need: the map active, the program's discovery data and
// storyboards, the device of the start-up options, the position and heading.
struct DiscoverySetup {
  // Never null in a set-up that discoverySetUp returns.
  std::shared_ptr<ORVMap> map;
  // Null unless --heading was given; discoveryDeliverHeading then does nothing.
  std::shared_ptr<device::TestLocationProvider> compass;
};

// An empty result with *bad set means a bad argument (exit code 2), without it an unknown map
// (exit code 1), so *bad has to be false on entry. The arguments are checked before the active map
// and the application are touched, so a refused call changes neither.
std::optional<DiscoverySetup> discoverySetUp(const base::CommandLine& args,
                                             const ORVLaunchOptions& options, bool* bad) {
  const auto mapId = args.wholeNumber("map");
  if (!mapId) {
    std::fprintf(stderr, "orvane-screen: say which map: --map ID\n");
    *bad = true;
    return std::nullopt;
  }
  DiscoverySetup setup;
  // A pool without a map set counts as an empty one and ends in the message about the map not
  // being installed.
  for (const auto& installed : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    if (installed->mapId() == *mapId) setup.map = installed;
  }
  if (!setup.map) {
    std::fprintf(stderr, "orvane-screen: no installed map %lld\n", static_cast<long long>(*mapId));
    return std::nullopt;
  }
  const auto heading = discoveryNumber(args, "heading", bad);
  if (*bad) return std::nullopt;
  ORVMapDatabasePool::sharedInstance()->setActiveMap(setup.map);
  ui::Application& app = ui::Application::sharedApplication();
  const device::DeviceFacts facts = device::facts();
  app.setUserInterfaceIdiom(facts.idiom == device::Idiom::Tablet ? ui::UserInterfaceIdiom::Pad
                                                                 : ui::UserInterfaceIdiom::Phone);
  app.setScreenScale(facts.scale);
  orvtools::applyAppearance();
  if (heading) {
    // A device with a compass: the position now, the heading once the
    // screen shows.
    setup.compass = std::make_shared<device::TestLocationProvider>();
    // The provider is replaced before updates start, so that the position delivered below comes
    // through the same provider that later reports the heading. Without --location the compass is
    // still in place, but no position is delivered.
    ORVShellSetup::setLocationProviderForTesting(setup.compass);
    if (options.location) {
      ORVCLLocation::sharedInstance()->startUpdatingLocation();
      device::Location fix;
      fix.coordinate = *options.location;
      fix.horizontalAccuracy = 10;
      fix.timestamp = base::clock().now();
      setup.compass->deliverLocation(fix);
      ui::testing::pump();
    }
  } else if (options.location) {
    // Without a heading the provider already in place is used. The wait ends with the first
    // position or after 2 seconds; its outcome is not checked, so the screen is drawn even without
    // a position.
    ORVCLLocation::sharedInstance()->startUpdatingLocation();
    ui::testing::pumpUntil(
        [] { return ORVCLLocation::sharedInstance()->currentLocation().has_value(); }, 2.0);
  }
  return setup;
}

// The heading of a device with a compass, as it reports it once the screen
// shows.
void discoveryDeliverHeading(const DiscoverySetup& setup, double heading) {
  if (!setup.compass) return;
  device::Heading compass;
  // Both headings get the same value, so a reader of either one sees the angle that was asked for.
  compass.magneticHeading = heading;
  compass.trueHeading = heading;
  compass.headingAccuracy = 5;
  setup.compass->deliverHeading(compass);
  ui::testing::pump();
}

// The map screen's settings for the stored tour (sorted by order index), or
// for the offline screen without tour.
ORVTopPlacesSettings discoverySettings(const ORVMap& map, bool offline, std::size_t* stored) {
  // Offline, or without a stored tour, the list of places stays empty and *stored is 0. Otherwise
  // *stored is the tour's own count, taken before discoveryRecordOf converts it, so the printed
  // counts can differ when the record holds fewer places.
  ORVTopPlacesSettings settings;
  *stored = 0;
  if (offline) {
    settings.isOffline = true;
    return settings;
  }
  const auto tour = ORVHubDiscoveryServices::shared()->getDiscoveryMapObjectForMap(
      static_cast<std::int32_t>(map.mapId()));
  if (!tour) return settings;
  *stored = tour->mapObjects.size();
  auto record = ORVProgramScreens::discoveryRecordOf(*tour);
  // The sort is stable: places with equal order indices keep the record's order. Indices 2, 1, 1
  // give the two places with 1 as they stood, then the one with 2.
  std::stable_sort(record.places.begin(), record.places.end(),
                   [](const auto& a, const auto& b) { return a.orderIndex < b.orderIndex; });
  for (const auto& p : record.places) settings.discoveryModeObjects.push_back(p.place);
  settings.showDiscoveryMode = !settings.discoveryModeObjects.empty();
  settings.topImage = record.image;
  return settings;
}

// The stack presented over an empty root, as the map screen presents it: a
// phone's full screen, a tablet's popover below the toolbar's browse button.
std::shared_ptr<ui::Window> discoveryPresent(const std::shared_ptr<ui::ViewController>& stack) {
  // The root goes into the window first, because the popover takes its height from the window and
  // its anchor from the root's view. The popover is configured before it is presented, as its
  // presentation uses these values.
  auto root = std::make_shared<ORVUIViewController>();
  auto window = ui::testing::showInWindow(root);
  if (ui::isPad()) {
    stack->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    stack->setPreferredContentSize({kDiscoveryPopoverWidth, window->bounds().height});
    auto popover = stack->popoverPresentationController();
    popover->setSourceView(root->view());
    // This rectangle stands in for the browse button: the root here is empty and has no toolbar to
    // point at.
    popover->setSourceRect({8, 0, 44, 44});
  }
  root->presentViewControllerAnimatedCompletion(stack, false);
  ui::testing::pump();
  return window;
}

// The screen on top of the stack and of whatever it presented.
std::shared_ptr<ui::ViewController> discoveryShown(std::shared_ptr<ui::ViewController> screen) {
  // Each turn goes one step down, to a presented screen first and otherwise to the top of a
  // navigation stack. A root that presents a stack with the pager on top is followed root, stack,
  // pager, and stops there. The limit of 16 steps ends the walk even if the controllers refer to
  // each other in a circle; a null screen comes back as null.
  for (int depth = 0; screen && depth < 16; ++depth) {
    if (auto presented = screen->presentedViewController(); presented && presented != screen) {
      screen = presented;
    } else if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(screen);
               nav && nav->topViewController()) {
      screen = nav->topViewController();
    } else {
      break;
    }
  }
  return screen;
}

void describeTopPlaces(ORVDiscoveryModeTopPlacesTableViewController& top) {
  auto table = top.tableView();
  if (!table) return;
  std::printf("header type: %s\n", top.headerType().empty() ? "-" : top.headerType().c_str());
  if (auto header = table->tableHeaderView()) {
    std::printf("header: %s\n", discoveryTexts(*header).c_str());
  }
  // Only rows in view are printed, so after --scroll the list begins with the rows at the new
  // offset. The brackets hold section and row, both counted from 0.
  for (const auto& path : table->indexPathsForVisibleRows()) {
    auto cell = table->cellForRowAtIndexPath(path);
    if (!cell) continue;
    std::printf("  [%d.%d] %s\n", path.section, path.row, discoveryTexts(*cell).c_str());
  }
}

}  // namespace

int runTopPlaces(const base::CommandLine& args, const ORVLaunchOptions& options,
                 const std::string& out) {
  bool bad = false;
  // Both numbers are read before the check, so two bad options are both reported in one run. The
  // set-up reads the heading again, by then known to be good.
  const auto scroll = discoveryNumber(args, "scroll", &bad);
  const auto heading = discoveryNumber(args, "heading", &bad);
  if (bad) return 2;
  auto setup = discoverySetUp(args, options, &bad);
  if (!setup) return bad ? 2 : 1;
  std::size_t stored = 0;
  const bool offline = args.has("offline");
  const auto settings = discoverySettings(*setup->map, offline, &stored);
  ORVProgramScreens screens;
  auto stack =
      std::dynamic_pointer_cast<ui::NavigationController>(screens.topPlacesStack(settings));
  if (!stack || stack->viewControllers().empty()) {
    std::fprintf(stderr, "orvane-screen: the discovery storyboard makes no Top Places\n");
    return 1;
  }
  // Null when the storyboard's first controller is of another class. The waits, the scrolling and
  // the printed rows are then skipped, but the picture is still written.
  auto top = std::dynamic_pointer_cast<ORVDiscoveryModeTopPlacesTableViewController>(
      stack->viewControllers().front());
  std::printf("map %s (%lld)\n", setup->map->name().value_or("").c_str(),
              static_cast<long long>(setup->map->mapId()));
  if (offline) {
    std::printf("offline: no tour\n");
  } else {
    std::printf("tour: %zu places (%zu stored), %s\n", settings.discoveryModeObjects.size(), stored,
                settings.topImage ? "top photo" : "no top photo");
    for (const auto& place : settings.discoveryModeObjects) {
      std::printf("  %s\n", place->nameLocalized().value_or("").c_str());
    }
  }
  auto window = discoveryPresent(stack);
  // The header's photo and the first page of places are read on workers.
  if (top && !offline) {
    // The header type is empty until the header is settled. Running out of time here or in the
    // next wait is no failure: the picture shows what has arrived by then.
    ui::testing::pumpUntil([&] { return !top->headerType().empty(); }, kDiscoveryLoadSeconds);
  }
  if (top) ui::testing::pumpUntil([&] { return !top->topPlacesLoading(); }, kDiscoveryLoadSeconds);
  // The heading comes after the rows, so that the screen is already there to receive it.
  if (heading) discoveryDeliverHeading(*setup, *heading);
  discoveryPumpFor(0.5);
  if (scroll && top && top->tableView()) {
    // Scrolling waits until the rows are loaded, since before that the list may be too short for
    // the offset. The pumping after it gives the rows that come into view time to load.
    top->tableView()->setContentOffset({0, *scroll});
    ui::testing::pump();
    discoveryPumpFor(0.5);
  }
  // The condition never holds, so this runs the loop for the full 0.1 seconds.
  ui::testing::pumpUntil([] { return false; }, 0.1);
  if (top) describeTopPlaces(*top);
  return orvscreen::writeWindowPicture(*window, out) ? 0 : 1;
}

int runDiscovery(const base::CommandLine& args, const ORVLaunchOptions& options,
                 const std::string& out) {
  bool bad = false;
  const auto page = args.wholeNumber("page").value_or(1);
  // A missing and a malformed page both became 1 above, so the second test tells them apart:
  // "--page abc" has a value but no whole number and is refused, not taken as page 1.
  if (page < 1 || (args.value("page") && !args.wholeNumber("page"))) {
    std::fprintf(stderr, "orvane-screen: --page takes a page number from 1\n");
    return 2;
  }
  auto setup = discoverySetUp(args, options, &bad);
  if (!setup) return bad ? 2 : 1;
  std::size_t stored = 0;
  const auto settings = discoverySettings(*setup->map, false, &stored);
  // Unlike Top Places, the pager has nothing to show without places, so the run ends before a
  // window is made.
  if (settings.discoveryModeObjects.empty()) {
    std::fprintf(stderr, "orvane-screen: map %lld has no stored tour of known places\n",
                 static_cast<long long>(setup->map->mapId()));
    return 1;
  }
  ORVProgramScreens screens;
  auto stack =
      std::dynamic_pointer_cast<ui::NavigationController>(screens.topPlacesStack(settings));
  if (!stack || stack->viewControllers().empty()) {
    std::fprintf(stderr, "orvane-screen: the discovery storyboard makes no Top Places\n");
    return 1;
  }
  auto top = std::dynamic_pointer_cast<ORVDiscoveryModeTopPlacesTableViewController>(
      stack->viewControllers().front());
  auto window = discoveryPresent(stack);
  discoveryPumpFor(0.3);
  if (!top) {
    std::fprintf(stderr, "orvane-screen: the discovery storyboard makes no Top Places\n");
    return 1;
  }
  if (ui::isPad()) {
    // The map screen's part of the header's tap: the popover goes, then the
    // discovery mode's own navigation controller covers the screen.
    auto board = ui::Storyboard::storyboardWithName(ORVDiscoveryStoryboards::kTabletName);
    auto navigation = board ? std::dynamic_pointer_cast<ui::NavigationController>(
                                  board->instantiateViewControllerWithIdentifier(
                                      ORVDiscoveryStoryboards::kNavControllerIdentifier))
                            : nullptr;
    // Filled when the storyboard, its navigation controller and a first controller of the right
    // class are all there. If one is missing nothing is presented, and the wait below runs out and
    // reports that no pager opened.
    if (auto opened = navigation && !navigation->viewControllers().empty()
                          ? std::dynamic_pointer_cast<ORVDiscoveryModeContainerViewController>(
                                navigation->viewControllers().front())
                          : nullptr) {
      // The pager gets its places before it is presented, so that they are there when its view
      // appears.
      opened->setDiscoveryModeObjects(settings.discoveryModeObjects);
      auto root = window->rootViewController();
      // The popover has to be gone before the root can present the pager, as a controller presents
      // one screen at a time; the pump lets the dismissal finish.
      root->dismissViewControllerAnimatedCompletion(false, nullptr);
      ui::testing::pump();
      root->presentViewControllerAnimatedCompletion(navigation, false);
    }
  } else {
    // As the header's tap does.
    top->discoverTapped();
  }
  std::shared_ptr<ORVDiscoveryModeContainerViewController> container;
  ui::testing::pumpUntil(
      [&] {
        // The pager found is kept in the outer variable, which stays null if the time runs out.
        container = std::dynamic_pointer_cast<ORVDiscoveryModeContainerViewController>(
            discoveryShown(window->rootViewController()));
        return container != nullptr;
      },
      kDiscoveryLoadSeconds);
  if (!container) {
    std::fprintf(stderr, "orvane-screen: the header opens no discovery pager\n");
    return 1;
  }
  discoveryPumpFor(0.5);
  auto pages = ui::testing::findView<ui::CollectionView>(*container->view());
  if (!pages) {
    std::fprintf(stderr, "orvane-screen: the discovery screen shows no pages\n");
    return 1;
  }
  const auto count = static_cast<std::int64_t>(settings.discoveryModeObjects.size());
  // The upper bound is checked against the places the pager was given, not the stored count, which
  // may be larger.
  if (page > count) {
    std::fprintf(stderr, "orvane-screen: the tour has %lld pages\n", static_cast<long long>(count));
    return 2;
  }
  // A swipe to the left per page, as a traveller pages.
  for (std::int64_t i = 1; i < page; ++i) {
    // Page N takes N - 1 swipes, so page 1 takes none and page 3 two. Each drag covers 60 percent
    // of the width, more than half a page: 192 points at a width of 320. The pumping after it lets
    // the pager settle before the next swipe.
    const double width = pages->bounds().width;
    ui::testing::dragScrollView(*pages, {-width * 0.6, 0}, true);
    discoveryPumpFor(0.6);
  }
  discoveryPumpFor(0.5);
  // The page printed is the number asked for, not one read from the pager. The offset on the next
  // line shows where the pager stands: with pages 375 points wide and no gaps, page 3 lies at 750.
  std::printf("map %s (%lld): %lld pages, page %lld\n", setup->map->name().value_or("").c_str(),
              static_cast<long long>(setup->map->mapId()), static_cast<long long>(count),
              static_cast<long long>(page));
  std::printf("offset %.0f of %.0f\n", pages->contentOffset().x, pages->contentSize().width);
  std::printf("texts: %s\n", discoveryTexts(*container->view()).c_str());
  return orvscreen::writeWindowPicture(*window, out) ? 0 : 1;
}

}  // namespace orvscreen
