/*
 * Runs the hotel search of a guide: a form in the table's header, a request to the Hub, and the
 * list of hotels that comes back. The form's dates and counts become search parameters, the shared
 * manager sends them on another thread, and its callbacks swap the guide node, the rows and the
 * filter chips. The manager holds the result outside this screen, so much of the code first asks
 * hasResults whether that result belongs to the current map. Sorting depends on order: the segment
 * indices are computed first, then a segment is selected, then the rows are sorted by it.
 */
#include "booking/screens/ORVSearchHotelTableViewController.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <typeindex>

#include <unicode/locid.h>

#include "booking/ORVHotelBookingSearchManager.h"
#include "booking/ORVHotelFilterManager.h"
#include "booking/screens/ORVHotelDatePicker.h"
#include "booking/screens/ORVHotelStayDates.h"
#include "booking/screens/ORVSearchHotelView.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideStructureHotelBooking.h"
#include "guide/ORVHotelFilter.h"
#include "hub/ORVHubObjectController.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "platform/base/Dates.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

constexpr const char* kSearchHotelLog = "hotelsearch";

std::mutex& partnerNameMutex() {
  static std::mutex mutex;
  return mutex;
}

// Read and written only under partnerNameMutex, by the setter and getter below.
std::string& partnerNameStore() {
  static std::string name;
  return name;
}

// Prefers the manager installed in the guide services and falls back to the shared one if none of
// this type is there. It is looked up on each call, so a manager installed later is picked up.
std::shared_ptr<ORVHotelBookingSearchManager> hotelManager() {
  if (auto installed = std::dynamic_pointer_cast<ORVHotelBookingSearchManager>(
          ORVGuideServices::current().hotelBookingManager)) {
    return installed;
  }
  return ORVHotelBookingSearchManager::sharedInstance();
}

// Keeps only the rows that hold an ORVMapObject. Rows of other kinds, such as child guide nodes,
// are dropped, so a list sorted through this function loses them.
ORVHotelFilterManager::Places placesOfRows(const std::vector<ORVTableRow>& rows) {
  ORVHotelFilterManager::Places places;
  for (const auto& row : rows) {
    const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row);
    if (auto object = place ? std::dynamic_pointer_cast<ORVMapObject>(*place) : nullptr) {
      places.push_back(std::move(object));
    }
  }
  return places;
}

std::vector<ORVTableRow> rowsOfPlaces(const ORVHotelFilterManager::Places& places) {
  std::vector<ORVTableRow> rows;
  rows.reserve(places.size());
  for (const auto& place : places) rows.emplace_back(std::shared_ptr<ORVGenericMapObject>(place));
  return rows;
}

// The photo scaled to fill `size` (pixels), its centre cropped to it and its
// corners rounded.
ui::Image roundedRowPhoto(const gfx::Image& picture, double width, double height, double radius,
                          double scale) {
  // Fractions of a pixel are cut off, and at least one pixel is kept so that a tiny size still
  // gives a bitmap.
  const int w = std::max(1, static_cast<int>(width));
  const int h = std::max(1, static_cast<int>(height));
  const auto bitmap = gfx::BitmapContext::create(w, h, gfx::BitmapFormat::PremultipliedRGBA);
  if (!bitmap) return {};
  gfx::BitmapContext& context = *bitmap;
  context.setInterpolationQuality(gfx::InterpolationQuality::High);
  gfx::Path rounded;
  rounded.addRoundedRect(gfx::Rect(0, 0, w, h), radius);
  // The clip has to be set before the picture is drawn, or the corners would stay square.
  context.addPath(rounded);
  context.clip();
  // The larger ratio fills both sides. A 400 x 200 picture in 100 x 100 gets max(0.25, 0.5) = 0.5,
  // is drawn 200 x 100 at x = -50, and loses 50 pixels on the left and on the right.
  const double fill =
      std::max(w / static_cast<double>(picture.width()), h / static_cast<double>(picture.height()));
  const double drawnWidth = picture.width() * fill;
  const double drawnHeight = picture.height() * fill;
  context.drawImage(
      picture, gfx::Rect((w - drawnWidth) / 2, (h - drawnHeight) / 2, drawnWidth, drawnHeight));
  return context.makeImage(scale);
}

}  // namespace

// --- Set-up ------------------------------------------------------------------------------------

ORVSearchHotelTableViewController::ORVSearchHotelTableViewController(
    std::shared_ptr<ORVGuideStructure> node, std::shared_ptr<ORVMap> map)
    : ORVMapsPOITableViewController(std::move(node), std::move(map)) {}

ORVSearchHotelTableViewController::~ORVSearchHotelTableViewController() {
  // The overlay may sit in the parent's view, which can outlive this screen, so one that is still
  // up is told to give user interaction back.
  if (overlayShown_ && activityIndicatorView_) activityIndicatorView_->enableUserInteraction();
}

void ORVSearchHotelTableViewController::setPartnerDisplayName(std::string name) {
  std::lock_guard lock(partnerNameMutex());
  partnerNameStore() = std::move(name);
}

std::string ORVSearchHotelTableViewController::partnerDisplayName() {
  std::lock_guard lock(partnerNameMutex());
  // The copy is made while the lock is held, so a later change of the name doesn't touch the text
  // a caller already has.
  return partnerNameStore();
}

