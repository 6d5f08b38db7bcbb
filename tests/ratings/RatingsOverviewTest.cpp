// The Ratings overview over the test store's town: its sections with and
// without places and recommended users, the users' header that expands and
// collapses, the follow button of a user row, the rows that open the map,
// the place screen and the rating detail with their usage records, the
// sign-up banner, and snapshots on phone and tablet.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accounts/screens/ORVAuthenticatedUserTableViewCell.h"
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "catalogue/model/ORVMap.h"
#include "guide/GuideTestSupport.h"
#include "guide/ListScreenTestSupport.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructureCityRatings.h"
#include "guide/ORVGuideStructureRecommended.h"
#include "guide/screens/ORVGuideScreenFactory.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "places/ORVMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/RatingScreensFixture.h"
#include "ratings/recommendations/ORVRatingTableViewCell.h"
#include "ratings/recommendations/ORVRecommendationDetailTableViewController.h"
#include "ratings/recommendations/ORVRecommendedTableViewController.h"
#include "shell/ORVAppType.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVShellSetup.h"
#include "shell/ui/ORVCustomAccessory.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVTableLazyLoadService.h"
#include "support/MapScreenFake.h"
#include "support/RecordingPictureDownloads.h"
#include "support/ScreenTexts.h"

namespace ratingscreens {
namespace {

using Screen = ORVRecommendedTableViewController;
using RowKind = Screen::RowKind;
using ::testing::Contains;
using ::testing::IsSupersetOf;

// The Hub's id of the user Rui, whom SetUp stores. The profile test compares with it, while
// RecommendUser and FollowingUser take the local row id in recommended_; mixing the two finds no
// such user.
constexpr std::int64_t kRecommendedHub = 800;

// The map screen behind the overview: it records that the map was asked for.
class OverviewMapScreen : public ui::ViewController,
                          public orvtest::MapScreenFake,
                          public ORVMapScreen {
 public:
  // Both overrides below append here in call order, so comparing the list also checks that the map
  // was presented before the place was shown. It grows over the whole test, so a loop over cases
  // has to clear it.
  std::vector<std::string> calls;
  // Runs the completion at once instead of after an animation. Work that the caller puts into the
  // completion would otherwise not happen here, and its calls would be absent from the list.
  void viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
      ui::ViewController&, bool, std::function<void()> completion) override {
    calls.push_back("present map");
    if (completion) completion();
  }
  // A place without a localized name is logged as "show ?", so it fails a comparison instead of
  // throwing.
  void showMapObjectWithLabel(const std::shared_ptr<ORVGenericMapObject>& place, bool) override {
    calls.push_back("show " + place->nameLocalized().value_or("?"));
  }
  std::shared_ptr<ui::Toolbar> toolbar() const override { return nullptr; }
  bool ignorePopoverDismissal() const override { return false; }
  void setIgnorePopoverDismissal(bool) override {}
};

// Records the usage records of places.
class OverviewGuideFactory : public ORVGuideScreenFactory {
 public:
  // One line per record, such as "type 1 at 0". A record without a list position is written as -1,
  // which can't be mistaken for the first position, 0.
  std::vector<std::string> records;
  void persistUsageRecord(const std::shared_ptr<ORVDataCollectionMapObject>& record) override {
    records.push_back("type " + std::to_string(record->type()) + " at " +
                      std::to_string(record->listPosition().value_or(-1)));
  }
};

// The map's query engine: the rated places with the authors set here.
class OverviewQueries : public guidetest::RecordingQueries {
 public:
  OverviewQueries() : RecordingQueries(false) {}
  // Stays empty unless a test fills it. The override below passes it on in either case, so by
  // default the result's authors are set to nothing.
  std::optional<ORVHubUserList> authors;
  // Lets the base class build and record the answer, then replaces only the authors. A null result
  // goes back to the caller untouched.
  Result mapObjectsWithRecommendationsInMapObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                         const TypeIds& ids) override {
    auto result = RecordingQueries::mapObjectsWithRecommendationsInMapObjectTypeIDs(map, ids);
    if (result) result->setAuthors(authors);
    return result;
  }
};

// A small PNG: a user's own picture.
std::string overviewPicture() {
  // One flat colour over all 8 by 8 pixels at scale 1. The avatar test needs a picture that
  // differs from the one a row shows before its download has finished.
  auto context = gfx::BitmapContext::create(8, 8, gfx::BitmapFormat::PremultipliedRGBA);
  context->setFillColor(gfx::Color::rgb255(230, 60, 40));
  context->fillRect({0, 0, 8, 8});
  return *gfx::encodePng(context->makeImage(1));
}

