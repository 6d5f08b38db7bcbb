#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MapScreenTestSupport.h"
#include "mapview/TileTestCity.h"
#include "places/PlaceServiceFakes.h"
#include "platform/device/Location.h"
#include "platform/ui/Types.h"

class ORVDataCollectionMapObject;
class ORVMapViewController;
class ORVMapObject;
class ORVMapTiledScrollView;

namespace mapscreentest {

// Two towns far apart (Helsinki and Lisbon), installed as maps 101 and 102.
tiletest::TestMap northTown();
tiletest::TestMap southTown();
// The middle of a town.
device::Coordinate middleOf(const tiletest::TestMap& town);
// Just inside the north town's south-east corner: at zoom 16 a view centred
// there reaches beyond the town.
inline constexpr device::Coordinate kNearTheCorner{60.1515, 24.9885};

// The map screen over two installed towns (the north town active unless a
// test says otherwise), on a virtual clock, with the search thread over the
// place engines of the places tests, recorded analytics and the places
// model's service fakes; the process-wide flags of the screen fresh.
class MapViewControllerTest : public MapScreenTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the town the active map (the pool's and the maps list's), with a
  // last position and zoom when given.
  void activate(const tiletest::TestMap& town, std::optional<device::Coordinate> last = {},
                float lastZoom = 0);
  // A new screen, connected to the thread and the facade.
  std::shared_ptr<ORVMapViewController> makeScreen();
  // Shows it: on a phone at the root of the special navigation stack with the
  // program's red bars, on a tablet as the window's root.
  void show(const std::shared_ptr<ORVMapViewController>& screen);
  void advance(double seconds);
  // Lets a search on a map without index run and deliver.
  void settleSearch();
  // Delivers a position from the location service.
  void deliverLocation(const device::Coordinate& where);
  // The names of the events recorded so far, in order; and the properties of
  // the last event of that name.
  std::vector<std::string> eventNames() const;
  nlohmann::json lastProperties(const std::string& name) const;
  // A place of the map database at `where`.
  static std::shared_ptr<ORVMapObject> place(const std::string& name,
                                             const device::Coordinate& where);

  base::VirtualClock clock_;
  base::ScopedClockOverride useClock_{clock_};
  std::unique_ptr<placestest::InstalledFakes> fakes_;
  placestest::FakeSearchEngines engines_;
  std::shared_ptr<ORVSearchThread> thread_;
  std::shared_ptr<analytics::RecordingEventAnalyticsClient> events_;
  std::shared_ptr<ORVAnalytics> analytics_;
  std::vector<std::shared_ptr<ORVDataCollectionMapObject>> usageRecords_;
  std::shared_ptr<ORVMapViewController> screen_;
  std::shared_ptr<ORVNavigationControllerWithSpecialToolbar> nav_;
  std::shared_ptr<ui::Window> window_;
};

// Whether two coordinates lie within `degrees` of each other.
bool near(const device::Coordinate& a, const device::Coordinate& b, double degrees = 1e-4);
// Whether the view lies within the scroll range its map holds a drag to (to
// half a point): no grey beyond the map shows where the map fills the view.
bool onTheMap(const ORVMapTiledScrollView& view);

}  // namespace mapscreentest
