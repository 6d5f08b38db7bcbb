/*
 * Shows one map's details in a grouped table and lets the user download, update or delete the map,
 * switch its articles on or off and follow recommended users. Two records drive it: the catalogue
 * entry and, once the map is installed, the local record, which wins where both exist.
 * setupSections turns these and the user list into section numbers that the table methods compare
 * against, so it must run after either changes and before the table reloads. Switch and delete
 * actions pass through an action sheet whose tag selects the work done on dismissal. Downloads run
 * in a lazily made download controller that reports back through delegate methods, and these
 * refresh the presenting list and close the screen.
 */
#include "store/ORVMapDetailTableViewController.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "accounts/screens/ORVAuthenticatedUserTableViewCell.h"
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/lists/ORVMapManager.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapFiles.h"
#include "catalogue/model/ORVTileCacheCleaner.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/screen/ORVMapViewControllerWithMapChooser.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/navigation/ORVDrawerNavigationItem.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/ServiceSlot.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "store/ORVMapDetailLayouts.h"
#include "store/ORVMapListSideMenu.h"
#include "store/ORVRootMapsTableViewController.h"
#include "store/ORVStoreServices.h"
#include "store/ORVStoreText.h"

namespace {

constexpr const char* kMapDetailLog = "store";
// Name of the notification that viewDidLoad observes; its arrival makes the screen read the
// recommended users again.
constexpr const char* kDetailRecUserNotification = "recUser";
constexpr double kDetailFontSize = 14;
constexpr double kDetailDownloadHeaderHeight = 30;
constexpr double kDetailSectionHeaderHeight = 25;
constexpr double kDetailUsersHeaderLabelHeight = 20;
constexpr double kDetailFooterX = 15;
constexpr double kDetailFooterTop = 11;
constexpr double kDetailFooterBottom = 20;
// Text width used to compute the articles footer's height. It equals the footer label's width in a
// view 320 wide: 320 - 2 * 15 = 290.
constexpr double kDetailFooterMeasureWidth = 290;
constexpr double kDetailFollowAnimationSeconds = 1.0;

std::string detailLocalized(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// The localised format with the number in place of its first "%i".
std::string detailFillNumber(const std::string& key, std::int64_t number) {
  std::string text = detailLocalized(key);
  // Translations may use either placeholder, so "%d" is tried when "%i" is absent. Both are two
  // characters long, which is why two are replaced: "contains %i Articles" with 12 gives "contains
  // 12 Articles". A text with neither comes back unchanged.
  auto at = text.find("%i");
  if (at == std::string::npos) at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return text;
}

// Upper-cases through ICU rather than byte by byte, so accented and non-Latin letters work and the
// locale's rules apply. The result can differ in length from the input, as "ß" becomes "SS".
std::string detailUpper(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  unicode.toUpper(icu::Locale::getDefault());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

// The date in the current locale's short date and short time styles.
std::string detailShortDateTime(double secondsSince1970) {
  // ICU hands over ownership of the format, hence the unique_ptr, and may return null when it has
  // no data for the locale. In that case the date is written in UTC with a fixed pattern instead.
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::kShort, icu::DateFormat::kShort, icu::Locale::getDefault()));
  if (!format) return base::dates::formatUtc(secondsSince1970, "%Y-%m-%d %H:%M");
  icu::UnicodeString text;
  // ICU dates count milliseconds since 1970, while the map stores seconds.
  format->format(secondsSince1970 * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// "state, country" or the country alone.
std::string detailPlaceOfMap(const ORVMap& map) {
  if (map.state()) {
    return ORVStoreText::stateAndCountry(map.stateNameLocalized().value_or(""),
                                         map.countryNameLocalized().value_or(""));
  }
  return map.countryNameLocalized().value_or("");
}

std::shared_ptr<ui::Label> detailGrayLabel(const ui::Rect& frame, const std::string& text,
                                           ui::TextAlignment alignment) {
  auto label = std::make_shared<ui::Label>();
  label->setFrame(frame);
  label->setText(text);
  label->setFont(ui::Font::system(kDetailFontSize));
  label->setTextColor(ui::Color::white(0.5));
  label->setBackgroundColor(ui::Color::clear());
  label->setTextAlignment(alignment);
  return label;
}

// Walks the whole view tree below the given view, since the labels of a cell can sit at any depth
// inside its content.
void setAllLabelsGray(ui::View& view) {
  if (auto* label = dynamic_cast<ui::Label*>(&view)) label->setTextColor(ui::Color::white(0.5));
  for (const auto& child : view.subviews()) setAllLabelsGray(*child);
}

base::ServiceSlot<ORVMapDetailServices>& installedDetailServices() {
  // A function-local static is built on first use, so the slot is ready even when services are
  // installed during the start of the program.
  static base::ServiceSlot<ORVMapDetailServices> services;
  return services;
}

}  // namespace

// --- Services -----------------------------------------------------------------------------------

ORVMapDetailServices ORVMapDetailServices::current() {
  // Works on a copy and fills just the functions that were left empty. A caller may therefore
  // install a single replacement, say loadRecommendedUsers, and still get the hub and analytics
  // defaults for the others; the installed set itself stays as it was given.
  ORVMapDetailServices services = installedDetailServices().get();
  if (!services.loadRecommendedUsers) {
    services.loadRecommendedUsers = [](std::int64_t mapId) {
      ORVHubObjectController::sharedInstance()->recommendedDynamicUsersOfMap(mapId);
    };
  }
  if (!services.recommendUsersForMap) {
    services.recommendUsersForMap = [](std::int64_t mapId) {
      return ORVHubObjectController::recommendUsersForMap(mapId);
    };
  }
  if (!services.manualAsyncWithHub) {
    services.manualAsyncWithHub = [] { ORVHubSyncPolicyController::manualAsyncWithHub(); };
  }
  if (!services.trackEvent) {
    services.trackEvent = [](const std::string& name) {
      ORVAnalytics::sharedInstance()->trackEventProperties(name, nullptr);
    };
  }
  return services;
}

void ORVMapDetailServices::install(ORVMapDetailServices services) {
  installedDetailServices().install(std::move(services));
}

void ORVMapDetailServices::reset() {
  installedDetailServices().reset();
}

// --- Creation -----------------------------------------------------------------------------------

ORVMapDetailTableViewController::ORVMapDetailTableViewController(std::string nibName)
    : ORVUITableViewController(ui::TableViewStyle::Grouped, std::move(nibName)) {
  // The layout has to be known by name before the view is loaded from it, so it is registered
  // here, ahead of any access to view().
  ORVMapDetailLayouts::registerLayoutsOnce();
}

ORVMapDetailTableViewController::~ORVMapDetailTableViewController() {
  // The observer token goes first, so no notification is delivered to a screen being torn down.
  // The member dlController_ is tested directly because dlController() would create a controller,
  // and load the view, in the middle of destruction.
  recUserToken_ = {};
  if (dlController_) dlController_->setDelegate({});
}

// Builds the screen from a request. The installed map may be passed as the very same object as the
// catalogue entry; then it is swapped for the record with the same id from the local maps list.
std::shared_ptr<ORVMapDetailTableViewController> ORVMapDetailTableViewController::create(
    const ORVMapDetailRequest& request) {
  auto detail = std::make_shared<ORVMapDetailTableViewController>();
  detail->setDelegate(request.delegate);
  detail->setMapViewPresentationDelegate(request.mapViewPresentationDelegate);
  detail->setOnServerMap(request.onServerMap);
  std::shared_ptr<ORVMap> installed = request.downloadedMap;
  // This compares pointers, not ids: a separate object passed as downloadedMap is taken to be the
  // local record already and is used untouched.
  if (installed && installed == request.onServerMap) {
    // The catalogue entry knows only that the map is installed; the record
    // of the local maps list carries the articles flag and the download date.
    ORVMapManager manager;
    manager.reloadDLMapsDataFromDB();
    const auto& maps = manager.mapsArray();
    const auto found = std::find_if(maps.begin(), maps.end(), [&](const auto& map) {
      return map && map->mapId() == installed->mapId();
    });
    if (found != maps.end()) {
      auto record = *found;
      // The local record takes over the outdated mark of the catalogue entry, because the button
      // text picks "Update" or "Redownload" from downloadedMap_. Without this an old map would be
      // offered as a plain repeat download.
      record->setAlreadyDownloaded(true);
      record->setOutdated(installed->outdated());
      installed = record;
    } else {
      // The catalogue entry stays in use as the installed map here, so the screen still offers to
      // update or delete it.
      base::logInfo(kMapDetailLog)
          << "map " << installed->mapId() << " is marked installed but not in the local maps list";
    }
  }
  detail->setDownloadedMap(std::move(installed));
  return detail;
}

// Null when no presentation delegate is set or when it is another kind of object, such as the side
// menu; callers must test the result.
std::shared_ptr<ORVMapViewControllerWithMapChooser>
ORVMapDetailTableViewController::mapViewControllerDelegate() const {
  return std::dynamic_pointer_cast<ORVMapViewControllerWithMapChooser>(
      mapViewPresentationDelegate());
}

// Made on first use because it needs the loaded view. It gets a weak reference to this screen as
// its delegate, so the two do not keep each other alive.
const std::shared_ptr<ORVDownloadController>& ORVMapDetailTableViewController::dlController() {
  if (!dlController_) {
    dlController_ = ORVDownloadController::create(view());
    dlController_->setDelegate(weakSelf<ORVDownloadControllerDelegate>());
  }
  return dlController_;
}

void ORVMapDetailTableViewController::setOutlets(Outlets outlets) {
  outlets_ = std::move(outlets);
}

// The local record comes first, and the result is null when the screen was given neither map.
std::shared_ptr<ORVMap> ORVMapDetailTableViewController::shownMap() const {
  return downloadedMap_ ? downloadedMap_ : onServerMap_;
}

// --- Screen -------------------------------------------------------------------------------------

void ORVMapDetailTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  auto* navigation = navigationController();
  // A phone screen that is alone in its navigation stack has no back button to leave by, so it
  // gets the drawer's menu button. The tokens are kept in a member so that the set-up lasts as
  // long as the screen.
  if (!ui::isPad() && navigation && navigation->viewControllers().size() == 1) {
    menuButtonTokens_ =
        ORVDrawerNavigationItem::configureMenuNavigationItem(self<ui::ViewController>());
  }
  setTitle(detailLocalized("Info"));

  const std::weak_ptr<ORVMapDetailTableViewController> weak =
      weakSelf<ORVMapDetailTableViewController>();
  // The observer is added before the load below starts, so a quick answer is not missed. It holds
  // the screen weakly, and the callback does nothing once the screen is gone.
  recUserToken_ = base::NotificationCenter::defaultCenter().addObserver(
      kDetailRecUserNotification, nullptr, [weak](const base::Notification&) {
        if (auto screen = weak.lock()) screen->reloadViewDataOnUIThread();
      });
  if (ORVStoreServices::current().hubEnabled()) loadRecommendedUserFromServer();

  imageDownloadService_ = ORVTableLazyLoadService::initServiceWithoutScrolling(
      tableView(), weakSelf<ORVLazyImageDownloadDelegate>());

  if (outlets_.mapIconImageView)
    outlets_.mapIconImageView->setImage(ui::imageNamed("map_icon_large"));
  if (outlets_.downloadWikipedia) {
    outlets_.downloadWikipedia->addTargetActionForControlEvents(
        ui::makeAction(self<ORVMapDetailTableViewController>(),
                       &ORVMapDetailTableViewController::downloadWikipediaValueChanged,
                       "downloadWikipediaValueChanged:"),
        ui::kControlEventValueChanged);
    // With no articles to offer, the switch is turned off and disabled, so it can neither add a
    // size to the button text nor open a sheet.
    if (wikiPlusShouldBeEnabled()) {
      initWikipediaDownloadSwitchSetting();
    } else {
      outlets_.downloadWikipedia->setOn(false);
      outlets_.downloadWikipedia->setEnabled(false);
    }
  }
  if (const auto map = shownMap()) {
    if (outlets_.mapTitleLabel) outlets_.mapTitleLabel->setText(map->name_localized().value_or(""));
    if (outlets_.mapSubtitleLabel) outlets_.mapSubtitleLabel->setText(detailPlaceOfMap(*map));
  }
  // Must come last of the data set-up but before the table asks for its sections, as the counts
  // and indexes are stored, not computed on demand.
  setupSections();
}

void ORVMapDetailTableViewController::viewDidUnload() {
  // Drops the references into the unloaded view. The rest of the class tests each outlet for null
  // before using it, and new code must do the same.
  outlets_ = {};
  ORVUITableViewController::viewDidUnload();
}

std::optional<std::string> ORVMapDetailTableViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

unsigned ORVMapDetailTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

// Answers the same question as supportedInterfaceOrientations for a single orientation; the two
// must agree if another orientation is ever allowed.
bool ORVMapDetailTableViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return orientation == ui::InterfaceOrientation::Portrait;
}

