// The user's pins on the map screen and the taps on its map: pins shown and
// kept current, the nearest place's info marker, pin drop, markers and
// callouts opening the place screen, the place popover's note and its place
// after a rotation; on phone and tablet.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MapViewControllerTestSupport.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/screen/ORVPinnedPlacesCache.h"
#include "mapview/view/ORVInfoMarker.h"
#include "mapview/view/ORVMapTiledLayerView.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVMarker.h"
#include "mapview/view/ORVUserMarker.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVUserPlaceRecordId.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Types.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"

namespace mapscreentest {
namespace {

using ORVMVC = ORVMapViewController;
using Places = std::vector<std::shared_ptr<ORVGenericMapObject>>;

// The stored-places cache: its pinned places and places by local id. Any
// thread.
class FakePinnedPlaces : public ORVPinnedPlacesCache {
 public:
  // The methods of this fake share one mutex, so the screen may read on a background thread while
  // the test replaces the contents.
  bool hasLoadedObjects() override {
    std::lock_guard lock(mutex_);
    return loaded_;
  }
  // The list is copied while the lock is held, so a later set() does not alter what the caller
  // received. The places themselves are shared, not copied.
  Places allPinnedMapObjects() override {
    std::lock_guard lock(mutex_);
    return pinned_;
  }
  std::shared_ptr<ORVGenericMapObject> getMapObject(std::int64_t id) override {
    std::lock_guard lock(mutex_);
    auto it = byId_.find(id);
    // An id that was not given to set() yields null, which stands for a place the cache does not
    // know.
    return it == byId_.end() ? nullptr : it->second;
  }
  void set(bool loaded, Places pinned,
           std::map<std::int64_t, std::shared_ptr<ORVGenericMapObject>> byId) {
    // All three values change under one lock, so no single read can fall in the middle. Nothing is
    // announced from here: a test that plays the end of loading must post kFinishedNotification
    // itself, after this call.
    std::lock_guard lock(mutex_);
    loaded_ = loaded;
    pinned_ = std::move(pinned);
    byId_ = std::move(byId);
  }

 private:
  std::mutex mutex_;
  bool loaded_ = false;
  Places pinned_;
  std::map<std::int64_t, std::shared_ptr<ORVGenericMapObject>> byId_;
};

// A pin record as the saved-places module posts it with "pinnedChange".
class PinRecord : public ORVPlaceAnnotationRecord, public ORVUserPlaceRecordId {
 public:
  PinRecord(std::int64_t id, bool pinned) : id_(id), pinned_(pinned) {}
  std::optional<bool> pinned() const override { return pinned_; }
  // An absent value counts as unpinned, so pinned() has a value whatever was set.
  void setPinned(std::optional<bool> pinned) override { pinned_ = pinned.value_or(false); }
  void setBookmarked(bool) override {}
  std::int32_t currentState() const override { return kStateChanged; }
  void setCurrentState(std::int32_t) override {}
  void setPersisted(bool) override {}
  // The id is the record's sole link to its place; it has to match a key given to the cache's byId
  // map, as 7 does below.
  std::optional<std::int64_t> mapObjId() const override { return id_; }