// Joins the store and navigation stack of the base fixture with the three recorders. The screens
// get their places from queries_, report map requests to map_ and place usage to factory_, so a
// test changes or reads these members rather than reaching into the screen.
class RatingsOverviewTest : public RatingScreensTest {
 protected:
  void SetUp() override {
    RatingScreensTest::SetUp();
    queries_->places = ratedPlaces();
    // Starts from the services already installed and replaces four of them, so that the others
    // keep what they were set to.
    ORVGuideServices services = ORVGuideServices::current();
    // The lambdas share ownership of the one queries_ object. A test can therefore assign
    // queries_->places or authors later, and a screen made afterwards sees the change without a
    // new install.
    services.engineForMap = [q = queries_](const std::shared_ptr<ORVMap>&) { return q; };
    services.sqlEngine = [q = queries_] { return q; };
    // Reads mapsCover_ at the time of the call, so a case can switch it between two taps. The
    // lambda holds the fixture's this pointer and must not outlive the test, which is why TearDown
    // resets the services.
    services.isCoordinateInMaps = [this](const device::Coordinate&) { return mapsCover_; };
    services.hubEnabled = [] { return true; };
    ORVGuideServices::install(std::move(services));
    ORVGuideScreenFactory::install(factory_);
    // Rui is authenticated and not the device's user (self is 0). His standardPicture of 4 is set
    // to 0 by the avatar test, which needs a user whose picture must be downloaded.
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      ASSERT_TRUE(
          db.update("insert into User (user_hub_id, u_name, about, self, temporary, persistState, "
                    "lastUpdated, standardPicture, authenticated) values (?, 'Rui Recommended', "
                    "'Port wine and azulejos', 0, 0, 0, 1700000000, 4, 1)",
                    {kRecommendedHub}));
      // Taken in the same database block as the insert, since a later insert would change the last
      // row id. If the insert fails, ASSERT_TRUE leaves only the lambda and recommended_ stays 0.
      recommended_ = db.lastInsertRowId();
    });
  }
  void TearDown() override {
    // The edition lives in a written Info.json and in caches outside the fixture, so a test that
    // ended in a guide edition would hand it to the next one. It is put back before the base class
    // tears down.
    if (ORVAppType::isGuideApp()) useEdition("com.orvane.citymaps", "Orvane");
    ORVTableLazyLoadService::setDownloadFactory(nullptr);
    ORVGuideScreenFactory::install(nullptr);
    // Drops the service lambdas, one of which points at this fixture.
    ORVGuideServices::reset();
    RatingScreensTest::TearDown();
  }

  // The town's rated places as the map's query engine answers them.
  ORVPlaceList ratedPlaces() const {
    // The order counts: Bolsa comes first and Clérigos second. The section layouts are compared in
    // this order, and the filter bar test cuts the list to one place and so keeps Bolsa.
    ORVPlaceList places{bolsa(), clerigos()};
    for (const auto& place : places) place->setLocationDescriptionGlobal("Porto, Portugal");
    return places;
  }
  // The map recommends these users (local ids).
  void recommend(const std::vector<std::int64_t>& users) {
    // The rows stay in the store until they are deleted, also across several screens of one test.
    // All get the same score, so tests that look at several users don't rely on the order among
    // them. A failed insert leaves the lambda, and the users after it are not added.
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      for (const auto user : users) {
        ASSERT_TRUE(db.update(
            "insert into RecommendUser (rec_user_id, rec_user_map_id, score, lastUpdated) "
            "values (?, ?, 1, 1700000000)",
            {user, kTownMapId}));
      }
    });
  }

  // The overview as the map screen opens it: a recommended node named
  // "Ratings" over the town.
  std::shared_ptr<Screen> makeOverview() {
    // The node gets the town twice, as its own map and as the filter for its places, and the
    // screen gets it a third time as its map.
    auto node = std::make_shared<ORVGuideStructureRecommended>("Ratings");
    node->setGuideStructureMap(town_);
    node->setFilterToMap(town_);
    auto screen = std::make_shared<Screen>(node, town_);
    screen->setRefreshHeaderActivated(true);
    // Set before the screen is shown, so that taps on place rows reach map_ and its list of calls.
    screen->setMapViewPresentationDelegate(map_);
    return screen;
  }
  // Shown as the root of its stack.
  std::shared_ptr<Screen> showOverview() {
    // Being the root matters for the layout: in the ordinary edition the recommended users are
    // offered here, but not when the overview is pushed onto another screen.
    auto screen = makeOverview();
    show(screen);
    return screen;
  }

  // Switches the app between its ordinary edition and a single-city guide edition. Screens made
  // before the call belong to the earlier edition, so tests call it ahead of makeOverview or
  // showOverview.
  void useEdition(const std::string& identifier, const std::string& name) {
    const nlohmann::json info = {{"CFBundleIdentifier", identifier},
                                 {"CFBundleDisplayName", name},
                                 {"CFBundleName", name},
                                 {"CFBundleShortVersionString", "1.0"}};
    // A failed write returns from this helper only, and the test goes on with the old edition. The
    // place row test therefore checks isGuideApp itself after the switch.
    ASSERT_TRUE(base::files::writeFileAtomically(
        base::files::join(resourcesDirectory(), "Info.json"), info.dump()));
    // The order of steps is fixed: the file must be in place before the bundle is loaded from it,
    // and the caches are dropped last, so that nothing worked out from the earlier identifier is
    // used again.
    ORVApplicationBundle::loadMainBundle(resourcesDirectory(), std::nullopt);
    ORVShellSetup::resetCachesForTesting();
  }

  // The table by rows: "H" the users' header, "U" a user, "P" a place, "R" a
  // rating, "W" the welcome row; sections apart by "|".
  static std::string layout(Screen& screen) {
    // Asks the screen's own data source methods, not the counts the table holds. With the users
    // collapsed and two ratings for each of two places, the text is "H|PRR|PRR"; expanded with two
    // users, it begins "HUU|".
    auto& table = *screen.tableView();
    std::string text;
    const int sections = screen.numberOfSectionsInTableView(table);
    for (int s = 0; s < sections; ++s) {
      if (s > 0) text += "|";
      const int rows = screen.tableViewNumberOfRowsInSection(table, s);
      for (int r = 0; r < rows; ++r) text += kindLetter(screen.rowAtIndexPath({s, r}).kind);
    }
    return text;
  }
  // The switch has no default, so a compiler that warns about unhandled enumerators can point out
  // a new kind. A row of kind None becomes "?", which no expected layout contains.
  static char kindLetter(RowKind kind) {
    switch (kind) {
      case RowKind::UsersHeader:
        return 'H';
      case RowKind::User:
        return 'U';
      case RowKind::Place:
        return 'P';
      case RowKind::Rating:
        return 'R';
      case RowKind::Welcome:
        return 'W';
      case RowKind::None:
        break;
    }
    return '?';
  }
  // The place row "P" followed by one "R" per rating the place shows.
  static std::string placeRows(const std::shared_ptr<ORVPublicMapObject>& place) {
    // A place without a list of ratings counts as one with none and gives just "P"; three ratings
    // give "PRRR". The length is thus the number of rows in the place's section.
    const auto& ratings = place->recommendations();
    return "P" + std::string(ratings ? ratings->size() : 0, 'R');
  }
  // Sorted by name, so the comparison doesn't depend on the order in which the users come from the
  // store.
  static std::vector<std::string> userNames(const Screen& screen) {
    std::vector<std::string> names;
    for (const auto& user : screen.recommendedUsers()) names.push_back(user->name().value_or("?"));
    std::sort(names.begin(), names.end());
    return names;
  }
  // Where the rating of that row id shows.
  static std::optional<ui::IndexPath> pathOfRating(Screen& screen, std::int64_t rowId) {
    // Walks the rows in table order and stops at the first match. The cast gives null for a row
    // that has no rating or a rating of another class, so such rows are passed over. Paths go
    // stale when rows change, so tests look them up after the last change.
    auto& table = *screen.tableView();
    for (int s = 0; s < screen.numberOfSectionsInTableView(table); ++s) {
      for (int r = 0; r < screen.tableViewNumberOfRowsInSection(table, s); ++r) {
        const auto row = screen.rowAtIndexPath({s, r});
        const auto* record = dynamic_cast<ORVHubRatingRecord*>(row.rating.get());
        if (row.kind == RowKind::Rating && record && record->id() == rowId) {
          return ui::IndexPath{s, r};
        }
      }
    }
    return std::nullopt;
  }
  static std::optional<ui::IndexPath> pathOfPlace(Screen& screen, const std::string& name) {
    auto& table = *screen.tableView();
    // Looks only at row 0 of each section, because a place heads its section and its ratings
    // follow below. The users' header and the welcome row also stand at row 0 and are ruled out by
    // their kind.
    for (int s = 0; s < screen.numberOfSectionsInTableView(table); ++s) {
      const auto row = screen.rowAtIndexPath({s, 0});
      if (row.kind == RowKind::Place && row.place->nameLocalized() == name) {
        return ui::IndexPath{s, 0};
      }
    }
    return std::nullopt;
  }
  // Buttons don't tell the name of their image, so the pixels are compared with those of the named
  // one.
  static bool shows(const ui::Button& button, const char* image) {
    return button.imageForState(ui::kControlStateNormal).samePixels(ui::imageNamed(image));
  }
  static int headerChevron(Screen& screen) {
    // Gives -1 when the row has no cell or its accessory is of another class, so a missing chevron
    // fails the comparison without a crash. It is only meaningful while the users' header is the
    // first row.
    auto cell = screen.tableView()->cellForRowAtIndexPath({0, 0});
    auto* chevron = cell ? dynamic_cast<ORVCustomAccessory*>(cell->accessoryView().get()) : nullptr;
    return chevron ? chevron->type() : -1;
  }
  // Stored usage records of taps on that rating, of that type.
  std::int64_t ratingRecords(std::int64_t rowId, std::int32_t type) const {
    // Lets outstanding work finish first, so that a record still on its way to the store is
    // counted.
    settle();
    return countRows("RDC", "rid=? and t=?", {rowId, type});
  }
  // A rating in the store, in sync: by that author of that place, with a
  // text or none, agreeing with the rating of a Hub id or not; its row id.
  static std::int64_t storeRating(base::Database& db, std::int64_t hubId, std::int64_t author,
                                  std::int64_t place, std::int64_t orvaneId,
                                  std::optional<std::string> message,
                                  std::optional<std::int64_t> agreesWith) {
    // Uses EXPECT_TRUE because gtest's ASSERT macros need a function that returns void. A missing
    // text or agreement becomes SQL NULL rather than an empty string or 0. The caller passes the
    // database in, so several ratings can be stored within one inDatabase block.
    EXPECT_TRUE(db.update(
        "insert into Recommendation (hub_id, r_orvane_id, mapobj_id, author_id, date, message, "
        "rating, price, languageDetected, directRecommendation, persistState, lastUpdated, "
        "recommendationID) values (?, ?, ?, ?, 1700003600, ?, 1, 0, 'en', 0, 0, 1700000000, ?)",
        {hubId, orvaneId, place, author,
         message ? base::SqlValue(*message) : base::SqlValue(nullptr),
         agreesWith ? base::SqlValue(*agreesWith) : base::SqlValue(nullptr)}));
    return db.lastInsertRowId();
  }
  // The active user's account and rating count, without a write.
  static void setAccount(std::int64_t authenticated, std::int64_t ratings) {
    // The setters run between the two setPersisted calls, which keeps the change in memory. The
    // stored user row keeps its earlier values, so later code must not expect to read these from
    // the database.
    auto me = mainUser();
    me->setPersisted(true);
    me->setAuthenticated(authenticated);
    me->setNumberRatings(ratings);
    me->setPersisted(false);
  }

  std::shared_ptr<OverviewQueries> queries_ = std::make_shared<OverviewQueries>();
  std::shared_ptr<OverviewMapScreen> map_ = std::make_shared<OverviewMapScreen>();
  std::shared_ptr<OverviewGuideFactory> factory_ = std::make_shared<OverviewGuideFactory>();
  // Answers whether any coordinate lies in an installed map. The place row test sets it for each
  // of its cases.
  bool mapsCover_ = true;
  // Rui's local row id, filled by SetUp; 0 means the insert failed.
  std::int64_t recommended_ = 0;
};

