/*
 * Shows the top places of the active map in a table, under a stretching header photo and beside a
 * hotels row and a tours row. When the active map changes the data is rebuilt; the places and the
 * header photo are fetched on a background queue and handed to the main thread, where request
 * numbers discard overtaken answers. Location and heading notifications refresh the visible cells
 * at a limited rate, or set a flag for the next appearance. On phones the shared navigation bar is
 * transparent over the photo, solid further down, and made solid before a row or segue opens
 * another screen.
 */
#include "ratings/discovery/ORVDiscoveryModeTopPlacesTableViewController.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideStructureGenerator.h"
#include "guide/ORVGuideStructureTopPlaceForScores.h"
#include "guide/ORVRootTableViewController.h"
#include "guide/screens/ORVGuideScreenFactory.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "placedetail/ORVPopoverAndWikiViewDelegate.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectType.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "ratings/ORVHubDiscoveryRecords.h"
#include "ratings/discovery/ORVDiscoveryModeContainerViewController.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesBannerCell.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesLayouts.h"
#include "ratings/discovery/ORVDiscoveryModeTopPlacesMapObjectCell.h"
#include "ratings/discovery/ORVDiscoveryStoryboards.h"
#include "ratings/discovery/ORVGetYourGuideUtil.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVBarColors.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "shell/ui/ORVWebBrowserViewController.h"

namespace {

using TopPlaces = ORVDiscoveryModeTopPlacesTableViewController;

constexpr const char* kTopPlacesLog = "discovery";
constexpr const char* kHotelsCellIdentifier = "HotelsCell";
constexpr const char* kToursCellIdentifier = "GetYourGuideCell";
// Places of this type get the subtitle "My saved place" and a location text from other fields;
// fillPlaceCell() makes that choice.
constexpr std::int64_t kTopPlacesUserCreatedType = 100001;
constexpr std::int32_t kTopPlacesUsageRecordType = 1;

// The times of the last distance and arrow refresh attempts: one value each
// for the whole process.
double& lastDistanceRefresh() {
  // Starting at minus infinity lets the first attempt through, since the time elapsed then comes
  // out as plus infinity. The value outlives the screen, so a screen opened soon after another one
  // still waits out the rest of the interval.
  static double time = -std::numeric_limits<double>::infinity();
  return time;
}
double& lastArrowRefresh() {
  static double time = -std::numeric_limits<double>::infinity();
  return time;
}

// Empty both when there is no location service and when the service has no current location; the
// callers treat the two cases alike.
std::optional<device::Location> topPlacesPosition() {
  const auto service = ORVCLLocation::sharedInstance();
  return service ? service->currentLocation() : std::nullopt;
}

bool topPlacesHeadingAvailable() {
  const auto service = ORVCLLocation::sharedInstance();
  return service && service->headingAvailable();
}

// The title and the buttons' texts (Done, the back button of a screen
// pushed from here): white over the photo, dark on the solid red bar, where
// white hardly reads.
const ui::Color& solidBarInk() {
  static const ui::Color colour = ORVBarColors::inkOnRedBar();
  return colour;
}

// Replaces the first "%@" and leaves later ones alone: "Discover %@ in photos" with "Rome" becomes
// "Discover Rome in photos". A format without the placeholder comes back unchanged.
std::string replacingPlaceholder(std::string format, const std::string& value) {
  if (const auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
  return format;
}

// The large photo of the tour's first place, read by the place's ids (the
// main thread may show the place meanwhile); downloaded when it is not in
// the file cache. Not on the main thread.
ui::Image tourPhoto(const std::shared_ptr<ORVGenericMapObject>& place) {
  // A place without an image record yields an empty image, which showHeaderImage() turns into the
  // placeholder.
  const auto image = ORVHubDiscoveryRecords::image(*place);
  return image ? image->getLargeImage() : ui::Image{};
}

}  // namespace

ORVDiscoveryModeTopPlacesTableViewController::ORVDiscoveryModeTopPlacesTableViewController()
    : ORVUITableViewController(ui::TableViewStyle::Plain) {
  // The header and the place cells are later loaded by the layouts' names, so the registration has
  // to come before the view loads.
  ORVDiscoveryModeTopPlacesLayouts::registerLayouts();
}

ORVDiscoveryModeTopPlacesTableViewController::~ORVDiscoveryModeTopPlacesTableViewController() {
  if (topPlaces_) topPlaces_->releaseCaches();
}

void ORVDiscoveryModeTopPlacesTableViewController::resetRefreshTimesForTesting() {
  // Both limits are process-wide, so without this an earlier test's refresh could hold back the
  // next one.
  lastDistanceRefresh() = -std::numeric_limits<double>::infinity();
  lastArrowRefresh() = -std::numeric_limits<double>::infinity();
}

// --- Lifecycle -------------------------------------------------------------------------------

void ORVDiscoveryModeTopPlacesTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  // The observers are kept in a member of this screen. A strong pointer in their callbacks would
  // make the screen keep itself alive.
  std::weak_ptr<TopPlaces> weak = self<TopPlaces>();
  auto& centre = base::NotificationCenter::defaultCenter();
  // An error is handled like a new location: the refresh compares the current position with the
  // last one shown, so a lost position also reaches the cells.
  for (const char* name : {"newLocation", "locationError"}) {
    observers_.push_back(centre.addObserver(name, nullptr, [weak](const base::Notification&) {
      if (auto screen = weak.lock()) screen->locationDidUpdate();
    }));
  }
  observers_.push_back(centre.addObserver("newHeading", nullptr, [weak](const base::Notification&) {
    if (auto screen = weak.lock()) screen->headingDidUpdate();
  }));
  // Both flags start set so that the first appearance tries a refresh without waiting for a
  // notification.
  needsLocationUpdate_ = true;
  needsHeadingUpdate_ = true;
  headingDotImage_ = ui::imageNamed("DiscoveryCell_HeadingDot");
  headingArrowImage_ = ui::imageNamed("DiscoveryCell_HeadingArrow");
  // These are the resting values for the stretching header: scrollViewDidScroll() measures the
  // pull from this offset and adds it to this height.
  originalContentOffsetY_ = 0;
  originalHeaderHeight_ = kHeaderHeight;
  headerContentViewHeight_ = kHeaderHeight;

