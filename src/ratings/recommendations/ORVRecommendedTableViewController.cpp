/*
 * Shows rated places as a sectioned table: one section per place, with the place in its first row
 * and its ratings below, after an optional leading section of recommended users that unfolds under
 * a header. rowAtIndexPath turns an index path into a row kind with its user, place or rating, and
 * heights, cells, taps and avatar updates work from that answer. The users' section moves the
 * places down by one section, so the counts and the mapping must agree whenever the table asks.
 * The user list is read before the base class loads its view and again at each appearance. Avatars
 * arrive late: a download is started for an index path, and userImageDidLoad fills the row if it
 * still fits.
 */
#include "ratings/recommendations/ORVRecommendedTableViewController.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "accounts/screens/ORVAuthenticatedUserTableViewCell.h"
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "accounts/screens/ORVUserListLayouts.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructure.h"
#include "guide/screens/ORVGuideScreenFactory.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "menu/usage/ORVDataCollectionRecommendation.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectType.h"
#include "platform/ui/Action.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/recommendations/ORVRatingTableViewCell.h"
#include "ratings/recommendations/ORVRecommendationDetailTableViewController.h"
#include "ratings/recommendations/ORVRecommendedLayouts.h"
#include "ratings/recommendations/ORVRecommendedScreenMapObjectCell.h"
#include "shell/ORVAppType.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVCustomAccessory.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

using Ratings = ORVRecommendedTableViewController;

// The platform's standard size of the system font.
constexpr double kRatingsStandardFontSize = 14;
// Upper limit for the wrapped welcome text; its row has a fixed height, so a longer text does not
// make the row grow.
constexpr int kWelcomeLines = 10;
// A place's usage record from its detail button: a tap on the place row.
constexpr std::int32_t kRatingsPlaceRecordType = 1;

std::string ratingsText(const char* key) {
  return ORVLocalization::localizedString(key);
}

// Null for a null rating as well as for a record that is no Hub rating, since the cast yields null
// for both. Callers test the result before they use it.
std::shared_ptr<ORVHubUser> ratingAuthor(const std::shared_ptr<ORVRatingRecord>& rating) {
  const auto* record = dynamic_cast<const ORVHubRatingRecord*>(rating.get());
  return record ? record->hubAuthor() : nullptr;
}

// The rating's text, or for an agreement the text of the rating agreed with.
bool ratingHasText(const ORVRatingRecord& rating) {
  // A rating of another type counts as having no text, which gives its row the plain rating
  // height.
  const auto* shown = dynamic_cast<const ORVHubRecommendation*>(&rating);
  if (!shown) return false;
  // An agreement is judged by the rating it agrees with, even if it has a message of its own. When
  // that rating is not at hand, the agreement counts as having no text. A message that is present
  // but empty still counts as text.
  if (shown->agreedRecommendation()) {
    const auto agreed = shown->agreedToRecommendation();
    return agreed && agreed->message().has_value();
  }
  return shown->message().has_value();
}

const ui::Color& headerAccessoryColour() {
  static const ui::Color colour = ui::Color::white(0.55);
  return colour;
}

void trackRatingsEvent(const std::string& name, nlohmann::json properties) {
  if (const auto analytics = ORVAnalytics::sharedInstance()) {
    analytics->trackEventProperties(name, &properties);
  }
}

}  // namespace

ORVRecommendedTableViewController::ORVRecommendedTableViewController(
    std::shared_ptr<ORVGuideStructure> node, std::shared_ptr<ORVMap> map)
    : ORVMapsPOITableViewController(std::move(node), std::move(map)) {}

ORVRecommendedTableViewController::~ORVRecommendedTableViewController() = default;

// --- Lifecycle -------------------------------------------------------------------------------

void ORVRecommendedTableViewController::loadView() {
  // The layout is looked up by name in the next step, so it has to be registered first. Loading it
  // with this screen as owner sets the root view, the table, the banner and the banner's label.
  ORVRecommendedLayouts::registerLayoutsOnce();
  ui::Nib::load(kRecommendedNibName, this);
  if (!isViewLoaded() || !tableView()) {
    // Without the layout: the base's plain root view with its table.
    ORVMapsPOITableViewController::loadView();
    return;
  }
  // The navigation bars' insets reach only a table that is the root view:
  // the root view lies between the bars instead.
  setEdgesForExtendedLayout(ui::kRectEdgeNone);
}

