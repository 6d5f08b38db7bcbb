/*
 * Tests the hotel search from the calendar arithmetic of a stay, through the date picker and the
 * form, up to the whole screen. The screen tests share a fixture whose booking manager sends its
 * request to a local Hub peer, which answers from a JSON table, while fake engines supply the
 * hotels. A search ends on its own thread while the test pumps the main loop, so the tests wait
 * for the screen's state and for a counter raised by the manager's results event. The peer's
 * address has to be set before a search starts. The manager keeps a result beyond the life of one
 * screen, and several tests depend on that.
 */
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "booking/ORVHotelBookingSearchManager.h"
#include "booking/screens/ORVHotelDatePicker.h"
#include "booking/screens/ORVHotelStayDates.h"
#include "booking/screens/ORVSearchHotelTableViewController.h"
#include "booking/screens/ORVSearchHotelView.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ListScreenTestSupport.h"
#include "guide/ORVAddonMapObjectTableViewCell.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVHotelFilter.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVAddonPublicMapObject.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "support/ScreenTexts.h"
#include "support/TempDir.h"

namespace {

using json = nlohmann::json;
using ::testing::Contains;
using ::testing::IsSubsetOf;
using ::testing::IsSupersetOf;
using ::testing::Not;
using Screen = ORVSearchHotelTableViewController;

// Runs in the "Europe/Lisbon" time zone (for ICU and the C library) and
// the "de_DE" locale, restoring all afterwards.
class LisbonZone {
 public:
  // Zone and locale are saved in the initializers, before the body replaces them.
  LisbonZone() : zone_(icu::TimeZone::createDefault()), locale_(icu::Locale::getDefault()) {
    // TZ may be unset. Then oldTz_ stays empty and the destructor removes the variable, since
    // setting it to an empty string would not be the same state.
    if (const char* zone = std::getenv("TZ")) oldTz_ = zone;
    setenv("TZ", "Europe/Lisbon", 1);
    // The C library goes on with the old zone until tzset reads TZ again.
    tzset();
    // adoptDefault takes ownership of the new zone, so nothing here deletes it.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Lisbon"));
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
  }
  ~LisbonZone() {
    // ICU takes the saved zone over. It has to be released from the unique_ptr, or it would be
    // deleted twice.
    icu::TimeZone::adoptDefault(zone_.release());
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(locale_, status);
    if (oldTz_) {
      setenv("TZ", oldTz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // Needed after either branch, so the C library follows the restored variable.
    tzset();
  }
  // A copy would restore the process-wide settings a second time, perhaps while another object
  // still relies on them.
  LisbonZone(const LisbonZone&) = delete;
  LisbonZone& operator=(const LisbonZone&) = delete;

 private:
  std::unique_ptr<icu::TimeZone> zone_;
  icu::Locale locale_;
  std::optional<std::string> oldTz_;
};

// 2026-03-28 23:30 in Lisbon (UTC+0, the night before summer time).
constexpr double kLateBeforeSpring = 1774740600;
// 2026-10-25 00:30 in Lisbon (UTC+1, the night winter time starts).
constexpr double kEarlyOnAutumnChange = 1792884600;

TEST(HotelStayDatesTest, CheckOutCountsCalendarDaysAcrossDaylightSavingChanges) {
  LisbonZone lisbon;
  // One start time with a number of nights and the day the form would name. The 30 nights from 25
  // October also cross the end of a month: 6 days to 31 October and 24 more to 24 November.
  struct Case {
    double checkIn;
    int nights;
    const char* checkOut;
  };
  // 86,400 seconds a night would name 30 March for one night from 23:30
  // on 28 March, and 25 October again for one night from 00:30 that day.
  const Case cases[] = {
      {kLateBeforeSpring, 1, "So. 29 März 2026"},
      {kLateBeforeSpring, 2, "Mo. 30 März 2026"},
      {kEarlyOnAutumnChange, 1, "Mo. 26 Okt. 2026"},
      {kEarlyOnAutumnChange, 30, "Di. 24 Nov. 2026"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVHotelStayDates::formatted(
                  ORVHotelBookingSearchManager::addingCalendarDays(c.checkIn, c.nights)),
              c.checkOut)
        << c.checkIn << " + " << c.nights;
  }
  EXPECT_EQ(ORVHotelStayDates::formatted(kLateBeforeSpring), "Sa. 28 März 2026");
  // The spring day has 23 hours, the autumn day 25.
  EXPECT_EQ(
      ORVHotelBookingSearchManager::addingCalendarDays(kLateBeforeSpring, 1) - kLateBeforeSpring,
      23 * 3600);
  // The clock time stays the same across the change. From 00:30 to 00:30 this takes 90,000 seconds
  // in autumn, while 23:30 to 23:30 in spring takes 82,800.
  EXPECT_EQ(ORVHotelBookingSearchManager::addingCalendarDays(kEarlyOnAutumnChange, 1) -
                kEarlyOnAutumnChange,
            25 * 3600);
}

TEST(HotelDatePickerTest, StepsCalendarDaysWithinItsBounds) {
  // Has to live for the whole test, as the day steps and the label both use the zone and the label
  // also the locale.
  LisbonZone lisbon;
  ORVHotelDatePicker picker(ui::Rect(0, 0, 320, ORVHotelDatePicker::kHeight));
  picker.setMaximumDate(ORVHotelBookingSearchManager::addingCalendarDays(kLateBeforeSpring, 2));
  picker.setMinimumDate(kLateBeforeSpring);
  // A date before the minimum is moved up to the minimum and not refused, so the picker starts at
  // its lower bound with the back button off.
  picker.setDate(kLateBeforeSpring - 86400);
  EXPECT_EQ(picker.date(), kLateBeforeSpring);
  EXPECT_FALSE(picker.previousDayButton()->isEnabled());
  // The button and stepDays each move one day: 28 to 29 to 30 March, which is the upper bound.
  picker.nextDayButton()->sendActionsForControlEvents(ui::kControlEventTouchUpInside);
  picker.stepDays(1);
  EXPECT_EQ(picker.dateLabel()->text(), "Mo. 30 März 2026");
  EXPECT_FALSE(picker.nextDayButton()->isEnabled());
  // A step past the maximum leaves the date where it is.
  picker.stepDays(1);
  EXPECT_EQ(picker.dateLabel()->text(), "Mo. 30 März 2026");
  EXPECT_TRUE(picker.previousDayButton()->isEnabled());
}

// Tests the form alone, without a screen, a manager or a Hub.
class HotelSearchFormTest : public guidetest::GuideTest {};

TEST_F(HotelSearchFormTest, FormShowsItsTextsAndValues) {
  ORVSearchHotelView form;
  EXPECT_EQ(form.arrivalDateDescriptionLabel()->text(), "Check-in Date");
  EXPECT_EQ(form.numberOfNightsDescriptionLabel()->text(), "Number of Nights");
  EXPECT_EQ(form.numberOfGuestsDescriptionLabel()->text(), "Guests per Room");
  EXPECT_EQ(form.clearButton()->titleForState(ui::kControlStateNormal), "Clear");
  EXPECT_EQ(form.checkAvailabilityButton()->titleForState(ui::kControlStateNormal),
            "Check Availability");
  // The form shows dates as the strings it is given and does no date arithmetic. It puts its own
  // prefix before the check-out date but not before the check-in date.
  form.updateArrivalDateLabel("Sat 28 Mar 2026");
  form.updateDepartureDateTextfield("Sun 29 Mar 2026");
  form.updateNumberOfNightsLabel(30);
  form.updateNumberOfGuestLabel(2);
  EXPECT_EQ(form.arrivalDateTextField()->text(), "Sat 28 Mar 2026");
  EXPECT_EQ(form.departureDateLabel()->text(), "Check-out Date: Sun 29 Mar 2026");
  EXPECT_EQ(form.numberOfNightsLabel()->text(), "30");
  EXPECT_EQ(form.numberOfGuestsLabel()->text(), "2");
}

// --- The screen ------------------------------------------------------------------------------

std::shared_ptr<ORVAddonPublicMapObject> hotel(const std::string& name, std::int64_t orvaneId,
                                               double stars, double reviewsScore) {
  ORVAddonPublicMapObject::HotelValues values;
  values.name = name;
  // All hotels of these tests share one point, so distance cannot tell them apart.
  values.latitude = 41.15;
  values.longitude = -8.61;
  values.rating = stars;
  values.reviewsScore = reviewsScore;
  values.priceCurrency = "EUR";
  auto place = std::make_shared<ORVAddonPublicMapObject>(values);
  // This id is what links the hotel to its reply row: replyRow must be given the same number.
  place->setOrvaneId(orvaneId);
  return place;
}

// A reply row of a hotel: its catalogue id, price and photo.
json replyRow(std::int64_t orvaneId, double price, const std::string& photo = "") {
  // The fields are known by their position, not by a key, so their order matters. The id travels
  // as a string.
  return json::array(
      {std::to_string(orvaneId), price, price + 20, 1, 3, 1, 1, photo, "EUR", nullptr});
}

std::unique_ptr<hubtest::HubPeer> peerWith(const json& table) {
  auto rows = hubtest::parseHubReplyTable(table.dump());
  // If the table cannot be read, the failure is recorded here and the peer starts without rows, so
  // the test goes on and does not read a value that is not there.
  EXPECT_TRUE(rows.ok()) << rows.error();
  return std::make_unique<hubtest::HubPeer>(rows.ok() ? rows.value()
                                                      : std::vector<hubtest::HubReplyRow>{});
}

// With `hold` the peer receives the request but keeps its answer back until release() is called,
// which lets a test act in the middle of a search.
json availabilityRow(const json& rows, bool hold = false) {
  json row = {{"call", "POST user/booking/checkavailability"}, {"body", {{"return", rows}}}};
  if (hold) row["hold"] = true;
  return row;
}

std::vector<std::string> rowNames(const std::vector<ORVTableRow>& rows) {
  std::vector<std::string> names;
  for (const auto& row : rows) {
    // A row can hold something other than a place. Such a row, or a null place, becomes "-" and a
    // place without a name "?", so the list keeps one entry for each row.
    const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row);
    names.push_back(place && *place ? (*place)->nameLocalized().value_or("?") : "-");
  }
  return names;
}

// The hotels of the rows in sight, top down.
std::vector<std::string> hotelsInSight(ui::TableView& table) {
  std::vector<std::string> names;
  for (const auto& cell : table.visibleCells()) {
    // Cells of other kinds fail the cast and are skipped.
    const auto hotel = std::dynamic_pointer_cast<ORVAddonMapObjectTableViewCell>(cell);
    // The window is checked here because the next lines dereference it.
    if (!hotel || !ui::testing::isOnScreen(*hotel) || !hotel->window()) continue;
    // With a null target the rectangle is converted to window coordinates. A row counts as soon as
    // part of it lies inside the window, even when it is cut off at the edge.
    const ui::Rect inWindow = hotel->convertRectToView(hotel->bounds(), nullptr);
    if (inWindow.intersects(hotel->window()->bounds())) names.push_back(hotel->title);
  }
  return names;
}

std::vector<std::string> filterNames(const std::vector<std::shared_ptr<ORVHotelFilter>>& filters) {
  std::vector<std::string> names;
  for (const auto& filter : filters) names.push_back(filter->name);
  return names;
}

// A photo of a hotel front: sky, a facade with windows, a street.
std::string hotelPhoto(double hue) {
  // Without a bitmap the photo is an empty string, as it is when the encoding at the end fails.
  const auto bitmap = gfx::BitmapContext::create(400, 300, gfx::BitmapFormat::RGBX);
  if (!bitmap) return {};
  auto& context = *bitmap;
  context.setFillColor(gfx::Color{0.55, 0.75, 0.95, 1});
  context.fillRect(gfx::Rect(0, 0, 400, 300));
  // Only the green share of the facade depends on `hue`: 0 gives 0.55, 0.5 gives 0.70 and 1 gives
  // 0.85, so the hotels' photos can be told apart in a snapshot.
  context.setFillColor(gfx::Color{0.85, 0.55 + hue * 0.3, 0.35, 1});
  context.fillRect(gfx::Rect(60, 60, 280, 200));
  context.setFillColor(gfx::Color{0.25, 0.35, 0.5, 1});
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 5; ++column) {
      // Three rows of five windows, all within the facade: the last one ends at x = 318 and y =
      // 225, while the facade reaches 340 and 260.
      context.fillRect(gfx::Rect(80 + column * 52, 80 + row * 55, 30, 35));
    }
  }
  context.setFillColor(gfx::Color{0.4, 0.4, 0.4, 1});
  context.fillRect(gfx::Rect(0, 260, 400, 40));
  return gfx::encodePng(context.makeImage()).value_or("");
}