  auto* navigation = navigationController();
  const auto bar = navigation ? navigation->navigationBar() : nullptr;
  // A tablet's bar gets its look here and keeps it, because customizeNavigationBarAnimated() and
  // setNavigationBarToSolid() return at once on a tablet.
  if (ui::isPad()) {
    if (bar) {
      bar->setTintColor(std::nullopt);
      auto attributes = bar->titleTextAttributes();
      attributes.foregroundColor = ui::Color::black();
      bar->setTitleTextAttributes(attributes);
      bar->setShadowImage({});
    }
  } else {
    // A 1 by 1 image of the solid colour is enough as a bar background. Having it as an image lets
    // setBarLook() swap it with the gradient through the same call.
    regularBarBackground_ = ui::imageWithColor(ui::Color::rgb255(247, 70, 61), {1, 1});
    transparentBarBackground_ = ui::imageNamed("navbar_gradient");
    transparentBarShadow_ = ui::imageNamed("shadowimage");
    if (bar) {
      bar->setBarTintColor(ui::Color::clear());
      bar->setTintColor(ui::Color::white(1));
    }
  }

  setEdgesForExtendedLayout(ui::kRectEdgeAll);
  // The header photo starts at the top of the screen, under the bar.
  setAutomaticallyAdjustsScrollViewInsets(false);
  doneButton_ = ui::BarButtonItem::withTitle(ORVLocalization::localizedString("Done"),
                                             ui::BarButtonItemStyle::Done,
                                             ui::makeAction("done:", [weak](ui::Object*) {
                                               if (auto screen = weak.lock()) screen->done();
                                             }));
  doneButton_->setAccessibilityIdentifier("discovery.done");
  navigationItem()->setRightBarButtonItem(doneButton_);
  setTitle(ORVLocalization::localizedString("Top Places"));

  const auto table = tableView();
  // Loading with this screen as owner is what fills header_, so it must stay ahead of the uses of
  // header_ below.
  ui::Nib::load(ui::isPad() ? ORVDiscoveryModeTopPlacesLayouts::kHeaderTabletName
                            : ORVDiscoveryModeTopPlacesLayouts::kHeaderName,
                this);
  if (table) {
    table->setAccessibilityIdentifier("discovery.list");
    table->setBackgroundColor(ui::Color::white(1));
    if (header_.tableHeaderView) {
      // The table takes the height of its header from the view's frame, so the frame is set before
      // the view is handed over.
      header_.tableHeaderView->setFrame({0, 0, table->bounds().width, kHeaderHeight});
      table->setTableHeaderView(header_.tableHeaderView);
    }
  }
  if (header_.discoverButton) {
    header_.discoverButton->addTargetActionForControlEvents(
        ui::makeAction("discoverTapped:",
                       [weak](ui::Object*) {
                         if (auto screen = weak.lock()) screen->discoverTapped();
                       }),
        ui::kControlEventTouchUpInside);
  }
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  // The localized name comes first, then the plain name, then an empty string, which is also the
  // result when no map is active.
  const std::string city =
      map ? map->name_localized().value_or(map->name().value_or("")) : std::string();
  if (header_.discoverLabel) {
    header_.discoverLabel->setText(
        replacingPlaceholder(ORVLocalization::localizedString("Discover %@ in photos"), city));
  }
  const auto setText = [](const std::shared_ptr<ui::Label>& label, const char* key) {
    if (label) label->setText(ORVLocalization::localizedString(key));
  };
  setText(header_.noConnectionPrimaryLabel, "No internet connection");
  setText(header_.noConnectionSecondaryLabel,
          "Connect with the internet to discover the city in photos");
  setText(header_.noPhotoPrimaryLabel, "No photos available for this map yet");
  setText(header_.noPhotoSecondaryLabel, "Upload one to any of the places listed below!");
  setupDatasource();
}

void ORVDiscoveryModeTopPlacesTableViewController::viewWillAppear(bool animated) {
  ORVUITableViewController::viewWillAppear(animated);
  if (needsLocationUpdate_) {
    reloadDueToLocationUpdate();
    needsLocationUpdate_ = false;
  }
  // Without a compass the flag stays set, so the arrows are tried again at a later appearance.
  if (needsHeadingUpdate_ && topPlacesHeadingAvailable()) {
    reloadDueToHeadingUpdate();
    needsHeadingUpdate_ = false;
  }
  // After a return from a pushed screen the bar is still solid and isBarTransparent_ is false; the
  // scroll offset now decides again which look applies.
  customizeNavigationBarAnimated(false);
  // The active map may have changed while the screen was covered; with the same map this returns
  // at once. It runs before the header download so that the tracked event names the current map.
  setupDatasource();
  if (auto* navigation = navigationController()) {
    navigation->setNavigationBarHiddenAnimated(false, animated);
    navigation->setToolbarHiddenAnimated(true, animated);
  }
  // This runs at each appearance, so the photo is chosen anew and the screen event in
  // showHeaderImage() is sent again.
  downloadHeaderImage();
}

// --- Data -------------------------------------------------------------------------------------

std::shared_ptr<ORVGuideStructure> ORVDiscoveryModeTopPlacesTableViewController::makeTopPlaces(
    const std::shared_ptr<ORVMap>& map) {
  // Only sets up the node; the costly reading of places is left to loadTopPlaces(). The map stored
  // here is the one the hotels row later reads back through guideStructureMap().
  auto top = std::make_shared<ORVGuideStructureTopPlaceForScores>(
      ORVLocalization::localizedString("Top Places"));
  top->setDatabase_id(kTopPlacesId);
  top->setGuideStructureImageID(kTopPlacesId);
  top->setGuideStructureMap(map);
  return top;
}

