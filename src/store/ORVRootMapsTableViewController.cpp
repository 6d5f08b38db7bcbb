/*
 * Shows a list of maps, countries, states, map types, place hits and status rows, and lets the
 * user drill down through it. The map manager supplies ordered section keys and a dictionary of
 * entries per key; objectAtIndexPath joins the two, and the kind of the entry found then picks the
 * cell in cellForObject and the next screen in handleSelection. A new list screen receives its
 * country, state, type and presentation delegate before it is pushed, so a map chosen deep in the
 * chain can still reach the map view. Posted and observed callbacks hold the screen weakly. On
 * pads a promo banner is also kept below the table.
 */
#include "store/ORVRootMapsTableViewController.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "booking/ORVThirdPartyPromoManager.h"
#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapLoading.h"
#include "catalogue/model/ORVMapState.h"
#include "catalogue/model/ORVMapType.h"
#include "mapview/screen/ORVMapViewController.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVHubMapSearchService.h"
#include "platform/base/Dates.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Toolbar.h"
#include "shell/ORVLocalization.h"
#include "shell/ORVPartialLocalizationController.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVUINavigationController.h"
#include "social/sharing/ORVInviteFriendsController.h"
#include "store/ORVMapListRows.h"
#include "store/ORVMapListSideMenu.h"
#include "store/ORVMapSearchTableViewCell.h"
#include "store/ORVStoreLayouts.h"
#include "store/ORVStoreServices.h"
#include "store/ORVStoreText.h"