// The guide list tests' screens and maps, with a hotel booking manager of
// the test's own that asks a Hub peer, a hotels category (node 14) whose
// hotels are Bolhao, Aliados and Ribeira, and the availability results
// Ribeira (score 9.1, 120 EUR), Aliados (6.5, 80 EUR) and Lello (8.4, 95
// EUR).
class HotelSearchScreenTest : public guidetest::ListScreenTest {
 protected:
  void SetUp() override {
    ListScreenTest::SetUp();
    // Works on a copy of the services the base fixture installed, so those not replaced below stay
    // as they were.
    ORVGuideServices services = ORVGuideServices::current();
    services.hotelBookingManager = manager_;
    // The search thread reports each request's end here, after the screen
    // heard of it.
    services.trackEvent = [this](const std::string& name, const json&) {
      // Other events are ignored, so the counter rises only when a search has reported its end.
      if (name == ORVHotelBookingSearchManager::kResultsEvent) ++searchesEnded_;
    };
    ORVGuideServices::install(std::move(services));
    Screen::setPartnerDisplayName("Partner");
    category_->setDatabase_id(14);
    category_->setCategoryType(1);
    category_->setBuiltTypeIDs({500});
    ORVShellLayouts::registerLayouts();
    sql_->places = {bolhao_, aliados_, ribeira_};
    index_->places = {bolhao_, aliados_, ribeira_};
    // The hotels found for a result differ from the category's list on purpose: Lello is only in
    // the result and Bolhao only in the list. A test can thus tell from the names which of the two
    // a screen shows.
    for (auto* engine : {sql_.get(), index_.get()}) {
      engine->answers["hotels"] = {ribeira_, aliados_, lello_};
    }
  }
  void TearDown() override {
    // The search is cancelled first, while the screen, the services and the Hub singletons it may
    // use are still there. The singletons are reset last, after the base fixture is done.
    manager_->cancelSearch();
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    screen_.reset();
    ListScreenTest::TearDown();
    hubtest::HubTest::resetHubSingletons();
  }