 private:
  std::int64_t id_;
  bool pinned_;
};

// Each test starts with a new, empty cache that has not finished loading, so pins appear on a new
// screen only after the test has filled it. The taps go straight to the screen's handlers in the
// map layer's own coordinates, without passing through gesture recognition.
class MapScreenPinsTest : public MapViewControllerTest {
 protected:
  void SetUp() override {
    MapViewControllerTest::SetUp();
    cache_ = std::make_shared<FakePinnedPlaces>();
    ORVMVC::setPinnedPlacesCache(cache_);
    location_->setHeadingAvailable(false);
  }
  void TearDown() override {
    ORVMVC::setPinnedPlacesCache(nullptr);
    // The nearest-places function is static as well, and one test installs a lambda that refers to
    // its own local variable, so it must not stay installed for the next test.
    ORVMVC::setNearestPlaces(nullptr);
    MapViewControllerTest::TearDown();
  }
  // A place with a pin (or not) of the installed fakes.
  std::shared_ptr<ORVMapObject> pinnedPlace(const std::string& name,
                                            const device::Coordinate& where, bool pinned = true) {
    auto p = place(name, where);
    // The number goes up before it is used: the first place of a test gets 101, the second 102.
    // The place is marked as pinned but not put in the cache; a test that wants it on the map from
    // the start passes it to set().
    p->setOrvaneId(++nextId_);
    p->mapObjectAnnotation()->setPinned(pinned);
    return p;
  }
  bool waitForAnnotations(std::size_t n) {
    // The wait is for the exact number, so a marker too many fails just like one too few.
    return ui::testing::pumpUntil([&] { return screen_->mapView()->annotations().size() == n; });
  }
  // A single tap at a coordinate, as the tiled layer reports it.
  void singleTapAt(const device::Coordinate& where) {
    auto& mapView = *screen_->mapView();
    auto& layer = *mapView.mapView();
    // The coordinate becomes a point in the scroll view and then one in the tiled layer, which is
    // what the handler expects. Without the second step the tap would land elsewhere once the map
    // is scrolled or zoomed.
    const ui::Point p = layer.convertPointFromView(mapView.pointForCoordinate(where), &mapView);
    screen_->tapDetectingViewGotSingleTapAtPoint(layer, p);
  }
  std::size_t infoMarkers() {
    return ui::testing::findViews<ORVInfoMarker>(*screen_->mapView()).size();
  }
  std::vector<std::int32_t> usageTypes() {
    std::vector<std::int32_t> types;
    for (const auto& r : usageRecords_) types.push_back(r->type());
    return types;
  }