namespace {

constexpr const char* kRootMapsLog = "store";
constexpr const char* kBannerImageName = "TableViewBottomInfoBanner";
// Also the left cap inset of the banner picture, so the text starts where the stretched part
// begins.
constexpr double kBannerLabelX = 35;
constexpr double kBannerLabelY = 4;
constexpr double kPlaceHitFirstLineFontSize = 17;

std::string localized(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// The icon of a map row: outdated, installed or offered.
std::string mapIconName(const ORVMap& map, bool withExtension) {
  // Outdated is asked first, so a map that is both downloaded and outdated gets the refresh icon
  // rather than the installed one.
  std::string name = map.outdated()            ? "MapListIconRefresh"
                     : map.alreadyDownloaded() ? "MapListIconDownloadedVector"
                                               : "MapListIconVector";
  return withExtension ? name + ".png" : name;
}

// A recycled cell still carries what its last row set, so callers have to write each property
// their kind of row depends on, including the empty values.
std::shared_ptr<ui::TableViewCell> reusedOrNewCell(ui::TableView& tableView,
                                                   const std::string& identifier,
                                                   ui::TableViewCellStyle style) {
  if (auto cell = tableView.dequeueReusableCellWithIdentifier(identifier)) return cell;
  return std::make_shared<ui::TableViewCell>(style, identifier);
}

// Clears the image and both accessory settings as well as filling in the text, so nothing of a
// recycled cell's former row shows through. A caller that wants an accessory must set it after
// this call.
void setPlainRow(ui::TableViewCell& cell, const std::string& text, const ui::Image& image) {
  cell.textLabel()->setText(text);
  cell.textLabel()->setTextColor(ui::Color::black());
  cell.imageView()->setImage(image);
  cell.setAccessoryType(ui::TableViewCellAccessoryType::None);
  cell.setAccessoryView(nullptr);
}

}  // namespace

ORVRootMapsTableViewController::ORVRootMapsTableViewController(std::string nibName)
    : ORVTableViewControllerWithBottomCell(std::move(nibName)) {
  ORVStoreLayouts::registerLayoutsOnce();
}

// The invite and download controllers are held by shared pointers and may outlive the screen, so
// both are told to forget it. They are made on demand, hence the null checks.
ORVRootMapsTableViewController::~ORVRootMapsTableViewController() {
  observers_.clear();
  if (inviteFriendsController_) inviteFriendsController_->setViewControllerDelegate(nullptr);
  if (dlController_) dlController_->setDelegate({});
}

// Made at the first request and then kept, so the screen has one manager for its lifetime and the
// table methods can use the result without a null check.
const std::shared_ptr<ORVMapManager>& ORVRootMapsTableViewController::mapManager() {
  if (!mapManager_) mapManager_ = std::make_shared<ORVMapManager>();
  return mapManager_;
}

// Created at the first request rather than in the constructor because it needs the screen's view.
// The delegate is set once here and taken back in the destructor.
const std::shared_ptr<ORVDownloadController>& ORVRootMapsTableViewController::dlController() {
  if (!dlController_) {
    dlController_ = ORVDownloadController::create(view());
    dlController_->setDelegate(self<ORVDownloadControllerDelegate>());
  }
  return dlController_;
}

// On a pad this does nothing; on other devices it resets the active entry of the maps list.
void ORVRootMapsTableViewController::saveState() {
  if (ui::isPad()) return;
  ORVMapsList::resetActive();
}

// Subscribes for the life of the screen: the token goes into observers_, which the destructor
// clears. The handler receives the screen as an argument and should use that instead of capturing
// a shared pointer, which would make the screen own itself through its own observer. Nothing here
// moves the handler to the main run loop, unlike the "syncFinished" observer.
void ORVRootMapsTableViewController::observe(
    const std::string& name,
    std::function<void(ORVRootMapsTableViewController&, const base::Notification&)> handler) {
  std::weak_ptr<ORVRootMapsTableViewController> weak = self<ORVRootMapsTableViewController>();
  observers_.push_back(base::NotificationCenter::defaultCenter().addObserver(
      name, nullptr, [weak, handler](const base::Notification& notification) {
        // The locked pointer keeps the screen alive until the handler returns; once the screen is
        // gone the notification is ignored.
        if (auto screen = weak.lock()) handler(*screen, notification);
      }));
}

void ORVRootMapsTableViewController::loadView() {
  ORVTableViewControllerWithBottomCell::loadView();
  // A table that is already set, or a nib name that promises a layout, means there is nothing to
  // build by hand.
  if (tableView() || !nibName().empty()) return;
  // The table lies in a plain root view, so that the bottom banner can lie
  // below it rather than in its scrolling content.
  const auto root = view();
  // The table starts at the root's full size and follows it in both directions through the mask
  // below.
  auto table = std::make_shared<ui::TableView>(root->bounds(), ui::TableViewStyle::Plain);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  root->addSubview(table);
  setTableView(table);
  setEdgesForExtendedLayout(ui::kRectEdgeNone);
}

void ORVRootMapsTableViewController::viewDidLoad() {
  ORVTableViewControllerWithBottomCell::viewDidLoad();
  // With a named nib that connected no table, loadView builds none either, so the table can be
  // null here.
  if (const auto& table = tableView()) {
    table->setDataSource(self<ui::TableViewDataSource>());
    table->setDelegate(self<ui::TableViewDelegate>());
  }
  // "syncFinished" comes from the sync thread: the banner is refreshed on
  // the main run loop.
  std::weak_ptr<ORVRootMapsTableViewController> weak = self<ORVRootMapsTableViewController>();
  observers_.push_back(base::NotificationCenter::defaultCenter().addObserver(
      "syncFinished", nullptr, [weak](const base::Notification&) {
        // The weak pointer is locked inside the posted block and not before, because the screen
        // may be released between the notification and the block's turn.
        base::RunLoop::main().post([weak] {
          if (auto screen = weak.lock()) screen->setBottomPromoBannerIfNeeded();
        });
      }));
}

void ORVRootMapsTableViewController::viewWillAppear(bool animated) {
  ORVTableViewControllerWithBottomCell::viewWillAppear(animated);
  // Asked again at each appearance, so a promo that began or ended while the screen was covered is
  // taken into account.
  setBottomPromoBannerIfNeeded();
}

void ORVRootMapsTableViewController::viewDidUnload() {
  ORVTableViewControllerWithBottomCell::viewDidUnload();
  setTableView(nullptr);
}

// --- Banners ------------------------------------------------------------------------------------

std::shared_ptr<ui::View>
ORVRootMapsTableViewController::createBotttomBannerWithTextAndTapGestureSelector(
    const std::string& text, ui::Action action) {
  // The banner takes its first size from the picture, and the label's frame is worked out from
  // that size. A caller may widen the banner afterwards; the flexible widths carry the change to
  // the label.
  auto banner = std::make_shared<ui::ImageView>(ui::imageNamed(kBannerImageName));
  // Wider than its picture, the banner keeps the figure at the left and
  // stretches the band.
  banner->setContentMode(ui::ContentMode::ScaleToFill);
  // The left 35 points and the right 2 keep their scale while the band between them stretches.
  banner->setImageCapInsets({0, kBannerLabelX, 0, 2});
  banner->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  banner->setUserInteractionEnabled(true);
  banner->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(std::move(action)));
  const ui::Rect frame = banner->frame();
  auto label = std::make_shared<ui::Label>();
  // The 60 points taken off the width are 35 at the left and 25 at the right; the 6 off the height
  // are 4 above and 2 below. A picture 320 wide gives a label 260 wide, from 35 to 295.
  label->setFrame({kBannerLabelX, kBannerLabelY, frame.width - 60, frame.height - 6});
  label->setBackgroundColor(ui::Color::clear());
  label->setFont(ui::Font::boldSystem(12));
  label->setTextColor(ui::Color::white(1));
  label->setNumberOfLines(2);
  label->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  label->setText(text);
  banner->addSubview(label);
  return banner;
}

