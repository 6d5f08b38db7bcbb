// The place screen: its sections for each kind of place and setting, its
// rows and their heights, pinning with the colour row, the inline note
// editor, and changes that arrive while the screen is covered.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unicode/locid.h>

#include "ShellUiTestSupport.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubIndexRecords.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPersistID.h"
#include "hub/ORVHubPlaceCacheFacade.h"
#include "hub/ORVHubServices.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "menu/usage/ORVDataCollectionRecommendation.h"
#include "placedetail/MapEntryTableViewCell.h"
#include "placedetail/ORVBookingHotelTableViewCell.h"
#include "placedetail/ORVMapEntryDetailTableViewCell.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "placedetail/ORVWikiViewController.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVLine.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVStation.h"
#include "places/PlaceServiceFakes.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVTableViewCellWithLeftSidedButton.h"
#include "shell/ui/ORVUIViewController.h"
#include "support/DesktopPictures.h"
#include "support/TempDir.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListPlaceFacade.h"
#include "userdata/ORVHubListService.h"
#include "userdata/ORVMapObjectAnnotation.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/ORVUserDataServices.h"

namespace {

using placestest::FakeRating;

// Ratings as the ratings module would show them; no message on any.
class FakeRatingViews : public ORVPlaceRatingViews {
 public:
  // Ignores the table and the rating and makes a new, empty cell on each call, so tests built on
  // this fake can count and select rating rows but learn nothing from their content.
  std::shared_ptr<ui::TableViewCell> ratingCell(ui::TableView&,
                                                const std::shared_ptr<ORVRatingRecord>&) override {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "c5");
  }
  bool hasMessage(const ORVRatingRecord&) override { return false; }
  bool authorFollowed(const ORVRatingRecord&) override { return false; }
  // Gives no screen for a tapped rating. A test that selects a rating row and expects something to
  // be pushed needs views that return a screen, as FollowingRatingViews does by overriding this
  // method.
  std::shared_ptr<ui::ViewController> ratingDetailScreen(
      const std::shared_ptr<ORVRatingRecord>&, const std::shared_ptr<ORVGenericMapObject>&,
      const std::weak_ptr<ORVMapViewPresentationDelegate>&) override {
    return nullptr;
  }
  std::shared_ptr<ui::ViewController> writeRecommendationScreen(
      const std::shared_ptr<ORVGenericMapObject>&) override {
    return nullptr;
  }
};

}  // namespace

// One web event as the screen reported it. The strings are copied, because the tracking callback
// receives references that need not outlive the call. A missing label stays distinct from an empty
// one.
struct PlaceScreenWebEvent {
  std::string category, action;
  std::optional<std::string> label;
  std::int64_t value;
};

// Fixture that opens the real place screen in a window, over fake place services and recorded web
// events. A test first chooses the edition, device, settings and map, then builds a place and
// calls open(). After that it drives the screen through its own methods or through row selection.
// Code that changes the place or the settings after open() is testing how the screen reacts to a
// change.
class PlaceScreenTest : public shelluitest::ShellUiTest {
 protected:
  // The base set-up runs first, since the later steps build on it. The fakes are installed before
  // the screen's services. A fatal failure while linking the images ends the set-up there instead
  // of letting later checks fail for want of pictures.
  void SetUp() override {
    ShellUiTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(linkPackageImages());
    // Emptied after the images are linked, so that image lookups in the test start afresh and do
    // not reuse a result from before the link.
    ui::clearImageCache();
    fakes_ = std::make_unique<placestest::InstalledFakes>();
    base::UserDefaults::standard().setBool("hubSyncEnabled", true);
    map_ = std::make_shared<ORVMap>();
    // The id reappears in the article folder's name, "wikipedia_77_en", in the test that opens the
    // article. The rectangle runs from latitude 41.16 down to 41.13 and from longitude -8.64 to
    // -8.58, so the Porto places of these tests, such as 41.1413, -8.6155, lie inside it.
    map_->setMapId(77);
    map_->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(41.16, -8.64, 41.13,
                                                                           -8.58, 10, 18);
    ORVMapEntryServices services;
    // The callback holds a pointer to this fixture and appends to webEvents_, so it must be gone
    // before the fixture is. TearDown sees to that by resetting the services.
    services.trackWebEvent = [this](const std::string& c, const std::string& a,
                                    const std::optional<std::string>& l, std::int64_t v) {
      webEvents_.push_back({c, a, l, v});
    };
    // These two trackers discard what they get; the tests examine web events alone.
    services.trackEvent = [](const std::string&, const std::optional<device::Location>&,
                             const nlohmann::json&) {};
    services.trackPageView = [](const std::string&) {};
    services.ratings = std::make_shared<FakeRatingViews>();
    // A test that needs another booking manager, other rating views or a record store takes a copy
    // with current(), changes that one field and installs the copy again, which keeps the trackers
    // set here.
    ORVMapEntryServices::install(services);
  }

  // Undoes the set-up from the screen downwards. The screen must go first, while its services, the
  // active map and the fakes are still installed, because its last work may call them. The base
  // fixture is taken down last.
  void TearDown() override {
    closeScreen();
    ORVMapEntryServices::reset();
    ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
    fakes_.reset();
    ShellUiTest::TearDown();
  }

  // Lets the screen's work finish and drops it with its window. The article
  // viewer reads its page on threads of its own.
  void closeScreen() {
    // Draining the queues lets background work finish, and the pump then delivers what that work
    // handed to the main loop while the screen still exists. Dropping the screen and window can
    // start further work, so both steps are repeated afterwards. With no screen open the function
    // does no harm, which lets a derived TearDown call it before the base one does.
    base::drainGlobalQueues();
    ui::testing::pump();
    screen_.reset();
    window_.reset();
    base::drainGlobalQueues();
    ui::testing::pump();
  }

  // "Covered" here means that a map covers the place, not that another screen lies on top. True
  // makes map 77 the active map, and false leaves no active map. Call it before open(), since the
  // screen's sections depend on it: without a map the map cell is absent.
  void coverPlaces(bool covered) {
    ORVMapDatabasePool::sharedInstance()->setActiveMap(covered ? map_ : nullptr);
  }

  // Returns a new object each time, so a change made to one place does not reach the next. It has
  // an address and a web site but no phone number, which gives two detail sections: address 0, web
  // site 1. A test that adds a phone number moves the web site to 2, with the phone at 1. No
  // ratings, note or pin are set.
  std::shared_ptr<ORVPublicMapObject> bolsa() {
    auto p = std::make_shared<ORVPublicMapObject>();
    p->setName("Palácio da Bolsa");
    p->setLatLon(ORVCLLatLon{41.1413, -8.6155});
    p->setDownloadeddetaildata(true);
    p->setWikipediaAbstract(
        "The Palácio da Bolsa is a historical building in Porto, built in the 19th century by "
        "the city's commercial association.");
    p->setAddress_1("Rua Ferreira Borges");
    p->setWebsite("www.palaciodabolsa.com");
    return p;
  }

  // Replaces the place's ratings with count new ones and clears the "did not load" flag along with
  // them, so that the list and the flag agree. The ratings write to the log of fakes_, which must
  // therefore exist already.
  void giveRatings(ORVMapObject& place, int count) {
    ORVRatingList ratings;
    for (int i = 0; i < count; ++i) ratings.push_back(std::make_shared<FakeRating>(fakes_->log));
    place.setRecommendations(ratings);
    place.setDidNotLoadRecommendations(false);
  }

  // Opens the place screen pushed over a plain root screen.
  void open(const std::shared_ptr<ORVGenericMapObject>& place) {
    // Each call replaces the root, window and screen of the previous one. The loops in these tests
    // drop the screen and window and pump first where a case must not start with the earlier
    // screen still alive.
    root_ = std::make_shared<ORVUIViewController>();
    auto nav = std::make_shared<ui::NavigationController>(root_);
    window_ = showInWindow(nav);
    // The last argument is an empty pointer: the screen is opened without a map view behind it.
    screen_ = std::make_shared<ORVMapEntryViewController>(
        ORVMapEntryViewController::kNibName, place, std::weak_ptr<ORVMapTiledScrollView>{});
    // The push is not animated and a pump follows, so the screen has appeared and is laid out when
    // open() returns. The stack then holds two screens, the root and the place, and a test that
    // expects one more counts three.
    nav->pushViewControllerAnimated(screen_, false);
    ui::testing::pump();
  }

  // Writes the window. The tests that take pictures show places outside
  // every map: a small map's tile threads would lay out label text while
  // the test lays out rows, and the font libraries are not safe for that.
  void snapshot(const std::string& name) {
    // A picture that cannot be written fails the test without ending it, and the path is put in
    // the message. The name must be unique among the tests, or a later picture replaces an earlier
    // one.
    const std::string path = orvtest::outputDirectory("placedetail") + "/" + name;
    ui::testing::waitForTiles(*window_, 30);
    EXPECT_TRUE(window_->writeSnapshot(path)) << path;
    ui::testing::waitForTiles(*window_, 30);
  }

