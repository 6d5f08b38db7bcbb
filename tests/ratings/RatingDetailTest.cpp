// The rating detail screen driven as a traveller does: its sections, rows,
// texts and heights for every kind of rating (own, own agreement, a
// followed author's, another author's, a direct rating either way, an
// author without name or without row, agreements of others), agreeing and
// revoking with the records they store, the online prompt, the abuse report
// stored only once confirmed, deleting, the profiles and the write screen it
// opens; snapshots of each kind on phone and tablet.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/Database.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/RatingScreensFixture.h"
#include "ratings/recommendations/ORVRecommendationDetailTableViewController.h"
#include "ratings/recommendations/ORVWriteRecommendationViewController.h"
#include "support/MapScreenFake.h"
#include "support/ScreenTexts.h"

namespace {

using Detail = ORVRecommendationDetailTableViewController;
using ::testing::Contains;
using ::testing::IsSupersetOf;

// The Hub id of a rating of the followed user agreeing with the unfollowed
// user's rating of B, written by tests that need it.
constexpr std::int64_t kFollowedAgreesUnfollowedHub = 3001;

std::string detailColourName(const ui::Color& colour) {
  if (colour == Detail::agreedTextColor()) return "green";
  if (colour == Detail::agreeTextColor()) return "blue";
  if (colour == Detail::deleteTextColor()) return "red";
  if (colour == Detail::agreedBackgroundColor()) return "green background";
  if (colour == Detail::agreeBackgroundColor()) return "blue background";
  if (colour == ui::Color::white(0.5)) return "grey";
  if (colour == ui::Color::black()) return "black";
  return "other";
}

class RatingDetailTest : public ratingscreens::RatingScreensTest {
 protected:
  void SetUp() override {
    RatingScreensTest::SetUp();
    mapScreen_ = std::make_shared<orvtest::MapScreenFake>();
  }
  void TearDown() override {
    screen_.reset();
    RatingScreensTest::TearDown();
  }

  // The detail of the rating of that row, for `place`, pushed and shown.
  std::shared_ptr<Detail> open(std::int64_t rowId,
                               std::shared_ptr<ORVPublicMapObject> place = nullptr) {
    auto screen = std::make_shared<Detail>();
    screen->setRecommendation(rating(rowId));
    screen->setMapEntry(place ? place : bolsa());
    screen->setMapViewPresentationDelegate(mapScreen_);
    push(screen);
    screen_ = screen;
    return screen;
  }