  // Shows the hotel search of the category for `map` under a list.
  std::shared_ptr<Screen> open(const std::shared_ptr<ORVMap>& map) {
    category_->setGuideStructureMap(map);
    // The category is shared by all screens of a test. Without dropping its caches, a second
    // open() with another map could show the places of the first.
    category_->releaseCaches();
    auto screen = std::make_shared<Screen>(category_, map);
    // The first call puts an empty controller at the bottom of the stack, so a test has something
    // to go back to. Later calls push onto the same stack.
    if (!navigation_) {
      show(std::make_shared<ui::ViewController>());
    }
    push(screen);
    return screen;
  }

  json results() const {
    // The ids are those of Ribeira, Aliados and Lello. Bolhao, id 30, has no row and so counts as
    // having no rooms. photo_ is empty unless a test sets it.
    return json::array({replyRow(31, 120, photo_), replyRow(32, 80), replyRow(33, 95)});
  }

  // Starts a search on the shown screen and waits until the overlay left
  // and the search thread is done.
  void search(Screen& screen) {
    // Read before the search starts, so the end of an earlier search cannot satisfy the wait.
    const int ended = searchesEnded_;
    screen.checkAvailability();
    // Both conditions are needed. The screen can be done before the thread has reported its event,
    // and a test that moved on then would race with the end of the thread.
    EXPECT_TRUE(ui::testing::pumpUntil(
        [&] { return !screen.isSearching() && searchesEnded_ > ended; }, 20));
  }

