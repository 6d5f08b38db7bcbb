/*
 * Shows a small map of one place in a table cell and keeps a distance label and a direction arrow
 * over it up to date. viewDidLoad prepares the table, builds the map from the place set by then
 * and subscribes to location and heading notifications. Those notifications only schedule delayed
 * refreshes on the main run loop, and the refreshes read the location service afresh. mapCell puts
 * the map view into the cell and creates the label and the images, so the refreshes have nothing
 * to change until a cell has been built with a position known.
 */
#include "mapview/view/ORVTableViewWithMapCell.h"

#include <cstdint>
#include <vector>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "places/ORVGenericMapObject.h"
#include "platform/base/RunLoop.h"
#include "platform/device/Location.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ORVCLLocation.h"

namespace {

// Empty both without a location service and while the service has no position, so callers test one
// thing.
std::optional<device::Location> currentPosition() {
  const auto service = ORVCLLocation::sharedInstance();
  return service ? service->currentLocation() : std::nullopt;
}

}  // namespace

ORVTableViewWithMapCell::ORVTableViewWithMapCell(std::string nibName)
    : ORVUIViewController(std::move(nibName)) {}

ORVTableViewWithMapCell::~ORVTableViewWithMapCell() {
  // The keys hold this object's address, so nothing may stay queued under them once the address
  // can belong to another screen.
  base::RunLoop::main().cancelPerforms(performKey("distance"));
  base::RunLoop::main().cancelPerforms(performKey("arrow"));
  if (mapView_) mapView_->removeFromSuperview();
}

// The address keeps screens apart and kind keeps the two refreshes apart, so cancelling the arrow
// leaves the distance waiting.
std::string ORVTableViewWithMapCell::performKey(const char* kind) const {
  return std::string("ORVTableViewWithMapCell.") + kind + "." +
         std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

// Life cycle ---------------------------------------------------------------------

void ORVTableViewWithMapCell::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  if (!tableView_) {
    const auto root = view();
    tableView_ = std::make_shared<ui::TableView>(root->bounds(), ui::TableViewStyle::Grouped);
    tableView_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth |
                                    ui::kAutoresizingFlexibleHeight);
    root->addSubview(tableView_);
  }
  // A source or delegate that is already set, by a subclass for instance, is kept; expired() also
  // holds for one that was never set.
  if (tableView_->dataSource().expired()) {
    tableView_->setDataSource(self<ui::TableViewDataSource>());
  }
  if (tableView_->delegate().expired()) {
    tableView_->setDelegate(self<ui::TableViewDelegate>());
  }
  // setMapEntry only stores the place, so it has to be called before the view loads for the map to
  // be built here.
  setupMapCellForEntry(mapEntry_);
  // The observers hold the screen weakly, so a subscription does not keep it alive, and a
  // notification that comes after its end does nothing.
  std::weak_ptr<ORVTableViewWithMapCell> weak = self<ORVTableViewWithMapCell>();
  auto& centre = base::NotificationCenter::defaultCenter();
  locationObserver_ = centre.addObserver("newLocation", nullptr, [weak](const auto& n) {
    if (auto screen = weak.lock()) screen->locationDidUpdate(n);
  });
  locationErrorObserver_ = centre.addObserver("locationError", nullptr, [weak](const auto& n) {
    if (auto screen = weak.lock()) screen->locationDidUpdate(n);
  });
  headingObserver_ = centre.addObserver("newHeading", nullptr, [weak](const auto& n) {
    if (auto screen = weak.lock()) screen->headingDidUpdate(n);
  });
}

void ORVTableViewWithMapCell::viewWillAppear(bool animated) {
  ORVUIViewController::viewWillAppear(animated);
  if (!mapView_) return;
  // The map is created 320 points wide; here it takes the width the view has now, its height
  // unchanged.
  const ui::Rect f = mapView_->frame();
  mapView_->setFrame({f.x, f.y, view()->bounds().width, f.height});
  mapView_->setNeedsDisplay();
}

void ORVTableViewWithMapCell::viewDidAppear(bool animated) {
  ORVUIViewController::viewDidAppear(animated);
  if (mapView_) mapView_->setNeedsDisplay();
}