  std::shared_ptr<FakePinnedPlaces> cache_;
  std::int64_t nextId_ = 100;
};

TEST_F(MapScreenPinsTest, PinsShowAtLoadingOrWhenTheCacheHasLoaded) {
  auto a = pinnedPlace("Pin A", {60.16, 24.93});
  auto b = pinnedPlace("Pin B", {60.18, 24.97});
  // The cache is filled before the screen is made, so these pins must show without any
  // notification.
  cache_->set(true, {a, b}, {});
  show(makeScreen());
  ASSERT_TRUE(waitForAnnotations(2));

  // A cache still loading: no pins until it says it has finished.
  window_.reset();
  nav_.reset();
  // The first screen is let go before the cache changes, so that what follows is the work of the
  // new one alone.
  screen_.reset();
  cache_->set(false, {}, {});
  show(makeScreen());
  ui::testing::pump();
  EXPECT_TRUE(screen_->mapView()->annotations().empty());
  cache_->set(true, {a}, {});
  // The notification comes after the cache is filled, because the screen reads the pins from it on
  // hearing this.
  base::NotificationCenter::defaultCenter().post(ORVPinnedPlacesCache::kFinishedNotification);
  EXPECT_TRUE(waitForAnnotations(1));
}

TEST_F(MapScreenPinsTest, PinsComeBackAfterCancelAndOnANewSearch) {
  auto a = pinnedPlace("Pin A", {60.16, 24.93});
  cache_->set(true, {a}, {});
  engines_.search->answer("cafe",
                          {place("Café A", {60.17, 24.94}), place("Café B", {60.175, 24.95})});
  show(makeScreen());
  ASSERT_TRUE(waitForAnnotations(1));
  ASSERT_TRUE(ui::testing::tap(*screen_->navigationBarSearchBar()));
  ASSERT_TRUE(ui::testing::typeText(*screen_->mySearchController()->searchBar(), "cafe"));
  settleSearch();
  ASSERT_TRUE(ui::testing::tapBarItem(*screen_->showOnMapItem()));
  // One pin and two found cafés make 3. Starting a new search below takes the two results away and
  // leaves the 1 pin.
  EXPECT_EQ(screen_->mapView()->annotations().size(), 3u) << "the results beside the pin";
  // A new search puts the pins back.
  ASSERT_TRUE(ui::testing::tap(*screen_->navigationBarSearchBar()));
  EXPECT_EQ(screen_->mapView()->annotations().size(), 1u);
  ASSERT_TRUE(ui::testing::tap(*screen_->mySearchController()->searchBar()->cancelButton()));
  ui::testing::pump();
  EXPECT_EQ(screen_->mapView()->annotations().size(), 1u);
}

TEST_F(MapScreenPinsTest, PinChangesElsewhereUpdateTheMapButTheScreensOwnAreIgnored) {
  auto a = pinnedPlace("Pin A", {60.16, 24.93});
  // The notification brings a record with an id and no place, so the cache must be able to find
  // the place under 7.
  cache_->set(true, {a}, {{7, a}});
  show(makeScreen());
  ASSERT_TRUE(waitForAnnotations(1));

  // The screen's own announcement of a drop changes nothing.
  PinRecord unpinned(7, false);
  base::NotificationCenter::defaultCenter().post("pinnedChange", &unpinned,
                                                 nlohmann::json{{"sender", 1}});
  // The condition is never true, so the event loop runs for the full time given. That leaves a
  // wrongly accepted change the chance to show itself before the count is checked.
  ui::testing::pumpUntil([] { return false; }, 0.3);
  EXPECT_EQ(screen_->mapView()->annotations().size(), 1u);

  // Unpinned elsewhere: the marker goes; pinned again: it is back.
  base::NotificationCenter::defaultCenter().post("pinnedChange", &unpinned);
  // The cached place itself stays pinned throughout, so the marker goes because of what the record
  // says.
  EXPECT_TRUE(waitForAnnotations(0));
  PinRecord pinned(7, true);
  base::NotificationCenter::defaultCenter().post("pinnedChange", &pinned);
  EXPECT_TRUE(waitForAnnotations(1));
}

TEST_F(MapScreenPinsTest, ATapOnTheEmptyMapShowsTheNearestPlaceOnce) {
  auto museum = place("Museum", {60.1701, 24.9501});
  auto far = place("Far", {60.18, 24.98});
  auto pinnedOne = pinnedPlace("Pinned", {60.165, 24.94});
  // The lambda below holds this variable by reference and reads it anew at each call, so assigning
  // another list later changes the answer without installing a new function.
  Places answer{far, museum};
  ORVMVC::setNearestPlaces(
      [&answer](const device::Location&, const std::shared_ptr<ORVMap>&) { return answer; });
  show(makeScreen());
  screen_->setCenterCoordinate({60.17, 24.95});
  auto& defaults = base::UserDefaults::standard();

  struct Case {
    const char* name;
    bool infoOnTap;
    double zoom;
    std::size_t markers;
  };
  // The first two cases each lack one condition: at zoom 16 the setting is off, and at 14.5 the
  // setting is on but the map is too far out. A marker needs both, so it appears in the last case
  // alone.
  for (const Case& c : {Case{"setting off", false, 16, 0}, Case{"zoomed out", true, 14.5, 0},
                        Case{"zoomed in", true, 16, 1}}) {
    SCOPED_TRACE(c.name);
    defaults.setBool(ORVMVC::kMapInfoOnMapTapKey, c.infoOnTap);
    screen_->mapView()->setZoom(c.zoom);
    // The found marker is taken away first, so each case counts what its own tap has brought.
    screen_->mapView()->removeCurrentFoundMapEntryMarker();
    singleTapAt({60.17, 24.95});
    // A case that expects a marker may wait up to 5 for it and stops as soon as it is there; the
    // others run the full 0.5, long enough for an unwanted marker to turn up.
    ui::testing::pumpUntil([&] { return infoMarkers() > 0; }, c.markers ? 5 : 0.5);
    EXPECT_EQ(infoMarkers(), c.markers);
  }
  auto names = eventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "tap: map - info marker shown"), 1);
  EXPECT_EQ(lastProperties("tap: map - info marker shown")["Orvane mapID"], 101);

  // The same place again: no second marker, the event again.
  singleTapAt({60.1702, 24.9502});
  // The number of markers is 1 before and after this tap, so it cannot show that the tap has been
  // dealt with. A longer list of events can.
  ui::testing::pumpUntil([&] { return eventNames().size() > names.size(); });
  EXPECT_EQ(infoMarkers(), 1u);

  // Zoomed out a tap on the empty map takes the found marker away.
  screen_->mapView()->setZoom(14);
  screen_->mapViewDidTapOnMapAtCoordinate(*screen_->mapView(), {60.16, 24.93});
  EXPECT_EQ(infoMarkers(), 0u);
  EXPECT_FALSE(screen_->mapView()->currentFoundMapEntryMarker());