void ORVRecommendedTableViewController::viewDidLoad() {
  // The users and the folded state are settled before the base class loads, so a table query made
  // during that load already gets section and row counts that fit them.
  updateRecommendedUsers();
  expandedSections_.clear();
  ORVUserListLayouts::registerLayoutsOnce();
  ORVMapsPOITableViewController::viewDidLoad();
  if (signUpBannerLabel_) signUpBannerLabel_->setText(ratingsText(kSignUpBannerText));
  if (signUpBanner_) {
    // The screen holds the banner, and the banner holds the recognizer with its action. A strong
    // pointer in the action would close that circle and keep the screen alive, so it is locked
    // only for the length of a tap.
    std::weak_ptr<Ratings> weak = weakSelf<Ratings>();
    signUpBanner_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        ui::makeAction("loginBannerTapped", [weak](ui::Object*) {
          if (auto screen = weak.lock()) screen->loginBannerTapped();
        })));
  }
}

void ORVRecommendedTableViewController::viewWillAppear(bool animated) {
  ORVMapsPOITableViewController::viewWillAppear(animated);
  const auto* navigation = navigationController();
  // The right bar button goes once the stack holds three or more controllers; with one or two it
  // stays as it was.
  if (navigation && navigation->viewControllers().size() > 2) {
    navigationItem()->setRightBarButtonItem(nullptr);
  }
  showSignUpBannerIfRequired();
  // The list may have changed while another screen was in front, for example after a follow on a
  // profile. It is read before the reload below, so that the new counts and the new rows belong
  // together.
  updateRecommendedUsers();
  // The users' section needs a node with filterToMap, so without one a changed user list alters no
  // row and the reload can be left out.
  const auto& node = guideStructure();
  if (node && node->filterToMap()) reloadTable();
}

void ORVRecommendedTableViewController::showSignUpBannerIfRequired() {
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  // An unset authentication value is read as 0 and so as unregistered. Without an active user the
  // flag is false and the banner is hidden.
  const bool unregistered = user && user->authenticated().value_or(0) != 1;
  if (unregistered && user->numberRatings() >= kSignUpBannerRatings && signUpBanner_) {
    // A banner already in place is not shown a second time, as this method runs at each
    // appearance.
    if (banner() != signUpBanner_) showBottomBannerViewAnimated(signUpBanner_, false);
  } else {
    hideBottomBannerViewAnimated(false);
  }
}

void ORVRecommendedTableViewController::trackViewLoad() {
  const auto* navigation = navigationController();
  const bool alone = !navigation || navigation->viewControllers().size() < 2;
  if (const auto analytics = ORVAnalytics::sharedInstance()) {
    analytics->trackPageView(alone ? "/userprofile/ratings" : "/ratings");
  }
}

// --- Data ----------------------------------------------------------------------------------

void ORVRecommendedTableViewController::updateRecommendedUsers() {
  // Emptied first, so that each early return below leaves no users, and with them no users'
  // section, instead of the list of an earlier map.
  recommendedUsers_.clear();
  // A screen of one user's ratings in a city has no map: no users to offer.
  if (!guideStructureMap()) return;
  // The node's map above only decides whether users are offered at all; the query itself uses the
  // map that is active in the database pool.
  const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
  if (!active) return;
  const auto users = ORVHubObjectController::recommendUsersForMap(active->mapId());
  if (!users) return;
  for (const auto& user : *users) {
    // Leaves out the user's own entry and null entries. The row code dereferences the stored users
    // without a further check and relies on this filter.
    if (user && !user->mainUser()) recommendedUsers_.push_back(user);
  }
}

