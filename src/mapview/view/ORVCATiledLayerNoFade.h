#pragma once

#include "platform/ui/TiledLayer.h"

// The tiled layer whose new tiles show at once, without fading in.
class ORVCATiledLayerNoFade : public ui::TiledLayer {
 public:
  using ui::TiledLayer::TiledLayer;

  double fadeDuration() const override { return 0; }
};
