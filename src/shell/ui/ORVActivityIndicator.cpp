/*
 * Shows one of two images and turns it with a layer animation; construction leaves it still until
 * startActivityAnimation() is called.
 */
#include "shell/ui/ORVActivityIndicator.h"

#include <cmath>
#include <numbers>

#include "platform/ui/ImageNamed.h"
#include "platform/ui/Layer.h"

ORVActivityIndicator::ORVActivityIndicator(const ui::Rect& frame, int indicatorColor)
    : ui::ImageView(frame) {
  setImage(ui::imageNamed(indicatorColor == 1 ? "loading_indicator_white" : "loading_indicator"));
}

ORVActivityIndicator::~ORVActivityIndicator() = default;

void ORVActivityIndicator::startActivityAnimation() {
  // The angle comes from the matrix: the identity (a 1, b 0) gives 0, a quarter turn (a 0, b 1)
  // gives pi/2.
  const ui::AffineTransform t = transform();
  ui::LayerAnimation turn;
  turn.kind = ui::LayerAnimation::Kind::Basic;
  turn.keyPath = "transform.rotation.z";
  turn.fromValue = std::atan2(t.b, t.a);
  turn.toValue = 2 * std::numbers::pi;
  turn.duration = 1;
  turn.cumulative = true;
  turn.repeatCount = HUGE_VAL;
  layer().addAnimation(turn, kRotationAnimationKey);
}
