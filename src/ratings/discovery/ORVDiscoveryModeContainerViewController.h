#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/NotificationCenter.h"
#include "ratings/discovery/ORVDiscoveryModeCollectionViewController.h"
#include "shell/ui/ORVUIViewController.h"

class ORVGenericMapObject;
class ORVMapViewPresentationDelegate;
namespace ui {
class Button;
class Label;
}  // namespace ui

// "Discovery screen": the discovery tour of a city one place at a time over
// the full screen. It embeds the pager (segue "embedCollectionView",
// performed when its view loads) and shows the current place's texts in an
// overlay that fades while the user swipes. The opener sets the places and
// the presentation delegate before the view loads. Its view comes from
// ORVDiscoveryModeLayouts. Main thread.
class ORVDiscoveryModeContainerViewController
    : public ORVUIViewController,
      public ORVDiscoveryModeCollectionViewControllerDelegate {
 public:
  static constexpr const char* kScreenName = "Discovery screen";
  static constexpr const char* kEmbedSegueIdentifier = "embedCollectionView";

  ORVDiscoveryModeContainerViewController();
  ~ORVDiscoveryModeContainerViewController() override;

  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  // The tour's places in paging order.
  void setDiscoveryModeObjects(std::vector<std::shared_ptr<ORVGenericMapObject>> places) {
    discoveryModeObjects_ = std::move(places);
  }
  const std::vector<std::shared_ptr<ORVGenericMapObject>>& discoveryModeObjects() const {
    return discoveryModeObjects_;
  }
  // The page shown (none before the pager announced one).
  const std::optional<ORVDiscoveryModePage>& currentObject() const { return currentObject_; }
  // The embedded pager (null before the view loaded).
  const std::shared_ptr<ORVDiscoveryModeCollectionViewController>& collectionController() const {
    return collectionController_;
  }

  std::optional<std::string> orv_nameForScreenTracking() const override { return kScreenName; }

  // Actions of the buttons.
  void back(ui::Object* sender);
  void done(ui::Object* sender);
  void pinIt(ui::Object* sender);
  void gotoPreviousPage(ui::Object* sender);
  void gotoNextPage(ui::Object* sender);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void prepareForSegueSender(ui::StoryboardSegue& segue, ui::Object* sender) override;

  void discoveryModeCollectionViewWantsToFadeToAlpha(
      ORVDiscoveryModeCollectionViewController& pager, double alpha) override;
  void discoveryModeCollectionViewWantsToDisplayIndexCount(
      ORVDiscoveryModeCollectionViewController& pager, const ORVDiscoveryModePage& page, int index,
      int count) override;

  // Outlets (the layout connects them).
  struct Outlets {
    std::shared_ptr<ui::View> detailView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Label> abstractLabel;
    std::shared_ptr<ui::Label> recommendationLabel;
    std::shared_ptr<ui::Label> positionLabel;
    std::shared_ptr<ui::View> categoryView;
    std::shared_ptr<ui::Label> categoryLabel;
    std::shared_ptr<ui::Label> subCategoryLabel;
    std::shared_ptr<ui::View> secondaryCategoryView;
    std::shared_ptr<ui::Label> secondaryCategoryLabel;
    std::shared_ptr<ui::Label> secondarySubCategoryLabel;
    std::shared_ptr<ui::Button> pinButton;
    std::shared_ptr<ui::Label> pinLabel;
    std::shared_ptr<ui::Button> doneButton;
    std::shared_ptr<ui::Button> backButton;
    std::shared_ptr<ui::Button> showOnMapButton;
    std::shared_ptr<ui::Button> pagePreviousButton;
    std::shared_ptr<ui::Button> pageNextButton;
    // Where the pager's view goes.
    std::shared_ptr<ui::View> collectionContainer;
  };
  void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
  const Outlets& outlets() const { return outlets_; }

 private:
  void updatePinButton(bool pinned);
  void pinnedObjectDidChange(const base::Notification& notification);

  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  std::vector<std::shared_ptr<ORVGenericMapObject>> discoveryModeObjects_;
  std::optional<ORVDiscoveryModePage> currentObject_;
  std::shared_ptr<ORVDiscoveryModeCollectionViewController> collectionController_;
  Outlets outlets_;
  base::ObserverToken pinnedObserver_;
};
