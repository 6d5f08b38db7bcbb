/*
 * Runs the full-screen tour by joining the pager that turns the pages to the overlay that
 * describes the current one. Loading the view performs the embed segue, whose preparation gives
 * the pager its pages and this screen as delegate. From then on the pager drives the overlay: it
 * reports an opacity and a page, and the page is written into the outlets and kept in
 * currentObject_. The button actions work the other way, handing page turns to the pager and pin
 * changes to its shared toggle. The pin button's look is also refreshed by "pinnedChange"
 * notifications, matched against currentObject_.
 */
#include "ratings/discovery/ORVDiscoveryModeContainerViewController.h"

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObject.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/Types.h"
#include "ratings/discovery/ORVDiscoveryModeLayouts.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "userdata/ORVMapObjectAnnotation.h"
#include "userdata/ORVMapObjectSingleton.h"

namespace {

// Puts the pager into the container as a child filling the place the layout
// keeps for it, under the overlay.
class ContainerEmbedSegue : public ui::StoryboardSegue {
 public:
  using ui::StoryboardSegue::StoryboardSegue;
  // Does nothing when the source is another kind of controller or there is no destination. Without
  // a collectionContainer outlet the pager goes straight into the source's root view.
  void perform() override {
    auto source =
        std::dynamic_pointer_cast<ORVDiscoveryModeContainerViewController>(sourceViewController());
    auto destination = destinationViewController();
    if (!source || !destination) return;
    auto host = source->outlets().collectionContainer ? source->outlets().collectionContainer
                                                      : source->view();
    // The order follows view controller containment: the parent is set before the child's view is
    // asked for, and didMoveToParentViewController comes once that view is in place.
    source->addChildViewController(destination);
    auto view = destination->view();
    view->setFrame(host->bounds());
    view->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
    // Index 0 puts the pager beneath everything the host already holds. That matters when the host
    // is the root view, where the overlay and the buttons are siblings and would otherwise be
    // covered.
    host->insertSubviewAtIndex(view, 0);
    destination->didMoveToParentViewController(source.get());
  }
};

}  // namespace

// The segue is registered here so that viewDidLoad can perform it by identifier. The factory takes
// the source as an argument and captures nothing, and it makes a new pager on each call.
ORVDiscoveryModeContainerViewController::ORVDiscoveryModeContainerViewController() {
  registerSegue(kEmbedSegueIdentifier, [](ui::ViewController& source) {
    return std::make_shared<ContainerEmbedSegue>(
        kEmbedSegueIdentifier, source.self<ui::ViewController>(),
        std::make_shared<ORVDiscoveryModeCollectionViewController>(),
        ui::StoryboardSegue::Kind::Custom);
  });
}

ORVDiscoveryModeContainerViewController::~ORVDiscoveryModeContainerViewController() = default;

void ORVDiscoveryModeContainerViewController::loadView() {
  // containerView also calls setOutlets on this screen, so the outlets are filled before
  // viewDidLoad reads them.
  setView(ORVDiscoveryModeLayouts::containerView(*this));
}

void ORVDiscoveryModeContainerViewController::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  const auto& o = outlets_;
  // A phone's tabs lie on the screen's edges, rounded on the inner side
  // only; a tablet's stand clear of the edges, rounded at both ends.
  const bool tablet = ui::isPad();
  if (o.doneButton) {
    o.doneButton->setBackgroundImageForState(
        ui::imageNamed(tablet ? "Discovery_Button" : "Done_Corner"), ui::kControlStateNormal);
    // The insets run top, left, bottom, right and keep the rounded ends from being stretched. On a
    // phone Done touches the right edge, so just its left 7 points are kept; Show on Map at the
    // left edge keeps its right 7.
    o.doneButton->setBackgroundImageCapInsets(tablet ? ui::EdgeInsets{0, 7, 0, 7}
                                                     : ui::EdgeInsets{0, 7, 0, 0});
    o.doneButton->setTitleForState(ORVLocalization::localizedString("Done"),
                                   ui::kControlStateNormal);
  }
  if (o.showOnMapButton) {
    const auto corner = ui::imageNamed(tablet ? "Discovery_Button" : "Show_On_Map_Corner");
    o.showOnMapButton->setBackgroundImageForState(corner, ui::kControlStateNormal);
    // The button is disabled a few lines below, so the disabled state needs the tab image as well.
    o.showOnMapButton->setBackgroundImageForState(corner, ui::kControlStateDisabled);
    o.showOnMapButton->setBackgroundImageCapInsets(tablet ? ui::EdgeInsets{0, 7, 0, 7}
                                                          : ui::EdgeInsets{0, 0, 0, 7});
    o.showOnMapButton->setTitleForState(ORVLocalization::localizedString("Show on Map"),
                                        ui::kControlStateNormal);
    o.showOnMapButton->setEnabled(false);
    o.showOnMapButton->setUserInteractionEnabled(false);
  }
  if (o.backButton) {
    o.backButton->setTitleForState(ORVLocalization::localizedString("Back"),
                                   ui::kControlStateNormal);
  }
  // The observer holds the screen weakly, so the notification center does not keep it alive; a
  // notification that comes after its end is ignored.
  std::weak_ptr<ORVDiscoveryModeContainerViewController> weak =
      self<ORVDiscoveryModeContainerViewController>();
  pinnedObserver_ = base::NotificationCenter::defaultCenter().addObserver(
      "pinnedChange", nullptr, [weak](const base::Notification& notification) {
        if (auto screen = weak.lock()) screen->pinnedObjectDidChange(notification);
      });
  // This comes last because the segue's perform looks up the collectionContainer outlet and the
  // places must already be set.
  performSegueWithIdentifierSender(kEmbedSegueIdentifier, this);
}

