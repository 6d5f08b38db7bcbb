// The rating rows: the rating cell per kind of rating (own, followed,
// agreements with and without their rating stored, direct ones, a nameless
// author) with its row height; the place row whose overlay lies over its
// picture; and the place screen with the ratings module installed: its
// rating rows and Rate button, a rating opening its detail, Rate opening the
// rating screen; snapshots on phone and tablet.
#include <memory>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hub/ORVHubPersistController.h"
#include "menu/usage/ORVDataCollectionRecommendation.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "placedetail/ORVPinUploadImageAndRateTableViewCell.h"
#include "places/ORVPublicMapObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/RatingScreensFixture.h"
#include "ratings/recommendations/ORVPlaceRatingScreens.h"
#include "ratings/recommendations/ORVRatingTableViewCell.h"
#include "ratings/recommendations/ORVRecommendationDetailTableViewController.h"
#include "ratings/recommendations/ORVRecommendedScreenMapObjectCell.h"
#include "ratings/recommendations/ORVWriteRecommendationViewController.h"
#include "shell/ui/ORVUILabel.h"
#include "support/ScreenTexts.h"

namespace {

using ::testing::IsSupersetOf;

using ratingscreens::RatingScreensTest;

// Checks how ratings appear on a place: first the rating cell and the place row on their own, then
// the whole place screen with the ratings module's views plugged in. A screen test calls
// installRatingViews() before openPlace(), because the services decide whether the screen has
// rating rows and a working Rate button. rowCell() then brings a row into view and returns its
// cell, and the usage records the screen stores gather in usageRecords_. storeRating() adds rows
// for the kinds of rating the seeded store lacks.
class PlaceRatingRowsTest : public RatingScreensTest {
 protected:
  // The place screen's services with the ratings module's views (or none),
  // usage records kept here.
  void installRatingViews(bool installed) {
    // Starts from empty services and installs them as a whole, so a call with false also takes
    // away the views an earlier call installed.
    ORVMapEntryServices services;
    if (installed) services.ratings = std::make_shared<ORVPlaceRatingScreens>();
    services.storeRecommendationRecord =
        [this](const std::shared_ptr<ORVDataCollectionRecommendation>& record) {
          usageRecords_.push_back(record);
        };
    ORVMapEntryServices::install(services);
  }
  // The place screen of `place`, pushed above a root screen.
  std::shared_ptr<ORVMapEntryViewController> openPlace(
      const std::shared_ptr<ORVPublicMapObject>& place) {
    // The empty weak pointer opens the screen without a map scroll view behind it.
    auto screen = std::make_shared<ORVMapEntryViewController>(
        ORVMapEntryViewController::kNibName, place, std::weak_ptr<ORVMapTiledScrollView>{});
    push(screen);
    return screen;
  }
  // The cell of a row, scrolled into view.
  static std::shared_ptr<ui::TableViewCell> rowCell(ORVMapEntryViewController& screen,
                                                    std::int64_t section, int row) {
    auto table = screen.tableView();
    const ui::IndexPath path{static_cast<int>(section), row};
    // Scrolling comes first, without animation, and the pump lets the table lay out its rows
    // before the cell is asked for. Callers still check the result for null.
    table->scrollToRowAtIndexPathAtScrollPositionAnimated(path, ui::TableViewScrollPosition::Middle,
                                                          false);
    ui::testing::pump();
    return table->cellForRowAtIndexPath(path);
  }

  std::vector<std::shared_ptr<ORVDataCollectionRecommendation>> usageRecords_;

  // A stored rating row of place B with these values; its r_id.
  std::int64_t storeRating(std::int64_t author, std::optional<std::string> message,
                           std::optional<std::int64_t> agreesWith, int mark) {
    // The block fills `id` through a reference, so the return value relies on inDatabase having
    // run the block by the time it returns.
    std::int64_t id = 0;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      // A missing message or agreed rating is stored as SQL null, not as an empty text or 0. Both
      // date columns get a fixed time, so the rows are the same on each run.
      EXPECT_TRUE(db.update(
          "insert into Recommendation (hub_id, r_orvane_id, mapobj_id, author_id, date, message, "
          "rating, price, directRecommendation, recommendationID, persistState, lastUpdated) "
          "values (null, ?, ?, ?, 1700000000, ?, ?, 0, 0, ?, 0, 1700000000)",
          {seed_.placeBOrvane, seed_.placeB, author,
           message ? base::SqlValue(*message) : base::SqlValue(nullptr), mark,
           agreesWith ? base::SqlValue(*agreesWith) : base::SqlValue(nullptr)}));
      id = db.lastInsertRowId();
    });
    return id;
  }
};