  // The order of this list is the order of the expected numbers in the section test. Adding or
  // moving an entry means changing the expected list of each case there.
  std::vector<std::int64_t> sections() const {
    const auto& s = *screen_;
    return {s.wikiAbstractSection(),
            s.pinRateAndPhotoUploadSection(),
            s.addNoteSection(),
            s.showRecommendationsSection(),
            s.featurableRecommendationsSection(),
            s.addFavoritesSection(),
            s.mapCellSectionIndex(),
            s.baseMapDetailsSection()};
  }

  // Holds the installed fakes for the length of a test; TearDown releases them after the screen
  // and its services are gone. Tests reach through it to change the active user or the stored
  // ratings.
  std::unique_ptr<placestest::InstalledFakes> fakes_;
  std::shared_ptr<ORVMap> map_;
  std::shared_ptr<ORVUIViewController> root_;
  // The window keeps the navigation controller that open() creates, for which there is no member
  // here. Dropping the window together with screen_ is what ends the screen; dropping screen_
  // alone leaves it on the navigation stack.
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ORVMapEntryViewController> screen_;
  // Collects over the whole test. A test that checks events case by case must clear it between
  // cases.
  std::vector<PlaceScreenWebEvent> webEvents_;
};

// Abstract, pin, note, ratings, featured ratings, lists, map cell, first
// detail section; -1 marks an absent section.
TEST_F(PlaceScreenTest, SectionsFollowTheKindOfPlaceAndTheSettings) {
  // One place opened under one combination of settings. The expected numbers follow sections();
  // covered says whether map 77 is active.
  struct Case {
    const char* name;
    std::string kind;
    bool hub, newUser, covered;
    std::vector<std::int64_t> expected;
  };
  // Section 0 is the name row. In the first case the numbers then run 1 to 6, and the detail
  // sections begin at 7. An absent section takes no number, so those after it move up: with the
  // Hub off the ratings go, and the lists drop from 5 to 4. A place of another kind has a
  // different order: note 1, lists 2, abstract 3, map cell 4.
  const Case cases[] = {
      // The worked example: abstract, two ratings, a user who is not new, a map.
      {"public", "public", true, false, true, {1, 2, 3, 4, -1, 5, 6, 7}},
      {"public, Hub off", "public", false, false, true, {1, 2, 3, -1, -1, 4, 5, 6}},
      {"public, new user", "public", true, true, true, {1, 2, 3, 4, -1, -1, 5, 6}},
      {"public, no map", "public", true, false, false, {1, 2, 3, 4, -1, 5, -1, 6}},
      {"private", "private", true, false, true, {-1, 1, 2, 3, -1, 4, 5, 6}},
      {"address", "address", true, false, true, {-1, -1, -1, -1, -1, -1, 1, 2}},
      {"address, no map", "address", true, false, false, {-1, -1, -1, -1, -1, -1, -1, 1}},
      {"other kind", "other", true, false, true, {3, -1, 1, -1, -1, 2, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The setting, the user and the map are written anew for each case before the screen opens, so
    // no case inherits them from the one before.
    base::UserDefaults::standard().setBool("hubSyncEnabled", c.hub);
    fakes_->facade->user->newUser = c.newUser;
    coverPlaces(c.covered);
    std::shared_ptr<ORVGenericMapObject> place;
    if (c.kind == "public") {
      auto p = bolsa();
      giveRatings(*p, 2);
      place = p;
    } else if (c.kind == "private") {
      auto p = std::make_shared<ORVPrivateUserMapObject>(
          "My bench", 41.14, -8.61, std::nullopt, std::nullopt,
          ORVPrivateUserMapObject::kObjTypeCreatedOnMap);
      giveRatings(*p, 1);
      place = p;
    } else if (c.kind == "address") {
      auto p = std::make_shared<ORVAddressMapObject>("Rua das Flores", "Rua das Flores", "12",
                                                     41.14, -8.61, std::nullopt, 0, false);
      place = p;
    } else {
      // A plain map object, of none of the three special kinds. It gets an abstract, to show that
      // the abstract is still offered but placed after the note and the lists, while the pin and
      // ratings sections are absent.
      auto p = std::make_shared<ORVMapObject>();
      p->setName("Somewhere");
      p->setLatLon(ORVCLLatLon{41.14, -8.61});
      p->setDownloadeddetaildata(true);
      p->setWikipediaAbstract("An abstract.");
      place = p;
    }
    open(place);
    EXPECT_EQ(sections(), c.expected);
    // numberOfSections() counts the sections before the details, which makes it the index of the
    // first detail section too. This holds even where there are no detail sections.
    EXPECT_EQ(screen_->numberOfSections(), screen_->baseMapDetailsSection());
    // Only public places have detail sections.
    const std::size_t details = c.kind == "public" ? 2 : 0;
    EXPECT_EQ(screen_->numberOfDetailSections(), details);
    // The table adds the two counts: the first case has 7 sections plus 2 detail sections, so 9,
    // while an address on a map has 2 plus 0.
    EXPECT_EQ(screen_->tableView()->numberOfSections(),
              static_cast<int>(screen_->numberOfSections() + static_cast<std::int64_t>(details)));
    screen_.reset();
    window_.reset();
    ui::testing::pump();
  }
}

// Uses a hotel with a second address line, a phone number and an operator but no first address
// line, so that the test shows both the fallback to the second line and the order of the sections
// that remain.
TEST_F(PlaceScreenTest, DetailRowsTakeThePresentFieldsInOrder) {
  coverPlaces(true);
  auto hotel = std::make_shared<ORVAddonPublicMapObject>();
  hotel->setName("Hotel da Ribeira");
  hotel->setLatLon(ORVCLLatLon{41.1405, -8.6130});
  hotel->setDownloadeddetaildata(true);
  hotel->setAddress_2("Cais da Ribeira 3");
  hotel->setPhone("+351 222 000 000");
  // Four hundred letters without a space, long enough to run over the height allowed for a value,
  // so the upper limit is what gets measured below.
  hotel->setOperatorName(std::string(400, 'x'));
  open(hotel);
  // Address (the second line), phone, operator: no web site row, as the
  // hotel has neither a site nor a booking link to open.
  ASSERT_EQ(screen_->numberOfDetailSections(), 3u);
  EXPECT_EQ(screen_->textLabelStringForDetailSection(0), "Cais da Ribeira 3");
  EXPECT_EQ(screen_->detailTextLabelStringForDetailSection(1), "Phone");
  EXPECT_EQ(screen_->detailTextLabelStringForDetailSection(2), "Operator");
  // An index just past the last detail section gives no caption rather than an error.
  EXPECT_FALSE(screen_->detailTextLabelStringForDetailSection(3));
  auto& table = *screen_->tableView();
  // Detail section n is table section base + n, with its single value in row 0. The address is
  // therefore measured at base and the operator at base + 2.
  const int base = static_cast<int>(screen_->baseMapDetailsSection());
  // One line: its height + 25; a value too long for 100 points: at most 125.
  const double oneLine = *screen_->tableViewHeightForRowAtIndexPath(table, {base, 0});
  EXPECT_GT(oneLine, 25);
  EXPECT_LT(oneLine, 60);
  // The value's text is held to 100 points and 25 points are added around it, hence the limit of
  // 125. The lower bound of 100 shows that the long value really took several lines.
  const double longValue = *screen_->tableViewHeightForRowAtIndexPath(table, {base + 2, 0});
  EXPECT_GT(longValue, 100);
  EXPECT_LE(longValue, 125);
  // The first argument is the value and the second the caption. A caption of 300 letters leaves
  // the row as high as one with a single line, so the height comes from the value alone.
  EXPECT_DOUBLE_EQ(ORVMapEntryDetailTableViewCell::getCellHeightWithTextAndDetailText(
                       "Short", std::string(300, 'c')),
                   oneLine);
}

TEST_F(PlaceScreenTest, AnAbstractOfManyLinesIsAtMost240PointsHigh) {
  coverPlaces(true);
  auto place = bolsa();
  std::string text;
  // Eighty sentences of 45 characters make 3600 characters, far more than fits in 240 points, so
  // the exact comparison below tests the limit and not the natural height of the text.
  for (int i = 0; i < 80; ++i) text += "A long abstract sentence about the building. ";
  place->setWikipediaAbstract(text);
  open(place);
  auto& table = *screen_->tableView();
  EXPECT_DOUBLE_EQ(*screen_->tableViewHeightForRowAtIndexPath(
                       table, {static_cast<int>(screen_->wikiAbstractSection()), 0}),
                   240);
}

// Follows the pin section through one row, two rows, one and two again. Row 0 is the pin row and
// row 1, present while the place is pinned, holds the colour choice.
TEST_F(PlaceScreenTest, PinningAddsTheColourRowAndUnpinningRemovesIt) {
  coverPlaces(false);
  auto place = bolsa();
  open(place);
  auto& table = *screen_->tableView();
  const int pin = static_cast<int>(screen_->pinRateAndPhotoUploadSection());
  EXPECT_EQ(table.numberOfRowsInSection(pin), 1);
  // The button handler is called directly with no sender, so it must work without knowing which
  // control was pressed.
  screen_->pinToMapButtonPressed(nullptr);
  ui::testing::pump();
  EXPECT_TRUE(place->pinned().value_or(false));
  // A fatal check, since the next step asks for row 1, which exists only when the section has two
  // rows.
  ASSERT_EQ(table.numberOfRowsInSection(pin), 2);
  auto colourRow = table.cellForRowAtIndexPath({pin, 1});
  ASSERT_TRUE(colourRow);
  EXPECT_EQ(colourRow, screen_->pinColorSelectionCell());
  EXPECT_EQ(screen_->pinColorChooser()->pinColorArray().size(), 5u);
  snapshot("place-pinned-phone.png");
  screen_->pinToMapButtonPressed(nullptr);
  ui::testing::pump();
  EXPECT_EQ(table.numberOfRowsInSection(pin), 1);
  // The row comes back as the same cell.
  screen_->pinToMapButtonPressed(nullptr);
  ui::testing::pump();
  // Compares the cells themselves, not their content. colourRow has kept the first cell alive
  // meanwhile, so a newly made cell could not have the same address and pass by chance.
  EXPECT_EQ(table.cellForRowAtIndexPath({pin, 1}), colourRow);
}

TEST_F(PlaceScreenTest, TheNoteCounterAndSaveFollowThe400UnitLimit) {
  coverPlaces(true);
  auto place = bolsa();
  open(place);
  screen_->openNoteEditor();
  auto& editor = *screen_->noteTextView();
  // The test sets the text and then reports the change itself, standing in for the keyboard.
  // Exactly 400 still fits: the counter reads 0 and Save is enabled. At 401 the counter reads -1
  // and Save is disabled, and the text is left uncut while it is being edited.
  for (const std::size_t length : {400u, 401u}) {
    SCOPED_TRACE(length);
    editor.setText(std::string(length, 'n'));
    screen_->textViewDidChange(editor);
    const bool fits = length == 400;
    EXPECT_EQ(screen_->remainingNoteCharsLabel()->text(), fits ? "0" : "-1");
    EXPECT_EQ(screen_->noteToolbarDoneBarButtonItem()->isEnabled(), fits);
  }
}

// Each case types a text, saves it and compares the note held by the place. Spaces at the ends are
// kept; line breaks at the ends are removed.
TEST_F(PlaceScreenTest, SavingTrimsLineBreaksAndCutsAtACharacterBoundary) {
  coverPlaces(true);
  struct Case {
    const char* name;
    std::string typed, stored;
  };
  // An emoji takes two UTF-16 units: one that would straddle the cut goes whole.
  const std::string emoji = "\xF0\x9F\x98\x80";
  // The limit is 400 UTF-16 units. With 399 letters and an emoji the text has 401 units, and a cut
  // at 400 would split the emoji, so 399 letters remain. With 398 letters the emoji ends exactly
  // at 400, so it stays and the "b" after it goes.
  const Case cases[] = {
      {"line breaks at both ends", "\n\n closed on Mondays \n", " closed on Mondays "},
      {"401 letters", std::string(401, 'a'), std::string(400, 'a')},
      {"emoji at the cut", std::string(399, 'a') + emoji, std::string(399, 'a')},
      {"emoji within", std::string(398, 'a') + emoji + "b", std::string(398, 'a') + emoji},
      {"only line breaks", "\n\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto place = bolsa();
    open(place);
    screen_->openNoteEditor();
    screen_->noteTextView()->setText(c.typed);
    screen_->textViewDidChange(*screen_->noteTextView());
    // Calls the Save action directly, though the button is disabled for a text that is too long.
    // Saving therefore has to enforce the limit itself and cannot lean on the button's state.
    screen_->doneToolbarButtonPressed();
    // An absent note and an empty one count as the same here. In both cases the note field must be
    // hidden again, which the next check tests with the case of nothing but line breaks.
    EXPECT_EQ(place->note().value_or(""), c.stored);
    EXPECT_EQ(screen_->showNoteTextField(), !c.stored.empty());
    screen_.reset();
    window_.reset();
    ui::testing::pump();
  }
}

// Typing alone must not write to the place: until Save the new text lives in the editor. Cancel
// then has the stored note to go back to, and the field stays visible because there is a note to
// show.
TEST_F(PlaceScreenTest, CancelPutsTheStoredNoteBack) {
  coverPlaces(true);
  auto place = bolsa();
  place->setNote("closed on Mondays");
  open(place);
  screen_->openNoteEditor();
  screen_->noteTextView()->setText("something else");
  screen_->textViewDidChange(*screen_->noteTextView());
  screen_->cancelToolbarButtonPressed();
  EXPECT_EQ(screen_->noteTextView()->text(), "closed on Mondays");
  EXPECT_EQ(place->note(), "closed on Mondays");
  EXPECT_TRUE(screen_->showNoteTextField());
}

// Goes through the whole life of an edit, from beginning to end of editing, so that the events
// sent at each of these steps are examined.
TEST_F(PlaceScreenTest, TheNoteNeverGoesIntoAnEvent) {
  coverPlaces(true);
  auto place = bolsa();
  open(place);
  screen_->openNoteEditor();
  screen_->textViewDidBeginEditing(*screen_->noteTextView());
  screen_->noteTextView()->setText("my secret door code 1234");
  screen_->textViewDidChange(*screen_->noteTextView());
  screen_->doneToolbarButtonPressed();
  screen_->textViewDidEndEditing(*screen_->noteTextView());
  // Makes sure the loop met the event that reports a finished note. Without this flag the test
  // would also pass if no events were sent.
  bool sawComplete = false;
  for (const auto& e : webEvents_) {
    EXPECT_EQ(e.label.value_or("").find("secret"), std::string::npos) << e.action;
    if (e.action == "/detailscreen/note_create_complete") {
      sawComplete = true;
      // The event carries the length of the note and not its words: "my secret door code 1234" has
      // 24 characters.
      EXPECT_EQ(e.value, 24);
    }
  }
  EXPECT_TRUE(sawComplete);
}

TEST_F(PlaceScreenTest, TheOpenEditorIs220PointsOnA568PointPhoneAnd130OnOthers) {
  coverPlaces(true);
  for (const double height : {480.0, 568.0, 667.0}) {
    SCOPED_TRACE(height);
    // The screen height is set before the place screen opens, so that the editor is measured for
    // that phone. At 568 points the cell is 220 high and the text view 215; at 480 and 667 they
    // are 130 and 125.
    ui::Screen::mainScreen().setBounds({0, 0, 320, height});
    open(bolsa());
    screen_->openNoteEditor();
    EXPECT_DOUBLE_EQ(screen_->noteCellHeight(), height == 568 ? 220 : 130);
    EXPECT_DOUBLE_EQ(screen_->noteTextView()->frame().height, screen_->noteCellHeight() - 5);
    screen_.reset();
    window_.reset();
    ui::testing::pump();
  }
  // The main screen is shared beyond this test, so the 568-point size is put back once the loop is
  // done.
  ui::Screen::mainScreen().setBounds({0, 0, 320, 568});
}

// While another screen lies on top, a change must leave the sections as they are and raise a flag.
// Coming back rebuilds them and clears the flag.
TEST_F(PlaceScreenTest, RatingsChangedWhileCoveredAreShownOnReturn) {
  coverPlaces(true);
  auto place = bolsa();
  open(place);
  EXPECT_EQ(screen_->showRecommendationsSection(), -1);
  auto over = std::make_shared<ORVUIViewController>();
  screen_->navigationController()->pushViewControllerAnimated(over, false);
  ui::testing::pump();
  giveRatings(*place, 1);
  // resetRecommendations() would read them again from the facade.
  fakes_->facade->storedRatings = *place->recommendations();
  base::NotificationCenter::defaultCenter().post("recChange", nullptr);
  ui::testing::pump();
  EXPECT_TRUE(screen_->reloadRecommendationsOnNextAppear());
  EXPECT_EQ(screen_->showRecommendationsSection(), -1);
  screen_->navigationController()->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_FALSE(screen_->reloadRecommendationsOnNextAppear());
  // The ratings take section 4, after name, abstract, pin and note, as in the first case of the
  // section test.
  EXPECT_EQ(screen_->showRecommendationsSection(), 4);
}

// Neither Save nor Cancel is pressed: popping the screen must store the text itself, with the same
// trimming of line breaks as Save. The fixture still holds the popped screen, so this does not
// depend on its destruction.
TEST_F(PlaceScreenTest, LeavingWhileEditingStoresTheNote) {
  coverPlaces(true);
  auto place = bolsa();
  open(place);
  screen_->openNoteEditor();
  screen_->noteTextView()->setText("\nback door\n");
  screen_->textViewDidChange(*screen_->noteTextView());
  screen_->navigationController()->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_EQ(place->note(), "back door");
}

// Writes two pictures for the eye, one with a stored note and one with its editor open. Beyond the
// writing of the files nothing is checked here.
TEST_F(PlaceScreenTest, ThePhoneScreenLeavesAPicture) {
  coverPlaces(false);
  auto place = bolsa();
  place->setNote("Closed on Mondays; the Arab Room is worth the tour.");
  open(place);
  snapshot("place-phone.png");
  screen_->openNoteEditor();
  ui::testing::pump();
  snapshot("place-note-editor-phone.png");
}

// --- Actions and row selection ----------------------------------------------------------------

namespace {

// A hotel search with stay dates: the booking manager adds them to a link.
class FakeBookingManager : public ORVPlaceBookingManager {
 public:
  bool hasSearchParameters() override { return searched; }
  // Appends the stay date when the caller asks for it and a search exists; otherwise the link
  // comes back unchanged. Both conditions are needed, which lets a test see whether the screen
  // asked at all.
  std::string updateBookingURL(const std::string& link, bool use) override {
    return use && searched ? link + "&checkin_monthday=01" : link;
  }
  bool searched = false;
};

// A rating that is also a Hub record with a local id, as the ratings
// module's records are.
class PersistedRating : public FakeRating, public ORVHubPersistID {
 public:
  // The local id is what a stored usage record refers to. The record has no Hub id, and a call to
  // set one is ignored, so the tests depend on the local id alone.
  PersistedRating(placestest::CallLog& log, std::int64_t id) : FakeRating(log), id_(id) {}
  std::optional<std::int64_t> id() const override { return id_; }
  void setId(std::optional<std::int64_t> id) override { id_ = id; }
  std::optional<std::int64_t> hubID() const override { return std::nullopt; }
  void setHubID(std::optional<std::int64_t>) override {}

 private:
  std::optional<std::int64_t> id_;
};

// Rating views whose authors are followed or not, recording the screens asked for.
class FollowingRatingViews : public FakeRatingViews {
 public:
  bool authorFollowed(const ORVRatingRecord& rating) override {
    // Recognises a rating by its address, not its content. The set does not own the ratings, so
    // the test must keep them alive.
    return followed.count(&rating) > 0;
  }
  std::shared_ptr<ui::ViewController> ratingDetailScreen(
      const std::shared_ptr<ORVRatingRecord>&, const std::shared_ptr<ORVGenericMapObject>&,
      const std::weak_ptr<ORVMapViewPresentationDelegate>&) override {
    // Counts the requests and returns a real, empty screen, so that the tap leads to a push that
    // the test can pop again.
    ++detailScreens;
    return std::make_shared<ORVUIViewController>();
  }
  std::set<const ORVRatingRecord*> followed;
  int detailScreens = 0;
};

}  // namespace

// Zero metres gives class 0. Distances such as 1 and 199900 give 1, and 200100 and above give 2.
// Exactly 200000 belongs to neither side and gives 0, so the boundary is a case of its own.
TEST_F(PlaceScreenTest, TheBookingEventsDistanceClass) {
  const struct {
    double metres;
    int expected;
  } cases[] = {{0, 0}, {1, 1}, {199900, 1}, {200000, 0}, {200100, 2}, {1e8, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(ORVMapEntryViewController::distanceClass(c.metres), c.expected) << c.metres;
  }
}

TEST_F(PlaceScreenTest, BookingLinksTellWhereTheyWereOpenedFrom) {
  coverPlaces(false);
  auto booking = std::make_shared<FakeBookingManager>();
  // A copy of the installed services: replacing the booking manager in it leaves the trackers and
  // rating views of the fixture in force.
  auto services = ORVMapEntryServices::current();
  services.booking = booking;
  ORVMapEntryServices::install(services);
  auto hotel = std::make_shared<ORVAddonPublicMapObject>();
  hotel->setName("Hotel da Ribeira");
  hotel->setLatLon(ORVCLLatLon{41.1405, -8.6130});
  hotel->setDownloadeddetaildata(true);
  hotel->setBookingUri("https://partner.example/ribeira.html?aid=1234");
  hotel->setReviewsScore(8.6);
  hotel->setReviewsNumber(412);
  hotel->setPriceFrom(79);
  hotel->setPriceCurrency("EUR");
  open(hotel);
  ASSERT_GE(screen_->bookingHotelPriceSection(), 0);
  // A reference to the application's growing list of opened links. The cases therefore compare its
  // size before and after a tap, and look at the last entry.
  const auto& opened = ui::Application::sharedApplication().openedURLs();
  // The screen adds a hyphen and the place of origin to the partner id at the end of the link, so
  // "aid=1234" becomes "aid=1234-show_prices_availability_not_checked". Stay dates come after that
  // as a further parameter, when there is a search.
  const std::string link = "https://partner.example/ribeira.html?aid=1234-";
  const int price = static_cast<int>(screen_->bookingHotelPriceSection());
  struct Case {
    const char* name;
    std::int64_t syncMethod;  // 256: manual only, so no sync is allowed now
    bool searched;
    std::string expected;
  };
  const Case cases[] = {
      {"online", 1, false, link + "show_prices_availability_not_checked"},
      {"online with a search", 1, true,
       link + "show_prices_availability_checked&checkin_monthday=01"},
      {"after Go online", 256, false, link + "url_cell_availability_not_checked"},
      {"after Go online with a search", 256, true,
       link + "url_cell_availability_checked&checkin_monthday=01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    base::UserDefaults::standard().setInteger("hubSyncMethod", c.syncMethod);
    booking->searched = c.searched;
    const auto before = opened.size();
    ASSERT_TRUE(ui::testing::selectRow(*screen_->tableView(), {price, 0}));
    // When no sync is allowed, the tap must open nothing and ask first. The link goes out after
    // "Go online", and its origin then reads "url_cell" instead of "show_prices".
    if (c.syncMethod == 256) {
      EXPECT_EQ(opened.size(), before);
      auto sheet = ui::testing::topActionSheet();
      ASSERT_TRUE(sheet);
      EXPECT_EQ(sheet->tag(), ORVMapEntryViewController::kBookingSheetTag);
      EXPECT_EQ(sheet->title(), "This feature needs Internet access.");
      ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Go online"));
    }
    // Exactly one link per tap. The check is fatal because the next line reads the last entry.
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_EQ(opened.back(), c.expected);
  }
  // The web-site row of a hotel with a booking link opens the booking link.
  const auto before = opened.size();
  // This hotel has neither address nor phone, so the web site is detail section 0. Its row shows
  // the booking link without the query, while the link that is opened carries the query and the
  // origin.
  const int website = static_cast<int>(screen_->baseMapDetailsSection());
  ASSERT_EQ(screen_->detailTextLabelStringForDetailSection(0), "Website");
  EXPECT_EQ(screen_->textLabelStringForDetailSection(0), "https://partner.example/ribeira.html");
  ASSERT_TRUE(ui::testing::selectRow(*screen_->tableView(), {website, 0}));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Open in Safari"));
  ASSERT_EQ(opened.size(), before + 1);
  // Tests the beginning of the link only. The rest, which names the origin and the dates, is
  // compared in full in the cases above.
  EXPECT_EQ(opened.back().rfind(link, 0), 0u);
  snapshot("place-hotel-phone.png");
}

TEST_F(PlaceScreenTest, AWebSiteWithoutSchemeIsOfferedWithHttp) {
  coverPlaces(true);
  for (const std::string site : {"www.palaciodabolsa.com", "https://palaciodabolsa.pt"}) {
    SCOPED_TRACE(site);
    auto place = bolsa();
    place->setWebsite(site);
    open(place);
    // Address, then the web site.
    ui::testing::selectRow(*screen_->tableView(),
                           {static_cast<int>(screen_->baseMapDetailsSection()) + 1, 0});
    auto sheet = ui::testing::topActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), ORVMapEntryViewController::kWebsiteSheetTag);
    EXPECT_EQ(screen_->currentContentURI(), site.rfind("http", 0) == 0 ? site : "http://" + site);
    ui::testing::tapOutsideActionSheet(*sheet);
    screen_.reset();
    window_.reset();
    ui::testing::pump();
  }
}

// The second tap is delivered before the main loop has run, as a quick double tap would be. The
// stack must then hold root, place and a single editor, so three screens and not four.
TEST_F(PlaceScreenTest, ADoubleTapOnTheNameOfAnOwnPlaceOpensOneEditor) {
  coverPlaces(true);
  auto place = std::make_shared<ORVPrivateUserMapObject>(
      "My bench", 41.14, -8.61, std::nullopt, std::nullopt,
      ORVPrivateUserMapObject::kObjTypeCreatedOnMap);
  open(place);
  auto* nav = screen_->navigationController();
  ASSERT_TRUE(ui::testing::selectRow(*screen_->tableView(), {0, 0}));
  screen_->tableViewDidSelectRowAtIndexPath(*screen_->tableView(), {0, 0});
  ui::testing::pump();
  ASSERT_EQ(nav->viewControllers().size(), 3u);
  auto editor = std::dynamic_pointer_cast<ORVMapEntryEditViewController>(nav->topViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->editabletext(), "My bench");
  // The text field is found by its tag in the editor's view. The test writes to it as a user would
  // and then calls the save action, which takes the new name from the field, returns to the place
  // screen and renames the place.
  auto field = std::dynamic_pointer_cast<ui::TextField>(
      editor->view()->viewWithTag(ORVMapEntryEditViewController::kTextFieldTag));
  ASSERT_TRUE(field);
  field->setText("Bench by the river");
  editor->saveButtonTapped();
  ui::testing::pump();
  EXPECT_EQ(nav->topViewController(), screen_);
  EXPECT_EQ(place->nameLocalized(), "Bench by the river");
  // The renamed place stores itself a moment later, through the fakes of this
  // test: let it, before they go.
  ui::testing::pumpUntil([] { return false; }, ORVPrivateUserMapObject::kStoreDelay + 0.5);
}

// Two ratings by different authors, of whom one is followed, are tapped in turn. For each tap a
// record must be stored with the rating's local id and a type that tells whether the author is
// followed.
TEST_F(PlaceScreenTest, ARatingTapStoresWhetherTheAuthorIsFollowed) {
  coverPlaces(true);
  auto views = std::make_shared<FollowingRatingViews>();
  std::vector<std::shared_ptr<ORVDataCollectionRecommendation>> stored;
  auto services = ORVMapEntryServices::current();
  services.ratings = views;
  services.storeRecommendationRecord = [&](const auto& record) { stored.push_back(record); };
  ORVMapEntryServices::install(services);
  auto place = bolsa();
  auto followed = std::make_shared<PersistedRating>(fakes_->log, 11);
  auto other = std::make_shared<PersistedRating>(fakes_->log, 12);
  views->followed.insert(followed.get());
  place->setRecommendations(ORVRatingList{followed, other});
  place->setDidNotLoadRecommendations(false);
  open(place);
  const int ratings = static_cast<int>(screen_->showRecommendationsSection());
  ASSERT_GE(ratings, 0);
  // A tap pushes the detail screen, which is popped again so that the next row can be tapped on
  // the place screen. Row 0 is the rating with id 11 and row 1 the one with id 12, in the order
  // given to the place.
  for (int row : {0, 1}) {
    ASSERT_TRUE(ui::testing::selectRow(*screen_->tableView(), {ratings, row}));
    ui::testing::pump();
    screen_->navigationController()->popViewControllerAnimated(false);
    ui::testing::pump();
  }
  EXPECT_EQ(views->detailScreens, 2);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]->ratingLocalID(), 11);
  EXPECT_EQ(stored[0]->type(), ORVDataCollectionRecommendation::kAuthorFollowed);
  EXPECT_EQ(stored[1]->ratingLocalID(), 12);
  EXPECT_EQ(stored[1]->type(), ORVDataCollectionRecommendation::kAuthorNotFollowed);
}

TEST_F(PlaceScreenTest, TheAbstractOpensTheArticleOrOffersTheDownload) {
  coverPlaces(true);
  auto place = bolsa();
  place->setWikipediaTitle("Palácio da Bolsa");
  place->setWikiAvailabilityForLanguage(0, 3);
  base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({"en"}));
  // The folder name is made of the map id and the language: map 77 and "en", the language set just
  // above. The page is named after the article's title with underscores for spaces; the accent is
  // kept.
  const std::string set = base::files::join(ORVMap::wikiDirectoryPath(), "wikipedia_77_en");
  const std::string page = base::files::join(set, "Palácio_da_Bolsa.html");
  struct Case {
    const char* name;
    bool folder, file;
    bool viewer;
  };
  // Without a catalogue entry for map 77 the download question is not asked.
  const Case cases[] = {{"no folder", false, false, false},
                        {"folder, no file", true, false, false},
                        {"article", true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case without the folder, so that what an earlier case or run left there does not
    // count. Removing a folder that does not exist is no error.
    std::filesystem::remove_all(set);
    if (c.folder) {
      ASSERT_TRUE(base::files::createDirectories(set));
    }
    if (c.file) {
      ASSERT_TRUE(base::files::writeFileAtomically(page, "<html><body/></html>"));
    }
    open(place);
    // The article is known in all three cases, even with no file on disk. What the tap does
    // therefore depends on the files and not on the place.
    ASSERT_TRUE(screen_->wikiArticle());
    const int abstract = static_cast<int>(screen_->wikiAbstractSection());
    ASSERT_TRUE(ui::testing::selectRow(*screen_->tableView(), {abstract, 0}));
    ui::testing::pump();
    auto* nav = screen_->navigationController();
    EXPECT_EQ(std::dynamic_pointer_cast<ORVWikiViewController>(nav->topViewController()) != nullptr,
              c.viewer);
    // The abstract row stays selected.
    EXPECT_EQ(screen_->tableView()->indexPathForSelectedRow(),
              std::optional<ui::IndexPath>(ui::IndexPath{abstract, 0}));
    EXPECT_TRUE(ui::testing::visibleAlerts().empty());
    // The viewer's reading has to be over before the screen is dropped and before the next case
    // removes the folder it reads from.
    base::drainGlobalQueues();
    ui::testing::pump();
    screen_.reset();
    window_.reset();
    ui::testing::pump();
  }
}

TEST_F(PlaceScreenTest, TheNoteEditorsButtonsReadOnTheirBarInBothEditions) {
  // The multi-city edition's blue and a guide's red Cancel and Save, on the
  // light bar above the keyboard: 4.5:1, as text must.
  for (const char* edition : {"com.orvane.citymaps", "com.orvane.portomap"}) {
    SCOPED_TRACE(edition);
    // The edition is set before the screen is built, because the colours under test come from it.
    configure(edition);
    coverPlaces(false);
    open(bolsa());
    const int note = static_cast<int>(screen_->addNoteSection());
    ASSERT_TRUE(ui::testing::selectRow(*screen_->tableView(), {note, 0}));
    ui::testing::pump();
    ASSERT_TRUE(screen_->noteTextView()->isFirstResponder());
    const ui::Image shot = window_->snapshot();
    ASSERT_FALSE(shot.isNull());
    // Pixels per point: a picture 640 pixels wide of a window 320 points wide gives 2. Frames are
    // in points, so they are multiplied by this before pixels are examined.
    const double scale = shot.width() / window_->bounds().width;
    for (const char* id : {"note.cancel", "note.save"}) {
      const auto button = ui::testing::findView<ui::View>(
          *window_, [id](ui::View& v) { return v.accessibilityIdentifier() == id; });
      ASSERT_TRUE(button) << id;
      // Converting the button's own bounds with no target view gives its rectangle in the window,
      // which is the area that the picture shows.
      const ui::Rect frame = button->convertRectToView(button->bounds(), nullptr);
      const orvtest::PixelBox box{
          static_cast<int>(frame.x * scale), static_cast<int>(frame.y * scale),
          static_cast<int>(frame.width * scale), static_cast<int>(frame.height * scale)};
      EXPECT_GE(orvtest::inkContrast(shot, box), 4.5) << id << " is hard to read on its bar";
    }
    // The two editions write to different names, ending in "phone" and "guide-phone", so that the
    // second picture does not replace the first.
    snapshot(std::string("place-note-bar-") +
             (std::string(edition).ends_with("citymaps") ? "phone" : "guide-phone") + ".png");
    closeScreen();
  }
}

// Opens the editor by selecting the row, where earlier tests call openNoteEditor() directly. It
// shows that the tap also gives the text view the keyboard and that hiding the keyboard stores the
// note.
TEST_F(PlaceScreenTest, TheNoteRowOpensTheEditorAndATapOutsideSaves) {
  coverPlaces(false);
  auto place = bolsa();
  open(place);
  const int note = static_cast<int>(screen_->addNoteSection());
  ASSERT_TRUE(ui::testing::selectRow(*screen_->tableView(), {note, 0}));
  ui::testing::pump();
  EXPECT_TRUE(screen_->showNoteTextField());
  EXPECT_TRUE(screen_->noteTextView()->isFirstResponder());
  EXPECT_TRUE(screen_->webAddNote());
  ASSERT_TRUE(ui::testing::typeText(*screen_->noteTextView(), "Arab Room first"));
  // The counter keeps the margin of the note's text from the row's right edge.
  const auto& counter = *screen_->remainingNoteCharsLabel();
  ASSERT_TRUE(counter.superview());
  // The label's rectangle is converted to its parent so that the gap between its right edge and
  // the parent's can be compared with the margin.
  const ui::Rect inRow = counter.convertRectToView(counter.bounds(), counter.superview());
  EXPECT_FALSE(counter.isHidden());
  // "Arab Room first" has 15 characters, which leaves 385 of 400.
  EXPECT_EQ(counter.text(), "385");
  EXPECT_DOUBLE_EQ(counter.superview()->bounds().width - inRow.maxX(),
                   ORVMapEntryViewController::kNoteTextMargin);
  snapshot("place-note-editor-open-phone.png");
  screen_->hideKeyboard();
  ui::testing::pump();
  EXPECT_EQ(place->note(), "Arab Room first");
  EXPECT_FALSE(screen_->noteTextView()->isFirstResponder());
}

// A short stored note has a low row. The row must grow to the editor's 220 points when editing
// starts, and must stay so when typing changes the text, without going back to the height of the
// text.
TEST_F(PlaceScreenTest, EditingAStoredNoteOpensTheTallEditorRow) {
  coverPlaces(true);
  auto place = bolsa();
  place->setNote("Closed on Mondays");
  open(place);
  const int note = static_cast<int>(screen_->addNoteSection());
  ASSERT_TRUE(ui::testing::selectRow(*screen_->tableView(), {note, 0}));
  ui::testing::pump();
  // A stored note whose row is at most 120 points high counts as a new one.
  EXPECT_TRUE(screen_->webAddNote());
  EXPECT_TRUE(screen_->noteTextView()->isFirstResponder());
  EXPECT_DOUBLE_EQ(screen_->tableView()->rectForRowAtIndexPath({note, 0}).height, 220);
  ASSERT_TRUE(ui::testing::typeText(*screen_->noteTextView(), ", open Sundays"));
  EXPECT_DOUBLE_EQ(screen_->tableView()->rectForRowAtIndexPath({note, 0}).height, 220);
  EXPECT_EQ(screen_->noteTextView()->text(), "Closed on Mondays, open Sundays");
}

TEST_F(PlaceScreenTest, OnATabletThePhoneRowDoesNothingAndTheEditorIsTall) {
  // Chosen before the screen is opened, since the screen builds its rows for the device in use.
  useTablet();
  coverPlaces(false);
  auto place = bolsa();
  place->setPhone("+351 223 399000");
  open(place);
  // Address, phone, web site.
  ASSERT_EQ(screen_->detailTextLabelStringForDetailSection(1), "Phone");
  // With a phone number added, the detail sections are address, phone and web site, so the phone
  // row is one below the base.
  const ui::IndexPath phoneRow{static_cast<int>(screen_->baseMapDetailsSection()) + 1, 0};
  EXPECT_EQ(
      screen_->tableViewCellForRowAtIndexPath(*screen_->tableView(), phoneRow)->selectionStyle(),
      ui::TableViewCellSelectionStyle::None);
  // The row can still be selected in the table; what matters is that no question appears. The
  // style without highlight, checked above, tells the user the same.
  ASSERT_TRUE(ui::testing::selectRow(*screen_->tableView(), phoneRow));
  EXPECT_TRUE(ui::testing::visibleActionSheets().empty());
  snapshot("place-tablet.png");
  const int note = static_cast<int>(screen_->addNoteSection());
  ASSERT_TRUE(ui::testing::selectRow(*screen_->tableView(), {note, 0}));
  ui::testing::pump();
  EXPECT_DOUBLE_EQ(screen_->tableView()->rectForRowAtIndexPath({note, 0}).height, 220);
  snapshot("place-note-editor-tablet.png");
}

TEST_F(PlaceScreenTest, OnAPhoneThePhoneRowAsksBeforeCalling) {
  coverPlaces(true);
  auto place = bolsa();
  place->setPhone("+351 223 399000");
  open(place);
  ASSERT_TRUE(ui::testing::selectRow(*screen_->tableView(),
                                     {static_cast<int>(screen_->baseMapDetailsSection()) + 1, 0}));
  // The call must not start at once: a sheet names the place, and the link waits in
  // currentContentURI(). The number is kept as it was entered, spaces included.
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), ORVMapEntryViewController::kPhoneSheetTag);
  EXPECT_EQ(sheet->title(), "Do you want to call Palácio da Bolsa?");
  EXPECT_EQ(screen_->currentContentURI(), "tel:+351 223 399000");
}

