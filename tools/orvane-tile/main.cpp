// orvane-tile [options] --tile X Y Z [-o TILE.png]
//
// Serves one tile of the maps installed in the storage directory as the map
// view would get it: from the tile cache ("Caches/lowCache54.sqlite" below
// zoom 15, "highCache54.sqlite" from 15) when it is there, otherwise drawn
// from every installed map that covers it and handed to the cache. It prints
// which of the two happened, and for a drawn tile whether the cache now holds
// it. A drawn tile is written to the cache before the program ends (the
// program does not wait out the cache's 2 s delay), so the next call serves
// it from there. Tile caches marked as damaged by an
// earlier run are destroyed first, as at start-up.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "common/InstalledMaps.h"
#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/tiles/ORVTileCache.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/gfx/ImageIO.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-tile [options] --tile X Y Z [-o TILE.png]\n"
    "  --tile   column, row (from the north) and zoom (1 to 18) of the tile\n"
    "  -o       the PNG to write (optional)\n"
    "  --scale  the screen scale: 1 draws 320 pixels, 2 draws 512, 3 draws 768\n"
    "options:\n";

int run(int argc, char** argv) {
  const base::CommandLine args(argc, argv, {"help"}, {{"tile", 3}});
  if (args.has("help")) {
    std::printf("%s%s", kUsage, ORVLaunchOptions::usage());
    return 0;
  }
  std::optional<std::string> out = args.value("out");
  const auto& rest = args.positional();
  bool restUnderstood = rest.empty();
  if (rest.size() == 2 && rest[0] == "-o") {
    out = rest[1];
    restUnderstood = true;
  }
  const auto& tileArgs = args.values("tile");
  if (!args.error().empty() || tileArgs.size() != 3 || !restUnderstood) {
    if (!args.error().empty()) std::fprintf(stderr, "orvane-tile: %s\n", args.error().c_str());
    std::fprintf(stderr, "%s%s", kUsage, ORVLaunchOptions::usage());
    return 2;
  }
  const auto x = base::CommandLine::parseWholeNumber(tileArgs[0]);
  const auto y = base::CommandLine::parseWholeNumber(tileArgs[1]);
  const auto z = base::CommandLine::parseWholeNumber(tileArgs[2]);
  if (!x || !y || !z || *z < 1 || *z > 18 || *x < 0 || *y < 0 || *x >= (std::int64_t{1} << *z) ||
      *y >= (std::int64_t{1} << *z)) {
    std::fprintf(stderr, "orvane-tile: --tile takes a column and row inside zoom 1 to 18\n");
    return 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "orvane-tile: %s\n%s", options.error().c_str(), kUsage);
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-tile: %s\n", configured.error().c_str());
    return 1;
  }
  if (!orvtools::openInstalledMaps("orvane-tile")) return 1;

  ORVMapTileDataSource source;
  const ORVTileCoord tile{static_cast<std::uint32_t>(*x), static_cast<std::uint32_t>(*y),
                          static_cast<std::int16_t>(*z)};
  const ORVMapTileDataSource::TileResult result = source.serveTile(tile);
  if (result.origin == ORVMapTileDataSource::TileOrigin::None) {
    std::printf(
        "tile %lld %lld %lld: no image (no installed map with its style covers it, or "
        "drawing failed: see the log)\n",
        static_cast<long long>(*x), static_cast<long long>(*y), static_cast<long long>(*z));
    return 1;
  }
  const bool fromCache = result.origin == ORVMapTileDataSource::TileOrigin::Cache;
  const char* cached = "";
  if (!fromCache && !result.handedToCache) {
    cached = "; not cached (the renderer reported an error)";
  } else if (!fromCache) {
    // Handed over is not written: the cache file may refuse the row.
    if (auto thread = ORVTileCacheThread::sharedInstance()) thread->flushPendingWork();
    const auto stored = source.tilecache().cacheLookupForTileCoord(tile);
    cached = stored && !gfx::decodePng(*stored).isNull()
                 ? "; written to the tile cache"
                 : "; not written to the tile cache (see the log)";
  }
  std::printf("tile %lld %lld %lld: %s, %d x %d pixels%s\n", static_cast<long long>(*x),
              static_cast<long long>(*y), static_cast<long long>(*z),
              fromCache ? "from the tile cache" : "rendered", result.image.width(),
              result.image.height(), cached);
  if (out && !gfx::writePngFile(result.image, *out)) {
    std::fprintf(stderr, "orvane-tile: cannot write %s\n", out->c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-tile", [&] { return run(argc, argv); });
}
