/*
 * Fills one table with places, guide categories and plain texts, and puts a sort and filter bar
 * above them as the table's header. The row vector feeds cells, heights and taps alike; replacing
 * it through setOrvTableDataSet also decides whether the bar is shown, while the table itself
 * needs a separate reloadTable. A tap in the bar sorts or filters the places, stores the filter in
 * lastFilteredObject_ so that a friend filter outlasts a later change of order, and reloads the
 * table. Position and heading news repaints visible cells in place after a delay, whereas content
 * news reloads everything, either soon on a visible screen or when the screen next appears.
 */
#include "guide/ORVRootTableViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVFilterBarUtil.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideUser.h"
#include "guide/ORVHubRecommendation.h"
#include "guide/ORVMapObjectTableViewCell.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVHubUserRecord.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectType.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Action.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

// Type ids the bar never offers from the guide tree: the "All" and "Other"
// nodes and the level-1 categories below the hotels.
constexpr std::int64_t kUserCreatedType = 100001;
// Inclusive lower bound for the type ids listed directly under a child node: 13 is skipped, while
// 14 is offered if its count allows it.
constexpr std::int64_t kFirstOfferedType = 14;
// Limit for the types collected from the guide tree, applied after they are sorted by count. Types
// that come from the factory result are not cut.
constexpr std::size_t kMostTypes = 10;
// What the detail button with its margins takes of a row's width.
constexpr double kDetailButtonWidth = 72;

// Looks at the last record only: the result is null when the place is no ORVMapObject, has no
// ratings or an empty list, or when that last record is of another class. The pointer does not own
// the record, so use it while the place still holds it.
const ORVHubRecommendation* lastRating(ORVGenericMapObject& place) {
  auto* mapObject = dynamic_cast<ORVMapObject*>(&place);
  if (!mapObject) return nullptr;
  const auto& ratings = mapObject->recommendations();
  if (!ratings || ratings->empty()) return nullptr;
  return dynamic_cast<const ORVHubRecommendation*>(ratings->back().get());
}

// A list that is present but empty counts as well. A row can therefore get the identifier of a
// rated place although lastRating finds nothing, so callers have to test both.
bool hasRatings(ORVGenericMapObject& place) {
  auto* mapObject = dynamic_cast<ORVMapObject*>(&place);
  return mapObject && mapObject->recommendations().has_value();
}

std::optional<std::string> noteOf(ORVGenericMapObject& place) {
  auto* mapObject = dynamic_cast<ORVMapObject*>(&place);
  return mapObject ? mapObject->note() : std::nullopt;
}

// The class alone does not decide. A hotel without loaded partner data is treated like any other
// place, so the same object can change its kind of row between two reloads.
bool isHotelRow(ORVGenericMapObject& place) {
  auto* hotel = dynamic_cast<ORVAddonPublicMapObject*>(&place);
  return hotel && hotel->partnerDataLoaded();
}

// Writes at most two decimals: 89.5 becomes "89.5", 120 becomes "120" and 0.25 stays "0.25". The
// zeros have to go before the point, because the point is last only once they are gone.
std::string decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The loop above stops at the point, which protects the zeros of the whole number: "120.00"
  // shrinks to "120." and then to "120", not to "12".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Unlike decimal(), this keeps a closing zero, so a score of 8 reads "8.0" and scores in a list
// have the same form.
std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The icon "mapcat_<id>.png" of the first id, else of alt1, else of alt2
// (zero ids skipped); none when the first id is 0.
ui::Image categoryImageForCatAlt1Alt2(std::int64_t id, std::int64_t alt1, std::int64_t alt2) {
  if (id == 0) return {};
  for (const auto candidate : {id, alt1, alt2}) {
    if (candidate == 0) continue;
    if (auto image =
            ORVUserInterfaceUtil::categoryImageForCategoryID(static_cast<long>(candidate))) {
      return image;
    }
  }
  // Reached when no candidate had an icon. The report names the first id even if the alternatives
  // were tried too, since that is the category the row stands for.
  ORVUserInterfaceUtil::reportMissingCategoryImage(static_cast<long>(id));
  return {};
}

std::shared_ptr<ORVMap> activeMap() {
  return ORVMapDatabasePool::sharedInstance()->activeMap();
}

// Gives false without an active map, so callers need no null check of their own.
bool activeMapSupportsQuarrix() {
  const auto map = activeMap();
  return map && map->supportsQuarrix();
}

}  // namespace

// hubEnabled_ is taken here, at construction. Row identifiers, row heights and rating lines all
// read this copy and so agree with one another; horizontalScrollBarGetFriends asks the service
// afresh instead.
ORVRootTableViewController::ORVRootTableViewController(std::string nibName,
                                                       ui::TableViewStyle style)
    : ORVPullDownRefreshTableViewController(std::move(nibName), style),
      hubEnabled_(ORVGuideServices::current().hubEnabled()) {}

// Takes back the delayed refreshes that may still wait on the main run loop. The two key names
// must stay the same as in locationDidUpdate and headingDidUpdate. A block that ran late would
// find its weak pointer expired and do nothing.
ORVRootTableViewController::~ORVRootTableViewController() {
  auto& loop = base::RunLoop::main();
  loop.cancelPerforms(performKey("reloadDueToLocationUpdate"));
  loop.cancelPerforms(performKey("reloadDueToHeadingUpdate"));
}

// --- Notifications ---------------------------------------------------------------------------

void ORVRootTableViewController::observeContentNotifications() {
  // Observers last as long as the screen, not as long as its view. Without this guard a second
  // viewDidLoad after an unload would register every handler twice and double each reload.
  if (observing_) return;
  observing_ = true;
  // Turns a member function into the kind of handler observe() takes. The unchecked cast holds
  // because observe() hands back the screen that registered, and this method registers only
  // screens of this class.
  const auto as = [](auto member) {
    return [member](ORVPullDownRefreshTableViewController& s) {
      (static_cast<ORVRootTableViewController&>(s).*member)();
    };
  };
  // A location error takes the same path as a new position, because reloadDueToLocationUpdate also
  // deals with a position that is gone.
  observe("newLocation", as(&ORVRootTableViewController::locationDidUpdate));
  observe("locationError", as(&ORVRootTableViewController::locationDidUpdate));
  observe("newHeading", as(&ORVRootTableViewController::headingDidUpdate));
  // These notifications concern what the rows say and not just where the user is, so they lead to
  // a full reload instead of a repaint of distances and arrows.
  for (const char* name :
       {"recChange", "mapObjAttrChange", "profileChange", "distanceUnitsChanged"}) {
    observe(name, as(&ORVRootTableViewController::viewNeedsReload));
  }
}

// --- Lifecycle -------------------------------------------------------------------------------

void ORVRootTableViewController::viewDidLoad() {
  // The base class comes first, since the lines below need the view and the table to exist.
  ORVPullDownRefreshTableViewController::viewDidLoad();
  observeContentNotifications();
  scrollAndFilterBar_ = std::make_shared<ORVHorizontalScrollBarViewController>();
  scrollAndFilterBar_->setScreenWidth(view()->bounds().width);
  scrollAndFilterBar_->setDelegate(self<ORVHorizontalScrollBarViewControllerDelegate>());
  imageDownloadService_ =
      ORVTableLazyLoadService::initService(tableView(), self<ORVLazyImageDownloadDelegate>());
  // Both refreshes start out as pending, so the first appearance brings distances and arrows up to
  // date even if no notification has arrived by then.
  locationDidUpdate_ = true;
  headingDidUpdate_ = true;
}