  // The nearest place pinned: nothing shown.
  screen_->mapView()->setZoom(16);
  // The new answer holds nothing but a pinned place. It already has its own marker, so neither an
  // info marker nor another event may follow, although the setting and the zoom would allow both.
  answer = {pinnedOne};
  const auto before = eventNames().size();
  singleTapAt({60.165, 24.94});
  ui::testing::pumpUntil([] { return false; }, 0.5);
  EXPECT_EQ(infoMarkers(), 0u);
  EXPECT_EQ(eventNames().size(), before);
}

TEST_F(MapScreenPinsTest, ATapOnAMarkerOpensItsCalloutAndTheCalloutTheScreenOfThePlace) {
  auto a = pinnedPlace("Pin A", {60.17, 24.95});
  cache_->set(true, {a}, {});
  show(makeScreen());
  screen_->setCenterCoordinate({60.17, 24.95});
  screen_->mapView()->setZoom(16);
  ASSERT_TRUE(waitForAnnotations(1));
  // The marker's frame is read below to aim the tap, so the layout has to be up to date first.
  window_->layoutIfNeeded();
  auto marker = screen_->mapView()->markerForAnnotation(*a);
  ASSERT_TRUE(marker);
  // The tap lands on the marker's middle.
  auto& mapView = *screen_->mapView();
  auto& layer = *mapView.mapView();
  // The frame is in the scroll view's coordinates, while the handler takes a point in the layer,
  // hence the conversion of its middle.
  const ui::Rect f = marker->frame();
  screen_->tapDetectingViewGotSingleTapAtPoint(
      layer, layer.convertPointFromView({f.midX(), f.midY()}, &mapView));
  EXPECT_TRUE(marker->selected());
  EXPECT_EQ(usageTypes(), std::vector<std::int32_t>{ORVDataCollectionMapObject::kMarkerSelected});
  ui::testing::waitForTiles(*window_);
  snapshot(*window_, "phone_pin_callout.png");

  // A tap elsewhere closes the callout and looks for nothing.
  base::UserDefaults::standard().setBool(ORVMVC::kMapInfoOnMapTapKey, true);
  // The setting is on and the zoom is 16, so this tap would otherwise qualify for an info marker.
  // With a callout open it is spent on closing that.
  singleTapAt({60.165, 24.94});
  EXPECT_FALSE(marker->selected());

  // The callout's tap pushes the place screen.
  screen_->mapViewDidTapAnnotationView(mapView, *marker);
  ui::testing::pump();
  auto top = nav_->viewControllers().back();
  auto entry = std::dynamic_pointer_cast<ORVMapEntryViewController>(top);
  ASSERT_TRUE(entry);
  // The pointers are compared: the place screen must work on the very object behind the pin, not
  // on an equal copy.
  EXPECT_EQ(entry->mapEntry(), a);
  EXPECT_EQ(usageTypes().back(), ORVDataCollectionMapObject::kOpenedFromMap);
}

TEST_F(MapScreenPinsTest, ALongPressDropsAPinButNotOnTheUsersOwnMarker) {
  show(makeScreen());
  screen_->mapView()->setZoom(16);
  std::vector<const void*> senders;
  auto token = base::NotificationCenter::defaultCenter().addObserver(
      "pinnedChange", nullptr, [&](const base::Notification& n) {
        // Only announcements marked with sender 1 are collected, the mark by which the screen
        // recognises its own changes and ignores them. The sender is kept as a bare address
        // because nothing but its identity is compared.
        if (n.userInfo && n.userInfo->value("sender", 0) == 1) senders.push_back(n.sender);
      });
  auto& mapView = *screen_->mapView();
  auto& layer = *mapView.mapView();
  const device::Coordinate where{60.17, 24.95};
  const ui::Point p = layer.convertPointFromView(mapView.pointForCoordinate(where), &mapView);
  screen_->tapDetectingViewGotSingleLongTapAtPoint(layer, p);
  ASSERT_EQ(mapView.annotations().size(), 1u);
  auto pin = std::dynamic_pointer_cast<ORVPrivateUserMapObject>(mapView.annotations().front());
  ASSERT_TRUE(pin);
  EXPECT_EQ(pin->title(), std::optional<std::string>("My saved place"));
  // The coordinate has gone to a screen point and back, so it is compared within 1e-5 degrees,
  // about a metre of latitude.
  EXPECT_TRUE(near(pin->coordinate(), where, 1e-5));
  ASSERT_EQ(senders.size(), 1u);
  // The sender is the pin's annotation record and not the pin itself; observers read the pinned
  // flag from that record.
  EXPECT_EQ(senders.front(), pin->mapObjectAnnotation().get());
  ASSERT_EQ(ui::testing::findViews<ORVUserMarker>(mapView).size(), 1u);
  ui::testing::waitForTiles(*window_);
  snapshot(*window_, "phone_dropped_pin.png");

  // On the dropped pin's marker a long press drops nothing.
  auto userMarker = ui::testing::findView<ORVUserMarker>(mapView);
  // The press is aimed at the middle of the marker just dropped. The count below must stay at 1,
  // since a press on bare map would have added a second pin.
  const ui::Rect f = userMarker->frame();
  screen_->tapDetectingViewGotSingleLongTapAtPoint(
      layer, layer.convertPointFromView({f.midX(), f.midY()}, &mapView));
  EXPECT_EQ(mapView.annotations().size(), 1u);
}

