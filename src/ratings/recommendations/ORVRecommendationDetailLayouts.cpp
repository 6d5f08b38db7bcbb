/*
 * Builds the rating detail screen's table and cells in code and registers the builder under the
 * screen's nib name. Small helpers make a sized cell, a label, an author row and a one-label cell;
 * the builder combines them, collects the views in the screen's outlet struct and hands that over
 * when the owner is a detail screen. Registration has to come before the screen's view is loaded
 * by that name. Texts, user pictures and the final frames in the text row are left to the screen,
 * which also decides which cells appear.
 */
#include "ratings/recommendations/ORVRecommendationDetailLayouts.h"

#include <memory>
#include <vector>

#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "ratings/recommendations/ORVRecommendationDetailTableViewController.h"

namespace {

using DetailObjects = std::vector<std::shared_ptr<ui::Object>>;
using DetailScreen = ORVRecommendationDetailTableViewController;

// The picture ends at 8 + 37 = 45, so the name at 55 starts 10 points to its right. Change the
// side or either x and the gap changes with it.
constexpr double kDetailAvatarSide = 37;
constexpr double kDetailAvatarX = 8;
constexpr double kDetailNameX = 55;
constexpr double kDetailMarkSide = 30;

std::shared_ptr<ui::TableViewCell> detailCell(double width, double height) {
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  cell->setFrame({0, 0, width, height});
  // The content view gets the cell's size at once, because the subviews are placed and autoresized
  // relative to it.
  cell->contentView()->setFrame({0, 0, width, height});
  return cell;
}

std::shared_ptr<ui::Label> detailLabel(const ui::Rect& frame, const ui::Font& font,
                                       const ui::Color& colour) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(font);
  label->setTextColor(colour);
  // No background of its own, so the cell's colour shows through; styleAgreeRow later paints one
  // on the agree label.
  label->setBackgroundColor(std::nullopt);
  return label;
}

// An author row: the picture at the left, vertically centred, the name
// beside it. `badge` and `mark` receive the direct-rating badge over the
// picture's lower right corner and the mark's icon at the row's right end
// (the author row has them, the second author row does not).
struct DetailAuthorRow {
  std::shared_ptr<ui::TableViewCell> cell;
  std::shared_ptr<ui::ImageView> avatar;
  std::shared_ptr<ui::Label> name;
  std::shared_ptr<ui::ImageView> badge;
  std::shared_ptr<ui::ImageView> mark;
};

// Without withMark the returned badge and mark are null, so a caller must not use them for such a
// row.
DetailAuthorRow detailAuthorRow(double width, bool withMark) {
  constexpr double height = DetailScreen::kAuthorRowHeight;
  DetailAuthorRow row;
  row.cell = detailCell(width, height);
  auto content = row.cell->contentView();
  const double top = (height - kDetailAvatarSide) / 2;
  row.avatar = std::make_shared<ui::ImageView>(
      ui::Rect(kDetailAvatarX, top, kDetailAvatarSide, kDetailAvatarSide));
  row.avatar->setContentMode(ui::ContentMode::ScaleAspectFit);
  content->addSubview(row.avatar);
  // With a mark the name gives up 30 + 16 = 46 points: the icon, 8 points to the row's edge and 8
  // between icon and name. In a row 320 wide the name gets 320 - 55 - 46 = 219 points, without a
  // mark 320 - 55 - 8 = 257.
  const double markRoom = withMark ? kDetailMarkSide + 16 : 8;
  row.name = detailLabel({kDetailNameX, 8, width - kDetailNameX - markRoom, height - 16},
                         ui::Font::boldSystem(16), ui::Color::black());
  // The line may hold a list of recipients, so it can use two lines and shrink to 0.75 of its 16
  // points, that is 12, with the tail cut if it still does not fit.
  row.name->setNumberOfLines(2);
  row.name->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  row.name->setAdjustsFontSizeToFitWidth(true);
  row.name->setMinimumScaleFactor(0.75);
  row.name->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  content->addSubview(row.name);
  if (!withMark) return row;
  constexpr double badge = 18;
  // The badge starts at 8 + 37 - 18 + 4 = 31 and ends at 49: 4 points past the picture's right
  // edge and 6 short of the name. It hangs 4 points below the picture in the same way.
  row.badge =
      std::make_shared<ui::ImageView>(ui::Rect(kDetailAvatarX + kDetailAvatarSide - badge + 4,
                                               top + kDetailAvatarSide - badge + 4, badge, badge));
  row.badge->setImage(ui::imageNamed(ORVRecommendationDetailLayouts::kDirectOverlayImage));
  // Stays hidden until initView finds that the rating is a direct one.
  row.badge->setHidden(true);
  content->addSubview(row.badge);
  row.mark = std::make_shared<ui::ImageView>(ui::Rect(width - kDetailMarkSide - 8,
                                                      (height - kDetailMarkSide) / 2,
                                                      kDetailMarkSide, kDetailMarkSide));
  row.mark->setContentMode(ui::ContentMode::ScaleAspectFit);
  // The flexible left margin keeps the icon 8 points from the right edge when the row changes
  // width.
  row.mark->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  content->addSubview(row.mark);
  return row;
}