std::shared_ptr<ui::View>
ORVRootMapsTableViewController::createBotttomBannerWithImageAndTapGestureSelector(
    const ui::Image& image, ui::Action action) {
  // The picture carries its own text, so this banner has no label and sets no stretching; it keeps
  // the size of its image.
  auto banner = std::make_shared<ui::ImageView>(image);
  banner->setUserInteractionEnabled(true);
  banner->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(std::move(action)));
  return banner;
}

// Does its work on a later turn of the main run loop, so on return the banner is not yet changed.
// On devices other than pads no banner is shown or hidden.
void ORVRootMapsTableViewController::setBottomPromoBannerIfNeeded() {
  if (!ui::isPad()) return;
  std::weak_ptr<ORVRootMapsTableViewController> weak = self<ORVRootMapsTableViewController>();
  base::RunLoop::main().post([weak] {
    if (auto screen = weak.lock()) screen->applyBottomPromoBanner();
  });
}

void ORVRootMapsTableViewController::applyBottomPromoBanner() {
  // The pass was posted earlier, and the view may have been unloaded since.
  if (!isViewLoaded()) return;
  const ORVStoreServices services = ORVStoreServices::current();
  std::weak_ptr<ORVRootMapsTableViewController> weak = self<ORVRootMapsTableViewController>();
  std::shared_ptr<ui::View> banner;
  // The invite banner needs both the Hub to be enabled and the promo time to be running.
  if (services.hubEnabled() && services.freeAppPromoTime()) {
    services.trackPageView("/inviteuserbanner");
    banner = createBotttomBannerWithTextAndTapGestureSelector(
        ORVPartialLocalizationController::localizedStringForKey("InviteFreeAppADay").value_or(""),
        ui::makeAction("inviteFriendsDialogue", [weak](ui::Object*) {
          if (auto screen = weak.lock()) screen->inviteFriendsDialogue();
        }));
    banner->setTag(kInviteBannerTag);
    // As wide as the list.
    ui::Rect frame = banner->frame();
    // Widens but does not shrink: a picture 320 wide in a view 768 wide becomes 768, while one 800
    // wide stays 800.
    frame.width = std::max(frame.width, view()->bounds().width);
    banner->setFrame(frame);
  }
  // Tested last, so when both promos are due this banner replaces the invite banner and a single
  // one is shown.
  if (services.thirdPartyPromoTime()) {
    banner = createBotttomBannerWithImageAndTapGestureSelector(
        ORVThirdPartyPromoManager::bannerImageForLanguage(),
        ui::makeAction("thirdPartyPromoBannerTapped", [weak](ui::Object*) {
          if (auto screen = weak.lock()) screen->thirdPartyPromoBannerTapped();
        }));
    banner->setTag(kThirdPartyPromoBannerTag);
  }
  if (banner) {
    showBottomBannerViewAnimated(banner, false);
  } else {
    // With no promo due, a banner left from an earlier pass is taken away.
    hideBottomBannerViewAnimated(false);
  }
}

