#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

struct renderer_tile_params;
namespace gfx {
class GraphicsContext;
}

// What drawing a map into a tile came to.
enum class ORVTileRenderResult {
  Drawn = 0,
  StandardError = 1,  // drawn up to an error; usable, not cached
  ConfigError = 2,    // as StandardError
  Failed = 3,         // the tile is not usable
};

// A rectangle handed to the renderer: left, bottom, right, top in
// spherical-mercator metres times 100, narrowed to single precision.
struct ORVRendererRect {
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
};

// The vector renderer as the tile source uses it: the renderer's entry
// functions behind an interface, so the tile road can be driven by a fake in
// tests. ORVVectorTileRenderer is the real one.
//
// Contract: every thread that calls the renderer has a renderer state of its
// own (its map readers, caches and fonts), without locks, so drawing threads
// draw at the same time; `started` is per thread too. Every call is made
// while holding ORVMapTileDataSource::renderLock() shared; pointing the
// renderer at a map (useDatabases) and drawing it (mapGoogle) happen within
// one hold, and whatever must wait for every drawing thread (a memory
// warning) holds the lock alone. Implementations report failures as results;
// an exception that escapes anyway is caught by the tile source, which then
// serves no image.
class ORVTileRenderer {
 public:
  // The vector renderer of the process (one object; its state is per thread).
  static std::shared_ptr<ORVTileRenderer> vectorRenderer();

  ORVTileRenderer();
  virtual ~ORVTileRenderer() = default;

  // Starts the renderer (bitmap side `width` = `height` pixels, content
  // scale, caption language and mode, the user's language) on a map and its
  // style; returns the map version, or nothing when the map or its style
  // cannot be opened. Strings are UTF-8; a null string is "not given".
  virtual std::optional<int> init(const char* basePath, const char* mapPath,
                                  const char* styleDirectoryPath, const char* stylePath,
                                  const char* captionLanguage, int captionMode,
                                  const char* userLanguage, int width, double contentScale,
                                  int height, bool isBinaryMap) = 0;
  // Points the started renderer at a map and style (free when unchanged);
  // returns the map version, or nothing when they cannot be opened.
  virtual std::optional<int> useDatabases(const char* basePath, const char* mapPath,
                                          const char* styleDirectoryPath, const char* stylePath,
                                          int isBinaryMap) = 0;
  // Caption language (null: keep it) and mode; 0 when neither changed.
  virtual int setMapUserLanguage(const char* captionLanguage, int captionMode) = 0;
  // Draws the map in use into the tile bitmap (y up).
  virtual ORVTileRenderResult mapGoogle(gfx::GraphicsContext& context, int coverWholeTile,
                                        renderer_tile_params& params, const ORVRendererRect& tile,
                                        const ORVRendererRect& map) = 0;
  // Paints the background of one map's part of the tile; false when it was
  // painted in the renderer's start colour because no style has been read.
  virtual bool drawBackColor(gfx::GraphicsContext& context, int coverWholeTile, int width,
                             int height, int isFirstMap, const char* stylePath,
                             const ORVRendererRect& tile, const ORVRendererRect& map) = 0;
  virtual void freeFeatureCaches() = 0;
  virtual void setFeatureCacheSize(int size) = 0;

  // Whether init() has run on the calling thread; set by the tile source.
  bool started() const;
  void setStarted();

 private:
  // Tells this renderer from every other made in the process (an address
  // can be reused, a serial is not).
  const std::uint64_t serial_;
  static std::atomic<std::uint64_t> nextSerial_;
};