// Runs through the combinations of places, users, position on the stack and edition, and compares
// the whole layout for each. The users start collapsed, so their section is a lone "H".
TEST_F(RatingsOverviewTest, SectionsFollowThePlacesAndTheRecommendedUsers) {
  // Each place needs at least one rating, hence the check for more than one letter: the end of the
  // loop reads the cell at row 1 of the first place's section.
  const std::string bolsaRows = placeRows(bolsa());
  const std::string clerigosRows = placeRows(clerigos());
  ASSERT_GT(bolsaRows.size(), 1u);
  ASSERT_GT(clerigosRows.size(), 1u);
  struct Case {
    const char* name;
    bool places;
    bool users;
    bool pushed;  // below another screen on its stack
    std::string expected;
    // Has a default so that the cases of the ordinary edition can leave it out.
    bool guideEdition = false;
  };
  // The node orders the places by distance; without a position, as given.
  const std::string both = bolsaRows + "|" + clerigosRows;
  const Case cases[] = {
      {"places and users", true, true, false, "H|" + both},
      {"places, no users", true, false, false, both},
      {"users, no places", false, true, false, "H|W"},
      {"neither", false, false, false, "W"},
      {"pushed: users not offered", true, true, true, both},
      {"pushed, no places", false, true, true, "W"},
      // A single-city guide edition has its guide start screen below.
      {"guide edition, pushed", true, true, true, "H|" + both, true},
      {"guide edition, alone", true, true, false, both, true},
  };
  // Mirrors whether the RecommendUser rows are in the store, so they are written and deleted only
  // on a change. In the order of the cases they are added for the first, removed for the second,
  // added for the third, removed for the fourth, and added for the fifth, where they stay to the
  // end.
  bool recommended = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.users && !recommended) {
      recommend({seed_.unfollowed, recommended_});
      recommended = true;
    }
    if (!c.users && recommended) {
      ORVHubPersistController::sharedInstance()->inDatabase(
          [](base::Database& db) { ASSERT_TRUE(db.update("delete from RecommendUser", {})); });
      recommended = false;
    }
    useEdition(c.guideEdition ? "com.orvane.portomap" : "com.orvane.citymaps",
               c.guideEdition ? "Porto" : "Orvane");
    queries_->places = c.places ? ratedPlaces() : ORVPlaceList{};
    auto screen = makeOverview();
    // A pushed overview lands on top of the screen of the case before it, which gives it something
    // below on the stack.
    if (c.pushed) {
      push(screen);
    } else {
      show(screen);
    }
    EXPECT_EQ(layout(*screen), c.expected);
    auto& table = *screen->tableView();
    // The table keeps its own count from its last load; this checks that it agrees with the data
    // source.
    EXPECT_EQ(table.numberOfSections(), screen->numberOfSectionsInTableView(table));
    // Only the users' section may collapse. Section 1 holds a place or the welcome row, and
    // neither can be folded away.
    if (c.expected.front() == 'H') {
      EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, {0, 0}), 44);
      EXPECT_TRUE(screen->tableViewCanCollapseSection(table, 0));
      EXPECT_FALSE(screen->tableViewCanCollapseSection(table, 1));
    }
    if (!c.places) {
      // The welcome row is in the last section: section 1 for "H|W", section 0 for "W".
      const int last = screen->numberOfSectionsInTableView(table) - 1;
      EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, {last, 0}), 180);
      auto welcome = table.cellForRowAtIndexPath({last, 0});
      ASSERT_TRUE(welcome);
      EXPECT_EQ(welcome->reuseIdentifier(), "c4");
      EXPECT_EQ(welcome->textLabel()->text(), Screen::kWelcomeText);
      EXPECT_EQ(welcome->textLabel()->numberOfLines(), 10);
      // Tapping it does nothing.
      ASSERT_TRUE(ui::testing::selectRow(table, {last, 0}));
      EXPECT_EQ(top(), screen);
    } else {
      // The users' header moves the first place from section 0 to section 1.
      const int first = c.expected.front() == 'H' ? 1 : 0;
      auto place = table.cellForRowAtIndexPath({first, 0});
      ASSERT_TRUE(place);
      EXPECT_EQ(place->reuseIdentifier(), "c6");
      EXPECT_EQ(place->textLabel()->text(), "Palácio da Bolsa");
      EXPECT_EQ(place->accessoryType(), ui::TableViewCellAccessoryType::DetailButton);
      EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, {first, 0}), 55);
      EXPECT_TRUE(std::dynamic_pointer_cast<ORVRatingTableViewCell>(
          table.cellForRowAtIndexPath({first, 1})));
    }
  }
}

