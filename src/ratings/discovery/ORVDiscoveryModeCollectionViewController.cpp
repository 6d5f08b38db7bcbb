#include "ratings/discovery/ORVDiscoveryModeCollectionViewController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubPOIImage.h"
#include "menu/analytics/ORVAnalytics.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectType.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ratings/ORVHubDiscoveryRecords.h"
#include "ratings/discovery/ORVDiscoveryModeCell.h"
#include "ratings/discovery/ORVDiscoveryModeContainerViewController.h"
#include "ratings/discovery/ORVDiscoveryModeLayouts.h"
#include "shell/ui/ORVActivityIndicator.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "userdata/ORVMapObjectAnnotation.h"
#include "userdata/ORVMapObjectSingleton.h"

namespace {

constexpr const char* kPagerScreenType = "Discovery mode screen";
constexpr double kPagerAppearDuration = 0.4;

std::int64_t pagerActiveMapId() {
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  return map ? map->mapId() : 0;
}

nlohmann::json pagerUniqueId(const ORVGenericMapObject& place) {
  return place.uniqueId() ? nlohmann::json(*place.uniqueId()) : nlohmann::json();
}

void pagerTrack(const std::string& name, const ORVGenericMapObject& place,
                nlohmann::json properties) {
  if (auto analytics = ORVAnalytics::sharedInstance()) {
    analytics->trackEventAtLocationPropertiesTrackOnHub(name, place.location(), &properties, true);
  }
}

// Removes from the first `open` through the first `close` when the close
// follows the open.
void pagerRemoveSpan(std::string& text, char open, char close) {
  const auto from = text.find(open);
  const auto to = text.find(close);
  if (from == std::string::npos || to == std::string::npos || to < from) return;
  text.erase(from, to - from + 1);
}

bool pagerIsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

ORVDiscoveryModeCollectionViewController::ORVDiscoveryModeCollectionViewController() {
  collectionViewLayout().setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
  collectionViewLayout().setMinimumLineSpacing(0);
  collectionViewLayout().setMinimumInteritemSpacing(0);
}

ORVDiscoveryModeCollectionViewController::~ORVDiscoveryModeCollectionViewController() {
  // The queue finishes the photo queued and joins its thread off the main
  // thread; its tasks hold the pager only weakly.
  if (photoQueue_)
    base::dispatchGlobal(base::QueuePriority::Low, [queue = std::move(photoQueue_)] {});
}

// --- Texts -----------------------------------------------------------------------

std::string ORVDiscoveryModeCollectionViewController::cleanWikiAbstractTitle(
    const std::string& abstract, const std::string& title) {
  (void)title;
  std::string cleaned = abstract;
  pagerRemoveSpan(cleaned, '(', ')');
  pagerRemoveSpan(cleaned, '[', ']');
  return cleaned;
}

ORVDiscoveryModePageTexts ORVDiscoveryModeCollectionViewController::textsOfPage(
    const ORVDiscoveryModePage& page) {
  ORVDiscoveryModePageTexts texts;
  if (!page.place) return texts;
  const auto type = page.place->mapObjectType();
  const auto root = type ? type->rootCategory() : nullptr;
  const auto parent = type ? type->parentCategory() : nullptr;
  if (root) texts.category = root->nameLocalized();
  if (parent && parent->nameLocalized() != texts.category) {
    texts.subCategory = parent->nameLocalized();
  } else {
    texts.subCategory = page.place->mapObjectTypeNameLocalized().value_or("");
  }
  if (texts.subCategory == texts.category || texts.subCategory == "Wikipedia") {
    texts.subCategory.clear();
  }
  if (auto* place = dynamic_cast<ORVMapObject*>(page.place.get())) {
    if (const auto abstract = place->wikipediaAbstract()) {
      texts.abstract = cleanWikiAbstractTitle(*abstract, page.place->name().value_or(""));
    }
  }
  if (const auto& message = page.entry.recommendationMessage) {
    std::string line = *message;
    std::replace(line.begin(), line.end(), '\n', ' ');
    auto first = std::find_if_not(line.begin(), line.end(), pagerIsBlank);
    auto last = std::find_if_not(line.rbegin(), line.rend(), pagerIsBlank).base();
    line = first < last ? std::string(first, last) : std::string();
    texts.quotedRecommendation = "\u201C" + line + "\u201D";
  }
  return texts;
}

double ORVDiscoveryModeCollectionViewController::fadeAlphaForOffset(double offsetX, double width) {
  const double h = width / 2;
  if (h <= 0) return 1;
  const auto n = static_cast<long long>(std::floor(offsetX / h));
  const long long p = n % 2;
  const double v = std::fabs(static_cast<double>(p) - (offsetX - static_cast<double>(n) * h) / h);
  const double t = 8 - 8 * v;
  return std::min(std::fabs(t), 1.0);
}

// --- Appearance --------------------------------------------------------------------

void ORVDiscoveryModeCollectionViewController::viewDidLoad() {
  ui::CollectionViewController::viewDidLoad();
  auto view = collectionView();
  view->setPagingEnabled(true);
  view->setAccessibilityIdentifier("discoveryMode.pager");
  view->setShowsHorizontalScrollIndicator(false);
  view->setShowsVerticalScrollIndicator(false);
  view->setBackgroundColor(ui::Color::black());
  view->registerCellFactoryForReuseIdentifier(
      [](const std::string&) { return ORVDiscoveryModeLayouts::pageCell(); }, kCellReuseIdentifier);
  indexPathOfCurrentCell_ = ui::IndexPath::forItem(0, 0);
}

void ORVDiscoveryModeCollectionViewController::viewWillAppear(bool animated) {
  ui::CollectionViewController::viewWillAppear(animated);
  count_ = static_cast<int>(datasource_.size());
  if (!pinnedObserver_) {
    std::weak_ptr<ORVDiscoveryModeCollectionViewController> weak =
        self<ORVDiscoveryModeCollectionViewController>();
    pinnedObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        "pinnedChange", nullptr, [weak](const base::Notification& notification) {
          if (auto pager = weak.lock()) pager->pinnedObjectDidChange(notification);
        });
  }
  startPhotoDownload();
  collectionView()->setAlpha(0);
}