  // Writes the followed user's agreement with the unfollowed user's rating of B.
 public:
  std::int64_t writeFollowedAgreesUnfollowed() {
    std::int64_t id = 0;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      EXPECT_TRUE(db.update(
          "insert into Recommendation (hub_id, r_orvane_id, mapobj_id, author_id, date, message, "
          "rating, price, languageDetected, directRecommendation, recommendationID, "
          "persistState, lastUpdated, r_uniqueID) values (?, ?, ?, ?, 1700000000, NULL, 0, 0, "
          "'en', 0, ?, 0, 1700000000, ?)",
          {kFollowedAgreesUnfollowedHub, seed_.placeBOrvane, seed_.placeB, seed_.followed,
           seed_.unfollowedBHub, seed_.placeBUnique}));
      id = db.lastInsertRowId();
    });
    return id;
  }
  std::int64_t makeDirect(std::int64_t rowId) {
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      EXPECT_TRUE(
          db.update("update Recommendation set directRecommendation=1 where r_id=?", {rowId}));
    });
    return rowId;
  }
  void dropRecipients(std::int64_t rowId) {
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      EXPECT_TRUE(db.update("delete from DirectUser where rec_id=?", {rowId}));
    });
  }

 protected:
  // One line per row of section 1: "author:<name>", "second:<name>" (with
  // " >" for a disclosure indicator), "text:<text>", "agree:<label>
  // <background>", or a plain row's text and colour.
  std::vector<std::string> ratingRows(Detail& screen) {
    auto& table = *screen.tableView();
    std::vector<std::string> rows;
    const auto& o = screen.outlets();
    for (int row = 0; row < screen.tableViewNumberOfRowsInSection(table, 1); ++row) {
      const auto cell = screen.tableViewCellForRowAtIndexPath(table, {1, row});
      const std::string more =
          cell->accessoryType() == ui::TableViewCellAccessoryType::DisclosureIndicator ? " >" : "";
      if (cell == o.userDescriptionTableViewCell) {
        rows.push_back("author:" + o.userNameLabel->text() + more);
      } else if (cell == o.secondaryUserDescriptionTableViewCell) {
        rows.push_back("second:" + o.secondaryUserNameLabel->text() + more);
      } else if (cell == o.recommendationDescriptionTableViewCell) {
        rows.push_back("text:" + o.recommendationTextLabel->text());
      } else if (cell == o.agreeRecommendationTableViewCell) {
        const auto& label = o.agreeRecommendationCellLabel;
        rows.push_back("agree:" + label->text() + " " +
                       detailColourName(label->backgroundColor().value_or(ui::Color::clear())));
      } else {
        rows.push_back(cell->textLabel()->text() + " " +
                       detailColourName(cell->textLabel()->textColor()));
      }
    }
    return rows;
  }
  static std::vector<int> rowCounts(Detail& screen) {
    auto& table = *screen.tableView();
    std::vector<int> counts;
    for (int s = 0; s < screen.numberOfSectionsInTableView(table); ++s) {
      counts.push_back(screen.tableViewNumberOfRowsInSection(table, s));
    }
    return counts;
  }
  static std::string flags(const Detail& screen) {
    std::string text;
    const auto add = [&](bool on, const char* name) {
      if (on) text += (text.empty() ? "" : " ") + std::string(name);
    };
    add(screen.recommendationFromMe(), "me");
    add(screen.recommendationFromFollowedUser(), "followed");
    add(screen.recommendationFromOtherUser(), "other");
    add(screen.agreedRecommendation(), "agreement");
    add(screen.directRecommendation(), "direct");
    add(screen.iAgreedRecommendation(), "iAgreed");
    return text;
  }
  static std::string quoted(const std::string& text) { return "text:\u201c" + text + "\u201d"; }
  std::string textOf(std::int64_t rowId) { return quoted(rating(rowId)->message().value_or("")); }

  std::int64_t agreements(std::int64_t agreedHubId, int state) const {
    return countRows("Recommendation", "author_id=? and recommendationID=? and persistState=?",
                     {seed_.self, agreedHubId, state});
  }
  std::int64_t reports(std::int64_t rowId) const {
    return countRows("ReportAbuse", "ra_id=? and type=1", {rowId});
  }
  // No sync may run now: the user syncs by hand only.
  static void disallowSync() {
    ORVHubSyncPolicyController::sharedInstance()->setSyncMethod(
        ORVHubSyncPolicyController::kSyncMethodManualOnly);
  }
  static bool select(Detail& screen, int section, int row) {
    const bool done = ui::testing::selectRow(*screen.tableView(), {section, row});
    ui::testing::pump();
    return done;
  }

  std::shared_ptr<orvtest::MapScreenFake> mapScreen_;
  std::shared_ptr<Detail> screen_;
};

// --- What each kind of rating shows --------------------------------------------------------

struct DetailCase {
  const char* name;
  // The row of the rating shown (may write rows first).
  std::function<std::int64_t(RatingDetailTest&)> rowOf;
  std::string flags;
  std::vector<int> rows;
  // Section 1's rows; "TEXT" stands for the quoted text of `textRow`.
  std::vector<std::string> ratingRows;
  bool overlay = false;
};

