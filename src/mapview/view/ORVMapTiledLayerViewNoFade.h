#pragma once

#include <cstdint>
#include <memory>

#include "mapview/view/ORVMapTiledLayerView.h"

// The map's tiled layer view whose new tiles show at once: its layer is an
// ORVCATiledLayerNoFade. Otherwise as ORVMapTiledLayerView.
class ORVMapTiledLayerViewNoFade : public ORVMapTiledLayerView {
 public:
  // initWithSize:minZoom:maxZoom:
  static std::shared_ptr<ORVMapTiledLayerViewNoFade> create(const ui::Size& size,
                                                            std::int64_t minZoom,
                                                            std::int64_t maxZoom);
  ~ORVMapTiledLayerViewNoFade() override;

  static std::unique_ptr<ui::TiledLayer> layerClass(ui::View& view);

 private:
  using ORVMapTiledLayerView::ORVMapTiledLayerView;
};