TEST_F(PlaceScreenTest, ANameEndingInAFullStopKeepsIt) {
  coverPlaces(false);
  for (const char* name : {"Caf\u00e9 M.", "Niepoort S.A."}) {
    auto place = bolsa();
    place->setName(name);
    open(place);
    const auto cell = std::dynamic_pointer_cast<MapEntryTableViewCell>(
        screen_->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell && cell->poiNameLabel()) << name;
    const ui::Label& label = *cell->poiNameLabel();
    EXPECT_EQ(label.text(), name);
    // Drawn whole: the text needs no more room than the label has.
    const ui::Size needed = label.sizeThatFits({label.bounds().width, 0});
    EXPECT_LE(needed.width, label.bounds().width + 0.5) << name;
    EXPECT_LE(needed.height, label.bounds().height + 0.5) << name;
    if (std::string(name) == "Niepoort S.A.") snapshot("place-name-full-stop-phone.png");
  }
}

TEST_F(PlaceScreenTest, WhereNoProgramPlacesCallsThePhoneRowIsNoControl) {
  // A desktop opens web and mail addresses, no "tel:" link.
  ui::Application::sharedApplication().setOpenableURLSchemes({"http", "https", "mailto"});
  coverPlaces(true);
  auto place = bolsa();
  place->setPhone("+351 223 399000");
  open(place);
  const int base = static_cast<int>(screen_->baseMapDetailsSection());
  ASSERT_EQ(screen_->detailTextLabelStringForDetailSection(1), "Phone");
  auto& table = *screen_->tableView();
  EXPECT_EQ(screen_->tableViewCellForRowAtIndexPath(table, {base + 1, 0})->selectionStyle(),
            ui::TableViewCellSelectionStyle::None);
  ASSERT_TRUE(ui::testing::selectRow(table, {base + 1, 0}));
  EXPECT_TRUE(ui::testing::visibleActionSheets().empty());
  // Neither a question nor a call may follow the tap, so the list of opened links is checked as
  // well as the sheets.
  EXPECT_TRUE(ui::Application::sharedApplication().openedURLs().empty());
  // The web site still opens.
  ASSERT_EQ(screen_->detailTextLabelStringForDetailSection(2), "Website");
  EXPECT_NE(screen_->tableViewCellForRowAtIndexPath(table, {base + 2, 0})->selectionStyle(),
            ui::TableViewCellSelectionStyle::None);
  ASSERT_TRUE(ui::testing::selectRow(table, {base + 2, 0}));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), ORVMapEntryViewController::kWebsiteSheetTag);
}