std::shared_ptr<ORVGuideStructure>
ORVDiscoveryModeTopPlacesTableViewController::makeRootGuideStructure(
    const std::shared_ptr<ORVMap>& map) {
  return ORVGuideStructureGenerator().getRootGuideStructureForMapForPOISearch(map, false);
}

void ORVDiscoveryModeTopPlacesTableViewController::setupDatasource() {
  const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
  // The test is for the same map object, so coming back to the screen keeps the pages already
  // loaded. With no active map at the start both sides are null and the lists simply stay empty.
  if (active == activeMap_) return;
  activeMap_ = active;
  // The old list's caches are released before the last use of the pointer here; after the next
  // line the list can no longer be reached from this screen.
  if (topPlaces_) topPlaces_->releaseCaches();
  topPlaces_ = nullptr;
  // A load still running for the previous map is not taken.
  const std::uint64_t request = ++topPlacesRequest_;
  topPlacesLoading_ = false;
  guideStructures_.clear();
  if (active) {
    if (const auto root = makeRootGuideStructure(active)) {
      // The first of these children serves as the hotels row, see hotelsNode(). If there is no
      // root the list stays empty and that row disappears.
      guideStructures_ = root->childGuideStructures();
    }
    loadTopPlaces(makeTopPlaces(active), request);
  }
  if (isViewLoaded()) {
    // The reload comes before the new places arrive, so the table does not keep row counts from
    // the list that was just dropped.
    if (const auto table = tableView()) table->reloadData();
  }
}

void ORVDiscoveryModeTopPlacesTableViewController::loadTopPlaces(
    std::shared_ptr<ORVGuideStructure> source, std::uint64_t request) {
  if (!source) return;
  // Stays true until topPlacesDidLoad() takes the result or setupDatasource() starts over for
  // another map.
  topPlacesLoading_ = true;
  std::weak_ptr<TopPlaces> weak = self<TopPlaces>();
  // The search of the place index and the reading of a page of place
  // records need not hold up the screen, which shows meanwhile. The node is
  // this task's alone until the main thread takes it.
  base::dispatchGlobal(base::QueuePriority::Default, [weak, source, request]() mutable {
    // Reading the result loads the first page.
    source->mapObjectFactoryObj();
    base::RunLoop::main().post([weak, source = std::move(source), request] {
      auto screen = weak.lock();
      // If the map changes while request 1 is running, setupDatasource() raises the number to 2.
      // Request 1 then no longer matches and its list, which belongs to the former map, is
      // dropped.
      if (!screen || request != screen->topPlacesRequest_) return;
      screen->topPlacesDidLoad(source);
    });
  });
}

void ORVDiscoveryModeTopPlacesTableViewController::topPlacesDidLoad(
    std::shared_ptr<ORVGuideStructure> source) {
  topPlaces_ = std::move(source);
  topPlacesLoading_ = false;
  if (isViewLoaded()) {
    // The second reload for a map: the first one showed the partner rows alone, this one adds the
    // places.
    if (const auto table = tableView()) table->reloadData();
  }
}

// Returns a copy of the list, empty until the first page has been taken over. The refresh methods
// use it just for its size.
std::vector<std::shared_ptr<ORVMapObject>>
ORVDiscoveryModeTopPlacesTableViewController::mapObjects() const {
  const auto result = topPlaces_ ? topPlaces_->mapObjectFactoryObj() : nullptr;
  return result ? result->mapObjects() : std::vector<std::shared_ptr<ORVMapObject>>{};
}

// The way from a table row to its place. With 50 places loaded, rows 0 to 49 give a place and the
// rest give null, so callers must expect null. A negative row is refused before the cast, which
// would turn it into a huge index.
std::shared_ptr<ORVMapObject> ORVDiscoveryModeTopPlacesTableViewController::placeAtRow(
    int row) const {
  const auto result = topPlaces_ ? topPlaces_->mapObjectFactoryObj() : nullptr;
  if (!result || row < 0 || static_cast<std::size_t>(row) >= result->mapObjects().size()) {
    return nullptr;
  }
  return result->mapObjects()[static_cast<std::size_t>(row)];
}

// Null when the map has no guide structures; the hotels section then has no rows either.
std::shared_ptr<ORVGuideStructure> ORVDiscoveryModeTopPlacesTableViewController::hotelsNode()
    const {
  return guideStructures_.empty() ? nullptr : guideStructures_.front();
}

// --- Header photo ---------------------------------------------------------------------------

void ORVDiscoveryModeTopPlacesTableViewController::downloadHeaderImage() {
  // The header goes back to a neutral loading state first: banner and both messages hidden,
  // indicator running. showHeaderImage() later reveals just the part that fits the result.
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{header_.discoveryBanner,
                                                                 header_.noConnectionContainerView,
                                                                 header_.noPhotoContainerView}) {
    if (view) view->setHidden(true);
  }
  if (const auto& indicator = header_.imageLoadingProgressIndicator) {
    indicator->setHidden(false);
    indicator->startAnimating();
  }
  const std::uint64_t request = ++headerRequest_;
  std::weak_ptr<TopPlaces> weak = self<TopPlaces>();
  // The screen's fields are read here on the main thread and captured as copies, so the background
  // task does not touch the screen itself.
  const auto first = discoveryModeObjects_.empty() ? nullptr : discoveryModeObjects_.front();
  const auto topImage = topImage_;
  base::dispatchGlobal(base::QueuePriority::Default, [weak, first, topImage, request] {
    ui::Image image;
    std::string type;
    // The first tour place has precedence over topImage_. If that place has no photo the result is
    // the placeholder, without a second try with topImage_.
    if (first) {
      image = tourPhoto(first);
      type = kHeaderTourPhoto;
    } else if (topImage && !topImage->isNull()) {
      image = *topImage;
      type = kHeaderTopPhoto;
    }
    base::RunLoop::main().post([weak, image, type, request] {
      auto screen = weak.lock();
      // Appearing again starts a new request, so a slow answer to an earlier one must not replace
      // the newer header.
      if (!screen || request != screen->headerRequest_) return;
      screen->showHeaderImage(image, type);
    });
  });
}