// The answer shifts the place sections by one, so it is asked anew wherever a section number is
// mapped. It depends on the depth of the navigation stack as well as on the data, and can
// therefore change while the data stays the same.
bool ORVRecommendedTableViewController::shouldDisplayRecommendedUserSection() const {
  if (recommendedUsers_.empty()) return false;
  const auto& node = guideStructure();
  if (!node || !node->filterToMap()) return false;
  const auto* navigation = navigationController();
  if (!navigation) return false;
  // In a guide app the screen is expected to lie on top of one other controller, elsewhere to be
  // the first on the stack. Opened any deeper, it shows places without the users.
  const std::size_t alone = ORVAppType::isGuideApp() ? 2 : 1;
  return navigation->viewControllers().size() == alone;
}

std::size_t ORVRecommendedTableViewController::placeCount() const {
  return orvTableDataSet().size();
}

std::shared_ptr<ORVGenericMapObject>
ORVRecommendedTableViewController::mapObjectFromOrvTableDataSetForSection(int section) const {
  // With the users' section displayed, section 3 stands for place 2 and section 0 gives -1, which
  // the range check turns into null. Without it, the section number is the place's index.
  const int index = section - (shouldDisplayRecommendedUserSection() ? 1 : 0);
  if (index < 0 || static_cast<std::size_t>(index) >= placeCount()) return nullptr;
  // An element of the data set can hold something other than a place; such an element gives null,
  // and its section then has no rows.
  const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(
      &orvTableDataSet()[static_cast<std::size_t>(index)]);
  return place ? *place : nullptr;
}

namespace {

// The ratings the place shows, newest first; none for a place that is no
// catalogue place.
ORVRatingList ratingsOfPlace(const std::shared_ptr<ORVGenericMapObject>& place) {
  auto* mapObject = dynamic_cast<ORVMapObject*>(place.get());
  if (!mapObject) return {};
  const auto& ratings = mapObject->recommendations();
  return ratings ? *ratings : ORVRatingList{};
}

}  // namespace

// The one mapping from table position to content. A result of kind Place or Rating carries a place
// that is not null, and one of kind User carries its user; callers dereference them on that
// ground. A position that matches nothing keeps the kind a new Row starts with.
ORVRecommendedTableViewController::Row ORVRecommendedTableViewController::rowAtIndexPath(
    const ui::IndexPath& indexPath) const {
  Row row;
  const bool users = shouldDisplayRecommendedUserSection();
  if (users && indexPath.section == 0) {
    if (indexPath.row == 0) {
      row.kind = RowKind::UsersHeader;
    } else if (expandedSections_.count(0) > 0 && indexPath.row >= 1 &&
               static_cast<std::size_t>(indexPath.row) <= recommendedUsers_.size()) {
      row.kind = RowKind::User;
      // Row 0 is the header, so with three users unfolded rows 1 to 3 are users 0 to 2. While the
      // section is folded, these rows map to nothing.
      row.user = recommendedUsers_[static_cast<std::size_t>(indexPath.row - 1)];
    }
    return row;
  }
  if (placeCount() == 0) {
    // Without places the table has a single welcome row: in section 1 below the users, or in
    // section 0 when they are not displayed. This has to match the row count given for that
    // section.
    if (indexPath.section == (users ? 1 : 0) && indexPath.row == 0) row.kind = RowKind::Welcome;
    return row;
  }
  row.place = mapObjectFromOrvTableDataSetForSection(indexPath.section);
  if (!row.place) return row;
  if (indexPath.row == 0) {
    row.kind = RowKind::Place;
    return row;
  }
  const auto ratings = ratingsOfPlace(row.place);
  // With two ratings, rows 1 and 2 give ratings 0 and 1. Row 3 is past the end and gets no rating,
  // though the place stays set in the result.
  if (indexPath.row >= 1 && static_cast<std::size_t>(indexPath.row) <= ratings.size()) {
    row.kind = RowKind::Rating;
    row.rating = ratings[static_cast<std::size_t>(indexPath.row - 1)];
  }
  return row;
}

void ORVRecommendedTableViewController::reloadRecommendationDataFromDB() {
  reloadDataFromDB();
  resetFilterBarToPrevious();
}

