/*
 * Draws a place row by hand and reads its small search markup. The content view keeps a pointer
 * back to the row and reads the row's fields afresh in drawRect, so a changed field shows at the
 * next redraw. Title and type go through the markup scanner, which hands runs of text to
 * drawString; the runs of a line share an offset, fonts and colours that
 * highlightTextWithFontInRect sets up first. drawnTexts strips the tags with the same scanner, so
 * both read the markup alike.
 */
#include "guide/ORVMapObjectTableViewCell.h"

#include <cctype>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

// Calls `part(index, length, bold, emphasis)` for each run of `text` between
// its "<b>", "</b>", "<em>" and "</em>" tags, the tags left out, in order
// (runs may be empty).
template <typename Part>
void forEachMarkedPart(std::string_view text, const Part& part) {
  // The states are flags, not counters: in nested "<b><b>" the first "</b>" already ends the bold
  // run.
  struct Tag {
    std::string_view text;
    bool* flag;
    bool on;
  };
  bool bold = false;
  bool emphasis = false;
  const Tag tags[] = {{"<b>", &bold, true},
                      {"</b>", &bold, false},
                      {"<em>", &emphasis, true},
                      {"</em>", &emphasis, false}};
  std::size_t start = 0;
  // For "a<b>bc</b>" the calls are (0, 1, plain), (4, 2, bold) and, from the last line, the empty
  // run (10, 0, plain). A "<" that starts none of the four tags stays in its run as ordinary text.
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] != '<') continue;
    for (const Tag& tag : tags) {
      if (!containsString(text, i, tag.text)) continue;
      part(start, i - start, bold, emphasis);
      start = i + tag.text.size();
      *tag.flag = tag.on;
      // start is at least 3 here, so the subtraction cannot wrap; the loop's ++i then goes on at
      // the first character after the tag.
      i = start - 1;
      break;
    }
  }
  part(start, text.size() - start, bold, emphasis);
}

// The platform's standard grey.
ui::Color grey() {
  return ui::Color::white(0.5);
}

gfx::TextStyle style(double size, gfx::LineBreakMode lineBreak, gfx::TextAlignment alignment,
                     int maxLines) {
  gfx::TextStyle s;
  s.font = gfx::UIFont::system(size);
  s.lineBreak = lineBreak;
  s.alignment = alignment;
  s.maxLines = maxLines;
  s.baselineOffset = 1;
  return s;
}
// One line, truncated at the tail.
gfx::TextStyle oneLine() {
  return style(13, gfx::LineBreakMode::TruncateTail, gfx::TextAlignment::Left, 1);
}
// Wrapped at words.
gfx::TextStyle wrapped() {
  return style(13, gfx::LineBreakMode::WordWrap, gfx::TextAlignment::Natural, 0);
}
// The distance, truncated at the head and right-aligned.
gfx::TextStyle distanceStyle() {
  return style(10, gfx::LineBreakMode::TruncateHead, gfx::TextAlignment::Right, 1);
}

// Measures in the 13 point system font that oneLine() and wrapped() draw in; with another size
// here drawRect could choose the wrong one of the two.
int lineCount(const std::string& text, double width) {
  return ORVUserInterfaceUtil::calcNumberOfLinesForFontConstrainedToSizeLineBreakMode(
      text, ui::Font::system(13), ui::Size(width, 1000), ui::LineBreakMode::WordWrap);
}

void drawImageAt(gfx::GraphicsContext& context, const ui::Image& image, double x, double y) {
  if (image.isNull()) return;
  const ui::Size size = image.size();
  context.drawImage(image, ui::Rect(x, y, size.width, size.height));
}

}  // namespace

bool containsString(std::string_view text, std::size_t index, std::string_view tag) {
  for (std::size_t i = 0; i < tag.size(); ++i) {
    if (index + i >= text.size()) return false;
    const char c = text[index + i];
    const char t = tag[i];
    // The tag's character alone is raised, so a tag must be given in lower case. The cast is
    // needed because toupper is undefined for negative char values.
    if (c != t && c != static_cast<char>(std::toupper(static_cast<unsigned char>(t)))) return false;
  }
  return true;
}

