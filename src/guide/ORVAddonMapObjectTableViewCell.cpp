/*
 * Lays out and paints a hotel row of the guide. The cell holds the values and the real subviews
 * (photo, details button, rating and price labels), while a content view beneath them paints the
 * remaining texts and icons straight from the cell's fields. Rating and note are stacked from 139
 * points down, each taking part only when its field asks for it. The content view keeps no copy of
 * the values, so after changing them it has to be redrawn for the change to show.
 */
#include "guide/ORVAddonMapObjectTableViewCell.h"

#include <cmath>
#include <string>
#include <vector>

#include "guide/ORVMapObjectTableViewCell.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ResizableImage.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

gfx::TextStyle textStyle(gfx::UIFont font, gfx::LineBreakMode lineBreak, int maxLines,
                         gfx::TextAlignment alignment = gfx::TextAlignment::Left) {
  gfx::TextStyle s;
  s.font = font;
  s.lineBreak = lineBreak;
  s.maxLines = maxLines;
  s.alignment = alignment;
  return s;
}

// Draws at the image's own size; an image that could not be found is skipped.
void drawImageAt(gfx::GraphicsContext& context, const ui::Image& image, double x, double y) {
  if (image.isNull()) return;
  context.drawImage(image, ui::Rect(x, y, image.size().width, image.size().height));
}

// The separator line, its first 60 points kept, the rest stretched.
void drawLine(gfx::GraphicsContext& context, const ui::Rect& rect) {
  const ui::Image line = ui::imageNamed("horizontalLine");
  if (line.isNull()) return;
  ui::drawResizableImage(context, line, ui::EdgeInsets{0, 60, 0, 0}, rect);
}

}  // namespace

ORVAddonMapObjectTableViewCell::ORVAddonMapObjectTableViewCell(std::string reuseIdentifier,
                                                               double width)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
  setFrame(ui::Rect(0, 0, width, 44));
  const double W = width;
  // The view gets a plain pointer back to this cell and reads it on each draw, so it must not be
  // drawn after the cell is gone.
  cellContentView_ = std::make_shared<ORVAddonMapObjectTableViewCellContentView>(frame(), this);
  cellContentView_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth |
                                        ui::kAutoresizingFlexibleHeight);
  // The drawing is laid out from the width, so a resize has to repaint it rather than stretch the
  // old picture.
  cellContentView_->setContentMode(ui::ContentMode::Redraw);
  // Added first so that it lies under the photo, the button and the labels, which would otherwise
  // be covered by its opaque background.
  contentView()->addSubview(cellContentView_);

  // Clear, so the placeholder painted underneath at this same frame shows until a photo is set.
  hotelImageView_ = std::make_shared<ui::ImageView>(ui::Rect(9, 35, 77, 77));
  hotelImageView_->setBackgroundColor(ui::Color::clear());
  contentView()->addSubview(hotelImageView_);

  detailsButton_ = std::make_shared<ui::Button>(ui::Rect(W - 59, 82, 49, 31));
  detailsButton_->setBackgroundImageForState(ui::imageNamed("ToMapIcon"), ui::kControlStateNormal);
  detailsButton_->addTargetActionForControlEvents(
      ui::makeAction("tappedDetailButton:", [this](ui::Object*) { tappedDetailButton(); }),
      ui::kControlEventTouchUpInside);
  contentView()->addSubview(detailsButton_);

  // Sits over the review flag that drawRect() paints at the right edge, at the same top and
  // height; the text ends 5 points before the edge.
  hotelRatingLabel_ = std::make_shared<ui::Label>(ui::Rect(W - 148, 35, 143, 31));
  hotelRatingLabel_->setTextColor(ui::Color::white(1));
  hotelRatingLabel_->setTextAlignment(ui::TextAlignment::Right);
  hotelRatingLabel_->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  setupLabelStyle(*hotelRatingLabel_);
  contentView()->addSubview(hotelRatingLabel_);

  priceFromLabel_ = std::make_shared<ui::Label>(ui::Rect(95, 34, 65, 40));
  priceFromLabel_->setTextColor(ui::Color::rgb(0, 0, 0));
  priceFromLabel_->setNumberOfLines(2);
  setupLabelStyle(*priceFromLabel_);
  contentView()->addSubview(priceFromLabel_);
}