void ORVTableViewWithMapCell::viewDidUnload() {
  ORVUIViewController::viewDidUnload();
  tableView_.reset();
  if (mapView_) mapView_->removeFromSuperview();
  mapView_.reset();
}

// The small map --------------------------------------------------------------------

void ORVTableViewWithMapCell::setupMapCellForEntry(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  // Without a place, or a map that holds it, mapView_ stays as it was, and mapCell then shows
  // whatever map is set, or none.
  if (!place) return;
  const device::Coordinate c = place->coordinate();
  const std::shared_ptr<ORVMap> map = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(c);
  if (!map) return;
  auto source = std::make_shared<ORVMapTileDataSource>();
  source->setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(
      map->coordinateTL(), map->coordinateBR(), kMapMinResolution, kMapMaxResolution);
  mapView_ =
      ORVMapTiledScrollView::create({0, 0, kMapWidth, kMapHeight}, 0, source, {}, false, false);
  mapView_->setZoom(kMapZoom);
  mapView_->addMarkerWithAnnotationShowLabel(place, false);
  mapView_->setCenterCoordinateAnimated(c, false);
}

// Distance and direction -------------------------------------------------------------

void ORVTableViewWithMapCell::locationDidUpdate(const base::Notification& notification) {
  (void)notification;
  std::weak_ptr<ORVTableViewWithMapCell> weak = self<ORVTableViewWithMapCell>();
  base::RunLoop::main().performAfter(performKey("distance"), kDistanceRefreshDelay, [weak] {
    if (auto screen = weak.lock()) screen->refreshDistance();
  });
}

void ORVTableViewWithMapCell::headingDidUpdate(const base::Notification& notification) {
  (void)notification;
  std::weak_ptr<ORVTableViewWithMapCell> weak = self<ORVTableViewWithMapCell>();
  base::RunLoop::main().performAfter(performKey("arrow"), kArrowRefreshDelay, [weak] {
    if (auto screen = weak.lock()) screen->refreshArrow();
  });
}

void ORVTableViewWithMapCell::refreshDistance() {
  // Drops the refreshes that other notifications queued during the wait, since this one already
  // reads the latest position.
  base::RunLoop::main().cancelPerforms(performKey("distance"));
  if (!distanceLabel_ || !mapEntry_) return;
  distanceLabel_->setText(
      mapEntry_->getDistanceFormattedFromLocation(currentPosition()).value_or(""));
}

void ORVTableViewWithMapCell::refreshArrow() {
  base::RunLoop::main().cancelPerforms(performKey("arrow"));
  if (outsideRadiusOfUncertainty()) updateDirectionArrowWithLocation();
}

bool ORVTableViewWithMapCell::outsideRadiusOfUncertainty() const {
  const std::optional<device::Location> position = currentPosition();
  if (!position || !mapEntry_) return false;
  // The limit itself counts as outside: with an accuracy of 20, a distance of 20 calls for the
  // arrow and 19 for the spot.
  return device::distanceBetween(position->coordinate, mapEntry_->coordinate()) >=
         position->horizontalAccuracy;
}

void ORVTableViewWithMapCell::updateDirectionArrowWithLocation() {
  const auto service = ORVCLLocation::sharedInstance();
  const std::optional<device::Location> position = currentPosition();
  if (!service || !position || !mapEntry_) return;
  const float heading = service->calcHeading();
  const float bearing = ORVCLLocation::getHeadingForDirectionFromCoordinateToCoordinate(
      position->coordinate, mapEntry_->coordinate());
  const bool outside = outsideRadiusOfUncertainty();
  if (onSpotPointImageView_) onSpotPointImageView_->setHidden(outside);
  if (arrowImageView_) {
    arrowImageView_->setHidden(!outside);
    if (outside) {
      // The turn is bearing minus heading, as the image is fixed to the screen and must make up
      // for the way the device faces: heading 0.5 and bearing 2.0 give 1.5, and equal values give
      // no turn.
      arrowImageView_->setTransform(
          ui::AffineTransform::rotation(-(static_cast<double>(heading) - bearing)));
    }
  }
}