// Computes the layout from the user list, the hub setting and downloadedMap_. The button and
// articles sections are always counted. An installed map with users has 4 sections, with users at
// 2 and delete at 3; without users delete moves up to 2 and the count is 4 - 1 = 3; with neither
// it is 2. kAbsentSection must never equal a real index, because the table methods compare against
// it directly.
void ORVMapDetailTableViewController::setupSections() {
  const bool users = !recommendedUsers_.empty() && ORVStoreServices::current().hubEnabled();
  recommendedUsersSection_ = users ? 2 : kAbsentSection;
  deleteMapSection_ = downloadedMap_ ? (users ? 3 : 2) : kAbsentSection;
  numberOfSections_ = 4 - (users ? 0 : 1) - (downloadedMap_ ? 0 : 1);
}

// --- Texts and the articles switch --------------------------------------------------------------

std::string ORVMapDetailTableViewController::downloadSizeFormatter(double megabytes) {
  return ORVStoreText::downloadSize(megabytes);
}

// Gives the verb and the size to fetch. The size comes from the catalogue entry, 0 without one,
// and includes the articles while the switch is on: a map of 120 with articles of 30 shows 150, or
// 120 with the switch off. An installed map reads "Update" when outdated and "Redownload"
// otherwise.
std::string ORVMapDetailTableViewController::downloadOrUpdateButtonText() const {
  double size = onServerMap_ ? onServerMap_->size() : 0;
  if (onServerMap_ && outlets_.downloadWikipedia && outlets_.downloadWikipedia->isOn()) {
    size += onServerMap_->wikipediaSize();
  }
  const char* verb = !downloadedMap_              ? "Download"
                     : downloadedMap_->outdated() ? "Update"
                                                  : "Redownload";
  return ORVStoreText::format(
      "%@ (%@ %@)", {detailLocalized(verb), downloadSizeFormatter(size), detailLocalized("MB")});
}