// A rating row is 62 points high with a text and 55 without. An agreement has no text of its own
// here, so its height has to come from the rating it agrees with.
TEST_F(RatingsOverviewTest, RatingRowsAreTallerWithAText) {
  // The followed user rated both places without a text, and the device's
  // user agreed with the rating of the Clérigos (which the agreement then
  // stands for).
  std::int64_t silent = 0, agreesSilent = 0;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // The agreement below names its rating by the Hub id 3002, not by a local row id. The row id
    // of 3002 is not kept, as that rating gets no row of its own to look up.
    silent = storeRating(db, 3001, seed_.followed, seed_.placeA, seed_.placeAOrvane, std::nullopt,
                         std::nullopt);
    storeRating(db, 3002, seed_.followed, seed_.placeB, seed_.placeBOrvane, std::nullopt,
                std::nullopt);
    agreesSilent =
        storeRating(db, 3003, seed_.self, seed_.placeB, seed_.placeBOrvane, std::nullopt, 3002);
  });
  // The rows went straight into the database, so the ratings index has to be read again before the
  // screen is built on it.
  reloadIndex();
  auto screen = showOverview();
  auto& table = *screen->tableView();
  struct Case {
    const char* name;
    std::int64_t rowId;
    double height;
  };
  const Case cases[] = {
      {"own rating with a text", seed_.ownA, 62},
      {"followed user's rating with a text", seed_.followedA, 62},
      {"followed user's rating without a text", silent, 55},
      {"agreement with a rating that has a text", seed_.ownAgreesFollowedB, 62},
      {"agreement with a rating without a text", agreesSilent, 55},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto at = pathOfRating(*screen, c.rowId);
    ASSERT_TRUE(at);
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, *at), c.height);
  }
}