// Sections, rows, texts, colours, flags and heights per kind of rating; the
// separator lies over the line above the text row.
TEST_F(RatingDetailTest, SectionsRowsAndHeightsFollowWhoWroteTheRating) {
  const auto& s = seed_;
  const auto& x = extra_;
  const DetailCase cases[] = {
      {"own rating",
       [&](auto&) { return s.ownA; },
       "me",
       {1, 3, 0},
       {"author:Me", "TEXT", "Delete Rating red"}},
      {"own agreement",
       [&](auto&) { return s.ownAgreesFollowedB; },
       "me agreement iAgreed",
       {1, 3, 0, 1},
       {"author:Fiona Followed >", "TEXT", "You have agreed green"}},
      {"followed author's rating",
       [&](auto&) { return s.followedA; },
       "followed",
       {1, 3, 1, 1},
       {"author:Fiona Followed >", "TEXT", "Agree blue"}},
      {"another author's rating",
       [&](auto&) { return s.unfollowedB; },
       "other",
       {1, 2, 1, 1},
       {"author:Ursula Unfollowed >", "TEXT"}},
      {"another author's direct rating",
       [&](RatingDetailTest& t) { return t.makeDirect(s.unfollowedB); },
       "other direct",
       {1, 3, 1, 1},
       {"author:From: Ursula Unfollowed >", "TEXT", "Delete Rating red"},
       true},
      {"direct rating received",
       [&](auto&) { return x.directReceivedB; },
       "followed direct",
       {1, 3, 1, 1},
       {"author:From: Duarte Direct >", "TEXT", "Delete Rating red"},
       true},
      {"anonymous author",
       [&](auto&) { return x.anonymousB; },
       "followed",
       {1, 3, 1, 1},
       {"author:Anonymous user >", "TEXT", "Agree blue"}},
      {"own direct rating",
       [&](auto&) { return x.ownDirectA; },
       "me direct",
       {1, 3, 0},
       {"author:To: joana@example.org", "TEXT", "Delete Rating red"},
       true},
      {"own direct rating without stored recipients",
       [&](RatingDetailTest& t) {
         t.dropRecipients(x.ownDirectA);
         return x.ownDirectA;
       },
       "me direct",
       {1, 3, 0},
       {"author:Me", "TEXT", "Delete Rating red"},
       true},
      {"followed author agreeing with the own rating",
       [&](auto&) { return s.followedAgreesOwnA; },
       "followed agreement",
       {1, 4, 1, 1},
       {"author:Fiona Followed >", "agrees with black", "second:Me", "TEXT"}},
      {"followed author agreeing with another's rating",
       [&](RatingDetailTest& t) { return t.writeFollowedAgreesUnfollowed(); },
       "followed agreement",
       {1, 5, 1, 1},
       {"author:Fiona Followed >", "agrees with black", "second:Ursula Unfollowed >", "TEXT",
        "agree:Agree blue background"}},
      // No author row: nothing to open (the row has no disclosure).
      {"rating without author",
       [&](auto&) { return s.noAuthorC; },
       "other",
       {1, 2, 1, 1},
       {"author:Anonymous user", "TEXT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rowId = c.rowOf(*this);
    auto screen = open(rowId);
    auto& table = *screen->tableView();
    EXPECT_EQ(flags(*screen), c.flags);
    EXPECT_EQ(rowCounts(*screen), c.rows);

    const bool agreement = screen->agreedToRecommendation() && !screen->recommendationFromMe();
    const auto shownText =
        screen->agreedToRecommendation() ? screen->agreedToRecommendation() : rating(rowId);
    auto expected = c.ratingRows;
    for (auto& row : expected) {
      if (row == "TEXT") row = quoted(shownText->message().value_or(""));
    }
    EXPECT_EQ(ratingRows(*screen), expected);
    EXPECT_EQ(!screen->outlets().directRecommendationAvatarOverlayImageView->isHidden(), c.overlay);

    // Heights: the text row fits its text and the date under it.
    const auto& text = *screen->outlets().recommendationTextLabel;
    const auto& date = *screen->outlets().recommendationDateLabel;
    ASSERT_GT(text.frame().height, 0);
    EXPECT_EQ(text.frame().origin(), ui::Point(50, 10));
    EXPECT_EQ(date.frame(), ui::Rect(50, 10 + text.frame().height, 265, 20));
    const double textRow = text.frame().height + 20 + 20;
    std::vector<double> heights;
    for (int row = 0; row < c.rows[1]; ++row) {
      heights.push_back(screen->tableViewHeightForRowAtIndexPath(table, {1, row}).value_or(-1));
    }
    std::vector<double> wanted = agreement ? std::vector<double>{58, 25, 58, textRow, 44}
                                           : std::vector<double>{58, textRow, 44};
    wanted.resize(heights.size());
    EXPECT_EQ(heights, wanted);
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, {0, 0}), 54.0);
    for (int section = 2; section < static_cast<int>(c.rows.size()); ++section) {
      if (c.rows[section]) {
        EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, {section, 0}), 44.0);
      }
    }
    EXPECT_EQ(screen->customCellBorderImageView()->frame(),
              ui::Rect(10, agreement ? 58 + 74 - 4 + 25 + 58 : 58 + 74 - 4, 300, 8));
  }
}