void ORVDiscoveryModeContainerViewController::prepareForSegueSender(ui::StoryboardSegue& segue,
                                                                    ui::Object* sender) {
  ORVUIViewController::prepareForSegueSender(segue, sender);
  if (segue.identifier() != kEmbedSegueIdentifier) return;
  auto pager = std::dynamic_pointer_cast<ORVDiscoveryModeCollectionViewController>(
      segue.destinationViewController());
  if (!pager) return;
  collectionController_ = pager;
  // The pager is owned here through collectionController_ and refers back weakly, so the two do
  // not keep each other alive.
  pager->setDiscoveryModeCollectionViewDelegate(self<ORVDiscoveryModeContainerViewController>());
  // Without an active map the pages are built with map id 0.
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  pager->setDatasource(ORVDiscoveryModePages::pagesForPlaces(
      discoveryModeObjects_, map ? static_cast<std::int32_t>(map->mapId()) : 0));
}

void ORVDiscoveryModeContainerViewController::viewWillAppear(bool animated) {
  if (auto* navigation = navigationController()) {
    if (auto bar = navigation->navigationBar()) bar->setHidden(true);
    navigation->setNavigationBarHidden(true);
  }
  ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(true, false);
  // The overlay starts out invisible at each appearance and stays so until the pager asks for
  // another alpha.
  if (outlets_.detailView) outlets_.detailView->setAlpha(0);
  ORVUIViewController::viewWillAppear(animated);
}

void ORVDiscoveryModeContainerViewController::viewDidAppear(bool animated) {
  ORVUIViewController::viewDidAppear(animated);
  if (auto* navigation = navigationController()) {
    // This clears the bar's own hidden flag; the navigation controller's hidden state from
    // viewWillAppear is left as it is.
    if (auto bar = navigation->navigationBar()) bar->setHidden(false);
  }
}

// --- The pager's calls ---------------------------------------------------------------

void ORVDiscoveryModeContainerViewController::discoveryModeCollectionViewWantsToFadeToAlpha(
    ORVDiscoveryModeCollectionViewController&, double alpha) {
  if (outlets_.detailView) outlets_.detailView->setAlpha(alpha);
}

