#pragma once

#include <memory>

#include "platform/ui/Control.h"

// The drawn chevron of list rows: type 0 points right (the disclosure
// chevron), 1 up and 2 down (rows that open and close); other types draw
// nothing. Stroked 3 points wide in `accessoryColor`, or `highlightedColor`
// while highlighted. Clear background. Main thread only.
class ORVCustomAccessory : public ui::Control {
 public:
  static constexpr double kSide = 15;

  // A 15 x 15 accessory of that colour and type.
  static std::shared_ptr<ORVCustomAccessory> accessoryWithColorType(const ui::Color& color,
                                                                    int type);
  // The same with type 0, the right-pointing chevron.
  static std::shared_ptr<ORVCustomAccessory> accessoryWithColor(const ui::Color& color);

  explicit ORVCustomAccessory(const ui::Rect& frame = {});
  ~ORVCustomAccessory() override;

  ui::Color accessoryColor() const { return accessoryColor_; }
  void setAccessoryColor(const ui::Color& color);
  ui::Color highlightedColor() const { return highlightedColor_; }
  void setHighlightedColor(const ui::Color& color);
  int type() const { return type_; }
  void setType(int type);

  // The platform's, then a redraw.
  void setHighlighted(bool highlighted) override;
  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;

 private:
  ui::Color accessoryColor_ = ui::Color::black();
  ui::Color highlightedColor_ = ui::Color::white(1);
  int type_ = 0;
};
