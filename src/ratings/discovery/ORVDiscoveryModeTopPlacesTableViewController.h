#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/NotificationCenter.h"
#include "platform/device/Location.h"
#include "platform/ui/Types.h"
#include "shell/ui/ORVUITableViewController.h"

class ORVDiscoveryModeTopPlacesBannerCell;
class ORVDiscoveryModeTopPlacesMapObjectCell;
class ORVGenericMapObject;
class ORVGuideStructure;
class ORVMap;
class ORVMapObject;
class ORVMapViewPresentationDelegate;
namespace ui {
class ActivityIndicatorView;
class BarButtonItem;
class Button;
class ImageView;
class Label;
class View;
}  // namespace ui

// "Top places with discovery screen": the Top Places screen of the active
// city map. Under a header photo inviting to discover the city it lists the
// map's hotels node, the tours partner's offer and the map's top places by
// score with live distances and compass arrows; the header opens the
// discovery pager when the map has a tour. The presenter sets the inputs
// before the view loads. Main thread; the first page of top places is read
// and ranked on a global queue and taken on the main thread (the place
// section is empty until then; a screen gone by then takes nothing).
class ORVDiscoveryModeTopPlacesTableViewController : public ORVUITableViewController {
 public:
  static constexpr const char* kScreenName = "Top places with discovery screen";
  static constexpr const char* kDiscoverySegue = "pushDiscoveryScreen";
  // The header types the on-screen event names.
  static constexpr const char* kHeaderTourPhoto = "Discovery mode photo";
  static constexpr const char* kHeaderTopPhoto = "Top Photo";
  static constexpr const char* kHeaderPlaceholder = "Photo Placeholder";

  static constexpr int kHotelsSection = 0;
  static constexpr int kToursSection = 1;
  static constexpr int kPlacesSection = 2;
  static constexpr double kPartnerRowHeight = 70;
  static constexpr double kPlaceRowHeight = 83;
  static constexpr double kHeaderHeight = 300;
  // Below this content offset the phone's bar is transparent over the photo.
  static constexpr double kSolidBarOffset = 200;
  static constexpr std::int64_t kTopPlacesId = 28;
  // A further page loads while one of this many last loaded places shows.
  static constexpr std::uint64_t kPagingMargin = 25;
  // Seconds between two distance refreshes and two arrow refreshes.
  static constexpr double kDistanceRefreshInterval = 10;
  static constexpr double kArrowRefreshInterval = 0.3;

  ORVDiscoveryModeTopPlacesTableViewController();
  ~ORVDiscoveryModeTopPlacesTableViewController() override;

  // --- Inputs ---------------------------------------------------------------
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  void setShowDiscoveryMode(bool show) { showDiscoveryMode_ = show; }
  bool showDiscoveryMode() const { return showDiscoveryMode_; }
  void setIsOffline(bool offline) { isOffline_ = offline; }
  bool isOffline() const { return isOffline_; }
  // The tour's places, sorted by order index.
  void setDiscoveryModeObjects(std::vector<std::shared_ptr<ORVGenericMapObject>> places) {
    discoveryModeObjects_ = std::move(places);
  }
  const std::vector<std::shared_ptr<ORVGenericMapObject>>& discoveryModeObjects() const {
    return discoveryModeObjects_;
  }
  // The map's top photo (large copy), when there is one.
  void setTopImage(std::optional<ui::Image> image) { topImage_ = std::move(image); }
  const std::optional<ui::Image>& topImage() const { return topImage_; }

  // --- Screen ---------------------------------------------------------------
  std::optional<std::string> orv_nameForScreenTracking() const override { return kScreenName; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void prepareForSegueSender(ui::StoryboardSegue& segue, ui::Object* sender) override;

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView,
                                                          int section) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;

  // --- Actions --------------------------------------------------------------
  // The done button: the presentation delegate dismisses the screen.
  void done();
  // The header: the discovery mode (phone: the segue; tablet: presented by
  // the map screen). Nothing without a tour.
  void discoverTapped();
  // Tablet: the discovery mode's own navigation controller, presented by the
  // map screen once this screen is dismissed.
  void presentDiscoveryMode();

  // --- Steps ----------------------------------------------------------------
  void setupDatasource();
  void downloadHeaderImage();
  void locationDidUpdate();
  void headingDidUpdate();
  void reloadDueToLocationUpdate();
  void reloadDueToHeadingUpdate();
  void refreshDirectionArrowAnDistanceForVisibleRows();
  void setDirectionArrowForTopPlacesCell(ORVDiscoveryModeTopPlacesMapObjectCell& cell,
                                         const ui::IndexPath& indexPath);
  void customizeNavigationBarAnimated(bool animated);
  void setNavigationBarToSolid();
  void showGetYourGuidePage();
  void showMapObjectDetailView(const std::shared_ptr<ORVGenericMapObject>& place);