// The first screen has the device's user among three recommended ones and lists the other two. The
// second has only him left, and then the whole users' section must go, not just his row.
TEST_F(RatingsOverviewTest, TheMainUserIsNeverListed) {
  recommend({seed_.self, seed_.unfollowed, recommended_});
  auto screen = showOverview();
  EXPECT_EQ(userNames(*screen), (std::vector<std::string>{"Rui Recommended", "Ursula Unfollowed"}));
  // Only the main user recommended: no users, no section.
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // Deletes everyone else's recommendation and keeps his, so an empty list can't come from an
    // empty table.
    ASSERT_TRUE(db.update("delete from RecommendUser where rec_user_id<>?", {seed_.self}));
  });
  auto again = showOverview();
  EXPECT_TRUE(again->recommendedUsers().empty());
  EXPECT_NE(layout(*again).front(), 'H');
}

// The recommendations are stored for the town's map. A screen with a null map has no map to look
// them up for, so it shows the one place and its ratings without a users' header.
TEST_F(RatingsOverviewTest, WithoutAMapTheCityRatingsHaveNoRecommendedUsers) {
  recommend({seed_.unfollowed, recommended_});
  auto node = std::make_shared<ORVGuideStructureCityRatings>(ORVPlaceList{bolsa()},
                                                             "Porto, Portugal", nullptr);
  auto screen = std::make_shared<Screen>(node, nullptr);
  screen->setCurrentPlace("Porto, Portugal");
  screen->setCurrentUser(mainUser());
  show(screen);
  EXPECT_TRUE(screen->recommendedUsers().empty());
  EXPECT_EQ(layout(*screen), placeRows(bolsa()));
  EXPECT_EQ(screen->currentPlace(), "Porto, Portugal");
}

TEST_F(RatingsOverviewTest, TheHeaderExpandsAndCollapsesTheUsers) {
  recommend({seed_.unfollowed, recommended_});
  auto screen = showOverview();
  auto& table = *screen->tableView();
  const std::string places = placeRows(bolsa()) + "|" + placeRows(clerigos());
  EXPECT_TRUE(screen->expandedSections().empty());
  EXPECT_EQ(headerChevron(*screen), Screen::kAccessoryCollapsed);
  struct Step {
    std::string layout;
    int chevron;
  };
  // Each tap on the header flips the state the tap before it left: open, closed, open again. The
  // last step leaves the section open on purpose, for the row checks and the reload after the
  // loop.
  const Step steps[] = {
      {"HUU|" + places, Screen::kAccessoryExpanded},
      {"H|" + places, Screen::kAccessoryCollapsed},
      {"HUU|" + places, Screen::kAccessoryExpanded},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.layout);
    ASSERT_TRUE(ui::testing::selectRow(table, {0, 0}));
    ui::testing::pump();
    EXPECT_EQ(layout(*screen), step.layout);
    // The position of the first "|" is the number of letters in section 0: 3 for "HUU|" and 1 for
    // "H|".
    EXPECT_EQ(table.numberOfRowsInSection(0), step.layout.find('|'));
    EXPECT_EQ(headerChevron(*screen), step.chevron);
    // The header acts as a switch, so the tap must not leave it selected.
    EXPECT_FALSE(table.indexPathForSelectedRow());
  }
  // User rows: 52 points, the follow button, no accessory.
  EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, {0, 1}), 52);
  auto cell = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(
      table.cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(cell && cell->followUserButton());
  EXPECT_FALSE(cell->accessoryView());
  // The expanded section survives a reload of the ratings.
  reloadIndex();
  EXPECT_EQ(layout(*screen), steps[2].layout);
}

TEST_F(RatingsOverviewTest, AUserRowOpensTheUsersProfile) {
  recommend({recommended_});
  auto screen = showOverview();
  // The user row exists only after this first tap; while the section is collapsed, section 0 has
  // no row 1.
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 0}));
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 1}));
  settle();
  auto profile = std::dynamic_pointer_cast<ORVOtherUserProfileTableViewController>(top());
  ASSERT_TRUE(profile);
  ASSERT_TRUE(profile->hubUser());
  EXPECT_EQ(profile->hubUser()->hubID(), kRecommendedHub);
}

