#pragma once

#include <optional>
#include <string>

#include "platform/ui/Button.h"

// A button drawn as a filled and outlined rectangle with an optional gloss
// that brightens towards the top, and pressed colours while a finger is on
// it or within 70 points of it. Unset properties take their defaults when
// drawn: radius 10, line width 0.3, fill white, stroke grey 0.8, tap colour
// grey 0.8, tap stroke the stroke colour. The corners are square (both side
// flags are always set), so the radius has no visible effect. Main thread only.
class ORVRectButton : public ui::Button {
 public:
  // How far outside the button a finger keeps the pressed colours.
  static constexpr double kTapSlop = 70;
  // How long the pressed colours stay after the finger lifts.
  static constexpr double kTouchesEndedRedrawDelay = 0.05;

  explicit ORVRectButton(const ui::Rect& frame = {});
  ~ORVRectButton() override;

  std::optional<float> radius() const { return radius_; }
  void setRadius(float radius) { radius_ = radius, setNeedsDisplay(); }
  std::optional<float> lineWidth() const { return lineWidth_; }
  void setLineWidth(float width) { lineWidth_ = width, setNeedsDisplay(); }
  std::optional<ui::Color> fillColor() const { return fillColor_; }
  void setFillColor(const ui::Color& color) { fillColor_ = color, setNeedsDisplay(); }
  std::optional<ui::Color> strokeColor() const { return strokeColor_; }
  void setStrokeColor(const ui::Color& color) { strokeColor_ = color, setNeedsDisplay(); }
  std::optional<ui::Color> tapColor() const { return tapColor_; }
  void setTapColor(const ui::Color& color) { tapColor_ = color, setNeedsDisplay(); }
  std::optional<ui::Color> tapStrokeColor() const { return tapStrokeColor_; }
  void setTapStrokeColor(const ui::Color& color) { tapStrokeColor_ = color, setNeedsDisplay(); }
  bool noGradient() const { return noGradient_; }
  void setNoGradient(bool on) { noGradient_ = on, setNeedsDisplay(); }
  bool leftSideRectangular() const { return leftSideRectangular_; }
  void setLeftSideRectangular(bool on) { leftSideRectangular_ = on; }
  bool rightSideRectangular() const { return rightSideRectangular_; }
  void setRightSideRectangular(bool on) { rightSideRectangular_ = on; }

  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;

  // The pressed look follows the finger; each step then goes to the
  // platform's handling, except a cancellation, which clears the pressed
  // look and the highlight and stops here.
  void touchesBegan(const ui::Touches& touches) override;
  void touchesMoved(const ui::Touches& touches) override;
  void touchesEnded(const ui::Touches& touches) override;
  void touchesCancelled(const ui::Touches& touches) override;

  // Clears the pressed look and redraws; runs kTouchesEndedRedrawDelay after
  // the finger lifted.
  void delayTouchesEndedRedraw();

 private:
  void setTap(bool tap);

  std::optional<float> radius_;
  std::optional<float> lineWidth_;
  std::optional<ui::Color> fillColor_;
  std::optional<ui::Color> strokeColor_;
  std::optional<ui::Color> tapColor_;
  std::optional<ui::Color> tapStrokeColor_;
  bool noGradient_ = false;
  bool leftSideRectangular_ = true;
  bool rightSideRectangular_ = true;
  bool tap_ = false;
  std::string performKey_;
};