ORVAddonMapObjectTableViewCell::~ORVAddonMapObjectTableViewCell() = default;

// Long texts first shrink, down to half of 14 points, and are cut at the tail only after that.
void ORVAddonMapObjectTableViewCell::setupLabelStyle(ui::Label& label) {
  label.setBackgroundColor(ui::Color::clear());
  label.setFont(ui::Font::boldSystem(14));
  label.setAdjustsFontSizeToFitWidth(true);
  label.setMinimumScaleFactor(0.5);
  label.setLineBreakMode(ui::LineBreakMode::TruncateTail);
}

// The opaque content view would hide the cell's own background, so it has to be given the same
// colour.
void ORVAddonMapObjectTableViewCell::setBackgroundColor(std::optional<ui::Color> color) {
  if (cellContentView_) cellContentView_->setBackgroundColor(color);
  ui::TableViewCell::setBackgroundColor(color);
}

// Drops the previous hotel's photo, so a reused row shows the placeholder and not the wrong
// picture while the new one is awaited.
void ORVAddonMapObjectTableViewCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
  hotelImageView_->setImage(ui::Image());
}

void ORVAddonMapObjectTableViewCell::setHighlightedAnimated(bool highlighted, bool animated) {
  ui::TableViewCell::setHighlightedAnimated(highlighted, animated);
  // Reset after the base call, so that the button does not stay lit along with the row.
  if (rightSidedButton_) rightSidedButton_->setHighlighted(false);
}

void ORVAddonMapObjectTableViewCell::setSelectedAnimated(bool selected, bool animated) {
  ui::TableViewCell::setSelectedAnimated(selected, animated);
  if (rightSidedButton_) {
    rightSidedButton_->setHighlighted(false);
    rightSidedButton_->setSelected(false);
  }
}

// The button's tag is passed on as the row's index, so whoever fills the cell has to keep it
// current. When the listener is gone the tap does nothing.
void ORVAddonMapObjectTableViewCell::tappedDetailButton() {
  if (const auto listener = delegate.lock()) {
    listener->addonMapObjectTableViewCellDetailsButtonTappedAtIndex(*this, detailsButton_->tag());
  }
}

ORVAddonMapObjectTableViewCellContentView::ORVAddonMapObjectTableViewCellContentView(
    const ui::Rect& frame, ORVAddonMapObjectTableViewCell* cell)
    : ui::View(frame), cell_(cell) {
  setOpaque(true);
  setBackgroundColor(ui::Color::rgb(1, 0, 0));
}

// Needs a repaint because drawRect() leaves out the distance icon while highlighted.
void ORVAddonMapObjectTableViewCellContentView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

// Follows the conditions and order of drawRect(); a text added or made conditional there has to be
// changed here too. The texts of the label subviews are not included.
std::vector<std::string> ORVAddonMapObjectTableViewCellContentView::drawnTexts() const {
  const ORVAddonMapObjectTableViewCell& cell = *cell_;
  std::vector<std::string> texts{cell.title, cell.type, cell.locationDescription};
  if (cell.distance) texts.push_back(*cell.distance);
  if (cell.showsOneRating) texts.push_back(cell.ratingText);
  if (cell.noteText) texts.push_back(*cell.noteText);
  return texts;
}

