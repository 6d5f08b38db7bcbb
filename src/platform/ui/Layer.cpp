/*
 * Keeps a view's corner, border, mask and animation settings, and asks the view to redraw when a
 * corner, border or mask changes. Clipping and the transform are passed through to the view, so
 * there is one copy of each.
 */
#include "platform/ui/Layer.h"

#include <utility>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

namespace ui {

void Layer::setCornerRadius(double r) {
  cornerRadius_ = r < 0 ? 0 : r;
  view_.setNeedsDisplay();
}

bool Layer::masksToBounds() const {
  return view_.clipsToBounds();
}

void Layer::setMasksToBounds(bool masks) {
  view_.setClipsToBounds(masks);
}

void Layer::setBorderWidth(double w) {
  borderWidth_ = w < 0 ? 0 : w;
  view_.setNeedsDisplay();
}

void Layer::setMask(std::optional<ShapeMask> mask) {
  mask_ = std::move(mask);
  view_.setNeedsDisplay();
}

void Layer::setBorderColor(const Color& c) {
  borderColor_ = c;
  view_.setNeedsDisplay();
}

void Layer::setAnchorPoint(const Point& anchor) {
  anchorPoint_ = anchor;
}

AffineTransform Layer::affineTransform() const {
  return view_.transform();
}

void Layer::setAffineTransform(const AffineTransform& t) {
  view_.setTransform(t);
}

void Layer::addAnimation(const LayerAnimation& animation, const std::string& key) {
  animations_[key] = animation;
}

const LayerAnimation* Layer::animationForKey(const std::string& key) const {
  auto it = animations_.find(key);
  // The pointer leads into the map: it lasts until that key is removed, and adding under the same
  // key changes what it points to.
  return it == animations_.end() ? nullptr : &it->second;
}

void Layer::removeAnimationForKey(const std::string& key) {
  animations_.erase(key);
}

void Layer::removeAllAnimations() {
  animations_.clear();
  // Changes waiting in delayed animations are not in the map, so clearing it alone would leave
  // them to be applied.
  detail::cancelDelayedAnimations(view_);
}

std::vector<std::string> Layer::animationKeys() const {
  // Keys come out in sorted order, not in the order they were added.
  std::vector<std::string> keys;
  for (const auto& [k, v] : animations_) keys.push_back(k);
  return keys;
}

}  // namespace ui