void ORVRootTableViewController::viewWillLayoutSubviews() {
  ORVPullDownRefreshTableViewController::viewWillLayoutSubviews();
  // The bar got its width when the view loaded; it is told again before each layout so that it
  // follows a rotation. Between viewDidUnload and the next load there is no bar.
  if (scrollAndFilterBar_) scrollAndFilterBar_->setScreenWidth(view()->bounds().width);
}

// Catches up on what arrived while the screen was hidden. Content is reloaded first, so that the
// position and heading refreshes then work on current rows.
void ORVRootTableViewController::viewWillAppear(bool animated) {
  ORVPullDownRefreshTableViewController::viewWillAppear(animated);
  if (reloadViewOnNextAppear_) {
    // Cleared once done: the content is current again.
    reloadViewOnNextAppear_ = false;
    reloadRecommendationDataFromDB();
  }
  // Runs the refresh at once instead of after the usual delay. The called method cancels a delayed
  // run that is still waiting, so the work is not done twice.
  if (locationDidUpdate_) {
    reloadDueToLocationUpdate();
    locationDidUpdate_ = false;
  }
  // The flag is cleared only if a heading is available; otherwise it stays set and the refresh
  // waits for a later appearance.
  if (headingDidUpdate_ && ORVCLLocation::sharedInstance()->headingAvailable()) {
    reloadDueToHeadingUpdate();
    headingDidUpdate_ = false;
  }
  trackViewLoad();
}

void ORVRootTableViewController::viewWillDisappear(bool animated) {
  // Closing: the screen has left its navigation stack.
  const auto* navigation = navigationController();
  // Without a navigation controller the stack stays empty, and none_of on an empty range is true,
  // so such a screen counts as closing each time it disappears. A screen that is merely covered by
  // a pushed one is still in the stack and keeps the node's caches.
  const auto stack = navigation ? navigation->viewControllers()
                                : std::vector<std::shared_ptr<ui::ViewController>>{};
  const bool closing = std::none_of(stack.begin(), stack.end(),
                                    [this](const auto& screen) { return screen.get() == this; });
  if (closing && guideStructure_ && activeMapSupportsQuarrix()) {
    guideStructure_->releaseCaches();
    guideStructure_->setMapObjectObjTypeIDs(std::nullopt);
  }
  ORVPullDownRefreshTableViewController::viewWillDisappear(animated);
}

void ORVRootTableViewController::viewDidUnload() {
  // The delegate link is cut before the bar is let go, so that a bar or bar view still held
  // elsewhere cannot call back into this screen.
  if (scrollAndFilterBar_) scrollAndFilterBar_->setDelegate({});
  scrollAndFilterBar_.reset();
  ORVPullDownRefreshTableViewController::viewDidUnload();
}

void ORVRootTableViewController::didReceiveMemoryWarning() {
  ORVPullDownRefreshTableViewController::didReceiveMemoryWarning();
  if (imageDownloadService_) imageDownloadService_->didReceiveMemoryWarning();
}

bool ORVRootTableViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return ui::isPad() || orientation == ui::InterfaceOrientation::Portrait;
}

// --- Rows ------------------------------------------------------------------------------------

void ORVRootTableViewController::setOrvTableDataSet(std::vector<ORVTableRow> rows) {
  // The header depends on the rows, so every replacement decides about the bar again. The table is
  // not reloaded here: callers follow with reloadTable(), or the table goes on showing cells for
  // the old rows. Pointers obtained from elementAt are invalid after this.
  orvTableDataSet_ = std::move(rows);
  insertFilterBarToTableHeader();
}

std::shared_ptr<ORVMapObjectFactoryReturnObject> ORVRootTableViewController::mapObjectFactoryObj() {
  return mapObjectFactoryObj_;
}

void ORVRootTableViewController::setMapObjectFactoryObj(
    std::shared_ptr<ORVMapObjectFactoryReturnObject> result) {
  mapObjectFactoryObj_ = std::move(result);
}

// Null when the section has no list or the row lies outside it. Section 0 is the main list and
// section 2 the top places; the flag widens the top places to every section but 0. Section 1
// therefore gives null to the cell builder, which passes false, but a top place to the height and
// selection handlers, which pass true. The result points into the vector and must not be kept.
const ORVTableRow* ORVRootTableViewController::elementAt(const ui::IndexPath& indexPath,
                                                         bool topPlacesOutsideSection0) const {
  const std::vector<ORVTableRow>* list = nullptr;
  if (indexPath.section == 0) {
    list = &orvTableDataSet_;
  } else if (topPlacesOutsideSection0 || indexPath.section == 2) {
    list = &topPlacesTableDataSet_;
  }
  if (!list || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= list->size()) {
    return nullptr;
  }
  return &(*list)[static_cast<std::size_t>(indexPath.row)];
}

int ORVRootTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 1;
}

int ORVRootTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(orvTableDataSet_.size());
}

// Sorts an element into its kind of row; cells and heights both go by the answer, so a new kind
// has to be added in both. Hotels are c17 with ratings and c18 without, other places c6 and c7,
// addresses c7. Nodes are c13 with a database id and c10 without, texts are c11, and whatever is
// left, null pointers included, is c12.
std::string ORVRootTableViewController::reuseIdentifierForElement(const ORVTableRow* element) {
  if (!element) return "c12";
  if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(element)) {
    if (!*place) return "c12";
    const bool ratingLine = hubEnabled_ && hasRatings(**place);
    // Asked before the ORVMapObject test below, because a hotel that passes both has to get the
    // hotel row.
    if (isHotelRow(**place)) return ratingLine ? "c17" : "c18";
    if (dynamic_cast<ORVMapObject*>(place->get())) return ratingLine ? "c6" : "c7";
    if (dynamic_cast<ORVAddressMapObject*>(place->get())) return "c7";
    return "c12";
  }
  if (const auto* node = std::get_if<std::shared_ptr<ORVGuideStructure>>(element)) {
    if (!*node) return "c12";
    return (*node)->database_id() != 0 ? "c13" : "c10";
  }
  if (std::holds_alternative<std::string>(*element)) return "c11";
  return "c12";
}

// Gives a cell a dot, an arrow or no image. The two loaded flags record which image the cell
// already has, so that frequent heading updates change just the angle. They must exclude each
// other and be cleared together with the image, or a reused cell would keep the wrong picture. An
// angle of -1 goes with the dot and with the missing image.
template <class Cell>
void ORVRootTableViewController::setDirectionArrowForCell(Cell& cell) {
  const auto location = ORVCLLocation::sharedInstance();
  const auto& position = location->currentLocation();
  if (!position) {
    cell.directionImage = {};
    cell.loadedDirectionDotImage = false;
    cell.loadedDirectionArrowImage = false;
    cell.directionAngle = -1;
    return;
  }
  const device::Coordinate target =
      cell.mapObjectLocation ? cell.mapObjectLocation->coordinate : device::Coordinate{};
  // Closer than the accuracy of the position, a direction would mean nothing. With an accuracy of
  // 50, a place at distance 30 gets the dot and one at exactly 50 gets the arrow.
  if (device::distanceBetween(position->coordinate, target) < position->horizontalAccuracy) {
    cell.directionAngle = -1;
    if (!cell.loadedDirectionDotImage) {
      cell.directionImage = ui::imageNamed("direction_dot_small");
      cell.loadedDirectionDotImage = true;
      cell.loadedDirectionArrowImage = false;
    }
    return;
  }
  const double bearing =
      ORVCLLocation::getHeadingForDirectionFromCoordinateToCoordinate(position->coordinate, target);
  // The arrow is turned relative to the way the device points: a bearing of 90 with a heading of
  // 30 gives 60. The difference is not brought into a fixed range, so 10 and 350 give -340.
  cell.directionAngle = bearing - location->calcHeading();
  if (!cell.loadedDirectionArrowImage) {
    cell.directionImage = ui::imageNamed("direction_arrow_small");
    cell.loadedDirectionArrowImage = true;
    cell.loadedDirectionDotImage = false;
  }
}

