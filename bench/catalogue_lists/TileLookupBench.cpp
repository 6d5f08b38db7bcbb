// The tile source asks the installed-map pool, for every tile a drawing thread
// draws that is not cached, which maps cover it: nine samples, each testing
// every installed map. With known bounds this is rectangle comparisons under
// the catalogue lock, so its cost grows with the number of installed maps.
#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVTileGeometry.h"
#include "platform/base/Database.h"

namespace {

// A pool holding `count` maps of 0.4 by 0.2 degrees side by side around
// Vienna, read from an empty maps list.
std::shared_ptr<ORVMapDatabasePool> poolWithMaps(int count) {
  static const std::string path = "/tmp/orvane-tile-lookup-bench-" + std::to_string(::getpid());
  {
    base::Database db;
    db.open(path);
    db.execute("CREATE TABLE IF NOT EXISTS MAPS (MAP_ID INTEGER PRIMARY KEY, VERSION INTEGER)");
  }
  auto pool = ORVMapDatabasePool::sharedInstance();
  pool->resetForTesting();
  pool->setMapsFileDBPath(path);
  for (int i = 0; i < count; ++i) {
    auto map = std::make_shared<ORVMap>();
    map->setMapId(i + 1);
    map->setVersion(44);
    const double west = 16.18 + 0.4 * (i % 20) - 4;
    const double north = 48.33 + 0.2 * (i / 20);
    map->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(north, west, north - 0.2,
                                                                          west + 0.4, 10, 18);
    pool->addMap(map);
  }
  std::remove(path.c_str());
  return pool;
}

ORVMercatorRect tileRect(const ORVTileCoord& tile) {
  const double side = ORVTileGrid::kPlanetSide / static_cast<double>(1u << tile.zoom);
  return {{ORVTileGrid::kPlanetOrigin + tile.x * side, -ORVTileGrid::kPlanetOrigin - tile.y * side},
          {side, side}};
}

void BM_TileLookup(benchmark::State& state) {
  const auto pool = poolWithMaps(static_cast<int>(state.range(0)));
  const ORVTileCoord origin =
      ORVTileGrid::pointToTile(ORVTileGrid::mercatorFromCoordinate(48.2085, 16.3731), 14);
  std::uint32_t step = 0;
  for (auto _ : state) {
    ORVTileCoord tile = origin;
    tile.x += step % 16;
    tile.y += (step / 16) % 16;
    ++step;
    bool cover = false;
    benchmark::DoNotOptimize(
        pool->mapsForTileGoogleCoordsRectMapCoverWholeTile(tile, tileRect(tile), cover));
  }
  pool->resetForTesting();
}
BENCHMARK(BM_TileLookup)->Arg(1)->Arg(20)->Arg(200);

}  // namespace
