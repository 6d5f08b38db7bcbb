#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mapview/screen/ORVViewControllerWithSearchBar.h"
#include "mapview/view/ORVMapViewDelegateProtocol.h"
#include "mapview/view/ORVTapDetectingMapViewDelegate.h"
#include "placedetail/ORVPopoverAndWikiViewDelegate.h"
#include "platform/device/Location.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"

class ORVGuideStructure;
class ORVMap;
class ORVMapLegend;
class ORVMapTileDataSource;
class ORVMapTiledScrollView;
class ORVMarker;
class ORVMapScreenScreens;
struct ORVDiscoveryRecord;
class ORVPinnedPlacesCache;
namespace ui {
class Button;
class ImageView;
class NavigationController;
}  // namespace ui

// The main map screen: the active city map as a zoomable tiled map with its
// scale legend, the in-map search of its base (which map is searched, the
// category suggestions, one or all results on the map, the marker viewing
// mode), the location modes of the location button, and the presentation of
// the secondary screens (a popover of width 320 on a tablet, a modal screen
// on a phone). Other screens move the map through the presentation delegate.
//
// Positions: the phone applies the active map's last position once per
// process at the first layout; a tablet's root (the subclass with the map
// chooser) applies it when it first loads. Moves made before the view exists
// are kept as the launch position. saveState() stores the centre in the
// installed map that holds it and makes that map the active one, written in
// the background (the maps list's readers see it at once).
//
// Make it with create() (it observes notifications with weak references to
// itself). Main thread only.
class ORVMapViewController : public ORVViewControllerWithSearchBar,
                             public ORVMapViewDelegateProtocol,
                             public ORVTapDetectingMapViewDelegate,
                             public ORVMapViewPresentationDelegate,
                             public ORVPopoverAndWikiViewDelegate,
                             public ORVMapScreen,
                             public ui::PopoverControllerDelegate,
                             public ui::PopoverPresentationControllerDelegate,
                             public ui::ActionSheetDelegate {
 public:
  // The zoom of a map opened for the first time.
  static constexpr double kFirstOpeningZoom = 13;
  // The tile source's zoom range.
  static constexpr std::int32_t kMinResolution = 10;
  static constexpr std::int32_t kMaxResolution = 18;
  // The secondary screens' popovers.
  static constexpr double kPopoverWidth = 320;
  // When the user last confirmed the data-traffic warning (seconds since
  // 1 January 2001); it is shown again after a day.
  static constexpr const char* kLastLocationAlertKey = "lastlocalertupdt";
  static constexpr double kLocationAlertInterval = 86400;
  static constexpr const char* kScreenName = "map";
  // Set (the default after the first start): a tap on the empty map shows
  // the nearest place when zoomed in beyond 14.51.
  static constexpr const char* kMapInfoOnMapTapKey = "mapinfoonmaptap";
  static constexpr double kInfoMarkerMinimumZoom = 14.51;

  template <class T = ORVMapViewController>
  static std::shared_ptr<T> create() {
    auto screen = std::make_shared<T>();
    screen->observeNotifications();
    return screen;
  }
  ORVMapViewController();
  ~ORVMapViewController() override;

  // The process-wide flags (first layout, start position applied, a popover
  // being dismissed by a tap outside) back to a fresh process.
  static void resetProcessFlagsForTesting();

  // The root of the category tree whose children the search offers as
  // suggestions for a map: the guide's category tree in POI-search mode,
  // unless another tree is installed (tests install a fixed one).
  using POICategoryTree =
      std::function<std::shared_ptr<ORVGuideStructure>(const std::shared_ptr<ORVMap>& map)>;
  static void setPOICategoryTree(POICategoryTree tree);
  static std::shared_ptr<ORVGuideStructure> rootGuideStructureForPOISearch(
      const std::shared_ptr<ORVMap>& map);

  // The cache of the user's stored places whose pins the map shows; none
  // until the saved-places module installs it (then no pins show).
  static void setPinnedPlacesCache(std::shared_ptr<ORVPinnedPlacesCache> cache);
  static std::shared_ptr<ORVPinnedPlacesCache> pinnedPlacesCache();
  // The places a map's query engine answers as nearest to a location
  // (replaced by tests; the engine of the map otherwise). Any thread.
  using NearestPlaces = std::function<std::vector<std::shared_ptr<ORVGenericMapObject>>(
      const device::Location& location, const std::shared_ptr<ORVMap>& map)>;
  static void setNearestPlaces(NearestPlaces nearest);

  // --- View lifecycle ---------------------------------------------------------
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidUnload() override;
  void didReceiveMemoryWarning() override;
  std::optional<std::string> orv_nameForScreenTracking() const override { return kScreenName; }

  // --- The map ---------------------------------------------------------------
  const std::shared_ptr<ORVMapTiledScrollView>& mapView() const { return mapView_; }
  const std::shared_ptr<ORVMapLegend>& mapLegend() const { return mapLegend_; }
  // Binds the map view to `map` (made the active map) or, without one, to
  // the active map; the map view keeps its centre and zoom.
  void configureViewForActiveMap(const std::shared_ptr<ORVMap>& map);
  // Leaves following first (mode 1); without a map view the coordinate waits
  // as the launch position (zoom kept).
  void setCenterCoordinateAnimated(const device::Coordinate& coordinate, bool animated) override;
  void setCenterCoordinate(const device::Coordinate& coordinate) {
    setCenterCoordinateAnimated(coordinate, false);
  }
  device::Coordinate centerCoordinate() const;
  void setResolution(double zoom);
  // Fits a rectangle in degrees (x longitude, y latitude, spans) into the
  // view; centres on it only when its centre lies in an installed map.
  void setMapRectangleAnimated(const ui::Rect& rectangle, bool animated) override;
  void resetTileLayerCache();
  void resetMapTileCache() override { resetTileLayerCache(); }
  // Stores the centre in the installed map that holds it (last position and
  // zoom) and makes that map the active one; nothing when none holds it.
  void saveState();
  static bool checkIfInMapBounds(const device::Coordinate& coordinate);
  // The installed map under the screen's centre, or the active map when no
  // installed map lies there.
  std::shared_ptr<ORVMap> mapUnderCentre() const;
  // Makes `map` the active map when it is another map than the active one;
  // true when it did. No map never replaces the active one.
  bool replaceActiveMapWithCurrentMapIfRequired(const std::shared_ptr<ORVMap>& map);
  bool shouldFilterPresentedViewsToCurrentMap() const;
  // The map view as a square of the view's diagonal while a compass exists
  // (so that turning it uncovers no corner), else the view's bounds.
  void setOversizedMapViewFrameForHeadingRotation();

  bool setCoordAtLaunch() const { return setCoordAtLaunch_; }
  device::Coordinate mapLaunchCoordinate() const { return mapLaunchCoordinate_; }
  double mapLaunchZoom() const { return mapLaunchZoom_; }
  const std::optional<device::Location>& lastTapLocation() const { return lastTapLocation_; }

  // --- Search on the map ------------------------------------------------------
  bool searchBarShouldBeginEditing(ui::SearchBar& bar) override;
  void searchDisplayControllerWillBeginSearch(ui::SearchDisplayController& c) override;
  void searchBarTextDidChange(ui::SearchBar& bar, const std::string& text) override;
  void searchDisplayControllerWillEndSearch(ui::SearchDisplayController& c) override;
  void searchBarCancelButtonClicked(ui::SearchBar& bar) override;
  void didSelectObject(const std::shared_ptr<ORVGenericMapObject>& place) override;
  void showMapObjectOnMap(const std::shared_ptr<ORVGenericMapObject>& place) override;
  void tappedMapButtonInSearch(ui::Object* sender) override;
  void reloadSearchTableView() override;
  // The category suggestions of the map as the rows (with the guide banner
  // in a guide edition).
  void addPOICategoriesAsSearchResult();
  void moreGuidesBannerTapped();
  bool searchResultsAreBeingShown() const;
  void dismissPOISearchKeyboardOnIPad() override;
  bool markerSetViewingMode() const { return markerSetViewingMode_; }
  void setMarkerViewingMode() override;
  void dismissMarkerSetViewingMode();
  // Every marker goes and the user's pinned places come back.
  void removeAnnotationsFromMap();
  void saveMapEntryNoteChangesIfNeeded() override;

  // --- Pins, markers and taps ----------------------------------------------------
  // Reads the pinned places on a background thread and shows them.
  void addAnnotationsAsync();
  // "pinnedChange" (not the screen's own) and "mapObjAttrChange": the place's
  // pin is updated or removed after a lookup on a background thread.
  void objectDidChangeNotification(const base::Notification& notification) {
    pinnedChangeNotification(self<ORVMapViewController>(), notification);
  }
  void objectAttributeDidChangeNotification(const base::Notification& notification) {
    attributeChangeNotification(self<ORVMapViewController>(), notification);
  }
  static void pinnedChangeNotification(std::weak_ptr<ORVMapViewController> screen,
                                       const base::Notification& notification);
  static void attributeChangeNotification(std::weak_ptr<ORVMapViewController> screen,
                                          const base::Notification& notification);
  static void objectDidChange(std::weak_ptr<ORVMapViewController> screen, std::int64_t mapObjId,
                              std::optional<bool> pinned);
  void tapDetectingViewGotSingleTapAtPoint(ORVMapTiledLayerView& view,
                                           const ui::Point& point) override;
  void tapDetectingViewGotDoubleTapAtPoint(ORVMapTiledLayerView& view,
                                           const ui::Point& point) override;
  void tapDetectingViewGotTwoFingerTapAtPoint(ORVMapTiledLayerView& view,
                                              const ui::Point& point) override;
  void tapDetectingViewGotSingleLongTapAtPoint(ORVMapTiledLayerView& view,
                                               const ui::Point& point) override;
  void mapViewDidTapOnMapAtCoordinate(ORVMapTiledScrollView& mapView,
                                      const device::Coordinate& coordinate);
  // The nearest place to the location, unless pinned, gets an info marker
  // (added on the main thread while this waits). Background thread.
  static void backgroundSearchForNearest(std::weak_ptr<ORVMapViewController> screen,
                                         const device::Location& location);
  void showInfoMarkerOnMap(const std::shared_ptr<ORVGenericMapObject>& place);
  void mapViewDidTapAndHoldOnMapAtCoordinate(ORVMapTiledScrollView& mapView,
                                             const device::Coordinate& coordinate);
  // A new user place "My saved place" with its pin and label, announced by
  // "pinnedChange" with the sender 1.
  void dropPinAtCoordinate(const device::Coordinate& coordinate);
  void dropPinAtCenter();
  // "dropped_pin", then "_international" beyond 200 km of the map's centre
  // or "_local", nothing more without a distance or a map.
  static std::string droppedPinLabel(const std::shared_ptr<ORVMap>& map);
  void mapViewDidSelectAnnotationView(ORVMapTiledScrollView& mapView, ORVMarker& marker);
  // The place screen: a popover from the marker on a tablet, pushed on a
  // phone.
  void didSelectORVMapEntryOnMap(const std::shared_ptr<ORVGenericMapObject>& place,
                                 const ui::Rect& markerRect);
  // Closes the first open callout; true when there was one.
  bool dissmissOpenCallouts();
  ui::Rect zoomRectForScaleWithCenter(float scale, const ui::Point& centre) const;

  // --- Markers ----------------------------------------------------------------
  void addAnnotationShowLabel(const std::shared_ptr<ORVGenericMapObject>& place, bool label);
  // The rectangle enclosing the places in degrees; nothing for none.
  std::optional<ui::Rect> addAnnotations(
      const std::vector<std::shared_ptr<ORVGenericMapObject>>& places);
  void showMapObjectWithLabel(const std::shared_ptr<ORVGenericMapObject>& place,
                              bool label) override {
    addAnnotationShowLabel(place, label);
  }
  std::optional<ui::Rect> showMapObjects(
      const std::vector<std::shared_ptr<ORVGenericMapObject>>& places) override {
    return addAnnotations(places);
  }

  // --- Location button and following ------------------------------------------
  void tappedLocationButton(ui::Object* sender) override;
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;
  void locationButtonAction();
  void startUpdatingLocation();
  void setNewLocation(const base::Notification& notification) override;
  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
  void leaveLockedDirectionModeIfNeededWithAnimation(bool animated);
  void didStopShowingFixedUserLocationForMapView(ORVMapTiledScrollView& mapView) override;
  void didStopShowingFixedUserLocationAndHeadingForMapView(ORVMapTiledScrollView& mapView) override;
  bool didShowLocationErrorMessage() const { return didShowLocationErrorMessage_; }
  bool tappedOnLocationAndWaiting() const { return tappedOnLocationAndWaiting_; }
  // The analytics name of a location mode.
  static std::string locationModeName(std::uint64_t mode);

  // --- Presenting other screens -------------------------------------------------
  // A popover of width 320 at the sender on a tablet, a modal screen on a
  // phone; the marker viewing mode ends.
  void presentModalOrPopoverViewSender(const std::shared_ptr<ui::ViewController>& screen,
                                       ui::Object* sender);
  void presentPopoverWithNavigationControllerFromBarButtonItem(
      const std::shared_ptr<ui::ViewController>& screen, const ui::BarButtonItem& item);
  std::shared_ptr<ui::BarButtonItem> barButtonItemForCustomView(const ui::View& view) const;
  void reOpenPopoverForBarButtonItemWithSelector(const std::string& selector);
  void reOpenUserProfilePopover() override {
    reOpenPopoverForBarButtonItemWithSelector("tappedUserButton:");
  }
  // Tablet: the kept Top Places stack shown again as a popover at the browse
  // button (the discovery pager calls it once it was closed with Done).
  void reOpenTopPlacesPopover() override;
  bool popoverControllerShouldDismissPopover(ui::PopoverController& popover) override;
  void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;
  // The same answers for popovers shown as presentations.
  bool popoverPresentationControllerShouldDismissPopover(
      ui::PopoverPresentationController& popover) override;
  void popoverPresentationControllerDidDismissPopover(
      ui::PopoverPresentationController& popover) override;
  void dismissActivePopover() override;
  void pushWikiViewController(const std::shared_ptr<ui::ViewController>& article) override;
  void dismissViewControllerUsingCurrentPresentationContextWithAnimation(
      ui::ViewController& controller, bool animated) override;
  void viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      ui::ViewController& requester, bool animated, std::function<void()> completion) override;
  // The screen shown over this one (presented from its outermost
  // container), or null.
  std::shared_ptr<ui::ViewController> presentedScreen() const;
  // A popover is on screen: the place popover, or a screen presented as one.
  bool isPopoverVisible() const;
  bool orvViewControllerWillBePresented() const { return orvViewControllerWillBePresented_; }
  static bool popoverDismissing();

  // ORVMapScreen
  std::shared_ptr<ui::Toolbar> toolbar() const override {
    return ORVViewControllerWithSearchBar::toolbar();
  }
  bool ignorePopoverDismissal() const override { return ignorePopoverDismissal_; }
  void setIgnorePopoverDismissal(bool ignore) override { ignorePopoverDismissal_ = ignore; }

  // Rotation.
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  void willRotateToInterfaceOrientationDuration(ui::InterfaceOrientation orientation,
                                                double duration) override;
  void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
  int interfaceOrientation() const override;

  // ORVMapViewDelegateProtocol
  void mapViewDidTapAnnotationView(ORVMapTiledScrollView& mapView,
                                   ORVMarker& annotationView) override;

  // --- Toolbar ----------------------------------------------------------------
  // The phone's toolbar items; the tablet's toolbar is the base's.
  void setStandardToolbarItems();
  // Phone: the location button and the top-places button float over the
  // map's bottom corners, the ratings button beside the top-places button;
  // the legend moves up above them.
  void addFloatingButtons();
  void moveFloatingButtonsUp() {}
  void moveFloatingButtonsDown() {}
  const std::shared_ptr<ui::View>& locateButton() const { return locateButton_; }
  const std::shared_ptr<ui::Button>& topPlacesScreenButton() const {
    return topPlacesScreenButton_;
  }
  const std::shared_ptr<ui::Button>& ratingsScreenButton() const { return ratingsScreenButton_; }
  // The tablet's log-in hint over the toolbar, shown while it is wanted:
  // a user not signed in with the Hub on, in the first 10 starts or before
  // the log-in screen was shown twice.
  void showMeInfoIconOverlayIfNeeded();
  // Puts the log-in hint on the toolbar's user button.
  void placeMeInfoIconOverlay();
  void updateInfoOverlay();
  const std::shared_ptr<ui::ImageView>& toolbarUserActionOverlay() const {
    return toolbarUserActionOverlay_;
  }

  // --- The toolbar's screens ---------------------------------------------------------
  // User defaults: application starts, log-in screen showings, the list
  // opened last.
  static constexpr const char* kAppStartsKey = "noappstarts";
  static constexpr const char* kLoginShowsKey = "loginscrshows";
  static constexpr const char* kLastListKey = "lastlist";
  // The operations that make the screens below (none: each is logged and
  // not shown).
  static void setScreens(std::shared_ptr<ORVMapScreenScreens> screens);
  static std::shared_ptr<ORVMapScreenScreens> screens();
  // The lists: a new user's saved places of the map under the centre, or
  // the lists overview (on a tablet with the list opened last on top); kept
  // until the map it shows differs.
  void bookmarkButtonClicked(ui::Object* sender) override;
  // The top places with the map's discovery places and picture (asked of
  // the Hub first), or offline without photos; kept while the active map
  // stays.
  void tappedBrowseButton(ui::Object* sender) override;
  // The places around the position (following it in location modes 1 and
  // 2) or around the centre; nothing outside every installed map.
  void tappedNearbyButton(ui::Object* sender);
  // The ratings, kept while the map they are filtered to stays.
  void tappedRecommendedButton(ui::Object* sender) override;
  // The own profile, built anew each time.
  void tappedUserButton(ui::Object* sender) override;
  void tappedNotificationsButton(ui::Object* sender) override {
    tappedNotificationsButtonShowActivityIndicatorView(sender, false);
  }
  void tappedNotificationsButtonShowActivityIndicatorView(ui::Object* sender,
                                                          bool showActivityIndicator);
  // A push notification was opened: the notifications from their button.
  void openNotificationScreen();
  // The settings, built anew each time.
  void toggleBetweenMainAndConfigView(ui::Object* sender) override;
  void tappedMetroButton(ui::Object* sender) override { (void)sender; }
  const std::shared_ptr<ui::ViewController>& listViewNavController() const {
    return listViewNavController_;
  }
  const std::shared_ptr<ui::ViewController>& browseViewNavController() const {
    return browseViewNavController_;
  }
  const std::shared_ptr<ui::ViewController>& nearbyViewNavController() const {
    return nearbyViewNavController_;
  }
  const std::shared_ptr<ui::ViewController>& recommendedViewNavController() const {
    return recommendedViewNavController_;
  }

 protected:
  // The notification observers; made once the screen is shared.
  virtual void observeNotifications();
  // Account and sync notifications.
  virtual void hubSynchronizationFinished();
  virtual void userDidLogin();
  virtual void hubActiveNotification();
  virtual void userDidLogOutNotification();
  void handleIOS7GreyMapProblemDelayed();
  // The user's pinned places (none without the stored-places cache).
  std::vector<std::shared_ptr<ORVGenericMapObject>> pinnedPlaces() const;
  // The pins of a cache that has loaded its places come at once; the others
  // when it has.
  void loadPinnedPlacesAtViewLoading();
  void markAllNotificationsAsRead();
  // Rotation on a tablet: the visible popover is kept and put back after.
  void cachePopoverForRotation();
  void showCachedPlacePopoverAfterRotation();
  // The location mode becomes 3 and the map stops following.
  void stopFollowing(bool animatedMap, bool animatedButton);

  // The secondary screens, kept between openings.
  std::shared_ptr<ui::ViewController> nearbyViewNavController_;
  std::shared_ptr<ui::ViewController> browseViewNavController_;
  std::shared_ptr<ui::ViewController> recommendedViewNavController_;
  std::shared_ptr<ui::ViewController> listViewNavController_;
  std::shared_ptr<ui::ViewController> notificationViewNavController_;

 private:
  std::shared_ptr<ORVMapTileDataSource> makeDataSourceForActiveMap();
  // Zoom-out and panning stop at the active map's bounds.
  void holdMapViewToActiveMap();
  // The height the navigation stack's translucent bars cover over the map
  // (phone: 64 for the navigation bar, 44 more for the toolbar); 0 on a
  // tablet and outside a navigation stack.
  double transparentBarsHeight();
  static bool loginHintWanted();
  // The top places once the Hub answered for the discovery record.
  void showTopPlaces(const std::shared_ptr<ORVMap>& map, bool mapChanged,
                     std::optional<ORVDiscoveryRecord> record, ui::Object* sender);
  void presentNow(const std::shared_ptr<ui::ViewController>& screen,
                  const std::shared_ptr<ui::BarButtonItem>& anchor);

  static void resetPopoverDismissingForTesting();
  // Zooms by the tap's factor around the point (the map's centre while
  // following); a factor of exactly 1 becomes `atOne`.
  void zoomByTap(const ui::Point& point, double factor, float atOne);

  std::shared_ptr<ORVMapTiledScrollView> mapView_;
  std::shared_ptr<ORVMapLegend> mapLegend_;
  std::shared_ptr<ui::View> locateButton_;
  std::shared_ptr<ui::Button> topPlacesScreenButton_;
  std::shared_ptr<ui::Button> ratingsScreenButton_;
  std::shared_ptr<ui::ImageView> toolbarUserActionOverlay_;
  std::optional<device::Location> lastTapLocation_;
  bool ignorePopoverDismissal_ = false;
  bool orvViewControllerWillBePresented_ = false;
  bool setCoordAtLaunch_ = false;
  device::Coordinate mapLaunchCoordinate_{0, 0};
  double mapLaunchZoom_ = -1;
  bool markerSetViewingMode_ = false;
  bool didShowLocationErrorMessage_ = false;
  bool tappedOnLocationAndWaiting_ = false;
  std::shared_ptr<ui::ActionSheet> locationAlertSheet_;
  std::vector<base::ObserverToken> mapObservers_;
  base::ObserverToken pinsLoadedObserver_;
};