  // Owned by the fixture and not by a screen, so a result outlives the screen that asked for it.
  std::shared_ptr<ORVHotelBookingSearchManager> manager_ =
      std::make_shared<ORVHotelBookingSearchManager>();
  std::shared_ptr<ORVGuideStructure> category_ = std::make_shared<ORVGuideStructure>("Hotels");
  // The arguments are name, catalogue id, stars and review score. The scores decide the order by
  // popularity and who is top rated.
  std::shared_ptr<ORVAddonPublicMapObject> bolhao_ = hotel("Bolhao", 30, 2, 7.0);
  std::shared_ptr<ORVAddonPublicMapObject> ribeira_ = hotel("Ribeira", 31, 4, 9.1);
  std::shared_ptr<ORVAddonPublicMapObject> aliados_ = hotel("Aliados", 32, 3, 6.5);
  std::shared_ptr<ORVAddonPublicMapObject> lello_ = hotel("Lello", 33, 4, 8.4);
  std::shared_ptr<Screen> screen_;
  std::string photo_;
  // Atomic because the search thread raises it while the test's thread reads it in a wait.
  std::atomic<int> searchesEnded_{0};

  void snapshot(const std::string& name) {
    const std::string path = orvtest::outputDirectory("booking") + "/" + name;
    EXPECT_TRUE(window_->writeSnapshot(path)) << path;
  }
};

TEST_F(HotelSearchScreenTest, NightsAndGuestsStayWithinTheirLimits) {
  auto screen = open(sqlMap_);
  EXPECT_EQ(screen->orv_nameForScreenTracking(), "Search Booking Hotels");
  EXPECT_FALSE(navigation_->interactivePopGestureRecognizer()->isEnabled());
  ASSERT_TRUE(screen->navigationItem()->rightBarButtonItem());
  EXPECT_EQ(screen->navigationItem()->rightBarButtonItem()->style(), ui::BarButtonItemStyle::Done);
  const auto& form = *screen->searchHotelView();
  EXPECT_EQ(form.numberOfNightsLabel()->text(), "1");
  EXPECT_EQ(form.numberOfGuestsLabel()->text(), "2");
  // One night is the lower limit, so the button is off from the start.
  EXPECT_FALSE(form.decrementNightCountButton()->isEnabled());
  EXPECT_FALSE(screen->changedForm());
  // From 1 night, 29 taps reach exactly the limit of 30.
  for (int tap = 0; tap < 29; ++tap) ui::testing::tap(*form.incrementNightCountButton());
  EXPECT_EQ(screen->numberOfNights(), 30);
  EXPECT_FALSE(form.incrementNightCountButton()->isEnabled());
  EXPECT_TRUE(form.decrementNightCountButton()->isEnabled());
  EXPECT_TRUE(screen->changedForm());
  ui::testing::tap(*form.decrementNightCountButton());
  EXPECT_EQ(form.numberOfNightsLabel()->text(), "29");
  EXPECT_TRUE(form.incrementNightCountButton()->isEnabled());
  // The check-out label has to follow each change of the nights, and it counts calendar days from
  // the check-in date.
  EXPECT_EQ(form.departureDateLabel()->text(),
            "Check-out Date: " +
                ORVHotelStayDates::formatted(
                    ORVHotelBookingSearchManager::addingCalendarDays(screen->arrivalDate(), 29)));

  ui::testing::tap(*form.decrementGuestCountButton());
  EXPECT_EQ(form.numberOfGuestsLabel()->text(), "1");
  EXPECT_FALSE(form.decrementGuestCountButton()->isEnabled());
  // From 1 guest, 25 taps would lead to 26; the count stops at 20 and the further taps change
  // nothing.
  for (int tap = 0; tap < 25; ++tap) ui::testing::tap(*form.incrementGuestCountButton());
  EXPECT_EQ(screen->numberOfGuests(), 20);
  EXPECT_FALSE(form.incrementGuestCountButton()->isEnabled());
  EXPECT_TRUE(form.decrementGuestCountButton()->isEnabled());
}

