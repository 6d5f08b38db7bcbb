#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/Location.h"
#include "platform/ui/DrawnTexts.h"
#include "platform/ui/Highlightable.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class Button;
class ImageView;
}  // namespace ui
class ORVMapObjectTableViewCellContentView;

// Whether the characters of `text` from `index` on begin with `tag`, a text
// character matching the tag's character or its upper-case form (the tags
// are lower-case, so both cases are recognised); true for an empty tag.
bool containsString(std::string_view text, std::size_t index, std::string_view tag);

// The list row of one place, drawn by hand in one pass of one content view:
// the name with the matched parts of a search in blue ("<b>", "<em>"
// markup), the type, the location, the distance with a direction indicator,
// the category icon, and, when present, a rating with its smiley and the
// user's note. A button at the right edge stays hidden until the list shows
// it. Setting a field does not redraw; the list asks the content view to
// redraw after it changed fields. Main thread.
class ORVMapObjectTableViewCell : public ui::TableViewCell {
 public:
  explicit ORVMapObjectTableViewCell(std::string reuseIdentifier = {});
  ~ORVMapObjectTableViewCell() override;

  std::string title;
  std::string type;
  std::string locationDescription;
  // Nothing hides the distance block.
  std::optional<std::string> distance;
  ui::Image categoryImage;
  // Drawn over the category icon; null for none.
  ui::Image overlapCategoryImage;
  // Kept for the owner: which image directionImage holds.
  bool loadedDirectionDotImage = false;
  bool loadedDirectionArrowImage = false;
  bool showsOneRating = false;
  ui::Image ratingImage;
  std::string ratingText;
  // Nothing hides the note block.
  std::optional<std::string> noteText;
  // Null hides the indicator.
  ui::Image directionImage;
  // Radians; exactly -1 marks the position without a heading (the dot).
  double directionAngle = 0;
  // Kept for the owner's distance and bearing updates.
  std::optional<device::Location> mapObjectLocation;

  const std::shared_ptr<ORVMapObjectTableViewCellContentView>& cellContentView() const {
    return cellContentView_;
  }
  // The action button at the right edge, hidden at first.
  const std::shared_ptr<ui::Button>& rightSidedButton() const { return rightSidedButton_; }
  void setRightSidedButton(std::shared_ptr<ui::Button> button) {
    rightSidedButton_ = std::move(button);
  }

  void setBackgroundColor(std::optional<ui::Color> color) override;
  // The button never takes on the row's highlight or selection.
  void setHighlightedAnimated(bool highlighted, bool animated) override;
  void setSelectedAnimated(bool selected, bool animated) override;

 private:
  std::shared_ptr<ORVMapObjectTableViewCellContentView> cellContentView_;
  std::shared_ptr<ui::Button> rightSidedButton_;
};

// The view that draws a place row.
class ORVMapObjectTableViewCellContentView : public ui::View,
                                             public ui::Highlightable,
                                             public ui::DrawnTexts {
 public:
  // The blue of the matched parts of a marked-up line.
  static ui::Color highlightColor() { return ui::Color::rgb(4 / 255.0, 89 / 255.0, 230 / 255.0); }

  ORVMapObjectTableViewCellContentView(const ui::Rect& frame, ORVMapObjectTableViewCell* cell);

  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) override;
  // Stars "HotelRatingStarFull.png" in hotelRatingView, one per whole star
  // up to five (stars already there stay).
  float hotelStarRating() const { return hotelStarRating_; }
  void setHotelStarRating(float rating);
  const std::shared_ptr<ui::View>& hotelRatingView() const { return hotelRatingView_; }
  void setHotelRatingView(std::shared_ptr<ui::View> view) { hotelRatingView_ = std::move(view); }

  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;
  // The name and type without their markup, the location, the distance, the
  // rating's text and the note, as far as the row shows them.
  std::vector<std::string> drawnTexts() const override;
  // Draws a line with "<b>" / "<em>" markup: marked parts in the highlight
  // colour, the rest in textColor, one after the other from the left.
  void highlightTextWithFontInRect(gfx::GraphicsContext& context, std::string_view text,
                                   const ui::Font& font, const ui::Rect& rect);

 private:
  void drawString(gfx::GraphicsContext& context, std::string_view text, std::size_t index,
                  std::size_t length, const ui::Rect& rect, bool bold, bool emphasis);

  ORVMapObjectTableViewCell* cell_;  // owns this view
  bool highlighted_ = false;
  float hotelStarRating_ = 0;
  std::shared_ptr<ui::View> hotelRatingView_;
  ui::Font font_;
  ui::Font highlightedTextFont_;
  ui::Font emphasisTextFont_;
  double offset_ = 0;
  ui::Color textColor_;
  std::optional<ui::Color> highlightedTextColor_;
};

// Draws `image` turned by `angle` radians about its middle, inside the box
// that bounds the turned image, whose top-left corner is `origin`. Shared by
// the place and hotel rows.
void ORVDrawDirectionImage(gfx::GraphicsContext& context, const ui::Image& image, double angle,
                           ui::Point origin);
