#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mapview/tiles/ORVTileMapLookup.h"
#include "mapview/tiles/ORVTileRenderer.h"
#include "platform/base/Mutex.h"
#include "renderer/renderer_tile_params.h"

namespace tiletest {

// Whether any thread holds the lock (asked from another thread, so a lock
// held by the caller counts too, recursive or not).
bool isHeld(base::RecursiveMutex& lock);
bool isHeld(base::SharedMutex& lock);
// Whether a thread holds the lock alone (asked from another thread).
bool isHeldAlone(base::SharedMutex& lock);

// A renderer that records its calls as lines and answers as scripted. Like
// the real one it keeps a state (the map in use) per calling thread. It
// checks the tile source's locking contract on every call: the render lock
// is held (alone for freeing the caches), the catalogue lock is not, and no
// thread is inside while the caches are freed; broken rules are collected
// in violations().
//
// Drawing paints the whole bitmap in a colour of the map in use, so the
// tiles of different maps differ. A map is known by its map path.
class ScriptedTileRenderer : public ORVTileRenderer {
 public:
  struct Draw {
    std::string mapPath;
    int coverWholeTile = 0;
    renderer_tile_params params;
    ORVRendererRect tile;
    ORVRendererRect map;
  };

  explicit ScriptedTileRenderer(bool checkLocksFromAnotherThread = true);

  std::optional<int> init(const char* basePath, const char* mapPath, const char* styleDirectoryPath,
                          const char* stylePath, const char* captionLanguage, int captionMode,
                          const char* userLanguage, int width, double contentScale, int height,
                          bool isBinaryMap) override;
  std::optional<int> useDatabases(const char* basePath, const char* mapPath,
                                  const char* styleDirectoryPath, const char* stylePath,
                                  int isBinaryMap) override;
  int setMapUserLanguage(const char* captionLanguage, int captionMode) override;
  ORVTileRenderResult mapGoogle(gfx::GraphicsContext& context, int coverWholeTile,
                                renderer_tile_params& params, const ORVRendererRect& tile,
                                const ORVRendererRect& map) override;
  bool drawBackColor(gfx::GraphicsContext& context, int coverWholeTile, int width, int height,
                     int isFirstMap, const char* stylePath, const ORVRendererRect& tile,
                     const ORVRendererRect& map) override;
  void freeFeatureCaches() override;
  void setFeatureCacheSize(int size) override;

  // The script, by map path: the map version the map reports (default 32;
  // nothing: it cannot be opened), the result of drawing it (default drawn),
  // or an exception while drawing it.
  std::map<std::string, std::optional<int>> versions;
  std::map<std::string, ORVTileRenderResult> results;
  std::map<std::string, bool> throwsWhileDrawing;
  // The next init() opens nothing.
  bool initFailsOnce = false;
  // Backgrounds of these style paths are painted before any style was read.
  std::set<std::string> unstyledBackgrounds;

  // Calls, one line each; the draws in full.
  std::vector<std::string> calls() const;
  std::vector<Draw> draws() const;
  std::vector<std::string> violations() const;
  void clearCalls();

 private:
  struct Entry;
  void record(std::string line);
  void check(const char* call);

  const bool checkLocks_;
  std::atomic<int> inside_{0};
  std::atomic<bool> insideAlone_{false};
  mutable std::mutex mutex_;
  // Guarded by mutex_.
  std::vector<std::string> calls_;
  std::vector<Draw> draws_;
  std::vector<std::string> violations_;
  // The map in use per thread: renderer state, as in a real one.
  std::map<std::thread::id, std::string> mapInUse_;
};

// A map lookup that answers a fixed set of maps and checks that it is asked
// under the catalogue lock and without the render lock (when
// `checkLocks`: meaningful only while one thread draws). Set the script
// before tiles are asked for; read the records after.
class FixedTileMapLookup : public ORVTileMapLookup {
 public:
  std::optional<ORVMapSet> mapsForTileGoogleCoordsRectMapCoverWholeTile(
      const ORVTileCoord& tile, const ORVMercatorRect& tileRect, bool& mapCoverWholeTile) override;

  std::optional<ORVMapSet> maps = ORVMapSet();
  bool coverWholeTile = false;
  bool checkLocks = true;

  std::vector<std::string> violations() const;
  std::vector<ORVMercatorRect> askedRects() const;

 private:
  mutable std::mutex mutex_;
  // Guarded by mutex_.
  std::vector<std::string> violations_;
  std::vector<ORVMercatorRect> askedRects_;
};

}  // namespace tiletest