void ORVMapDetailTableViewController::reloadButton() {
  if (!isViewLoaded()) return;
  // The table has no cell for a row that is not on screen. Nothing is lost then, as the text is
  // composed afresh when the cell is next built.
  if (auto cell = tableView()->cellForRowAtIndexPath({downloadButtonSection(), 0})) {
    cell->textLabel()->setText(downloadOrUpdateButtonText());
  }
}

// Sets the switch from stored state: the installed map's own flag, or for a map not yet installed
// the user's last choice, which is one default shared by all such maps. It also serves to undo a
// switch position that led to no download.
void ORVMapDetailTableViewController::initWikipediaDownloadSwitchSetting() {
  if (!outlets_.downloadWikipedia) return;
  if (downloadedMap_) {
    outlets_.downloadWikipedia->setOn(downloadedMap_->isWikipediaDownloaded());
  } else {
    outlets_.downloadWikipedia->setOn(
        base::UserDefaults::standard().boolForKey(kWikiSwitchDefaultKey));
  }
}

// Finds the number and size of the articles to display. Files on the device win; the catalogue's
// figures are used when the map is not installed or its folder holds no articles. Nothing is
// cached, so a call for an installed map reads the folder again and reflects a finished download
// or deletion.
ORVMapDetailTableViewController::ArticlesShown ORVMapDetailTableViewController::articlesShown()
    const {
  ArticlesShown shown;
  if (downloadedMap_) {
    const std::string set =
        base::files::join(ORVMap::wikiDirectoryPath(), downloadedMap_->getWikipediaDirectory());
    std::uint64_t bytes = 0;
    for (const auto& name : base::files::listDirectory(set)) {
      // Counts names that end in ".html" and have something before it: "a.html" has 6 characters
      // and passes, while ".html" alone has 5 and is skipped. Images and other files add neither
      // to the count nor to the size.
      if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".html") != 0) continue;
      ++shown.count;
      // A file whose size cannot be read still counts as an article but adds no bytes.
      bytes += base::files::fileSize(base::files::join(set, name)).value_or(0);
    }
    if (shown.count > 0) {
      // Bytes become megabytes of 1024 * 1024, so 3145728 bytes give 3.0. The early return keeps
      // the catalogue's figures from replacing the real ones.
      shown.megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
      return shown;
    }
  }
  if (onServerMap_ && onServerMap_->wikipediaSize() > 0) {
    shown.count = onServerMap_->wikipediaCount();
    shown.megabytes = onServerMap_->wikipediaSize();
  }
  return shown;
}

