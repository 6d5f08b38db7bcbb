#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "guide/ORVHorizontalScrollBarViewController.h"
#include "places/ORVSearchThreadDelegate.h"
#include "places/ui/ORVSearchBar.h"
#include "places/ui/ORVSearchTableController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Action.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "shell/ui/ORVUIViewController.h"

class ORVAnalytics;
class ORVDataCollectionMapObject;
class ORVGenericMapObject;
class ORVGuideStructure;
class ORVLocationButton;
class ORVMapObjectType;
class ORVSearchThread;
namespace ui {
class BarButtonItem;
class SegmentedControl;
class PopoverController;
class Toolbar;
}  // namespace ui

// The map screen's base: everything of the map screen but the map. It holds
// the in-map search (the phone's navigation-bar search bar, the search
// display with its bar and result table), the location button with the
// location mode, the tablet toolbar and the phone's navigation-bar buttons,
// the notification button, the location-error alert and the switch-off of
// the location service nobody needs. The map screen derives from it, adds
// the map and answers the hooks (the button actions and what a chosen
// result does).
//
// Phone and tablet differ: a phone shows a search bar as the navigation
// bar's title and swaps in the search display's bar under the status bar
// while searching; a tablet has a toolbar along the top that carries the
// search bar. "Phone" is every idiom but the pad.
//
// Make it with create() (it observes notifications with weak references to
// itself). Main thread only.
class ORVViewControllerWithSearchBar : public ORVUIViewController,
                                       public ui::SearchBarDelegate,
                                       public ui::SearchDisplayDelegate,
                                       public ui::AlertViewDelegate,
                                       public ORVSearchThreadDelegate,
                                       public ORVSearchTableControllerDelegate,
                                       public ORVHorizontalScrollBarViewControllerDelegate {
 public:
  // The location modes.
  static constexpr std::uint64_t kLocationModeNone = 0;
  static constexpr std::uint64_t kLocationModeFixed = 1;
  static constexpr std::uint64_t kLocationModeFixedDirection = 2;
  static constexpr std::uint64_t kLocationModeNotFixed = 3;
  // The tag of the location-error alert and of the notification button
  // shown while there are new notifications.
  static constexpr int kLocationErrorAlertTag = 16;
  static constexpr int kNotificationButtonTag = 897530;
  // The location service is switched off this long after the last tap on the
  // location button, unless the map follows the user.
  static constexpr double kTurnOffLocationDelay = 150;
  // Set: the location service is never switched off here.
  static constexpr const char* kSearchLocationAtStartKey = "searchlocationatstartkey";
  // The phone's search bars: RGB 247/70/61.
  static ui::Color searchBarColor();

  template <class T = ORVViewControllerWithSearchBar>
  static std::shared_ptr<T> create() {
    return std::make_shared<T>();
  }
  ORVViewControllerWithSearchBar();
  ~ORVViewControllerWithSearchBar() override;

  // --- View lifecycle ---------------------------------------------------------
  void loadView() override;
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void viewDidUnload() override;

  // --- Fields -----------------------------------------------------------------
  std::uint64_t locationMode() const { return locationMode_; }
  void setLocationMode(std::uint64_t mode) { locationMode_ = mode; }
  std::shared_ptr<ui::Toolbar> toolbar() const { return toolbar_; }
  bool searchTransport() const { return searchTransport_; }
  void setSearchTransport(bool on) { searchTransport_ = on; }
  bool searchMap() const { return searchMap_; }
  void setSearchMap(bool on) { searchMap_ = on; }
  bool searchGuide() const { return searchGuide_; }
  void setSearchGuide(bool on) { searchGuide_ = on; }
  std::size_t currentTextLength() const { return currentTextLength_; }
  const std::string& currentText() const { return currentText_; }
  std::shared_ptr<ORVSearchBar> navigationBarSearchBar() const { return navigationBarSearchBar_; }
  const std::string& navigationBarSearchBarTextiPad() const {
    return navigationBarSearchBarTextiPad_;
  }
  std::shared_ptr<ui::PopoverController> popoverController() const { return popoverController_; }
  void setPopoverController(std::shared_ptr<ui::PopoverController> popover) {
    popoverController_ = std::move(popover);
  }
  std::shared_ptr<ui::PopoverController> popoverCachedForDeviceRotation() const {
    return popoverCachedForDeviceRotation_;
  }
  void setPopoverCachedForDeviceRotation(std::shared_ptr<ui::PopoverController> popover) {
    popoverCachedForDeviceRotation_ = std::move(popover);
  }
  std::shared_ptr<ORVLocationButton> locationButton() const { return locationButton_; }
  std::shared_ptr<ui::SearchDisplayController> mySearchController() const {
    return mySearchController_;
  }
  bool keepSearchTermAfterSearchDidFinish() const { return keepSearchTermAfterSearchDidFinish_; }
  void setKeepSearchTermAfterSearchDidFinish(bool keep) {
    keepSearchTermAfterSearchDidFinish_ = keep;
  }
  std::shared_ptr<ui::BarButtonItem> searchbarBarButtonItem() const {
    return searchbarBarButtonItem_;
  }

  std::shared_ptr<ORVSearchTableController> searchTableController() const {
    return searchTableController_;
  }
  std::shared_ptr<ui::BarButtonItem> showOnMapItem() const { return showOnMapItem_; }
  // The sort and filter bar over the results, made on first need with the
  // sort state 1.
  std::shared_ptr<ORVHorizontalScrollBarViewController> scrollAndFilterBar() const {
    return scrollAndFilterBar_;
  }
  // The sort the result list is ordered by: the bar's selected sort state, 0
  // while there is no bar.
  std::int64_t selectedSortState() const;
  // The sort field of relevance sorting as the filter-bar utility last said
  // (-1 on maps searched through their database); 0 until asked.
  std::int64_t relevanceSortOptionIndex() const { return relevanceSortOptionIndex_; }
  // The categories last offered in the bar (at most ten, most places first).
  const std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>>& mapObjectTypes() const {
    return mapObjectTypes_;
  }
  std::shared_ptr<ORVMapObjectType> lastFilteredObject() const { return lastFilteredObject_; }

  // The search thread that serves this screen (the shared one unless set)
  // and the analytics facade that receives its events (the shared one
  // unless set).
  void setSearchThread(std::shared_ptr<ORVSearchThread> thread) {
    searchThread_ = std::move(thread);
  }
  std::shared_ptr<ORVSearchThread> searchThread() const;
  void setAnalytics(std::shared_ptr<ORVAnalytics> analytics) { analytics_ = std::move(analytics); }
  std::shared_ptr<ORVAnalytics> analytics() const;
  // Where the usage record of a chosen result goes: written through the Hub
  // database's queue unless a test installs its own sink.
  using UsageRecordSink = std::function<void(std::shared_ptr<ORVDataCollectionMapObject>)>;
  void setUsageRecordSinkForTesting(UsageRecordSink sink) { usageRecordSink_ = std::move(sink); }

  // --- In-map search ----------------------------------------------------------

  // Trims the text; two characters or more go to the search thread with the
  // sort criterion (0 by distance, others by relevance) while the bar's
  // spinner shows; shorter texts empty the list instead.
  void startSearchWithTextSortCriteria(const std::string& text, std::int64_t sortCriteria);
  // Clears every trace of the last search (texts, rows; on a tablet also the
  // kept text and the results button).
  void resetMapSearch();
  // Phone: the search display's bar gives up the keyboard.
  void hideSearchBarKeyboard();
  // Phone: the result table over the map below the bar, with the navigation
  // controller's toolbar; and its removal.
  void addSearchResultTableViewAsSubview();
  void removeSearchResultsTableViewFromSuperView();
  // The rows ordered by the selected sort (maps without a place index);
  // category rows stay first.
  std::vector<ORVTableRow> sortedArrayAsSetInSortbar(const std::vector<ORVTableRow>& rows);
  // Makes the bar when needed and puts it in the result table's header.
  void insertFilterBarToTableHeader();
  // True when the bar has two sort fields or two categories to offer.
  bool shouldDisplaySortAndFilterBar();

  // The two-segment sort control a layout may carry: segment 1 orders the
  // rows by distance, 0 by the map's order, each then by name; others
  // change nothing.
  void sortOrderSegmentedControllChanged(ui::SegmentedControl* control) override;
  // A category suggestion was chosen: it is searched by its name with its
  // category node as the list's node.
  void didSelectPOICategory(const std::shared_ptr<ORVGuideStructure>& category) override;
  // The result table loaded a further page: the map screen reloads the table.
  void reloadSearchTableView() override {}

  // The bar's questions and events.
  std::optional<std::vector<std::string>> horizontalScrollBarGetSortBarFields() override;
  std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>> horizontalScrollBarGetTypes()
      override;
  void horizontalScrollBarSortOrderSegmentedControllChanged(ui::SegmentedControl& control) override;
  void horizontalScrollBarTypeTappedSelected(std::int64_t index, bool selected) override;

  // The search thread's list, on the main thread.
  void getSearchResultsFromThread(const ORVSearchResults& results) override;
  void getMapSearchResultsFromThread(const ORVSectionedList<ORVMap>& sections) override;
  // A result was chosen: the search display closes, the map screen shows the
  // place and the choice is reported.
  void didSelectObject(const std::shared_ptr<ORVGenericMapObject>& place) override;
  // The guide node the list showed before a category was chosen.
  std::shared_ptr<ORVGuideStructure> mapGuideStructure() const { return mapGuideStructure_; }

  // Every bar of the screen is attached to the top: the phone's search
  // display bar, right under the status bar, colours the status bar too.
  ui::BarPosition positionForBar(ui::View& bar) override;
  bool searchBarShouldBeginEditing(ui::SearchBar& bar) override;
  void searchBarTextDidBeginEditing(ui::SearchBar& bar) override;
  bool searchBarShouldChangeTextInRangeReplacementText(ui::SearchBar& bar, const ui::Range& range,
                                                       const std::string& text) override;
  void searchBarTextDidChange(ui::SearchBar& bar, const std::string& text) override;
  void searchBarCancelButtonClicked(ui::SearchBar& bar) override;
  void searchDisplayControllerWillBeginSearch(ui::SearchDisplayController& c) override;
  void searchDisplayControllerDidBeginSearch(ui::SearchDisplayController& c) override;
  void searchDisplayControllerWillEndSearch(ui::SearchDisplayController& c) override;
  void searchDisplayControllerDidEndSearch(ui::SearchDisplayController& c) override;
  void searchDisplayControllerWillShowSearchResultsTableView(ui::SearchDisplayController& c,
                                                             ui::TableView& table) override;
  void searchDisplayControllerDidHideSearchResultsTableView(ui::SearchDisplayController& c,
                                                            ui::TableView& table) override;

  // --- Toolbar, location mode and alerts --------------------------------------

  // The tablet toolbar: the layout's first item, the search bar, bookmarks,
  // browse, then the notification and user buttons with the Hub on or the
  // settings button with it off, the public-transport button of a guide
  // edition with a transport card between two flexible spaces, and the
  // location button.
  void setupToolbarTablet();
  // Refreshes the notification button on the main run loop's next pass:
  // the phone's navigation-bar buttons, or the tablet toolbar's notification
  // item (found by its action or tag; none with the Hub off).
  void updateNotificationBarButton();
  // The phone's navigation bar: the side-menu button and the bookmarks
  // button.
  void addIPhoneNavigationBarButtonItems();
  void addMenuButton();
  // Shows the location mode on the location button.
  void updateLocationButtonAppeareanceAnimated(bool animated);
  // "newLocation": the spinner goes.
  virtual void setNewLocation(const base::Notification& notification);
  // "locationError": with the spinner showing (the user waits for a
  // position), the spinner goes and an alert shows the error with "Ok" and
  // "Help" (tag 16); in every case the mode returns to 0.
  virtual void locationErrorOccurred(const base::Notification& notification);
  // Schedules the switch-off of the location service 150 s later (dropping an
  // earlier one) unless the user keeps it on or the map follows the user.
  void checkIfTurnOffLocate();
  void turnOffLocation();
  // An alert titled `message` with one localised "Ok" button, shown on the
  // main run loop. Any thread.
  void createDownloadErrorAlertWithMessage(const std::string& message);
  // Saves a note being typed in the place screen of the popover; the map
  // screen, which knows the place screen, does it. Nothing here.
  virtual void saveMapEntryNoteChangesIfNeeded() {}
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  void willRotateToInterfaceOrientationDuration(ui::InterfaceOrientation orientation,
                                                double duration) override;
  void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

  // --- Hooks the map screen answers -------------------------------------------
  // Centres the map on the place and shows its marker with label.
  virtual void showMapObjectOnMap(const std::shared_ptr<ORVGenericMapObject>& place) {
    (void)place;
  }
  // Shows every result on the map and closes the search display.
  virtual void tappedMapButtonInSearch(ui::Object* sender) { (void)sender; }
  virtual void tappedLocationButton(ui::Object* sender) { (void)sender; }
  // The bookmarks button of the toolbars ("searchBarBookmarkButtonClicked:"),
  // also the search bar's bookmark button.
  virtual void bookmarkButtonClicked(ui::Object* sender) { (void)sender; }
  void searchBarBookmarkButtonClicked(ui::SearchBar& bar) override { bookmarkButtonClicked(&bar); }
  virtual void tappedBrowseButton(ui::Object* sender) { (void)sender; }
  // The ratings button: the tablet's toolbar item after Browse, the phone's
  // floating button beside the top places.
  virtual void tappedRecommendedButton(ui::Object* sender) { (void)sender; }
  virtual void tappedUserButton(ui::Object* sender) { (void)sender; }
  virtual void tappedNotificationsButton(ui::Object* sender) { (void)sender; }
  virtual void tappedMetroButton(ui::Object* sender) { (void)sender; }
  virtual void toggleBetweenMainAndConfigView(ui::Object* sender) { (void)sender; }

 protected:
  // Sends a bar item's tap to a hook of this screen.
  ui::Action screenAction(void (ORVViewControllerWithSearchBar::*hook)(ui::Object*),
                          const char* selector);
  // Stores a usage record through the Hub database's queue (or the test's
  // sink).
  void storeUsageRecord(const std::shared_ptr<ORVDataCollectionMapObject>& record);
  // The tablet toolbar's first item (a subclass's button; an 8-point space
  // otherwise), set before the view loads its toolbar items.
  void setFirstToolbarItem(std::shared_ptr<ui::BarButtonItem> item);
  // The notification item of the tablet toolbar for the present state.
  std::shared_ptr<ui::BarButtonItem> makeNotificationItem();

 private:
  std::uint64_t locationMode_ = kLocationModeNone;
  std::shared_ptr<ui::Toolbar> toolbar_;
  bool searchTransport_ = false;
  bool searchMap_ = false;
  bool searchGuide_ = false;
  std::size_t currentTextLength_ = 0;
  std::shared_ptr<ORVSearchBar> navigationBarSearchBar_;
  std::string navigationBarSearchBarTextiPad_;
  std::shared_ptr<ui::PopoverController> popoverController_;
  std::shared_ptr<ORVLocationButton> locationButton_;
  std::shared_ptr<ui::SearchDisplayController> mySearchController_;
  std::string currentText_;
  bool keepSearchTermAfterSearchDidFinish_ = false;
  std::shared_ptr<ui::PopoverController> popoverCachedForDeviceRotation_;
  std::shared_ptr<ui::BarButtonItem> searchbarBarButtonItem_;
  // The tablet layout's toolbar item before the search bar.
  std::shared_ptr<ui::BarButtonItem> firstToolbarItem_;
  // The search display's bar (the tablet's sits in the toolbar).
  std::shared_ptr<ORVSearchBar> displaySearchBar_;

  std::shared_ptr<ORVSearchTableController> searchTableController_;
  std::shared_ptr<ui::BarButtonItem> showOnMapItem_;
  std::shared_ptr<ORVHorizontalScrollBarViewController> scrollAndFilterBar_;
  std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>> mapObjectTypes_;
  std::shared_ptr<ORVMapObjectType> lastFilteredObject_;
  std::shared_ptr<ORVGuideStructure> mapGuideStructure_;
  // Between the search display's will-end and did-end.
  bool endingSearch_ = false;
  std::int64_t relevanceSortOptionIndex_ = 0;
  std::shared_ptr<ORVSearchThread> searchThread_;
  std::shared_ptr<ORVAnalytics> analytics_;
  UsageRecordSink usageRecordSink_;

  void makeShowOnMapItemIfNeeded();
  // The web-analytics hook of the facade (it records nothing).
  void trackWebEvent(const std::string& action, const std::string& label, std::int64_t value);

  std::vector<base::ObserverToken> observers_;
  std::vector<base::ObserverToken> menuObservers_;
};
