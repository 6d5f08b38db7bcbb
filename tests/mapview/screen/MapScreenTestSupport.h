#pragma once

#include <memory>
#include <string>

#include "guide/ORVRootTableViewController.h"
#include "places/ORVSearchThreadDelegate.h"
#include "places/SearchThreadFakes.h"
#include "platform/base/Clock.h"
#include "platform/ui/Types.h"
#include "shell/ui/ShellUiTestSupport.h"

class ORVAnalytics;
class ORVMap;
class ORVNavigationControllerWithSpecialToolbar;
class ORVSearchThread;
class ORVViewControllerWithSearchBar;
namespace analytics {
class RecordingEventAnalyticsClient;
}

namespace ui {
class SearchBar;
class TableView;
class Window;
}  // namespace ui

namespace mapscreentest {

// The shell and kit of the shell's screen tests, plus the images the build
// drew into the application package (the map screen's buttons among them).
class MapScreenTest : public shelluitest::ShellUiTest {
 protected:
  void SetUp() override;
};

// Lets the search thread take what was posted to it, moves the clock, runs
// what became due on the thread and then the deliveries on the main thread.
void advanceSearch(ORVSearchThread& thread, base::VirtualClock& clock, double seconds);

// A screen searching on a virtual clock with the search thread over the
// place engines of the places tests (a map searched through its database
// unless a test takes another), an analytics facade whose events are
// recorded, and the screen shown: on a phone at the root of the special
// navigation stack with the program's red navigation bar, on a tablet as the
// window's root.
class MapSearchTest : public MapScreenTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // 39: a map searched through its database; 44: one with a place index.
  void useMap(std::int64_t version);
  // Connects the screen to the thread and the facade and shows it.
  void present(const std::shared_ptr<ORVViewControllerWithSearchBar>& screen);
  void advance(double seconds);
  // Lets a search on a map without index run and deliver.
  void settle();
  // Phone: a tap on the navigation bar's search bar, then typing.
  void typeOnPhone(const std::string& text);
  ui::SearchBar& displayBar();
  ui::TableView& resultTable();

  base::VirtualClock clock_;
  base::ScopedClockOverride useClock_{clock_};
  placestest::FakeSearchEngines engines_;
  std::shared_ptr<ORVSearchThread> thread_;
  std::shared_ptr<ORVMap> map_;
  std::shared_ptr<analytics::RecordingEventAnalyticsClient> events_;
  std::shared_ptr<ORVAnalytics> analytics_;
  std::shared_ptr<ORVViewControllerWithSearchBar> presented_;
  std::shared_ptr<ORVNavigationControllerWithSpecialToolbar> nav_;
  std::shared_ptr<ui::Window> window_;
};

// The places among a list's rows, in order.
ORVSearchResults placesOf(const std::vector<ORVTableRow>& rows);

// True when `image` shows the package image `name`.
bool showsImage(const ui::Image& image, const std::string& name);

// Writes the window's snapshot as build/test-output/mapview_screen/<name>
// and returns the path.
std::string snapshot(ui::Window& window, const std::string& name);

}  // namespace mapscreentest