// Tests the size rather than the count, so a set of articles with a total size of zero is treated
// as not available.
bool ORVMapDetailTableViewController::wikiPlusShouldBeEnabled() const {
  return articlesShown().megabytes > 0;
}

std::string ORVMapDetailTableViewController::wikiDownloadSizeString() const {
  return downloadSizeFormatter(articlesShown().megabytes);
}

// For an installed map the switch merely asks: the flag and files change after the sheet is
// confirmed, and no sheet appears when the switch already matches the flag. For a map not yet
// installed the position is saved as the default and takes effect with the next download.
void ORVMapDetailTableViewController::downloadWikipediaValueChanged(ui::Object*) {
  if (!outlets_.downloadWikipedia) return;
  const bool on = outlets_.downloadWikipedia->isOn();
  if (downloadedMap_) {
    const std::string name = downloadedMap_->name_localized().value_or("");
    if (on && !downloadedMap_->isWikipediaDownloaded()) {
      createActionSheetWithMessageAndDestructiveButtonTitleTag(
          ORVStoreText::format(
              detailLocalized("Do you want to download the Articles for %@ (%@ MB)?"),
              {name, wikiDownloadSizeString()}),
          detailLocalized("Download"), kDownloadArticlesSheetTag);
    } else if (!on && downloadedMap_->isWikipediaDownloaded()) {
      createActionSheetWithMessageAndDestructiveButtonTitleTag(
          ORVStoreText::format(detailLocalized("Do you want to delete the Articles for %@?"),
                               {name}),
          detailLocalized("Delete"), kDeleteArticlesSheetTag);
    }
  } else {
    base::UserDefaults::standard().setBool(kWikiSwitchDefaultKey, on);
  }
  // The switch position is part of the size on the button, so the text is refreshed even while a
  // sheet is still waiting for an answer.
  reloadButton();
}

// The tag is the sheet's sole link to its purpose; actionSheetDidDismissWithButtonIndex reads it
// back to choose the action, so each new kind of sheet needs its own tag. The sheet refers to this
// screen weakly.
void ORVMapDetailTableViewController::createActionSheetWithMessageAndDestructiveButtonTitleTag(
    const std::string& message, const std::string& destructive, int tag) {
  auto sheet = std::make_shared<ui::ActionSheet>(message, weakSelf<ui::ActionSheetDelegate>(),
                                                 detailLocalized("Cancel"), destructive,
                                                 std::vector<std::string>{});
  sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackOpaque);
  sheet->setTag(tag);
  sheet->showInView(*view());
}

void ORVMapDetailTableViewController::actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet,
                                                                           int buttonIndex) {
  const int tag = sheet.tag();
  if (buttonIndex == sheet.destructiveButtonIndex()) {
    // Each branch tests downloadedMap_ again, since the map may have gone between showing the
    // sheet and dismissing it.
    if (tag == kDownloadArticlesSheetTag && downloadedMap_) {
      ORVMapDetailServices::current().manualAsyncWithHub();
      dlController()->startWikipediaDownloadForMap(downloadedMap_);
    } else if (tag == kDeleteArticlesSheetTag && downloadedMap_) {
      // The flag is cleared before the record is saved, so the local maps list no longer claims
      // the articles once their files are gone.
      downloadedMap_->setIsWikipediaDownloaded(false);
      ORVMapFiles::removeAllWikiPlusFiles(downloadedMap_->mapId());
      ORVMapsList::saveToLocaleMaps(*downloadedMap_);
    } else if (tag == kDeleteMapSheetTag && downloadedMap_) {
      deleteMap();
    }
    return;
  }
  // Cancelling puts the switch back to where it was before the tap: turned on, then cancelled, it
  // returns to off, and the button size follows. The sheet for deleting the map is left out
  // because the switch did not open it.
  if (buttonIndex == sheet.cancelButtonIndex() &&
      (tag == kDownloadArticlesSheetTag || tag == kDeleteArticlesSheetTag) &&
      outlets_.downloadWikipedia) {
    outlets_.downloadWikipedia->setOn(!outlets_.downloadWikipedia->isOn());
    reloadButton();
  }
}