void ORVDiscoveryModeTopPlacesTableViewController::showHeaderImage(const ui::Image& image,
                                                                   const std::string& type) {
  if (const auto& indicator = header_.imageLoadingProgressIndicator) {
    indicator->stopAnimating();
    indicator->setHidden(true);
  }
  const bool photo = !image.isNull();
  // The type passed in counts only if there is a photo: a failed tour photo is reported as the
  // placeholder, not as a tour photo.
  headerType_ = photo ? type : kHeaderPlaceholder;
  // The image is captured by reference, so this must run before the method returns. It must not be
  // stored or posted for later.
  const auto change = [this, &image, photo] {
    if (const auto& view = header_.discoverBackgroundImage) {
      view->setImage(photo ? image : ui::Image{});
      view->setHidden(!photo);
    }
    if (photo) {
      // The banner invites to the discovery mode and so appears only when there are places to show
      // there.
      if (header_.discoveryBanner)
        header_.discoveryBanner->setHidden(discoveryModeObjects_.empty());
    } else {
      // Without a photo one of two messages appears: the connection message when isOffline_ is
      // set, otherwise the one saying that the map has no photos.
      const auto& message =
          isOffline_ ? header_.noConnectionContainerView : header_.noPhotoContainerView;
      if (message) message->setHidden(false);
    }
  };
  // The cross-fade needs the image view to act on. Without it the change is still applied
  // directly, so that the banner or message appears.
  if (header_.discoverBackgroundImage) {
    ui::View::transitionWithViewDurationOptionsAnimationsCompletion(
        *header_.discoverBackgroundImage, 0.5, ui::kViewAnimationOptionTransitionCrossDissolve,
        change, nullptr);
  } else {
    change();
  }
  // Sent after the header is settled, because the event carries the final header type. Map id 0
  // stands for no active map.
  trackAtMapCentre("on_screen: top places screen",
                   {{"Orvane mapID", activeMap_ ? activeMap_->mapId() : 0},
                    {"Top places screen header type", headerType_}});
}

// The properties are taken by value since the tracker receives a pointer to them; it works on this
// method's own copy. Without an active map the event goes out with no location.
void ORVDiscoveryModeTopPlacesTableViewController::trackAtMapCentre(const std::string& event,
                                                                    nlohmann::json properties) {
  const auto analytics = ORVAnalytics::sharedInstance();
  if (!analytics) return;
  std::optional<device::Location> centre;
  if (activeMap_) centre = activeMap_->centerLocation();
  analytics->trackEventAtLocationPropertiesTrackOnHub(event, centre, &properties, true);
}

// --- Table ------------------------------------------------------------------------------------

int ORVDiscoveryModeTopPlacesTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  // The number of sections is fixed. An offer that is missing shows as a section with no rows,
  // which keeps the section constants valid in the other table methods.
  return 3;
}

int ORVDiscoveryModeTopPlacesTableViewController::tableViewNumberOfRowsInSection(ui::TableView&,
                                                                                 int section) {
  switch (section) {
    case kHotelsSection:
      return guideStructures_.empty() ? 0 : 1;
    case kToursSection:
      // Without a tours partner the row would open nothing.
      return ORVGetYourGuideUtil::current()->hasPartner() ? 1 : 0;
    case kPlacesSection: {
      // The count comes from the same result that placeAtRow() indexes, so the table asks for no
      // row beyond the loaded places. It is 0 while the first page is loading.
      const auto result = topPlaces_ ? topPlaces_->mapObjectFactoryObj() : nullptr;
      return result ? static_cast<int>(result->mapObjects().size()) : 0;
    }
    default:
      return 0;
  }
}

std::shared_ptr<ui::TableViewCell>
ORVDiscoveryModeTopPlacesTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  if (indexPath.section == kPlacesSection) {
    auto reused = tableView.dequeueReusableCellWithIdentifier(
        ORVDiscoveryModeTopPlacesMapObjectCell::kReuseIdentifier);
    // A place cell is reused if possible, otherwise loaded from the layout for the device, and as
    // a last resort created bare. The bare cell may lack the labels, which is why fillPlaceCell()
    // tests them one by one.
    auto cell = std::dynamic_pointer_cast<ORVDiscoveryModeTopPlacesMapObjectCell>(reused);
    if (!cell) {
      cell = ui::Nib::loadFirst<ORVDiscoveryModeTopPlacesMapObjectCell>(
          ui::isPad() ? ORVDiscoveryModeTopPlacesLayouts::kPlaceCellTabletName
                      : ORVDiscoveryModeTopPlacesLayouts::kPlaceCellName,
          nullptr);
    }
    if (!cell) cell = std::make_shared<ORVDiscoveryModeTopPlacesMapObjectCell>();
    cell->setBackgroundColor(ui::Color::white(1));
    cell->contentView()->setBackgroundColor(ui::Color::white(1));
    fillPlaceCell(*cell, indexPath);
    return cell;
  }
  const bool hotels = indexPath.section == kHotelsSection;
  const char* identifier = hotels ? kHotelsCellIdentifier : kToursCellIdentifier;
  // The partner cells are created anew instead of being dequeued. That matters below, where a
  // label may be removed for good: a reused cell would come back without it.
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, identifier);
  cell->setAccessibilityIdentifier(hotels ? "discovery.hotels" : "discovery.tours");
  cell->setBackgroundColor(ui::Color::white(1));
  cell->contentView()->setBackgroundColor(ui::Color::white(1));
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  if (cell->imageView()) {
    cell->imageView()->setImage(ui::imageNamed(hotels ? "booking_cell_icon" : "gyg_cell_icon"));
  }
  cell->textLabel()->setFont(ui::Font::boldSystem(16));
  cell->detailTextLabel()->setTextColor(ui::Color::white(0.5));
  if (hotels) {
    const auto node = hotelsNode();
    // A node with id 0 leaves the row without texts, though the icon and the arrow remain.
    if (node && node->database_id() != 0) {
      cell->textLabel()->setText(node->name());
      const auto children = node->subCategoryNamesCombinedString();
      if (children && !children->empty()) {
        cell->detailTextLabel()->setText(*children);
      } else {
        // Without subcategory names the empty second line is taken out of the cell.
        cell->detailTextLabel()->removeFromSuperview();
      }
    }
  } else {
    cell->textLabel()->setText(ORVLocalization::localizedString("Tours & Activities"));
    cell->detailTextLabel()->setText(
        ORVLocalization::localizedString("Skip the Line, Attractions, Excursions"));
  }
  return cell;
}