// The part that hotel rows and ordinary place rows have in common; address rows set their fields
// in placeCell. Missing texts are written as empty strings and not skipped, since a reused cell
// still holds the values of its former place.
template <class Cell>
void ORVRootTableViewController::fillCommonFields(Cell& cell, ORVGenericMapObject& place,
                                                  const std::optional<device::Location>& position) {
  cell.title = place.nameLocalized().value_or("");
  if (place.mapObjectTypeId() == kUserCreatedType) {
    cell.type = ORVLocalization::localizedString("My saved place");
    // The localized description is preferred and the unlocalized one is the fallback; with neither
    // the line stays empty.
    auto global = place.locationDescriptionGlobalLocalized();
    if (!global) global = place.locationDescriptionGlobal();
    cell.locationDescription = global.value_or("");
  } else {
    cell.type = place.mapObjectTypeNameLocalized().value_or("");
    cell.locationDescription = place.locationDescription().value_or("");
  }
  cell.distance = place.getDistanceFormattedFromLocation(position);
  cell.mapObjectLocation = place.location();
  // Has to come after mapObjectLocation is set, because the arrow is aimed at that field of the
  // cell and not at the place.
  if (ORVCLLocation::sharedInstance()->headingAvailable()) setDirectionArrowForCell(cell);
  const auto type = place.mapObjectType();
  cell.categoryImage = ORVUserInterfaceUtil::categoryImageForCat(type.get());
  cell.overlapCategoryImage = {};
  cell.noteText = noteOf(place);
}

// A rating that agrees to another takes its face from that other one: whatever its own value,
// agreeing to a 2 gives "smiley_ok_small". The name is empty for a value outside 0 to 3 or when
// the rating agreed to is absent, and the row then shows no face.
std::string ORVRootTableViewController::ratingImageName(const ORVHubRecommendation& rating) {
  std::int64_t value = rating.rating();
  if (rating.agreedRecommendation()) {
    const auto agreed = rating.agreedToRecommendation();
    if (!agreed) return {};
    value = agreed->rating();
  }
  switch (value) {
    case 0:
      return "heart_small";
    case 1:
      return "smiley_like_small";
    case 2:
      return "smiley_ok_small";
    case 3:
      return "smiley_bad_small";
    default:
      return {};
  }
}

// Builds the text of the rating line. placeRowExtraHeight measures the same string, so the drawn
// line and the reserved height match. With a message, an author X gives "X: message" and the main
// user "Me: message"; without one the line reads "by X" or "by me".
std::string ORVRootTableViewController::ratingMessageWithAuthorPrefix(
    const ORVHubRecommendation& rating) {
  std::optional<std::string> message = rating.message();
  std::shared_ptr<ORVGuideUser> author = rating.listAuthor();
  if (rating.agreedRecommendation()) {
    const auto agreed = rating.agreedToRecommendation();
    message = agreed ? agreed->message() : std::nullopt;
    // If the main user agreed to a rating, the line names the person who wrote the words shown. If
    // somebody else agreed, that person's name stays in front of the quoted message.
    if (author && author->mainUser() && agreed) author = agreed->listAuthor();
  }
  // Tested after the exchange above, so that the words of another author are not marked as the
  // main user's own.
  const bool me = author && author->mainUser();
  const std::string name = author ? author->name().value_or("") : "";
  if (message) {
    const std::string prefix = me ? ORVLocalization::localizedString("Me") : name;
    return prefix + ": " + *message;
  }
  if (me) return ORVLocalization::localizedString("by me");
  return ORVLocalization::localizedString("by") + " " + name;
}

// Returns whether a rating was put into the cell, which placeCell uses for its tracking. For an
// unrated place the flag is cleared, because a reused cell may still carry the rating of its
// former place. With the hub off the cell is left untouched.
template <class Cell>
bool ORVRootTableViewController::fillRatingLine(Cell& cell, ORVGenericMapObject& place) {
  if (!hubEnabled_) return false;
  const auto* rating = hasRatings(place) ? lastRating(place) : nullptr;
  if (!rating) {
    cell.showsOneRating = false;
    return false;
  }
  cell.showsOneRating = true;
  const std::string image = ratingImageName(*rating);
  cell.ratingImage = image.empty() ? ui::Image{} : ui::imageNamed(image);
  cell.ratingText = ratingMessageWithAuthorPrefix(*rating);
  return true;
}

std::shared_ptr<ui::TableViewCell> ORVRootTableViewController::hotelCell(
    ui::TableView& tableView, ORVGenericMapObject& place, const std::string& identifier, int row) {
  auto cell = std::dynamic_pointer_cast<ORVAddonMapObjectTableViewCell>(
      tableView.dequeueReusableCellWithIdentifier(identifier));
  if (!cell) {
    cell = std::make_shared<ORVAddonMapObjectTableViewCell>(identifier, tableView.bounds().width);
  }
  // The unchecked cast rests on the identifier: tableViewCellForRowAtIndexPath comes here for c17
  // and c18 only, and those are given to places that passed isHotelRow.
  auto& hotel = static_cast<ORVAddonPublicMapObject&>(place);
  // Set at each use and not just on creation, since a reused button still carries the number of
  // the row it served before.
  cell->detailsButton()->setTag(row);
  cell->delegate = self<ORVAddonMapObjectTableViewCellDelegate>();
  fillCommonFields(*cell, place, ORVCLLocation::sharedInstance()->currentLocation());
  cell->hotelStarRating = static_cast<float>(hotel.rating());
  // Two lines, for example "from EUR" above "89.5". Without a price the second line is empty, but
  // the line break stays and so does the height of the label.
  std::string price = ORVLocalization::localizedString("from") + " " +
                      hotel.bookingPriceCurrency().value_or("") + "\n" +
                      (hotel.bookingPriceFrom() ? decimal(*hotel.bookingPriceFrom()) : "");
  cell->priceFromLabel()->setText(price);
  cell->reviewScore = hotel.reviewsScore();
  // With a verdict the label reads like "Very good, 8.0"; without one it holds the score alone.
  const auto verdict = hotel.reviewsLocalizedDescription();
  cell->hotelRatingLabel()->setText(verdict ? *verdict + ", " + oneDecimal(hotel.reviewsScore())
                                            : oneDecimal(hotel.reviewsScore()));
  cell->hotelImageURL = hotel.picUrlLarge().value_or("");
  cell->setAccessibilityLabel(cell->title);
  fillRatingLine(*cell, place);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
  if (cell->rightSidedButton()) cell->rightSidedButton()->setHidden(true);
  cell->cellContentView()->setNeedsDisplay();
  return cell;
}