void ORVDiscoveryModeContainerViewController::discoveryModeCollectionViewWantsToDisplayIndexCount(
    ORVDiscoveryModeCollectionViewController&, const ORVDiscoveryModePage& page, int index,
    int count) {
  // The page is copied, so later pin actions and notifications do not depend on the pager's list.
  currentObject_ = page;
  const auto& o = outlets_;
  // With 5 pages, index 0 hides the previous button and shows "1/5"; index 4 hides the next button
  // and shows "5/5". A single page hides both.
  if (o.pagePreviousButton) o.pagePreviousButton->setHidden(index == 0);
  if (o.pageNextButton) o.pageNextButton->setHidden(index + 1 == count);
  const auto texts = ORVDiscoveryModeCollectionViewController::textsOfPage(page);
  if (o.categoryLabel) o.categoryLabel->setText(texts.category);
  if (o.secondaryCategoryLabel) o.secondaryCategoryLabel->setText(texts.category);
  if (o.subCategoryLabel) o.subCategoryLabel->setText(texts.subCategory);
  if (o.secondarySubCategoryLabel) o.secondarySubCategoryLabel->setText(texts.subCategory);
  if (o.abstractLabel) o.abstractLabel->setText(texts.abstract);
  // Three arrangements follow. Without a rating text the first category block is shown and the
  // second hidden. With a rating text the quote replaces the first block, and the second block
  // appears just when there is no abstract to fill the lower place. Both blocks get the same
  // texts, so either can stand in.
  const bool rated = texts.quotedRecommendation.has_value();
  if (o.categoryView) o.categoryView->setHidden(rated);
  if (o.recommendationLabel) {
    o.recommendationLabel->setHidden(!rated);
    o.recommendationLabel->setText(texts.quotedRecommendation.value_or(""));
  }
  if (o.secondaryCategoryView)
    o.secondaryCategoryView->setHidden(!rated || !texts.abstract.empty());
  updatePinButton(page.place && page.place->pinned().value_or(false));
  if (o.titleLabel) o.titleLabel->setText(page.place ? page.place->name().value_or("") : "");
  if (o.positionLabel) {
    o.positionLabel->setText(std::to_string(index + 1) + "/" + std::to_string(count));
  }
  // The overlay sizes the texts (a name of two lines, a longer abstract) in
  // its own layout.
  if (o.detailView) o.detailView->setNeedsLayout();
  view()->setNeedsLayout();
}

// --- Buttons ---------------------------------------------------------------------------

void ORVDiscoveryModeContainerViewController::updatePinButton(bool pinned) {
  if (outlets_.pinButton) {
    outlets_.pinButton->setImageForState(ui::imageNamed(pinned ? "Pinned" : "Pin"),
                                         ui::kControlStateNormal);
  }
  if (outlets_.pinLabel) {
    outlets_.pinLabel->setText(ORVLocalization::localizedString(pinned ? "Saved" : "Save"));
  }
}

void ORVDiscoveryModeContainerViewController::pinIt(ui::Object*) {
  // The button is not redrawn here; pinnedObjectDidChange does that once the change is announced,
  // wherever it was made.
  if (currentObject_)
    ORVDiscoveryModeCollectionViewController::togglePinOfPlace(currentObject_->place);
}

void ORVDiscoveryModeContainerViewController::pinnedObjectDidChange(
    const base::Notification& notification) {
  if (!notification.sender || !currentObject_ || !currentObject_->place) return;
  // The static_cast checks nothing, so posters of "pinnedChange" must pass an
  // ORVPlaceAnnotationRecord as sender. The dynamic_cast then leaves out records that are not map
  // object annotations.
  const auto* record = static_cast<const ORVPlaceAnnotationRecord*>(notification.sender);
  const auto* annotation = dynamic_cast<const ORVMapObjectAnnotation*>(record);
  if (!annotation) return;
  std::shared_ptr<ORVMapObject> changed = annotation->mapObj();
  // An annotation may carry just the id of its place, which is then looked up.
  if (!changed && annotation->mapObjId()) {
    changed = ORVMapObjectSingleton::sharedInstance()->getMapObject(*annotation->mapObjId());
  }
  const auto& current = currentObject_->place;
  // One place can be represented by two objects, so equality counts as well as identity. Changes
  // to other places leave the button alone.
  if (!changed || (changed != current && !changed->isEqual(*current))) return;
  updatePinButton(annotation->pinned().value_or(false));
}

void ORVDiscoveryModeContainerViewController::gotoPreviousPage(ui::Object*) {
  if (collectionController_) collectionController_->gotoPreviousPage();
}

void ORVDiscoveryModeContainerViewController::gotoNextPage(ui::Object*) {
  if (collectionController_) collectionController_->gotoNextPage();
}

void ORVDiscoveryModeContainerViewController::back(ui::Object*) {
  if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void ORVDiscoveryModeContainerViewController::done(ui::Object*) {
  // The whole navigation controller is dismissed, not just this screen on its stack; without one
  // the screen dismisses itself.
  ui::ViewController* presented = navigationController();
  if (!presented) presented = this;
  // The completion gets its own copies and never touches this screen, which may be gone by then.
  // On a tablet it reopens the top places popover if the presenter still exists.
  std::weak_ptr<ORVMapViewPresentationDelegate> weakPresenter = mapViewPresentationDelegate_;
  const bool tablet = ui::isPad();
  // The dismissal may drop the last owner of this screen while it runs.
  auto keep = self<ORVDiscoveryModeContainerViewController>();
  presented->dismissViewControllerAnimatedCompletion(true, [weakPresenter, tablet] {
    if (!tablet) return;
    if (auto presenter = weakPresenter.lock()) presenter->reOpenTopPlacesPopover();
  });
}
