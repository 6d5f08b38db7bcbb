// The binary map reader's costs per tile: locating and loading a block,
// decoding its records into pixel geometry, and skipping the records of other
// sub-tiles above the base zoom; and the add-on blob decoder.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "citygen/AddonFeatureWriter.h"
#include "citygen/OrvbinBuilder.h"
#include "platform/base/Log.h"
#include "renderer/CoordTransformDouble.h"
#include "renderer/feature.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/orvwbk.h"
#include "renderer/renderer_globals.h"

namespace {

constexpr std::int32_t kSide = 489197;  // steps of one base tile at 1 cm

// One tile of `count` features: named points and lines of 20 vertices, each
// in one of the 16 sub-tiles.
std::string cityTile(int count) {
  citygen::OrvbinFile file;
  file.minZoom = 10;
  file.maxZoom = 18;
  file.tiles.resize(1);
  for (int i = 0; i < count; ++i) {
    citygen::OrvbinRecord r;
    r.fid = i;
    r.ruleGroupId = static_cast<std::uint32_t>(i % 50);
    r.kind = static_cast<std::uint8_t>(i % 7);
    r.minZoom = 10 + i % 8;
    const int cell = i % 16;
    r.subTileMask = static_cast<std::uint16_t>(1u << (15 - cell));
    const std::int32_t x = (cell % 4) * kSide / 4 + (i * 37) % (kSide / 4);
    const std::int32_t y = kSide - (cell / 4) * kSide / 4 - (i * 53) % (kSide / 4);
    if (i % 3 == 0) {
      r.strings[7] = "Name of a place " + std::to_string(i);
      r.strings[0] = "English name";
      r.geometry = citygen::encodePointGeometry({x, y});
    } else {
      std::vector<citygen::StepPoint> line;
      for (int v = 0; v < 20; ++v) line.push_back({x + v * 150, y - v * 90});
      r.geometry = citygen::encodeLineGeometry(line);
    }
    file.tiles[0].records.push_back(std::move(r));
  }
  std::string bytes;
  citygen::buildOrvbin(file, bytes);
  return bytes;
}

void readTile(benchmark::State& state, int zoom, std::uint16_t mask) {
  static base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  orvane::orv_isBinaryMap = true;
  orvane::orv_user_lang = 1;
  auto reader = orvane::orvbin_featureset::fromBytes(cityTile(static_cast<int>(state.range(0))));
  const orvane::CoordTransformDouble transform(512, 512,
                                               orvane::Envelope<double>(0, 0, kSide, kSide));
  reader->setCoordTransform(&transform);
  std::int64_t features = 0;
  for (auto _ : state) {
    reader->initTile(0, zoom, 0, 0, mask);
    while (auto f = reader->next()) {
      benchmark::DoNotOptimize(f.get());
      ++features;
    }
  }
  state.counters["features/s"] =
      benchmark::Counter(static_cast<double>(features), benchmark::Counter::kIsRate);
}

// Zoom 13: every record of the block is read and decoded.
void BM_ReadBaseTile(benchmark::State& state) {
  readTile(state, 13, 0xFFFF);
}
BENCHMARK(BM_ReadBaseTile)->Arg(500)->Arg(5000);

// Zoom 15, one sub-tile: fifteen records in sixteen are skipped unread.
void BM_ReadOneSubTile(benchmark::State& state) {
  readTile(state, 15, 0x0400);
}
BENCHMARK(BM_ReadOneSubTile)->Arg(500)->Arg(5000);

void BM_DecodeAddonMultipolygon(benchmark::State& state) {
  citygen::AddonFeature f;
  f.type = citygen::AddonFeature::Type::MultiPolygon;
  for (int p = 0; p < 4; ++p) {
    std::vector<citygen::grid::MercatorPoint> ring;
    for (int v = 0; v < state.range(0); ++v) ring.push_back({p * 100.0 + v, v * 0.5});
    f.parts.push_back({ring});
  }
  citygen::Status status;
  const std::string blob = citygen::AddonFeatureWriter::encodeGeometry(f, status).value_or("");
  const orvane::CoordTransformDouble transform(512, 512,
                                               orvane::Envelope<double>(0, 0, 100000, 100000));
  for (auto _ : state) {
    orvane::feature feature(1, 1, -2);
    orvane::orvwbk::from_wkb(feature, reinterpret_cast<const std::uint8_t*>(blob.data()),
                             blob.size(), &transform);
    benchmark::DoNotOptimize(feature.get_geometry());
  }
}
BENCHMARK(BM_DecodeAddonMultipolygon)->Arg(100)->Arg(10000);

}  // namespace