void ORVDiscoveryModeCollectionViewController::viewDidAppear(bool animated) {
  ui::CollectionViewController::viewDidAppear(animated);
  auto view = collectionView();
  view->collectionViewLayout().invalidateLayout();
  setContentOffsetToIndexPath(indexPathOfCurrentCell_);
  if (const auto* page = pageAt(indexPathOfCurrentCell_.row)) {
    if (auto d = delegate()) {
      d->discoveryModeCollectionViewWantsToDisplayIndexCount(*this, *page,
                                                             indexPathOfCurrentCell_.row, count_);
    }
  }
  if (auto d = delegate()) d->discoveryModeCollectionViewWantsToFadeToAlpha(*this, 1.0);
  ui::View::animateWithDurationAnimations(kPagerAppearDuration, [view] { view->setAlpha(1.0); });
}

void ORVDiscoveryModeCollectionViewController::viewWillDisappear(bool animated) {
  ui::CollectionViewController::viewWillDisappear(animated);
  ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(false, false);
}

// --- Photos ------------------------------------------------------------------------

void ORVDiscoveryModeCollectionViewController::startPhotoDownload() {
  // A fresh queue per appearance; the one of an earlier appearance finishes
  // its work and is joined off the main thread.
  if (photoQueue_)
    base::dispatchGlobal(base::QueuePriority::Low, [queue = std::move(photoQueue_)] {});
  photoQueue_ = std::make_shared<base::SerialQueue>("serialImageDownloadQueue");
  // The tasks get each page's place to read its photo record by the place's
  // ids: looking the place up again would change the place cache's shared
  // copy while the main thread shows it.
  std::vector<std::pair<ORVHubDiscoveryMapObject, std::shared_ptr<ORVGenericMapObject>>> entries;
  entries.reserve(datasource_.size());
  for (const auto& page : datasource_) entries.emplace_back(page.entry, page.place);
  PhotoLoader loader = photoLoader_;
  std::weak_ptr<ORVDiscoveryModeCollectionViewController> weak =
      self<ORVDiscoveryModeCollectionViewController>();
  std::weak_ptr<base::SerialQueue> queueRef = photoQueue_;
  const int round = ++photoRound_;
  photosPending_ = static_cast<int>(entries.size());
  base::dispatchGlobal(base::QueuePriority::Default, [weak, queueRef, entries, loader, round] {
    const auto queue = queueRef.lock();
    if (!queue) return;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      queue->async([weak, entry = entries[i], index = static_cast<int>(i), loader, round] {
        if (weak.expired()) return;
        ui::Image photo;
        if (loader) {
          photo = loader(entry.first);
        } else if (entry.second) {
          const auto record = ORVHubDiscoveryRecords::image(*entry.second);
          if (record) photo = record->getLargeImage();
        }
        base::RunLoop::main().post([weak, round, index, photo] {
          if (auto pager = weak.lock()) pager->photoArrived(round, index, photo);
        });
      });
    }
  });
}