TEST_F(RatingsOverviewTest, TheFollowButtonFollowsAndUnfollowsTheRowsUser) {
  recommend({recommended_});
  auto screen = showOverview();
  auto& table = *screen->tableView();
  ASSERT_TRUE(ui::testing::selectRow(table, {0, 0}));
  ui::testing::pump();
  auto cell = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(
      table.cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(cell && cell->followUserButton());
  auto button = cell->followUserButton();
  // Reads the stored state straight from the database; -1 means there is no row for this user. The
  // block runs before the function returns, so the captured local is filled in time.
  const auto followState = [&] {
    std::int64_t state = -1;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      state =
          db.queryInt64("select persistState from FollowingUser where user_id=?", {recommended_})
              .value_or(-1);
    });
    return state;
  };
  struct Step {
    const char* before;
    const char* after;
    bool following;
    std::int64_t stored;
  };
  // The second step starts with the image the first one ended with. Unfollowing leaves the row in
  // the store with state 2 instead of deleting it, so a missing row (-1) would fail here.
  const Step steps[] = {
      {"add_blue", "check_green", true, 1},
      {"check_green", "add_blue", false, 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.after);
    EXPECT_TRUE(shows(*button, step.before));
    ASSERT_TRUE(ui::testing::tap(*button));
    ui::testing::pump();
    EXPECT_TRUE(shows(*button, step.after));
    // Checks the user object the screen holds, and the next line checks the store, since the tap
    // has to change both.
    EXPECT_EQ(screen->recommendedUsers().front()->following(), step.following);
    EXPECT_EQ(followState(), step.stored);
    EXPECT_EQ(top(), screen) << "the tap opened nothing";
  }
}

TEST_F(RatingsOverviewTest, APlaceRowShowsThePlaceOrSaysTheGuideIsMissing) {
  struct Case {
    const char* name;
    bool guideEdition;
    bool inMaps;
    std::vector<std::string> mapCalls;
    bool alert;
  };
  // A place inside the installed maps is shown on the map. Outside them the ordinary edition gives
  // an alert, and the guide edition does neither: no call to the map and no alert.
  const Case cases[] = {
      {"installed map", false, true, {"present map", "show Palácio da Bolsa"}, false},
      {"no map", false, false, {}, true},
      {"guide edition, outside its map", true, false, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useEdition(c.guideEdition ? "com.orvane.portomap" : "com.orvane.citymaps",
               c.guideEdition ? "Porto" : "Orvane");
    // Stops the test if the switch of edition didn't take, since the case would then run under the
    // wrong one.
    ASSERT_EQ(ORVAppType::isGuideApp(), c.guideEdition);
    mapsCover_ = c.inMaps;
    // map_ serves all the cases, so calls left from the one before would be counted again.
    map_->calls.clear();
    auto screen = showOverview();
    const auto at = pathOfPlace(*screen, "Palácio da Bolsa");
    ASSERT_TRUE(at);
    ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), *at));
    ui::testing::pump();
    EXPECT_EQ(map_->calls, c.mapCalls);
    auto alert = ui::testing::topAlert();
    EXPECT_EQ(alert != nullptr, c.alert);
    if (alert) {
      EXPECT_EQ(alert->message(), "Guide has not yet been downloaded.");
      ASSERT_EQ(alert->numberOfButtons(), 1);
      EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
      // The alert has to be closed here. The next case expects none and would otherwise find this
      // one still on top.
      ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Ok"));
    }
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());
    EXPECT_EQ(top(), screen);
  }
}

// No users are recommended, so Clérigos heads the second section. The usage record still gives
// position 0, which shows that the position is not the section number.
TEST_F(RatingsOverviewTest, ThePlacesDetailButtonOpensThePlaceScreen) {
  auto screen = showOverview();
  const auto at = pathOfPlace(*screen, "Torre dos Clérigos");
  ASSERT_TRUE(at);
  ASSERT_TRUE(ui::testing::tapAccessoryButton(*screen->tableView(), *at));
  settle();
  ASSERT_NE(top(), screen);
  EXPECT_EQ(factory_->records, (std::vector<std::string>{"type 1 at 0"}));
}

TEST_F(RatingsOverviewTest, ARatingRowOpensItsDetailAndRecordsTheTap) {
  auto screen = showOverview();
  struct Case {
    const char* name;
    std::int64_t rowId;
    const char* place;
    std::int32_t type;
  };
  // The record's type depends on the author: 1 for someone the device's user follows, 2 for anyone
  // else, himself included.
  const Case cases[] = {
      {"followed author", seed_.followedA, "Palácio da Bolsa", 1},
      // The device's user does not follow himself.
      {"own rating", seed_.ownNewB, "Torre dos Clérigos", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto at = pathOfRating(*screen, c.rowId);
    ASSERT_TRUE(at);
    ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), *at));
    settle();
    auto detail = std::dynamic_pointer_cast<ORVRecommendationDetailTableViewController>(top());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->recommendation());
    EXPECT_EQ(detail->recommendation()->id(), c.rowId);
    ASSERT_TRUE(detail->mapEntry());
    EXPECT_EQ(detail->mapEntry()->nameLocalized(), c.place);
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
    EXPECT_EQ(ratingRecords(c.rowId, c.type), 1);
    // 3 - type is the other of the two types, 2 for 1 and 1 for 2, so the tap must not be recorded
    // under both.
    EXPECT_EQ(ratingRecords(c.rowId, 3 - c.type), 0);
    // Goes back so that the next case taps on the same overview, and so that the cleared selection
    // can be checked after the return.
    ASSERT_TRUE(ui::testing::tapBackButton(*nav_));
    settle();
    ASSERT_EQ(top(), screen);
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());
  }
}

