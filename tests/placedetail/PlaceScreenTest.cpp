// The place screen: its sections for each kind of place and setting, its
// rows and their heights, pinning with the colour row, the inline note
// editor, and changes that arrive while the screen is covered.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ShellUiTestSupport.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "placedetail/ORVMapEntryDetailTableViewCell.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/PlaceServiceFakes.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVUIViewController.h"
#include "support/TempDir.h"

namespace {

using placestest::FakeRating;

// Ratings as the ratings module would show them; no message on any.
class FakeRatingViews : public ORVPlaceRatingViews {
 public:
  std::shared_ptr<ui::TableViewCell> ratingCell(ui::TableView&,
                                                const std::shared_ptr<ORVRatingRecord>&) override {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "c5");
  }
  bool hasMessage(const ORVRatingRecord&) override { return false; }
  bool authorFollowed(const ORVRatingRecord&) override { return false; }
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

struct PlaceScreenWebEvent {
  std::string category, action;
  std::optional<std::string> label;
  std::int64_t value;
};

class PlaceScreenTest : public shelluitest::ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    std::error_code error;
    std::filesystem::create_directory_symlink(std::string(ORV_BUILD_DIR) + "/share/orvane/images",
                                              resourcesDir() + "/images", error);
    ASSERT_FALSE(error) << error.message();
    ui::clearImageCache();
    fakes_ = std::make_unique<placestest::InstalledFakes>();
    base::UserDefaults::standard().setBool("hubSyncEnabled", true);
    map_ = std::make_shared<ORVMap>();
    map_->setMapId(77);
    map_->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(41.16, -8.64, 41.13,
                                                                           -8.58, 10, 18);
    ORVMapEntryServices services;
    services.trackWebEvent = [this](const std::string& c, const std::string& a,
                                    const std::optional<std::string>& l, std::int64_t v) {
      webEvents_.push_back({c, a, l, v});
    };
    services.trackEvent = [](const std::string&, const std::optional<device::Location>&,
                             const nlohmann::json&) {};
    services.trackPageView = [](const std::string&) {};
    services.ratings = std::make_shared<FakeRatingViews>();
    ORVMapEntryServices::install(services);
  }

  void TearDown() override {
    screen_.reset();
    window_.reset();
    ui::testing::pump();
    ORVMapEntryServices::reset();
    ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
    fakes_.reset();
    ShellUiTest::TearDown();
  }

  void coverPlaces(bool covered) {
    ORVMapDatabasePool::sharedInstance()->setActiveMap(covered ? map_ : nullptr);
  }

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

  void giveRatings(ORVMapObject& place, int count) {
    ORVRatingList ratings;
    for (int i = 0; i < count; ++i) ratings.push_back(std::make_shared<FakeRating>(fakes_->log));
    place.setRecommendations(ratings);
    place.setDidNotLoadRecommendations(false);
  }

  // Opens the place screen pushed over a plain root screen.
  void open(const std::shared_ptr<ORVGenericMapObject>& place) {
    root_ = std::make_shared<ORVUIViewController>();
    auto nav = std::make_shared<ui::NavigationController>(root_);
    window_ = showInWindow(nav);
    screen_ = std::make_shared<ORVMapEntryViewController>(
        ORVMapEntryViewController::kNibName, place, std::weak_ptr<ORVMapTiledScrollView>{});
    nav->pushViewControllerAnimated(screen_, false);
    ui::testing::pump();
  }

  void snapshot(const std::string& name) {
    const std::string path = orvtest::outputDirectory("placedetail") + "/" + name;
    EXPECT_TRUE(window_->writeSnapshot(path)) << path;
  }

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

  std::unique_ptr<placestest::InstalledFakes> fakes_;
  std::shared_ptr<ORVMap> map_;
  std::shared_ptr<ORVUIViewController> root_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ORVMapEntryViewController> screen_;
  std::vector<PlaceScreenWebEvent> webEvents_;
};

// Abstract, pin, note, ratings, featured ratings, lists, map cell, first
// detail section; -1 marks an absent section.
TEST_F(PlaceScreenTest, SectionsFollowTheKindOfPlaceAndTheSettings) {
  struct Case {
    const char* name;
    std::string kind;
    bool hub, newUser, covered;
    std::vector<std::int64_t> expected;
  };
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
      auto p = std::make_shared<ORVMapObject>();
      p->setName("Somewhere");
      p->setLatLon(ORVCLLatLon{41.14, -8.61});
      p->setDownloadeddetaildata(true);
      p->setWikipediaAbstract("An abstract.");
      place = p;
    }
    open(place);
    EXPECT_EQ(sections(), c.expected);
    EXPECT_EQ(screen_->numberOfSections(), screen_->baseMapDetailsSection());
    // Only public places have detail sections.
    const std::size_t details = c.kind == "public" ? 2 : 0;
    EXPECT_EQ(screen_->numberOfDetailSections(), details);
    EXPECT_EQ(screen_->tableView()->numberOfSections(),
              static_cast<int>(screen_->numberOfSections() + static_cast<std::int64_t>(details)));
    screen_.reset();
    window_.reset();
    ui::testing::pump();
  }
}