void ORVDiscoveryModeCollectionViewController::photoArrived(int round, int index,
                                                            const ui::Image& photo) {
  if (round == photoRound_ && photosPending_ > 0) --photosPending_;
  auto view = collectionView();
  const auto indexPath = ui::IndexPath::forItem(index, 0);
  if (auto cell = std::dynamic_pointer_cast<ORVDiscoveryModeCell>(
          view->cellForItemAtIndexPath(indexPath))) {
    if (cell->image()) cell->image()->setImage(photo);
    if (cell->activityIndicatorImageView()) {
      cell->activityIndicatorImageView()->removeFromSuperview();
      cell->setActivityIndicatorImageView(nullptr);
    }
  }
  // The first page is described once its photo is in, unless the user has
  // already moved on: the overlay then describes the page shown.
  if (index != 0 || indexPathOfCurrentCell_.row != 0) return;
  if (const auto* page = pageAt(0)) {
    if (auto d = delegate())
      d->discoveryModeCollectionViewWantsToDisplayIndexCount(*this, *page, 0, count_);
  }
}

// --- Pages -------------------------------------------------------------------------

const ORVDiscoveryModePage* ORVDiscoveryModeCollectionViewController::pageAt(int row) const {
  if (row < 0 || row >= static_cast<int>(datasource_.size())) return nullptr;
  return &datasource_[static_cast<std::size_t>(row)];
}

int ORVDiscoveryModeCollectionViewController::collectionViewNumberOfItemsInSection(
    ui::CollectionView&, int) {
  return static_cast<int>(datasource_.size());
}

