/*
 * Carries the tile source's calls over to the renderer's free functions and turns their integer
 * codes into optionals and ORVTileRenderResult values. It also keeps track, per thread, of which
 * renderers have been started there: a renderer takes a serial when it is made, setStarted() notes
 * that serial in a list of the calling thread, and started() looks it up. A start noted on one
 * thread is therefore not seen on another.
 */
#include "mapview/tiles/ORVVectorTileRenderer.h"

#include <algorithm>
#include <vector>

#include "platform/base/InstalledService.h"
#include "renderer/renderer_entry.h"

namespace {

// The serials of the renderers started on this thread.
std::vector<std::uint64_t>& startedOnThisThread() {
  // One list per thread, so no lock is needed. Serials are not removed; the entry of a destroyed
  // renderer matches no later one, because serials are not reused.
  thread_local std::vector<std::uint64_t> serials;
  return serials;
}

std::optional<int> versionOrNothing(int version) {
  // Only this one code means failure; any other number is passed on as a version.
  if (version == RENDERER_OPEN_FAILED) return std::nullopt;
  return version;
}

ORVTileRenderResult renderResult(int code) {
  switch (code) {
    case RENDERER_DRAWN:
      return ORVTileRenderResult::Drawn;
    case RENDERER_STANDARD_ERROR:
      return ORVTileRenderResult::StandardError;
    case RENDERER_CONFIG_ERROR:
      return ORVTileRenderResult::ConfigError;
    // A code outside the three above counts as Failed, so an unknown outcome is not taken for a
    // usable tile.
    default:
      return ORVTileRenderResult::Failed;
  }
}

}  // namespace

std::atomic<std::uint64_t> ORVTileRenderer::nextSerial_{1};

// Relaxed order is enough: the atomic add alone makes the serials unique, and no other data is
// published through the counter. The first renderer made gets 1, the second 2.
ORVTileRenderer::ORVTileRenderer() : serial_(nextSerial_.fetch_add(1, std::memory_order_relaxed)) {}

bool ORVTileRenderer::started() const {
  const auto& serials = startedOnThisThread();
  return std::find(serials.begin(), serials.end(), serial_) != serials.end();
}

void ORVTileRenderer::setStarted() {
  // The check keeps the list free of duplicates when a thread marks the same renderer again.
  if (!started()) startedOnThisThread().push_back(serial_);
}

std::shared_ptr<ORVTileRenderer> ORVTileRenderer::vectorRenderer() {
  static base::InstalledService<ORVTileRenderer> renderer;
  return renderer.getOrInstall([] { return std::make_shared<ORVVectorTileRenderer>(); });
}

std::optional<int> ORVVectorTileRenderer::init(const char* basePath, const char* mapPath,
                                               const char* styleDirectoryPath,
                                               const char* stylePath, const char* captionLanguage,
                                               int captionMode, const char* userLanguage, int width,
                                               double contentScale, int height, bool isBinaryMap) {
  return versionOrNothing(renderer_init(basePath, mapPath, styleDirectoryPath, stylePath,
                                        captionLanguage, captionMode, userLanguage, width,
                                        contentScale, height, isBinaryMap));
}

std::optional<int> ORVVectorTileRenderer::useDatabases(const char* basePath, const char* mapPath,
                                                       const char* styleDirectoryPath,
                                                       const char* stylePath, int isBinaryMap) {
  return versionOrNothing(
      renderer_useDatabases(basePath, mapPath, styleDirectoryPath, stylePath, isBinaryMap));
}

int ORVVectorTileRenderer::setMapUserLanguage(const char* captionLanguage, int captionMode) {
  return renderer_setMapUserLanguage(captionLanguage, captionMode);
}

ORVTileRenderResult ORVVectorTileRenderer::mapGoogle(gfx::GraphicsContext& context,
                                                     int coverWholeTile,
                                                     renderer_tile_params& params,
                                                     const ORVRendererRect& tile,
                                                     const ORVRendererRect& map) {
  // The rectangles travel as eight loose floats, tile first, then map, each as left, bottom,
  // right, top. They share one type, so a swapped pair would still compile.
  return renderResult(renderer_map_google(&context, coverWholeTile, &params, tile.left, tile.bottom,
                                          tile.right, tile.top, map.left, map.bottom, map.right,
                                          map.top));
}

bool ORVVectorTileRenderer::drawBackColor(gfx::GraphicsContext& context, int coverWholeTile,
                                          int width, int height, int isFirstMap,
                                          const char* stylePath, const ORVRendererRect& tile,
                                          const ORVRendererRect& map) {
  return ::drawBackColor(&context, coverWholeTile, width, height, isFirstMap, stylePath, tile.left,
                         tile.bottom, tile.right, tile.top, map.left, map.bottom, map.right,
                         map.top);
}

// The leading :: picks the free function; without it the name would find this method, which would
// then call itself without end.
void ORVVectorTileRenderer::freeFeatureCaches() {
  ::freeFeatureCaches();
}

// Needs the :: for the same reason as freeFeatureCaches().
void ORVVectorTileRenderer::setFeatureCacheSize(int size) {
  ::setFeatureCacheSize(size);
}