bool ORVSearchHotelTableViewController::hasResults() const {
  // A result of another map (the manager was not reset when that map was
  // left) is not shown here: its chips and sorts would describe other rows.
  return managerResultIsForThisMap();
}

// True only if the manager has a result node, this screen has a map, and the stored parameters
// carry that map's id as an integer. A search made without a map is sent with id 0 and doesn't
// count here, since a missing map already answers false.
bool ORVSearchHotelTableViewController::managerResultIsForThisMap() const {
  const auto manager = hotelManager();
  if (!manager->hotelGuideStructure() || !guideStructureMap()) return false;
  const auto parameters = manager->searchParameters();
  if (!parameters || !parameters->is_object()) return false;
  const auto mapId = parameters->find("mapId");
  return mapId != parameters->end() && mapId->is_number_integer() &&
         mapId->get<std::int64_t>() == guideStructureMap()->mapId();
}

bool ORVSearchHotelTableViewController::isIndexMap() const {
  return guideStructureMap() && guideStructureMap()->supportsQuarrix();
}

std::shared_ptr<ORVMapScreen> ORVSearchHotelTableViewController::mapViewControllerDelegate() const {
  return std::dynamic_pointer_cast<ORVMapScreen>(mapViewPresentationDelegate());
}

// Derived from the arrival and the nights on each call, so it can't drift from them: 28 March with
// 2 nights gives 30 March.
double ORVSearchHotelTableViewController::departureDate() const {
  return ORVHotelBookingSearchManager::addingCalendarDays(arrivalDate_,
                                                          static_cast<int>(numberOfNights_));
}

void ORVSearchHotelTableViewController::viewDidLoad() {
  // These defaults come before initUIComponents, which writes them into the form's labels. The
  // form in turn is built before the base's set-up, because the header stays empty as long as
  // there is no form.
  arrivalDate_ = base::dates::now();
  numberOfNights_ = 1;
  numberOfGuests_ = 2;
  initUIComponents();
  ORVMapsPOITableViewController::viewDidLoad();
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Done,
      ui::makeAction(self<ORVSearchHotelTableViewController>(),
                     &ORVSearchHotelTableViewController::doneButtonTapped, "doneButtonTapped:")));
  navigationItem()->rightBarButtonItem()->setStyle(ui::BarButtonItemStyle::Done);
  navigationItem()->rightBarButtonItem()->setAccessibilityIdentifier("hotels.done");
  if (auto* navigation = navigationController()) {
    if (const auto swipe = navigation->interactivePopGestureRecognizer()) swipe->setEnabled(false);
  }
  // Without the Hub there is no search: the header is the empty view and the list stays as the
  // base loaded it.
  if (!hubEnabled()) {
    insertFilterBarToTableHeader();
    return;
  }
  // Kept before a search result can replace the node, because clearResults puts it back. While it
  // is null, reloadDataFromDB also knows that set-up is still under way.
  categoryGuideStructure_ = guideStructure();
  // A result of this map from an earlier visit is shown again without a new request. The indices
  // and the selected segment are set before the rows are sorted, since the sort reads both.
  if (managerResultIsForThisMap()) {
    computeSortFields();
    selectPopularSegment();
    setGuideStructure(hotelManager()->hotelGuideStructure());
    setOrvTableDataSet(sortedArrayAsSetInSortbar(resultRowsByName()));
    // Shown without a fade, as the screen is only now loading.
    setClearButtonShown(true, false);
    reloadOnNextViewWillAppear_ = true;
    insertFilterBarToTableHeader();
    if (scrollAndFilterBar()) scrollAndFilterBar()->reloadData();
  }
  ORVHubObjectController::sharedInstance()->logOpenAccomendation();
}

// Skips the base's load only until viewDidLoad has stored the category node. Later calls go
// through to the base even if a result is up.
void ORVSearchHotelTableViewController::reloadDataFromDB() {
  // The base's first load takes the category's hotels from the map; a
  // result of this map's search shows instead.
  if (hubEnabled() && managerResultIsForThisMap() && !categoryGuideStructure_) return;
  ORVMapsPOITableViewController::reloadDataFromDB();
}