// The controller is kept between taps, but its anchor and delegate are set anew each time, since
// the toolbar may have been shown or hidden in the meantime.
void ORVRootMapsTableViewController::inviteFriendsDialogue() {
  if (!inviteFriendsController_) {
    inviteFriendsController_ = std::make_shared<ORVInviteFriendsController>();
  }
  auto* navigation = navigationController();
  // The sheet is anchored to the toolbar when one is visible; without a navigation controller, or
  // with the toolbar hidden, it uses the screen's own view.
  if (navigation && !navigation->isToolbarHidden()) {
    inviteFriendsController_->setActionSheetShowFromElement(navigation->toolbar());
  } else {
    inviteFriendsController_->setActionSheetShowFromElement(view());
  }
  inviteFriendsController_->setViewControllerDelegate(self<ui::ViewController>());
  inviteFriendsController_->startInviteFriendsDialog();
}

void ORVRootMapsTableViewController::thirdPartyPromoBannerTapped() {
  ORVThirdPartyPromoManager::openDownloadLink();
}

// --- Settings and defaults ----------------------------------------------------------------------

void ORVRootMapsTableViewController::toggleBetweenMainAndConfigView() {
  // The factory may be unset and may also return null; both end in the log line below and no
  // screen is presented.
  const auto make = ORVStoreServices::current().settingsScreen;
  const auto settings = make ? make(mapViewPresentationDelegate_) : nullptr;
  if (!settings) {
    base::logError(kRootMapsLog) << "no settings screen is built";
    return;
  }
  settings->setHidesBottomBarWhenPushed(true);
  // The settings screen is presented, not pushed, so it gets a navigation controller of its own.
  auto navigation = std::make_shared<ORVUINavigationController>(settings);
  presentViewControllerAnimatedCompletion(navigation, true);
}

void ORVRootMapsTableViewController::setLastMapUpdateAlertToNow() {
  // Stored as a number counted from the reference date of base::dates, so a reader has to convert
  // it back from that same date.
  base::UserDefaults::standard().setDouble(kLastMapUpdateKey,
                                           base::dates::toReferenceDate(base::dates::now()));
}

// --- Table --------------------------------------------------------------------------------------

std::optional<ORVMapListEntry> ORVRootMapsTableViewController::objectAtIndexPath(
    const ui::IndexPath& indexPath) {
  // The section number selects a key and the key selects the rows. With keys A and B, section 1
  // row 0 is the first entry under B, and section 2 gives nullopt. A key absent from the
  // dictionary and a negative or too large row give nullopt too, so callers have to test the
  // result. The signs are checked before the casts to an unsigned index.
  const auto& keys = mapManager()->mapsKeys();
  if (indexPath.section < 0 || indexPath.section >= static_cast<int>(keys.size())) {
    return std::nullopt;
  }
  const auto& dict = mapManager()->mapsDict();
  const auto rows = dict.find(keys[static_cast<std::size_t>(indexPath.section)]);
  if (rows == dict.end() || indexPath.row < 0 ||
      indexPath.row >= static_cast<int>(rows->second.size())) {
    return std::nullopt;
  }
  return rows->second[static_cast<std::size_t>(indexPath.row)];
}

int ORVRootMapsTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  // Counts keys, so a key without rows in the dictionary still forms a section, with zero rows.
  return static_cast<int>(mapManager()->mapsKeys().size());
}

int ORVRootMapsTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  const auto& keys = mapManager()->mapsKeys();
  // Uses the same limits as objectAtIndexPath, so a row counted here can also be looked up there
  // while the manager's data stays unchanged.
  if (section < 0 || section >= static_cast<int>(keys.size())) return 0;
  const auto& dict = mapManager()->mapsDict();
  const auto rows = dict.find(keys[static_cast<std::size_t>(section)]);
  return rows == dict.end() ? 0 : static_cast<int>(rows->second.size());
}