// A cell holding one centred label over its whole width.
std::shared_ptr<ui::TableViewCell> detailLabelCell(double width, std::shared_ptr<ui::Label>* out,
                                                   const ui::Font& font, const ui::Color& colour) {
  constexpr double height = DetailScreen::kActionRowHeight;
  auto cell = detailCell(width, height);
  auto label = detailLabel({0, 0, width, height}, font, colour);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  // The label is shared: the cell shows it, and the caller keeps it through out, which must not be
  // null, to change its text and colours later.
  cell->contentView()->addSubview(label);
  *out = label;
  return cell;
}

DetailObjects recommendationDetailLayout(ui::Object* owner) {
  auto table = std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(),
                                               ui::TableViewStyle::Grouped);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  // The cells are built for the full width of the screen; the autoresizing masks adapt the names,
  // marks and centred labels if the table ends up with another width.
  const double width = table->bounds().width;
  DetailScreen::Outlets o;

  auto author = detailAuthorRow(width, true);
  o.userDescriptionTableViewCell = author.cell;
  o.userAvatarImageView = author.avatar;
  o.userNameLabel = author.name;
  o.directRecommendationAvatarOverlayImageView = author.badge;
  o.recommendationRatingImageView = author.mark;

  auto secondary = detailAuthorRow(width, false);
  o.secondaryUserDescriptionTableViewCell = secondary.cell;
  o.secondaryUserAvatarImageView = secondary.avatar;
  o.secondaryUserNameLabel = secondary.name;

  // The text and its date; the screen sizes and places both.
  o.recommendationDescriptionTableViewCell = detailCell(width, DetailScreen::kEmptyTextRowHeight);
  o.recommendationDescriptionTableViewCell->setSelectionStyle(
      ui::TableViewCellSelectionStyle::None);
  // The text starts at 50 and leaves 10 points free at the right, hence width - 60. Its height is
  // 0 until updatePositionAndSizeOfUIComponents measures the text; that method uses the same
  // numbers, so change both together.
  o.recommendationTextLabel =
      detailLabel({50, 10, width - 60, 0}, ui::Font::system(16), ui::Color::white(0.15));
  o.recommendationTextLabel->setNumberOfLines(0);
  o.recommendationTextLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
  o.recommendationDateLabel =
      detailLabel({50, 10, 265, 20}, ui::Font::system(12), ui::Color::white(0.5));
  o.recommendationDescriptionTableViewCell->contentView()->addSubview(o.recommendationTextLabel);
  o.recommendationDescriptionTableViewCell->contentView()->addSubview(o.recommendationDateLabel);

  o.agreeRecommendationTableViewCell = detailLabelCell(
      width, &o.agreeRecommendationCellLabel, ui::Font::boldSystem(20), ui::Color::white(1));
  o.addRecommendationTableViewCell =
      detailLabelCell(width, &o.addRecommendationCellLabel, ui::Font::system(20),
                      DetailScreen::newRatingTextColor());
  o.reportAbuseTableViewCell =
      detailLabelCell(width, &o.reportAbuseCellLabel, ui::Font::system(20), ui::Color::white(0.5));
  o.agreeRecommendationTableViewCell->setAccessibilityIdentifier("ratingDetail.agree");
  o.recommendationDescriptionTableViewCell->setAccessibilityIdentifier("ratingDetail.text");
  o.deleteRecommendationTableViewCell =
      detailLabelCell(width, &o.deleteRecommendationCellLabel, ui::Font::system(20),
                      DetailScreen::deleteTextColor());

  // The list copies the pointers out of o, so it has to be built before o is moved from below;
  // afterwards they would be null.
  DetailObjects objects{table,
                        o.userDescriptionTableViewCell,
                        o.secondaryUserDescriptionTableViewCell,
                        o.recommendationDescriptionTableViewCell,
                        o.agreeRecommendationTableViewCell,
                        o.addRecommendationTableViewCell,
                        o.reportAbuseTableViewCell,
                        o.deleteRecommendationTableViewCell};
  // An owner that is null or of another type gets no outlets, only the returned objects.
  if (auto* screen = dynamic_cast<DetailScreen*>(owner)) screen->setOutlets(std::move(o));
  return objects;
}

}  // namespace

void ORVRecommendationDetailLayouts::registerLayouts() {
  // Only the builder's address is passed, so no views are made at this point.
  ui::Nib::registerNib(ORVRecommendationDetailTableViewController::kNibName,
                       &recommendationDetailLayout);
}

void ORVRecommendationDetailLayouts::registerLayoutsOnce() {
  if (!ui::Nib::exists(ORVRecommendationDetailTableViewController::kNibName)) registerLayouts();
}