void ORVSearchHotelTableViewController::initUIComponents() {
  if (const auto& table = tableView()) {
    table->setBackgroundColor(ui::Color::white(1));
  }
  searchHotelView_ = std::make_shared<ORVSearchHotelView>();
  const auto& field = searchHotelView_->arrivalDateTextField();
  // As the field's delegate, this screen gets textFieldShouldBeginEditing when the field is tapped
  // and can open the date picker instead.
  field->setDelegate(self<ORVSearchHotelTableViewController>());
  updateDateLabels();
  searchHotelView_->updateNumberOfNightsLabel(numberOfNights_);
  searchHotelView_->updateNumberOfGuestLabel(numberOfGuests_);

  const auto me = self<ORVSearchHotelTableViewController>();
  // Ties a button's tap to a member method of this screen; the selector text is the name given to
  // the action.
  const auto wire = [&me](const std::shared_ptr<ui::Button>& button,
                          void (ORVSearchHotelTableViewController::*method)(),
                          const char* selector) {
    button->addTargetActionForControlEvents(ui::makeAction(me, method, selector),
                                            ui::kControlEventTouchUpInside);
  };
  wire(searchHotelView_->clearButton(), &ORVSearchHotelTableViewController::clearResults,
       "clearResults:");
  wire(searchHotelView_->checkAvailabilityButton(),
       &ORVSearchHotelTableViewController::checkAvailability, "checkAvailability:");
  wire(searchHotelView_->decrementNightCountButton(),
       &ORVSearchHotelTableViewController::decrementNightCount, "decrementNightCount:");
  wire(searchHotelView_->incrementNightCountButton(),
       &ORVSearchHotelTableViewController::incrementNightCount, "incrementNightCount:");
  wire(searchHotelView_->decrementGuestCountButton(),
       &ORVSearchHotelTableViewController::decrementGuestCount, "decrementGuestCount:");
  wire(searchHotelView_->incrementGuestCountButton(),
       &ORVSearchHotelTableViewController::incrementGuestCount, "incrementGuestCount:");
  const bool clearShown = !orvTableDataSet().empty() && hotelManager()->searchParameters();
  searchHotelView_->clearButton()->setHidden(!clearShown);
  // The stay starts at one night, the least allowed, so it can't be shortened yet. The guest count
  // starts at 2 and leaves its minus button enabled.
  searchHotelView_->decrementNightCountButton()->setEnabled(false);

  noResultsLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 0, 320, 25));
  noResultsLabel_->setFont(ui::Font::boldSystem(20));
  noResultsLabel_->setTextColor(ui::Color{0.8, 0.8, 0.8, 1});
  noResultsLabel_->setTextAlignment(ui::TextAlignment::Center);
  noResultsLabel_->setBackgroundColor(ui::Color::clear());
  noResultsLabel_->setText(ORVLocalization::localizedString("No Results"));
}

// Both labels are written together because the departure depends on the arrival as well as on the
// nights. Does nothing until the form exists.
void ORVSearchHotelTableViewController::updateDateLabels() {
  if (!searchHotelView_) return;
  searchHotelView_->updateArrivalDateLabel(ORVHotelStayDates::formatted(arrivalDate_));
  searchHotelView_->updateDepartureDateTextfield(ORVHotelStayDates::formatted(departureDate()));
}

// --- Appearing and leaving -----------------------------------------------------------------

void ORVSearchHotelTableViewController::viewWillAppear(bool animated) {
  ORVMapsPOITableViewController::viewWillAppear(animated);
  if (auto* navigation = navigationController()) {
    // The gesture belongs to the navigation controller and not to this screen, so it is switched
    // off again on each appearance as well as on loading.
    if (const auto swipe = navigation->interactivePopGestureRecognizer()) swipe->setEnabled(false);
  }
  trackFormEvent("on_screen: hotel booking form", nlohmann::json::object());
  // The manager's result may have changed while the screen was away, so the chips are built again
  // from its present state.
  refreshHotelFilters();
  // The base's viewWillAppear has already run above; the table is reloaded here whatever this flag
  // said, so the request is spent.
  reloadOnNextViewWillAppear_ = false;
  reloadTable();
}

void ORVSearchHotelTableViewController::viewWillDisappear(bool animated) {
  ORVMapsPOITableViewController::viewWillDisappear(animated);
  // Leaving the screen ends the search. The overlay is taken down here too, rather than left
  // waiting for a callback of the cancelled request.
  hotelManager()->cancelSearch();
  hideDatePicker();
  removeProgressOverlay();
}

// Sends nothing if no tracker is installed. The properties come by value, so the map's id is added
// to this copy only; without a map the event goes out with neither a centre nor an id.
void ORVSearchHotelTableViewController::trackFormEvent(const std::string& event,
                                                       nlohmann::json properties) {
  const auto track = ORVGuideServices::current().trackEventAtLocation;
  if (!track) return;
  std::optional<device::Location> centre;
  if (guideStructureMap()) {
    centre = guideStructureMap()->centerLocation();
    properties["Orvane mapID"] = guideStructureMap()->mapId();
  }
  track(event, centre, properties);
}

void ORVSearchHotelTableViewController::doneButtonTapped() {
  // The map screen closes the guide, or on a tablet its popover.
  if (const auto presenter = mapViewPresentationDelegate()) {
    presenter->dismissViewControllerUsingCurrentPresentationContextWithAnimation(*this, true);
  }
}

// --- The form ----------------------------------------------------------------------------

void ORVSearchHotelTableViewController::incrementNightCount() {
  // Set even if the count is already at its limit. The value goes out with the tracking event of
  // checkAvailability.
  changedForm_ = true;
  if (numberOfNights_ < kMaxNights) ++numberOfNights_;
  searchHotelView_->updateNumberOfNightsLabel(numberOfNights_);
  updateDateLabels();
  // Both buttons are set after each step, because a step can reach one limit and leave the other.
  // Going from 1 to 2 nights enables the minus button, and reaching kMaxNights disables the plus
  // button.
  searchHotelView_->incrementNightCountButton()->setEnabled(numberOfNights_ < kMaxNights);
  searchHotelView_->decrementNightCountButton()->setEnabled(numberOfNights_ > 1);
}

void ORVSearchHotelTableViewController::decrementNightCount() {
  changedForm_ = true;
  // The count is tested here as well as through the button's state, so a stay can't fall below one
  // night even if the method is called directly.
  if (numberOfNights_ > 1) --numberOfNights_;
  searchHotelView_->updateNumberOfNightsLabel(numberOfNights_);
  updateDateLabels();
  searchHotelView_->decrementNightCountButton()->setEnabled(numberOfNights_ > 1);
  searchHotelView_->incrementNightCountButton()->setEnabled(numberOfNights_ < kMaxNights);
}