TEST_F(HotelSearchScreenTest, TheRequestAsksForTheCheckOutDayTheFormShows) {
  LisbonZone lisbon;
  // The clock is set before the screen opens, because the screen takes its check-in date from the
  // current time.
  clock_.setNow(kLateBeforeSpring);
  auto peer = peerWith(json::array({availabilityRow(json::array())}));
  OrvHubCommunicationModel::setServerAddress(peer->url());
  // The engine finds no hotels either, so both sources of a result are empty.
  sql_->answers["hotels"] = {};
  auto screen = open(sqlMap_);
  const auto& form = *screen->searchHotelView();
  EXPECT_EQ(form.arrivalDateTextField()->text(), "Sa. 28 März 2026");
  EXPECT_EQ(form.departureDateLabel()->text(), "Check-out Date: So. 29 März 2026");
  search(*screen);
  ASSERT_EQ(peer->requests().size(), 1u);
  const json body = peer->requestJson(0);
  EXPECT_EQ(body["startDate"], "2026-03-28");
  // Counting a night as 86,400 seconds from 23:30 would ask for 30 March here, a day later than
  // the form shows.
  EXPECT_EQ(body["endDate"], "2026-03-29");
  EXPECT_EQ(body["max_persons"], 2);
  EXPECT_EQ(body["mapId"], 9001);
  // The manager keeps the parameters it sent, and they have to name the same day as the request.
  const auto stored = manager_->searchParameters();
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["endDate"], "2026-03-29");
  // No hotel has rooms: "No Results" over an empty list.
  EXPECT_TRUE(screen->orvTableDataSet().empty());
  EXPECT_TRUE(screen->noResultsLabel()->superview());
  snapshot("hotel-search-no-results-phone.png");
  EXPECT_EQ(peer->failures(), std::vector<std::string>{});
}

TEST_F(HotelSearchScreenTest, ResultsSortByPopularityAndChipsFilterThem) {
  auto peer = peerWith(json::array({availabilityRow(results())}));
  OrvHubCommunicationModel::setServerAddress(peer->url());
  auto screen = open(sqlMap_);
  // Before a search the category's hotels stand in the order of their names.
  EXPECT_EQ(rowNames(screen->orvTableDataSet()),
            (std::vector<std::string>{"Aliados", "Bolhao", "Ribeira"}));
  EXPECT_TRUE(screen->searchHotelView()->clearButton()->isHidden());
  const auto shown = eventsNamed("on_screen: hotel booking form");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].properties, (json{{"Orvane mapID", 9001}}));
  EXPECT_TRUE(shown[0].location);
  search(*screen);
  const auto tapped = eventsNamed("tap: hotel booking form check availability button");
  ASSERT_EQ(tapped.size(), 1u);
  // Nothing was touched on the form, so the event reports it as unchanged.
  EXPECT_EQ(tapped[0].properties, (json{{"Orvane mapID", 9001}, {"Orvane changed form", false}}));
  // By score, highest first: 9.1, 8.4, 6.5. Lello has come in and Bolhao, without a row, is gone.
  EXPECT_EQ(rowNames(screen->orvTableDataSet()),
            (std::vector<std::string>{"Ribeira", "Lello", "Aliados"}));
  EXPECT_FALSE(screen->searchHotelView()->clearButton()->isHidden());
  EXPECT_EQ(screen->horizontalScrollBarGetSortBarFields(),
            (std::vector<std::string>{"Name", "Price", "Popular"}));
  // Index 2 is "Popular" in the fields above, so the bar agrees with the order of the rows.
  EXPECT_EQ(screen->scrollAndFilterBar()->selectedSegmentedControlState(), 2);
  // Ribeira and Lello score above 8 and have four stars, and Aliados has three. Three priced
  // hotels fill each price tier with one, which makes six chips.
  EXPECT_EQ(filterNames(screen->hotelFilters()),
            (std::vector<std::string>{"Top rated", "Expensive", "Middle", "Budget", "4 Stars",
                                      "3 Stars"}));
  EXPECT_TRUE(ui::testing::visibleAlerts().empty());

  // Top rated, then the chip tapped away: all hotels again, by popularity.
  screen->horizontalScrollBarHotelFilterTappedSelected(0, true);
  EXPECT_EQ(rowNames(screen->orvTableDataSet()), (std::vector<std::string>{"Ribeira", "Lello"}));
  screen->horizontalScrollBarHotelFilterTappedSelected(0, false);
  EXPECT_EQ(rowNames(screen->orvTableDataSet()),
            (std::vector<std::string>{"Ribeira", "Lello", "Aliados"}));
  // By price.
  screen->scrollAndFilterBar()->setSelectedSegmentedControlState(1);
  // By price, cheapest first: 80, 95, 120. The sorted rows are taken from the return value.
  EXPECT_EQ(rowNames(screen->sortedArrayAsSetInSortbar(screen->orvTableDataSet())),
            (std::vector<std::string>{"Aliados", "Lello", "Ribeira"}));

  // Clear: the category's hotels, no chips, Clear hidden.
  ui::testing::tap(*screen->searchHotelView()->clearButton());
  ui::testing::pump();
  // A search puts the manager's structure in place of the category. Clear has to undo both sides:
  // the screen returns to its category and the manager lets its result go.
  EXPECT_EQ(screen->guideStructure(), category_);
  EXPECT_FALSE(manager_->guideStructure());
  EXPECT_EQ(rowNames(screen->orvTableDataSet()),
            (std::vector<std::string>{"Aliados", "Bolhao", "Ribeira"}));
  EXPECT_TRUE(screen->hotelFilters().empty());
  // Without a result the bar gets no filter list at all, which is not the same as an empty one.
  EXPECT_EQ(screen->horizontalScrollBarGetHotelFilters(), std::nullopt);
  EXPECT_TRUE(screen->searchHotelView()->clearButton()->isHidden());
  EXPECT_EQ(peer->failures(), std::vector<std::string>{});
}