  // --- State ----------------------------------------------------------------
  const std::shared_ptr<ORVMap>& activeMap() const { return activeMap_; }
  // Null while the active map's first page is still being read.
  const std::shared_ptr<ORVGuideStructure>& topPlaces() const { return topPlaces_; }
  // The first page of the active map's top places is being read and ranked
  // on a worker.
  bool topPlacesLoading() const { return topPlacesLoading_; }
  // The places loaded so far (grows as pages are appended).
  std::vector<std::shared_ptr<ORVMapObject>> mapObjects() const;
  const std::vector<std::shared_ptr<ORVGuideStructure>>& guideStructures() const {
    return guideStructures_;
  }
  bool loadingInProgress() const { return loadingInProgress_; }
  std::int64_t lastPageLoaded() const { return lastPageLoaded_; }
  bool needsLocationUpdate() const { return needsLocationUpdate_; }
  bool needsHeadingUpdate() const { return needsHeadingUpdate_; }
  bool isBarTransparent() const { return isBarTransparent_; }
  // The header type of the photo shown last (empty before the first).
  const std::string& headerType() const { return headerType_; }
  // The header photo's height (stretched while the table is pulled down).
  double headerContentViewHeight() const { return headerContentViewHeight_; }
  const ui::Image& regularBarBackground() const { return regularBarBackground_; }
  const ui::Image& transparentBarBackground() const { return transparentBarBackground_; }

  // The header's views, made by the layout.
  struct HeaderOutlets {
    std::shared_ptr<ui::View> tableHeaderView;
    std::shared_ptr<ui::View> headerContentView;
    std::shared_ptr<ui::ImageView> discoverBackgroundImage;
    std::shared_ptr<ui::Label> discoverLabel;
    std::shared_ptr<ui::Button> discoverButton;
    std::shared_ptr<ui::View> noConnectionContainerView;
    std::shared_ptr<ui::ImageView> noConnectionImageView;
    std::shared_ptr<ui::Label> noConnectionPrimaryLabel;
    std::shared_ptr<ui::Label> noConnectionSecondaryLabel;
    std::shared_ptr<ui::View> noPhotoContainerView;
    std::shared_ptr<ui::Label> noPhotoPrimaryLabel;
    std::shared_ptr<ui::Label> noPhotoSecondaryLabel;
    std::shared_ptr<ORVDiscoveryModeTopPlacesBannerCell> discoveryBanner;
    std::shared_ptr<ui::ActivityIndicatorView> imageLoadingProgressIndicator;
  };
  const HeaderOutlets& header() const { return header_; }
  void setHeaderOutlets(HeaderOutlets outlets) { header_ = std::move(outlets); }
  const std::shared_ptr<ui::BarButtonItem>& doneButton() const { return doneButton_; }

  // The throttles' times are one value for the whole process; tests start
  // each case afresh.
  static void resetRefreshTimesForTesting();

 protected:
  // The paged source of the map's top places by score. Its first read (the
  // first page) runs on a global queue, later pages on the main thread.
  virtual std::shared_ptr<ORVGuideStructure> makeTopPlaces(const std::shared_ptr<ORVMap>& map);
  // The root node of the map's guide tree in list mode.
  virtual std::shared_ptr<ORVGuideStructure> makeRootGuideStructure(
      const std::shared_ptr<ORVMap>& map);

 private:
  std::shared_ptr<ORVMapObject> placeAtRow(int row) const;
  std::shared_ptr<ORVGuideStructure> hotelsNode() const;
  // Reads the first page of `source` on a global queue and takes it as
  // topPlaces on the main thread, when `request` is still the latest.
  void loadTopPlaces(std::shared_ptr<ORVGuideStructure> source, std::uint64_t request);
  void topPlacesDidLoad(std::shared_ptr<ORVGuideStructure> source);
  void fillPlaceCell(ORVDiscoveryModeTopPlacesMapObjectCell& cell, const ui::IndexPath& indexPath);
  // Shows the chosen photo (or the offline or no-photo view) and sends the
  // on-screen event.
  void showHeaderImage(const ui::Image& image, const std::string& type);
  void layoutHeader();
  void trackAtMapCentre(const std::string& event, nlohmann::json properties);
  void setBarLook(bool transparent, bool animated);

  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  bool showDiscoveryMode_ = false;
  bool isOffline_ = false;
  std::vector<std::shared_ptr<ORVGenericMapObject>> discoveryModeObjects_;
  std::optional<ui::Image> topImage_;

  std::shared_ptr<ORVMap> activeMap_;
  std::shared_ptr<ORVGuideStructure> topPlaces_;
  std::vector<std::shared_ptr<ORVGuideStructure>> guideStructures_;
  // Counts the first-page loads: only the latest one is taken.
  std::uint64_t topPlacesRequest_ = 0;
  bool topPlacesLoading_ = false;
  bool loadingInProgress_ = false;
  std::int64_t lastPageLoaded_ = 0;
  bool needsLocationUpdate_ = false;
  bool needsHeadingUpdate_ = false;
  std::optional<device::Location> lastLocation_;
  ui::Image headingDotImage_;
  ui::Image headingArrowImage_;
  double originalContentOffsetY_ = 0;
  double originalHeaderHeight_ = kHeaderHeight;
  double headerContentViewHeight_ = kHeaderHeight;
  ui::Image regularBarBackground_;
  ui::Image transparentBarBackground_;
  ui::Image transparentBarShadow_;
  bool isBarTransparent_ = false;
  std::string headerType_;
  // Counts the header photo tasks: only the latest one shows its photo.
  std::uint64_t headerRequest_ = 0;
  HeaderOutlets header_;
  std::shared_ptr<ui::BarButtonItem> doneButton_;
  std::vector<base::ObserverToken> observers_;
};