void ORVSearchHotelTableViewController::incrementGuestCount() {
  // Works like the night counter but leaves the date labels alone, since guests don't move the
  // departure.
  changedForm_ = true;
  if (numberOfGuests_ < kMaxGuests) ++numberOfGuests_;
  searchHotelView_->updateNumberOfGuestLabel(numberOfGuests_);
  searchHotelView_->incrementGuestCountButton()->setEnabled(numberOfGuests_ < kMaxGuests);
  searchHotelView_->decrementGuestCountButton()->setEnabled(numberOfGuests_ > 1);
}

void ORVSearchHotelTableViewController::decrementGuestCount() {
  changedForm_ = true;
  if (numberOfGuests_ > 1) --numberOfGuests_;
  searchHotelView_->updateNumberOfGuestLabel(numberOfGuests_);
  searchHotelView_->decrementGuestCountButton()->setEnabled(numberOfGuests_ > 1);
  searchHotelView_->incrementGuestCountButton()->setEnabled(numberOfGuests_ < kMaxGuests);
}

bool ORVSearchHotelTableViewController::textFieldShouldBeginEditing(ui::TextField& field) {
  // The check-in field takes its date from the picker, not from a keyboard.
  if (searchHotelView_ && &field == searchHotelView_->arrivalDateTextField().get()) {
    showDatePicker();
    return false;
  }
  return true;
}

void ORVSearchHotelTableViewController::showDatePicker() {
  const auto& host = view();
  if (!host) return;
  const double width = host->bounds().width;
  // The picker and its toolbar are built at the first opening and used again afterwards. Its
  // earliest and latest days therefore stay those of that first opening.
  if (!datePicker_) {
    const double now = base::dates::now();
    datePicker_ =
        std::make_shared<ORVHotelDatePicker>(ui::Rect(0, 44, width, ORVHotelDatePicker::kHeight));
    datePicker_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    datePicker_->setMinimumDate(now);
    datePicker_->setMaximumDate(
        ORVHotelBookingSearchManager::addingCalendarDays(now, kDatePickerDays));
    datePickerAccessoryView_ = std::make_shared<ui::Toolbar>(ui::Rect(0, 0, width, 44));
    datePickerAccessoryView_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
    datePickerAccessoryView_->setTintColor(ui::Color{0, 0.478, 1.0, 1});
    const auto me = self<ORVSearchHotelTableViewController>();
    auto cancel = ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::Cancel,
        ui::makeAction(me, &ORVSearchHotelTableViewController::datePickerCancel,
                       "datePickerCancel:"));
    cancel->setAccessibilityIdentifier("datePicker.cancel");
    auto done = ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::Done,
        ui::makeAction(me, &ORVSearchHotelTableViewController::datePickerDone, "datePickerDone:"));
    done->setAccessibilityIdentifier("datePicker.done");
    datePickerAccessoryView_->setItems(
        {cancel, ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::FlexibleSpace, {}),
         done});
    datePickerContainer_ =
        std::make_shared<ui::View>(ui::Rect(0, 0, width, 44 + ORVHotelDatePicker::kHeight));
    datePickerContainer_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth |
                                              ui::kAutoresizingFlexibleTopMargin);
    datePickerContainer_->setBackgroundColor(ui::Color::white(1));
    datePickerContainer_->addSubview(datePickerAccessoryView_);
    datePickerContainer_->addSubview(datePicker_);
  }
  // Set at each opening, so a day left in the picker by a cancelled visit is dropped. The picker
  // clamps it: the first arrival date was taken when the screen loaded, a little before the
  // picker's minimum, and is raised to that minimum.
  datePicker_->setDate(arrivalDate_);
  // At the foot of the visible part of the list, like a keyboard.
  const auto bounds = host->bounds();
  const double height = 44 + ORVHotelDatePicker::kHeight;
  // For a scrolled list bounds.y is the scroll offset. With an offset of 300, a visible height of
  // 500 and a panel of 44 + 162 = 206, the panel starts at 300 + 500 - 206 = 594.
  datePickerContainer_->setFrame(ui::Rect(0, bounds.y + bounds.height - height, width, height));
  host->addSubview(datePickerContainer_);
}

void ORVSearchHotelTableViewController::hideDatePicker() {
  // Only detached, not destroyed, so that the next opening can use it again.
  if (datePickerContainer_) datePickerContainer_->removeFromSuperview();
}

bool ORVSearchHotelTableViewController::isDatePickerShown() const {
  return datePickerContainer_ && datePickerContainer_->superview();
}

void ORVSearchHotelTableViewController::datePickerCancel() {
  // The arrival date is left as it was, since only datePickerDone copies the picker's day.
  hideDatePicker();
}

void ORVSearchHotelTableViewController::datePickerDone() {
  // The number of nights is kept and the departure moves along: with 2 nights, changing the
  // arrival from 28 to 30 March moves the departure from 30 March to 1 April.
  if (datePicker_) arrivalDate_ = datePicker_->date();
  hideDatePicker();
  updateDateLabels();
}