TEST_F(HotelSearchScreenTest, TheHotelsListOfTheSameMapShowsTheResultAgain) {
  auto peer = peerWith(json::array({availabilityRow(results())}));
  OrvHubCommunicationModel::setServerAddress(peer->url());
  auto first = open(indexMap_);
  search(*first);
  // The index map offers no sort by name, so "Popular" moves from index 2 to index 1.
  EXPECT_EQ(first->horizontalScrollBarGetSortBarFields(),
            (std::vector<std::string>{"Price", "Popular"}));
  ui::testing::tapBackButton(*navigation_);
  ui::testing::pump();

  // A new screen object that has run no search itself; what it shows can only come from the
  // manager.
  auto again = open(indexMap_);
  EXPECT_EQ(again->guideStructure(), manager_->guideStructure());
  EXPECT_EQ(rowNames(again->orvTableDataSet()),
            (std::vector<std::string>{"Ribeira", "Lello", "Aliados"}));
  EXPECT_EQ(again->scrollAndFilterBar()->selectedSegmentedControlState(), 1);
  EXPECT_FALSE(again->searchHotelView()->clearButton()->isHidden());
  EXPECT_FALSE(again->hotelFilters().empty());
  // Clear on an index map: the category's places, loaded afresh.
  index_->takeCalls();
  ui::testing::tap(*again->searchHotelView()->clearButton());
  EXPECT_EQ(again->guideStructure(), category_);
  // This is the order the index engine holds the places in; on this map they are not sorted by
  // name.
  EXPECT_EQ(rowNames(again->orvTableDataSet()),
            (std::vector<std::string>{"Bolhao", "Aliados", "Ribeira"}));
  EXPECT_EQ(index_->takeCalls().size(), 1u);
  EXPECT_TRUE(again->hotelFilters().empty());
  ui::testing::tapBackButton(*navigation_);
  ui::testing::pump();

  // Another city's hotels start without the result.
  auto other = open(sqlMap_);
  EXPECT_EQ(other->guideStructure(), category_);
  EXPECT_TRUE(other->searchHotelView()->clearButton()->isHidden());
  EXPECT_EQ(rowNames(other->orvTableDataSet()),
            (std::vector<std::string>{"Aliados", "Bolhao", "Ribeira"}));
  EXPECT_TRUE(other->hotelFilters().empty());
  // With no result shown there is no sort by popularity, and -1 says so.
  EXPECT_EQ(other->popularSortOptionIndex(), -1);
}

TEST_F(HotelSearchScreenTest, LeavingDuringASearchAbandonsItQuietly) {
  auto peer = peerWith(json::array({availabilityRow(results(), true)}));
  OrvHubCommunicationModel::setServerAddress(peer->url());
  auto screen = open(sqlMap_);
  screen->checkAvailability();
  // Waits until the request has reached the peer. Leaving sooner might test a search that had not
  // really begun.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !peer->requests().empty(); }, 20));
  EXPECT_TRUE(screen->isSearching());
  const auto overlay = screen->activityIndicatorView();
  ASSERT_TRUE(overlay);
  EXPECT_TRUE(overlay->view()->superview());
  EXPECT_EQ(overlay->progressText()->text(),
            "Checking for availability at Partner ...\n\n\n\nBest price guaranteed by Partner");
  // The list under the screen is locked as well while a search runs, so leaving has to unlock it
  // again.
  EXPECT_FALSE(navigation_->viewControllers().front()->view()->isUserInteractionEnabled());
  snapshot("hotel-search-progress-phone.png");

  ui::testing::tapBackButton(*navigation_);
  ui::testing::pump();
  // The search counts as over for the screen at once, although the peer still holds its answer
  // back.
  EXPECT_FALSE(screen->isSearching());
  EXPECT_FALSE(overlay->view()->superview());
  EXPECT_TRUE(navigation_->viewControllers().front()->view()->isUserInteractionEnabled());
  // The answer comes only now, after the screen has been left, and must change nothing.
  peer->release();
  // Waits on the counter alone, since the screen stopped searching long before the thread ends.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return searchesEnded_ == 1; }, 20));
  // Runs what the thread may have queued for the main loop, so a late alert would be up before the
  // next check.
  ui::testing::pump();
  EXPECT_TRUE(ui::testing::visibleAlerts().empty());
  EXPECT_FALSE(manager_->guideStructure());
  EXPECT_EQ(rowNames(screen->orvTableDataSet()),
            (std::vector<std::string>{"Aliados", "Bolhao", "Ribeira"}));
}