// Builds the rows for addresses and for places without loaded partner data. Both can have the
// identifier c7, so a cell may come back from the other kind and each branch has to overwrite what
// the other one set.
std::shared_ptr<ui::TableViewCell> ORVRootTableViewController::placeCell(
    ui::TableView& tableView, ORVGenericMapObject& place, const std::string& identifier, int) {
  auto cell = std::dynamic_pointer_cast<ORVMapObjectTableViewCell>(
      tableView.dequeueReusableCellWithIdentifier(identifier));
  if (!cell) cell = std::make_shared<ORVMapObjectTableViewCell>(identifier);
  const auto position = ORVCLLocation::sharedInstance()->currentLocation();
  const bool address = dynamic_cast<ORVAddressMapObject*>(&place) != nullptr;
  if (address) {
    cell->title = place.nameLocalized().value_or("");
    cell->type = place.mapObjectTypeNameLocalized().value_or("");
    cell->locationDescription = place.locationDescription().value_or("");
    cell->distance = place.getDistanceFormattedFromLocation(position);
    cell->mapObjectLocation = place.location();
    if (ORVCLLocation::sharedInstance()->headingAvailable()) setDirectionArrowForCell(*cell);
    cell->categoryImage = ui::imageNamed("mapcat_15.png");
    cell->overlapCategoryImage = {};
    // Addresses have neither note nor rating line; clearing them here removes what a cell last
    // used for another place would still show.
    cell->noteText.reset();
    cell->showsOneRating = false;
  } else {
    fillCommonFields(*cell, place, position);
    // The report goes out whenever a row with a rating is built, so a row that scrolls away and
    // returns is reported again.
    if (fillRatingLine(*cell, place)) {
      const auto* rating = lastRating(place);
      nlohmann::json properties = nlohmann::json::object();
      const auto map = guideStructure_ ? guideStructure_->guideStructureMap() : nullptr;
      // Without a guide node or its map the id is sent as 0, so the property is present in every
      // report.
      properties["Orvane mapID"] = map ? map->mapId() : 0;
      const auto author = rating ? rating->listAuthor() : nullptr;
      properties["Orvane following author"] = author && author->following();
      if (const auto track = ORVGuideServices::current().trackEvent) {
        track("on_screen: user review", properties);
      }
    }
  }
  const auto accessoryButton = cell->rightSidedButton();
  // The standard detail button and the row's own right-hand button exclude each other. The own
  // button appears only if doNotShowAccessory_ and showRightSidedButton_ are both set; with the
  // first alone this code changes neither.
  if (!doNotShowAccessory_) {
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DetailDisclosureButton);
    if (accessoryButton) accessoryButton->setHidden(true);
  } else if (showRightSidedButton_ && accessoryButton) {
    accessoryButton->setHidden(false);
    if (!address) {
      // Held weakly because the action belongs to a button inside this screen's own table: a
      // strong pointer would keep the screen alive through its cells.
      std::weak_ptr<ORVRootTableViewController> weak = self<ORVRootTableViewController>();
      // One action, however often the row is reused.
      accessoryButton->removeTargetActionForControlEvents("rightSidedButtonPressed:",
                                                          ui::kControlEventTouchUpInside);
      accessoryButton->addTargetActionForControlEvents(
          ui::makeAction("rightSidedButtonPressed:",
                         [weak](ui::Object* sender) {
                           auto screen = weak.lock();
                           auto* button = dynamic_cast<ui::Button*>(sender);
                           if (screen && button) screen->rightSidedButtonPressed(*button);
                         }),
          ui::kControlEventTouchUpInside);
      accessoryButton->setImageForState(ui::imageNamed("check_green"), ui::kControlStateNormal);
      cell->setEditingAccessoryView(nullptr);
      cell->setEditingAnimated(false, false);
    }
  }
  // The row draws its texts itself: its name is what it says to assistive
  // technologies.
  cell->setAccessibilityLabel(cell->title);
  cell->cellContentView()->setNeedsDisplay();
  return cell;
}

std::shared_ptr<ui::TableViewCell> ORVRootTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // Must ask with false, as cells outside sections 0 and 2 have no list here and come out blank.
  const ORVTableRow* element = elementAt(indexPath, false);
  const std::string identifier = reuseIdentifierForElement(element);
  if (element) {
    // A null place, or one of a class without a row of its own, fails this test and ends as the
    // empty, unselectable cell at the bottom.
    if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(element);
        place && *place && identifier != "c12") {
      return identifier == "c17" || identifier == "c18"
                 ? hotelCell(tableView, **place, identifier, indexPath.row)
                 : placeCell(tableView, **place, identifier, indexPath.row);
    }
  }
  // The style is passed only when a cell is created. Nodes with a second text line therefore need
  // an identifier of their own, or a reused cell could lack that line.
  const auto style =
      identifier == "c13" ? ui::TableViewCellStyle::Subtitle : ui::TableViewCellStyle::Default;
  auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(style, identifier);
  if (const auto* node =
          element ? std::get_if<std::shared_ptr<ORVGuideStructure>>(element) : nullptr;
      node && *node) {
    cell->textLabel()->setText((*node)->name());
    if (identifier == "c13") {
      cell->detailTextLabel()->setText((*node)->subCategoryNamesCombinedString().value_or(""));
      cell->detailTextLabel()->setTextColor(ui::Color::white(0.5));
      cell->detailTextLabel()->setFont(ui::Font::system(13));
      const auto parent = (*node)->parentGuideStructure();
      const auto grandparent = parent ? parent->parentGuideStructure() : nullptr;
      // The node's own icon is tried first, then its parent's, then its grandparent's. A missing
      // ancestor is passed as 0, which the helper skips.
      cell->imageView()->setImage(categoryImageForCatAlt1Alt2(
          (*node)->guideStructureImageID(), parent ? parent->guideStructureImageID() : 0,
          grandparent ? grandparent->guideStructureImageID() : 0));
    }
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->contentView()->setBackgroundColor(ui::Color::clear());
  } else if (const auto* text = element ? std::get_if<std::string>(element) : nullptr) {
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->textLabel()->setText(*text);
    cell->textLabel()->setTextColor(ui::Color::white(0.5));
  } else {
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->textLabel()->setText("");
  }
  return cell;
}

// Height for one note or rating text, in two steps: 25 for a single line and 40 for anything
// longer, so a text of five lines gets no more than one of two. Before the view is loaded the
// screen's width is used in place of the table's.
double ORVRootTableViewController::heightForNoteOrRateLine(const std::string& text) const {
  double width = isViewLoaded() && tableView() ? tableView()->bounds().width
                                               : ui::Screen::mainScreen().bounds().width;
  // The row counts its lines at its content width less 70, and a row with
  // the detail button is narrower than the list by that button: measuring
  // at the list's width would give a one-line height to a two-line text.
  if (!doNotShowAccessory_) width -= kDetailButtonWidth;
  // On a list 320 wide the text is measured at 320 - 72 - 70 = 178 with the detail button and at
  // 320 - 70 = 250 without it. The 1000 merely leaves enough height to count lines.
  const int lines = ORVUserInterfaceUtil::calcNumberOfLinesForFontConstrainedToSizeLineBreakMode(
      text, ui::Font::system(13), ui::Size(width - 70, 1000), ui::LineBreakMode::WordWrap);
  return lines > 1 ? 40 : 25;
}