// Either of two reasons is enough: two or more places displayable on the map together with a known
// location, or a factory result that offers a choice, meaning at least two place types or more
// than one author. A result without an author list can still qualify by its types.
bool ORVRecommendedTableViewController::shouldDisplaySortAndFilterBar() {
  if (showsElementsDisplayableOnMap() && placeCount() >= 2 &&
      ORVCLLocation::sharedInstance()->currentLocation()) {
    return true;
  }
  const auto result = mapObjectFactoryObj();
  if (!result) return false;
  if (result->types().size() >= 2) return true;
  return result->authors() && result->authors()->size() > 1;
}

std::optional<std::vector<std::shared_ptr<ORVGuideUser>>>
ORVRecommendedTableViewController::horizontalScrollBarGetFriends() {
  const auto result = mapObjectFactoryObj();
  // Sorting is asked for only while there is no author list yet and the result names more than one
  // author. In other cases the list is returned as it stands, which may be none.
  if (!mapObjectAuthors() && result && result->authors() && result->authors()->size() > 1) {
    sortFriendListByName();
  }
  return mapObjectAuthors();
}

// --- Table ------------------------------------------------------------------------------------

bool ORVRecommendedTableViewController::tableViewCanCollapseSection(ui::TableView&,
                                                                    int section) const {
  // Looks only at the user list, not at whether the section is displayed. Row taps get here
  // through the UsersHeader kind, which rowAtIndexPath gives only for a displayed section.
  return section == 0 && !recommendedUsers_.empty();
}

int ORVRecommendedTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  const int places = static_cast<int>(placeCount());
  // The lower bounds keep a section free for the welcome row. No places give 1 section, or 2 with
  // the users; three places give 3 or 4.
  return shouldDisplayRecommendedUserSection() ? std::max(places + 1, 2) : std::max(places, 1);
}

int ORVRecommendedTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  const bool users = shouldDisplayRecommendedUserSection();
  if (users && section == 0) {
    // With five users this is 1 while folded and 6 when unfolded. toggleRecommendedUsers reads its
    // row numbers from this count.
    return 1 + (expandedSections_.count(0) > 0 ? static_cast<int>(recommendedUsers_.size()) : 0);
  }
  if (placeCount() == 0) return section == (users ? 1 : 0) ? 1 : 0;
  const auto place = mapObjectFromOrvTableDataSetForSection(section);
  if (!place) return 0;
  return 1 + static_cast<int>(ratingsOfPlace(place).size());
}

std::optional<double> ORVRecommendedTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  const Row row = rowAtIndexPath(indexPath);
  switch (row.kind) {
    case RowKind::UsersHeader:
      return kUsersHeaderHeight;
    case RowKind::User:
      return kUserRowHeight;
    case RowKind::Welcome:
      return kWelcomeRowHeight;
    case RowKind::Rating:
      return ratingHasText(*row.rating) ? kRatingWithTextRowHeight : kRatingRowHeight;
    case RowKind::Place:
    case RowKind::None:
      return kPlaceRowHeight;
  }
  return kPlaceRowHeight;
}