// A null `image` demands that the view has no picture at all. Otherwise the pixels are compared,
// so another copy of the same image passes too.
bool prrShows(const std::shared_ptr<ui::ImageView>& view, const char* image) {
  if (!image) return view->image().isNull();
  return !view->image().isNull() && view->image().samePixels(ui::imageNamed(image));
}

TEST_F(PlaceRatingRowsTest, TheRatingCellShowsAuthorTextMarkAndOverlayPerKindOfRating) {
  // Two kinds the seed does not supply: a followed author's rating without text, whose mark 3 must
  // show as "smiley_bad_med", and an own agreement.
  const auto noText = storeRating(seed_.followed, std::nullopt, std::nullopt, 3);
  // 999999 is meant to match no stored rating, so the cell has no text or mark to borrow.
  const auto agreesWithUnstored = storeRating(seed_.self, std::nullopt, 999999, 0);
  // The height follows the text shown: 62 with a text, 55 without. The agreement whose rating is
  // not stored has an empty text and so gets 55, although its overlay is visible.
  const struct {
    const char* name;
    std::int64_t row;
    const char* author;
    const char* text;
    const char* mark;  // null: no icon
    bool overlay;
    double height;
  } cases[] = {
      {"own rating", seed_.ownA, "Me", "\u201CThe hall of nations is a must\u201D", "heart_med",
       false, 62},
      {"followed author", seed_.followedA, "Fiona Followed", "\u201CBook the tour ahead\u201D",
       "smiley_like_med", false, 62},
      {"without text", noText, "Fiona Followed", "", "smiley_bad_med", false, 55},
      // An agreement shows the agreed rating's text and mark under the overlay.
      {"own agreement", seed_.ownAgreesFollowedB, "Me", "\u201CBest view of Porto\u201D",
       "heart_med", true, 62},
      {"followed user's agreement", seed_.followedAgreesOwnA, "Fiona Followed",
       "\u201CThe hall of nations is a must\u201D", "heart_med", true, 62},
      // Its agreed rating not stored: nothing to show but the agreement.
      {"agreement without its rating", agreesWithUnstored, "Me", "", nullptr, true, 55},
      // Direct ratings show their own text, no recipient, no overlay.
      {"own direct rating", extra_.ownDirectA, "Me", "\u201CDo not miss the Arab Room\u201D",
       "heart_med", false, 62},
      {"direct rating received", extra_.directReceivedB, "Duarte Direct",
       "\u201CGo up before ten, it is quieter\u201D", "smiley_like_med", false, 62},
      {"nameless author", extra_.anonymousB, "Anonymous user", "\u201CLong queue at noon\u201D",
       "smiley_ok_med", false, 62},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The call is qualified because the new variable hides the fixture's method of the same name,
    // here and in the rest of the loop body.
    auto rating = RatingScreensTest::rating(c.row);
    ASSERT_TRUE(rating);
    auto cell = ORVRatingTableViewCell::fromNib();
    ASSERT_TRUE(cell);
    // A reused cell keeps nothing of the rating it showed before.
    cell->configureWithRecommendation(*RatingScreensTest::rating(seed_.followedB));
    cell->configureWithRecommendation(*rating);
    EXPECT_EQ(cell->reuseIdentifier(), "c5");
    EXPECT_EQ(cell->userNameLabel()->text(), c.author);
    EXPECT_EQ(cell->ratingTextLabel()->text(), c.text);
    // For the agreement without its rating the mark is null, which means the icon must be gone and
    // not left over from the rating configured just before.
    EXPECT_TRUE(prrShows(cell->ratingImageView(), c.mark));
    EXPECT_EQ(!cell->ratingOverlayAgreedImageView()->isHidden(), c.overlay);
    if (c.overlay) {
      EXPECT_TRUE(prrShows(cell->ratingOverlayAgreedImageView(), "RatingOverlayAgreed"));
    }
    EXPECT_FALSE(cell->userImageView()->image().isNull()) << "every author has a picture";
    EXPECT_FALSE(cell->dateLabel()->text().empty());
    // The height is asked of the class with the rating alone; no configured cell is needed for it.
    EXPECT_EQ(ORVRatingTableViewCell::heightForRecommendation(*rating), c.height);
  }
}