// Has to mirror what the cell shows: the rating line and the note each add a height of their own.
// A rating of one line and a note of two add 25 + 40 = 65, and an unrated place without a note
// adds nothing.
double ORVRootTableViewController::placeRowExtraHeight(ORVGenericMapObject& place) {
  double extra = 0;
  if (hubEnabled_ && hasRatings(place)) {
    if (const auto* rating = lastRating(place)) {
      extra += heightForNoteOrRateLine(ratingMessageWithAuthorPrefix(*rating));
    }
  }
  if (const auto note = noteOf(place)) extra += heightForNoteOrRateLine(*note);
  return extra;
}

std::optional<double> ORVRootTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  const ORVTableRow* element = elementAt(indexPath, true);
  if (!element) return kNodeRowHeight;
  const std::string identifier = reuseIdentifierForElement(element);
  // Dereferenced below without a null check. That holds because the identifiers c6, c7, c17 and
  // c18 are given only to elements that contain a non-null place.
  const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(element);
  if (identifier == "c17" || identifier == "c18") {
    return kHotelRowHeight + placeRowExtraHeight(**place);
  }
  if (identifier == "c6" || identifier == "c7") {
    // Address rows show neither rating nor note, so they keep the plain height.
    if (dynamic_cast<ORVAddressMapObject*>(place->get())) return kPlaceRowHeight;
    return kPlaceRowHeight + placeRowExtraHeight(**place);
  }
  return kNodeRowHeight;
}

void ORVRootTableViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) {
  const ORVTableRow* element = elementAt(indexPath, true);
  if (!element) return;
  if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(element);
      place && *place) {
    // Copied before the call, because the called method may replace the rows, and element would
    // then point into a vector that is gone.
    const auto chosen = *place;
    showMapObjectDetailView(chosen);
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
  } else if (const auto* node = std::get_if<std::shared_ptr<ORVGuideStructure>>(element);
             node && *node) {
    // Copied for the same reason as the place above. The row is not deselected here, unlike that
    // of a place.
    const auto chosen = *node;
    didSelectORVGuideStructure(chosen);
  }
}

void ORVRootTableViewController::scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& scrollView,
                                                                        bool decelerate) {
  ORVPullDownRefreshTableViewController::scrollViewDidEndDraggingWillDecelerate(scrollView,
                                                                                decelerate);
  // Images are fetched once the list is at rest. If it glides on after the finger lifts,
  // scrollViewDidEndDecelerating does this instead.
  if (!decelerate) loadImagesForOnscreenRows();
}

void ORVRootTableViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
  loadImagesForOnscreenRows();
}

// Opens the map for the hotel whose button was tapped; a place whose coordinate lies outside the
// maps is ignored without a message.
void ORVRootTableViewController::addonMapObjectTableViewCellDetailsButtonTappedAtIndex(
    ORVAddonMapObjectTableViewCell&, std::int64_t index) {
  // The index may stem from a cell built for an earlier list, so both its range and the kind of
  // the row are checked before use.
  if (index < 0 || static_cast<std::size_t>(index) >= orvTableDataSet_.size()) return;
  const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(
      &orvTableDataSet_[static_cast<std::size_t>(index)]);
  if (!place || !*place) return;
  const auto chosen = *place;
  if (ORVGuideServices::current().isCoordinateInMaps(chosen->coordinate())) {
    showMapObjectOnMap(chosen);
  }
}

// --- Hooks -----------------------------------------------------------------------------------

void ORVRootTableViewController::reloadTable() {
  if (const auto& table = tableView()) table->reloadData();
}

void ORVRootTableViewController::reloadDataFromDB() {
  reloadTable();
  // Both caches have to be empty before the bar reloads. The delegate methods below return them
  // for as long as they are set, so the bar would otherwise get the authors and types of the
  // former content.
  mapObjectAuthors_.reset();
  mapObjectTypes_.reset();
  if (scrollAndFilterBar_) scrollAndFilterBar_->reloadData();
}

void ORVRootTableViewController::reloadRecommendationDataFromDB() {
  reloadDataFromDB();
  resetFilterBarToPrevious();
}

void ORVRootTableViewController::viewNeedsReload() {
  std::weak_ptr<ORVRootTableViewController> weak = self<ORVRootTableViewController>();
  // Whether the view is in a window is asked inside the block, on the main run loop, as the
  // notification may arrive on another thread. A hidden screen just notes the need, and
  // viewWillAppear does the reload.
  base::RunLoop::main().post([weak] {
    auto screen = weak.lock();
    if (!screen) return;
    if (screen->isViewLoaded() && screen->view()->window()) {
      screen->reloadRecommendationDataFromDB();
    } else {
      screen->reloadViewOnNextAppear_ = true;
    }
  });
}

// A visible screen refreshes after a delay, a hidden one leaves a mark for viewWillAppear. The
// perform has a key so that an earlier direct refresh or the destructor can cancel it.
void ORVRootTableViewController::locationDidUpdate() {
  if (isViewLoaded() && view()->window()) {
    std::weak_ptr<ORVRootTableViewController> weak = self<ORVRootTableViewController>();
    base::RunLoop::main().performAfter(performKey("reloadDueToLocationUpdate"),
                                       kLocationRefreshDelay, [weak] {
                                         if (auto screen = weak.lock()) {
                                           screen->reloadDueToLocationUpdate();
                                         }
                                       });
  } else {
    locationDidUpdate_ = true;
  }
}

void ORVRootTableViewController::headingDidUpdate() {
  if (!isViewLoaded() || !view()->window()) return;
  std::weak_ptr<ORVRootTableViewController> weak = self<ORVRootTableViewController>();
  base::RunLoop::main().performAfter(performKey("reloadDueToHeadingUpdate"), kHeadingRefreshDelay,
                                     [weak] {
                                       if (auto screen = weak.lock()) {
                                         screen->reloadDueToHeadingUpdate();
                                       }
                                     });
  headingDidUpdate_ = true;
}

// Writes new distances and arrows into the visible cells without rebuilding or re-sorting the
// rows, so the order stays as it was even under a distance sort. Cells further down get their
// values when they are built.
void ORVRootTableViewController::reloadDueToLocationUpdate() {
  base::RunLoop::main().cancelPerforms(performKey("reloadDueToLocationUpdate"));
  if (orvTableDataSet_.empty()) return;
  // The last row decides for the whole list: if it is not a place, nothing is refreshed, even if
  // there are places above it.
  const auto* last = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&orvTableDataSet_.back());
  if (!last || !*last) return;
  const auto position = ORVCLLocation::sharedInstance()->currentLocation();
  // The bar is reloaded only when a position is lost, here, or gained for the first time, a few
  // lines below; a mere move leaves it alone.
  if (!position && lastLocation_ && scrollAndFilterBar_) scrollAndFilterBar_->reloadData();
  const device::Coordinate was = lastLocation_ ? lastLocation_->coordinate : device::Coordinate{};
  const device::Coordinate now = position ? position->coordinate : device::Coordinate{};
  // An exact comparison: a new fix at the same coordinate ends here, even if its accuracy differs.
  // lastLocation_ is updated only past this point, so it holds the position the cells were last
  // refreshed for.
  if (was.latitude == now.latitude && was.longitude == now.longitude) return;
  if (!lastLocation_ && scrollAndFilterBar_) scrollAndFilterBar_->reloadData();
  lastLocation_ = position;
  const auto& table = tableView();
  if (!table) return;
  for (const auto& visible : table->visibleCells()) {
    auto* placeRow = dynamic_cast<ORVMapObjectTableViewCell*>(visible.get());
    auto* hotelRow = dynamic_cast<ORVAddonMapObjectTableViewCell*>(visible.get());
    if (!placeRow && !hotelRow) continue;
    const auto indexPath = table->indexPathForCell(*visible);
    if (!indexPath) continue;
    const auto& list = indexPath->section == 0 ? orvTableDataSet_ : topPlacesTableDataSet_;
    // The table can still show cells of an earlier, longer list until it is reloaded. Such an
    // index has no row any more, and the loop stops there.
    if (indexPath->row < 0 || static_cast<std::size_t>(indexPath->row) >= list.size()) break;
    const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(
        &list[static_cast<std::size_t>(indexPath->row)]);
    const auto distance =
        place && *place ? (*place)->getDistanceFormattedFromLocation(position) : std::nullopt;
    if (placeRow) {
      setDirectionArrowForCell(*placeRow);
      placeRow->distance = distance;
      placeRow->cellContentView()->setNeedsDisplay();
    } else {
      setDirectionArrowForCell(*hotelRow);
      hotelRow->distance = distance;
      hotelRow->cellContentView()->setNeedsDisplay();
    }
  }
}