std::shared_ptr<ui::CollectionViewCell>
ORVDiscoveryModeCollectionViewController::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<ORVDiscoveryModeCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(kCellReuseIdentifier,
                                                                        indexPath));
  const auto* page = pageAt(indexPath.row);
  if (!cell || !page || !page->place) return cell;
  if (cell->image()) cell->image()->setImage(ui::Image());
  const auto& place = page->place;
  const auto texts = textsOfPage(*page);

  // A photo cached as a file shows at once; otherwise the indicator waits for
  // the photo queue.
  const auto photo = ORVHubDiscoveryRecords::image(page->entry);
  const auto name = photo ? photo->fileName() : std::nullopt;
  if (!name && cell->activityIndicatorImageView()) {
    // A reused cell: no photo will come for this page.
    cell->activityIndicatorImageView()->removeFromSuperview();
    cell->setActivityIndicatorImageView(nullptr);
  }
  if (name) {
    const std::string path = base::files::join(ORVHubPOIImage::getLargeImagePath(), *name);
    if (ORVHubPOIImage::isSafeFileName(*name) && base::files::exists(path)) {
      if (cell->image()) cell->image()->setImage(photo->getLargeImageFromFileSystem());
      if (cell->activityIndicatorImageView()) {
        cell->activityIndicatorImageView()->removeFromSuperview();
        cell->setActivityIndicatorImageView(nullptr);
      }
    } else if (!cell->activityIndicatorImageView()) {
      const ui::Rect bounds = cell->bounds();
      auto indicator = std::make_shared<ORVActivityIndicator>(ui::Rect(0, 0, 30, 30), 1);
      indicator->setCenter({bounds.width / 2, bounds.height / 2});
      cell->setActivityIndicatorImageView(indicator);
      cell->contentView()->addSubview(indicator);
      indicator->startActivityAnimation();
    }
  }

  if (cell->categoryLabel()) cell->categoryLabel()->setText(texts.category);
  if (cell->secondaryCategoryLabel()) cell->secondaryCategoryLabel()->setText(texts.category);
  if (cell->subCategoryLabel()) cell->subCategoryLabel()->setText(texts.subCategory);
  if (cell->secondarySubCategoryLabel()) {
    cell->secondarySubCategoryLabel()->setText(texts.subCategory);
  }
  if (cell->abstractLabel()) cell->abstractLabel()->setText(texts.abstract);
  const bool rated = texts.quotedRecommendation.has_value();
  if (cell->categoryView()) cell->categoryView()->setHidden(rated);
  if (cell->recommendationLabel()) {
    cell->recommendationLabel()->setHidden(!rated);
    cell->recommendationLabel()->setText(texts.quotedRecommendation.value_or(""));
  }
  if (cell->secondaryCategoryView()) {
    cell->secondaryCategoryView()->setHidden(!rated || !texts.abstract.empty());
  }
  updatePinButtonOfCellIsPinned(*cell, place->pinned().value_or(false));
  if (cell->titleLabel()) cell->titleLabel()->setText(place->name().value_or(""));
  if (cell->positionLabel()) {
    cell->positionLabel()->setText(std::to_string(indexPath.row + 1) + "/" +
                                   std::to_string(datasource_.size()));
  }
  return cell;
}

void ORVDiscoveryModeCollectionViewController::updatePinButtonOfCellIsPinned(
    ORVDiscoveryModeCell& cell, bool pinned) {
  if (!cell.pinButton()) return;
  cell.pinButton()->setBackgroundImageForState(ui::imageNamed(pinned ? "Pinned" : "Pin"),
                                               ui::kControlStateNormal);
}

std::optional<ui::Size>
ORVDiscoveryModeCollectionViewController::collectionViewLayoutSizeForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath&) {
  return collectionView.frame().size();
}

std::optional<ui::EdgeInsets>
ORVDiscoveryModeCollectionViewController::collectionViewLayoutInsetForSectionAtIndex(
    ui::CollectionView&, int) {
  return ui::EdgeInsets{};
}

std::optional<double>
ORVDiscoveryModeCollectionViewController::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
    ui::CollectionView&, int) {
  return 0.0;
}

std::optional<double> ORVDiscoveryModeCollectionViewController::
    collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, int) {
  return 0.0;
}

// --- Scrolling and paging ----------------------------------------------------------------

void ORVDiscoveryModeCollectionViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  fadeDetailViewForScrollView(scrollView);
  pageScrollView(scrollView);
}

void ORVDiscoveryModeCollectionViewController::scrollViewDidEndDraggingWillDecelerate(
    ui::ScrollView& scrollView, bool decelerate) {
  if (!decelerate) pageScrollView(scrollView);
}

void ORVDiscoveryModeCollectionViewController::fadeDetailViewForScrollView(
    ui::ScrollView& scrollView) {
  const double alpha = fadeAlphaForOffset(scrollView.contentOffset().x, scrollView.bounds().width);
  if (auto d = delegate()) d->discoveryModeCollectionViewWantsToFadeToAlpha(*this, alpha);
}

std::optional<ui::IndexPath> ORVDiscoveryModeCollectionViewController::indexPathForVisibleCell() {
  auto view = collectionView();
  const ui::Rect frame = view->frame();
  const ui::Point point{frame.width / 2 + view->contentOffset().x, frame.height / 2};
  return view->indexPathForItemAtPoint(point);
}

