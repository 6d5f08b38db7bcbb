#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/controller/ORVDownloadControllerDelegate.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Types.h"
#include "shell/ui/ORVTableLazyLoadService.h"
#include "shell/ui/ORVUITableViewController.h"

class ORVDownloadController;
class ORVHubUser;
class ORVMap;
class ORVMapViewController;
class ORVMapViewControllerWithMapChooser;
class ORVMapViewPresentationDelegate;
class ORVRootMapsTableViewController;
struct ORVMapDetailRequest;
namespace ui {
class DrawerController;
class ImageView;
class Label;
class Object;
class Switch;
class TableViewCell;
}  // namespace ui

// What the map detail screen uses of the Hub and of analytics beyond the
// store's own services (ORVStoreServices). install() replaces them; a member
// left empty keeps its default: the Hub data facade, the sync policy and the
// analytics facade. Main thread.
struct ORVMapDetailServices {
  // Fetches the map's recommended users from the Hub (once per map and run)
  // and posts "recUser"; runs on a background thread.
  std::function<void(std::int64_t mapId)> loadRecommendedUsers;
  // The stored users recommended for the map that the user does not follow;
  // nothing when there are none.
  std::function<std::optional<std::vector<std::shared_ptr<ORVHubUser>>>(std::int64_t mapId)>
      recommendUsersForMap;
  // Asks the Hub sync thread for a manual sync.
  std::function<void()> manualAsyncWithHub;
  // An analytics event without location or properties.
  std::function<void(const std::string& name)> trackEvent;

  static ORVMapDetailServices current();
  static void install(ORVMapDetailServices services);
  static void reset();
};