TEST_F(HotelSearchScreenTest, AFailedSearchNamesThePartnerAndKeepsTheList) {
  auto peer = peerWith(
      json::array({json{{"call", "POST user/booking/checkavailability"}, {"down", true}}}));
  OrvHubCommunicationModel::setServerAddress(peer->url());
  auto screen = open(sqlMap_);
  // The wait works for a failed search too, because its end is reported through the same event.
  search(*screen);
  const auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  // "Partner" is the display name given in SetUp, so the alert takes the name from there.
  EXPECT_EQ(alert->title(), "Could not connect to Partner. Please check your Internet connection.");
  EXPECT_EQ(rowNames(screen->orvTableDataSet()),
            (std::vector<std::string>{"Aliados", "Bolhao", "Ribeira"}));
  EXPECT_TRUE(screen->searchHotelView()->clearButton()->isHidden());
}

TEST_F(HotelSearchScreenTest, WithTheHubDisabledTheScreenIsThePlainHotelList) {
  hubEnabled_ = false;
  // The changed flag has to reach the services before the screen is opened.
  installServices();
  auto screen = open(sqlMap_);
  const auto header = screen->tableView()->tableHeaderView();
  ASSERT_TRUE(header);
  // The table still has a header view, but it is empty and the form is attached nowhere.
  EXPECT_TRUE(header->subviews().empty());
  EXPECT_FALSE(screen->searchHotelView()->superview());
  EXPECT_EQ(rowNames(screen->orvTableDataSet()),
            (std::vector<std::string>{"Aliados", "Bolhao", "Ribeira"}));
}

TEST_F(HotelSearchScreenTest, TheCheckInDateComesFromThePicker) {
  auto screen = open(sqlMap_);
  const auto& form = *screen->searchHotelView();
  const double today = screen->arrivalDate();
  // A tap on the field brings up the picker, not a keyboard.
  EXPECT_FALSE(screen->textFieldShouldBeginEditing(*form.arrivalDateTextField()));
  ASSERT_TRUE(screen->isDatePickerShown());
  const auto& picker = *screen->datePicker();
  EXPECT_EQ(picker.minimumDate(), today);
  EXPECT_EQ(picker.maximumDate(), ORVHotelBookingSearchManager::addingCalendarDays(today, 365));
  picker.nextDayButton()->sendActionsForControlEvents(ui::kControlEventTouchUpInside);
  screen->datePickerCancel();
  EXPECT_FALSE(screen->isDatePickerShown());
  // The picker had already moved one day on. Its date reaches the form only through Done, so
  // Cancel loses the step.
  EXPECT_EQ(screen->arrivalDate(), today);

  screen->textFieldShouldBeginEditing(*form.arrivalDateTextField());
  // The picker starts again from the form's date, so three steps lead to today + 3 and not to + 4
  // with the cancelled step.
  screen->datePicker()->stepDays(3);
  screen->datePickerDone();
  const double later = ORVHotelBookingSearchManager::addingCalendarDays(today, 3);
  EXPECT_EQ(screen->arrivalDate(), later);
  EXPECT_EQ(form.arrivalDateTextField()->text(), ORVHotelStayDates::formatted(later));
  EXPECT_EQ(form.departureDateLabel()->text(),
            "Check-out Date: " + ORVHotelStayDates::formatted(
                                     ORVHotelBookingSearchManager::addingCalendarDays(later, 1)));
  // A new check-in date alone does not count as a changed form, unlike a change of the nights.
  EXPECT_FALSE(screen->changedForm());
}