void ORVAddonMapObjectTableViewCellContentView::drawRect(gfx::GraphicsContext& context,
                                                         const ui::Rect& rect) {
  const ORVAddonMapObjectTableViewCell& cell = *cell_;
  const double W = rect.width;
  const auto& button = cell.rightSidedButton();
  // The right margin is wider when the side button is visible. For a width of 320, w is 253
  // without the button and 213 with it, so texts starting at 57 end at 310 or 270.
  const double B = !button || button->isHidden() ? 10 : 50;
  const double w = W - 57 - B;
  const gfx::UIFont small = gfx::UIFont::system(13);
  const gfx::UIFont bold = gfx::UIFont::boldSystem(14);

  context.setFillColor(ui::Color::rgb(0, 0, 0));
  context.drawText(cell.title, ui::Rect(9, 7, W - 10, 22),
                   textStyle(gfx::UIFont::system(18), gfx::LineBreakMode::TruncateTail, 1));
  const ui::Image placeholder = ui::imageNamed("PlaceHolderAlphaCorners");
  if (!placeholder.isNull()) context.drawImage(placeholder, cell.hotelImageView()->frame());
  // A score of 8 gives the green flag, 7 the grey one and 0 none.
  if (cell.reviewScore > 0) {
    const ui::Image flag = ui::imageNamed(cell.reviewScore >= 8 ? "FlagGreen" : "FlagGrey");
    if (!flag.isNull()) context.drawImage(flag, ui::Rect(frame().width - 158, 35, 158, 31));
  }

  context.setFillColor(ui::Color::white(0.5));
  context.drawText(cell.type, ui::Rect(95, 80, 200, 16),
                   textStyle(small, gfx::LineBreakMode::TruncateTail, 1));
  if (cell.hotelStarRating > 0) {
    const ui::Image star = ui::imageNamed("HotelRatingStarFull.png");
    // The type is measured in the font it was drawn with, so the stars follow it directly. A type
    // 40 points wide puts them at 137, 153, 169 and so on.
    const double typeWidth =
        gfx::measureText(cell.type, textStyle(small, gfx::LineBreakMode::Clip, 1)).width;
    double x = 95 + typeWidth + 2;
    for (int k = 0; k < cell.hotelStarRating; ++k, x += 16) drawImageAt(context, star, x, 78);
  }
  context.drawText(cell.locationDescription, ui::Rect(95, 98, 150, 44),
                   textStyle(small, gfx::LineBreakMode::TruncateTail, 0));
  if (cell.distance) {
    if (!highlighted_) drawImageAt(context, ui::imageNamed("distanceCell"), 14, 121);
    // Cut at the head, so a distance too long for its 39 points keeps its end.
    context.drawText(*cell.distance, ui::Rect(9, 123, 39, 16),
                     textStyle(gfx::UIFont::system(10), gfx::LineBreakMode::TruncateHead, 1,
                               gfx::TextAlignment::Right));
  }
  // Drawn as the place row's indicator: full size, turned about its middle.
  if (!cell.directionImage.isNull()) {
    // An angle of exactly -1 selects the dot, which has its own position.
    const bool dot = cell.directionAngle == -1;
    ORVDrawDirectionImage(context, cell.directionImage, cell.directionAngle,
                          dot ? ui::Point(4, 127) : ui::Point(2, 124));
  }

  // The top of the next block: it stays at 139 without a rating and becomes 164 after a one-line
  // rating or 179 after a longer one.
  double y = 139;
  // Font and width must match those used for drawing below, or the count picks the wrong box. The
  // height of 1000 leaves room to count lines beyond the second.
  const auto lines = [&](const std::string& text) {
    return ORVUserInterfaceUtil::calcNumberOfLinesForFontConstrainedToSizeLineBreakMode(
        text, ui::Font::boldSystem(14), ui::Size(w, 1000), ui::LineBreakMode::WordWrap);
  };
  if (cell.showsOneRating) {
    drawLine(context, ui::Rect(0, 139, W - B - 29, 1));
    drawImageAt(context, cell.ratingImage, 37, 146);
    // Three or more lines also get the 32-point box, so the rest is truncated.
    if (lines(cell.ratingText) >= 2) {
      context.drawText(cell.ratingText, ui::Rect(57, 144, w, 32),
                       textStyle(bold, gfx::LineBreakMode::TruncateTail, 0));
      y = 179;
    } else {
      context.drawText(cell.ratingText, ui::Rect(57, 144, w, 18),
                       textStyle(bold, gfx::LineBreakMode::TruncateTail, 1));
      y = 164;
    }
  }
  if (cell.noteText) {
    // The note hangs from y, so it moves up to 139 when there is no rating.
    drawLine(context, ui::Rect(0, y, W - B - 29, 1));
    drawImageAt(context, ui::imageNamed("noteInMapObjectCellIcon"), 33, y + 5);
    // A longer note ends at y + 37 and a one-line note at y + 23. Under a two-line rating that is
    // 216 or 202, and the row has to be at least that high to show it whole.
    if (lines(*cell.noteText) >= 2) {
      context.drawText(*cell.noteText, ui::Rect(57, y + 5, w, 32),
                       textStyle(bold, gfx::LineBreakMode::TruncateTail, 0));
    } else {
      context.drawText(*cell.noteText, ui::Rect(57, y + 5, w, 18),
                       textStyle(bold, gfx::LineBreakMode::TruncateTail, 1));
    }
  }
}