void ORVDiscoveryModeTopPlacesTableViewController::fillPlaceCell(
    ORVDiscoveryModeTopPlacesMapObjectCell& cell, const ui::IndexPath& indexPath) {
  const auto place = placeAtRow(indexPath.row);
  if (!place) return;
  const bool own = place->mapObjectTypeId() == kTopPlacesUserCreatedType;
  // Missing texts are written as empty strings, here and below, so that a reused cell does not
  // keep the words of the place it showed before.
  if (cell.titleLabel()) cell.titleLabel()->setText(place->nameLocalized().value_or(""));
  if (cell.subtitleLabel()) {
    cell.subtitleLabel()->setText(own ? ORVLocalization::localizedString("My saved place")
                                      : place->mapObjectTypeNameLocalized().value_or(""));
  }
  if (cell.locationLabel()) {
    std::optional<std::string> location;
    // A saved place uses its global description, preferring the localized one and falling back to
    // the plain one. Other places use their ordinary location description.
    if (own) {
      location = place->locationDescriptionGlobalLocalized();
      if (!location) location = place->locationDescriptionGlobal();
    } else {
      location = place->locationDescription();
    }
    cell.locationLabel()->setText(location.value_or(""));
  }
  if (cell.distanceLabel()) {
    cell.distanceLabel()->setText(
        place->getDistanceFormattedFromLocation(topPlacesPosition()).value_or(""));
  }
  // Without a compass the arrow image is left as it is, since a direction relative to the device
  // could not be worked out.
  if (topPlacesHeadingAvailable()) setDirectionArrowForTopPlacesCell(cell, indexPath);
  if (cell.iconImage()) {
    const auto type = place->mapObjectType();
    cell.iconImage()->setImage(ORVUserInterfaceUtil::categoryImageForCat(type.get()));
  }
}

void ORVDiscoveryModeTopPlacesTableViewController::setDirectionArrowForTopPlacesCell(
    ORVDiscoveryModeTopPlacesMapObjectCell& cell, const ui::IndexPath& indexPath) {
  const auto& heading = cell.headingImage();
  if (!heading) return;
  const auto position = topPlacesPosition();
  if (!position) {
    // The image is cleared because a reused or visible cell may still show an arrow from when a
    // position was known.
    heading->setImage({});
    return;
  }
  const auto place = placeAtRow(indexPath.row);
  if (!place) return;
  const device::Coordinate target = place->coordinate();
  // With an accuracy of 30 m a place 12 m away gets the dot, while one 80 m away gets the arrow.
  if (device::distanceBetween(position->coordinate, target) < position->horizontalAccuracy) {
    // The place lies within the position's accuracy: no direction to show.
    heading->setImage(headingDotImage_);
    return;
  }
  const double bearing =
      ORVCLLocation::getHeadingForDirectionFromCoordinateToCoordinate(position->coordinate, target);
  // The service is used without a null test because the position above could only come from an
  // existing service.
  const double deviceHeading = ORVCLLocation::sharedInstance()->calcHeading();
  heading->setImage(headingArrowImage_);
  // The arrow is turned by the difference of the two directions, so it points relative to the way
  // the device faces. If the place lies a quarter turn from north and the device faces north, the
  // arrow turns a quarter; once the device faces the place, the difference is 0.
  heading->setTransform(ui::AffineTransform::rotation(bearing - deviceHeading));
}

std::optional<double>
ORVDiscoveryModeTopPlacesTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  return indexPath.section == kPlacesSection ? kPlaceRowHeight : kPartnerRowHeight;
}

std::optional<double>
ORVDiscoveryModeTopPlacesTableViewController::tableViewHeightForHeaderInSection(ui::TableView&,
                                                                                int) {
  // Zero height keeps the three sections together as one continuous list.
  return 0;
}

void ORVDiscoveryModeTopPlacesTableViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView& tableView, ui::TableViewCell&, const ui::IndexPath& indexPath) {
  // Further pages are fetched as rows near the end come into view. The flag stops a nested call
  // from starting a second load while one is under way.
  if (indexPath.section != kPlacesSection || loadingInProgress_ || !topPlaces_) return;
  const auto result = topPlaces_->mapObjectFactoryObj();
  if (!result) return;
  // With 100 places loaded and a margin of 25 the limit is 75, so row 76 is the first that asks
  // for more.
  const std::uint64_t loaded = result->mapObjects().size();
  // Unsigned on purpose: while fewer than 25 places are loaded the
  // difference wraps round and no row asks for a further page.
  if (!(static_cast<std::uint64_t>(indexPath.row) > loaded - kPagingMargin)) return;
  // Once the last page has been read, scrolling to the end loads nothing further.
  if (result->lastPage() >= result->nbTotalPages()) return;
  // The load happens within this call on the main thread, so the flag covers just the time until
  // it returns.
  loadingInProgress_ = true;
  lastPageLoaded_ = result->lastPage();
  topPlaces_->loadMapObjectsAtPage(lastPageLoaded_);
  loadingInProgress_ = false;
  // The reload is posted instead of done here, because the table is in the middle of displaying a
  // cell. The weak pointer covers a table that is gone by the time the task runs.
  std::weak_ptr<ui::TableView> table = tableView.self<ui::TableView>();
  base::RunLoop::main().post([table] {
    if (auto t = table.lock()) t->reloadData();
  });
}

