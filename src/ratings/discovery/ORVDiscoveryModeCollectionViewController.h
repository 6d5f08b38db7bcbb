#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/CollectionViewController.h"
#include "ratings/discovery/ORVDiscoveryModePages.h"

class ORVDiscoveryModeCell;
class ORVDiscoveryModeCollectionViewController;
namespace base {
class SerialQueue;
}

// What the pager tells its container. Main thread.
class ORVDiscoveryModeCollectionViewControllerDelegate {
 public:
  virtual ~ORVDiscoveryModeCollectionViewControllerDelegate() = default;
  // How opaque the container's texts should be (0...1) while the user swipes.
  virtual void discoveryModeCollectionViewWantsToFadeToAlpha(
      ORVDiscoveryModeCollectionViewController& pager, double alpha) = 0;
  // The page to describe: its place and tour entry, its index (from 0) and the
  // number of pages.
  virtual void discoveryModeCollectionViewWantsToDisplayIndexCount(
      ORVDiscoveryModeCollectionViewController& pager, const ORVDiscoveryModePage& page, int index,
      int count) = 0;
};

// The texts of a page, as the pager and the container show them.
struct ORVDiscoveryModePageTexts {
  std::string category;
  // Empty when dropped (equal to the category, or "Wikipedia").
  std::string subCategory;
  // The cleaned abstract; empty without one.
  std::string abstract;
  // The rating text on one line between typographic quotes; nothing without
  // a rating text.
  std::optional<std::string> quotedRecommendation;
};

// The discovery tour as a horizontal pager, one full-size page per place with
// its photo. Embedded in the discovery container (segue
// "embedCollectionView"), which sets the pages and itself as the delegate
// before the pager appears. Each appearance loads the large photos of all
// pages one after another on a serial queue of its own and puts them into
// the pages on screen; a photo already cached as a file is shown at once.
// Page changes, taps and pinning are reported to analytics. Main thread.
class ORVDiscoveryModeCollectionViewController : public ui::CollectionViewController {
 public:
  static constexpr const char* kCellReuseIdentifier = "DiscoveryItemCell";

  ORVDiscoveryModeCollectionViewController();
  ~ORVDiscoveryModeCollectionViewController() override;

  void setDatasource(std::vector<ORVDiscoveryModePage> pages) { datasource_ = std::move(pages); }
  const std::vector<ORVDiscoveryModePage>& datasource() const { return datasource_; }
  void setDiscoveryModeCollectionViewDelegate(
      std::weak_ptr<ORVDiscoveryModeCollectionViewControllerDelegate> delegate) {
    discoveryModeCollectionViewDelegate_ = std::move(delegate);
  }
  // The row of the page last announced by the paging step (0 at first).
  int currentPage() const { return currentPage_; }
  // The number of pages, as read when the pager last began to appear.
  int count() const { return count_; }
  const ui::IndexPath& indexPathOfCurrentCell() const { return indexPathOfCurrentCell_; }
  // Whether every photo of the latest appearance has come back from the
  // photo queue.
  bool photosLoaded() const { return photosPending_ == 0; }

  // The container's page buttons: the neighbouring page, scrolled to with
  // animation and announced at once; nothing beyond the first or last page.
  void gotoPreviousPage();
  void gotoNextPage();
  // A page's pin button: pins or unpins the current page's place.
  void pinButtonPressed(ui::Object* sender);

  // Pins or unpins a place shown by the discovery mode; pinning (not
  // unpinning) sends "tap: pin button". The pin buttons follow through
  // "pinnedChange".
  static void togglePinOfPlace(const std::shared_ptr<ORVGenericMapObject>& place);
  // The abstract without its first "(...)" span and then its first "[...]"
  // span, each removed only when its closing bracket follows its opening one;
  // the blanks around a span stay. The title is not used.
  static std::string cleanWikiAbstractTitle(const std::string& abstract, const std::string& title);
  // The category, sub-category, cleaned abstract and quoted rating text of a
  // page.
  static ORVDiscoveryModePageTexts textsOfPage(const ORVDiscoveryModePage& page);
  // The container's opacity for a horizontal offset with pages of `width`:
  // 1, except within 1/16 of a page on either side of the midpoint between
  // two pages, where it falls linearly to 0 at the midpoint.
  static double fadeAlphaForOffset(double offsetX, double width);

  // Where each appearance gets a page's large photo (on the photo queue):
  // by default the entry's photo record's large copy (file, else download).
  using PhotoLoader = std::function<ui::Image(const ORVHubDiscoveryMapObject& entry)>;
  void setPhotoLoaderForTesting(PhotoLoader loader) { photoLoader_ = std::move(loader); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void willRotateToInterfaceOrientationDuration(ui::InterfaceOrientation orientation,
                                                double duration) override;
  void willAnimateRotationToInterfaceOrientationDuration(ui::InterfaceOrientation orientation,
                                                         double duration) override;
  void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

  int collectionViewNumberOfItemsInSection(ui::CollectionView& collectionView,
                                           int section) override;
  std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(ui::CollectionView& collectionView,
                                              const ui::IndexPath& indexPath) override;
  std::optional<ui::Size> collectionViewLayoutSizeForItemAtIndexPath(
      ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
  std::optional<ui::EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
      ui::CollectionView& collectionView, int section) override;
  std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
      ui::CollectionView& collectionView, int section) override;
  std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
      ui::CollectionView& collectionView, int section) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& scrollView, bool decelerate) override;

 private:
  std::shared_ptr<ORVDiscoveryModeCollectionViewControllerDelegate> delegate() const {
    return discoveryModeCollectionViewDelegate_.lock();
  }
  void announce(const ui::IndexPath& indexPath);
  void startPhotoDownload();
  void photoArrived(int round, int index, const ui::Image& photo);
  void pinnedObjectDidChange(const base::Notification& notification);
  std::optional<ui::IndexPath> indexPathForVisibleCell();
  void setContentOffsetToIndexPath(const ui::IndexPath& indexPath);
  void pageScrollView(ui::ScrollView& scrollView);
  void fadeDetailViewForScrollView(ui::ScrollView& scrollView);
  void trackPoiOpenClick(int index);
  static void updatePinButtonOfCellIsPinned(ORVDiscoveryModeCell& cell, bool pinned);
  const ORVDiscoveryModePage* pageAt(int row) const;

  std::weak_ptr<ORVDiscoveryModeCollectionViewControllerDelegate>
      discoveryModeCollectionViewDelegate_;
  std::vector<ORVDiscoveryModePage> datasource_;
  int currentPage_ = 0;
  int count_ = 0;
  ui::IndexPath indexPathOfCurrentCell_;
  ui::IndexPath indexPathOfCurrentCellDuringRotation_;
  // The page the paging step announced last; each pager starts with none.
  std::optional<ui::IndexPath> lastAnnouncedPage_;
  base::ObserverToken pinnedObserver_;
  // The photo queue of the latest appearance.
  std::shared_ptr<base::SerialQueue> photoQueue_;
  // Photos of the latest appearance still on their way.
  int photosPending_ = 0;
  // Counts appearances, so that photos of an earlier one are not counted.
  int photoRound_ = 0;
  PhotoLoader photoLoader_;
};