void ORVDiscoveryModeCollectionViewController::pageScrollView(ui::ScrollView&) {
  const auto visible = indexPathForVisibleCell();
  if (!visible || visible == lastAnnouncedPage_) return;
  lastAnnouncedPage_ = visible;
  indexPathOfCurrentCell_ = *visible;
  currentPage_ = visible->row;
  announce(*visible);
}

void ORVDiscoveryModeCollectionViewController::announce(const ui::IndexPath& indexPath) {
  const auto* page = pageAt(indexPath.row);
  if (!page || !page->place) return;
  if (auto d = delegate()) {
    d->discoveryModeCollectionViewWantsToDisplayIndexCount(*this, *page, indexPath.row,
                                                           static_cast<int>(datasource_.size()));
  }
  const auto& place = *page->place;
  nlohmann::json properties = {{"Orvane uniqueID", pagerUniqueId(place)},
                               {"Orvane page number", indexPath.row},
                               {"Orvane mapobj root category id", place.mapObjectRootTypeId()},
                               {"Orvane mapobj category id", place.mapObjectTypeId()},
                               {"Orvane mapID", pagerActiveMapId()}};
  pagerTrack("on_screen: discovery mode page", place, std::move(properties));
}

void ORVDiscoveryModeCollectionViewController::gotoNextPage() {
  const int row = currentPage_ + 1;
  if (row >= count_) return;
  auto view = collectionView();
  view->scrollToItemAtIndexPathAtScrollPositionAnimated(
      ui::IndexPath::forItem(row, 0), ui::kCollectionViewScrollPositionCenteredHorizontally, true);
  pageScrollView(*view);
}

void ORVDiscoveryModeCollectionViewController::gotoPreviousPage() {
  const int row = currentPage_ - 1;
  if (row < 0) return;
  auto view = collectionView();
  view->scrollToItemAtIndexPathAtScrollPositionAnimated(
      ui::IndexPath::forItem(row, 0), ui::kCollectionViewScrollPositionCenteredHorizontally, true);
  pageScrollView(*view);
}

void ORVDiscoveryModeCollectionViewController::setContentOffsetToIndexPath(
    const ui::IndexPath& indexPath) {
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(datasource_.size())) return;
  auto view = collectionView();
  view->setContentOffset({indexPath.row * view->frame().width, 0});
}

// --- Rotation ------------------------------------------------------------------------

void ORVDiscoveryModeCollectionViewController::willRotateToInterfaceOrientationDuration(
    ui::InterfaceOrientation orientation, double duration) {
  ui::CollectionViewController::willRotateToInterfaceOrientationDuration(orientation, duration);
  indexPathOfCurrentCellDuringRotation_ =
      indexPathForVisibleCell().value_or(indexPathOfCurrentCell_);
  collectionView()->collectionViewLayout().invalidateLayout();
}

void ORVDiscoveryModeCollectionViewController::willAnimateRotationToInterfaceOrientationDuration(
    ui::InterfaceOrientation orientation, double duration) {
  ui::CollectionViewController::willAnimateRotationToInterfaceOrientationDuration(orientation,
                                                                                  duration);
  collectionView()->setAlpha(0);
}

void ORVDiscoveryModeCollectionViewController::didRotateFromInterfaceOrientation(
    ui::InterfaceOrientation from) {
  ui::CollectionViewController::didRotateFromInterfaceOrientation(from);
  const ui::IndexPath remembered = indexPathOfCurrentCellDuringRotation_;
  setContentOffsetToIndexPath(remembered);
  if (const auto* page = pageAt(remembered.row)) {
    if (auto d = delegate()) {
      d->discoveryModeCollectionViewWantsToDisplayIndexCount(*this, *page, remembered.row,
                                                             static_cast<int>(datasource_.size()));
    }
  }
  indexPathOfCurrentCell_ = remembered;
  auto view = collectionView();
  ui::View::animateWithDurationAnimations(kPagerAppearDuration, [view] { view->setAlpha(1.0); });
}

// --- Taps and pins ---------------------------------------------------------------------