void ORVSearchHotelTableViewController::checkAvailability() {
  showProgressOverlay();
  const auto manager = hotelManager();
  // The old search is reset before the new parameters are stored; in the other order the reset
  // would hit the new ones.
  manager->resetSearchParameters();
  const std::int64_t mapId = guideStructureMap() ? guideStructureMap()->mapId() : 0;
  // The check-out of the request is the label's: calendar days, so that a
  // stay across a daylight-saving change asks for the days shown.
  nlohmann::json parameters = ORVHotelBookingSearchManager::searchDictionary(
      arrivalDate_, departureDate(), static_cast<std::int32_t>(numberOfGuests_), mapId);
  searchParameters_ = parameters;
  // The delegate is in place before the request leaves, so that an early answer finds its
  // receiver.
  manager->setDelegate(self<ORVSearchHotelTableViewController>());
  manager->setSearchParameters(parameters);
  // The thread holds the manager and its own copy of the parameters, not this screen, so the
  // screen may be closed while the request is on its way.
  std::thread([manager, parameters]() mutable {
    manager->sendSearchParametersToHub(std::move(parameters));
  }).detach();
  trackFormEvent("tap: hotel booking form check availability button",
                 {{"Orvane changed form", changedForm_}});
}

// --- Results ----------------------------------------------------------------------------------

std::vector<ORVTableRow> ORVSearchHotelTableViewController::resultRowsByName() const {
  const auto manager = hotelManager();
  return rowsOfPlaces(ORVHotelBookingSearchManager::sortHotelsByName(manager->resultHotels()));
}

// Takes over the answer of a search: node, chips and rows are replaced together, then the overlay
// goes. With a null result the rows are empty, even if the manager still holds hotels.
void ORVSearchHotelTableViewController::hotelBookingManagerDidFinishLoadingHotels(
    ORVHotelBookingSearchManager& manager,
    const std::shared_ptr<ORVGuideStructureHotelBooking>& result) {
  setGuideStructure(result);
  const auto rows = rowsOfPlaces(ORVHotelBookingSearchManager::sortHotelsByName(
      result ? manager.resultHotels() : ORVHotelFilterManager::Places{}));
  hotelFilters_ = ORVHotelFilterManager::hotelFiltersForDataSet(manager.groupFlags());
  if (!rows.empty()) {
    removeNoResultsLabel();
    // The bar is reloaded before a segment is selected on it, and the popular segment is selected
    // before sortedArrayAsSetInSortbar reads the selection to order the rows.
    if (scrollAndFilterBar()) scrollAndFilterBar()->reloadData();
    computeSortFields();
    selectPopularSegment();
    setOrvTableDataSet(sortedArrayAsSetInSortbar(rows));
    reloadTable();
    // Fades the button in only if it is hidden. On a second search it is already there, and the
    // fade would make it vanish first, as it starts from alpha 0.
    if (searchHotelView_ && searchHotelView_->clearButton()->isHidden()) {
      setClearButtonShown(true, true);
    }
  } else {
    setOrvTableDataSet({});
    reloadTable();
    // Added after the reload, on top of a table that now has no rows.
    showNoResultsLabel();
  }
  removeProgressOverlay();
}

// Shows the same message for each kind of error and leaves the node and the rows as they were.
void ORVSearchHotelTableViewController::hotelBookingManagerDidFailLoadingHotelsWithError(
    ORVHotelBookingSearchManager&, const net::HttpError&) {
  std::string title = ORVLocalization::localizedString(
      "Could not connect to %@. Please check your Internet connection.");
  // The partner's name takes the place of the marker's two characters. A translation without the
  // marker is shown unchanged.
  if (const auto at = title.find("%@"); at != std::string::npos) {
    title.replace(at, 2, partnerDisplayName());
  }
  ORVUserInterfaceUtil::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      title, "", {}, -1, std::string("Ok"), {});
  removeProgressOverlay();
}

// Goes back from a result to the category. The node is restored and the manager reset before the
// rows and the bar are rebuilt, because both depend on them. The rows then come from one of three
// places: the objects of an index map, the child nodes, or the node's own objects.
void ORVSearchHotelTableViewController::clearResults() {
  setGuideStructure(categoryGuideStructure_);
  hotelManager()->resetSearchParameters();
  searchParameters_.reset();
  const auto& node = guideStructure();
  if (node) {
    if (isIndexMap()) {
      // The stored objects and type ids are dropped before the node is asked for its objects
      // again. A null answer gives an empty list.
      node->setMapObjectFactoryObj(nullptr);
      node->setMapObjectObjTypeIDs(std::nullopt);
      const auto result = node->mapObjectFactoryObj();
      setOrvTableDataSet(result ? rowsOf(result->mapObjects()) : std::vector<ORVTableRow>{});
    } else if (const auto children = node->childGuideStructures(); !children.empty()) {
      std::vector<ORVTableRow> rows;
      for (const auto& child : children) rows.emplace_back(child);
      setOrvTableDataSet(std::move(rows));
    } else {
      // The default segment is selected before the rows are sorted, so the category doesn't start
      // with a segment chosen for the hotel result.
      setDefaultFilterBarSortSelection();
      const auto result = node->mapObjectFactoryObj();
      setOrvTableDataSet(ORVRootTableViewController::sortedArrayAsSetInSortbar(
          result ? rowsOf(result->mapObjects()) : std::vector<ORVTableRow>{}, false));
    }
  }
  hotelFilters_.clear();
  reloadTable();
  insertFilterBarToTableHeader();
  removeNoResultsLabel();
  setClearButtonShown(false, true);
  if (scrollAndFilterBar()) scrollAndFilterBar()->reloadData();
  // Called for its side effect: without results it sets the price and popular indices back to -1.
  computeSortFields();
}

