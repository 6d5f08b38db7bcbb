#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "guide/ORVRootTableViewController.h"
#include "placedetail/ORVPlaceListScreen.h"
#include "platform/ui/AlertView.h"

class ORVDownloadController;
class ORVMap;
class ORVWikiArticle;
class ORVWikiViewController;
namespace ui {
class BarButtonItem;
class Label;
class SegmentedControl;
}  // namespace ui

// The guide list screen: one guide node of one map, listing either the
// node's child nodes (one level of the category tree) or its places, loaded
// page by page (the next page when one of the last 24 of at least 25 loaded
// places shows). A child node pushes another guide list; a place opens the
// place screen. Without a node it shows the map's category tree in list mode.
// On a tablet it carries a toolbar: show on map, the hotel or tours partner
// button by category, and for the user's own lists the current-map or
// worldwide switch. It reports page views ("/poi/<path>" or "/nearby"),
// taps and usage records. In a guide edition the guide start screen at the
// root of its navigation carries the city header: the city picture with its
// credit line, the edition's name and the opening of the city article, whose
// tap opens the article or offers the articles' download. Main thread.
class ORVMapsPOITableViewController : public ORVRootTableViewController,
                                      public ORVPlaceListScreen,
                                      public ui::AlertViewDelegate {
 public:
  static constexpr const char* kNibName = "ORVMapsPOITableViewController_iPhone";
  static constexpr std::int64_t kHotelsId = 14;
  static constexpr std::int64_t kToursId = 9;
  static constexpr int kToursSheetTag = 1;
  static constexpr int kBookingSheetTag = 2;
  // The alerts of the partner buttons when the partner's page cannot open
  // (no partner set for this installation, or no map).
  static constexpr const char* kNoHotelPartnerTitle = "Hotel booking is not available";
  static constexpr const char* kNoHotelPartnerMessage =
      "This installation of the app has no hotel booking partner.";
  static constexpr const char* kNoToursPartnerTitle = "Tours are not available";
  static constexpr const char* kNoToursPartnerMessage =
      "This installation of the app has no tours partner.";
  // Usage record kinds.
  static constexpr std::int32_t kRecordPlaceScreen = 1;
  static constexpr std::int32_t kRecordArticle = 2;
  static constexpr std::int32_t kRecordOnMap = 3;
  // The city header.
  static constexpr double kCityHeaderWidth = 320;
  static constexpr double kCityHeaderHeight = 244;
  static constexpr double kCreditLineFadeSeconds = 1.0;
  static constexpr int kArticleDownloadAlertTag = 7;
  static constexpr const char* kCityArticleNodeName = "Main City Article";

  ORVMapsPOITableViewController(std::shared_ptr<ORVGuideStructure> node,
                                std::shared_ptr<ORVMap> map);
  ~ORVMapsPOITableViewController() override;

  const std::shared_ptr<ORVMap>& guideStructureMap() const { return guideStructureMap_; }
  bool isGuideStructureNearby() const { return isGuideStructureNearby_; }
  bool followLocation() const { return followLocation_; }
  void setFollowLocation(bool follow) { followLocation_ = follow; }
  bool showTopPlacesInSection() const { return showTopPlacesInSection_; }
  void setShowTopPlacesInSection(bool show) { showTopPlacesInSection_ = show; }
  bool loadingInProgress() const { return loadingInProgress_; }
  const std::shared_ptr<ui::BarButtonItem>& showOnMapItem() const { return showOnMapItem_; }
  const std::shared_ptr<ORVWikiViewController>& wikidetailViewController() const {
    return wikidetailViewController_;
  }
  const std::shared_ptr<ui::Label>& imageCopyrightLabel() const { return imageCopyrightLabel_; }
  const std::shared_ptr<ORVDownloadController>& dlController() const { return dlController_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidUnload() override;

  void trackViewLoad() override;
  void reloadDueToLocationUpdate() override;
  std::shared_ptr<ORVMapObjectFactoryReturnObject> mapObjectFactoryObj() override;
  void reloadDataFromDB() override;
  bool shouldDisplaySortAndFilterBar() override;
  bool showsElementsDisplayableOnMap() override;
  void setOrvTableDataSet(std::vector<ORVTableRow> rows) override;
  void didSelectORVGuideStructure(const std::shared_ptr<ORVGuideStructure>& node) override;
  void showMapObjectOnMap(const std::shared_ptr<ORVGenericMapObject>& place) override;
  void showMapObjectDetailView(const std::shared_ptr<ORVGenericMapObject>& place) override;
  void resetFilterBarToPrevious() override;
  void viewNeedsReload() override;
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;
  void tableViewAccessoryButtonTappedForRowWithIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  bool hidesBottomBarWhenPushed() const override { return !shouldDisplayBottomToolbar(); }

  // The node's path for page views: "" for a node without a parent, else the
  // parent's path, "/" and the node's id.
  static std::string guideStructurePath(const ORVGuideStructure* node);
  void setToolbarItemsShowOnMap(bool show, bool animated);
  // The bar opens on the sort order chosen last ("searchorderkey",
  // "searchorderrelevkey").
  void setDefaultFilterBarSortSelection();
  void showOrHideToolBarIfNeeded();
  // Only on a tablet.
  static bool shouldDisplayBottomToolbar();
  void openMapObjectDetailScreen(const ui::IndexPath& indexPath);
  void showRecommended();
  void toggleBetweenMainAndConfigView();
  void loginBannerTapped();
  void dismissMapsPOITableViewController();
  void tappedMapButton();
  void tappedBookingButton();
  void tappedGygButton();
  void bookingButtonAction();
  void gygButtonAction();
  // 0: the current map, else worldwide.
  void filterSegmentedControlChanged(ui::SegmentedControl& control);

  // --- City header and article offers ---------------------------------------------------
  // A tap on the city picture: fades the credit line in, or out when shown.
  void showPictureCopyRightOverlay();
  void hidePictureCopyRightOverlay();
  // A tap on the abstract: the city article in the article viewer, or the
  // articles' download question when their folder is missing.
  void wikiAbstractSelected();
  // Asks whether to download the articles of the screen's map, after
  // `message` when given.
  void toggleWikiDownloadWithSuccessMessage(const std::optional<std::string>& message);
  // "Yes" on that question starts the download of the screen's map.
  void alertViewWillDismissWithButtonIndex(ui::AlertView& alert, int buttonIndex) override;
  // The store page of the guide edition that carries the city of that map,
  // or nothing.
  static std::optional<std::string> getAppStoreURLForGuideWithID(std::int64_t mapId);
  void guideBannerTapped();

 protected:
  // The guide start screen carries the city header at the root of a guide
  // edition.
  virtual bool isGuideStartScreen() const { return false; }
  // Presents the map with the places of the rows as markers, framed.
  void showRowsOnMap();
  // Opens the tours partner's page, or says in an alert why it cannot.
  static void openToursPartnerOrSayWhy();

 private:
  // The sort segment of the order remembered in the user defaults, by name
  // or relevance or else by distance, among the fields the list offers.
  std::int64_t rememberedSortSegment(bool byNameOrRelevance);
  void buildCityHeader();
  void openArticleViewer(const std::shared_ptr<ORVMap>& map,
                         const std::shared_ptr<ORVWikiArticle>& article,
                         const std::shared_ptr<ORVGenericMapObject>& place,
                         bool openedFromWikiPlusScreen);
  std::shared_ptr<ui::BarButtonItem> createShowOnMapBarButtonItem();
  void showPartnerSheetOrRun(int tag, void (ORVMapsPOITableViewController::*action)());
  void storeUsageRecord(const std::shared_ptr<ORVGenericMapObject>& place, std::int32_t kind,
                        std::int64_t position);
  nlohmann::json listProperties() const;
  void trackAtMapCentre(const std::string& event, const nlohmann::json& properties);
  std::shared_ptr<ui::NavigationController> navigationControllerShared() const;

  std::shared_ptr<ui::BarButtonItem> showOnMapItem_;
  bool isGuideStructureNearby_ = false;
  bool loadingInProgress_ = false;
  bool followLocation_ = false;
  bool showTopPlacesInSection_ = false;
  std::shared_ptr<ORVMap> guideStructureMap_;
  std::shared_ptr<ORVWikiViewController> wikidetailViewController_;
  std::shared_ptr<ui::Label> imageCopyrightLabel_;
  std::shared_ptr<ORVDownloadController> dlController_;
  std::shared_ptr<ui::AlertView> shownAlert_;
};