// --- Distances and arrows ------------------------------------------------------------------

void ORVDiscoveryModeTopPlacesTableViewController::locationDidUpdate() {
  // Cells are refreshed only while the screen is in a window. Otherwise the flag makes
  // viewWillAppear() do the work once, however many notifications arrived meanwhile.
  if (isViewLoaded() && view()->window()) {
    reloadDueToLocationUpdate();
  } else {
    needsLocationUpdate_ = true;
  }
}

void ORVDiscoveryModeTopPlacesTableViewController::headingDidUpdate() {
  if (isViewLoaded() && view()->window()) {
    reloadDueToHeadingUpdate();
  } else {
    // As for distances: the arrows turn at the next appearance.
    needsHeadingUpdate_ = true;
  }
}

void ORVDiscoveryModeTopPlacesTableViewController::reloadDueToLocationUpdate() {
  const double now = base::clock().now();
  if (now - lastDistanceRefresh() < kDistanceRefreshInterval) return;
  // The time is noted before the checks below, so an attempt that finds no places or an unchanged
  // position also starts a new interval.
  lastDistanceRefresh() = now;
  const auto result = topPlaces_ ? topPlaces_->mapObjectFactoryObj() : nullptr;
  if (!result || result->mapObjects().empty() || !result->mapObjects().back()) return;
  const auto position = topPlacesPosition();
  const auto same = [](const std::optional<device::Location>& a,
                       const std::optional<device::Location>& b) {
    // Two missing positions count as equal, but gaining or losing a position counts as a change.
    // Losing it therefore triggers a refresh that clears the arrows.
    if (!a || !b) return !a && !b;
    return a->coordinate.latitude == b->coordinate.latitude &&
           a->coordinate.longitude == b->coordinate.longitude;
  };
  if (same(position, lastLocation_)) return;
  lastLocation_ = position;
  refreshDirectionArrowAnDistanceForVisibleRows();
}

void ORVDiscoveryModeTopPlacesTableViewController::refreshDirectionArrowAnDistanceForVisibleRows() {
  const auto table = tableView();
  if (!table) return;
  // Updates the cells in place instead of reloading the table, so scrolling and cell reuse are not
  // disturbed.
  const auto loaded = mapObjects().size();
  // One position is read for the whole pass, so the distances in the visible rows are measured
  // from the same point.
  const auto position = topPlacesPosition();
  const bool compass = topPlacesHeadingAvailable();
  for (const auto& visible : table->visibleCells()) {
    const auto indexPath = table->indexPathForCell(*visible);
    if (!indexPath || indexPath->row < 0 || static_cast<std::size_t>(indexPath->row) >= loaded) {
      // A cell without an index path or with a row beyond the loaded places ends the pass; later
      // cells are left for the next refresh. The row is compared without regard to its section, so
      // the partner rows pass this test as soon as one place is loaded.
      break;
    }
    auto* cell = dynamic_cast<ORVDiscoveryModeTopPlacesMapObjectCell*>(visible.get());
    // The hotels and tours cells end up here: they have neither a distance nor an arrow.
    if (!cell) continue;
    if (compass) setDirectionArrowForTopPlacesCell(*cell, *indexPath);
    if (const auto place = placeAtRow(indexPath->row); place && cell->distanceLabel()) {
      cell->distanceLabel()->setText(
          place->getDistanceFormattedFromLocation(position).value_or(""));
    }
  }
}

void ORVDiscoveryModeTopPlacesTableViewController::reloadDueToHeadingUpdate() {
  const double now = base::clock().now();
  // Arrows have their own interval and their own time, so a location refresh does not delay them.
  // Unlike the location path, there is no comparison with the previous heading.
  if (now - lastArrowRefresh() < kArrowRefreshInterval) return;
  lastArrowRefresh() = now;
  const auto table = tableView();
  if (!table) return;
  const auto loaded = mapObjects().size();
  for (const auto& visible : table->visibleCells()) {
    const auto indexPath = table->indexPathForCell(*visible);
    if (!indexPath || indexPath->row < 0 || static_cast<std::size_t>(indexPath->row) >= loaded) {
      break;
    }
    if (auto* cell = dynamic_cast<ORVDiscoveryModeTopPlacesMapObjectCell*>(visible.get())) {
      setDirectionArrowForTopPlacesCell(*cell, *indexPath);
    }
  }
}

// --- Navigation bar and header ---------------------------------------------------------------

void ORVDiscoveryModeTopPlacesTableViewController::setBarLook(bool transparent, bool animated) {
  auto* navigation = navigationController();
  const auto bar = navigation ? navigation->navigationBar() : nullptr;
  if (!bar) return;
  // The bar is captured by reference, so the change has to run during this call, as it does on
  // both paths below. Image, title, tint and translucency change together, because white text
  // needs the photo behind it and dark text needs the solid bar.
  const auto change = [this, &bar, transparent] {
    bar->setBackgroundImageForBarMetrics(
        transparent ? transparentBarBackground_ : regularBarBackground_, ui::BarMetrics::Default);
    bar->setShadowImage(transparent ? transparentBarShadow_ : ui::Image{});
    auto attributes = bar->titleTextAttributes();
    attributes.foregroundColor = transparent ? ui::Color::white(1) : solidBarInk();
    bar->setTitleTextAttributes(attributes);
    bar->setTintColor(transparent ? ui::Color::white(1) : solidBarInk());
    bar->setTranslucent(transparent);
  };
  if (animated) {
    // The fade on the layer covers the swap of the background images, and runs for the same half
    // second as the view animation that applies the change.
    ui::LayerAnimation fade;
    fade.kind = ui::LayerAnimation::Kind::Transition;
    fade.transitionType = "fade";
    fade.duration = 0.5;
    bar->layer().addAnimation(fade, "fade");
    ui::View::animateWithDurationAnimations(0.5, change);
  } else {
    change();
  }
  // Must follow the bar's real look on both paths, because customizeNavigationBarAnimated()
  // decides from it whether there is something to change.
  isBarTransparent_ = transparent;
}