// The same pattern as for the ratings, with a pin: the change is announced while another screen is
// on top, and the colour row appears after the return.
TEST_F(PlaceScreenTest, PinAndListChangesWhileCoveredAreAppliedOnReturn) {
  coverPlaces(true);
  auto place = bolsa();
  open(place);
  auto& table = *screen_->tableView();
  const int pin = static_cast<int>(screen_->pinRateAndPhotoUploadSection());
  auto over = std::make_shared<ORVUIViewController>();
  screen_->navigationController()->pushViewControllerAnimated(over, false);
  ui::testing::pump();
  // Another screen pins the place: the covered screen only marks itself.
  place->setPinned(true);
  base::NotificationCenter::defaultCenter().post("pinnedChange", nullptr);
  // The first notice names no place, while this one carries the address of the shown place.
  base::NotificationCenter::defaultCenter().post("listMapObjChange", place.get());
  ui::testing::pump();
  EXPECT_TRUE(screen_->reloadOnNextViewWillAppear());
  screen_->navigationController()->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_FALSE(screen_->reloadOnNextViewWillAppear());
  EXPECT_EQ(table.numberOfRowsInSection(pin), 2);
}

TEST_F(PlaceScreenTest, HotelScoreAndPriceFollowTheLocale) {
  coverPlaces(false);
  // The ICU default locale holds for the whole process, so it is remembered here and put back at
  // the end. Otherwise later tests would format numbers in German.
  const icu::Locale before = icu::Locale::getDefault();
  struct Case {
    const char* locale;
    std::string score, price;
  };
  // The same numbers, 8.6 and 1234.5, swap their decimal and grouping signs between English and
  // German. The currency code stays in front, and no zero is added after the last decimal.
  const Case cases[] = {{"en", "8.6", "EUR 1,234.5"}, {"de", "8,6", "EUR 1.234,5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // ICU functions do nothing when they are handed a status that already reports an error, so it
    // must start as U_ZERO_ERROR for each call.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(c.locale), status);
    auto hotel = std::make_shared<ORVAddonPublicMapObject>();
    hotel->setName("Hotel da Ribeira");
    hotel->setLatLon(ORVCLLatLon{41.1405, -8.6130});
    hotel->setDownloadeddetaildata(true);
    hotel->setBookingUri("https://partner.example/ribeira.html?aid=1234");
    hotel->setReviewsScore(8.6);
    hotel->setReviewsNumber(412);
    hotel->setBookingPriceFrom(1234.5);
    hotel->setBookingPriceCurrency("EUR");
    open(hotel);
    auto& table = *screen_->tableView();
    auto score = std::dynamic_pointer_cast<ORVBookingHotelTableViewCell>(
        table.cellForRowAtIndexPath({static_cast<int>(screen_->bookingHotelScoreSection()), 0}));
    ASSERT_TRUE(score);
    const std::string scoreText = score->scoreLabel()->text();
    // Compares the end of the label, so that words before the score do not matter.
    EXPECT_EQ(scoreText.substr(scoreText.size() - c.score.size()), c.score) << scoreText;
    auto price =
        table.cellForRowAtIndexPath({static_cast<int>(screen_->bookingHotelPriceSection()), 0});
    ASSERT_TRUE(price);
    EXPECT_NE(price->textLabel()->text().find(c.price), std::string::npos)
        << price->textLabel()->text();
    screen_.reset();
    window_.reset();
    ui::testing::pump();
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(before, status);
}

// A hotel without reviews keeps its score section, but both labels must be empty instead of
// showing a zero. The price section does not depend on the score.
TEST_F(PlaceScreenTest, AHotelWithoutScoreShowsEmptyScoreLabels) {
  coverPlaces(false);
  auto hotel = std::make_shared<ORVAddonPublicMapObject>();
  hotel->setName("Pensão Favorita");
  hotel->setLatLon(ORVCLLatLon{41.1405, -8.6130});
  hotel->setDownloadeddetaildata(true);
  hotel->setBookingUri("https://partner.example/favorita.html?aid=1234");
  hotel->setPriceFrom(55);
  hotel->setPriceCurrency("EUR");
  open(hotel);
  auto& table = *screen_->tableView();
  auto score = std::dynamic_pointer_cast<ORVBookingHotelTableViewCell>(
      table.cellForRowAtIndexPath({static_cast<int>(screen_->bookingHotelScoreSection()), 0}));
  ASSERT_TRUE(score);
  EXPECT_EQ(score->scoreLabel()->text(), "");
  EXPECT_EQ(score->secondaryScoreLabel()->text(), "");
  // Without live booking data the static price and currency are shown.
  auto price =
      table.cellForRowAtIndexPath({static_cast<int>(screen_->bookingHotelPriceSection()), 0});
  ASSERT_TRUE(price);
  EXPECT_NE(price->textLabel()->text().find("EUR 55"), std::string::npos);
}

// --- Metro rows -------------------------------------------------------------------------------

TEST_F(PlaceScreenTest, AMetroEditionShowsTheStationAndItsLines) {
  // The station flag chooses the kind of place and actionRow says whether the metro row is
  // expected. The third case has a station with two lines in an edition without a metro card,
  // where neither section may appear: the edition decides, not the place.
  const struct {
    const char* name;
    const char* edition;
    bool station;
    bool actionRow;
    std::vector<std::string> lines;
  } cases[] = {
      {"station, metro edition", "com.orvane.viennamap", true, true, {"U1", "U3"}},
      {"other place, metro edition", "com.orvane.viennamap", false, true, {}},
      {"station, no metro card", "com.orvane.citymaps", true, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    configure(c.edition);
    coverPlaces(false);
    std::shared_ptr<ORVPublicMapObject> place;
    if (c.station) {
      auto station =
          std::make_shared<ORVStation>("Stephansplatz", "Stephansplatz", 48.2085, 16.3721);
      ORVLineSet lines;
      for (const char* name : {"U1", "U3"}) {
        auto line = std::make_shared<ORVLine>();
        line->setName(name);
        lines.push_back(line);
      }
      station->setLines(lines);
      place = station;
    } else {
      place = bolsa();
    }
    open(place);
    auto& table = *screen_->tableView();
    // A negative index means that the section is absent. Both indices are checked against the case
    // before they are used to ask for cells.
    const auto action = screen_->metroActionSection();
    const auto lines = screen_->metroLinesSection();
    ASSERT_EQ(action >= 0, c.actionRow);
    ASSERT_EQ(lines >= 0, !c.lines.empty());
    if (action >= 0) {
      // After the lists section, before the lines and the map.
      EXPECT_EQ(action, screen_->addFavoritesSection() + 1);
      auto cell = screen_->tableViewCellForRowAtIndexPath(table, {static_cast<int>(action), 0});
      EXPECT_EQ(cell->textLabel()->text(), place->nameLocalized().value_or(""));
    }
    if (lines >= 0) {
      EXPECT_EQ(lines, action + 1);
      ASSERT_EQ(table.numberOfRowsInSection(static_cast<int>(lines)),
                static_cast<int>(c.lines.size()));
      for (std::size_t row = 0; row < c.lines.size(); ++row) {
        auto cell = screen_->tableViewCellForRowAtIndexPath(
            table, {static_cast<int>(lines), static_cast<int>(row)});
        EXPECT_EQ(cell->textLabel()->text(), c.lines[row]);
      }
      // A tap on a line opens nothing.
      auto* nav = screen_->navigationController();
      const auto before = nav->viewControllers().size();
      // Row 1 exists because the only case with lines has two of them. The depth of the navigation
      // stack is compared before and after the tap.
      screen_->tableViewDidSelectRowAtIndexPath(table, {static_cast<int>(lines), 1});
      ui::testing::pump();
      EXPECT_EQ(nav->viewControllers().size(), before);
      snapshot("place-station-phone.png");
    }
    screen_.reset();
    window_.reset();
    ui::testing::pump();
  }
}

// --- Lists and attributes over the real Hub store ---------------------------------------------

// The list-membership screen: records the places it was asked for.
class PlaceScreenListScreens : public ORVPlaceListScreens {
 public:
  std::shared_ptr<ui::ViewController> manageListScreen(
      const std::shared_ptr<ORVMapObject>& place,
      const std::weak_ptr<ORVMapViewPresentationDelegate>&) override {
    // Records the place and returns an empty screen, so a test can tell that the list management
    // was opened and for which place.
    places.push_back(place);
    return std::make_shared<ORVUIViewController>();
  }
  std::vector<std::shared_ptr<ORVMapObject>> places;
};

// The Hub store, the saved-places records and the list service of the
// program, over the place model's fakes for the rest (the fakes' active user
// is an established one).
class PlaceScreenStoreTest : public PlaceScreenTest {
 protected:
  // The base fixture installs the fakes first. The store is then reset, the Hub and user data
  // services are installed, and finally the place facade is wrapped, which needs the fakes' facade
  // to be in place already.
  void SetUp() override {
    PlaceScreenTest::SetUp();
    // A store of this test's own storage (an earlier test may have opened one).
    resetStore();
    ORVHubServices::install();
    ORVUserDataServices::install();
    // The installed facade is read before it is replaced, so the calls pass through three layers:
    // the lists on the outside, then the place cache, then the fakes, which answer for the rest.
    ORVPlaceServices::setHubFacade(std::make_shared<ORVHubListPlaceFacade>(
        std::make_shared<ORVHubPlaceCacheFacade>(ORVPlaceServices::hubFacade())));
    listScreens_ = std::make_shared<PlaceScreenListScreens>();
    auto services = ORVMapEntryServices::current();
    services.lists = listScreens_;
    ORVMapEntryServices::install(services);
  }

  // The screen is closed while the store still exists, and the store is dropped before the base
  // fixture removes the fakes beneath it.
  void TearDown() override {
    closeScreen();
    resetStore();
    ORVUserDataServices::resetForTesting();
    ORVHubPersistController::setIndexRecords({});
    PlaceScreenTest::TearDown();
  }

  // Drops the shared objects that hold places, lists and the store's state. It runs at both ends
  // of a test, so that a test neither finds an earlier one's data nor leaves its own behind.
  static void resetStore() {
    ORVMapObjectSingleton::resetSharedInstanceForTesting();
    ORVHubListService::resetSharedInstanceForTesting();
    ORVHubObjectController::resetSharedInstanceForTesting();
    ORVHubPersistController::resetSharedInstanceForTesting();
    ORVHubSyncPolicyController::resetSharedInstanceForTesting();
  }

  // The Bolsa as the map database gives it, in the Hub's place cache.
  std::shared_ptr<ORVPublicMapObject> storedBolsa() {
    // These two ids identify the place in the store. A copy made elsewhere with the same ids is
    // taken for the same place, on which the sync test depends. Persisting gives the place its
    // local id, which lists and bookmarks refer to.
    auto place = bolsa();
    place->setOrvaneId(10);
    place->setUniqueId(9'000'010);
    ORVHubPersistController::sharedInstance()->persistMapObjectInCacheDeleteModelStoreInBackupDB(
        *place, false, false);
    EXPECT_TRUE(place->localMapObjectId());
    return place;
  }

  // The lists row as the table would show it now: its text and whether its
  // button shows the check mark.
  std::pair<std::string, bool> listsRow() {
    // Asks the screen for a fresh cell instead of reading the one on display, so the answer
    // reflects the present state. A missing or different cell gives "(no row)", which makes the
    // comparison fail with a readable text instead of crashing.
    auto cell = std::dynamic_pointer_cast<ORVTableViewCellWithLeftSidedButton>(
        screen_->tableViewCellForRowAtIndexPath(
            *screen_->tableView(), {static_cast<int>(screen_->addFavoritesSection()), 0}));
    if (!cell || !cell->textLabel() || !cell->leftSidedButton()) return {"(no row)", false};
    // Images are compared by their pixels, since the same picture may be held by different image
    // objects.
    const bool checked = cell->leftSidedButton()
                             ->imageForState(ui::kControlStateNormal)
                             .samePixels(ui::imageNamed("check_green"));
    return {cell->textLabel()->text(), checked};
  }

  std::vector<std::string> listsOf(ORVMapObject& place) {
    // Called for its effect on the place, before the lists are read; the result is not needed. A
    // list without a name is reported as "-", so it still shows up in a comparison.
    place.isInLists();
    std::vector<std::string> names;
    for (const auto& [id, list] : place.inLists()) {
      if (auto named = std::dynamic_pointer_cast<ORVHubList>(list)) {
        names.push_back(named->name().value_or("-"));
      }
    }
    return names;
  }

  std::shared_ptr<PlaceScreenListScreens> listScreens_;
};

TEST_F(PlaceScreenStoreTest, TheListsRowAndButtonFollowTheSavedLists) {
  using Names = std::vector<std::string>;
  // Each case gives the lists before the tap and what must be seen before and after it. Dinner is
  // the last used list throughout, so it is the list that the button adds or removes, even where
  // the row names Museums.
  const struct {
    const char* name;
    Names before;  // the lists holding the place when the screen opens
    std::string row;
    bool checked;
    Names after;  // after a tap on the button
    std::string rowAfter;
    bool managed;  // the tap opened the list-membership screen
  } cases[] = {
      // The button puts the place on the last list, named in the row.
      {"no list", {}, "Dinner", false, {"Dinner"}, "Dinner", false},
      // On the last list: the button takes it off again.
      {"the last list", {"Dinner"}, "Dinner", true, {}, "Dinner", false},
      // On another list: the row names that list, the button adds the last.
      {"another list", {"Museums"}, "Museums", true, {"Dinner", "Museums"}, "on 2 lists", false},
      // On two lists the button opens the list management, changing nothing.
      {"two lists",
       {"Dinner", "Museums"},
       "on 2 lists",
       true,
       {"Dinner", "Museums"},
       "on 2 lists",
       true},
  };
  coverPlaces(false);
  const auto lists = ORVHubListService::sharedInstance();
  const auto dinner = lists->addlist("Dinner");
  const auto museums = lists->addlist("Museums");
  ASSERT_TRUE(dinner && museums);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Dinner is made the last list again for each case, since the previous case worked with the
    // lists too.
    lists->updateLastList(dinner);
    auto place = storedBolsa();
    // The stored place is the same record in each case, so its memberships carry over. Taking it
    // off both lists first gives each case exactly the lists it names.
    for (const auto& list : {dinner, museums}) list->removeMapObject(*place);
    for (const auto& name : c.before) (name == "Dinner" ? dinner : museums)->addMapObject(*place);
    lists->resetLists();
    listScreens_->places.clear();
    webEvents_.clear();
    open(place);
    ASSERT_GE(screen_->addFavoritesSection(), 0);
    EXPECT_EQ(listsRow(), std::make_pair(c.row, c.checked));
    {
      // "List: " and the name read as one line: one height, the name after
      // the caption, neither cut.
      auto cell = std::dynamic_pointer_cast<ORVTableViewCellWithLeftSidedButton>(
          screen_->tableViewCellForRowAtIndexPath(
              *screen_->tableView(), {static_cast<int>(screen_->addFavoritesSection()), 0}));
      ASSERT_TRUE(cell && cell->headTextLabel() && cell->textLabel());
      const auto& head = *cell->headTextLabel();
      const auto& text = *cell->textLabel();
      EXPECT_EQ(head.text(), "List: ");
      EXPECT_EQ(head.frame().y, text.frame().y);
      EXPECT_EQ(head.frame().height, text.frame().height);
      EXPECT_GE(text.frame().x, head.frame().maxX());
      // Asked without a limit, the label reports its natural size. A frame at least that large
      // means that the caption is not cut.
      EXPECT_GE(head.frame().width, head.sizeThatFits({0, 0}).width);
      EXPECT_GE(head.frame().height, head.sizeThatFits({0, 0}).height);
      EXPECT_GE(text.frame().height, text.sizeThatFits({0, 0}).height);
    }
    if (c.before.size() == 2) snapshot("place-lists-phone.png");

    screen_->addBookmarkButtonPressed(nullptr);
    ui::testing::pump();
    EXPECT_EQ(listsOf(*place), c.after);
    EXPECT_EQ(listsRow(), std::make_pair(c.rowAfter, !c.after.empty()));
    EXPECT_EQ(listScreens_->places.size(), c.managed ? 1u : 0u);
    if (!c.managed) {
      // The toggle names the last list in its event.
      const bool added = c.after.size() > c.before.size();
      const std::string action =
          added ? "/detailscreen/added_to_list" : "/detailscreen/removed_from_list";
      const auto event = std::find_if(webEvents_.begin(), webEvents_.end(),
                                      [&](const auto& e) { return e.action == action; });
      ASSERT_NE(event, webEvents_.end()) << action;
      EXPECT_EQ(event->label, "Dinner");
    }
    screen_.reset();
    window_.reset();
    ui::testing::pump();
  }
}

// A pin that a sync brings (after a log-in) shows on the place screen, open
// or opened later, though the cached place was read before it came.
TEST_F(PlaceScreenStoreTest, APinThatASyncBringsShowsAsSaved) {
  coverPlaces(false);
  auto stored = storedBolsa();
  // Loads the places before the pin arrives, so the cached copy is unpinned. The test would prove
  // little if the place were first read after the pin was stored.
  ORVMapObjectSingleton::sharedInstance()->reloadMapObjectList();
  open(stored);
  auto& table = *screen_->tableView();
  const int pin = static_cast<int>(screen_->pinRateAndPhotoUploadSection());
  // Makes sure the place starts without a pin, so that the second row below can come only from the
  // sync.
  ASSERT_EQ(table.numberOfRowsInSection(pin), 1) << "not saved yet";

  // As the apply of a pull writes a bookmark and announces it: the record
  // names the place by local id alone.
  auto pulled = ORVMapObjectAnnotation::initFromHubWithState(0);
  pulled->setPersisted(true);
  pulled->setMapObjId(stored->localMapObjectId());
  pulled->setIsSyncedOnHub(true);
  pulled->setPinned(true);
  pulled->setBookmarkedValue(false);
  pulled->setCurrentState(0);
  ORVHubPersistController::sharedInstance()->persistDataComesFromHubStoreInBackupDBIsUserTemporary(
      *pulled, true, true, false);
  // The record is passed as its annotation base, because in C++ the address of a base part can
  // differ from that of the whole object.
  base::NotificationCenter::defaultCenter().post(
      "pinnedChange", static_cast<const ORVPlaceAnnotationRecord*>(pulled.get()));
  ui::testing::pump();
  // Looks at the screen's own place and not at the one passed to open(), because the screen may
  // have taken another copy in the meantime.
  EXPECT_TRUE(screen_->mapEntry()->pinned().value_or(false));
  EXPECT_EQ(table.numberOfRowsInSection(pin), 2) << "the open screen shows no colour row";
  closeScreen();

  // Opened anew from the map's own copy of the place.
  auto fromMap = bolsa();
  fromMap->setOrvaneId(10);
  fromMap->setUniqueId(9'000'010);
  open(fromMap);
  EXPECT_TRUE(screen_->mapEntry()->pinned().value_or(false)) << "the place shows Save";
  EXPECT_EQ(screen_->tableView()->numberOfRowsInSection(pin), 2);
}

TEST_F(PlaceScreenStoreTest, ANoteWrittenElsewhereWhileCoveredIsShownOnReturn) {
  coverPlaces(false);
  auto shown = storedBolsa();
  open(shown);
  const auto opened = screen_->mapEntry();
  ASSERT_TRUE(opened);
  auto over = std::make_shared<ORVUIViewController>();
  screen_->navigationController()->pushViewControllerAnimated(over, false);
  ui::testing::pump();

  // Another place's note changes: nothing to do.
  auto other = bolsa();
  other->setOrvaneId(11);
  other->setUniqueId(9'000'011);
  ORVHubPersistController::sharedInstance()->persistMapObjectInCacheDeleteModelStoreInBackupDB(
      *other, false, false);
  other->setNote("Another place");
  ui::testing::pump();
  EXPECT_FALSE(screen_->reloadOnNextViewWillAppear());

  // The cached copy of the shown place gets a note (as the sync or the
  // saved-places screen would write it): the covered screen takes that copy
  // and only marks itself.
  auto cached = ORVMapObjectSingleton::sharedInstance()->getMapObject(*shown->localMapObjectId());
  ASSERT_TRUE(cached);
  // The copy must be a different object from the one the screen opened with; otherwise the later
  // check that the screen has taken the copy would show nothing.
  ASSERT_NE(cached, opened);
  ORVMapObjectSingleton::sharedInstance()->addMapObject(cached);
  cached->setNote("Arab Room first");
  ui::testing::pump();
  EXPECT_TRUE(screen_->reloadOnNextViewWillAppear());
  // The new copy is taken at once, but the note field still shows the old, empty text. Rebuilding
  // the view waits until the screen appears again.
  EXPECT_EQ(screen_->mapEntry(), cached);
  EXPECT_EQ(screen_->noteTextView()->text(), "") << "not rebuilt while covered";

  screen_->navigationController()->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_FALSE(screen_->reloadOnNextViewWillAppear());
  EXPECT_EQ(screen_->noteTextView()->text(), "Arab Room first");
}