void ORVDrawDirectionImage(gfx::GraphicsContext& context, const ui::Image& image, double angle,
                           ui::Point origin) {
  if (image.isNull()) return;
  const ui::Size size = image.size();
  // The turned image needs a box of its own size: 20 by 10 turned a quarter comes out as about 10
  // by 20, so its middle lies at origin plus (5, 10).
  const ui::Rect box = gfx::transformRect(ui::Rect(0, 0, size.width, size.height),
                                          gfx::AffineTransform::rotation(angle));
  context.saveGState();
  // Moves to the middle of the box first and turns second; the other way round the shift itself
  // would be turned.
  context.translateCTM(origin.x + box.width / 2, origin.y + box.height / 2);
  context.rotateCTM(angle);
  context.drawImage(image, ui::Rect(-size.width / 2, -size.height / 2, size.width, size.height));
  context.restoreGState();
}

// --- The row ---------------------------------------------------------------------

ORVMapObjectTableViewCell::ORVMapObjectTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
  rightSidedButton_ = std::make_shared<ui::Button>(ui::Rect(270, 0, 50, 69));
  rightSidedButton_->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin |
                                         ui::kAutoresizingFlexibleTopMargin |
                                         ui::kAutoresizingFlexibleBottomMargin);
  addSubview(rightSidedButton_);
  rightSidedButton_->setHidden(true);
  cellContentView_ = std::make_shared<ORVMapObjectTableViewCellContentView>(frame(), this);
  cellContentView_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth |
                                        ui::kAutoresizingFlexibleHeight);
  // The layout depends on the width, so a new size must draw the row again rather than stretch the
  // old picture.
  cellContentView_->setContentMode(ui::ContentMode::Redraw);
  contentView()->addSubview(cellContentView_);
}

ORVMapObjectTableViewCell::~ORVMapObjectTableViewCell() = default;

void ORVMapObjectTableViewCell::setBackgroundColor(std::optional<ui::Color> color) {
  // The content view is opaque and lies over the row, so it needs the same colour; the cell's
  // alone would stay hidden behind it.
  if (cellContentView_) cellContentView_->setBackgroundColor(color);
  ui::TableViewCell::setBackgroundColor(color);
}

void ORVMapObjectTableViewCell::setHighlightedAnimated(bool highlighted, bool animated) {
  ui::TableViewCell::setHighlightedAnimated(highlighted, animated);
  // Comes after the base call, so that a highlight handed on to the button is taken back.
  if (rightSidedButton_) rightSidedButton_->setHighlighted(false);
}

void ORVMapObjectTableViewCell::setSelectedAnimated(bool selected, bool animated) {
  ui::TableViewCell::setSelectedAnimated(selected, animated);
  if (rightSidedButton_) {
    rightSidedButton_->setHighlighted(false);
    rightSidedButton_->setSelected(false);
  }
}

// --- The drawing view -------------------------------------------------------------

ORVMapObjectTableViewCellContentView::ORVMapObjectTableViewCellContentView(
    const ui::Rect& frame, ORVMapObjectTableViewCell* cell)
    : ui::View(frame), cell_(cell) {
  setOpaque(true);
  setBackgroundColor(cell->backgroundColor());
}

void ORVMapObjectTableViewCellContentView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  // drawRect leaves out the distance icon while the row is highlighted, so the change needs a
  // redraw.
  setNeedsDisplay();
}

// The rating view must be set first: a rating set without it is stored but adds no stars later. A
// rating of 3.5 adds three stars, at x 0, 16 and 32, each 15 wide.
void ORVMapObjectTableViewCellContentView::setHotelStarRating(float rating) {
  hotelStarRating_ = rating;
  if (rating <= 0 || !hotelRatingView_) return;
  for (int i = 1; i <= 5 && i <= rating; ++i) {
    auto star = std::make_shared<ui::ImageView>(ui::Rect(16.0 * (i - 1), 0, 15, 15));
    star->setImage(ui::imageNamed("HotelRatingStarFull.png"));
    hotelRatingView_->addSubview(star);
  }
}