std::shared_ptr<ui::TableViewCell> ORVRootMapsTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const auto object = objectAtIndexPath(indexPath);
  // A path that no longer matches the data gets a blank cell instead of a null one.
  auto cell =
      object ? cellForObject(tableView, *object)
             : reusedOrNewCell(tableView, kUnknownCellIdentifier, ui::TableViewCellStyle::Default);
  if (cell) {
    // Written for each request, because a recycled cell still has the identifier of its old
    // position. Section 0, row 3 becomes "maps.row.0.3".
    cell->setAccessibilityIdentifier("maps.row." + std::to_string(indexPath.section) + "." +
                                     std::to_string(indexPath.row));
  }
  return cell;
}

bool ORVRootMapsTableViewController::tableViewCanEditRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  const auto object = objectAtIndexPath(indexPath);
  // Just plain map entries can be edited; a nearby result wraps a map but is a kind of its own and
  // is refused.
  return object && ORVMapListRows::kindOf(*object) == ORVMapListRows::Kind::kMap;
}

std::optional<double> ORVRootMapsTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // The taller height applies to place hits after the first section during a search. Other rows,
  // and place hits in section 0, keep the table's height.
  if (isSearchDisplayActive() && indexPath.section != 0 && !mapManager()->mapsDict().empty()) {
    const auto object = objectAtIndexPath(indexPath);
    if (object && ORVMapListRows::kindOf(*object) == ORVMapListRows::Kind::kPlaceHit) {
      return kPlaceHitRowHeight;
    }
  }
  return tableView.rowHeight();
}

// A map with a state shows state and country, one without shows the country alone, and missing
// names become empty text. The outdated mark goes in front of either form.
std::string ORVRootMapsTableViewController::detailTextForMap(const ORVMap& map) {
  std::string text = map.outdated() ? "(Outdated Map) " : "";
  if (map.state()) {
    text += ORVStoreText::stateAndCountry(map.stateNameLocalized().value_or(""),
                                          map.countryNameLocalized().value_or(""));
  } else {
    text += map.countryNameLocalized().value_or("");
  }
  return text;
}