TEST_F(RatingsOverviewTest, EveryFilledRatingRowIsTracked) {
  auto screen = showOverview();
  const auto at = pathOfRating(*screen, seed_.followedA);
  ASSERT_TRUE(at);
  // Showing the screen has already tracked the rows it filled, so the count is taken first and
  // only growth after the reload proves anything.
  const auto before = eventsNamed("on_screen: user review").size();
  screen->tableView()->reloadData();
  settle();
  const auto reviews = eventsNamed("on_screen: user review");
  ASSERT_GT(reviews.size(), before);
  bool followed = false;
  // Goes over all the events, including those from before the reload. Each must carry the town's
  // map id, but one with a followed author is enough, since the rows also hold ratings by others.
  for (const auto& event : reviews) {
    EXPECT_EQ(event.properties.value("Orvane mapID", 0), kTownMapId);
    followed = followed || event.properties.value("Orvane following author", false);
  }
  EXPECT_TRUE(followed);
}

TEST_F(RatingsOverviewTest, TheSignUpBannerAsksUnregisteredUsersWithFiveRatings) {
  struct Case {
    const char* name;
    std::int64_t authenticated;
    std::int64_t ratings;
    bool banner;
  };
  // Both conditions count: five ratings or more, and an account that isn't authenticated. The
  // state 2, with an unverified e-mail, still gets the banner; only the state 1 is spared it.
  const Case cases[] = {
      {"not registered, 4 ratings", 0, 4, false},
      {"not registered, 5 ratings", 0, 5, true},
      {"e-mail not verified, 6 ratings", 2, 6, true},
      {"authenticated, 5 ratings", 1, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setAccount(c.authenticated, c.ratings);
    auto screen = showOverview();
    EXPECT_EQ(screen->banner() != nullptr, c.banner);
    if (!c.banner) continue;
    EXPECT_EQ(screen->banner(), screen->signUpBanner());
    EXPECT_EQ(screen->signUpBannerLabel()->text(), Screen::kSignUpBannerText);
    // The table ends above the banner.
    const auto table = screen->tableView()->frame();
    EXPECT_EQ(table.y + table.height, screen->banner()->frame().y);
  }
  // A banner shown goes when the user signs up.
  setAccount(0, 5);
  auto screen = showOverview();
  ASSERT_TRUE(screen->banner());
  // The change in memory alone doesn't touch the screen on show. Covering it with an empty screen
  // and going back makes it appear again, and that is when the banner has to go.
  setAccount(1, 5);
  nav_->pushViewControllerAnimated(std::make_shared<ui::ViewController>(), false);
  ASSERT_TRUE(ui::testing::tapBackButton(*nav_));
  settle();
  ASSERT_EQ(top(), screen);
  EXPECT_FALSE(screen->banner());
}

TEST_F(RatingsOverviewTest, AvatarsLoadForVisibleUsersAndAuthorsAndReachTheirRows) {
  // The recommended user and the followed one have pictures of their own,
  // not yet downloaded.
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // Must come before the overview is made, so that the screen reads Rui as a user with a picture
    // still to be fetched.
    ASSERT_TRUE(db.update("update User set standardPicture=0 where user_id=?", {recommended_}));
  });
  recommend({recommended_});
  auto pictures = std::make_shared<orvtest::RecordingPictureDownloads>();
  // Takes the place of the real downloads and records the rows they were asked for. Nothing
  // arrives by itself, so the test plays the finished download by hand further down.
  ORVTableLazyLoadService::setDownloadFactory(pictures);
  auto screen = showOverview();
  auto& table = *screen->tableView();
  const auto fionasRating = pathOfRating(*screen, seed_.followedA);
  ASSERT_TRUE(fionasRating);
  const auto fiona =
      dynamic_cast<ORVHubRatingRecord&>(*screen->rowAtIndexPath(*fionasRating).rating).hubAuthor();
  ASSERT_TRUE(fiona);
  // Gives the author object a picture of its own without storing it, so the object the row holds
  // is changed directly.
  fiona->setPersisted(true);
  fiona->setCustomPicture();
  fiona->setPersisted(false);
  ASSERT_TRUE(fiona->needUserImageDownload());
  // A reference to the service's live collection, so every later count sees the present state.
  const auto& downloads = screen->imageDownloadService()->imageDownloadsInProgress();
  // Run ahead of each stage so that it sees only its own downloads. The memory warning makes the
  // service let go of those it holds, and then the recorded rows are cleared.
  const auto forget = [&] {
    screen->imageDownloadService()->didReceiveMemoryWarning();
    pictures->rows.clear();
  };

  // Scrolling stopped with the users' header on screen: the authors' rows.
  forget();
  screen->loadImagesForOnscreenRows();
  ui::testing::pump();
  // Exactly one download: the users are still collapsed, so Rui has no row yet, and the remaining
  // authors on screen need no picture fetched.
  EXPECT_EQ(pictures->rows, (std::vector<ui::IndexPath>{*fionasRating}));

  // Expanding starts the users' downloads, each for its row.
  forget();
  ASSERT_TRUE(ui::testing::selectRow(table, {0, 0}));
  ui::testing::pump();
  ASSERT_FALSE(pictures->rows.empty());
  // Only the first recorded row is compared, as rows of ratings may follow it.
  EXPECT_EQ(pictures->rows.front(), (ui::IndexPath{0, 1}));
  const auto ratingPath = pathOfRating(*screen, seed_.followedA);
  ASSERT_TRUE(ratingPath);

  // A finished download: the row shows the stored picture, the download goes.
  forget();
  screen->loadImagesForOnscreenRows();
  ui::testing::pump();
  ASSERT_TRUE(downloads.count(*ratingPath));
  auto cell =
      std::dynamic_pointer_cast<ORVRatingTableViewCell>(table.cellForRowAtIndexPath(*ratingPath));
  ASSERT_TRUE(cell && cell->userImageView());
  const auto author =
      dynamic_cast<ORVHubRatingRecord&>(*screen->rowAtIndexPath(*ratingPath).rating).hubAuthor();
  ASSERT_TRUE(author);
  // Stands in for the arrived data. The cell must still show the old image at this point, or the
  // check after userImageDidLoad would prove nothing.
  author->setPicture(overviewPicture());
  EXPECT_FALSE(cell->userImageView()->image().samePixels(author->userImage()));
  screen->userImageDidLoad(*ratingPath);
  EXPECT_TRUE(cell->userImageView()->image().samePixels(author->userImage()));
  EXPECT_FALSE(downloads.count(*ratingPath));

  auto userCell = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(
      table.cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(userCell);
  // This download was started by the loadImagesForOnscreenRows call above, which covered the
  // opened users' section as well as the ratings.
  ASSERT_TRUE(downloads.count({0, 1}));
  const auto& rui = screen->recommendedUsers().front();
  rui->setPicture(overviewPicture());
  screen->userImageDidLoad({0, 1});
  EXPECT_TRUE(userCell->imageView()->image().samePixels(rui->userImage()));
  EXPECT_FALSE(downloads.count({0, 1}));
}