// The frame of the screen: title, tracking name, portrait only, the empty
// section headers and footers, the place row.
TEST_F(RatingDetailTest, TitlePlaceRowAndSectionHeaders) {
  auto screen = open(seed_.followedA);
  auto& table = *screen->tableView();
  EXPECT_EQ(screen->title(), "Rating");
  EXPECT_EQ(screen->orv_nameForScreenTracking(), std::optional<std::string>("Rating Detail"));
  EXPECT_EQ(screen->supportedInterfaceOrientations(), ui::kInterfaceOrientationMaskPortrait);
  EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
  const double headers[] = {10, 10, 20, 15};
  for (int section = 0; section < 4; ++section) {
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table, section), headers[section]);
    EXPECT_LT(screen->tableViewHeightForFooterInSection(table, section).value_or(1), 0.001);
  }
  const auto place = screen->tableViewCellForRowAtIndexPath(table, {0, 0});
  EXPECT_EQ(place->style(), ui::TableViewCellStyle::Subtitle);
  EXPECT_EQ(place->textLabel()->text(), "Palácio da Bolsa");
  EXPECT_EQ(place->selectionStyle(), ui::TableViewCellSelectionStyle::None);
  EXPECT_FALSE(screen->tableViewWillSelectRowAtIndexPath(table, {0, 0}));
  // The rating's mark and the agreed rating's mark.
  EXPECT_TRUE(static_cast<bool>(screen->outlets().recommendationRatingImageView->image()));
}

// --- Agree and revoke ----------------------------------------------------------------------

// A followed author's rating: "Agree" stores an agreement and turns green;
// a second tap revokes it. The place reads its ratings again afterwards.
TEST_F(RatingDetailTest, AgreeThenRevokeAFollowedAuthorsRating) {
  const auto place = bolsa();
  auto screen = open(seed_.followedA, place);
  ASSERT_TRUE(select(*screen, 1, 2));
  EXPECT_EQ(agreements(seed_.followedAHub, 1), 1);
  EXPECT_TRUE(screen->agreedRecommendation());
  EXPECT_TRUE(screen->iAgreedRecommendation());
  EXPECT_EQ(ratingRows(*screen).back(), "You have agreed green");
  EXPECT_TRUE(place->didNotLoadRecommendations());
  EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());

  ASSERT_TRUE(select(*screen, 1, 2));
  EXPECT_EQ(agreements(seed_.followedAHub, 1), 0);
  EXPECT_EQ(agreements(seed_.followedAHub, 2), 1);
  EXPECT_FALSE(screen->agreedRecommendation());
  EXPECT_FALSE(screen->iAgreedRecommendation());
  EXPECT_EQ(ratingRows(*screen).back(), "Agree blue");
}

// The own agreement revokes the agreement with the rating agreed with, and
// agrees with that rating again.
TEST_F(RatingDetailTest, OwnAgreementRevokesAndAgreesWithTheAgreedRating) {
  auto screen = open(seed_.ownAgreesFollowedB, clerigos());
  ASSERT_TRUE(select(*screen, 1, 2));
  EXPECT_EQ(agreements(seed_.followedBHub, 2), 1);
  EXPECT_EQ(agreements(seed_.followedBHub, 1), 0);
  EXPECT_EQ(ratingRows(*screen).back(), "Agree blue");
  ASSERT_TRUE(select(*screen, 1, 2));
  EXPECT_EQ(agreements(seed_.followedBHub, 1), 1);
  EXPECT_EQ(ratingRows(*screen).back(), "You have agreed green");
}

// A followed author's agreement with another rating: the agree row agrees
// with the rating agreed with.
TEST_F(RatingDetailTest, AgreeRowOfAnAgreementAgreesWithTheAgreedRating) {
  auto screen = open(writeFollowedAgreesUnfollowed(), clerigos());
  ASSERT_TRUE(select(*screen, 1, 4));
  EXPECT_EQ(agreements(seed_.unfollowedBHub, 1), 1);
  EXPECT_EQ(agreements(kFollowedAgreesUnfollowedHub, 1), 0);
  EXPECT_EQ(ratingRows(*screen).back(), "agree:You have agreed green background");
  ASSERT_TRUE(select(*screen, 1, 4));
  EXPECT_EQ(agreements(seed_.unfollowedBHub, 2), 1);
  EXPECT_EQ(ratingRows(*screen).back(), "agree:Agree blue background");
}