std::shared_ptr<ui::TableViewCell> ORVRootMapsTableViewController::cellForObject(
    ui::TableView& tableView, const ORVMapListEntry& object) {
  using Kind = ORVMapListRows::Kind;
  // A case that fills a cell returns it; leaving the switch by break leads to the logged, empty
  // row at the end. Each of the reuse identifiers belongs to one cell style, so a recycled cell
  // has the parts its case writes to.
  switch (ORVMapListRows::kindOf(object)) {
    case Kind::kMap: {
      const auto map = ORVMapListRows::map(object);
      auto cell = reusedOrNewCell(tableView, kMapCellIdentifier, ui::TableViewCellStyle::Subtitle);
      cell->imageView()->setImage(ui::imageNamed(mapIconName(*map, true)));
      cell->textLabel()->setText(map->name_localized().value_or(""));
      cell->textLabel()->setTextColor(ui::Color::black());
      cell->textLabel()->setAdjustsFontSizeToFitWidth(true);
      cell->detailTextLabel()->setText(detailTextForMap(*map));
      // Both colours are written because the cell may last have shown a map in the other
      // condition.
      cell->detailTextLabel()->setTextColor(map->outdated() ? outdatedColor()
                                                            : ui::Color::white(0.5));
      cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
      cell->setAccessoryView(nullptr);
      return cell;
    }
    case Kind::kCountry: {
      const auto country = ORVMapListRows::country(object);
      auto cell =
          reusedOrNewCell(tableView, kCountryCellIdentifier, ui::TableViewCellStyle::Default);
      ui::Image flag;
      // A code of "DE" looks for "de.png". Without a code the flag stays an empty image, which
      // also clears the flag of a recycled cell.
      if (const auto code = country->isocode(); code && !code->empty()) {
        std::string lower = *code;
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF, which a plain char can hold.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        flag = ui::imageNamedIfPresent(lower + ".png");
      }
      setPlainRow(*cell, country->name_localized().value_or(""), flag);
      return cell;
    }
    case Kind::kMapType: {
      const auto type = ORVMapListRows::mapType(object);
      auto cell =
          reusedOrNewCell(tableView, kMapTypeCellIdentifier, ui::TableViewCellStyle::Default);
      setPlainRow(*cell, type->name_localized().value_or(""), ui::imageNamed("MapsDirectory.png"));
      // Has to follow setPlainRow, which resets the accessory to none.
      cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
      return cell;
    }
    case Kind::kState: {
      const auto state = ORVMapListRows::state(object);
      auto cell = reusedOrNewCell(tableView, kStateCellIdentifier, ui::TableViewCellStyle::Default);
      setPlainRow(*cell, state->name_localized().value_or(""), ui::imageNamed("MapsDirectory.png"));
      return cell;
    }
    case Kind::kPlaceHit: {
      const auto hit = ORVMapListRows::placeHit(object);
      // The cast gives null both when no cell is waiting for reuse and when the waiting one has
      // another class; either way a new cell is loaded from the nib.
      auto cell = std::dynamic_pointer_cast<ORVMapSearchTableViewCell>(
          tableView.dequeueReusableCellWithIdentifier(kPlaceHitCellIdentifier));
      if (!cell) {
        cell = ui::Nib::loadFirst<ORVMapSearchTableViewCell>(ORVMapSearchTableViewCell::kNibName,
                                                             nullptr);
      }
      if (!cell) {
        base::logError(kRootMapsLog) << "no layout for the place hit row";
        return reusedOrNewCell(tableView, kUnknownCellIdentifier, ui::TableViewCellStyle::Default);
      }
      const auto& map = hit->map;
      // The cell's parts are tested one by one, so a layout lacking one of them still shows the
      // others. A hit without a map clears the icon.
      if (cell->myImageView()) {
        cell->myImageView()->setImage(map ? ui::imageNamed(mapIconName(*map, false)) : ui::Image());
      }
      if (cell->firstLine()) {
        cell->firstLine()->setText(hit->displayName.value_or(""));
        cell->firstLine()->setFont(ui::Font::system(kPlaceHitFirstLineFontSize));
      }
      if (cell->secondLine()) cell->secondLine()->setText(hit->stateCountry.value_or(""));
      if (cell->thirdLine()) {
        // Built in two steps: name "Berlin" and detail "Germany" make "Berlin, Germany", which the
        // "on %@ map" pattern then turns into "on Berlin, Germany map" if its text is the same as
        // the key. Without a map the placeholder is filled with empty text.
        const std::string mapText =
            map ? ORVStoreText::format("%@, %@",
                                       {map->name_localized().value_or(""), detailTextForMap(*map)})
                : std::string();
        cell->thirdLine()->setText(ORVStoreText::format(localized("on %@ map"), {mapText}));
      }
      // The search cell's own lines carry the texts; a cell style without a
      // detail line has nothing to colour.
      if (const auto detail = cell->detailTextLabel(); detail && map && map->outdated()) {
        detail->setTextColor(outdatedColor());
      }
      return cell;
    }
    case Kind::kNearest: {
      auto cell =
          reusedOrNewCell(tableView, kNearestCellIdentifier, ui::TableViewCellStyle::Default);
      setPlainRow(*cell, localized("nearby_guide"), ui::imageNamed("nearby_guides_pin"));
      return cell;
    }
    case Kind::kNearbyResult: {
      const auto result = ORVMapListRows::nearbyResult(object);
      // A result without a map has nothing to draw and ends as the logged, empty row.
      if (!result->map) break;
      // Reuses the map case for icon, name and colours, then replaces the detail text. The cell
      // therefore shares the map identifier, which works because the map case rewrites the detail
      // text whenever the cell is recycled for a plain map.
      auto cell = cellForObject(tableView, ORVMapListRows::entry(result->map));
      // Being on the map takes precedence over the distance, which is then not shown.
      if (result->youAreHere) {
        cell->detailTextLabel()->setText(localized("you are on this map!"));
      } else {
        cell->detailTextLabel()->setText(ORVStoreText::format(
            localized("%@ away"),
            {ORVGenericMapObject::distanceFormatter(result->distance).value_or("")}));
      }
      return cell;
    }
    case Kind::kLoading: {
      const auto loading = ORVMapListRows::loading(object);
      auto cell = tableView.dequeueReusableCellWithIdentifier(kLoadingCellIdentifier);
      if (!cell) {
        // Made here and not through reusedOrNewCell so that the selection style is set once, at
        // creation; recycled loading cells keep it.
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default,
                                                   kLoadingCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
      }
      // A new, running spinner replaces the old accessory each time, so the row does not depend on
      // whether a recycled cell's spinner is still turning.
      auto spinner =
          std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
      spinner->startAnimating();
      cell->setAccessoryView(spinner);
      cell->imageView()->setImage(ui::Image());
      cell->textLabel()->setTextColor(ui::Color::black());
      // The entry's own text wins; the general text stands in when it has none.
      cell->textLabel()->setText(loading->text() ? *loading->text() : localized("Searching..."));
      return cell;
    }
    case Kind::kUnknown:
      break;
  }
  base::logError(kRootMapsLog)
      << "a map list holds an object of no known kind; its row stays empty";
  auto cell = reusedOrNewCell(tableView, kUnknownCellIdentifier, ui::TableViewCellStyle::Default);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  return cell;
}