// A turn of the device changes no distance, so just the arrows are renewed. The target comes from
// the location stored in each cell, which is why no row has to be looked up.
void ORVRootTableViewController::reloadDueToHeadingUpdate() {
  base::RunLoop::main().cancelPerforms(performKey("reloadDueToHeadingUpdate"));
  const auto& table = tableView();
  if (!table) return;
  for (const auto& visible : table->visibleCells()) {
    if (auto* placeRow = dynamic_cast<ORVMapObjectTableViewCell*>(visible.get())) {
      setDirectionArrowForCell(*placeRow);
      placeRow->cellContentView()->setNeedsDisplay();
    } else if (auto* hotelRow = dynamic_cast<ORVAddonMapObjectTableViewCell*>(visible.get())) {
      setDirectionArrowForCell(*hotelRow);
      hotelRow->cellContentView()->setNeedsDisplay();
    }
  }
}

std::string ORVRootTableViewController::screenDescriptor() const {
  return guideStructure_ ? guideStructure_->guideStructureScreenDescriptor() : std::string{};
}

// Reports a tap together with the place's position in the main list. The position is -1 if the
// place is not in that list, which can happen for one of the top places. Without a tracker or a
// place nothing is done.
void ORVRootTableViewController::trackTap(const std::shared_ptr<ORVGenericMapObject>& place,
                                          bool detailDisclosure) {
  const auto track = ORVGuideServices::current().trackEventAtLocation;
  if (!track || !place) return;
  std::int32_t position = -1;
  for (std::size_t i = 0; i < orvTableDataSet_.size(); ++i) {
    const auto* row = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&orvTableDataSet_[i]);
    // The pointer is compared first; isEqual then also finds a place that the list holds as a
    // different object.
    if (row && *row && (*row == place || (*row)->isEqual(*place))) {
      position = static_cast<std::int32_t>(i);
      break;
    }
  }
  const auto map = guideStructure_ ? guideStructure_->guideStructureMap() : nullptr;
  nlohmann::ordered_json ordered;
  // A place without an id is sent as JSON null, so the key is present in every report.
  ordered["Orvane uniqueID"] =
      place->uniqueId() ? nlohmann::ordered_json(*place->uniqueId()) : nlohmann::ordered_json();
  ordered["Orvane did tap detail disclosure in cell"] = detailDisclosure;
  ordered["Orvane number results in mapobj list"] = orvTableDataSet_.size();
  ordered["Orvane position in mapobj list"] = position;
  ordered["Orvane mapobj root category id"] = place->mapObjectRootTypeId();
  ordered["Orvane mapobj category id"] = place->mapObjectTypeId();
  ordered["Orvane screen type"] = screenDescriptor();
  ordered["Orvane mapID"] = map ? map->mapId() : 0;
  track("tap: mapobj in mapobj list", place->location(), nlohmann::json::parse(ordered.dump()));
}

// By itself this only reports the tap, without the mark for the detail button, and shows nothing;
// showMapObjectDetailView does the same with the mark set.
void ORVRootTableViewController::showMapObjectOnMap(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  trackTap(place, false);
}

void ORVRootTableViewController::showMapObjectDetailView(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  trackTap(place, true);
}

// --- Sort and filter bar ----------------------------------------------------------------

std::vector<std::shared_ptr<ORVMapObject>> ORVRootTableViewController::placesOf(
    const std::vector<ORVTableRow>& rows) {
  // Leaves out texts, guide nodes, null pointers and places that are no ORVMapObject. A caller
  // that wants to keep those rows has to collect them itself, as sortedArrayAsSetInSortbar does.
  std::vector<std::shared_ptr<ORVMapObject>> places;
  for (const auto& row : rows) {
    if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row)) {
      if (auto mapObject = std::dynamic_pointer_cast<ORVMapObject>(*place)) {
        places.push_back(std::move(mapObject));
      }
    }
  }
  return places;
}

std::vector<ORVTableRow> ORVRootTableViewController::rowsOf(
    const std::vector<std::shared_ptr<ORVMapObject>>& places) {
  std::vector<ORVTableRow> rows;
  rows.reserve(places.size());
  // The conversion to the base class pointer selects the row type's alternative for places.
  for (const auto& place : places) rows.emplace_back(std::shared_ptr<ORVGenericMapObject>(place));
  return rows;
}

void ORVRootTableViewController::insertFilterBarToTableHeader() {
  const auto& table = tableView();
  // Before the table exists there is nothing to attach the bar to; the next replacement of the
  // rows tries again.
  if (!table) return;
  if (scrollAndFilterBar_ && shouldDisplaySortAndFilterBar()) {
    scrollAndFilterBar_->view()->setAccessibilityIdentifier("places.sortBar");
    table->setTableHeaderView(scrollAndFilterBar_->view());
  } else {
    table->setTableHeaderView(nullptr);
  }
}

// The bar needs a place on the maps and something to choose from: two sort fields, two types, or
// at least one author. The order of the questions matters, as they also store results: asking for
// the fields sets relevanceSortOptionIndex_, and asking for the types fills mapObjectTypes_. If
// two sort fields are found, the types are not asked for here.
bool ORVRootTableViewController::shouldDisplaySortAndFilterBar() {
  if (!showsElementsDisplayableOnMap()) return false;
  if (orvTableDataSet_.empty()) return false;
  if (const auto fields = horizontalScrollBarGetSortBarFields(); fields && fields->size() >= 2) {
    return true;
  }
  if (const auto types = horizontalScrollBarGetTypes(); types && types->size() >= 2) return true;
  const auto result = mapObjectFactoryObj();
  return result && result->authors() && !result->authors()->empty();
}

// One place with a location inside the maps is enough. Places without a location are passed over
// and do not count against the list.
bool ORVRootTableViewController::showsElementsDisplayableOnMap() {
  const auto inMaps = ORVGuideServices::current().isCoordinateInMaps;
  for (const auto& row : orvTableDataSet_) {
    const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row);
    if (!place || !std::dynamic_pointer_cast<ORVMapObject>(*place)) continue;
    if ((*place)->location() && inMaps((*place)->location()->coordinate)) return true;
  }
  return false;
}

