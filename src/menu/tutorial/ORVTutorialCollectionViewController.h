#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/CollectionViewController.h"

class ORVTutorialCollectionViewController;
namespace ui {
class ScrollView;
}

// What the page collection asks of its container. Main thread.
class ORVTutorialCollectionViewControllerDelegate {
 public:
  virtual ~ORVTutorialCollectionViewControllerDelegate() = default;
  virtual void tutorialCollectionViewShouldSetNumberOfPages(
      ORVTutorialCollectionViewController& collection, int pages) = 0;
  virtual void tutorialCollectionViewShouldShowPageNumber(
      ORVTutorialCollectionViewController& collection, int page) = 0;
  // The logo's opacity (0...1).
  virtual void tutorialCollectionViewWantsToFadeToAlpha(
      ORVTutorialCollectionViewController& collection, double alpha) = 0;
  // Every scroll of the pages, for the background's parallax.
  virtual void scrollViewDidScroll(ui::ScrollView& scrollView) = 0;
};

// The tutorial's pages as a horizontal pager, one page per entry of the
// content list: "type" is the cell's reuse identifier, "title" and
// "explanationText" keys of the string table, set into the templates
// ("titleTemplate", "explanationTemplate": HTML with one "%@"). Embedded in
// the tutorial container (segue "embedCollectionView"). A page that has
// settled is tracked ("on_screen: tutorial page") while the general tutorial
// is shown, and any page after the first marks the tutorial as run. The
// closing buttons of the pages close the tutorial through the manager.
// Main thread.
class ORVTutorialCollectionViewController : public ui::CollectionViewController {
 public:
  static constexpr const char* kPushPreAskCellIdentifier = "PushPreAskCell";
  static constexpr double kRotationFadeDuration = 0.4;

  ORVTutorialCollectionViewController();
  ~ORVTutorialCollectionViewController() override;

  void setTutorialCollectionViewDelegate(
      std::weak_ptr<ORVTutorialCollectionViewControllerDelegate> delegate) {
    tutorialCollectionViewDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVTutorialCollectionViewControllerDelegate> tutorialCollectionViewDelegate()
      const {
    return tutorialCollectionViewDelegate_.lock();
  }
  const nlohmann::json& stringTemplates() const { return stringTemplates_; }
  void setStringTemplates(nlohmann::json templates) { stringTemplates_ = std::move(templates); }
  // The page dictionaries in display order.
  const std::vector<nlohmann::json>& content() const { return content_; }
  void setContent(std::vector<nlohmann::json> pages);
  const ui::IndexPath& indexPathOfCurrentCell() const { return indexPathOfCurrentCell_; }
  // Set only while the device rotates.
  const std::optional<ui::IndexPath>& indexPathOfCurrentCellDuringRotation() const {
    return indexPathOfCurrentCellDuringRotation_;
  }

  // The page under the collection's centre, or nothing.
  std::optional<ui::IndexPath> visibleIndexPath();
  // The container's next button: the page after the visible one, if any.
  void gotoNextPage();
  // Goes to page `index` (tracked, scrolled to with animation); an index
  // outside the pages is ignored.
  void gotoPage(int index);
  void gotoPageWithIndexPath(const ui::IndexPath& indexPath);

  // The logo's opacity for a horizontal offset with pages of `width`: 0 up
  // to half a page, rising to 1 at a whole page.
  static double logoAlphaForOffset(double offsetX, double width);

  // Actions of the page buttons.
  void done(ui::Object* sender);
  void showPushNotificationDialog(ui::Object* sender);
  void skipPushNotificationDialog(ui::Object* sender);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void willRotateToInterfaceOrientationDuration(ui::InterfaceOrientation orientation,
                                                double duration) override;
  void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

  int collectionViewNumberOfItemsInSection(ui::CollectionView& collectionView,
                                           int section) override;
  std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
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
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

 private:
  // The visible page has settled: tracked, marks the tutorial as run after
  // the first page, shown in the page control.
  void pageSettled();
  void trackPage(int index);
  void fadeLogo(ui::ScrollView& scrollView);
  std::string localizedTemplate(const char* key) const;

  std::weak_ptr<ORVTutorialCollectionViewControllerDelegate> tutorialCollectionViewDelegate_;
  nlohmann::json stringTemplates_ = nlohmann::json::object();
  std::vector<nlohmann::json> content_;
  ui::IndexPath indexPathOfCurrentCell_;
  std::optional<ui::IndexPath> indexPathOfCurrentCellDuringRotation_;
  bool rotating_ = false;
};
