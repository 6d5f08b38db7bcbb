#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Location.h"
#include "platform/ui/DrawnTexts.h"
#include "platform/ui/Highlightable.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui
class ORVAddonMapObjectTableViewCell;
class ORVAddonMapObjectTableViewCellContentView;

// Told when a hotel row's details button is tapped, with the button's tag
// (the row's index, set by the list). Main thread.
class ORVAddonMapObjectTableViewCellDelegate {
 public:
  virtual ~ORVAddonMapObjectTableViewCellDelegate() = default;
  virtual void addonMapObjectTableViewCellDetailsButtonTappedAtIndex(
      ORVAddonMapObjectTableViewCell& cell, std::int64_t index) {
    (void)cell;
    (void)index;
  }
};

// The list row of one hotel of the add-on database: name, photo (a
// placeholder until the list loads one), the review score on a green flag
// (8 or more) or a grey one, the price "from", the type followed by the
// hotel's stars, the location, the distance with a direction indicator, a
// rating and the user's note when present, and a button that shows the
// hotel on the map. The texts and images are drawn by hand in one content
// view; the photo, the two labels and the button lie over it. Setting a
// field does not redraw. Main thread.
class ORVAddonMapObjectTableViewCell : public ui::TableViewCell {
 public:
  explicit ORVAddonMapObjectTableViewCell(std::string reuseIdentifier = {}, double width = 320);
  ~ORVAddonMapObjectTableViewCell() override;

  std::string title;
  std::string type;
  std::string locationDescription;
  std::optional<std::string> distance;
  // Kept like the place row's; the hotel row does not draw them.
  ui::Image categoryImage;
  ui::Image overlapCategoryImage;
  bool loadedDirectionDotImage = false;
  bool loadedDirectionArrowImage = false;
  bool showsOneRating = false;
  ui::Image ratingImage;
  std::string ratingText;
  std::optional<std::string> noteText;
  ui::Image directionImage;
  double directionAngle = 0;
  std::optional<device::Location> mapObjectLocation;
  // Stars; 0 or less draws none.
  float hotelStarRating = 0;
  // The guests' score; 0 or less draws no flag.
  double reviewScore = 0;
  // Where the hotel search list loads the photo from.
  std::string hotelImageURL;

  std::weak_ptr<ORVAddonMapObjectTableViewCellDelegate> delegate;

  const std::shared_ptr<ORVAddonMapObjectTableViewCellContentView>& cellContentView() const {
    return cellContentView_;
  }
  // None unless the list gives one.
  const std::shared_ptr<ui::Button>& rightSidedButton() const { return rightSidedButton_; }
  void setRightSidedButton(std::shared_ptr<ui::Button> button) {
    rightSidedButton_ = std::move(button);
  }
  const std::shared_ptr<ui::ImageView>& hotelImageView() const { return hotelImageView_; }
  const std::shared_ptr<ui::Button>& detailsButton() const { return detailsButton_; }
  const std::shared_ptr<ui::Label>& hotelRatingLabel() const { return hotelRatingLabel_; }
  const std::shared_ptr<ui::Label>& priceFromLabel() const { return priceFromLabel_; }

  // Clear background, bold system font 14 shrinking to half, truncated at
  // the tail.
  static void setupLabelStyle(ui::Label& label);

  void setBackgroundColor(std::optional<ui::Color> color) override;
  void prepareForReuse() override;
  void setHighlightedAnimated(bool highlighted, bool animated) override;
  void setSelectedAnimated(bool selected, bool animated) override;

 private:
  void tappedDetailButton();

  std::shared_ptr<ORVAddonMapObjectTableViewCellContentView> cellContentView_;
  std::shared_ptr<ui::Button> rightSidedButton_;
  std::shared_ptr<ui::ImageView> hotelImageView_;
  std::shared_ptr<ui::Button> detailsButton_;
  std::shared_ptr<ui::Label> hotelRatingLabel_;
  std::shared_ptr<ui::Label> priceFromLabel_;
};

// The view that draws a hotel row; red until the row is given a background
// colour.
class ORVAddonMapObjectTableViewCellContentView : public ui::View,
                                                  public ui::Highlightable,
                                                  public ui::DrawnTexts {
 public:
  ORVAddonMapObjectTableViewCellContentView(const ui::Rect& frame,
                                            ORVAddonMapObjectTableViewCell* cell);

  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) override;
  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;
  // The name, type, location, distance, rating's text and note, as far as
  // the row shows them.
  std::vector<std::string> drawnTexts() const override;

 private:
  ORVAddonMapObjectTableViewCell* cell_;  // owns this view
  bool highlighted_ = false;
};