TEST_F(PlaceRatingRowsTest, ThePlaceRowsOverlayLiesExactlyOverItsPictureInFront) {
  // Both styles are tried, since the overlay has to follow the picture wherever the style's own
  // layout puts it.
  for (const auto style : {ui::TableViewCellStyle::Subtitle, ui::TableViewCellStyle::Default}) {
    ORVRecommendedScreenMapObjectCell cell(style, "c6");
    // The cell is in no table or window, so the test gives it a frame and calls layoutSubviews()
    // itself.
    cell.setFrame({0, 0, 320, 55});
    cell.textLabel()->setText("Palácio da Bolsa");
    cell.imageView()->setImage(ui::imageNamed("mapcat_15"));
    cell.overlapCategoryImageView()->setImage(ui::imageNamed("heart_small"));
    cell.layoutSubviews();
    const auto picture = cell.imageView()->frame();
    // Without this check two empty frames would compare equal and the next line would prove
    // nothing.
    EXPECT_GT(picture.width, 0);
    EXPECT_EQ(cell.overlapCategoryImageView()->frame(), picture);
    // Subviews are ordered from back to front, so the last one is drawn on top.
    EXPECT_EQ(cell.contentView()->subviews().back(), cell.overlapCategoryImageView())
        << "in front of the picture";
    // Laid out again (the picture moved in front meanwhile), it stays in front.
    cell.contentView()->bringSubviewToFront(cell.imageView().get());
    cell.layoutSubviews();
    EXPECT_EQ(cell.contentView()->subviews().back(), cell.overlapCategoryImageView());
  }
}

TEST_F(PlaceRatingRowsTest, ThePlaceScreenShowsRatingRowsAndRateOnlyWithTheRatingViews) {
  // The pass without the views comes first; the second pass installs new services and opens a new
  // screen, as the services must be in place before the screen is built.
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "installed" : "not installed");
    installRatingViews(installed);
    const auto place = bolsa();
    auto screen = openPlace(place);
    // A section number below 0 means that the screen does not have that section. The row with the
    // Rate button must be there in both passes, the rating rows in the second only.
    ASSERT_GE(screen->pinRateAndPhotoUploadSection(), 0);
    // The cast gives null both for a missing cell and for one of another class, so the assert
    // below covers both.
    auto pinRow = std::dynamic_pointer_cast<ORVPinUploadImageAndRateTableViewCell>(
        rowCell(*screen, screen->pinRateAndPhotoUploadSection(), 0));
    ASSERT_TRUE(pinRow);
    // Without the rating views the button is still shown but disabled.
    EXPECT_EQ(pinRow->rateButton()->isEnabled(), installed);
    if (!installed) {
      EXPECT_LT(screen->showRecommendationsSection(), 0) << "no rating rows";
      continue;
    }
    const auto section = screen->showRecommendationsSection();
    ASSERT_GE(section, 0);
    // At least two ratings are needed, the own one and the followed user's, which are looked for
    // below.
    const auto& ratings = screen->mapObject()->recommendations();
    ASSERT_TRUE(ratings);
    ASSERT_GE(ratings->size(), 2u);
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(static_cast<int>(section)),
              static_cast<int>(ratings->size()));
    // The rows are recognised by their id, so the test does not depend on their order. The flags
    // make sure that both ratings were really met; otherwise the text checks inside the ifs could
    // be passed over unnoticed.
    bool sawOwn = false, sawFollowed = false;
    for (int row = 0; row < static_cast<int>(ratings->size()); ++row) {
      SCOPED_TRACE(row);
      auto cell = std::dynamic_pointer_cast<ORVRatingTableViewCell>(rowCell(*screen, section, row));
      ASSERT_TRUE(cell);
      const auto rating = std::dynamic_pointer_cast<ORVHubRatingRecord>((*ratings)[row]);
      ASSERT_TRUE(rating);
      // The table gets its heights from the screen, which must agree with what the cell class
      // works out for the same rating.
      EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(*table, {static_cast<int>(section), row}),
                ORVRatingTableViewCell::heightForRecommendation(*rating));
      if (rating->id() == seed_.ownA) {
        sawOwn = true;
        EXPECT_EQ(cell->userNameLabel()->text(), "Me");
        EXPECT_EQ(cell->ratingTextLabel()->text(), "\u201CThe hall of nations is a must\u201D");
      }
      if (rating->id() == seed_.followedA) {
        sawFollowed = true;
        EXPECT_EQ(cell->userNameLabel()->text(), "Fiona Followed");
      }
    }
    EXPECT_TRUE(sawOwn && sawFollowed);
    // Each row shown says whether its author is followed.
    const auto shown = eventsNamed("on_screen: user review");
    ASSERT_FALSE(shown.empty());
    // One event with a true value is enough. An event without the property counts as false, so it
    // cannot make the check pass.
    bool followedSeen = false;
    for (const auto& e : shown) {
      followedSeen = followedSeen || e.properties.value("Orvane following author", false);
    }
    EXPECT_TRUE(followedSeen);
  }
}

