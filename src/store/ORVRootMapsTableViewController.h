#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/controller/ORVDownloadControllerDelegate.h"
#include "catalogue/lists/ORVMapManager.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Action.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Types.h"
#include "shell/ui/ORVTableViewControllerWithBottomCell.h"

class ORVDownloadController;
class ORVInviteFriendsController;
class ORVMap;
class ORVMapCountry;
class ORVMapState;
class ORVMapType;
class ORVMapViewPresentationDelegate;
namespace ui {
class TableViewCell;
}

// A list that a map detail screen refreshes when it closes (the catalogue
// marks its rows against the installed maps again). Main thread.
class ORVMapListRefreshing {
 public:
  virtual ~ORVMapListRefreshing() = default;
  virtual void compareWithLocalMapsAndRefresh() = 0;
};

// The base of the map store's lists (installed maps, catalogue search, nearby
// maps, the catalogue's levels). It owns the list model (mapManager: sections
// of row objects, see ORVMapListRows for the kinds), builds one row per kind,
// acts on a tapped object by its kind (the map detail, the nearby maps, a
// deeper catalogue level, or on a tablet the download question for the map
// of a place hit), shows a promotion banner at the bottom on a tablet (after
// every appearance and every "syncFinished"), and hears the download
// controller; a downloaded map the user opens goes to the map screen (tablet)
// or the side menu (phone, ORVMapListSideMenu).
//
// The screen is its table's data source and delegate; subclasses fill the
// list model in reloadDataFromDB() and call handleSelection() from their own
// row selection. Main thread.
class ORVRootMapsTableViewController : public ORVTableViewControllerWithBottomCell,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public ui::ActionSheetDelegate,
                                       public ORVDownloadControllerDelegate {
 public:
  // Reuse identifiers by kind.
  static constexpr const char* kMapCellIdentifier = "c9";
  static constexpr const char* kStateCellIdentifier = "c10";
  static constexpr const char* kCountryCellIdentifier = "c11";
  static constexpr const char* kMapTypeCellIdentifier = "c12";
  static constexpr const char* kNearestCellIdentifier = "c13";
  static constexpr const char* kLoadingCellIdentifier = "c14";
  static constexpr const char* kPlaceHitCellIdentifier = "c15";
  static constexpr const char* kUnknownCellIdentifier = "c0";
  // Banner view tags: the invitation text banner and the cross-promotion image.
  static constexpr int kInviteBannerTag = 1;
  static constexpr int kThirdPartyPromoBannerTag = 7;
  // The download question of a place hit.
  static constexpr int kPlaceHitSheetTag = 15;
  static constexpr double kPlaceHitRowHeight = 60;
  static constexpr double kShownMapZoom = 13;
  // User default: when the user last postponed a map update (seconds since 2001).
  static constexpr const char* kLastMapUpdateKey = "lastmapupdt";
  static ui::Color outdatedColor() { return ui::Color::rgb255(233, 107, 76); }

  explicit ORVRootMapsTableViewController(std::string nibName = {});
  ~ORVRootMapsTableViewController() override;

  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  // Made on first use (the download controller over this screen's view,
  // with this screen as its delegate).
  const std::shared_ptr<ORVMapManager>& mapManager();
  const std::shared_ptr<ORVDownloadController>& dlController();
  // The catalogue filter (all null at the top level).
  const std::shared_ptr<ORVMapCountry>& country() const { return country_; }
  void setCountry(std::shared_ptr<ORVMapCountry> country) { country_ = std::move(country); }
  const std::shared_ptr<ORVMapState>& state() const { return state_; }
  void setState(std::shared_ptr<ORVMapState> state) { state_ = std::move(state); }
  const std::shared_ptr<ORVMapType>& maptype() const { return maptype_; }
  void setMaptype(std::shared_ptr<ORVMapType> maptype) { maptype_ = std::move(maptype); }
  // The invitation controller, made on the first tap on the invitation banner.
  const std::shared_ptr<ORVInviteFriendsController>& inviteFriendsController() const {
    return inviteFriendsController_;
  }

  // The application enters the background: on a phone every installed map
  // is marked inactive; on a tablet nothing happens.
  void saveState();

  // Without a layout: a plain root view with the table filling it.
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidUnload() override;

  // Banners: an image view of "TableViewBottomInfoBanner" holding `text`
  // (bold 12 pt, white, at most two lines), or of `image`; a tap calls
  // `action`.
  static std::shared_ptr<ui::View> createBotttomBannerWithTextAndTapGestureSelector(
      const std::string& text, ui::Action action);
  static std::shared_ptr<ui::View> createBotttomBannerWithImageAndTapGestureSelector(
      const ui::Image& image, ui::Action action);

  // Subclasses fill mapManager's mapsDict and mapsKeys here.
  virtual void reloadDataFromDB() {}
  // "locationError": the nearby maps screen shows the error.
  virtual void locationErrorOccurred(const base::Notification& notification) { (void)notification; }
  // Presents the settings overview modally in a new navigation controller.
  void toggleBetweenMainAndConfigView();

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  bool tableViewCanEditRowAtIndexPath(ui::TableView& tableView,
                                      const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;

  // The row of one object; an object of no known kind gets an empty row
  // (and a logged line).
  std::shared_ptr<ui::TableViewCell> cellForObject(ui::TableView& tableView,
                                                   const ORVMapListEntry& object);
  // The second line of a map row: "(Outdated Map) " for an outdated map, then
  // "state, country" or the country alone.
  static std::string detailTextForMap(const ORVMap& map);
  // The row object at `indexPath`, or nothing outside the list.
  std::optional<ORVMapListEntry> objectAtIndexPath(const ui::IndexPath& indexPath);

  // The invitation banner's action.
  void inviteFriendsDialogue();
  // The catalogue's hook; nothing here.
  virtual void toggleBetweenThisAndMainView() {}
  static void setLastMapUpdateAlertToNow();

  // Download controller: nothing here; subclasses refresh. A downloaded map
  // the user opens: on the map screen (reconfigured for it at zoom 13 on its
  // centre, this screen dismissed) or handed to the side menu.
  void finishedMapsDownloadDialogue() override {}
  void finishedMapsListDownloadDialogue() override {}
  void canceledDownload() override {}
  void downloadFailed() override {}
  void dismissDownloadViewAndShowMap(const std::shared_ptr<ORVMap>& map) override;

  void thirdPartyPromoBannerTapped();
  // Tablet: the cross-promotion image banner, else (Hub enabled and the
  // free-app promotion running) the invitation banner, else none; the work
  // runs on the main queue. Phone: nothing.
  void setBottomPromoBannerIfNeeded();
  // Acts on a tapped row object by its kind.
  void handleSelection(const ORVMapListEntry& object);

  // The place hit's download question (tag kPlaceHitSheetTag).
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;

 protected:
  // Whether a search display is active over the list (place-hit rows are
  // then taller); the catalogue's search answers.
  virtual bool isSearchDisplayActive() const { return false; }
  // Pushes `screen` onto this screen's navigation stack, animated.
  void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
  // Registers a notification handler held for the screen's life; the
  // handler gets the screen while it lives.
  void observe(
      const std::string& name,
      std::function<void(ORVRootMapsTableViewController&, const base::Notification&)> handler);

 private:
  void applyBottomPromoBanner();

  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  std::shared_ptr<ORVMapManager> mapManager_;
  std::shared_ptr<ORVDownloadController> dlController_;
  std::shared_ptr<ORVMapCountry> country_;
  std::shared_ptr<ORVMapState> state_;
  std::shared_ptr<ORVMapType> maptype_;
  std::shared_ptr<ORVInviteFriendsController> inviteFriendsController_;
  // The open download question of a place hit: its map and download title.
  std::shared_ptr<ORVMap> placeHitMap_;
  std::string placeHitDownloadTitle_;
  std::vector<base::ObserverToken> observers_;
};