// While no sync may run, agreeing and revoking ask first: "Cancel" stores nothing,
// "Go online" goes ahead.
TEST_F(RatingDetailTest, OnlinePromptCancelsOrGoesOnline) {
  disallowSync();
  auto screen = open(seed_.followedA);
  ASSERT_TRUE(select(*screen, 1, 2));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "This feature needs Internet access.");
  EXPECT_EQ(sheet->tag(), Detail::kAgreePromptTag);
  EXPECT_EQ(sheet->actionSheetStyle(), ui::ActionSheetStyle::BlackTranslucent);
  EXPECT_EQ(sheet->numberOfButtons(), 2);
  ASSERT_TRUE(screen->currentRecommendationForAction());
  EXPECT_EQ(screen->currentRecommendationForAction()->id(), seed_.followedA);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Cancel"));
  ui::testing::pump();
  EXPECT_EQ(agreements(seed_.followedAHub, 1), 0);
  EXPECT_FALSE(screen->agreedRecommendation());
  EXPECT_EQ(ratingRows(*screen).back(), "Agree blue");
  EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());

  ASSERT_TRUE(select(*screen, 1, 2));
  sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Go online"));
  ui::testing::pump();
  EXPECT_EQ(agreements(seed_.followedAHub, 1), 1);
  EXPECT_EQ(ratingRows(*screen).back(), "You have agreed green");

  ASSERT_TRUE(select(*screen, 1, 2));
  sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), Detail::kRevokePromptTag);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Go online"));
  ui::testing::pump();
  EXPECT_EQ(agreements(seed_.followedAHub, 2), 1);
  EXPECT_EQ(ratingRows(*screen).back(), "Agree blue");
}

// --- Report --------------------------------------------------------------------------------

// A report is stored and thanked only once confirmed; while no sync may
// run the online prompt comes first, and its "Go online" leads to the confirmation.
TEST_F(RatingDetailTest, ReportIsStoredAndThankedOnlyAfterConfirmation) {
  auto screen = open(seed_.unfollowedB, clerigos());
  ASSERT_TRUE(select(*screen, 3, 0));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "Do you want to file an abuse report about this rating?");
  EXPECT_EQ(sheet->tag(), Detail::kReportConfirmTag);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Cancel"));
  ui::testing::pump();
  EXPECT_EQ(reports(seed_.unfollowedB), 0);
  EXPECT_FALSE(ui::testing::topAlert());
  EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());

  ASSERT_TRUE(select(*screen, 3, 0));
  sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Report Abuse"));
  ui::testing::pump();
  EXPECT_EQ(reports(seed_.unfollowedB), 1);
  auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Thank you. Your abuse report has been forwarded to Orvane.");
  ASSERT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, 0));
  ui::testing::pump();

  // No sync allowed: "Cancel" ends it; "Go online" asks for confirmation.
  disallowSync();
  auto offline = open(seed_.followedA);
  ASSERT_TRUE(select(*offline, 3, 0));
  sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "This feature needs Internet access.");
  EXPECT_EQ(sheet->tag(), Detail::kReportPromptTag);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Cancel"));
  ui::testing::pump();
  EXPECT_FALSE(ui::testing::topActionSheet());
  EXPECT_EQ(reports(seed_.followedA), 0);

  ASSERT_TRUE(select(*offline, 3, 0));
  sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Go online"));
  ui::testing::pump();
  EXPECT_EQ(reports(seed_.followedA), 0) << "not before the confirmation";
  sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), Detail::kReportConfirmTag);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Report Abuse"));
  ui::testing::pump();
  EXPECT_EQ(reports(seed_.followedA), 1);
  ASSERT_TRUE(ui::testing::topAlert());
}

