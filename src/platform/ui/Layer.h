#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Path.h"
#include "platform/ui/Types.h"

namespace ui {

class View;

// An animation added to a layer under a key. Headless layers do not run
// them; they keep them so that code can look them up and tests can see them.
struct LayerAnimation {
  enum class Kind { Basic, Transition };
  Kind kind = Kind::Basic;
  std::string keyPath;  // "transform.rotation.z", "opacity", ...
  std::optional<double> fromValue;
  std::optional<double> toValue;
  double duration = 0.25;
  double repeatCount = 0;  // HUGE_VAL: for ever
  bool cumulative = false;
  std::string transitionType;  // Transition: "fade", "push", ...
};

// A shape that masks a layer: only where the path is filled (by its fill
// rule, in the view's bounds coordinates) are the view and its subviews
// drawn.
struct ShapeMask {
  gfx::Path path;
  gfx::FillRule fillRule = gfx::FillRule::EvenOdd;
};

// The drawing properties of a view that the platform keeps on its layer:
// rounded corners, border, shadow, rasterisation, keyed animations and the
// anchor point. The affine transform and the clipping flag are the view's own
// (a layer and its view share them). Owned by its view.
class Layer {
 public:
  explicit Layer(View& view) : view_(view) {}
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  View& view() const { return view_; }

  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r);
  // The view's clipsToBounds.
  bool masksToBounds() const;
  void setMasksToBounds(bool masks);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w);
  Color borderColor() const { return borderColor_; }
  void setBorderColor(const Color& c);
  std::optional<Color> shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> c) { shadowColor_ = c; }
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double o) { shadowOpacity_ = o; }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size s) { shadowOffset_ = s; }
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double r) { shadowRadius_ = r; }
  bool shouldRasterize() const { return shouldRasterize_; }
  void setShouldRasterize(bool on) { shouldRasterize_ = on; }
  double rasterizationScale() const { return rasterizationScale_; }
  void setRasterizationScale(double s) { rasterizationScale_ = s; }
  // The point of the bounds, in units of their size ((0, 0) top left,
  // (1, 1) bottom right; (0.5, 0.5) at first), that the view's `center` puts
  // in the superview and that its transform turns about. A new anchor keeps
  // `center` and moves the frame.
  Point anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(const Point& anchor);
  // The view's transform.
  AffineTransform affineTransform() const;
  void setAffineTransform(const AffineTransform& t);

  // The shape mask (none: the view is drawn whole).
  const std::optional<ShapeMask>& mask() const { return mask_; }
  void setMask(std::optional<ShapeMask> mask);

  // Replaces an animation of the same key.
  void addAnimation(const LayerAnimation& animation, const std::string& key);
  const LayerAnimation* animationForKey(const std::string& key) const;
  void removeAnimationForKey(const std::string& key);
  // Also drops the view's changes that delayed view animations still hold.
  void removeAllAnimations();
  std::vector<std::string> animationKeys() const;

 private:
  View& view_;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  std::optional<Color> shadowColor_;
  double shadowOpacity_ = 0;
  Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  bool shouldRasterize_ = false;
  double rasterizationScale_ = 1;
  Point anchorPoint_{0.5, 0.5};
  std::map<std::string, LayerAnimation> animations_;
  std::optional<ShapeMask> mask_;
};

}  // namespace ui