// --- Selection ----------------------------------------------------------------------------------

void ORVRootMapsTableViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen) {
  if (auto* navigation = navigationController()) {
    navigation->pushViewControllerAnimated(screen, true);
  } else {
    base::logError(kRootMapsLog) << "a map list outside a navigation stack cannot open a screen";
  }
}

// Maps and, on pads, place hits are dealt with first and return; what remains selects another list
// screen to push. The screens come from factories in ORVStoreServices, which may be unset or
// return null, so each result is tested before use.
void ORVRootMapsTableViewController::handleSelection(const ORVMapListEntry& object) {
  using Kind = ORVMapListRows::Kind;
  const ORVStoreServices services = ORVStoreServices::current();
  const Kind kind = ORVMapListRows::kindOf(object);
  if (kind == Kind::kMap) {
    const auto map = ORVMapListRows::map(object);
    ORVMapDetailRequest request;
    request.delegate = self<ORVRootMapsTableViewController>();
    request.mapViewPresentationDelegate = mapViewPresentationDelegate_;
    request.onServerMap = map;
    // onServerMap is set for each map row, downloadedMap just for an installed one, so the request
    // itself tells the two cases apart.
    if (map->alreadyDownloaded()) request.downloadedMap = map;
    const auto detail = services.mapDetailScreen ? services.mapDetailScreen(request) : nullptr;
    if (!detail) {
      base::logError(kRootMapsLog) << "no map detail screen is built";
      return;
    }
    detail->setHidesBottomBarWhenPushed(true);
    pushScreen(detail);
    return;
  }
  if (kind == Kind::kPlaceHit && ui::isPad()) {
    const auto hit = ORVMapListRows::placeHit(object);
    if (!hit->map) return;
    services.trackWebEvent("mapdownload", "/search/", "select a place", -1);
    // For map "Berlin" and place "Zoo" in English this reads: The "Berlin" map contains the found
    // place "Zoo". The question "Download?" follows on a second line.
    const std::string title = ORVStoreText::format(
        "%@ \n%@?", {ORVStoreText::format(
                         localized("The \"%@\" map contains the found place \"%@\"."),
                         {hit->map->name_localized().value_or(""), hit->displayName.value_or("")}),
                     localized("Download")});
    // The sheet's callback receives just the sheet and a button index, so the map and the exact
    // button title are kept here until the answer arrives.
    placeHitMap_ = hit->map;
    placeHitDownloadTitle_ = ORVStoreText::format(
        "%@ (%@ %@)",
        {localized("Download"), ORVStoreText::downloadSize(hit->map->size()), localized("MB")});
    auto sheet = std::make_shared<ui::ActionSheet>(
        title, self<ui::ActionSheetDelegate>(), localized("Cancel"), std::nullopt,
        std::vector<std::string>{placeHitDownloadTitle_});
    // Lets actionSheetClickedButtonAtIndex tell this sheet from others that report to the same
    // screen.
    sheet->setTag(kPlaceHitSheetTag);
    sheet->showInView(*view());
    return;
  }
  std::shared_ptr<ORVRootMapsTableViewController> next;
  if (kind == Kind::kNearest) {
    next = services.nearbyScreen ? services.nearbyScreen() : nullptr;
  } else {
    next = services.downloadMapsScreen ? services.downloadMapsScreen() : nullptr;
    if (next) {
      // The tapped row sets its own level and the current screen passes on the others. A country
      // row drops the state, since a state chosen earlier would not belong to the new country; a
      // state row keeps country and type, and a type row keeps country and state.
      if (kind == Kind::kCountry) {
        next->setCountry(ORVMapListRows::country(object));
        next->setState(nullptr);
        next->setMaptype(maptype_);
      } else if (kind == Kind::kState) {
        next->setCountry(country_);
        next->setState(ORVMapListRows::state(object));
        next->setMaptype(maptype_);
      } else if (kind == Kind::kMapType) {
        next->setCountry(country_);
        next->setState(state_);
        next->setMaptype(ORVMapListRows::mapType(object));
      }
    }
  }
  if (!next) {
    base::logError(kRootMapsLog) << "the screen for this row is not built";
    return;
  }
  // Handed on at each step so that dismissDownloadViewAndShowMap works from whichever list in the
  // chain the user ends up in.
  next->setMapViewPresentationDelegate(mapViewPresentationDelegate_);
  pushScreen(next);
}

void ORVRootMapsTableViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                                     int buttonIndex) {
  // Returns before the pending map is touched, so the answer to another sheet does not discard it.
  if (sheet.tag() != kPlaceHitSheetTag) return;
  const ORVStoreServices services = ORVStoreServices::current();
  // The pending map and title are taken and cleared in one step, before a download starts, so one
  // question can start at most one download.
  const auto map = std::exchange(placeHitMap_, nullptr);
  const std::string downloadTitle = std::exchange(placeHitDownloadTitle_, {});
  constexpr const char* kAction = "/maplist/download/search/download_mapwithplace_action/";
  // Compares the title rather than the index, so the position of the buttons does not matter. An
  // answer that does not match is tracked as a cancel.
  if (map && sheet.buttonTitleAtIndex(buttonIndex) == downloadTitle) {
    services.trackWebEvent("mapdownload", kAction, "Download", -1);
    dlController()->startMapsDownloadDialogueWithUserAlerts(map, true);
  } else {
    services.trackWebEvent("mapdownload", kAction, "Cancel", -1);
  }
}

// --- Downloads ----------------------------------------------------------------------------------

void ORVRootMapsTableViewController::dismissDownloadViewAndShowMap(
    const std::shared_ptr<ORVMap>& map) {
  // The delegate may be a map screen or a side menu, and the map screen is tried first. With
  // another kind of delegate, no delegate or no map, nothing happens and the list stays open.
  const auto delegate = mapViewPresentationDelegate();
  if (!delegate || !map) return;
  if (auto mapScreen = std::dynamic_pointer_cast<ORVMapViewController>(delegate)) {
    const device::Coordinate centre = map->center();
    // The order matters: the cache reset and saveState come before the new map is put in place,
    // while zoom and centre follow configureViewForActiveMap so that they apply to the new map.
    // The list is dismissed last, when the map screen behind it has been set up.
    mapScreen->resetTileLayerCache();
    mapScreen->saveState();
    mapScreen->configureViewForActiveMap(map);
    mapScreen->setResolution(kShownMapZoom);
    mapScreen->setCenterCoordinateAnimated(centre, false);
    mapScreen->resetMapSearch();
    mapScreen->dismissViewControllerUsingCurrentPresentationContextWithAnimation(*this, true);
    return;
  }
  // A side menu does its own switching, so it is just given the map, without animation.
  if (auto sideMenu = std::dynamic_pointer_cast<ORVMapListSideMenu>(delegate)) {
    sideMenu->launchMapAnimated(map, false);
  }
}