// Removes the map from the local list and its tiles from the cache, turns this screen back into a
// download offer, closes it and lets the presenter show another map. Requires downloadedMap_ to be
// set, which the caller checks.
void ORVMapDetailTableViewController::deleteMap() {
  const auto map = downloadedMap_;
  ORVStoreServices::current().trackWebEvent("map_files", "delete_map", map->logDescription(), -1);
  ORVMapsList::deleteFromLocalMapsWithMapID(map->mapId());
  if (auto cleaner = ORVMap::tileCacheCleaner()) cleaner->cleanCacheForMap(*map);
  // Must precede the refresh below: with no local record the switch falls back to the saved
  // default, the delete section disappears and the button reads "Download".
  downloadedMap_.reset();
  // A screen that stays (the only one of its stack) now offers the map.
  if (isViewLoaded()) {
    initWikipediaDownloadSwitchSetting();
    setupSections();
    tableView()->reloadData();
  }
  const auto presentation = mapViewPresentationDelegate();
  if (presentation) presentation->resetMapTileCache();
  // Closing pops a pushed screen out of the drawer; keep both until the end.
  const auto keep = self<ORVMapDetailTableViewController>();
  ui::DrawerController* const drawerPointer = drawerController();
  const auto drawer = drawerPointer ? drawerPointer->self<ui::DrawerController>() : nullptr;
  closeAndRefreshDelegate();
  // Uses the drawer fetched before closing, because a popped screen may no longer find one.
  markGuidesListForReloadIn(drawer.get());
  if (auto mapScreen = std::dynamic_pointer_cast<ORVMapViewController>(presentation)) {
    // A new manager is loaded after the deletion, so its list no longer has the deleted map. The
    // map screen moves to the first map left; with none left it is not given another.
    ORVMapManager manager;
    manager.reloadDLMapsDataFromDB();
    if (manager.numberOfDownloadedfMaps() > 0) {
      if (auto first = manager.mapForIndex(0)) showMapOnMapScreen(*mapScreen, first);
    }
    return;
  }
  if (auto sideMenu = std::dynamic_pointer_cast<ORVMapListSideMenu>(presentation)) {
    // The drawer is opened first, so the menu is in view when it launches the next map.
    if (drawer) drawer->openDrawerSideAnimatedCompletion(ui::DrawerSide::Left, true);
    sideMenu->launchOtherMapAfterMapDeletion();
  }
}

// Switches the map screen to another map. The state is saved before the active map changes, and
// zoom and centre are set afterwards so that they apply to the new map. The move is not animated,
// which avoids a sweep across from the old position.
void ORVMapDetailTableViewController::showMapOnMapScreen(ORVMapViewController& mapScreen,
                                                         const std::shared_ptr<ORVMap>& map) {
  const device::Coordinate centre = map->center();
  mapScreen.resetTileLayerCache();
  mapScreen.saveState();
  mapScreen.configureViewForActiveMap(map);
  mapScreen.setResolution(kShownMapZoom);
  mapScreen.setCenterCoordinateAnimated(centre, false);
  mapScreen.resetMapSearch();
}

// --- Closing ------------------------------------------------------------------------------------

void ORVMapDetailTableViewController::closeAndRefreshDelegate() {
  if (auto list = std::dynamic_pointer_cast<ORVMapListRefreshing>(delegate())) {
    list->compareWithLocalMapsAndRefresh();
  }
  auto* navigation = navigationController();
  if (navigation && navigation->viewControllers().size() > 1) {
    navigation->popViewControllerAnimated(true);
  }
}

void ORVMapDetailTableViewController::markMyGuidesListForReload() {
  markGuidesListForReloadIn(drawerController());
}

// Takes the drawer as an argument so that deleteMap can pass one it kept from before the pop. The
// left side may be the side menu itself or a navigation controller around it, so the visible
// screen is unwrapped first. A null drawer or another kind of screen is ignored.
void ORVMapDetailTableViewController::markGuidesListForReloadIn(ui::DrawerController* drawer) {
  if (!drawer) return;
  auto left = drawer->leftDrawerViewController();
  if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(left)) {
    left = navigation->visibleViewController();
  }
  if (auto sideMenu = std::dynamic_pointer_cast<ORVMapListSideMenu>(left)) {
    sideMenu->markTableViewForReloadOnNextAppearance();
  }
}

// --- Download controller ------------------------------------------------------------------------

void ORVMapDetailTableViewController::finishedMapsDownloadDialogue() {
  // Marked before closing, while this screen is still inside the drawer and can find it.
  markMyGuidesListForReload();
  if (auto mapScreen = mapViewControllerDelegate()) mapScreen->resetTileLayerCache();
  closeAndRefreshDelegate();
}

// Returns the switch to its stored position and rebuilds the sections, so the table matches the
// map's state after the download was abandoned.
void ORVMapDetailTableViewController::canceledDownload() {
  initWikipediaDownloadSwitchSetting();
  setupSections();
  if (isViewLoaded()) tableView()->reloadData();
}

void ORVMapDetailTableViewController::downloadFailed() {
  closeAndRefreshDelegate();
}