// The own agreement is reported as the rating it agrees with; a rating the
// Hub database does not hold (a city's featured rating) offers no report.
TEST_F(RatingDetailTest, ReportTargetsTheAgreedRatingAndIsNotOfferedForAnUnstoredRating) {
  auto own = open(seed_.ownAgreesFollowedB, clerigos());
  ASSERT_EQ(rowCounts(*own), (std::vector<int>{1, 3, 0, 1}));
  ASSERT_TRUE(select(*own, 3, 0));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Report Abuse"));
  ui::testing::pump();
  EXPECT_EQ(reports(seed_.followedB), 1);
  EXPECT_EQ(reports(seed_.ownAgreesFollowedB), 0);
  auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, 0));
  ui::testing::pump();

  // The same rating without its local id, as a featured rating comes.
  auto featured = rating(seed_.unfollowedB);
  featured->setId(std::nullopt);
  auto screen = std::make_shared<Detail>();
  screen->setRecommendation(featured);
  screen->setMapEntry(clerigos());
  screen->setMapViewPresentationDelegate(mapScreen_);
  push(screen);
  screen_ = screen;
  EXPECT_EQ(rowCounts(*screen), (std::vector<int>{1, 2, 1, 0}));
  screen->reportRatingAbuse();
  ui::testing::pump();
  EXPECT_FALSE(ui::testing::topAlert()) << "no thanks for a report that was not stored";
  EXPECT_EQ(countRows("ReportAbuse", "1=1", {}), 1);
}

// --- Delete, profiles, new rating ------------------------------------------------------------

// Deleting an own rating or a direct rating received needs no question: the
// rating is marked deleted and the screen leaves at once.
TEST_F(RatingDetailTest, DeleteMarksTheRatingDeletedAndPopsAtOnce) {
  struct Case {
    const char* name;
    std::int64_t row;
    std::shared_ptr<ORVPublicMapObject> place;
  };
  for (const auto& c : {Case{"own rating", seed_.ownA, bolsa()},
                        Case{"direct rating received", extra_.directReceivedB, clerigos()}}) {
    SCOPED_TRACE(c.name);
    auto screen = open(c.row, c.place);
    ASSERT_TRUE(select(*screen, 1, 2));
    EXPECT_FALSE(ui::testing::topActionSheet());
    EXPECT_NE(top(), screen);
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    EXPECT_EQ(countRows("Recommendation", "r_id=? and persistState=2", {c.row}), 1);
  }
}