TEST_F(RatingsOverviewTest, TheFilterBarShowsForPlacesNearbyOrSeveralAuthors) {
  const auto me = std::make_shared<guidetest::ListUser>("Me Myself", true);
  const auto zoe = std::make_shared<guidetest::ListUser>("Zoe", false, true);
  const auto ana = std::make_shared<guidetest::ListUser>("Ana", false, true);
  struct Case {
    const char* name;
    std::size_t places;
    bool position;
    ORVHubUserList authors;
    bool bar;
    std::vector<std::string> friends;  // in the bar's order
  };
  // Two things bring up the bar: at least two places with a known position, or several authors.
  // The last case passes Zoe, the device's user and Ana, and expects him first and the others by
  // name.
  const Case cases[] = {
      {"two places nearby", 2, true, {zoe}, true, {}},
      {"two places, no position", 2, false, {zoe}, false, {}},
      {"one place nearby", 1, true, {zoe}, false, {}},
      {"one place, three authors", 1, false, {zoe, me, ana}, true, {"Me Myself", "Ana", "Zoe"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one pass of the loop, so a case without a position doesn't inherit the one from
    // the case before.
    std::optional<hubtest::TestPosition> position;
    if (c.position) {
      position.emplace();
      position->locate(41.1450, -8.6100);
    }
    auto places = ratedPlaces();
    // Cutting the list to one place keeps Bolsa, the first of the two.
    places.resize(c.places);
    queries_->places = places;
    queries_->authors = c.authors;
    auto screen = showOverview();
    EXPECT_EQ(screen->shouldDisplaySortAndFilterBar(), c.bar);
    EXPECT_FALSE(screen->horizontalScrollBarShouldAddAllFriendsCell());
    // Cases without expected names end here; their list of friends is not compared.
    if (c.friends.empty()) continue;
    std::vector<std::string> names;
    for (const auto& user : screen->horizontalScrollBarGetFriends().value_or(
             std::vector<std::shared_ptr<ORVGuideUser>>{})) {
      names.push_back(user->name().value_or("?"));
    }
    EXPECT_EQ(names, c.friends);
  }
}

// Opens the overview once as the root and once pushed on top of that. Each way has its own page
// name, and both must turn up, in whatever order.
TEST_F(RatingsOverviewTest, PageViewsNameTheWayTheScreenWasOpened) {
  showOverview();
  push(makeOverview());
  const auto views = pageViews();
  EXPECT_NE(std::find(views.begin(), views.end(), "/userprofile/ratings"), views.end());
  EXPECT_NE(std::find(views.begin(), views.end(), "/ratings"), views.end());
}

TEST_F(RatingsOverviewTest, Snapshots) {
  recommend({seed_.unfollowed, recommended_});
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    // Goes into the file names, so the tablet's pictures don't replace the phone's.
    const std::string idiom = tablet ? "tablet" : "phone";
    // Set before any screen is built in this pass, so that all three are laid out for the device.
    useIdiom(tablet);
    // The pass before ended with an empty list for the welcome picture, so the places have to be
    // put back.
    queries_->places = ratedPlaces();
    setAccount(1, 3);
    auto users = showOverview();
    ASSERT_TRUE(ui::testing::selectRow(*users->tableView(), {0, 0}));
    ui::testing::pump();
    // The recommended users, opened under their header.
    EXPECT_THAT(orvtest::textsOnScreen(*window_),
                IsSupersetOf({"Rui Recommended", "Ursula Unfollowed"}));
    snapshot("ratings-overview-users-" + idiom + ".png");

    // An account that isn't registered, with just the five ratings that bring up the banner.
    setAccount(0, 5);
    auto unregistered = showOverview();
    ui::testing::pump();
    ASSERT_TRUE(unregistered->banner());
    EXPECT_TRUE(ui::testing::isOnScreen(*unregistered->banner()));
    EXPECT_THAT(orvtest::textsOnScreen(*window_), Contains(Screen::kSignUpBannerText));
    snapshot("ratings-overview-banner-" + idiom + ".png");

    // Back to an authenticated account, or the banner would also be in the welcome picture.
    setAccount(1, 3);
    queries_->places = {};
    // Pushed rather than shown as the root: the recommended users are still in the store, and only
    // a pushed overview leaves their header out, so that the welcome row stands alone.
    push(makeOverview());
    ui::testing::pump();
    EXPECT_THAT(orvtest::textsOnScreen(*window_), Contains(Screen::kWelcomeText));
    snapshot("ratings-overview-welcome-" + idiom + ".png");
  }
}

}  // namespace
}  // namespace ratingscreens