TEST_F(PlaceScreenTest, DetailRowsTakeThePresentFieldsInOrder) {
  coverPlaces(true);
  auto hotel = std::make_shared<ORVAddonPublicMapObject>();
  hotel->setName("Hotel da Ribeira");
  hotel->setLatLon(ORVCLLatLon{41.1405, -8.6130});
  hotel->setDownloadeddetaildata(true);
  hotel->setAddress_2("Cais da Ribeira 3");
  hotel->setPhone("+351 222 000 000");
  hotel->setOperatorName(std::string(400, 'x'));
  open(hotel);
  // Address (the second line), phone, web site (empty: neither a site nor a
  // booking link), operator.
  ASSERT_EQ(screen_->numberOfDetailSections(), 4u);
  EXPECT_EQ(screen_->textLabelStringForDetailSection(0), "Cais da Ribeira 3");
  EXPECT_EQ(screen_->detailTextLabelStringForDetailSection(1), "Phone");
  EXPECT_EQ(screen_->detailTextLabelStringForDetailSection(2), "Website");
  EXPECT_EQ(screen_->textLabelStringForDetailSection(2), "");
  EXPECT_EQ(screen_->detailTextLabelStringForDetailSection(3), "Operator");
  EXPECT_FALSE(screen_->detailTextLabelStringForDetailSection(4));
  auto& table = *screen_->tableView();
  const int base = static_cast<int>(screen_->baseMapDetailsSection());
  // One line: its height + 25; a value too long for 100 points: at most 125.
  const double oneLine = *screen_->tableViewHeightForRowAtIndexPath(table, {base, 0});
  EXPECT_GT(oneLine, 25);
  EXPECT_LT(oneLine, 60);
  const double longValue = *screen_->tableViewHeightForRowAtIndexPath(table, {base + 3, 0});
  EXPECT_GT(longValue, 100);
  EXPECT_LE(longValue, 125);
  EXPECT_DOUBLE_EQ(ORVMapEntryDetailTableViewCell::getCellHeightWithTextAndDetailText(
                       "Short", std::string(300, 'c')),
                   oneLine);
}

TEST_F(PlaceScreenTest, AnAbstractOfManyLinesIsAtMost240PointsHigh) {
  coverPlaces(true);
  auto place = bolsa();
  std::string text;
  for (int i = 0; i < 80; ++i) text += "A long abstract sentence about the building. ";
  place->setWikipediaAbstract(text);
  open(place);
  auto& table = *screen_->tableView();
  EXPECT_DOUBLE_EQ(*screen_->tableViewHeightForRowAtIndexPath(
                       table, {static_cast<int>(screen_->wikiAbstractSection()), 0}),
                   240);
}

TEST_F(PlaceScreenTest, PinningAddsTheColourRowAndUnpinningRemovesIt) {
  coverPlaces(true);
  auto place = bolsa();
  open(place);
  auto& table = *screen_->tableView();
  const int pin = static_cast<int>(screen_->pinRateAndPhotoUploadSection());
  EXPECT_EQ(table.numberOfRowsInSection(pin), 1);
  screen_->pinToMapButtonPressed(nullptr);
  ui::testing::pump();
  EXPECT_TRUE(place->pinned().value_or(false));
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
  EXPECT_EQ(table.cellForRowAtIndexPath({pin, 1}), colourRow);
}

TEST_F(PlaceScreenTest, TheNoteCounterAndSaveFollowThe400UnitLimit) {
  coverPlaces(true);
  auto place = bolsa();
  open(place);
  screen_->openNoteEditor();
  auto& editor = *screen_->noteTextView();
  for (const std::size_t length : {400u, 401u}) {
    SCOPED_TRACE(length);
    editor.setText(std::string(length, 'n'));
    screen_->textViewDidChange(editor);
    const bool fits = length == 400;
    EXPECT_EQ(screen_->remainingNoteCharsLabel()->text(), fits ? "0" : "-1");
    EXPECT_EQ(screen_->noteToolbarDoneBarButtonItem()->isEnabled(), fits);
  }
}

TEST_F(PlaceScreenTest, SavingTrimsLineBreaksAndCutsAtACharacterBoundary) {
  coverPlaces(true);
  struct Case {
    const char* name;
    std::string typed, stored;
  };
  // An emoji takes two UTF-16 units: one that would straddle the cut goes whole.
  const std::string emoji = "\xF0\x9F\x98\x80";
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
    screen_->doneToolbarButtonPressed();
    EXPECT_EQ(place->note().value_or(""), c.stored);
    EXPECT_EQ(screen_->showNoteTextField(), !c.stored.empty());
    screen_.reset();
    window_.reset();
    ui::testing::pump();
  }
}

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
  bool sawComplete = false;
  for (const auto& e : webEvents_) {
    EXPECT_EQ(e.label.value_or("").find("secret"), std::string::npos) << e.action;
    if (e.action == "/detailscreen/note_create_complete") {
      sawComplete = true;
      EXPECT_EQ(e.value, 24);
    }
  }
  EXPECT_TRUE(sawComplete);
}

TEST_F(PlaceScreenTest, TheOpenEditorIs220PointsOnA568PointPhoneAnd130OnOthers) {
  coverPlaces(true);
  for (const double height : {480.0, 568.0, 667.0}) {
    SCOPED_TRACE(height);
    ui::Screen::mainScreen().setBounds({0, 0, 320, height});
    open(bolsa());
    screen_->openNoteEditor();
    EXPECT_DOUBLE_EQ(screen_->noteCellHeight(), height == 568 ? 220 : 130);
    EXPECT_DOUBLE_EQ(screen_->noteTextView()->frame().height, screen_->noteCellHeight() - 5);
    screen_.reset();
    window_.reset();
    ui::testing::pump();
  }
  ui::Screen::mainScreen().setBounds({0, 0, 320, 568});
}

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
  EXPECT_EQ(screen_->showRecommendationsSection(), 4);
}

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

TEST_F(PlaceScreenTest, ThePhoneScreenLeavesAPicture) {
  coverPlaces(true);
  auto place = bolsa();
  place->setNote("Closed on Mondays; the Arab Room is worth the tour.");
  open(place);
  snapshot("place-phone.png");
  screen_->openNoteEditor();
  ui::testing::pump();
  snapshot("place-note-editor-phone.png");
}