// Sorts the places, appends the other rows and then applies a remembered friend filter again. By
// name, the rows text, B, A become A, B, text. A remembered type filter is not applied here,
// because the callers then pass rows already limited to that type.
std::vector<ORVTableRow> ORVRootTableViewController::sortedArrayAsSetInSortbar(
    const std::vector<ORVTableRow>& rows, bool trackingEnabled) {
  auto util = ORVFilterBarUtilFactory::getFilterBarUtil();
  // Without a bar this is -1, which is also the value of relevanceSortOptionIndex_ when relevance
  // is not offered. The test below must therefore rule out -1 first, or the two would match.
  const std::int64_t selected =
      scrollAndFilterBar_ ? scrollAndFilterBar_->selectedSegmentedControlState() : -1;
  // Rows that are not places keep their order after the sorted places.
  std::vector<ORVTableRow> others;
  for (const auto& row : rows) {
    const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row);
    if (!place || !std::dynamic_pointer_cast<ORVMapObject>(*place)) others.push_back(row);
  }
  auto places = placesOf(rows);
  // Relevance only where the bar offers it: without a relevance position
  // the chosen name or distance order takes effect (a relevance sort there
  // would also overwrite the remembered choice).
  if (relevanceSortOptionIndex_ != -1 && selected == relevanceSortOptionIndex_) {
    places = util->sortMapObjectsByRelevance(std::move(places), guideStructure_, trackingEnabled);
  } else {
    places = util->sortMapObjectsByNameOrDistance(std::move(places), guideStructure_, selected,
                                                  trackingEnabled);
  }
  std::vector<ORVTableRow> sorted = rowsOf(places);
  sorted.insert(sorted.end(), others.begin(), others.end());
  // Both friend filters keep only places with ratings, so the other rows appended above drop out
  // again in these two cases.
  if (const auto* user = std::get_if<std::shared_ptr<ORVGuideUser>>(&lastFilteredObject_)) {
    return filterMapObjectsForFriends(sorted, *user);
  }
  if (const auto* text = std::get_if<std::string>(&lastFilteredObject_);
      text && *text == kAllFriends) {
    return filterMapObjectsForAllFriends(sorted);
  }
  return sorted;
}

// A place stays if any of its ratings, not just the last one shown in the row, was written by the
// author or agrees to one by the author. Users are compared by pointer, so the author must be the
// very object that the ratings return.
std::vector<ORVTableRow> ORVRootTableViewController::filterMapObjectsForFriends(
    const std::vector<ORVTableRow>& rows, const std::shared_ptr<ORVGuideUser>& author) {
  std::vector<ORVTableRow> kept;
  for (const auto& row : rows) {
    const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row);
    auto* mapObject = place ? dynamic_cast<ORVMapObject*>(place->get()) : nullptr;
    if (!mapObject) continue;
    const auto& ratings = mapObject->recommendations();
    if (!ratings) continue;
    const bool byAuthor = std::any_of(ratings->begin(), ratings->end(), [&](const auto& record) {
      const auto* rating = dynamic_cast<const ORVHubRecommendation*>(record.get());
      if (!rating) return false;
      if (rating->listAuthor() == author) return true;
      const auto agreed = rating->agreedToRecommendation();
      return agreed && agreed->listAuthor() == author;
    });
    if (byAuthor) kept.push_back(row);
  }
  return kept;
}

// What counts is that the place has a ratings list at all; whose ratings it holds is not asked.
std::vector<ORVTableRow> ORVRootTableViewController::filterMapObjectsForAllFriends(
    const std::vector<ORVTableRow>& rows) {
  std::vector<ORVTableRow> kept;
  for (const auto& row : rows) {
    const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row);
    auto* mapObject = place ? dynamic_cast<ORVMapObject*>(place->get()) : nullptr;
    if (mapObject && mapObject->recommendations()) kept.push_back(row);
  }
  return kept;
}

// Looks up a user for each author id in the factory result and skips ids for which there is none,
// so the list can be shorter than the authors it came from.
void ORVRootTableViewController::sortFriendListByName() {
  std::vector<std::shared_ptr<ORVGuideUser>> users;
  if (const auto result = mapObjectFactoryObj(); result && result->authors()) {
    const auto guideUser = ORVGuideServices::current().guideUser;
    for (const auto& author : *result->authors()) {
      if (auto user = guideUser(author)) users.push_back(std::move(user));
    }
  }
  // The main user goes to the front and the others follow by the sort key of their names, a
  // missing name counting as empty. Equal names keep the order of the result.
  std::stable_sort(users.begin(), users.end(), [](const auto& a, const auto& b) {
    if (a->mainUser() != b->mainUser()) return a->mainUser();
    return ORVCompareSortKeys(a->name().value_or(""), b->name().value_or("")) < 0;
  });
  // Stored even when empty, so the lookup is not repeated until reloadDataFromDB clears the cache.
  mapObjectAuthors_ = std::move(users);
}

std::optional<std::vector<std::string>>
ORVRootTableViewController::horizontalScrollBarGetSortBarFields() {
  auto util = ORVFilterBarUtilFactory::getFilterBarUtil();
  auto fields = util->availableSortBarFieldWithGuideStructure(guideStructure_);
  // Read from the same util right after the fields, so that the index fits the fields the bar is
  // about to show. sortedArrayAsSetInSortbar relies on it to tell a relevance sort from the
  // others.
  relevanceSortOptionIndex_ = util->relevanceSortOptionIndex();
  return fields;
}

// Tries the cache first, then the factory result if it has at least two types, and last the guide
// tree. The result's types are sorted in a copy by their own sort order, those from the tree by
// the number of places. Without a factory result or a guide node nothing is cached, so a later
// call starts anew.
std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>>
ORVRootTableViewController::horizontalScrollBarGetTypes() {
  if (mapObjectTypes_) return mapObjectTypes_;
  const auto result = mapObjectFactoryObj();
  if (!result) return std::nullopt;
  const auto& types = result->types();
  if (types.size() >= 2) {
    auto sorted = types;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });
    mapObjectTypes_ = std::move(sorted);
    return mapObjectTypes_;
  }
  if (!guideStructure_) return std::nullopt;
  const auto parent = guideStructure_->parentGuideStructure();
  // Stands in for the counts of a node without a parent. It is static so that the reference taken
  // below stays valid; every lookup in it finds nothing.
  static const std::map<std::int64_t, std::int64_t> kNoCounts;
  const auto& counts = parent ? parent->allCategoriesCount() : kNoCounts;
  const auto countOf = [&counts](std::int64_t id) -> std::optional<std::int64_t> {
    const auto found = counts.find(id);
    return found == counts.end() ? std::nullopt : std::optional<std::int64_t>(found->second);
  };
  const auto factory = ORVMapObjectTypeFactory::sharedInstance();
  std::vector<std::shared_ptr<ORVMapObjectType>> collected;
  // Ids the factory does not know are left out. The count is stored in the type object itself,
  // which is where the final sort reads it.
  const auto append = [&](std::int64_t id, std::int64_t count) {
    if (auto type = factory->categoryByCategoryId(id)) {
      type->setObjectCount(count);
      collected.push_back(std::move(type));
    }
  };
  for (const auto& child : guideStructure_->childGuideStructures()) {
    if (child->database_id() == ORVGuideStructure::kOtherId) continue;
    // A child with type ids of its own contributes those directly, and its children are not
    // visited. Only a child without ids is opened one level further.
    if (const auto& ids = child->mapObjectObjTypeIDs(); ids && !ids->empty()) {
      for (const auto id : *ids) {
        const auto count = countOf(id);
        // A type needs a known count of at least two places: an id without a count is skipped just
        // like one with a count of 1.
        if (!count || *count < 2) continue;
        if (id == ORVGuideStructure::kAllId || id == ORVGuideStructure::kOtherId) continue;
        if (id < kFirstOfferedType) continue;
        append(id, *count);
      }
      continue;
    }
    auto grandchildren = child->childGuideStructures();
    // Works on a copy, so the order in the tree is not changed. Larger nodes come first, an order
    // that the stable sort at the end keeps among types with equal counts.
    std::stable_sort(grandchildren.begin(), grandchildren.end(), [](const auto& a, const auto& b) {
      return a->subObjectCounts() > b->subObjectCounts();
    });
    for (const auto& grandchild : grandchildren) {
      const auto id = grandchild->database_id();
      if (id == ORVGuideStructure::kAllId || id == ORVGuideStructure::kOtherId) continue;
      if (grandchild->subObjectCounts() < 2) continue;
      if (const auto& ids = grandchild->mapObjectObjTypeIDs()) {
        // The minimum of two was already applied to the grandchild as a whole. Its types are
        // therefore taken whatever their own count, and a missing count is entered as 0.
        for (const auto type : *ids) append(type, countOf(type).value_or(0));
      }
    }
  }
  std::stable_sort(collected.begin(), collected.end(), [](const auto& a, const auto& b) {
    return a->objectCount() > b->objectCount();
  });
  // Cut after sorting, so that the types with the lowest counts go: out of 14 the last 4 are
  // dropped.
  if (collected.size() > kMostTypes) collected.resize(kMostTypes);
  // An empty outcome is not cached; the method then returns nothing and the next call searches
  // again.
  if (!collected.empty()) mapObjectTypes_ = std::move(collected);
  return mapObjectTypes_;
}

