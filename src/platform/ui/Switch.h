#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace ui {

// An on/off switch (51 x 31 points). A tap toggles it and sends the
// value-changed event; setOn from code sends nothing.
class Switch : public Control {
 public:
  Switch();
  explicit Switch(const Rect& frame);
  ~Switch() override;

  bool isOn() const { return on_; }
  void setOn(bool on) { setOnAnimated(on, false); }
  void setOnAnimated(bool on, bool animated);
  std::optional<Color> onTintColor() const { return onTintColor_; }
  void setOnTintColor(std::optional<Color> color);

  Size sizeThatFits(const Size& size) const override;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;

 protected:
  void endTrackingWithTouch(const Touch& touch) override;

 private:
  bool on_ = false;
  std::optional<Color> onTintColor_;
};

}  // namespace ui
