/*
 * Declares the renderer that forwards each call of the interface to a free function of the same
 * purpose. It adds no data members: the serial and the per-thread started mark live in the base
 * class, and the drawing state lives in the renderer behind the free functions.
 */
#pragma once

#include "mapview/tiles/ORVTileRenderer.h"

// The vector renderer's entry functions (renderer/renderer_entry.h) as the
// tile source's renderer. Made once per process by
// ORVTileRenderer::vectorRenderer(); each calling thread draws with its own
// renderer state (renderer/renderer_entry.h).
class ORVVectorTileRenderer final : public ORVTileRenderer {
 public:
  // Does not mark the renderer as started; the caller does that with setStarted().
  std::optional<int> init(const char* basePath, const char* mapPath, const char* styleDirectoryPath,
                          const char* stylePath, const char* captionLanguage, int captionMode,
                          const char* userLanguage, int width, double contentScale, int height,
                          bool isBinaryMap) override;
  std::optional<int> useDatabases(const char* basePath, const char* mapPath,
                                  const char* styleDirectoryPath, const char* stylePath,
                                  int isBinaryMap) override;
  int setMapUserLanguage(const char* captionLanguage, int captionMode) override;
  // The renderer's integer code comes back as an ORVTileRenderResult, with unknown codes as
  // Failed.
  ORVTileRenderResult mapGoogle(gfx::GraphicsContext& context, int coverWholeTile,
                                renderer_tile_params& params, const ORVRendererRect& tile,
                                const ORVRendererRect& map) override;
  bool drawBackColor(gfx::GraphicsContext& context, int coverWholeTile, int width, int height,
                     int isFirstMap, const char* stylePath, const ORVRendererRect& tile,
                     const ORVRendererRect& map) override;
  void freeFeatureCaches() override;
  void setFeatureCacheSize(int size) override;
};