std::shared_ptr<ui::TableViewCell>
ORVRecommendedTableViewController::tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) {
  const Row row = rowAtIndexPath(indexPath);
  // Identifiers by the row's place in the table: "ratings.S.R".
  const auto named = [&indexPath](std::shared_ptr<ui::TableViewCell> cell) {
    if (cell) {
      // Set at each request, because a reused cell still carries the identifier of the position it
      // had before.
      cell->setAccessibilityIdentifier("ratings." + std::to_string(indexPath.section) + "." +
                                       std::to_string(indexPath.row));
    }
    return cell;
  };
  switch (row.kind) {
    case RowKind::UsersHeader:
      return named(usersHeaderCell());
    case RowKind::User:
      return named(userCell(tableView, row.user, indexPath));
    case RowKind::Place:
      return named(placeCell(tableView, *row.place));
    case RowKind::Rating:
      return named(ratingCell(tableView, row.rating, indexPath));
    case RowKind::Welcome:
      return named(welcomeCell(tableView));
    case RowKind::None:
      break;
  }
  // A position that matches no row still gets a blank cell that cannot be highlighted, so the
  // table is not handed a null one.
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVRecommendedTableViewController::usersHeaderCell() {
  auto cell =
      ui::Nib::loadFirst<ui::TableViewCell>(ORVRecommendedLayouts::kUsersHeaderCellName, this);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
  }
  cell->textLabel()->setText(ratingsText(kUsersHeaderText));
  // A newly made header takes its chevron from the folded state. A header already on screen is
  // updated in place by toggleRecommendedUsers.
  cell->setAccessoryView(ORVCustomAccessory::accessoryWithColorType(
      headerAccessoryColour(),
      expandedSections_.count(0) > 0 ? kAccessoryExpanded : kAccessoryCollapsed));
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVRecommendedTableViewController::userCell(
    ui::TableView& tableView, const std::shared_ptr<ORVHubUser>& user,
    const ui::IndexPath& indexPath) {
  // Tries a reusable cell first, then the layout, then a plain cell of the same class, so the code
  // below has a cell to fill in each case.
  auto cell = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(
      tableView.dequeueReusableCellWithIdentifier(kUserCellIdentifier));
  if (!cell) {
    cell = ui::Nib::loadFirst<ORVAuthenticatedUserTableViewCell>(
        ORVAuthenticatedUserTableViewCell::kNibName, this);
  }
  if (!cell) cell = std::make_shared<ORVAuthenticatedUserTableViewCell>();
  cell->configureWithHubUserAndDetailTextSetting(*user,
                                                 ORVAuthenticatedUserTableViewCell::kDetailAbout);
  if (const auto& button = cell->followUserButton()) {
    button->setAccessibilityIdentifier("ratings.follow." + std::to_string(indexPath.row));
    // A reused cell keeps its action: never add it twice.
    button->removeTargetActionForControlEvents("followShortcutButtonPressed:",
                                               ui::kControlEventTouchUpInside);
    // The name must stay equal to the one removed above, as that is what the removal goes by. If
    // they differed, a reused cell would gather actions, and one tap would follow and at once
    // unfollow.
    button->addTargetActionForControlEvents(
        ui::makeAction(self<Ratings>(), &Ratings::followShortcutButtonPressed,
                       "followShortcutButtonPressed:"),
        ui::kControlEventTouchUpInside);
  }
  const auto& service = imageDownloadService();
  // The service is given the index path so that a picture that comes later can be put into this
  // row. Without a service, the row shows the image the user object has now.
  cell->imageView()->setImage(service ? service->userImageIndexPath(user, indexPath)
                                      : user->userImage());
  cell->setAccessoryView(nullptr);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVRecommendedTableViewController::placeCell(
    ui::TableView& tableView, ORVGenericMapObject& place) {
  auto cell = std::dynamic_pointer_cast<ORVRecommendedScreenMapObjectCell>(
      tableView.dequeueReusableCellWithIdentifier(kPlaceCellIdentifier));
  if (!cell) {
    cell = std::make_shared<ORVRecommendedScreenMapObjectCell>(ui::TableViewCellStyle::Subtitle,
                                                               kPlaceCellIdentifier);
  }
  cell->textLabel()->setText(place.nameLocalized().value_or(""));
  // The localized location comes first, then the general one. When both are missing an empty text
  // is set, since a reused cell would otherwise go on showing the location of another place.
  auto location = place.locationDescriptionGlobalLocalized();
  if (!location) location = place.locationDescriptionGlobal();
  cell->detailTextLabel()->setText(location.value_or(""));
  cell->detailTextLabel()->setTextColor(ui::Color::white(0.5));
  cell->detailTextLabel()->setFont(ui::Font::system(13));
  const auto type = place.mapObjectType();
  cell->imageView()->setImage(ORVUserInterfaceUtil::categoryImageForCat(type.get()));
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DetailButton);
  // The overlay covers the category picture exactly and stays in front of it, so an image left in
  // it would hide the one set above.
  if (const auto& overlap = cell->overlapCategoryImageView()) overlap->setImage({});
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVRecommendedTableViewController::ratingCell(
    ui::TableView& tableView, const std::shared_ptr<ORVRatingRecord>& rating,
    const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<ORVRatingTableViewCell>(
      tableView.dequeueReusableCellWithIdentifier(kRatingCellIdentifier));
  if (!cell) cell = ORVRatingTableViewCell::fromNib();
  if (!cell) cell = std::make_shared<ORVRatingTableViewCell>();
  auto* record = dynamic_cast<ORVHubRatingRecord*>(rating.get());
  if (!record) return cell;
  cell->configureWithRecommendation(*record);
  const auto author = record->hubAuthor();
  // The cell is returned without waiting for the picture. The download is filed under this index
  // path, and userImageDidLoad sets the image when it arrives.
  if (author && author->needUserImageDownload()) {
    if (const auto& service = imageDownloadService()) {
      service->startIconDownloadForIndexPath(author, indexPath);
    }
  }
  const auto& node = guideStructure();
  const auto map = node ? node->guideStructureMap() : nullptr;
  // Sent each time a rating cell is built, so a row that scrolls away and comes back is counted
  // again. The map id is 0 when the node has no map, and a missing author counts as not followed.
  trackRatingsEvent("on_screen: user review",
                    {{"Orvane mapID", map ? map->mapId() : 0},
                     {"Orvane following author", author && author->following()}});
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVRecommendedTableViewController::welcomeCell(
    ui::TableView& tableView) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kWelcomeCellIdentifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default,
                                               kWelcomeCellIdentifier);
  }
  cell->textLabel()->setText(ratingsText(kWelcomeText));
  cell->textLabel()->setNumberOfLines(kWelcomeLines);
  cell->textLabel()->setFont(ui::Font::system(kRatingsStandardFontSize));
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  return cell;
}

void ORVRecommendedTableViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) {
  // A place row coming into view may ask the node for its next page, as the
  // place's row of a plain list would.
  if (indexPath.row != 0 || placeCount() == 0) return;
  // The base class sees a plain list with one section and one row per place. With the users
  // displayed, section 2 is therefore passed on as row 1 of section 0, which is the place's index.
  const int index = indexPath.section - (shouldDisplayRecommendedUserSection() ? 1 : 0);
  if (index < 0) return;
  ORVMapsPOITableViewController::tableViewWillDisplayCellForRowAtIndexPath(tableView, cell,
                                                                           {0, index});
}

// --- Selection --------------------------------------------------------------------------------

void ORVRecommendedTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const Row row = rowAtIndexPath(indexPath);
  switch (row.kind) {
    case RowKind::User: {
      auto* navigation = navigationController();
      if (!navigation) return;
      auto profile = std::make_shared<ORVOtherUserProfileTableViewController>();
      profile->setMapViewPresentationDelegate(mapViewPresentationDelegate());
      profile->setHubUser(row.user);
      navigation->pushViewControllerAnimated(profile, true);
      return;
    }
    case RowKind::UsersHeader:
      if (tableViewCanCollapseSection(tableView, indexPath.section)) {
        toggleRecommendedUsers(tableView);
      }
      return;
    case RowKind::Place:
      selectPlace(row.place);
      break;
    case RowKind::Rating:
      openRating(row.rating, row.place);
      break;
    case RowKind::Welcome:
    case RowKind::None:
      return;
  }
  // Reached by the place and rating cases, which leave the switch with break. The header is
  // deselected within its own update in toggleRecommendedUsers, and a user row returns early after
  // the profile is pushed.
  tableView.deselectRowAtIndexPathAnimated(indexPath, true);
}

