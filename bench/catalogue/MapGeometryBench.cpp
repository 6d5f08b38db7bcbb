// The pool asks every installed map, on every tile a drawing thread serves,
// whether it covers a rectangle; with known bounds that must stay a plain
// comparison (no database, only the record's own lock).
#include <benchmark/benchmark.h>

#include "catalogue/model/ORVMap.h"

namespace {

ORVMap& viennaMap() {
  static ORVMap map;
  static bool once = [] {
    map.setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(48.33, 16.18, 48.12, 16.58,
                                                                         10, 18);
    return true;
  }();
  (void)once;
  return map;
}

void BM_CoordinateInMap(benchmark::State& state) {
  ORVMap& map = viennaMap();
  double latitude = 48.0;
  for (auto _ : state) {
    latitude = latitude > 48.4 ? 48.0 : latitude + 0.001;
    benchmark::DoNotOptimize(map.coordinateInMap({latitude, 16.3}));
  }
}
BENCHMARK(BM_CoordinateInMap)->ThreadRange(1, 8);

void BM_MercatorInMap(benchmark::State& state) {
  ORVMap& map = viennaMap();
  const ORVMercatorPoint c = ORVTileGrid::mercatorFromCoordinate(48.2085, 16.3731);
  double offset = 0;
  for (auto _ : state) {
    offset = offset > 20000 ? -20000 : offset + 7;
    benchmark::DoNotOptimize(map.mercatorInMap({{c.easting + offset, c.northing}, {1, 1}}));
  }
}
BENCHMARK(BM_MercatorInMap)->ThreadRange(1, 8);

void BM_PointToTile(benchmark::State& state) {
  double easting = 1800000;
  for (auto _ : state) {
    easting += 13;
    benchmark::DoNotOptimize(ORVTileGrid::pointToTile({easting, 6140000}, 13));
  }
}
BENCHMARK(BM_PointToTile);

}  // namespace