// The side menu's list is marked for reload even when there is no map or presenter to show it. A
// map screen is switched to the map first and then dismisses this screen; a side menu launches the
// map itself.
void ORVMapDetailTableViewController::dismissDownloadViewAndShowMap(
    const std::shared_ptr<ORVMap>& map) {
  markMyGuidesListForReload();
  const auto presentation = mapViewPresentationDelegate();
  if (!map || !presentation) return;
  if (auto mapScreen = std::dynamic_pointer_cast<ORVMapViewController>(presentation)) {
    showMapOnMapScreen(*mapScreen, map);
    mapScreen->dismissViewControllerUsingCurrentPresentationContextWithAnimation(*this, true);
    return;
  }
  if (auto sideMenu = std::dynamic_pointer_cast<ORVMapListSideMenu>(presentation)) {
    sideMenu->launchMapAnimated(map, false);
  }
}

// --- Recommended users --------------------------------------------------------------------------

void ORVMapDetailTableViewController::loadRecommendedUserFromServer() {
  if (!onServerMap_) return;
  const std::int64_t mapId = onServerMap_->mapId();
  const auto load = ORVMapDetailServices::current().loadRecommendedUsers;
  // The task carries copies of the function and the id, not the screen, so it may outlive the
  // screen without harm. It returns nothing; the users are read later, when the notification
  // arrives.
  base::dispatchGlobal(base::QueuePriority::Background, [load, mapId] { load(mapId); });
}

// The work is posted to the main loop, so the notification may arrive on any thread. The screen is
// held weakly until the task runs.
void ORVMapDetailTableViewController::reloadViewDataOnUIThread() {
  const std::weak_ptr<ORVMapDetailTableViewController> weak =
      weakSelf<ORVMapDetailTableViewController>();
  base::RunLoop::main().post([weak] {
    auto screen = weak.lock();
    if (!screen) return;
    screen->updateRecommendedUsers();
    // Inserting makes sense when there are users, their section is not shown yet and the table is
    // in a window.
    if (screen->recommendedUsers_.empty() || screen->recommendedUsersSection_ != kAbsentSection ||
        !screen->isViewLoaded() || !screen->tableView()->window()) {
      return;
    }
    auto table = screen->tableView();
    table->beginUpdates();
    // The stored layout has to change inside the update block, together with the insertion, so
    // that the table finds one section more than before. For an installed map the count goes from
    // 3 to 4: users enter at 2 and delete moves from 2 to 3. If the hub is off, the layout stays
    // the same and nothing is inserted.
    screen->setupSections();
    if (screen->recommendedUsersSection_ != kAbsentSection) {
      table->insertSectionsWithRowAnimation({screen->recommendedUsersSection_},
                                            ui::TableViewRowAnimation::None);
    }
    table->endUpdates();
  });
}

// Replaces the list with the users worth suggesting: the signed-in user and those already followed
// are left out. Without a catalogue entry or an answer from the hub the list becomes empty.
void ORVMapDetailTableViewController::updateRecommendedUsers() {
  std::vector<std::shared_ptr<ORVHubUser>> users;
  if (onServerMap_) {
    if (auto found = ORVMapDetailServices::current().recommendUsersForMap(onServerMap_->mapId())) {
      for (const auto& user : *found) {
        if (user && !user->mainUser() && !user->following()) users.push_back(user);
      }
    }
  }
  recommendedUsers_ = std::move(users);
}

void ORVMapDetailTableViewController::followShortcutButtonPressed(ui::Object* sender) {
  auto* button = dynamic_cast<ui::Button*>(sender);
  if (!button || recommendedUsersSection_ == kAbsentSection) return;
  // The row is looked up from the button's place in the table at the moment of the tap, so no
  // index has to be stored in the button.
  const auto indexPath = ORVPlatformExtensions::indexPathForCellWithSubview(*tableView(), *button);
  if (!indexPath || indexPath->section != recommendedUsersSection_ || indexPath->row < 0 ||
      static_cast<std::size_t>(indexPath->row) >= recommendedUsers_.size()) {
    return;
  }
  const auto user = recommendedUsers_[static_cast<std::size_t>(indexPath->row)];
  if (user->mainUser()) return;
  // The followed user stays in the list at this point, so a second tap on the same button undoes
  // the first. The icon shows the new state: a check after following, a plus image after
  // unfollowing.
  if (user->following()) {
    user->unfollow();
    ORVUserInterfaceUtil::
        animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
            *button, "add_blue", "add_blue", kDetailFollowAnimationSeconds,
            ui::kViewAnimationOptionTransitionCrossDissolve, {});
  } else {
    user->follow();
    ORVUserInterfaceUtil::
        animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
            *button, "check_green", "check_green", kDetailFollowAnimationSeconds,
            ui::kViewAnimationOptionTransitionFlipFromRight, {});
  }
}

// Puts a finished portrait into its cell and drops the entry from the running downloads. The cell
// is missing when scrolled out of view, and the list may have become shorter since the request, so
// both are checked; the entry is erased in either case.
void ORVMapDetailTableViewController::userImageDidLoad(const ui::IndexPath& indexPath) {
  if (!imageDownloadService_) return;
  auto& downloads = imageDownloadService_->imageDownloadsInProgress();
  const auto found = downloads.find(indexPath);
  if (found == downloads.end()) return;
  if (found->second) {
    const auto row = found->second->indexPathInTableView();
    auto cell = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(
        tableView()->cellForRowAtIndexPath(row));
    if (cell && row.section == recommendedUsersSection_ && row.row >= 0 &&
        static_cast<std::size_t>(row.row) < recommendedUsers_.size()) {
      cell->imageView()->setImage(
          recommendedUsers_[static_cast<std::size_t>(row.row)]->userImage());
      // An image that arrives after the cell was laid out can change the space it needs, so the
      // cell is laid out again.
      cell->setNeedsLayout();
    }
  }
  downloads.erase(indexPath);
}