// Folds or unfolds the users below their header. It addresses section 0 directly, so the users'
// section must be displayed; otherwise that section would be a place. The folded state and the
// announced rows must change between beginUpdates and endUpdates, because the table compares its
// new row count with the rows inserted or deleted.
void ORVRecommendedTableViewController::toggleRecommendedUsers(ui::TableView& tableView) {
  const ui::IndexPath header{0, 0};
  tableView.beginUpdates();
  tableView.deselectRowAtIndexPathAnimated(header, true);
  const bool expanding = expandedSections_.count(0) == 0;
  int rows = 0;
  if (!expanding) {
    // Counted before the state is erased, while the unfold branch counts after inserting it. Both
    // directions thus get the unfolded count: with three users rows is 4, and rows 1 to 3 are
    // deleted or inserted.
    rows = tableViewNumberOfRowsInSection(tableView, 0);
    expandedSections_.erase(0);
  } else {
    if (const auto& service = imageDownloadService()) {
      for (std::size_t i = 0; i < recommendedUsers_.size(); ++i) {
        const auto& user = recommendedUsers_[i];
        if (user->needUserImageDownload()) {
          // The first user sits in row 1 below the header, hence the added one. Starting here
          // requests the pictures of the whole list, including users whose rows will lie outside
          // the visible part.
          service->startIconDownloadForIndexPath(user, {0, static_cast<int>(i) + 1});
        }
      }
    }
    expandedSections_.insert(0);
    rows = tableViewNumberOfRowsInSection(tableView, 0);
  }
  std::vector<ui::IndexPath> changed;
  for (int i = 1; i < rows; ++i) changed.push_back({0, i});
  if (expanding) {
    tableView.insertRowsAtIndexPathsWithRowAnimation(changed, ui::TableViewRowAnimation::Top);
  } else {
    tableView.deleteRowsAtIndexPathsWithRowAnimation(changed, ui::TableViewRowAnimation::Top);
  }
  // The header row is neither inserted nor reloaded here, so its chevron has to be turned by hand.
  // When the header is scrolled out of view there is no cell, and the next one built reads the
  // state itself.
  if (const auto cell = tableView.cellForRowAtIndexPath(header)) {
    if (auto* chevron = dynamic_cast<ORVCustomAccessory*>(cell->accessoryView().get())) {
      chevron->setType(expanding ? kAccessoryExpanded : kAccessoryCollapsed);
    }
  }
  tableView.endUpdates();
}

void ORVRecommendedTableViewController::selectPlace(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  // The check is a replaceable function that may be unset. Without it, a place is treated as lying
  // outside the available maps.
  const auto inMaps = ORVGuideServices::current().isCoordinateInMaps;
  if (inMaps && inMaps(place->coordinate())) {
    showMapObjectOnMap(place);
    return;
  }
  // A single-city guide edition carries its one map: nothing to download.
  if (ORVAppType::isGuideApp()) return;
  auto alert =
      std::make_shared<ui::AlertView>("", ratingsText(kGuideNotDownloadedText),
                                      std::weak_ptr<ui::AlertViewDelegate>(), ratingsText("Ok"));
  alert->show();
}

void ORVRecommendedTableViewController::openRating(
    const std::shared_ptr<ORVRatingRecord>& rating,
    const std::shared_ptr<ORVGenericMapObject>& place) {
  auto record = std::dynamic_pointer_cast<ORVHubRatingRecord>(rating);
  if (!record) return;
  if (auto* navigation = navigationController()) {
    // The detail screen settles what it shows when its view loads, so the rating and the place are
    // handed over before the push.
    auto detail = std::make_shared<ORVRecommendationDetailTableViewController>();
    detail->setRecommendation(record);
    detail->setMapEntry(place);
    detail->setMapViewPresentationDelegate(mapViewPresentationDelegate());
    detail->setHidesBottomBarWhenPushed(true);
    navigation->pushViewControllerAnimated(detail, true);
  }
  const auto author = record->hubAuthor();
  auto usage =
      ORVDataCollectionRecommendation::initWithRecommendation(static_cast<ORVHubObject&>(*record));
  // The usage record is written even when there is no navigation controller to open the detail
  // screen. If none can be made from the rating, nothing is stored.
  if (!usage) return;
  usage->setType(author && author->following()
                     ? ORVDataCollectionRecommendation::kAuthorFollowed
                     : ORVDataCollectionRecommendation::kAuthorNotFollowed);
  ORVHubPersistController::sharedInstance()->persistAsync(usage);
}

void ORVRecommendedTableViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  const Row row = rowAtIndexPath(indexPath);
  if (row.kind != RowKind::Place) return;
  showMapObjectDetailView(row.place);
  if (auto record = ORVDataCollectionMapObject::initWithMapObject(*row.place)) {
    record->setListPosition(indexPath.row);
    record->setType(kRatingsPlaceRecordType);
    ORVGuideScreenFactory::current()->persistUsageRecord(record);
  }
}