TEST_F(MapScreenPinsTest, TheDroppedPinLabelFollowsTheDistanceFromTheMapsCentre) {
  auto north = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(middleOf(northTown()));
  ASSERT_TRUE(north);
  EXPECT_EQ(ORVMVC::droppedPinLabel(nullptr), "dropped_pin");
  // A known map is not enough for a local or international label: until a position has been
  // delivered, the plain label is used.
  EXPECT_EQ(ORVMVC::droppedPinLabel(north), "dropped_pin") << "no position";
  show(makeScreen());
  deliverLocation({60.171, 24.951});
  EXPECT_EQ(ORVMVC::droppedPinLabel(north), "dropped_pin_local");
  // The map asked about stays the northern town while the user moves to the southern one, so the
  // changed label comes from the distance alone.
  deliverLocation(middleOf(southTown()));
  EXPECT_EQ(ORVMVC::droppedPinLabel(north), "dropped_pin_international");
}

TEST_F(MapScreenPinsTest, ZoomingByTaps) {
  show(makeScreen());
  screen_->mapView()->setZoom(15);
  auto& mapView = *screen_->mapView();
  auto& layer = *mapView.mapView();
  // The zoom is read back rather than taken to be 15, and each tap is compared with the value just
  // before it. The direction is checked, not the size of the step.
  const double start = mapView.zoom();
  screen_->tapDetectingViewGotDoubleTapAtPoint(layer, mapView.mapCenter());
  EXPECT_GT(mapView.zoom(), start);
  const double in = mapView.zoom();
  screen_->tapDetectingViewGotTwoFingerTapAtPoint(layer, mapView.mapCenter());
  EXPECT_LT(mapView.zoom(), in);
}

// --- The place popover on a tablet ------------------------------------------------

TEST_F(MapScreenPinsTest, TabletMarkersOpenThePlacePopoverWhoseNoteIsSavedBeforeAnotherScreen) {
  useTablet();
  auto a = pinnedPlace("Café Regatta", {60.17, 24.95});
  cache_->set(true, {a}, {});
  show(makeScreen());
  screen_->setCenterCoordinate({60.17, 24.95});
  screen_->mapView()->setZoom(16);
  ASSERT_TRUE(waitForAnnotations(1));
  window_->layoutIfNeeded();
  auto marker = screen_->mapView()->markerForAnnotation(*a);
  ASSERT_TRUE(marker);
  // On the tablet, selecting the marker opens the popover directly, with no separate tap on a
  // callout.
  screen_->mapViewDidSelectAnnotationView(*screen_->mapView(), *marker);
  auto popover = screen_->popoverController();
  ASSERT_TRUE(popover);
  ASSERT_TRUE(popover->isPopoverVisible());
  EXPECT_EQ(popover->popoverContentSize().width, 320);
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(popover->contentViewController());
  ASSERT_TRUE(nav);
  auto entry = std::dynamic_pointer_cast<ORVMapEntryViewController>(nav->viewControllers().front());
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->showMapButton());
  // The popover has the window's height beside the pin, not the rest of the
  // window below it.
  const ui::Rect content = nav->view()->convertRectToView(nav->view()->bounds(), nullptr);
  // In a window 1024 points high this asks for at least 768 points.
  EXPECT_GE(content.height, window_->bounds().height * 0.75);
  EXPECT_LE(content.maxY(), window_->bounds().maxY());
  const ui::Rect pin = marker->convertRectToView(marker->bounds(), nullptr);
  EXPECT_TRUE(content.intersection(pin).isEmpty()) << "the popover covers its pin";
  ui::testing::waitForTiles(*window_);
  snapshot(*window_, "tablet_place_popover.png");

  // A note being typed is saved (trimmed) before another screen opens.
  ASSERT_TRUE(ui::testing::typeText(*entry->noteTextView(), "\nNice view\n"));
  ASSERT_TRUE(entry->noteTextView()->isFirstResponder());
  screen_->presentModalOrPopoverViewSender(std::make_shared<ui::ViewController>(), nullptr);
  // The note is saved as its editing ends, so the test waits for the text view to give up the
  // keyboard before reading it.
  ui::testing::pumpUntil([&] { return !entry->noteTextView()->isFirstResponder(); });
  EXPECT_EQ(a->note(), std::optional<std::string>("Nice view"));
}

