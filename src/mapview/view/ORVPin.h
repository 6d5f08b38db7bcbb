#pragma once

#include <memory>
#include <string>

#include "mapview/view/ORVMarker.h"

// The marker of one place: the pin image over a dot in the pin colour, or,
// for a place the user pinned, a star in the pin colour. An unpinned pin
// stands with the point at 30 % of its width and 89 % of its height on the
// map point (the needle's tip of "MapMarkerMapEntry.png"); a pinned one with
// its centre there. Main thread.
class ORVPin : public ORVMarker {
 public:
  // initWithORVAnnotation:reuseIdentifier:
  static std::shared_ptr<ORVPin> create(std::shared_ptr<ORVAnnotation> annotation,
                                        const std::string& reuseIdentifier);
  ~ORVPin() override;

  static constexpr const char* kImage = "MapMarkerMapEntry.png";
  static constexpr const char* kPinnedImage = "MapMarkerMapEntryPinned";

  bool pinned() const { return pinned_; }
  // The placement and the image of the new state.
  void setPinned(bool pinned);
  const ui::Color& pinColor() const { return pinColor_; }
  void setPinColor(const ui::Color& color);

  // Pinned: anchor (0.5, 1.0), offsets (0, half the height); else anchor
  // (0.3f, 0.89) and no offsets.
  void setPinnedOffset(bool pinned);
  // The two offsets as a size.
  ui::Size pinnedOffset() const { return {xOffsetFromCenter_, yOffsetFromCenter_}; }
  double xOffsetFromCenter() const { return xOffsetFromCenter_; }
  double yOffsetFromCenter() const { return yOffsetFromCenter_; }
  // Re-applies the placement, then centre := projected point x scale +
  // (x offset x scale, y offset).
  void setNewScale(double scale) override;
  // The bottom middle of the frame.
  ui::Point anchorPoint() const override;

  void loadMarkerImage() override;
  // The dot or the star, unless the pin is being dragged; then the image.
  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;
  // The star in the pin colour over a darker star (brightness x 0.8), the
  // darker one with a shadow when asked.
  void fillSavedPlaceIconWithColorAndShowShadow(gfx::GraphicsContext& context, bool shadow);

 protected:
  explicit ORVPin(std::shared_ptr<ORVAnnotation> annotation);
  // The base initialiser's steps after construction (images, placement).
  void setUp();

 private:
  double xOffsetFromCenter_ = 0;
  double yOffsetFromCenter_ = 0;
  bool pinned_ = false;
  ui::Color pinColor_ = ui::Color::rgb(1, 0, 0);
};