// --- Follow button ----------------------------------------------------------------------------

void ORVRecommendedTableViewController::followShortcutButtonPressed(ui::Object* sender) {
  if (auto* button = dynamic_cast<ui::Button*>(sender)) followShortcutButtonAction(*button);
}

void ORVRecommendedTableViewController::followShortcutButtonAction(ui::Button& button) {
  const auto& table = tableView();
  if (!table) return;
  // The row is found from the button's present position in the table. Cells are reused, so a row
  // number remembered when the button was set up could belong to another user by now.
  const auto indexPath = ORVPlatformExtensions::indexPathForCellWithSubview(*table, button);
  if (!indexPath) return;
  const Row row = rowAtIndexPath(*indexPath);
  if (row.kind != RowKind::User || row.user->mainUser()) return;
  if (row.user->following()) {
    // The user's state and the button's picture change in the same step, as the row is not
    // reloaded. The picture shows what the next tap does after an unfollow, and a check mark after
    // a follow.
    row.user->unfollow();
    ORVUserInterfaceUtil::
        animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
            button, "add_blue", "add_blue", kFollowAnimationSeconds,
            ui::kViewAnimationOptionTransitionCrossDissolve, {});
  } else {
    row.user->follow();
    ORVUserInterfaceUtil::
        animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
            button, "check_green", "check_green", kFollowAnimationSeconds,
            ui::kViewAnimationOptionTransitionFlipFromRight, {});
  }
}

// --- Avatars ---------------------------------------------------------------------------------

void ORVRecommendedTableViewController::loadImagesForOnscreenRows() {
  // Without places nothing is requested here. The pictures of the recommended users are then
  // requested when their section is unfolded.
  if (placeCount() == 0) return;
  const auto& service = imageDownloadService();
  const auto& table = tableView();
  if (!service || !table) return;
  for (const auto& indexPath : table->indexPathsForVisibleRows()) {
    const Row row = rowAtIndexPath(indexPath);
    std::shared_ptr<ORVHubUser> user;
    if (row.kind == RowKind::User) user = row.user;
    if (row.kind == RowKind::Rating) user = ratingAuthor(row.rating);
    // Users whose picture needs no download are passed over, so repeated calls while scrolling do
    // not fetch it again.
    if (user && user->needUserImageDownload()) {
      service->startIconDownloadForIndexPath(user, indexPath);
    }
  }
}

void ORVRecommendedTableViewController::userImageDidLoad(const ui::IndexPath& indexPath) {
  const auto& service = imageDownloadService();
  const auto& table = tableView();
  if (!service || !table) return;
  auto& downloads = service->imageDownloadsInProgress();
  const auto found = downloads.find(indexPath);
  // A path without a running download is ignored, for instance when its entry was already removed
  // by an earlier call.
  if (found == downloads.end()) return;
  if (found->second) {
    // The table may have been folded, filtered or reloaded since the download began. The path is
    // therefore mapped again, and the picture is set only if the kind of cell and the kind of row
    // found there agree.
    const auto at = found->second->indexPathInTableView();
    const Row row = rowAtIndexPath(at);
    if (const auto cell = table->cellForRowAtIndexPath(at)) {
      if (auto* ratingRow = dynamic_cast<ORVRatingTableViewCell*>(cell.get());
          ratingRow && row.kind == RowKind::Rating) {
        // The image is taken from the author of the rating now in this row and not from the
        // finished download, so a row that has moved does not get the picture of someone else.
        const auto author = ratingAuthor(row.rating);
        if (author && ratingRow->userImageView()) {
          ratingRow->userImageView()->setImage(author->userImage());
        }
      } else if (dynamic_cast<ORVAuthenticatedUserTableViewCell*>(cell.get()) &&
                 row.kind == RowKind::User) {
        cell->imageView()->setImage(row.user->userImage());
      }
      cell->setNeedsLayout();
    }
  }
  // The entry goes even when no cell was on screen to take the picture. A cell built later for
  // that user reads the image from the user object.
  downloads.erase(indexPath);
}