// Builds the list at the first request and returns the cached one afterwards. There is no list if
// the result has no authors or the hub is off.
std::optional<std::vector<std::shared_ptr<ORVGuideUser>>>
ORVRootTableViewController::horizontalScrollBarGetFriends() {
  if (!mapObjectAuthors_) {
    const auto result = mapObjectFactoryObj();
    if (result && result->authors() && ORVGuideServices::current().hubEnabled()) {
      sortFriendListByName();
    }
  }
  return mapObjectAuthors_;
}

// Needs at least two authors. When this is true the bar's first entry means all friends and every
// friend moves up by one, which horizontalScrollBarFriendTappedSelected has to undo.
bool ORVRootTableViewController::horizontalScrollBarShouldAddAllFriendsCell() {
  const auto result = mapObjectFactoryObj();
  return result && result->authors() && result->authors()->size() > 1;
}

void ORVRootTableViewController::horizontalScrollBarSortOrderSegmentedControllChanged(
    ui::SegmentedControl& control) {
  if (const auto web = ORVGuideServices::current().trackWebEvent) {
    web("sortbar", "sort", std::to_string(control.selectedSegmentIndex()), -1);
  }
  // Sorts the rows now shown, so a type filter in force stays in force. Tracking is on here
  // because the user has just chosen an order; the filter handlers sort again without such a
  // choice and pass false.
  setOrvTableDataSet(sortedArrayAsSetInSortbar(orvTableDataSet_, true));
  reloadTable();
}

void ORVRootTableViewController::horizontalScrollBarTypeTappedSelected(std::int64_t index,
                                                                       bool selected) {
  const auto types = horizontalScrollBarGetTypes();
  // The index counts in the list given to the bar. If that list has been rebuilt shorter in the
  // meantime, the tap is dropped.
  if (!types || index < 0 || static_cast<std::size_t>(index) >= types->size()) return;
  const auto type = (*types)[static_cast<std::size_t>(index)];
  ORVListFilter filter;
  if (selected) {
    if (const auto web = ORVGuideServices::current().trackWebEvent) {
      web("sortbar", "type", type->nameLocalized(), -1);
    }
    filter = type;
  }
  // Stored before the sort below, which reads it: a friend filter left from earlier would
  // otherwise be applied on top of the type. Deselecting stores the empty filter.
  lastFilteredObject_ = filter;
  auto util = ORVFilterBarUtilFactory::getFilterBarUtil();
  // Starts from the guide node and not from the rows on screen, so that going from one type to
  // another does not narrow an already narrowed list.
  const auto filtered = util->filterMapObjectsForType(selected ? type : nullptr, guideStructure_);
  setOrvTableDataSet(sortedArrayAsSetInSortbar(rowsOf(filtered), false));
  reloadTable();
  if (const auto track = ORVGuideServices::current().trackEventAtLocation) {
    nlohmann::json properties = {{"Type filter selection", type->nameLocalized()},
                                 {"Type filter state", selected ? "Selected" : "Deselected"}};
    track("tap: filter bar type filter", std::nullopt, properties);
  }
}

void ORVRootTableViewController::horizontalScrollBarFriendTappedSelected(std::int64_t index,
                                                                         bool selected) {
  // Cleared before the base list is made; otherwise sortedArrayAsSetInSortbar would apply the
  // former friend filter and the new one could only pick from what was left.
  lastFilteredObject_ = std::monostate{};
  if (guideStructure_ && activeMapSupportsQuarrix()) {
    guideStructure_->releaseCaches();
    guideStructure_->setMapObjectObjTypeIDs(std::nullopt);
  }
  const auto result = mapObjectFactoryObj();
  // Starts from all places of the factory result, so a type filter or an earlier friend no longer
  // counts. Without a result the base list is empty.
  std::vector<ORVTableRow> base = sortedArrayAsSetInSortbar(
      result ? rowsOf(result->mapObjects()) : std::vector<ORVTableRow>{}, false);
  const auto web = ORVGuideServices::current().trackWebEvent;
  if (!selected) {
    setOrvTableDataSet(std::move(base));
  } else if (horizontalScrollBarShouldAddAllFriendsCell() && index == 0) {
    lastFilteredObject_ = std::string(kAllFriends);
    if (web) web("sortbar", "friend", "all", -1);
    setOrvTableDataSet(filterMapObjectsForAllFriends(base));
  } else {
    const auto friends = horizontalScrollBarGetFriends();
    // Undoes the shift caused by the entry for all friends: with it, index 3 means friend 2, and
    // without it, friend 3.
    const std::int64_t at = horizontalScrollBarShouldAddAllFriendsCell() ? index - 1 : index;
    if (friends && at >= 0 && static_cast<std::size_t>(at) < friends->size()) {
      const auto user = (*friends)[static_cast<std::size_t>(at)];
      if (web) web("sortbar", "friend", user->mainUser() ? "Me" : user->name().value_or(""), -1);
      // Remembered so that a later change of the sort order filters for the same friend again.
      lastFilteredObject_ = user;
      setOrvTableDataSet(filterMapObjectsForFriends(base, user));
    }
  }
  reloadTable();
}

// Only sections 1 to 3 have a title; section 0 and numbers beyond 3 give none.
std::optional<std::string>
ORVRootTableViewController::horizontalScrollBarGetTitleForHeaderInSection(std::int64_t section) {
  switch (section) {
    case 1:
      return ORVLocalization::localizedString("Sort");
    case 2:
      return ORVLocalization::localizedString("Type");
    case 3:
      return ORVLocalization::localizedString("Friends");
    default:
      return std::nullopt;
  }
}