void ORVMapObjectTableViewCellContentView::drawRect(gfx::GraphicsContext& context,
                                                    const ui::Rect& rect) {
  const ORVMapObjectTableViewCell& cell = *cell_;
  // Takes the width of rect as the row's width. At 320 the text column is 320 - 57 - 10 = 253
  // wide, or 213 while the button shows.
  const double W = rect.width;
  const auto& button = cell.rightSidedButton();
  const double B = !button || button->isHidden() ? 10 : 50;
  const double w = W - 57 - B;
  // The plain texts below are drawn in this grey, so they come before the title and type, which
  // set fill colours of their own.
  context.setFillColor(grey());

  context.drawText(cell.locationDescription, ui::Rect(57, 45, w, 14), oneLine());

  // The top of the note block: 68 directly under the location, 93 after a one-line rating, 108
  // after a wrapped one.
  double y = 68;
  if (cell.showsOneRating) {
    const int lines = lineCount(cell.ratingText, W - 70);
    drawImageAt(context, ui::imageNamed("horizontalLine"), 14, 68);
    drawImageAt(context, cell.ratingImage, 33, 71);
    if (lines >= 2) {
      context.drawText(cell.ratingText, ui::Rect(57, 73, W - 70, 32), wrapped());
      y = 108;
    } else {
      context.drawText(cell.ratingText, ui::Point(57, 73), oneLine());
      y = 93;
    }
  }
  if (cell.noteText) {
    const int lines = lineCount(*cell.noteText, W - 70);
    drawImageAt(context, ui::imageNamed("horizontalLine"), 14, y);
    drawImageAt(context, ui::imageNamed("noteInMapObjectCellIcon"), 33, y + 5);
    if (lines >= 2) {
      context.drawText(*cell.noteText, ui::Rect(57, y + 5, w, 32), wrapped());
    } else {
      context.drawText(*cell.noteText, ui::Point(57, y + 5), oneLine());
    }
  }
  if (cell.distance) {
    if (!highlighted_) drawImageAt(context, ui::imageNamed("distanceCell"), 14, 50);
    context.drawText(*cell.distance, ui::Rect(9, 53, 39, 16), distanceStyle());
  }
  drawImageAt(context, cell.categoryImage, 6, 4);
  drawImageAt(context, cell.overlapCategoryImage, 6, 4);

  textColor_ = ui::Color::rgb(0, 0, 0);
  highlightTextWithFontInRect(context, cell.title, ui::Font::system(18),
                              ui::Rect(57, 4, w - 4, 20));
  textColor_ = grey();
  highlightTextWithFontInRect(context, cell.type, ui::Font::system(13), ui::Rect(57, 27, w, 5));

  if (!cell.directionImage.isNull()) {
    const bool dot = cell.directionAngle == -1;
    ORVDrawDirectionImage(context, cell.directionImage, cell.directionAngle,
                          dot ? ui::Point(4, 57) : ui::Point(2, 54));
  }
}

void ORVMapObjectTableViewCellContentView::highlightTextWithFontInRect(
    gfx::GraphicsContext& context, std::string_view text, const ui::Font& font,
    const ui::Rect& rect) {
  // Without this reset the type would start where the title ended. The three fonts are the same
  // here, so marked runs differ by colour alone.
  offset_ = 0;
  font_ = font;
  highlightedTextFont_ = font;
  emphasisTextFont_ = font;
  highlightedTextColor_ = highlightColor();
  forEachMarkedPart(text, [&](std::size_t index, std::size_t length, bool bold, bool emphasis) {
    drawString(context, text, index, length, rect, bold, emphasis);
  });
}

std::vector<std::string> ORVMapObjectTableViewCellContentView::drawnTexts() const {
  const ORVMapObjectTableViewCell& cell = *cell_;
  const auto plain = [](std::string_view text) {
    std::string out;
    forEachMarkedPart(text, [&](std::size_t index, std::size_t length, bool, bool) {
      out.append(text.substr(index, length));
    });
    return out;
  };
  // Location, rating and note are passed on as they are, since drawRect draws them without reading
  // markup. The conditions below must stay the same as drawRect's.
  std::vector<std::string> texts{plain(cell.title), plain(cell.type), cell.locationDescription};
  if (cell.distance) texts.push_back(*cell.distance);
  if (cell.showsOneRating) texts.push_back(cell.ratingText);
  if (cell.noteText) texts.push_back(*cell.noteText);
  return texts;
}

void ORVMapObjectTableViewCellContentView::drawString(gfx::GraphicsContext& context,
                                                      std::string_view text, std::size_t index,
                                                      std::size_t length, const ui::Rect& rect,
                                                      bool bold, bool emphasis) {
  if (length == 0) return;
  context.setFillColor((bold || emphasis) && highlightedTextColor_ ? *highlightedTextColor_
                                                                   : textColor_);
  gfx::TextStyle s;
  s.font = emphasis ? emphasisTextFont_ : bold ? highlightedTextFont_ : font_;
  s.lineBreak = gfx::LineBreakMode::TruncateTail;
  s.maxLines = 1;
  // Moves the left edge and keeps the right one: x 57 and width 249 with an offset of 40 become 97
  // and 209, both ending at 306.
  const ui::Rect moved(rect.x + offset_, rect.y, rect.width - offset_, rect.height);
  const ui::Size drawn = context.drawText(text.substr(index, length), moved, s);
  offset_ += std::floor(drawn.width);
}