TEST_F(HotelSearchScreenTest, ALatePhotoGoesOnlyToTheRowStillShowingItsHotel) {
  orvtest::TestHttpServer server;
  server.serveFile("/ribeira.png", orvtest::TestHttpServer::File(hotelPhoto(0)));
  auto screen = open(sqlMap_);
  const auto shownRow = std::make_shared<ORVAddonMapObjectTableViewCell>("c18");
  auto& shown = *shownRow;
  shown.hotelImageURL = server.url("/ribeira.png");
  // Showing a cell starts the loading of the photo its URL names at that moment.
  screen->tableViewWillDisplayCellForRowAtIndexPath(*screen->tableView(), shown, {0, 0});
  const auto reusedRow = std::make_shared<ORVAddonMapObjectTableViewCell>("c18");
  auto& reused = *reusedRow;
  reused.hotelImageURL = server.url("/ribeira.png");
  screen->tableViewWillDisplayCellForRowAtIndexPath(*screen->tableView(), reused, {0, 1});
  // Reused for another hotel before its photo came.
  reused.hotelImageURL = server.url("/other.png");
  // Draining lets the background loads finish and the pump then delivers their results on the main
  // loop. The order matters, as a pump before the drain could find nothing to deliver.
  base::drainGlobalQueues();
  ui::testing::pump();
  const ui::Image photo = shown.hotelImageView()->image();
  ASSERT_FALSE(photo.isNull());
  // 77 points at scale 2, cropped to the view and rounded.
  EXPECT_EQ(photo.size().width, 77);
  // Its load was started with the same URL, but the cell names another hotel by the time the photo
  // arrives, so the photo is dropped.
  EXPECT_TRUE(reused.hotelImageView()->image().isNull());
}

TEST_F(HotelSearchScreenTest, Snapshots) {
  orvtest::TestHttpServer server;
  server.serveFile("/ribeira.png", orvtest::TestHttpServer::File(hotelPhoto(0)));
  server.serveFile("/aliados.png", orvtest::TestHttpServer::File(hotelPhoto(0.5)));
  server.serveFile("/lello.png", orvtest::TestHttpServer::File(hotelPhoto(1)));
  // The phone comes first because only the tablet round sets an idiom.
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    if (tablet) {
      ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
    }
    const json rows = json::array({replyRow(31, 120, server.url("/ribeira.png")),
                                   replyRow(32, 80, server.url("/aliados.png")),
                                   replyRow(33, 95, server.url("/lello.png"))});
    // Each round gets its own peer and its own table, so the second search does not depend on rows
    // the first has used.
    auto peer = peerWith(json::array({availabilityRow(rows)}));
    OrvHubCommunicationModel::setServerAddress(peer->url());
    // open() reuses a navigation stack it finds. Dropping it together with the window makes the
    // round build both anew under the current idiom.
    navigation_.reset();
    window_.reset();
    auto screen = open(sqlMap_);
    const auto& form = *screen->searchHotelView();
    const std::string idiom = tablet ? "tablet" : "phone";
    // The form above the city's hotels; nothing to clear yet.
    EXPECT_THAT(orvtest::textsOnScreen(*window_),
                IsSupersetOf({"Check-in Date", "Number of Nights", "Guests per Room", "1", "2",
                              "Check Availability"}));
    // A subset, because the height of the screen decides how many rows fit under the form.
    EXPECT_THAT(hotelsInSight(*screen->tableView()), IsSubsetOf({"Aliados", "Bolhao", "Ribeira"}));
    EXPECT_TRUE(ui::testing::isOnScreen(*form.arrivalDateTextField()));
    EXPECT_TRUE(ui::testing::isOnScreen(*form.incrementNightCountButton()));
    EXPECT_TRUE(ui::testing::isOnScreen(*form.incrementGuestCountButton()));
    EXPECT_FALSE(ui::testing::isOnScreen(*form.clearButton()));
    snapshot("hotel-search-form-" + idiom + ".png");
    screen->textFieldShouldBeginEditing(*form.arrivalDateTextField());
    ui::testing::pump();
    // The picker shows the arrival day of the form.
    ASSERT_TRUE(screen->datePicker());
    EXPECT_TRUE(ui::testing::isOnScreen(*screen->datePicker()));
    EXPECT_EQ(screen->datePicker()->dateLabel()->text(), form.arrivalDateTextField()->text());
    snapshot("hotel-search-date-picker-" + idiom + ".png");
    // Cancelled and not confirmed, so the search below runs with the form's first date.
    screen->datePickerCancel();
    search(*screen);
    // Repeated because a pump can bring rows into view that start further photo loads, and those
    // need another drain and pump before the snapshot.
    for (int round = 0; round < 3; ++round) {
      base::drainGlobalQueues();
      ui::testing::pump();
    }
    // The hotels with rooms, most popular first, under the chips; now Clear.
    EXPECT_THAT(orvtest::textsOnScreen(*window_),
                IsSupersetOf({"Superb, 9.1", "from EUR\n120", "Very Good, 8.4", "from EUR\n95",
                              "Top rated"}));
    const auto hotels = hotelsInSight(*screen->tableView());
    // Stops the test here if fewer than two rows are in sight, as the next lines read the first
    // two. The third row may lie below the edge of the screen.
    ASSERT_GE(hotels.size(), 2u);
    EXPECT_EQ(hotels[0], "Ribeira");
    EXPECT_EQ(hotels[1], "Lello");
    EXPECT_THAT(hotels, Not(Contains("Bolhao"))) << "no rooms";
    EXPECT_TRUE(ui::testing::isOnScreen(*form.clearButton()));
    snapshot("hotel-search-results-" + idiom + ".png");
    // The manager outlives the round. Without the reset the tablet screen would open with the
    // phone's result and not with the plain form.
    manager_->resetSearchParameters();
  }
}

}  // namespace