// Wherever the pin lies, the place popover opens whole inside the window,
// with most of the window's height for the place screen, and leaves its pin
// in sight: a pin low or in the middle of the map gets the popover beside it
// rather than one squeezed into what is left to the window's foot.
TEST_F(MapScreenPinsTest, ThePlacePopoverLiesInsideTheWindowBesideAPinNearAnyEdge) {
  useTablet();
  // This place is not put in the cache. The popover is opened for a given rectangle, so the pin
  // can be tried anywhere without moving the map.
  auto a = pinnedPlace("Café Regatta", {60.17, 24.95});
  show(makeScreen());
  screen_->setCenterCoordinate({60.17, 24.95});
  screen_->mapView()->setZoom(16);
  window_->layoutIfNeeded();
  const ui::Rect view = screen_->view()->bounds();
  const ui::Rect windowBounds = window_->bounds();
  constexpr double kPinWidth = 28, kPinHeight = 44, kEdge = 20;
  const double left = kEdge, right = view.width - kEdge - kPinWidth;
  const double centre = view.width / 2 - kPinWidth / 2;
  // In a view of 768 by 1024, right is 768 - 20 - 28 = 720, centre is 384 - 14 = 370 and bottom is
  // 1024 - 20 - 44 = 960, so even the outermost pins lie whole inside the view.
  const double top = 80, bottom = view.height - kEdge - kPinHeight;
  // The low pin is the telling case. At a height of 1024 it starts at 665.6 and ends at 709.6,
  // which leaves about 314 points below it, far short of the 768 demanded, so a popover placed
  // underneath cannot pass.
  const struct {
    const char* where;
    double x, y;
  } pins[] = {
      {"top left", left, top},
      {"top", centre, top},
      {"top right", right, top},
      {"middle left", left, view.height / 2},
      {"middle", centre, view.height / 2},
      {"middle right", right, view.height / 2},
      {"low in the middle", centre, view.height * 0.65},
      {"bottom left", left, bottom},
      {"bottom", centre, bottom},
      {"bottom right", right, bottom},
  };
  for (const auto& pin : pins) {
    SCOPED_TRACE(pin.where);
    const ui::Rect anchor{pin.x, pin.y, kPinWidth, kPinHeight};
    screen_->didSelectORVMapEntryOnMap(a, anchor);
    window_->layoutIfNeeded();
    auto popover = screen_->popoverController();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    auto nav =
        std::dynamic_pointer_cast<ui::NavigationController>(popover->contentViewController());
    ASSERT_TRUE(nav);
    const ui::Rect content = nav->view()->convertRectToView(nav->view()->bounds(), nullptr);
    EXPECT_GE(content.minX(), windowBounds.minX());
    EXPECT_GE(content.minY(), windowBounds.minY());
    EXPECT_LE(content.maxX(), windowBounds.maxX());
    EXPECT_LE(content.maxY(), windowBounds.maxY());
    EXPECT_GE(content.height, windowBounds.height * 0.75) << "the place screen is squeezed";
    // The rectangle was given in the coordinates of the screen's view and the popover's is in the
    // window's, so it is converted before the two are compared.
    const ui::Rect pinInWindow = screen_->view()->convertRectToView(anchor, nullptr);
    EXPECT_TRUE(content.intersection(pinInWindow).isEmpty()) << "the popover covers its pin";
    if (std::string(pin.where) == "low in the middle") {
      ui::testing::waitForTiles(*window_);
      snapshot(*window_, "tablet_place_popover_low_pin.png");
    }
    // The popover is closed without animation and the event loop is run, so the next position
    // starts with no popover left from this one.
    popover->dismissPopoverAnimated(false);
    ui::testing::pump();
  }
}

