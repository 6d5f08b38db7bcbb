#include "mapview/tiles/ORVVectorTileRenderer.h"

#include <mutex>

#include "platform/base/Mutex.h"
#include "renderer/renderer_entry.h"

static_assert(ORVTileRenderer::kDrawn == RENDERER_DRAWN);
static_assert(ORVTileRenderer::kStandardError == RENDERER_STANDARD_ERROR);
static_assert(ORVTileRenderer::kConfigError == RENDERER_CONFIG_ERROR);
static_assert(ORVTileRenderer::kFailed == RENDERER_FAILED);
static_assert(ORVTileRenderer::kOpenFailed == RENDERER_OPEN_FAILED);

std::shared_ptr<ORVTileRenderer> ORVTileRenderer::vectorRenderer() {
  static base::Mutex mutex;
  static std::shared_ptr<ORVTileRenderer> renderer;
  base::LockGuard lock(mutex);
  if (!renderer) renderer = std::make_shared<ORVVectorTileRenderer>();
  return renderer;
}

int ORVVectorTileRenderer::init(const char* basePath, const char* mapPath,
                                const char* styleDirectoryPath, const char* stylePath,
                                const char* captionLanguage, int captionMode,
                                const char* userLanguage, int width, double contentScale,
                                int height, bool isBinaryMap) {
  return renderer_init(basePath, mapPath, styleDirectoryPath, stylePath, captionLanguage,
                       captionMode, userLanguage, width, contentScale, height, isBinaryMap);
}

int ORVVectorTileRenderer::useDatabases(const char* basePath, const char* mapPath,
                                        const char* styleDirectoryPath, const char* stylePath,
                                        int isBinaryMap) {
  return renderer_useDatabases(basePath, mapPath, styleDirectoryPath, stylePath, isBinaryMap);
}

int ORVVectorTileRenderer::setMapUserLanguage(const char* captionLanguage, int captionMode) {
  return renderer_setMapUserLanguage(captionLanguage, captionMode);
}

int ORVVectorTileRenderer::mapGoogle(gfx::GraphicsContext& context, int coverWholeTile,
                                     renderer_tile_params& params, const ORVRendererRect& tile,
                                     const ORVRendererRect& map) {
  return renderer_map_google(&context, coverWholeTile, &params, tile.left, tile.bottom, tile.right,
                             tile.top, map.left, map.bottom, map.right, map.top);
}

void ORVVectorTileRenderer::drawBackColor(gfx::GraphicsContext& context, int coverWholeTile,
                                          int width, int height, int isFirstMap,
                                          const char* stylePath, const ORVRendererRect& tile,
                                          const ORVRendererRect& map) {
  ::drawBackColor(&context, coverWholeTile, width, height, isFirstMap, stylePath, tile.left,
                  tile.bottom, tile.right, tile.top, map.left, map.bottom, map.right, map.top);
}

void ORVVectorTileRenderer::freeFeatureCaches() {
  ::freeFeatureCaches();
}

void ORVVectorTileRenderer::setFeatureCacheSize(int size) {
  ::setFeatureCacheSize(size);
}