// One map of the catalogue: where it is downloaded, updated or downloaded
// again (through the download controller), where its Wikipedia articles are
// added or removed and where an installed map is deleted; it also lists the
// Hub users recommended for the map, with a follow button.
//
// Sections: the download row (0), the articles switch (1), the recommended
// users (2, only while there are some and the Hub is enabled) and the delete
// row (last, only for an installed map). Action sheets, by tag: 7 download
// the articles, 8 delete the articles, 9 delete the map.
//
// The creator sets the maps, the delegates and hidesBottomBarWhenPushed
// before the view loads. Main thread, except that "recUser" may arrive on any
// thread (the screen queues its update to the main run loop).
class ORVMapDetailTableViewController : public ORVUITableViewController,
                                        public ui::ActionSheetDelegate,
                                        public ORVDownloadControllerDelegate,
                                        public ORVLazyImageDownloadDelegate {
 public:
  static constexpr const char* kNibName = "ORVMapDetailTableViewController";
  static constexpr const char* kScreenName = "Map Detail";
  static constexpr int kDownloadArticlesSheetTag = 7;
  static constexpr int kDeleteArticlesSheetTag = 8;
  static constexpr int kDeleteMapSheetTag = 9;
  static constexpr int kAbsentSection = -1;
  static constexpr double kRowHeight = 44;
  static constexpr double kUserRowHeight = 52;
  static constexpr double kShownMapZoom = 13;
  // User default: whether a first download takes the articles too.
  static constexpr const char* kWikiSwitchDefaultKey = "wikiplusswitchdefault";
  static constexpr const char* kDownloadButtonEvent = "tap: map detail screen download button";
  static ui::Color downloadTextColor() { return ui::Color::rgb255(0, 122, 255); }
  static ui::Color deleteTextColor() { return ui::Color::rgb255(255, 59, 48); }

  // The layout's views (ORVMapDetailLayouts).
  struct Outlets {
    std::shared_ptr<ui::ImageView> mapIconImageView;
    std::shared_ptr<ui::Label> mapTitleLabel;
    std::shared_ptr<ui::Label> mapSubtitleLabel;
    std::shared_ptr<ui::TableViewCell> wikipediaSwitchCell;
    std::shared_ptr<ui::Switch> downloadWikipedia;
    std::shared_ptr<ui::Label> wikiGuideCellTextLabel;
    std::shared_ptr<ui::Label> mapDownloadHeaderLabel;
    std::shared_ptr<ui::Label> wikiPlusCountHeader;
  };

  explicit ORVMapDetailTableViewController(std::string nibName = kNibName);
  ~ORVMapDetailTableViewController() override;

  // The screen a map list opens. A catalogue row marked installed is shown
  // with the installed record of the same id from the local maps list (its
  // articles flag, download date and outdated mark), so that the articles
  // switch, the date header and deletion speak of the installed copy; the
  // catalogue record stays onServerMap.
  static std::shared_ptr<ORVMapDetailTableViewController> create(
      const ORVMapDetailRequest& request);

  // --- Set by the creator -------------------------------------------------------------------
  const std::shared_ptr<ORVMap>& onServerMap() const { return onServerMap_; }
  void setOnServerMap(std::shared_ptr<ORVMap> map) { onServerMap_ = std::move(map); }
  const std::shared_ptr<ORVMap>& downloadedMap() const { return downloadedMap_; }
  void setDownloadedMap(std::shared_ptr<ORVMap> map) { downloadedMap_ = std::move(map); }
  std::shared_ptr<ORVRootMapsTableViewController> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ORVRootMapsTableViewController> delegate) {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  // The presentation delegate when it is the tablet's map screen with the
  // map chooser, else null.
  std::shared_ptr<ORVMapViewControllerWithMapChooser> mapViewControllerDelegate() const;

  // Made on first use over this screen's view, with this screen as delegate.
  const std::shared_ptr<ORVDownloadController>& dlController();
  const std::vector<std::shared_ptr<ORVHubUser>>& recommendedUsers() const {
    return recommendedUsers_;
  }
  const std::shared_ptr<ORVTableLazyLoadService>& imageDownloadService() const {
    return imageDownloadService_;
  }
  const Outlets& outlets() const { return outlets_; }
  void setOutlets(Outlets outlets);

  // --- Sections -----------------------------------------------------------------------------
  int downloadButtonSection() const { return 0; }
  int wikipediaSection() const { return 1; }
  int recommendedUsersSection() const { return recommendedUsersSection_; }
  int deleteMapSection() const { return deleteMapSection_; }
  int numberOfSections() const { return numberOfSections_; }
  void setupSections();

  // --- Texts and the articles switch --------------------------------------------------------
  // A size in megabytes: the current locale's number with at most one
  // fraction digit.
  static std::string downloadSizeFormatter(double megabytes);
  // "Download", "Update" (installed, outdated) or "Redownload" (installed)
  // with the map's size, plus the articles' size while the switch is on.
  std::string downloadOrUpdateButtonText() const;
  // The download row shows downloadOrUpdateButtonText() again.
  void reloadButton();
  // The switch shows the installed copy's articles flag, or, before a first
  // download, the user default "wikiplusswitchdefault".
  void initWikipediaDownloadSwitchSetting();
  // The articles the section shows: the installed copy's article set when it
  // is on the device (the catalogue may not list it), else the catalogue's
  // offer.
  struct ArticlesShown {
    std::int64_t count = 0;
    double megabytes = 0;
  };
  ArticlesShown articlesShown() const;
  bool wikiPlusShouldBeEnabled() const;
  std::string wikiDownloadSizeString() const;
  void downloadWikipediaValueChanged(ui::Object* sender);
  void createActionSheetWithMessageAndDestructiveButtonTitleTag(const std::string& message,
                                                                const std::string& destructive,
                                                                int tag);
  void actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int buttonIndex) override;

  // --- Recommended users --------------------------------------------------------------------
  // Starts the fetch of the map's recommended users on a background thread
  // (nothing without onServerMap).
  void loadRecommendedUserFromServer();
  // "recUser": queues the update to the main run loop; a users section that
  // appears is inserted into the table (an existing one is left as it is).
  void reloadViewDataOnUIThread();
  void updateRecommendedUsers();
  void followShortcutButtonPressed(ui::Object* sender);
  void userImageDidLoad(const ui::IndexPath& indexPath) override;

  // --- Download controller ------------------------------------------------------------------
  void finishedMapsDownloadDialogue() override;
  void finishedMapsListDownloadDialogue() override {}
  void canceledDownload() override;
  void downloadFailed() override;
  void dismissDownloadViewAndShowMap(const std::shared_ptr<ORVMap>& map) override;

  // The list delegate re-marks its rows; a pushed screen is popped.
  void closeAndRefreshDelegate();
  // The side menu's list of installed maps reloads when it next appears.
  void markMyGuidesListForReload();

  // --- Screen -------------------------------------------------------------------------------
  void viewDidLoad() override;
  void viewDidUnload() override;
  std::optional<std::string> orv_nameForScreenTracking() const override;
  // Portrait only.
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView,
                                                          int section) override;
  std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& tableView,
                                                            int section) override;
  std::optional<double> tableViewHeightForFooterInSection(ui::TableView& tableView,
                                                          int section) override;
  std::shared_ptr<ui::View> tableViewViewForFooterInSection(ui::TableView& tableView,
                                                            int section) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

 private:
  // The map the screen shows: the installed copy when there is one.
  std::shared_ptr<ORVMap> shownMap() const;
  // Shows `map` on the tablet's map screen at zoom 13 on its centre.
  static void showMapOnMapScreen(ORVMapViewController& mapScreen,
                                 const std::shared_ptr<ORVMap>& map);
  void deleteMap();
  void markGuidesListForReloadIn(ui::DrawerController* drawer);
  std::shared_ptr<ui::View> grayHeaderLabel(const std::string& text, double height);

  std::shared_ptr<ORVMap> onServerMap_;
  std::shared_ptr<ORVMap> downloadedMap_;
  std::weak_ptr<ORVRootMapsTableViewController> delegate_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  std::shared_ptr<ORVDownloadController> dlController_;
  std::vector<std::shared_ptr<ORVHubUser>> recommendedUsers_;
  std::shared_ptr<ORVTableLazyLoadService> imageDownloadService_;
  Outlets outlets_;
  int recommendedUsersSection_ = kAbsentSection;
  int deleteMapSection_ = kAbsentSection;
  int numberOfSections_ = 2;
  base::ObserverToken recUserToken_;
  std::vector<base::ObserverToken> menuButtonTokens_;
};