void ORVSearchHotelTableViewController::setClearButtonShown(bool shown, bool animated) {
  if (!searchHotelView_) return;
  const auto button = searchHotelView_->clearButton();
  if (!animated) {
    button->setHidden(!shown);
    button->setAlpha(1);
    return;
  }
  // A hidden view would not show the fade, so the button is made visible first and given its
  // starting alpha, 0 for fading in and 1 for fading out.
  button->setHidden(false);
  button->setAlpha(shown ? 0 : 1);
  ui::View::animateWithDurationAnimationsCompletion(
      kClearFadeSeconds, [button, shown] { button->setAlpha(shown ? 1 : 0); },
      [button, shown](bool) {
        // Only now is a faded-out button really hidden. Its alpha goes back to 1 so that it is
        // opaque the next time it is shown without a fade.
        button->setHidden(!shown);
        button->setAlpha(1);
      });
}

// Without a result of this map the list is emptied, so chips of another map's hotels don't stay
// behind.
void ORVSearchHotelTableViewController::refreshHotelFilters() {
  const auto manager = hotelManager();
  hotelFilters_ = hasResults()
                      ? ORVHotelFilterManager::hotelFiltersForDataSet(manager->groupFlags())
                      : std::vector<std::shared_ptr<ORVHotelFilter>>{};
}

void ORVSearchHotelTableViewController::showNoResultsLabel() {
  const auto& table = tableView();
  if (!noResultsLabel_ || !table) return;
  // Centred on the table's width at a fixed height. The label is a plain subview and not a row, so
  // reloading the data doesn't replace it; removeNoResultsLabel has to.
  noResultsLabel_->setCenter(ui::Point(table->bounds().width / 2, kNoResultsCentreY));
  table->addSubview(noResultsLabel_);
}

void ORVSearchHotelTableViewController::removeNoResultsLabel() {
  if (noResultsLabel_) noResultsLabel_->removeFromSuperview();
}

// --- Progress overlay ---------------------------------------------------------------------

void ORVSearchHotelTableViewController::showProgressOverlay() {
  // The parent's view is preferred, so that the overlay covers more than the list; without one it
  // goes on this screen's own view. With neither, nothing is shown or blocked.
  ui::View* host = nullptr;
  if (auto* parent = parentViewController(); parent && parent->view()) {
    host = parent->view().get();
  } else if (view()) {
    host = view().get();
  }
  if (!host) return;
  if (!activityIndicatorView_) {
    activityIndicatorView_ =
        ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
            ui::Rect(0, 0, 240, 200), *host, true);
    // Returns before the flag is set and the navigation blocked, so a failed overlay leaves
    // nothing to undo.
    if (!activityIndicatorView_) return;
    if (const auto& spinner = activityIndicatorView_->activityIndicator()) {
      // The offsets are added to the present frame, so they belong in this branch, which runs once
      // per overlay. Applied at each showing, they would move the spinner and the text further
      // every time.
      auto frame = spinner->frame();
      frame.x += 30;
      frame.y += 55;
      spinner->setFrame(frame);
    }
    if (const auto& text = activityIndicatorView_->progressText()) {
      auto frame = text->frame();
      frame.x += 13;
      frame.y -= 45;
      frame.width += 40;
      frame.height += 100;
      text->setFrame(frame);
      text->setNumberOfLines(10);
      text->setClipsToBounds(true);
      // Read when the overlay is made; a name set later doesn't change the text of an overlay that
      // already exists.
      const std::string partner = partnerDisplayName();
      text->setText(ORVLocalization::localizedString("Checking for availability at") + " " +
                    partner + " ...\n\n\n\n" +
                    ORVLocalization::localizedString("Best price guaranteed by") + " " + partner);
    }
  } else {
    activityIndicatorView_->showActivityViewUserInteraction(*host, true);
  }
  overlayShown_ = true;
  setNavigationStackEnabled(false);
}

void ORVSearchHotelTableViewController::removeProgressOverlay() {
  // Both callbacks, and leaving the screen, end here, so it can be called with no overlay up. The
  // flag makes such a call do nothing, and also tells the destructor that there is nothing left to
  // release.
  if (!overlayShown_) return;
  overlayShown_ = false;
  setNavigationStackEnabled(true);
  if (activityIndicatorView_) activityIndicatorView_->enableUserInteraction();
}

void ORVSearchHotelTableViewController::setNavigationStackEnabled(bool enabled) {
  if (auto* navigation = navigationController()) {
    if (enabled) {
      ORVUserInterfaceUtil::enableUserInteractionOfViewControllers(navigation->viewControllers());
    } else {
      // This class is passed as the exception, which leaves its back button working during a
      // search. Going back then runs viewWillDisappear, which cancels the request.
      ORVUserInterfaceUtil::
          disableUserInteractionOfViewControllersExceptBackButtonOfViewControllerClass(
              navigation->viewControllers(),
              ORVUserInterfaceUtil::kindOfClass<ORVSearchHotelTableViewController>());
    }
  }
  // On a tablet the map screen stays usable either way.
  if (!ui::isPad()) return;
  if (auto map = mapViewControllerDelegate()) {
    ORVUserInterfaceUtil::enableIpadUserInteractionForMapViewController(true, *map);
  }
}

// --- Sort and filter bar ------------------------------------------------------------------------

void ORVSearchHotelTableViewController::computeSortFields() {
  (void)horizontalScrollBarGetSortBarFields();
}

