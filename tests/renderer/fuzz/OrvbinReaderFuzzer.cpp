// Feeds damaged binary map files to the reader, checks them whole as an
// installation does, and reads everything a render pass would: header, rule
// section, tile ranges and every tile's records at
// several zooms and masks. The first byte picks the framing: the raw bytes as
// a file, or a valid file (made by citygen's builder) with the rest of the
// input written over it at an offset, or cut to a length, so that the fuzzer
// reaches the records quickly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "citygen/OrvbinBuilder.h"
#include "platform/base/Log.h"
#include "renderer/CoordTransformDouble.h"
#include "renderer/feature.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/renderer_caches.h"
#include "renderer/renderer_globals.h"
#include "renderer/rule.h"

namespace {

std::string validFile() {
  citygen::OrvbinFile file;
  file.minZoom = 10;
  file.maxZoom = 16;
  file.firstTileX = 4200;
  file.firstTileY = 2700;
  file.lastTileX = 4201;
  file.lastTileY = 2701;
  file.ruleGroups = {{1, {1, 2}}, {2, {3}}};
  file.tiles.resize(4);
  citygen::OrvbinRecord point;
  point.fid = 1;
  point.ruleGroupId = 1;
  point.strings = {"en", "de", "fr", "es", "it", "A1", "3", "Name"};
  point.geometry = citygen::encodePointGeometry({100, 200});
  citygen::OrvbinRecord line = point;
  line.fid = 2;
  line.subTileMask = 0x8000;
  line.minZoom = 12;
  line.geometry = citygen::encodeLineGeometry({{0, 0}, {70000, -5}, {-3, 400000}});
  citygen::OrvbinRecord area = point;
  area.fid = 3;
  area.subTileMask = 0x00FF;
  area.minZoom = 14;
  area.geometry = citygen::encodePolygonGeometry({{{1, 1}, {900, 1}, {900, 900}}, {}, {{5, 5}}});
  file.tiles[0].records = {point, line, area};
  file.tiles[1].hasBlock = false;
  file.tiles[3].records = {area, line};
  std::string bytes;
  citygen::buildOrvbin(file, bytes);
  return bytes;
}

void readEverything(orvane::orvbin_featureset& reader) {
  reader.readRuleSection();
  reader.readRulesAndRuleGroup();
  const orvane::CoordTransformDouble transform(256, 256,
                                               orvane::Envelope<double>(0, 0, 489197, 489197));
  reader.setCoordTransform(&transform);
  for (int tile = -1; tile < 6; ++tile) {
    for (int zoom : {0, 12, 13, 14, 15, 40}) {
      orvane::Envelope<int> e;
      e.currentTile(4200 << 2, 2700 << 2, zoom);
      reader.calcTiles(&e);
      for (std::uint16_t mask : {0x0000, 0x8000, 0x0033, 0xFFFF}) {
        if (!reader.initTile(tile, zoom, 1000, -2000, mask)) continue;
        while (auto f = reader.next()) {
          f->getName();
          f->getNameEN();
          f->hasText();
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  static const std::string valid = validFile();
  static bool once = [] {
    orvane::orv_isBinaryMap = true;
    orvane::orv_showLanguageName = 1;
    orvane::orv_lang = 1;
    orvane::orv_user_lang = 4;
    for (int id = 1; id <= 3; ++id) {
      orvane::rulesMapCache()[id] = std::make_shared<orvane::rule>(id, id, 18, 0, false);
    }
    return true;
  }();
  (void)once;
  if (size < 2) return 0;
  std::string bytes;
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  switch (data[0] % 3) {
    case 0:
      bytes = std::string(reinterpret_cast<const char*>(data + 1), size - 1);
      break;
    case 1: {
      bytes = valid;
      const std::size_t at = data[1] * valid.size() / 256;
      for (std::size_t i = 0; i < rest.size() && at + i < bytes.size(); ++i)
        bytes[at + i] = rest[i];
      break;
    }
    default: {
      bytes = valid.substr(0, data[1] * valid.size() / 255);
      bytes += rest;
      break;
    }
  }
  auto reader = orvane::orvbin_featureset::fromBytes(std::move(bytes));
  reader->setLanguageBits();
  reader->readsWhole();
  readEverything(*reader);
  orvane::ruleGroupCache().clear();
  return 0;
}