// The table ------------------------------------------------------------------------

int ORVTableViewWithMapCell::numberOfSectionsInTableView(ui::TableView& tableView) {
  (void)tableView;
  // The map section comes last: with the default index 1 there are two sections, and section 0
  // stays empty unless a subclass fills it.
  return mapCellSection() + 1;
}

int ORVTableViewWithMapCell::tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) {
  (void)tableView;
  return section == mapCellSection() ? 1 : 0;
}

std::shared_ptr<ui::TableViewCell> ORVTableViewWithMapCell::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  if (indexPath.section != mapCellSection()) return nullptr;
  return mapCell(tableView);
}

std::optional<double> ORVTableViewWithMapCell::tableViewHeightForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  (void)tableView;
  if (indexPath.section == mapCellSection()) return kMapHeight;
  return std::nullopt;
}

std::shared_ptr<ui::TableViewCell> ORVTableViewWithMapCell::mapCell(ui::TableView& tableView) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kMapCellReuseIdentifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default,
                                               kMapCellReuseIdentifier);
  }
  const auto content = cell->contentView();
  // Iterates over a copy, since removeFromSuperview changes the list of subviews; without the
  // clearing, a reused cell would pile up old labels and images.
  for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(content->subviews())) {
    sub->removeFromSuperview();
  }
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  if (mapView_) {
    mapView_->setUserInteractionEnabled(false);
    content->addSubview(mapView_);
    mapView_->setNeedsDisplay();
  }
  cell->setUserInteractionEnabled(true);

  const auto service = ORVCLLocation::sharedInstance();
  // Without a position the cell holds the map alone; label and images are added when the cell is
  // built again with one known.
  if (!service || !currentPosition()) return cell;
  const double width = view()->bounds().width;
  arrowBackgroundImageView_ =
      std::make_shared<ui::ImageView>(ui::imageNamed(kArrowBackgroundImage));
  const ui::Size background = arrowBackgroundImageView_->frame().size();
  arrowBackgroundImageView_->setFrame(
      {width - background.width, 14, background.width, background.height});
  content->addSubview(arrowBackgroundImageView_);
  // The overlay's x positions count from the background's left edge: in a view 320 wide with a
  // background 100 wide, left is 220 and the label spans 260 to 310.
  const double left = width - background.width;
  if (service->headingAvailable()) {
    arrowImageView_ = std::make_shared<ui::ImageView>(ui::imageNamed(kArrowImage));
    const ui::Size arrow = arrowImageView_->frame().size();
    arrowImageView_->setFrame({left + arrow.width * 0.5 - 6, 12, arrow.width, arrow.height});
    onSpotPointImageView_ = std::make_shared<ui::ImageView>(ui::imageNamed(kOnSpotImage));
    const ui::Size spot = onSpotPointImageView_->frame().size();
    onSpotPointImageView_->setFrame({left + spot.width * 0.5, 20, spot.width, spot.height});
    // Settles which of the two images is hidden, and the arrow's angle, before they are added to
    // the cell.
    updateDirectionArrowWithLocation();
  }
  distanceLabel_ = std::make_shared<ui::Label>(ui::Rect(left + 40, 15, 50, 33));
  distanceLabel_->setBackgroundColor(std::nullopt);
  distanceLabel_->setFont(gfx::UIFont::boldSystem(15));
  distanceLabel_->setAdjustsFontSizeToFitWidth(true);
  distanceLabel_->setTextColor(ui::Color::white(0.33));
  distanceLabel_->setTextAlignment(ui::TextAlignment::Center);
  distanceLabel_->setText(
      mapEntry_ ? mapEntry_->getDistanceFormattedFromLocation(currentPosition()).value_or("") : "");
  content->addSubview(distanceLabel_);
  // Added after the background so that they lie over it; both are null as long as no heading has
  // been available.
  if (arrowImageView_) content->addSubview(arrowImageView_);
  if (onSpotPointImageView_) content->addSubview(onSpotPointImageView_);
  return cell;
}