void ORVSearchHotelTableViewController::selectPopularSegment() {
  // An index of -1 means there is no popular segment at present. The rows aren't sorted here; the
  // callers do that afterwards.
  if (scrollAndFilterBar() && popularSortOptionIndex_ >= 0) {
    scrollAndFilterBar()->setSelectedSegmentedControlState(popularSortOptionIndex_);
  }
}

// Returns the segment titles and, as a side effect, records where Price and Popular stand among
// them; computeSortFields calls it for that alone. The indices must follow the order of the
// titles: 0 and 1 on an index map, 1 and 2 elsewhere, where Name comes first. Without results both
// are -1 and the base supplies the titles.
std::optional<std::vector<std::string>>
ORVSearchHotelTableViewController::horizontalScrollBarGetSortBarFields() {
  const bool results = hasResults();
  if (!results) {
    priceSortOptionIndex_ = -1;
    popularSortOptionIndex_ = -1;
    return ORVMapsPOITableViewController::horizontalScrollBarGetSortBarFields();
  }
  const auto text = [](const char* key) { return ORVLocalization::localizedString(key); };
  if (isIndexMap()) {
    priceSortOptionIndex_ = 0;
    popularSortOptionIndex_ = 1;
    return std::vector<std::string>{text("Price"), text("Popular")};
  }
  priceSortOptionIndex_ = 1;
  popularSortOptionIndex_ = 2;
  return std::vector<std::string>{text("Name"), text("Price"), text("Popular")};
}

std::optional<std::string>
ORVSearchHotelTableViewController::horizontalScrollBarGetTitleForHeaderInSection(
    std::int64_t section) {
  // The base's sections apply only to an index map that shows no result; the titles below serve
  // the other cases.
  if (isIndexMap() && !hasResults()) {
    return ORVMapsPOITableViewController::horizontalScrollBarGetTitleForHeaderInSection(section);
  }
  switch (section) {
    case 1:
      return ORVLocalization::localizedString("Sort");
    case 2:
      return ORVLocalization::localizedString("Hotel");
    case 3:
      return ORVLocalization::localizedString("Friends");
    default:
      return std::nullopt;
  }
}

std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>>
ORVSearchHotelTableViewController::horizontalScrollBarGetTypes() {
  if (isIndexMap() && !hasResults()) {
    return ORVMapsPOITableViewController::horizontalScrollBarGetTypes();
  }
  return std::nullopt;
}

std::optional<std::vector<std::shared_ptr<ORVHotelFilter>>>
ORVSearchHotelTableViewController::horizontalScrollBarGetHotelFilters() {
  if (!hasResults()) return std::nullopt;
  // Handed out in the order of hotelFilters_, because a tapped chip comes back as an index into
  // that list.
  return hotelFilters_;
}

// Relies on the indices recorded with the segment titles. On a map with Name, Price and Popular,
// segment 1 sorts by price, 2 by popularity, and 0 falls through to the root class's sort; on an
// index map segment 0 is already the price.
std::vector<ORVTableRow> ORVSearchHotelTableViewController::sortRows(
    const std::vector<ORVTableRow>& rows, std::int64_t segment) {
  if (segment == popularSortOptionIndex_) {
    return rowsOfPlaces(ORVHotelBookingSearchManager::sortHotelsByPopularity(placesOfRows(rows)));
  }
  if (segment == priceSortOptionIndex_) {
    return rowsOfPlaces(ORVHotelBookingSearchManager::sortHotelsByPrice(placesOfRows(rows)));
  }
  return ORVRootTableViewController::sortedArrayAsSetInSortbar(rows, false);
}

std::vector<ORVTableRow> ORVSearchHotelTableViewController::sortedArrayAsSetInSortbar(
    const std::vector<ORVTableRow>& rows) {
  if (!hasResults()) return ORVRootTableViewController::sortedArrayAsSetInSortbar(rows, false);
  if (rows.empty()) return {};
  // Without a bar the segment is -1, which matches neither index once they are computed for a
  // result, so the root class's sort is used.
  const std::int64_t segment =
      scrollAndFilterBar() ? scrollAndFilterBar()->selectedSegmentedControlState() : -1;
  return sortRows(rows, segment);
}

void ORVSearchHotelTableViewController::horizontalScrollBarSortOrderSegmentedControllChanged(
    ui::SegmentedControl& control) {
  const bool results = hasResults();
  if (isIndexMap() && !results) {
    ORVMapsPOITableViewController::horizontalScrollBarSortOrderSegmentedControllChanged(control);
    return;
  }
  const std::int64_t segment =
      scrollAndFilterBar() ? scrollAndFilterBar()->selectedSegmentedControlState() : -1;
  if (segment == popularSortOptionIndex_ || segment == priceSortOptionIndex_) {
    // Sorts the rows now shown and not the manager's whole result, so a chosen hotel filter stays
    // in force when the order changes.
    setOrvTableDataSet(sortRows(orvTableDataSet(), segment));
    reloadTable();
    return;
  }
  ORVMapsPOITableViewController::horizontalScrollBarSortOrderSegmentedControllChanged(control);
}