void ORVDiscoveryModeCollectionViewController::trackPoiOpenClick(int index) {
  const auto* page = pageAt(index);
  if (!page || !page->place) return;
  const auto& place = *page->place;
  nlohmann::json properties = {{"Orvane uniqueID", pagerUniqueId(place)},
                               {"Orvane page number", index},
                               {"Orvane did tap detail disclosure in cell", false},
                               {"Orvane mapobj root category id", place.mapObjectRootTypeId()},
                               {"Orvane mapobj category id", place.mapObjectTypeId()},
                               {"Orvane screen type", kPagerScreenType},
                               {"Orvane mapID", pagerActiveMapId()}};
  pagerTrack("tap: mapobj in mapobj list", place, std::move(properties));
}

void ORVDiscoveryModeCollectionViewController::collectionViewDidSelectItemAtIndexPath(
    ui::CollectionView&, const ui::IndexPath& indexPath) {
  trackPoiOpenClick(indexPath.row);
  const auto* page = pageAt(indexPath.row);
  if (!page || !page->place) return;
  const auto place = page->place;
  auto* container = dynamic_cast<ORVDiscoveryModeContainerViewController*>(parentViewController());
  const auto presenter = container ? container->mapViewPresentationDelegate() : nullptr;
  if (ui::isPad()) {
    if (!presenter || !container) return;
    std::weak_ptr<ORVMapViewPresentationDelegate> weakPresenter = presenter;
    presenter->viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
        *container, true, [weakPresenter, place] {
          const auto map = weakPresenter.lock();
          if (!map) return;
          map->setCenterCoordinateAnimated(place->coordinate(), false);
          map->showMapObjectWithLabel(place, true);
          map->setMarkerViewingMode();
        });
    return;
  }
  auto* navigation = navigationController();
  if (!navigation) return;
  auto screen = std::make_shared<ORVMapEntryViewController>(
      ORVMapEntryViewController::kNibName, place, std::weak_ptr<ORVMapTiledScrollView>());
  screen->setMapViewPresentationDelegate(presenter);
  screen->setHidesBottomBarWhenPushed(true);
  navigation->pushViewControllerAnimated(screen, true);
}

void ORVDiscoveryModeCollectionViewController::togglePinOfPlace(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  if (!place) return;
  const bool was = place->pinned().value_or(false);
  if (!was) {
    nlohmann::json properties = {{"Orvane mapID", pagerActiveMapId()},
                                 {"Orvane object pinned", true},
                                 {"Orvane screen type", kPagerScreenType},
                                 {"Orvane uniqueID", pagerUniqueId(*place)},
                                 {"Orvane mapobj root category id", place->mapObjectRootTypeId()},
                                 {"Orvane mapobj category id", place->mapObjectTypeId()}};
    pagerTrack("tap: pin button", *place, std::move(properties));
  }
  place->setPinned(!was);
}

void ORVDiscoveryModeCollectionViewController::pinButtonPressed(ui::Object*) {
  if (const auto* page = pageAt(indexPathOfCurrentCell_.row)) togglePinOfPlace(page->place);
}

void ORVDiscoveryModeCollectionViewController::pinnedObjectDidChange(
    const base::Notification& notification) {
  if (!notification.sender) return;
  const auto* record = static_cast<const ORVPlaceAnnotationRecord*>(notification.sender);
  const auto* annotation = dynamic_cast<const ORVMapObjectAnnotation*>(record);
  if (!annotation) return;
  std::shared_ptr<ORVMapObject> changed = annotation->mapObj();
  if (!changed && annotation->mapObjId()) {
    changed = ORVMapObjectSingleton::sharedInstance()->getMapObject(*annotation->mapObjId());
  }
  const auto* page = pageAt(indexPathOfCurrentCell_.row);
  if (!changed || !page || !page->place) return;
  if (changed != page->place && !changed->isEqual(*page->place)) return;
  if (!isViewLoaded()) return;
  if (auto cell = std::dynamic_pointer_cast<ORVDiscoveryModeCell>(
          collectionView()->cellForItemAtIndexPath(indexPathOfCurrentCell_))) {
    updatePinButtonOfCellIsPinned(*cell, annotation->pinned().value_or(false));
  }
}