void ORVDiscoveryModeTopPlacesTableViewController::customizeNavigationBarAnimated(bool animated) {
  if (ui::isPad()) return;
  const auto table = tableView();
  if (!table) return;
  const double y = table->contentOffset().y;
  // The bar is touched only when the offset is on the other side of the limit from its present
  // look. This can therefore be called for each scroll step without restarting the fade.
  if (y < kSolidBarOffset && !isBarTransparent_) {
    setBarLook(true, animated);
  } else if (y >= kSolidBarOffset && isBarTransparent_) {
    setBarLook(false, animated);
  }
}

void ORVDiscoveryModeTopPlacesTableViewController::setNavigationBarToSolid() {
  if (ui::isPad()) return;
  auto* navigation = navigationController();
  const auto bar = navigation ? navigation->navigationBar() : nullptr;
  if (!bar) return;
  // A fade still running from scrolling is cut off, so that the next screen starts with the
  // finished solid bar.
  bar->layer().removeAllAnimations();
  bar->setBackgroundImageForBarMetrics(regularBarBackground_, ui::BarMetrics::Default);
  bar->setShadowImage(regularBarBackground_);
  bar->setTranslucent(false);
  auto attributes = bar->titleTextAttributes();
  attributes.foregroundColor = solidBarInk();
  bar->setTitleTextAttributes(attributes);
  bar->setTintColor(solidBarInk());
  // Recording the solid look is what lets viewWillAppear() make the bar transparent again when the
  // user returns near the top of the list.
  isBarTransparent_ = false;
}

void ORVDiscoveryModeTopPlacesTableViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  const auto table = tableView();
  if (!table || &scrollView != table.get()) return;
  auto* navigation = navigationController();
  // The bar belongs to the navigation controller. If the list is still moving after another screen
  // was pushed, it must not restyle the bar under that screen.
  if (!navigation || navigation->visibleViewController().get() != this) return;
  // Negative while the list is pulled down past its top. At -40 the photo becomes 40 higher than
  // its resting height; at +40 the minimum is 0 and the height stays unchanged.
  const double d = scrollView.contentOffset().y - originalContentOffsetY_;
  // Pulled down the photo grows by the pull; otherwise it has its own height.
  headerContentViewHeight_ = originalHeaderHeight_ - std::min(d, 0.0);
  layoutHeader();
  customizeNavigationBarAnimated(true);
}

void ORVDiscoveryModeTopPlacesTableViewController::layoutHeader() {
  if (!header_.headerContentView || !header_.tableHeaderView) return;
  // The photo's bottom edge stays on the header's bottom edge and the extra height goes upwards.
  // For a header as high as the resting photo, a pull of 40 gives a top of -40, which fills the
  // gap above the list.
  const ui::Rect bounds = header_.tableHeaderView->bounds();
  header_.headerContentView->setFrame(
      {0, bounds.height - headerContentViewHeight_, bounds.width, headerContentViewHeight_});
  header_.headerContentView->layoutIfNeeded();
}

// --- Selections -------------------------------------------------------------------------------

void ORVDiscoveryModeTopPlacesTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // Done before the row is handled, because the screen that may be pushed shares this bar and
  // would otherwise inherit the transparent look.
  setNavigationBarToSolid();
  switch (indexPath.section) {
    case kHotelsSection: {
      const auto node = hotelsNode();
      if (!node) return;
      // The places list may still be loading when the row is tapped; activeMap_ is the map it is
      // being loaded for.
      const auto map = topPlaces_ ? topPlaces_->guideStructureMap() : activeMap_;
      auto screen = ORVGuideScreenFactory::current()->hotelSearchScreen(node, map);
      auto* navigation = navigationController();
      if (!screen || !navigation) {
        base::logInfo(kTopPlacesLog) << "the hotel search is not available in this build";
        // Nothing is pushed in this case, so the row must not stay highlighted.
        tableView.deselectRowAtIndexPathAnimated(indexPath, true);
        return;
      }
      // Its Done closes Top Places with it, through the same map screen.
      if (const auto list = std::dynamic_pointer_cast<ORVRootTableViewController>(screen)) {
        list->setMapViewPresentationDelegate(mapViewPresentationDelegate_);
      }
      navigation->pushViewControllerAnimated(screen, true);
      return;
    }
    case kToursSection: {
      // The page is opened only when there is a connection, but the tap is tracked either way
      // along with the connection status.
      const bool online = ORVHubSyncPolicyController::sharedInstance()->is3GOrWifiAvailable();
      if (online) {
        showGetYourGuidePage();
      } else {
        auto alert = std::make_shared<ui::AlertView>(
            ORVLocalization::localizedString("No internet connection. Please connect with the "
                                             "internet to search for tours and activities"),
            "", std::weak_ptr<ui::AlertViewDelegate>(), ORVLocalization::localizedString("Ok"));
        alert->show();
      }
      trackAtMapCentre("tap: get your guide cell in top places screen",
                       {{"Orvane mapID", activeMap_ ? activeMap_->mapId() : 0},
                        {"Connection status", online ? "Online" : "Offline"}});
      tableView.deselectRowAtIndexPathAnimated(indexPath, true);
      return;
    }
    case kPlacesSection: {
      const auto place = placeAtRow(indexPath.row);
      if (!place) return;
      showMapObjectDetailView(place);
      // The detail screen opens first and does not depend on the usage record; if no record can be
      // made the tap is simply not recorded. The list position is the row number, counted from 0.
      if (auto record = ORVDataCollectionMapObject::initWithMapObject(*place)) {
        record->setListPosition(indexPath.row);
        record->setType(kTopPlacesUsageRecordType);
        ORVGuideScreenFactory::current()->persistUsageRecord(record);
      }
      return;
    }
    default:
      return;
  }
}

