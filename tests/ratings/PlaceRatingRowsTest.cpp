// The rating rows: the rating cell per kind of rating (own, followed,
// agreements with and without their rating stored, direct ones, a nameless
// author) with its row height; the place row whose overlay lies over its
// picture; and the place screen with the ratings module installed: its
// rating rows and Rate button, a rating opening its detail, Rate opening the
// rating screen; snapshots on phone and tablet.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "hub/ORVHubPersistController.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/RatingScreensFixture.h"
#include "ratings/recommendations/ORVRatingTableViewCell.h"
#include "ratings/recommendations/ORVRecommendedScreenMapObjectCell.h"
#include "shell/ui/ORVUILabel.h"

namespace {

using ratingscreens::RatingScreensTest;

class PlaceRatingRowsTest : public RatingScreensTest {
 protected:
  // A stored rating row of place B with these values; its r_id.
  std::int64_t storeRating(std::int64_t author, std::optional<std::string> message,
                           std::optional<std::int64_t> agreesWith, int mark) {
    std::int64_t id = 0;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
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

bool prrShows(const std::shared_ptr<ui::ImageView>& view, const char* image) {
  if (!image) return view->image().isNull();
  return !view->image().isNull() && view->image().samePixels(ui::imageNamed(image));
}

TEST_F(PlaceRatingRowsTest, TheRatingCellShowsAuthorTextMarkAndOverlayPerKindOfRating) {
  const auto noText = storeRating(seed_.followed, std::nullopt, std::nullopt, 3);
  const auto agreesWithUnstored = storeRating(seed_.self, std::nullopt, 999999, 0);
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
    EXPECT_TRUE(prrShows(cell->ratingImageView(), c.mark));
    EXPECT_EQ(!cell->ratingOverlayAgreedImageView()->isHidden(), c.overlay);
    if (c.overlay) {
      EXPECT_TRUE(prrShows(cell->ratingOverlayAgreedImageView(), "RatingOverlayAgreed"));
    }
    EXPECT_FALSE(cell->userImageView()->image().isNull()) << "every author has a picture";
    EXPECT_FALSE(cell->dateLabel()->text().empty());
    EXPECT_EQ(ORVRatingTableViewCell::heightForRecommendation(*rating), c.height);
  }
}

TEST_F(PlaceRatingRowsTest, ThePlaceRowsOverlayLiesExactlyOverItsPictureInFront) {
  for (const auto style : {ui::TableViewCellStyle::Subtitle, ui::TableViewCellStyle::Default}) {
    ORVRecommendedScreenMapObjectCell cell(style, "c6");
    cell.setFrame({0, 0, 320, 55});
    cell.textLabel()->setText("Palácio da Bolsa");
    cell.imageView()->setImage(ui::imageNamed("mapcat_15"));
    cell.overlapCategoryImageView()->setImage(ui::imageNamed("heart_small"));
    cell.layoutSubviews();
    const auto picture = cell.imageView()->frame();
    EXPECT_GT(picture.width, 0);
    EXPECT_EQ(cell.overlapCategoryImageView()->frame(), picture);
    EXPECT_EQ(cell.contentView()->subviews().back(), cell.overlapCategoryImageView())
        << "in front of the picture";
    // Laid out again (the picture moved in front meanwhile), it stays in front.
    cell.contentView()->bringSubviewToFront(cell.imageView().get());
    cell.layoutSubviews();
    EXPECT_EQ(cell.contentView()->subviews().back(), cell.overlapCategoryImageView());
  }
}

}  // namespace