// The place screen's map row in the popover: the popover goes and the map
// shows the place with its label, centred.
TEST_F(MapScreenPinsTest, TabletShowOnMapClosesThePlacePopoverAndShowsThePlace) {
  useTablet();
  auto a = pinnedPlace("Café Regatta", {60.17, 24.95});
  show(makeScreen());
  // The map starts 0.005 degrees of latitude away from the place, 50 times the tolerance used at
  // the end, so the final check cannot pass unless the map has really moved.
  screen_->setCenterCoordinate({60.165, 24.94});
  screen_->mapView()->setZoom(16);
  window_->layoutIfNeeded();
  screen_->didSelectORVMapEntryOnMap(a, {300, 400, 28, 44});
  auto popover = screen_->popoverController();
  ASSERT_TRUE(popover && popover->isPopoverVisible());
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(popover->contentViewController());
  ASSERT_TRUE(nav);
  auto entry = std::dynamic_pointer_cast<ORVMapEntryViewController>(nav->viewControllers().front());
  ASSERT_TRUE(entry);
  window_->layoutIfNeeded();
  // A negative index would mean that the place screen has no map row, so this is checked before
  // the index is used to select one.
  ASSERT_GE(entry->mapCellSectionIndex(), 0) << "the place lies in an installed map";
  ASSERT_TRUE(ui::testing::selectRow(
      *entry->tableView(),
      ui::IndexPath::forRow(0, static_cast<int>(entry->mapCellSectionIndex()))));
  ui::testing::pump();
  EXPECT_FALSE(popover->isPopoverVisible()) << "the place popover stayed over the map";
  EXPECT_FALSE(screen_->presentedScreen());
  // The place was not given to the cache, so its marker can come only from the request to show it
  // on the map.
  EXPECT_TRUE(screen_->mapView()->markerForAnnotation(*a));
  const auto centre = screen_->mapView()->centerCoordinate();
  EXPECT_NEAR(centre.latitude, 60.17, 1e-4);
  EXPECT_NEAR(centre.longitude, 24.95, 1e-4);
  ui::testing::waitForTiles(*window_);
  snapshot(*window_, "tablet_place_shown_on_map.png");
}

TEST_F(MapScreenPinsTest, ThePlacePopoverPointsAtThePlaceAgainAfterARotation) {
  useTablet();
  auto a = pinnedPlace("Café Regatta", {60.17, 24.95});
  show(makeScreen());
  screen_->setCenterCoordinate({60.17, 24.95});
  screen_->mapView()->setZoom(16);
  window_->layoutIfNeeded();
  screen_->didSelectORVMapEntryOnMap(a, {300, 400, 28, 44});
  // The pointer is kept so that the checks below can tell that the same popover is put aside and
  // shown again, not a new one built in its place.
  auto popover = screen_->popoverController();
  ASSERT_TRUE(popover && popover->isPopoverVisible());
  // The two rotation calls belong together and in this order: the first hides the popover and
  // keeps it, the second shows it again. The second is told the orientation that was left, hence
  // Portrait.
  screen_->willRotateToInterfaceOrientationDuration(ui::InterfaceOrientation::LandscapeLeft, 0);
  EXPECT_FALSE(popover->isPopoverVisible());
  EXPECT_EQ(screen_->popoverCachedForDeviceRotation(), popover);
  screen_->didRotateFromInterfaceOrientation(ui::InterfaceOrientation::Portrait);
  EXPECT_TRUE(popover->isPopoverVisible());
  // Once the popover is back it must no longer be held, or a later rotation could bring back one
  // the user had closed.
  EXPECT_FALSE(screen_->popoverCachedForDeviceRotation());
}

}  // namespace
}  // namespace mapscreentest