void ORVDiscoveryModeTopPlacesTableViewController::showGetYourGuidePage() {
  // There is no address without an active map, or when the partner's helper gives none for it. In
  // both cases the tap ends with a log entry and no screen.
  const auto url = activeMap_ ? ORVGetYourGuideUtil::current()->gygURLForMapWithReferringViewIdent(
                                    *activeMap_, "topplaces")
                              : std::nullopt;
  if (!url) {
    base::logInfo(kTopPlacesLog) << "the tours partner's page is not available for this map";
    return;
  }
  if (ui::isPad()) {
    // A tablet hands the page to the system, while a phone pushes a browser screen onto this
    // navigation stack.
    ui::Application::sharedApplication().openURL(*url);
    return;
  }
  auto* navigation = navigationController();
  if (!navigation) return;
  auto browser = ORVWebBrowserViewController::webBrowserForURITitle(
      *url, ORVLocalization::localizedString("Tours & Activities"));
  navigation->pushViewControllerAnimated(browser, true);
}

void ORVDiscoveryModeTopPlacesTableViewController::showMapObjectDetailView(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  auto* navigation = navigationController();
  if (!place || !navigation) return;
  auto screen = std::make_shared<ORVMapEntryViewController>(
      ORVMapEntryViewController::kNibName, place, std::weak_ptr<ORVMapTiledScrollView>());
  const auto delegate = mapViewPresentationDelegate();
  // The popover role is passed on only if the presenter is the map screen. Other presenters still
  // receive the presentation role below.
  if (std::dynamic_pointer_cast<ORVMapScreen>(delegate)) {
    screen->setPopoverAndWikiViewDelegate(
        std::dynamic_pointer_cast<ORVPopoverAndWikiViewDelegate>(delegate));
  }
  screen->setMapViewPresentationDelegate(delegate);
  screen->setHidesBottomBarWhenPushed(true);
  navigation->pushViewControllerAnimated(screen, true);
}

// --- Leaving ------------------------------------------------------------------------------------

void ORVDiscoveryModeTopPlacesTableViewController::done() {
  // The screen does not dismiss itself: whoever presented it knows the presentation in use.
  // Without a delegate the button has no effect.
  if (const auto delegate = mapViewPresentationDelegate()) {
    delegate->dismissViewControllerUsingCurrentPresentationContextWithAnimation(*this, true);
  }
}

void ORVDiscoveryModeTopPlacesTableViewController::discoverTapped() {
  // The two devices take different routes: a phone follows the segue, which passes through
  // prepareForSegueSender(), while a tablet builds the discovery mode itself.
  if (!showDiscoveryMode_) return;
  if (ui::isPad()) {
    presentDiscoveryMode();
  } else {
    performSegueWithIdentifierSender(kDiscoverySegue, this);
  }
}

void ORVDiscoveryModeTopPlacesTableViewController::prepareForSegueSender(ui::StoryboardSegue& segue,
                                                                         ui::Object* sender) {
  ORVUITableViewController::prepareForSegueSender(segue, sender);
  // Applies to every segue from here, not just the discovery one, since the destination may show
  // the same bar.
  setNavigationBarToSolid();
  if (segue.identifier() != kDiscoverySegue) return;
  auto destination = segue.destinationViewController();
  // On a tablet the destination may be a navigation controller, so the container is looked for as
  // its first screen. An empty stack gives null, and the cast below then finds nothing to set up.
  if (ui::isPad()) {
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(destination)) {
      const auto stack = navigation->viewControllers();
      destination = stack.empty() ? nullptr : stack.front();
      ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(true, true);
    }
  }
  if (auto container =
          std::dynamic_pointer_cast<ORVDiscoveryModeContainerViewController>(destination)) {
    // The container gets its delegate and places before it is shown. presentDiscoveryMode() has to
    // do the same by hand, because no segue runs there.
    container->setMapViewPresentationDelegate(mapViewPresentationDelegate_);
    container->setDiscoveryModeObjects(discoveryModeObjects_);
  }
}

void ORVDiscoveryModeTopPlacesTableViewController::presentDiscoveryMode() {
  if (!ui::isPad() || !showDiscoveryMode_) return;
  auto board = storyboard();
  // A screen that was not created from a storyboard has none of its own, so the tablet one is
  // loaded by name.
  if (!board) board = ui::Storyboard::storyboardWithName(ORVDiscoveryStoryboards::kTabletName);
  if (!board) return;
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(
      board->instantiateViewControllerWithIdentifier(
          ORVDiscoveryStoryboards::kNavControllerIdentifier));
  if (!navigation) return;
  const auto stack = navigation->viewControllers();
  if (auto container =
          stack.empty()
              ? nullptr
              : std::dynamic_pointer_cast<ORVDiscoveryModeContainerViewController>(stack.front())) {
    container->setMapViewPresentationDelegate(mapViewPresentationDelegate_);
    container->setDiscoveryModeObjects(discoveryModeObjects_);
  }
  const auto delegate = mapViewPresentationDelegate();
  auto mapScreen = std::dynamic_pointer_cast<ui::ViewController>(delegate);
  // Checked before anything is dismissed: without a map screen to present from, closing this
  // screen would leave the user with neither of the two.
  if (!mapScreen || !std::dynamic_pointer_cast<ORVMapScreen>(delegate)) return;
  // This screen (the map screen's popover) goes first; the map screen then
  // presents the discovery mode over the whole screen.
  std::weak_ptr<ui::ViewController> weakMap = mapScreen;
  // The presentation waits for the dismissal to finish. The closure holds the new navigation
  // controller strongly, as nothing else here keeps it alive until then, but the map screen
  // weakly, so nothing is presented if it has gone.
  dismissViewControllerAnimatedCompletion(true, [weakMap, navigation] {
    if (auto map = weakMap.lock()) map->presentViewControllerAnimatedCompletion(navigation, true);
  });
}