// The author rows open the author's profile with the map screen handed on;
// the own rating's author row and the own "Me" row open nothing.
TEST_F(RatingDetailTest, AuthorRowsOpenTheAuthorsProfile) {
  struct Case {
    const char* name;
    std::function<std::int64_t()> row;
    int tapped;
    std::optional<std::int64_t> profileOf;  // none: nothing opens
  };
  const Case cases[] = {
      {"followed author", [&] { return seed_.followedA; }, 0, seed_.followed},
      {"own agreement: the agreed rating's author", [&] { return seed_.ownAgreesFollowedB; }, 0,
       seed_.followed},
      {"own rating", [&] { return seed_.ownA; }, 0, std::nullopt},
      {"agreement: its author", [&] { return seed_.followedAgreesOwnA; }, 0, seed_.followed},
      {"agreement with the own rating: Me", [&] { return seed_.followedAgreesOwnA; }, 2,
       std::nullopt},
      {"agreement: the agreed rating's author", [&] { return writeFollowedAgreesUnfollowed(); }, 2,
       seed_.unfollowed},
      {"no author", [&] { return seed_.noAuthorC; }, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open(c.row());
    select(*screen, 1, c.tapped);
    auto profile = std::dynamic_pointer_cast<ORVOtherUserProfileTableViewController>(top());
    if (!c.profileOf) {
      EXPECT_EQ(top(), screen);
      continue;
    }
    ASSERT_TRUE(profile);
    ASSERT_TRUE(profile->hubUser());
    EXPECT_EQ(profile->hubUser()->id(), c.profileOf);
    EXPECT_EQ(profile->mapViewPresentationDelegate(), mapScreen_);
  }
}

// "New Rating" opens the write screen for the place.
TEST_F(RatingDetailTest, NewRatingOpensTheWriteScreenForThePlace) {
  const auto place = bolsa();
  auto screen = open(seed_.followedA, place);
  ASSERT_TRUE(select(*screen, 2, 0));
  auto write = std::dynamic_pointer_cast<ORVWriteRecommendationViewController>(top());
  ASSERT_TRUE(write);
  EXPECT_EQ(write->mapObject(), place);
}

// --- Avatars and unloading ----------------------------------------------------------------

// A picture that arrives replaces the row showing that user: the own
// agreement's author row shows the agreed rating's author, not the device's
// own user; a followed author's agreement with the own rating shows the own
// picture in the "Me" row.
TEST_F(RatingDetailTest, ArrivedPicturesGoToTheRowsOfTheirUsers) {
  auto screen = open(seed_.ownAgreesFollowedB, clerigos());
  auto& avatar = *screen->outlets().userAvatarImageView;
  avatar.setImage({});
  screen->userImageLoaded(mainUser());
  EXPECT_FALSE(static_cast<bool>(avatar.image()))
      << "the device's own user is not in the author row";
  const auto fiona = rating(seed_.followedB)->hubAuthor();
  screen->userImageLoaded(fiona);
  EXPECT_TRUE(static_cast<bool>(avatar.image()));

  auto agreement = open(seed_.followedAgreesOwnA);
  auto& second = *agreement->outlets().secondaryUserAvatarImageView;
  second.setImage({});
  agreement->userImageLoaded(rating(seed_.followedAgreesOwnA)->hubAuthor());
  EXPECT_FALSE(static_cast<bool>(second.image())) << "the agreeing user is not in the \"Me\" row";
  agreement->userImageLoaded(mainUser());
  EXPECT_TRUE(static_cast<bool>(second.image()));
}

// A view released while a profile covers the screen is built again, with the
// same rating, when the user comes back.
TEST_F(RatingDetailTest, ViewReleasedUnderAProfileComesBackWithTheRating) {
  auto screen = open(seed_.followedA);
  ASSERT_TRUE(select(*screen, 1, 0));
  ASSERT_NE(top(), screen);
  screen->didReceiveMemoryWarning();
  EXPECT_FALSE(screen->isViewLoaded());
  ASSERT_TRUE(ui::testing::tapBackButton(*nav_));
  ui::testing::pump();
  ASSERT_EQ(top(), screen);
  EXPECT_EQ(screen->recommendation()->id(), seed_.followedA);
  EXPECT_EQ(ratingRows(*screen), (std::vector<std::string>{"author:Fiona Followed >",
                                                           textOf(seed_.followedA), "Agree blue"}));
  EXPECT_EQ(screen->tableView()->cellForRowAtIndexPath({1, 0}),
            screen->outlets().userDescriptionTableViewCell);
}

// --- Snapshots -----------------------------------------------------------------------------

TEST_F(RatingDetailTest, SnapshotsOnPhoneAndTablet) {
  struct Shot {
    const char* name;
    std::function<std::int64_t()> row;
    bool clerigos;
    // What the screen shows besides its title and place: the author's row
    // and the button under the text.
    std::vector<std::string> shows;
  };
  const Shot shots[] = {
      {"own", [&] { return seed_.ownA; }, false, {"Me", "Delete Rating"}},
      {"own-agreement",
       [&] { return seed_.ownAgreesFollowedB; },
       true,
       {"Fiona Followed", "You have agreed"}},
      {"followed", [&] { return seed_.followedA; }, false, {"Fiona Followed", "Agree"}},
      {"other", [&] { return seed_.unfollowedB; }, true, {"Ursula Unfollowed"}},
      {"direct-received",
       [&] { return extra_.directReceivedB; },
       true,
       {"From: Duarte Direct", "Delete Rating"}},
      {"anonymous", [&] { return extra_.anonymousB; }, true, {"Anonymous user", "Agree"}},
      {"agreement-with-own",
       [&] { return seed_.followedAgreesOwnA; },
       false,
       {"Fiona Followed", "agrees with", "Me"}},
  };
  for (const bool tablet : {false, true}) {
    useIdiom(tablet);
    const std::string idiom = tablet ? "tablet" : "phone";
    for (const auto& shot : shots) {
      SCOPED_TRACE(std::string(shot.name) + " " + idiom);
      auto screen = open(shot.row(), shot.clerigos ? clerigos() : bolsa());
      ui::testing::pump();
      auto shown = orvtest::textsOnScreen(*window_);
      EXPECT_THAT(shown, IsSupersetOf({"Rating",
                                       shot.clerigos ? "Torre dos Clérigos" : "Palácio da Bolsa"}));
      EXPECT_THAT(shown, IsSupersetOf(shot.shows));
      snapshot("rating-detail-" + std::string(shot.name) + "-" + idiom + ".png");
      if (std::string(shot.name) == "followed") {
        ASSERT_TRUE(select(*screen, 1, 2));
        ui::testing::pump();
        EXPECT_THAT(orvtest::textsOnScreen(*window_), Contains("You have agreed"));
        snapshot("rating-detail-followed-agreed-" + idiom + ".png");
        ASSERT_TRUE(select(*screen, 1, 2));
      }
    }
  }
}

}  // namespace