// --- Table --------------------------------------------------------------------------------------

int ORVMapDetailTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return numberOfSections_;
}

int ORVMapDetailTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  if (section == recommendedUsersSection_) {
    return ORVStoreServices::current().hubEnabled() ? static_cast<int>(recommendedUsers_.size())
                                                    : 0;
  }
  if (section == downloadButtonSection() || section == wikipediaSection() ||
      section == deleteMapSection_) {
    return 1;
  }
  return 0;
}

std::shared_ptr<ui::TableViewCell> ORVMapDetailTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const int section = indexPath.section;
  // The articles row is one fixed cell from the layout, not a reusable one, because the switch in
  // it is an outlet that the rest of the class reads.
  if (section == wikipediaSection() && outlets_.wikipediaSwitchCell) {
    if (outlets_.wikiGuideCellTextLabel) {
      outlets_.wikiGuideCellTextLabel->setText(ORVStoreText::format(
          "%@ (%@ MB)", {detailLocalized("Articles"), wikiDownloadSizeString()}));
    }
    if (!wikiPlusShouldBeEnabled()) {
      setAllLabelsGray(*outlets_.wikipediaSwitchCell);
    }
    return outlets_.wikipediaSwitchCell;
  }
  if (section == recommendedUsersSection_ && indexPath.row >= 0 &&
      static_cast<std::size_t>(indexPath.row) < recommendedUsers_.size()) {
    const auto& user = recommendedUsers_[static_cast<std::size_t>(indexPath.row)];
    // The cell is loaded anew rather than dequeued, so its follow button gets the action once and
    // a tap is not handled several times.
    auto cell = ui::Nib::loadFirst<ORVAuthenticatedUserTableViewCell>(
        ORVAuthenticatedUserTableViewCell::kNibName, this);
    if (!cell) cell = std::make_shared<ORVAuthenticatedUserTableViewCell>();
    cell->configureWithHubUserAndDetailTextSetting(*user,
                                                   ORVAuthenticatedUserTableViewCell::kDetailAbout);
    if (auto button = cell->followUserButton()) {
      button->addTargetActionForControlEvents(
          ui::makeAction(self<ORVMapDetailTableViewController>(),
                         &ORVMapDetailTableViewController::followShortcutButtonPressed,
                         "followShortcutButtonPressed:"),
          ui::kControlEventTouchUpInside);
    }
    if (user->needUserImageDownload() && imageDownloadService_) {
      cell->imageView()->setImage(imageDownloadService_->userImageIndexPath(user, indexPath));
    }
    return cell;
  }
  static constexpr const char* kPlainIdentifier = "MapDetailCell";
  auto cell = tableView.dequeueReusableCellWithIdentifier(kPlainIdentifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kPlainIdentifier);
  }
  // The download and delete rows share one identifier, so a reused cell can come from the other
  // row. That is why text, colour and accessibility identifier are set again in each case.
  cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
  if (section == downloadButtonSection()) {
    cell->textLabel()->setText(downloadOrUpdateButtonText());
    cell->textLabel()->setTextColor(downloadTextColor());
    cell->setAccessibilityIdentifier("store.download");
  } else if (section == deleteMapSection_) {
    cell->textLabel()->setText(detailLocalized("Delete Guide"));
    cell->textLabel()->setTextColor(deleteTextColor());
    // Falling through to the branch below gives a blank row, for example for the articles section
    // when its switch cell is not connected.
    cell->setAccessibilityIdentifier("store.delete");
  } else {
    cell->textLabel()->setText("");
    cell->setAccessibilityIdentifier("");
  }
  return cell;
}

std::optional<double> ORVMapDetailTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  return indexPath.section == recommendedUsersSection_ ? kUserRowHeight : kRowHeight;
}

std::shared_ptr<ui::View> ORVMapDetailTableViewController::grayHeaderLabel(const std::string& text,
                                                                           double height) {
  const double width = view()->bounds().width;
  return detailGrayLabel({0, 0, width, height}, text, ui::TextAlignment::Center);
}

std::optional<double> ORVMapDetailTableViewController::tableViewHeightForHeaderInSection(
    ui::TableView&, int section) {
  if (section == downloadButtonSection()) {
    // Zero height goes with the null view returned for a map that is not installed, so no empty
    // band appears above the button.
    return downloadedMap_ ? kDetailDownloadHeaderHeight : 0.0;
  }
  if (section == wikipediaSection() || section == recommendedUsersSection_) {
    return kDetailSectionHeaderHeight;
  }
  return std::nullopt;
}

