#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "guide/ORVAddonMapObjectTableViewCell.h"
#include "guide/ORVHorizontalScrollBarViewController.h"
#include "guide/ORVPullDownRefreshTableViewController.h"
#include "platform/device/Location.h"
#include "shell/ui/ORVTableLazyLoadService.h"

class ORVFilterBarUtil;
class ORVGenericMapObject;
class ORVGuideStructure;
class ORVHubRecommendation;
class ORVGuideUser;
class ORVMapObject;
class ORVMapObjectFactoryReturnObject;
class ORVMapObjectTableViewCell;
class ORVMapObjectType;
class ORVMapViewPresentationDelegate;
class ORVPersonalList;

// One row of a list screen: a place (or address hit), a guide node, a line of
// text, or nothing (an empty row).
using ORVTableRow = std::variant<std::shared_ptr<ORVGenericMapObject>,
                                 std::shared_ptr<ORVGuideStructure>, std::string, std::monostate>;

// The bar's active filter: none, a place type, a friend, or every friend
// (the text kAllFriends).
using ORVListFilter = std::variant<std::monostate, std::shared_ptr<ORVMapObjectType>,
                                   std::shared_ptr<ORVGuideUser>, std::string>;

// The base of every list of places (never shown by itself). It owns the rows
// (orvTableDataSet: places, guide nodes, texts), builds one row per element
// by its kind (hotel, place, address, category, plain node, text, empty),
// keeps the distances and direction arrows of the visible place rows current
// while the position and heading change (a position change refreshes at most
// once per 10 s, 10 s after the first change; a heading change 0.3 s after),
// reloads on content notifications (at once in view, else on the next
// appearance), carries the sort and filter bar as its table header and
// answers it, and reports taps on places to analytics. Subclasses fill the
// rows and decide what a tap opens. Main thread; content notifications from
// other threads are handed to the main run loop.
class ORVRootTableViewController : public ORVPullDownRefreshTableViewController,
                                   public ORVHorizontalScrollBarViewControllerDelegate,
                                   public ORVLazyImageDownloadDelegate,
                                   public ORVAddonMapObjectTableViewCellDelegate {
 public:
  static constexpr const char* kAllFriends = "ALLFRIENDS";
  static constexpr double kLocationRefreshDelay = 10;
  static constexpr double kHeadingRefreshDelay = 0.3;
  static constexpr double kNodeRowHeight = 59;
  static constexpr double kPlaceRowHeight = 69;
  static constexpr double kHotelRowHeight = 139;

  explicit ORVRootTableViewController(std::string nibName = {},
                                      ui::TableViewStyle style = ui::TableViewStyle::Plain);
  ~ORVRootTableViewController() override;

  // --- State ------------------------------------------------------------------------
  const std::shared_ptr<ORVGuideStructure>& guideStructure() const { return guideStructure_; }
  void setGuideStructure(std::shared_ptr<ORVGuideStructure> node) {
    guideStructure_ = std::move(node);
  }
  const std::vector<ORVTableRow>& orvTableDataSet() const { return orvTableDataSet_; }
  // Stores the rows and decides whether the bar is the table header; does not
  // reload the table.
  virtual void setOrvTableDataSet(std::vector<ORVTableRow> rows);
  virtual std::shared_ptr<ORVMapObjectFactoryReturnObject> mapObjectFactoryObj();
  void setMapObjectFactoryObj(std::shared_ptr<ORVMapObjectFactoryReturnObject> result);
  const std::vector<ORVTableRow>& topPlacesTableDataSet() const { return topPlacesTableDataSet_; }
  void setTopPlacesTableDataSet(std::vector<ORVTableRow> rows) {
    topPlacesTableDataSet_ = std::move(rows);
  }
  const std::shared_ptr<ORVGuideStructure>& guideStructureTopPlaces() const {
    return guideStructureTopPlaces_;
  }
  void setGuideStructureTopPlaces(std::shared_ptr<ORVGuideStructure> node) {
    guideStructureTopPlaces_ = std::move(node);
  }
  const std::shared_ptr<ORVPersonalList>& currentList() const { return currentList_; }
  void setCurrentList(std::shared_ptr<ORVPersonalList> list) { currentList_ = std::move(list); }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  const std::shared_ptr<ORVHorizontalScrollBarViewController>& scrollAndFilterBar() const {
    return scrollAndFilterBar_;
  }
  const std::shared_ptr<ORVTableLazyLoadService>& imageDownloadService() const {
    return imageDownloadService_;
  }
  const ORVListFilter& lastFilteredObject() const { return lastFilteredObject_; }
  void setLastFilteredObject(ORVListFilter filter) { lastFilteredObject_ = std::move(filter); }
  const std::optional<std::vector<std::shared_ptr<ORVGuideUser>>>& mapObjectAuthors() const {
    return mapObjectAuthors_;
  }
  const std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>>& mapObjectTypes() const {
    return mapObjectTypes_;
  }
  const std::optional<device::Location>& lastLocation() const { return lastLocation_; }
  bool doNotShowAccessoryDetailDisclosureButton() const { return doNotShowAccessory_; }
  void setDoNotShowAccessoryDetailDisclosureButton(bool value) { doNotShowAccessory_ = value; }
  bool showRightSidedButton() const { return showRightSidedButton_; }
  void setShowRightSidedButton(bool value) { showRightSidedButton_ = value; }
  // Place rows show the place's search highlights instead of name and type.
  virtual bool showsHighlightedText() const { return false; }
  bool hubEnabled() const { return hubEnabled_; }
  bool reloadViewOnNextAppear() const { return reloadViewOnNextAppear_; }
  std::int64_t relevanceSortOptionIndex() const { return relevanceSortOptionIndex_; }
  void setRelevanceSortOptionIndex(std::int64_t index) { relevanceSortOptionIndex_ = index; }

  // --- Lifecycle ----------------------------------------------------------------------
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidUnload() override;
  void didReceiveMemoryWarning() override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

  // --- Rows -----------------------------------------------------------------------------
  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;
  void scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& scrollView, bool decelerate) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
  // The hotel row's show-on-map button: the row's place on the map when it
  // lies in an installed map.
  void addonMapObjectTableViewCellDetailsButtonTappedAtIndex(ORVAddonMapObjectTableViewCell& cell,
                                                             std::int64_t index) override;
  // The reuse identifier of an element's row ("c6", "c7", "c10" ...).
  std::string reuseIdentifierForElement(const ORVTableRow* element);
  // 40 for a text of two or more lines at the list's width less 70, else 25.
  double heightForNoteOrRateLine(const std::string& text) const;
  // The rating line of a rating: its image name (empty for none) and text.
  static std::string ratingImageName(const ORVHubRecommendation& rating);
  static std::string ratingMessageWithAuthorPrefix(const ORVHubRecommendation& rating);
  // Sets the row's direction image and angle from the position and heading.
  template <class Cell>
  static void setDirectionArrowForCell(Cell& cell);

  // --- Hooks -------------------------------------------------------------------------------
  // Page views of subclasses; at the end of every appearance.
  virtual void trackViewLoad() {}
  // Reloads the table and the bar and forgets the bar's types and friends.
  virtual void reloadDataFromDB();
  virtual void reloadRecommendationDataFromDB();
  virtual void resetFilterBarToPrevious() {}
  // Content changed: reloads now in view, else on the next appearance.
  virtual void viewNeedsReload();
  virtual void reloadDueToLocationUpdate();
  virtual void reloadDueToHeadingUpdate();
  // Tap analytics ("tap: mapobj in mapobj list"); subclasses add the action.
  virtual void showMapObjectOnMap(const std::shared_ptr<ORVGenericMapObject>& place);
  virtual void showMapObjectDetailView(const std::shared_ptr<ORVGenericMapObject>& place);
  virtual void didSelectORVGuideStructure(const std::shared_ptr<ORVGuideStructure>& node) {
    (void)node;
  }
  virtual std::string screenDescriptor() const;
  virtual void loadImagesForOnscreenRows() {}
  // A row's right-side button (subclasses that show it answer).
  virtual void rightSidedButtonPressed(ui::Button& button) { (void)button; }

  // Position and heading notifications.
  void locationDidUpdate();
  void headingDidUpdate();

  // --- Sort and filter bar -------------------------------------------------------------
  // The bar becomes the table header when shouldDisplaySortAndFilterBar.
  virtual void insertFilterBarToTableHeader();
  virtual bool shouldDisplaySortAndFilterBar();
  // Some row is a place with a position inside an installed map.
  virtual bool showsElementsDisplayableOnMap();
  std::vector<ORVTableRow> sortedArrayAsSetInSortbar(const std::vector<ORVTableRow>& rows,
                                                     bool trackingEnabled);
  static std::vector<ORVTableRow> filterMapObjectsForFriends(
      const std::vector<ORVTableRow>& rows, const std::shared_ptr<ORVGuideUser>& author);
  static std::vector<ORVTableRow> filterMapObjectsForAllFriends(
      const std::vector<ORVTableRow>& rows);
  void sortFriendListByName();

  std::optional<std::vector<std::string>> horizontalScrollBarGetSortBarFields() override;
  std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>> horizontalScrollBarGetTypes()
      override;
  std::optional<std::vector<std::shared_ptr<ORVGuideUser>>> horizontalScrollBarGetFriends()
      override;
  bool horizontalScrollBarShouldAddAllFriendsCell() override;
  void horizontalScrollBarSortOrderSegmentedControllChanged(ui::SegmentedControl& control) override;
  void horizontalScrollBarTypeTappedSelected(std::int64_t index, bool selected) override;
  void horizontalScrollBarFriendTappedSelected(std::int64_t index, bool selected) override;
  std::optional<std::string> horizontalScrollBarGetTitleForHeaderInSection(
      std::int64_t section) override;

 protected:
  // Takes the rows out; none are shown until rows are set again.
  std::vector<ORVTableRow> takeOrvTableDataSet() { return std::exchange(orvTableDataSet_, {}); }
  // The element of a row: section 0 from the rows, section 2 from the top
  // places; null for others or past the end.
  const ORVTableRow* elementAt(const ui::IndexPath& indexPath, bool topPlacesOutsideSection0) const;
  // Places of a list of rows (non-place rows left out).
  static std::vector<std::shared_ptr<ORVMapObject>> placesOf(const std::vector<ORVTableRow>& rows);
  static std::vector<ORVTableRow> rowsOf(const std::vector<std::shared_ptr<ORVMapObject>>& places);
  // Reloads the table (and nothing else).
  void reloadTable();
  std::shared_ptr<ORVMapObjectFactoryReturnObject> mapObjectFactoryObj_;

 private:
  void observeContentNotifications();
  template <class Cell>
  void fillCommonFields(Cell& cell, ORVGenericMapObject& place,
                        const std::optional<device::Location>& position);
  template <class Cell>
  bool fillRatingLine(Cell& cell, ORVGenericMapObject& place);
  std::shared_ptr<ui::TableViewCell> placeCell(ui::TableView& tableView, ORVGenericMapObject& place,
                                               const std::string& identifier, int row);
  std::shared_ptr<ui::TableViewCell> hotelCell(ui::TableView& tableView, ORVGenericMapObject& place,
                                               const std::string& identifier, int row);
  double placeRowExtraHeight(ORVGenericMapObject& place);
  void trackTap(const std::shared_ptr<ORVGenericMapObject>& place, bool detailDisclosure);

  std::shared_ptr<ORVGuideStructure> guideStructure_;
  std::vector<ORVTableRow> orvTableDataSet_;
  std::vector<ORVTableRow> topPlacesTableDataSet_;
  std::shared_ptr<ORVGuideStructure> guideStructureTopPlaces_;
  std::shared_ptr<ORVPersonalList> currentList_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  std::shared_ptr<ORVHorizontalScrollBarViewController> scrollAndFilterBar_;
  std::shared_ptr<ORVTableLazyLoadService> imageDownloadService_;
  ORVListFilter lastFilteredObject_;
  std::optional<std::vector<std::shared_ptr<ORVGuideUser>>> mapObjectAuthors_;
  std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>> mapObjectTypes_;
  std::optional<device::Location> lastLocation_;
  bool doNotShowAccessory_ = false;
  bool showRightSidedButton_ = false;
  bool hubEnabled_ = false;
  bool locationDidUpdate_ = false;
  bool headingDidUpdate_ = false;
  bool reloadViewOnNextAppear_ = false;
  bool observing_ = false;
  std::int64_t relevanceSortOptionIndex_ = -1;
};
