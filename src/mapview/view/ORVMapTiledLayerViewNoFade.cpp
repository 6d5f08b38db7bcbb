/*
 * Builds the map view around a different layer type by passing its own factory to the inherited
 * constructor. The factory must be passed explicitly: layerClass() is static, so redeclaring it
 * here hides the base's and overrides nothing.
 */
#include "mapview/view/ORVMapTiledLayerViewNoFade.h"

#include "mapview/view/ORVCATiledLayerNoFade.h"

std::shared_ptr<ORVMapTiledLayerViewNoFade> ORVMapTiledLayerViewNoFade::create(
    const ui::Size& size, std::int64_t minZoom, std::int64_t maxZoom) {
  return std::shared_ptr<ORVMapTiledLayerViewNoFade>(new ORVMapTiledLayerViewNoFade(
      size, minZoom, maxZoom, &ORVMapTiledLayerViewNoFade::layerClass));
}

ORVMapTiledLayerViewNoFade::~ORVMapTiledLayerViewNoFade() = default;

std::unique_ptr<ui::TiledLayer> ORVMapTiledLayerViewNoFade::layerClass(ui::View& view) {
  return std::make_unique<ORVCATiledLayerNoFade>(view);
}