std::shared_ptr<ui::View> ORVMapDetailTableViewController::tableViewViewForHeaderInSection(
    ui::TableView&, int section) {
  if (section == downloadButtonSection()) {
    if (!downloadedMap_) return nullptr;
    // The download date is optional; without it the layout's own label gives a text with no date.
    if (const auto date = downloadedMap_->downloadDate()) {
      return grayHeaderLabel(ORVStoreText::format(detailLocalized("Guide downloaded on %@"),
                                                  {detailShortDateTime(*date)}),
                             kDetailDownloadHeaderHeight);
    }
    if (outlets_.mapDownloadHeaderLabel) {
      outlets_.mapDownloadHeaderLabel->setText(detailLocalized("Map is downloaded"));
    }
    return outlets_.mapDownloadHeaderLabel;
  }
  if (section == wikipediaSection()) {
    if (wikiPlusShouldBeEnabled()) {
      return grayHeaderLabel(
          detailFillNumber("This Guide contains %i Articles", articlesShown().count),
          kDetailSectionHeaderHeight);
    }
    if (outlets_.wikiPlusCountHeader) {
      outlets_.wikiPlusCountHeader->setText(
          detailLocalized("No Articles available for this Guide"));
    }
    return grayHeaderLabel("", kDetailSectionHeaderHeight);
  }
  if (section == recommendedUsersSection_) {
    const double width = view()->bounds().width;
    // The header view is 20 high in a section header of 25. The label is inset by 15 on both
    // sides, so a table 320 wide leaves it 320 - 30 = 290.
    auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, kDetailUsersHeaderLabelHeight));
    header->addSubview(detailGrayLabel(
        {kDetailFooterX, 0, width - 2 * kDetailFooterX, kDetailUsersHeaderLabelHeight},
        detailUpper(detailLocalized("Recommended Users")), ui::TextAlignment::Left));
    return header;
  }
  return nullptr;
}

std::optional<double> ORVMapDetailTableViewController::tableViewHeightForFooterInSection(
    ui::TableView&, int section) {
  if (section != wikipediaSection()) return std::nullopt;
  // The height limit of 10000 is there so that the wrapped text is measured in full. A measured
  // height of 51 gives a footer of 51 + 11 + 20 = 82.
  const ui::Size size = ORVUserInterfaceUtil::calcLabelSizeForFontConstrainedToSizeLineBreakMode(
      detailLocalized("wiki_guide_description_text"), ui::Font::system(kDetailFontSize),
      {kDetailFooterMeasureWidth, 10000}, ui::LineBreakMode::WordWrap);
  return size.height + kDetailFooterTop + kDetailFooterBottom;
}

std::shared_ptr<ui::View> ORVMapDetailTableViewController::tableViewViewForFooterInSection(
    ui::TableView& tableView, int section) {
  if (section != wikipediaSection()) return nullptr;
  const double width = view()->bounds().width;
  const double height = tableViewHeightForFooterInSection(tableView, section).value_or(0);
  auto footer = std::make_shared<ui::View>(ui::Rect(0, 0, width, height));
  const std::string text = detailLocalized("wiki_guide_description_text");
  const double labelWidth = width - 2 * kDetailFooterX;
  // Measured again at the real label width, which on a wide screen is more than the 290 used for
  // the footer height. The text then wraps into fewer lines and fits in the space reserved.
  const ui::Size size = ORVUserInterfaceUtil::calcLabelSizeForFontConstrainedToSizeLineBreakMode(
      text, ui::Font::system(kDetailFontSize), {labelWidth, 10000}, ui::LineBreakMode::WordWrap);
  auto label = detailGrayLabel({kDetailFooterX, kDetailFooterTop, labelWidth, size.height}, text,
                               ui::TextAlignment::Left);
  // Zero means no limit on lines; with the usual single line the text would be cut off instead of
  // wrapped.
  label->setNumberOfLines(0);
  label->setLineBreakMode(ui::LineBreakMode::WordWrap);
  footer->addSubview(label);
  return footer;
}

void ORVMapDetailTableViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  cell.setBackgroundColor(ui::Color::white(1));
}

void ORVMapDetailTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const int section = indexPath.section;
  if (section == recommendedUsersSection_ && indexPath.row >= 0 &&
      static_cast<std::size_t>(indexPath.row) < recommendedUsers_.size()) {
    auto profile = std::make_shared<ORVOtherUserProfileTableViewController>(
        ORVOtherUserProfileTableViewController::kNibName);
    profile->setMapViewPresentationDelegate(mapViewPresentationDelegate_);
    profile->setHubUser(recommendedUsers_[static_cast<std::size_t>(indexPath.row)]);
    if (auto* navigation = navigationController()) {
      navigation->pushViewControllerAnimated(profile, true);
    }
  } else if (section == downloadButtonSection()) {
    // The event is recorded for a first download, not for an update or a repeat. The switch
    // position is written to the catalogue entry because that same object goes to the download
    // controller just below.
    if (!downloadedMap_ && onServerMap_) {
      ORVMapDetailServices::current().trackEvent(kDownloadButtonEvent);
      onServerMap_->setIsWikipediaDownloaded(outlets_.downloadWikipedia &&
                                             outlets_.downloadWikipedia->isOn());
    }
    // An installed map is downloaded again through its local record, and with neither map nothing
    // starts.
    if (const auto map = downloadedMap_ ? downloadedMap_ : onServerMap_) {
      dlController()->startMapsDownloadDialogueWithUserAlerts(map, true);
    }
  } else if (section == deleteMapSection_) {
    const auto map = downloadedMap_;
    // Selecting the row just asks; deleteMap runs when the sheet is dismissed with its destructive
    // button.
    createActionSheetWithMessageAndDestructiveButtonTitleTag(
        ORVStoreText::format(detailLocalized("Do you want to delete the Guide %@?"),
                             {map ? map->name_localized().value_or("") : std::string()}),
        detailLocalized("Delete Guide"), kDeleteMapSheetTag);
  }
  // Reached for each kind of row, so no row stays highlighted behind a sheet, a download or a
  // pushed profile.
  tableView.deselectRowAtIndexPathAnimated(indexPath, false);
}