TEST_F(PlaceRatingRowsTest, ARatingOpensItsDetailAndRateOpensTheRatingScreen) {
  installRatingViews(true);
  const auto place = bolsa();
  auto screen = openPlace(place);
  const auto section = screen->showRecommendationsSection();
  ASSERT_GE(section, 0);
  const auto& ratings = screen->mapObject()->recommendations();
  ASSERT_TRUE(ratings);
  for (int row = 0; row < static_cast<int>(ratings->size()); ++row) {
    const auto rating = std::dynamic_pointer_cast<ORVHubRatingRecord>((*ratings)[row]);
    ASSERT_TRUE(rating);
    SCOPED_TRACE(rating->description());
    // Emptied before each selection, so the single record expected below belongs to this row.
    usageRecords_.clear();
    // Called for its scrolling as much as for the cell: the row has to be in view before it is
    // selected.
    ASSERT_TRUE(rowCell(*screen, section, row));
    ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {static_cast<int>(section), row}));
    settle();
    auto detail = std::dynamic_pointer_cast<ORVRecommendationDetailTableViewController>(top());
    ASSERT_TRUE(detail) << "the detail is pushed";
    // Compares pointers: the detail must work on the very record the place lists, not on an equal
    // one.
    EXPECT_EQ(detail->recommendation(), rating);
    EXPECT_EQ(detail->mapEntry(), screen->mapEntry()) << "the place the screen shows";
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
    // The usage record tells a followed author's rating from the others.
    ASSERT_EQ(usageRecords_.size(), 1u);
    // Type 1 stands for a followed author and 2 for everyone else, the user's own ratings
    // included. The list holds both kinds, as the own and the followed rating of this place are in
    // it.
    const bool followed = rating->authorID() == seed_.followed;
    EXPECT_EQ(usageRecords_.front()->type(), followed ? 1 : 2);
    // The detail is popped without animation and the place screen must be on top again before the
    // next row is selected.
    nav_->popViewControllerAnimated(false);
    settle();
    ASSERT_EQ(top(), screen);
  }

  auto pinRow = std::dynamic_pointer_cast<ORVPinUploadImageAndRateTableViewCell>(
      rowCell(*screen, screen->pinRateAndPhotoUploadSection(), 0));
  ASSERT_TRUE(pinRow);
  // The rating rows were scrolled through above, so rowCell() has brought the Rate row back into
  // view before the tap.
  ASSERT_TRUE(ui::testing::tap(*pinRow->rateButton()));
  settle();
  auto write = std::dynamic_pointer_cast<ORVWriteRecommendationViewController>(top());
  ASSERT_TRUE(write) << "Rate opens the rating screen";
  // The rating screen shares the place object with the place screen, and the local id confirms
  // that it is the seeded place A.
  EXPECT_EQ(write->mapObject(), screen->mapObject());
  EXPECT_EQ(write->mapObject()->localMapObjectId(), seed_.placeA);
  // Opened from here, the rating screen has no such delegate set.
  EXPECT_FALSE(write->writeRecFromWikiDelegate());
}

TEST_F(PlaceRatingRowsTest, SnapshotsOfThePlaceScreensRatingRows) {
  installRatingViews(true);
  for (const bool tablet : {false, true}) {
    // The idiom is set before the screen is created, so that the screen is built for it from the
    // start.
    useIdiom(tablet);
    const auto place = clerigos();
    auto screen = openPlace(place);
    const auto section = screen->showRecommendationsSection();
    ASSERT_GE(section, 0);
    // The first rating goes to the top of the table, so that the expected texts are in view and
    // both snapshots start at the same row.
    screen->tableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(
        {static_cast<int>(section), 0}, ui::TableViewScrollPosition::Top, false);
    ui::testing::pump();
    // The ratings of the Clérigos tower from the top: authors with their quoted texts.
    EXPECT_THAT(orvtest::textsOnScreen(*window_),
                IsSupersetOf({"Anonymous user", "\u201CLong queue at noon\u201D", "Duarte Direct",
                              "\u201CGo up before ten, it is quieter\u201D", "Me",
                              "\u201CBest view of Porto\u201D"}));
    // Each idiom writes its own file, so the second pass does not replace the first one's picture.
    snapshot(std::string("place-rating-rows-") + (tablet ? "tablet" : "phone") + ".png");
  }
}

}  // namespace