void ORVSearchHotelTableViewController::horizontalScrollBarHotelFilterTappedSelected(
    std::int64_t index, bool selected) {
  const ORVHotelFilter* filter = nullptr;
  // An unselected chip or an index outside the list leaves the filter null, which the manager's
  // filter function receives as no filter chosen.
  if (selected && index >= 0 && static_cast<std::size_t>(index) < hotelFilters_.size()) {
    filter = hotelFilters_[static_cast<std::size_t>(index)].get();
  }
  const auto manager = hotelManager();
  const auto filtered =
      ORVHotelFilterManager::filterHotelsInDataSet(*manager, manager->resultHotels(), filter);
  setOrvTableDataSet(sortedArrayAsSetInSortbar(rowsOfPlaces(filtered)));
  reloadTable();
}

void ORVSearchHotelTableViewController::horizontalScrollBarFriendTappedSelected(std::int64_t index,
                                                                                bool selected) {
  // The base handles the tap only while the category's own rows are shown; over a search result
  // the table is merely reloaded.
  if (!hasResults()) {
    ORVMapsPOITableViewController::horizontalScrollBarFriendTappedSelected(index, selected);
  }
  reloadTable();
}

bool ORVSearchHotelTableViewController::shouldDisplaySortAndFilterBar() {
  return showsElementsDisplayableOnMap();
}

// Chooses one of three headers: an empty one without the Hub or the form, the form alone if there
// is no bar to show, or a container with the form above the bar. Called again when results are
// cleared, so it must cope with views that are already in a header.
void ORVSearchHotelTableViewController::insertFilterBarToTableHeader() {
  const auto& table = tableView();
  if (!table) return;
  if (!hubEnabled() || !searchHotelView_) {
    if (!emptyHeader_) emptyHeader_ = std::make_shared<ui::View>(ui::Rect(0, 0, kHeaderWidth, 0));
    table->setTableHeaderView(emptyHeader_);
    return;
  }
  const auto& bar = scrollAndFilterBar();
  if (!bar || !shouldDisplaySortAndFilterBar()) {
    searchHotelView_->setFrame(ui::Rect(0, 0, table->bounds().width, ORVSearchHotelView::kHeight));
    table->setTableHeaderView(searchHotelView_);
    return;
  }
  const double formHeight = ORVSearchHotelView::kHeight;
  const double barHeight = ORVHorizontalScrollBarViewController::kHeight;
  auto container = std::make_shared<ui::View>(ui::Rect(0, 0, kHeaderWidth, formHeight + barHeight));
  container->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  // The form may still sit in the container of an earlier call, so it is detached before it moves
  // to the new one.
  searchHotelView_->removeFromSuperview();
  searchHotelView_->setFrame(ui::Rect(0, 0, kHeaderWidth, formHeight));
  searchHotelView_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  container->addSubview(searchHotelView_);
  const auto barView = bar->view();
  barView->removeFromSuperview();
  barView->setFrame(ui::Rect(0, formHeight, kHeaderWidth, barHeight));
  barView->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  container->addSubview(barView);
  const double width = table->bounds().width;
  // The container is laid out at kHeaderWidth and resized only after both views are inside with
  // their flexible widths. If the table is 100 points wider than kHeaderWidth, both views grow by
  // 100; resized earlier, they would miss that growth.
  container->setFrame(ui::Rect(0, 0, width, formHeight + barHeight));
  bar->setScreenWidth(width);
  table->setTableHeaderView(container);
}

// --- Row photos -----------------------------------------------------------------------------

void ORVSearchHotelTableViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) {
  ORVMapsPOITableViewController::tableViewWillDisplayCellForRowAtIndexPath(tableView, cell,
                                                                           indexPath);
  auto* row = dynamic_cast<ORVAddonMapObjectTableViewCell*>(&cell);
  // Other kinds of cell have no hotel photo and keep what the base gave them.
  if (!row) return;
  // The list is plain white.
  row->setBackgroundColor(ui::Color::white(1));
  if (row->hotelImageURL.empty() || !row->hotelImageView()) return;
  // The address and the size are copied here, on the main thread, so the background work doesn't
  // touch the views. The row is held weakly and may disappear during the download.
  const std::string url = row->hotelImageURL;
  const auto size = row->hotelImageView()->bounds().size();
  const double scale = ui::Screen::mainScreen().scale();
  // Counted in pixels, like the bitmap: at scale 2 the 15 pixels are 7.5 points.
  const double radius = scale == 2 ? 15 : 6;
  std::weak_ptr<ORVAddonMapObjectTableViewCell> weakRow =
      row->self<ORVAddonMapObjectTableViewCell>();
  base::dispatchGlobal(base::QueuePriority::Default, [weakRow, url, size, scale, radius] {
    const auto bytes = net::sharedHttpClient()->fetchData(url, 60.0);
    // A failed download leaves the row's present image in place.
    if (!bytes) return;
    // The pixel limit keeps a huge picture from being decoded in full for a small row.
    const gfx::Image picture =
        gfx::decodeImageWithinPixelLimit(*bytes, gfx::kMaxOutsidePicturePixels);
    // roundedRowPhoto divides by the picture's width and height, so neither may be zero.
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return;
    ui::Image photo =
        roundedRowPhoto(picture, size.width * scale, size.height * scale, radius, scale);
    // The image is set on the main thread, where the row's address is compared with the one
    // requested.
    base::RunLoop::main().post([weakRow, url, photo = std::move(photo)] {
      const auto shown = weakRow.lock();
      // A reused row that shows another hotel by now keeps its own photo.
      if (!shown || shown->hotelImageURL != url) return;
      shown->hotelImageView()->setImage(photo);
    });
  });
}
