/*
 * Tests orvbin_featureset, which reads map features from an orvbin file. Most tests describe a
 * small map as an OrvbinFile, turn it into bytes, sometimes patch single bytes to damage it, and
 * open a reader on the result. The reader is then driven in a fixed order: initTile selects a
 * tile, zoom, origin and sub-tile mask, and next, called through drain, hands out the features
 * until it returns null. Damage must cost no more than the record, block or header it hits, and
 * the tests count the logged lines to tell damage from data that is merely absent. Language choice
 * and the rule caches are global state, which the fixture resets around each test.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "RendererTestSupport.h"
#include "citygen/OrvbinBuilder.h"
#include "citygen/OrvbinEncoding.h"
#include "renderer/CoordTransformDouble.h"
#include "renderer/feature.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/renderer_caches.h"
#include "renderer/renderer_globals.h"
#include "renderer/rule.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using citygen::OrvbinFile;
using citygen::OrvbinRecord;
using citygen::StepPoint;
using renderertest::drain;
using renderertest::fids;
using renderertest::openOrvbin;
using renderertest::orvbinBytes;
using renderertest::pointRecord;

// A map of 2 x 2 base tiles from (4200, 2700), zooms 10 to 16.
OrvbinFile twoByTwo(std::uint32_t version = 32) {
  OrvbinFile file;
  file.version = version;
  file.minZoom = 10;
  file.maxZoom = 16;
  file.firstTileX = 4200;
  file.firstTileY = 2700;
  file.lastTileX = 4201;
  file.lastTileY = 2701;
  // One entry for each of the 2 x 2 tiles. A test that widens the tile range must resize this too,
  // as the 4 x 3 map with its 12 entries does.
  file.tiles.resize(4);
  return file;
}

// The offset in `bytes` of the (first) occurrence of `marker`.
std::size_t offsetOf(const std::string& bytes, const std::string& marker) {
  // Only the first occurrence is found, so a marker must be a text that appears nowhere earlier in
  // the file; the tests use upper-case names such as MARK.
  const std::size_t at = bytes.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  return at;
}

void patchI32(std::string& bytes, std::size_t offset, std::int32_t value) {
  citygen::orvbin::patchI32(bytes, offset, value);
}

// Copies the four bytes out, so the offset needs no alignment. There is no bounds check: offset +
// 4 must lie within the string.
std::int32_t readI32(const std::string& bytes, std::size_t offset) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// Tests set globals such as orv_user_lang and fill the rule caches without putting them back, so
// the state is reset both before and after each test. The binary map flag is set after the reset,
// which therefore cannot undo it.
class OrvbinReader : public ::testing::Test {
 protected:
  void SetUp() override {
    renderertest::resetRendererState();
    orv_isBinaryMap = true;
  }
  void TearDown() override { renderertest::resetRendererState(); }
};

TEST_F(OrvbinReader, HeaderFieldsOfVersion31And32) {
  for (std::uint32_t version : {31u, 32u, 44u}) {
    OrvbinFile file = twoByTwo(version);
    file.coordinateUnit = 0.1f;
    file.gridCount = 2;
    file.ruleGroups = {{1, {10, 300}}};
    const std::string bytes = orvbinBytes(file);
    auto reader = orvbin_featureset::fromBytes(bytes);
    ASSERT_TRUE(reader->hasFile());
    const orvbin_header* h = reader->getMapHeader();
    ASSERT_NE(h, nullptr) << version;
    // From version 32 on the header holds the coordinate unit, a four-byte float, which accounts
    // for 69 against 65 bytes. Older versions have no such field and read as 0.01, whatever the
    // test put into the file. Each grid record adds 19 bytes, so two grids give 107 or 103.
    const int fixed = version >= 32 ? 69 : 65;
    EXPECT_EQ(h->headerSize, fixed + 2 * 19) << version;
    EXPECT_EQ(h->version, version);
    EXPECT_EQ(h->coordinateUnit, version >= 32 ? 0.1f : 0.01f) << version;
    EXPECT_EQ(h->gridCount, 2);
    EXPECT_EQ(h->ruleSectionSize, 5u) << "id 1, count 2, 10 and 300 (two bytes)";
    ASSERT_EQ(h->grids.size(), 2u);
    const orvbin_grid& g = h->grids[0];
    EXPECT_EQ(g.baseZoom, 13);
    EXPECT_EQ(g.minZoom, 10);
    EXPECT_EQ(g.maxZoom, 16);
    EXPECT_EQ(g.lastTileIndex, 3);
    // The rule section lies between the header and the tile table, so its 5 bytes push the table
    // back.
    EXPECT_EQ(g.tileTableOffset, h->headerSize + 5);
    EXPECT_EQ(g.firstTileX, 4200);
    EXPECT_EQ(g.firstTileY, 2700);
    EXPECT_EQ(g.lastTileX, 4201);
    EXPECT_EQ(g.lastTileY, 2701);
    EXPECT_EQ(g.tilesPerRow, 2);
    EXPECT_EQ(reader->getCurrentBaseZoomLevel(), 13);
    const auto section = reader->readRuleSection();
    ASSERT_EQ(section.size(), 1u);
    EXPECT_EQ(section[0].ruleGroupId, 1u);
    EXPECT_EQ(section[0].ruleIds, (std::vector<std::uint32_t>{10, 300}));
  }
}

TEST_F(OrvbinReader, FileBesideTheMapDatabase) {
  orvtest::TempDir dir;
  // The reader is given the path of the map database and derives its own from it by replacing the
  // extension. With no file there, every call below must still answer with an empty result: null,
  // false, zero or no entries.
  orvbin_featureset missing(dir.file("vienna.orvdb"));
  EXPECT_EQ(missing.path(), dir.file("vienna.orvbin"));
  EXPECT_FALSE(missing.hasFile());
  EXPECT_EQ(missing.getMapHeader(), nullptr);
  EXPECT_EQ(missing.getCurrentBaseZoomLevel(), 0);
  EXPECT_FALSE(missing.initTile(0, 13, 0, 0, 0xFFFF));
  EXPECT_EQ(missing.next(), nullptr);
  EXPECT_TRUE(missing.readRuleSection().empty());
  Envelope<int> e;
  // The envelope holds a tile but no range yet, so a maximum that stays 0 shows that calcTiles
  // returned without writing one.
  e.currentTile(4200, 2700, 13);
  missing.calcTiles(&e);
  EXPECT_EQ(e.getMaxTile_PerMax(), 0) << "nothing set without a header";

  // The file is written only now, and a second reader is made to find it; the first one has
  // already settled that there is none.
  renderertest::writeBytes(dir.file("vienna.orvbin"), orvbinBytes(twoByTwo()));
  orvbin_featureset present(dir.file("vienna.orvdb"));
  EXPECT_TRUE(present.hasFile());
  ASSERT_NE(present.getMapHeader(), nullptr);
  EXPECT_EQ(orvbin_featureset("x.orvdb.orvdb").path(), "x.orvbin.orvdb") << "the first only";
}

TEST_F(OrvbinReader, DamagedHeadersLeaveNoBinaryData) {
  const std::string good = orvbinBytes(twoByTwo());
  // The fixed part of version 32 and a single grid record, 88 bytes. The loop below cuts the file
  // at each length from 0 to 87, so none of the cut files holds a whole header.
  const std::size_t headerSize = 69 + 19;
  struct Case {
    std::string tag;
    std::string bytes;
  };
  std::vector<Case> cases;
  for (std::size_t n = 0; n < headerSize; ++n) {
    cases.push_back({"cut to " + std::to_string(n) + " bytes", good.substr(0, n)});
  }
  // Overwrites as many bytes as the value has, so the file keeps its length and later offsets stay
  // valid. Values with zero bytes need an explicit length, or the string would end at the first
  // one.
  auto patched = [&](const std::string& tag, std::size_t offset, const std::string& value) {
    std::string bytes = good;
    bytes.replace(offset, value.size(), value);
    cases.push_back({tag, bytes});
  };
  // The header size is a little-endian 16-bit number at offset 0: 0x40 is 64, less than the 88
  // bytes that one grid needs.
  patched("headerSize below one grid record", 0, std::string("\x40\x00", 2));
  patched("no grid record", 10, std::string(1, '\0'));
  // Five records would need 69 + 5 * 19 = 164 bytes, but the header states 88.
  patched("grid records past the header", 10, std::string(1, '\x05'));
  patched("unit 0", 6, std::string(4, '\0'));
  patched("unit not a number", 6, std::string("\x00\x00\xC0\x7F", 4));
  // The grid record starts at 69 with the base zoom, so 70 is its minZoom. 0x11 is 17, one above
  // the maxZoom of 16.
  patched("minZoom above maxZoom", 70, std::string(1, '\x11'));
  for (const Case& c : cases) {
    // The log is caught before the reader exists, so a line written while loading counts too.
    // Exactly one is expected although three calls follow that need the header: the damage is
    // reported once, not on each use.
    renderertest::LogLines logs;
    auto reader = orvbin_featureset::fromBytes(c.bytes);
    // hasFile tells only that there are bytes to read, not that they make sense, so it holds even
    // for the file cut to nothing.
    EXPECT_TRUE(reader->hasFile()) << c.tag;
    EXPECT_EQ(reader->getMapHeader(), nullptr) << c.tag;
    EXPECT_FALSE(reader->initTile(0, 13, 0, 0, 0xFFFF)) << c.tag;
    EXPECT_TRUE(reader->readRuleSection().empty()) << c.tag;
    ASSERT_EQ(logs.lines().size(), 1u) << c.tag;
    EXPECT_NE(logs.lines()[0].find("header"), std::string::npos)
        << c.tag << ": " << logs.lines()[0];
  }
}

TEST_F(OrvbinReader, RecordsOfAZoomArePrefixes) {
  OrvbinFile file = twoByTwo();
  // Given out of order: the builder orders them by zoom.
  file.tiles[0].records = {pointRecord(3, 0xFFFF, 14), pointRecord(1, 0xFFFF, 10),
                           pointRecord(2, 0xFFFF, 12)};
  auto reader = openOrvbin(file);
  struct Case {
    int zoom;
    std::vector<std::uint32_t> expected;
  };
  // Each zoom has an end offset in its block, and reading stops there. Zoom 11 adds no record and
  // so ends where zoom 10 does. Zooms outside 10 to 16 are held to the nearest one: 8 reads like
  // 10, and 18 like 16.
  const Case cases[] = {{8, {1}},     {10, {1}},       {11, {1}},       {12, {1, 2}},
                        {13, {1, 2}}, {14, {1, 2, 3}}, {16, {1, 2, 3}}, {18, {1, 2, 3}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(reader->initTile(0, c.zoom, 0, 0, 0xFFFF)) << c.zoom;
    EXPECT_EQ(fids(drain(*reader)), c.expected) << "zoom " << c.zoom;
    EXPECT_EQ(reader->next(), nullptr) << "the block stays at its end";
  }
}

TEST_F(OrvbinReader, SubTileMasksApplyAboveTheBaseZoom) {
  OrvbinFile file = twoByTwo();
  // The 16 bits stand for 4 x 4 cells of a base tile, one hex digit for each row from the north,
  // with the highest bit in the west.
  file.tiles[0].records = {pointRecord(1, 0x8000), pointRecord(2, 0x00FF), pointRecord(3, 0x0001),
                           pointRecord(4, 0x0000), pointRecord(5, 0x4400)};
  auto reader = openOrvbin(file);
  struct Case {
    int zoom;
    std::uint16_t tileMask;
    std::vector<std::uint32_t> expected;
  };
  // Up to zoom 13 the masks are not looked at, so even feature 4 with mask 0 appears. Above it a
  // record needs a bit in common with the tile: 0xCC00 & 0x4400 is 0x4400, which keeps feature 5,
  // while 0xCC00 & 0x0001 is 0, which drops feature 3. Feature 2 is the exception. Its mask 0x00FF
  // shares no bit with 0xCC00 or 0x8000 and is still expected for each tile, so a plain AND in the
  // reader would fail here.
  const Case cases[] = {
      {12, 0x0000, {1, 2, 3, 4, 5}},
      {13, 0x0000, {1, 2, 3, 4, 5}},
      {13, 0x8000, {1, 2, 3, 4, 5}},
      {14, 0xCC00, {1, 2, 5}},  // the north-west quarter
      {14, 0x3300, {2}},
      {14, 0x0033, {2, 3}},  // the south-east quarter
      {15, 0x8000, {1, 2}},
      {15, 0x0001, {2, 3}},
      {16, 0x0400, {2, 5}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(reader->initTile(0, c.zoom, 0, 0, c.tileMask));
    EXPECT_EQ(fids(drain(*reader)), c.expected)
        << "zoom " << c.zoom << " mask " << std::hex << c.tileMask;
  }
}

TEST_F(OrvbinReader, TextsAndLanguageFlags) {
  OrvbinFile file = twoByTwo();
  OrvbinRecord r = pointRecord(7);
  r.ruleGroupId = 300;
  r.kind = 200;
  // The index is the bit of the text in the record's flags. It is not the language number of the
  // settings: Spanish is index 3 here but language 5 below, and Italian is index 4 but language 4.
  const char* texts[8] = {"en", "de", "fr", "es", "it", "ref", "12a", "Name"};
  for (int bit = 0; bit < 8; ++bit) r.strings[bit] = texts[bit];
  file.tiles[0].records = {r};
  auto reader = openOrvbin(file);

  struct Case {
    const char* tag;
    int userLang, showLanguageName, lang;
    std::vector<feature::text_slot> languages;
  };
  // The user's language counts by itself, but the caption language only while showLanguageName is
  // not 0; hence the Italian case in mode 0 expects nothing. When both apply, both texts are kept.
  const Case cases[] = {
      {"none", 0, 0, 0, {}},
      {"user German", 2, 0, 0, {feature::NAME_DE}},
      {"caption Spanish", 0, 1, 5, {feature::NAME_ES}},
      {"caption Italian, mode 0", 0, 0, 4, {}},
      {"user French, caption Italian", 3, 2, 4, {feature::NAME_FR, feature::NAME_IT}},
      {"user English", 1, 0, 0, {feature::NAME_EN}},
  };
  const std::pair<feature::text_slot, const char*> languageTexts[] = {{feature::NAME_EN, "en"},
                                                                      {feature::NAME_DE, "de"},
                                                                      {feature::NAME_FR, "fr"},
                                                                      {feature::NAME_IT, "it"},
                                                                      {feature::NAME_ES, "es"}};
  for (const Case& c : cases) {
    orv_user_lang = c.userLang;
    orv_showLanguageName = c.showLanguageName;
    orv_lang = c.lang;
    // The reader takes over the language settings in this call, so it must come after the globals
    // are set and before the records are read. The same reader serves all cases, which also shows
    // that flags of an earlier case do not linger.
    reader->setLanguageBits();
    ASSERT_TRUE(reader->initTile(0, 13, 0, 0, 0));
    auto features = drain(*reader);
    ASSERT_EQ(features.size(), 1u) << c.tag;
    feature& f = *features[0];
    EXPECT_EQ(f.fid(), 7u);
    EXPECT_EQ(f.ruleGroupId(), 300u);
    EXPECT_EQ(f.kind(), 200);
    EXPECT_EQ(f.sortIndex(), 1000000);
    EXPECT_EQ(f.useCount(), 1);
    EXPECT_TRUE(f.primary());
    EXPECT_EQ(f.nameLength(), 4);
    // Name, reference and house number are kept whatever the languages are; only the five language
    // texts are filtered.
    ASSERT_NE(f.text(feature::NAME), nullptr);
    EXPECT_EQ(*f.text(feature::NAME), "Name");
    EXPECT_EQ(*f.text(feature::REF), "ref");
    EXPECT_EQ(*f.text(feature::HOUSENUMBER), "12a");
    for (const auto& [slot, text] : languageTexts) {
      const bool wanted =
          std::find(c.languages.begin(), c.languages.end(), slot) != c.languages.end();
      // Stops the test on a mismatch, so the text below is not read through a null pointer.
      ASSERT_EQ(f.text(slot) != nullptr, wanted) << c.tag << " " << text;
      if (wanted) {
        EXPECT_EQ(*f.text(slot), text) << c.tag;
      }
    }
  }
}

TEST_F(OrvbinReader, GeometriesInCentimetres) {
  OrvbinFile file = twoByTwo();
  OrvbinRecord line = pointRecord(2);
  line.geometry = citygen::encodeLineGeometry({{0, 0}, {10, 0}, {10, -10}});
  OrvbinRecord shape = pointRecord(3);
  // The empty second ring takes only its count byte.
  shape.geometry =
      citygen::encodePolygonGeometry({{{1, 1}, {5, 1}, {5, 5}}, {}, {{2, 2}, {3, 2}, {3, 3}}});
  OrvbinRecord none = pointRecord(4);
  none.geometry.clear();
  file.tiles[0].records = {pointRecord(1, 0xFFFF, 0, 3, -4), line, shape, none};

  for (float unit : {0.01f, 0.1f}) {
    file.coordinateUnit = unit;
    auto reader = openOrvbin(file);
    ASSERT_TRUE(reader->initTile(0, 13, 1000, 2000, 0));
    auto features = drain(*reader);
    ASSERT_EQ(fids(features), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    // Centimetres for one step: about 1 for a unit of 0.01 and 10 for 0.1. It is worked out from
    // the same float as in the file, so its rounding is part of the expected value. With 0.1, the
    // point (3, -4) from the origin (1000, 2000) lands at about (1030, 1960).
    const double u = static_cast<double>(unit) * 100.0;
    using renderertest::vertices;
    auto p = vertices(*features[0]->get_geometry());
    ASSERT_EQ(p.size(), 1u);
    EXPECT_DOUBLE_EQ(p[0].x, 1000 + 3 * u);
    EXPECT_DOUBLE_EQ(p[0].y, 2000 - 4 * u);

    auto l = vertices(*features[1]->get_geometry());
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(features[1]->get_geometry()->type(), LINESTRING_TYPE);
    EXPECT_EQ(l[0].command, SEG_MOVETO);
    EXPECT_EQ(l[2].command, SEG_LINETO);
    EXPECT_DOUBLE_EQ(l[2].x, 1000 + 10 * u);
    EXPECT_DOUBLE_EQ(l[2].y, 2000 - 10 * u);

    auto g = vertices(*features[2]->get_geometry());
    EXPECT_EQ(features[2]->get_geometry()->type(), POLYGON_TYPE);
    ASSERT_EQ(g.size(), 6u) << "the empty ring adds nothing";
    EXPECT_EQ(g[3].command, SEG_MOVETO) << "the third ring starts again from the origin";
    EXPECT_DOUBLE_EQ(g[3].x, 1000 + 2 * u);
    EXPECT_DOUBLE_EQ(g[5].y, 2000 + 3 * u);

    EXPECT_EQ(features[3]->get_geometry(), nullptr) << "geometryLength 0: no geometry";
  }
}

TEST_F(OrvbinReader, Version31And32GiveTheSamePixels) {
  // One base tile's extent drawn into 256 pixels; vertices through the transform.
  const Envelope<double> extent(0, 0, 489197, 489197);
  const CoordTransformDouble transform(256, 256, extent);
  // Builds, reads and transforms one line, and returns its vertices by value because the reader
  // and the features end with the call. The divisor makes up for a coarser unit: 120000 steps of 1
  // cm are 12000 steps of 10 cm, with nothing lost in the division.
  auto decode = [&](std::uint32_t version, float unit, int divisor) {
    OrvbinFile file = twoByTwo(version);
    file.coordinateUnit = unit;
    OrvbinRecord r = pointRecord(1);
    r.geometry = citygen::encodeLineGeometry(
        {{120000 / divisor, 50000 / divisor}, {300000 / divisor, 400000 / divisor}});
    file.tiles[0].records = {r};
    auto reader = openOrvbin(file);
    reader->setCoordTransform(&transform);
    // The fatal ASSERT macros cannot be used in a lambda that returns a value, so these checks let
    // it run on, and at() below throws if there is no feature.
    EXPECT_TRUE(reader->initTile(0, 13, 0, 0, 0));
    auto features = drain(*reader);
    EXPECT_EQ(features.size(), 1u);
    return renderertest::vertices(*features.at(0)->get_geometry());
  };
  const auto v31 = decode(31, 0.5f, 1);  // the unit of a version 31 file is always 0.01
  const auto v32 = decode(32, 0.01f, 1);
  const auto tenth = decode(32, 0.1f, 10);
  ASSERT_EQ(v31.size(), 2u);
  // The unit is a float32 (0.01 is 0.0099999998), so the pixels agree to far
  // below a pixel, and exactly between versions 31 and 32.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(v31[i].x, v32[i].x);
    EXPECT_EQ(v31[i].y, v32[i].y);
    EXPECT_NEAR(tenth[i].x, v32[i].x, 1e-4);
    EXPECT_NEAR(tenth[i].y, v32[i].y, 1e-4);
  }
  // The first vertex falls at about (62.80, 229.83): x is scaled alone, while y is first measured
  // from the top edge of the extent.
  EXPECT_NEAR(v32[0].x, 120000 * 256.0 / 489197, 1e-4);
  EXPECT_NEAR(v32[0].y, (489197 - 50000) * 256.0 / 489197, 1e-4) << "y grows downward";
}

TEST_F(OrvbinReader, LineCountUsesItsLow16Bits) {
  OrvbinFile file = twoByTwo();
  std::vector<StepPoint> long_line;
  // One point more than 65536, so the low 16 bits of the count are 1 and only the first point is
  // read. Feature 2 must still follow, which works only if the reader moves on by the record's
  // length and not by the points it has read.
  for (int i = 0; i < 65537; ++i) long_line.push_back({i, 0});
  OrvbinRecord r = pointRecord(1);
  r.geometry = citygen::encodeLineGeometry(long_line);
  file.tiles[0].records = {r, pointRecord(2)};
  auto reader = openOrvbin(file);
  ASSERT_TRUE(reader->initTile(0, 13, 0, 0, 0));
  auto features = drain(*reader);
  ASSERT_EQ(fids(features), (std::vector<std::uint32_t>{1, 2}))
      << "the rest of the geometry is skipped by its length";
  EXPECT_EQ(features[0]->get_geometry()->num_points(), 1u) << "65537 & 0xFFFF";
}

TEST_F(OrvbinReader, DamagedRecordsAreSkippedWithALoggedLine) {
  OrvbinFile file = twoByTwo();
  OrvbinRecord unknownType = pointRecord(2);
  // The length is given explicitly to make three bytes; the first is the geometry type, and 9 is
  // none that the reader knows.
  unknownType.geometry = std::string("\x09\x01\x01", 3);
  OrvbinRecord longString = pointRecord(3);
  longString.strings[7] = "MARK";
  OrvbinRecord shortGeometry = pointRecord(4);
  // The second argument is the point count to write: the code claims 5 points but holds only 2.
  shortGeometry.geometry = citygen::encodeLineGeometry({{1, 1}, {2, 2}}, 5);
  OrvbinRecord polygonRings = pointRecord(5);
  polygonRings.geometry = citygen::encodePolygonGeometry({{{1, 1}}});
  polygonRings.geometry[1] = 0x7F;  // 127 rings in a 4-byte geometry
  file.tiles[0].records = {pointRecord(1), unknownType,  longString,
                           shortGeometry,  polygonRings, pointRecord(6)};
  std::string bytes = orvbinBytes(file);
  // Each text is preceded by its length, so the byte before the marker is the one to change. The
  // record length stays right, which lets the reader find the next record after each of the four
  // damaged ones.
  bytes[offsetOf(bytes, "MARK") - 1] = static_cast<char>(200);  // its length byte

  auto reader = orvbin_featureset::fromBytes(bytes);
  renderertest::LogLines logs;
  ASSERT_TRUE(reader->initTile(0, 13, 0, 0, 0));
  EXPECT_EQ(fids(drain(*reader)), (std::vector<std::uint32_t>{1, 6}));
  ASSERT_EQ(logs.lines().size(), 4u);
  EXPECT_NE(logs.lines()[0].find("feature 2"), std::string::npos) << logs.lines()[0];
  EXPECT_NE(logs.lines()[0].find("unknown geometry type"), std::string::npos);
  EXPECT_NE(logs.lines()[1].find("a string runs past the record"), std::string::npos);
  EXPECT_NE(logs.lines()[2].find("feature 4"), std::string::npos);
  EXPECT_NE(logs.lines()[3].find("feature 5"), std::string::npos);
}

TEST_F(OrvbinReader, RecordRunningPastItsBlockEndsTheBlock) {
  OrvbinFile file = twoByTwo();
  OrvbinRecord last = pointRecord(2);
  last.strings[7] = "LAST";
  file.tiles[0].records = {pointRecord(1), last};
  file.tiles[1].records = {pointRecord(3)};
  std::string bytes = orvbinBytes(file);
  // Before the name: fid (4), recordLength (1), mask (2), geometryLength,
  // ruleGroupId, kind, flags and the name's length (1 each).
  bytes[offsetOf(bytes, "LAST") - 8] = 0x7F;  // 127 bytes: beyond the block
  // With a wrong record length there is no telling where the next record starts, so the rest of
  // the block is given up, unlike damage inside a record of known length. Tile 1 is found through
  // the tile table and is not affected.
  auto reader = orvbin_featureset::fromBytes(bytes);
  renderertest::LogLines logs;
  ASSERT_TRUE(reader->initTile(0, 13, 0, 0, 0));
  EXPECT_EQ(fids(drain(*reader)), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(logs.lines().size(), 1u);
  ASSERT_TRUE(reader->initTile(1, 13, 0, 0, 0));
  EXPECT_EQ(fids(drain(*reader)), (std::vector<std::uint32_t>{3})) << "other tiles are whole";
}

// The reader keeps its block buffer from tile to tile: a smaller block read
// after a larger one ends where its own bytes end, never in what is left of
// the larger one.
TEST_F(OrvbinReader, ASmallerBlockAfterALargerOneEndsAtItsOwnEnd) {
  OrvbinFile file = twoByTwo();
  // Forty names of 40 characters make a block of more than 1600 bytes, so a read past the end of
  // the small block would land in bytes left over from this one.
  for (std::int32_t fid = 1; fid <= 40; ++fid) {
    OrvbinRecord r = pointRecord(fid);
    r.strings[7] = std::string(40, 'a');
    file.tiles[0].records.push_back(r);
  }
  OrvbinRecord small = pointRecord(50);
  small.strings[7] = "SMALL";
  file.tiles[1].records = {small};
  const std::string good = orvbinBytes(file);
  // The tile table offset is 7 bytes into the grid record, which follows the 69 fixed bytes. Each
  // table entry is a block offset and a block size of 4 bytes each, so tile 1 has its offset at
  // table + 8 and its size at table + 12.
  const std::size_t table = static_cast<std::size_t>(readI32(good, 69 + 7));
  const auto smallBlock = static_cast<std::size_t>(readI32(good, table + 8));
  const std::int32_t smallSize = readI32(good, table + 12);
  ASSERT_GT(readI32(good, table + 4), 4 * smallSize) << "tile 0 has the larger block";

  std::string longRecord = good;
  // Before the name: fid (4), recordLength (1), mask (2), geometryLength,
  // ruleGroupId, kind, flags and the name's length (1 each).
  longRecord[offsetOf(longRecord, "SMALL") - 8] = 0x7F;  // 127 bytes: past its block
  std::string farEnd = good;
  // A block begins with one 4-byte end offset for each zoom from minZoom on, so zoom 13 is entry
  // 3, at byte 12.
  patchI32(farEnd, smallBlock + (13 - 10) * 4, smallSize + 200);  // a zoom end past its block

  struct Case {
    const char* tag;
    const std::string* bytes;
    std::vector<std::uint32_t> fids;
  };
  // The outcomes differ because the damage does: a record that does not fit is not delivered,
  // while an end offset that is too large is cut back to the block, where the whole record 50 is
  // still found.
  const Case cases[] = {
      {"a record running past its block", &longRecord, {}},
      {"a zoom end past its block", &farEnd, {50}},
  };
  for (const Case& c : cases) {
    auto reader = orvbin_featureset::fromBytes(*c.bytes);
    // Tile 0 must be read first to fill the buffer; with a fresh reader there would be no old
    // bytes to run into. The log is caught only afterwards, so its one line belongs to tile 1.
    ASSERT_TRUE(reader->initTile(0, 13, 0, 0, 0)) << c.tag;
    EXPECT_EQ(drain(*reader).size(), 40u) << c.tag;
    renderertest::LogLines logs;
    ASSERT_TRUE(reader->initTile(1, 13, 0, 0, 0)) << c.tag;
    EXPECT_EQ(fids(drain(*reader)), c.fids) << c.tag;
    EXPECT_EQ(logs.lines().size(), 1u) << c.tag;
    ASSERT_TRUE(reader->initTile(0, 13, 0, 0, 0)) << c.tag;
    EXPECT_EQ(drain(*reader).size(), 40u) << c.tag << ": the larger block again, whole";
  }
}

TEST_F(OrvbinReader, WhollyOutsideGeometriesAreDroppedAboveTheBaseZoom) {
  OrvbinFile file = twoByTwo();
  const std::int32_t side = 489197;  // steps of one base tile at 1 cm
  OrvbinRecord farPoint = pointRecord(2, 0xFFFF, 0, 3 * side, side / 2);
  OrvbinRecord northLine = pointRecord(3);
  northLine.geometry = citygen::encodeLineGeometry({{0, 2 * side}, {side, 2 * side}});
  OrvbinRecord crossing = pointRecord(4);
  // Both ends lie outside the tile but the line runs through it, so testing the vertices one by
  // one would drop it wrongly.
  crossing.geometry = citygen::encodeLineGeometry({{-side, side / 2}, {2 * side, side / 2}});
  OrvbinRecord eastArea = pointRecord(5);
  // Starts a tenth of a side east of the tile, at about pixel 281.6 of 256.
  eastArea.geometry =
      citygen::encodePolygonGeometry({{{side + side / 10, 0}, {2 * side, 0}, {2 * side, side}}});
  file.tiles[0].records = {pointRecord(1, 0xFFFF, 0, side / 2, side / 2), farPoint, northLine,
                           crossing, eastArea};
  auto reader = openOrvbin(file);
  const CoordTransformDouble transform(256, 256, Envelope<double>(0, 0, side, side));
  reader->setCoordTransform(&transform);
  // A full mask lets each record through, so what is missing at zoom 14 was dropped for its
  // geometry alone.
  ASSERT_TRUE(reader->initTile(0, 14, 0, 0, 0xFFFF));
  EXPECT_EQ(fids(drain(*reader)), (std::vector<std::uint32_t>{1, 4}));
  ASSERT_TRUE(reader->initTile(0, 13, 0, 0, 0xFFFF));
  EXPECT_EQ(fids(drain(*reader)), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}))
      << "nothing is dropped at the base zoom";
}

TEST_F(OrvbinReader, TileTableAndBlockChecks) {
  OrvbinFile file = twoByTwo();
  for (auto& tile : file.tiles) tile.records = {pointRecord(1), pointRecord(2, 0xFFFF, 14)};
  // The tile keeps its entry in the table, but with a negative size. That is a regular way to say
  // that the tile has no data, so it must not be logged.
  file.tiles[3].hasBlock = false;
  const std::string good = orvbinBytes(file);
  const std::size_t table = static_cast<std::size_t>(readI32(good, 69 + 7));

  auto reader = orvbin_featureset::fromBytes(good);
  {
    renderertest::LogLines logs;
    EXPECT_FALSE(reader->initTile(3, 13, 0, 0, 0)) << "a negative block size: no block";
    EXPECT_FALSE(reader->initTile(4, 13, 0, 0, 0)) << "beyond lastTileIndex";
    EXPECT_FALSE(reader->initTile(-1, 13, 0, 0, 0)) << "negative";
    EXPECT_TRUE(logs.lines().empty()) << "none of these is damage";
    EXPECT_EQ(reader->next(), nullptr);
  }

  struct Case {
    const char* tag;
    std::size_t offset;
    std::int32_t value;
  };
  // The zoom end table for zooms 10 to 16 takes 7 * 4 = 28 bytes, so a block of 20 cannot hold it.
  // An offset equal to the file's size is already outside. Each case must fail in initTile with
  // one line, and next must then find nothing to read.
  const Case cases[] = {
      {"block past the end of the file", table + 0, static_cast<std::int32_t>(good.size())},
      {"block offset negative", table + 0, -8},
      {"block larger than the file", table + 4, 1 << 30},
      {"block shorter than its zoom end table", table + 4, 20},
      {"tile table outside the file", 69 + 7, static_cast<std::int32_t>(good.size())},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    patchI32(bytes, c.offset, c.value);
    auto damaged = orvbin_featureset::fromBytes(bytes);
    renderertest::LogLines logs;
    EXPECT_FALSE(damaged->initTile(0, 13, 0, 0, 0)) << c.tag;
    EXPECT_EQ(logs.lines().size(), 1u) << c.tag;
    EXPECT_EQ(damaged->next(), nullptr) << c.tag;
  }

  // A zoom end offset beyond the block is held to the block.
  std::string bytes = good;
  const auto block = static_cast<std::size_t>(readI32(good, table));
  patchI32(bytes, block + (13 - 10) * 4, 1 << 20);
  auto clamped = orvbin_featureset::fromBytes(bytes);
  renderertest::LogLines logs;
  ASSERT_TRUE(clamped->initTile(0, 13, 0, 0, 0));
  // Feature 2 starts at zoom 14 and would not belong to zoom 13. It appears because the damaged
  // end offset, once held to the block, takes in all of its records.
  EXPECT_EQ(fids(drain(*clamped)), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(logs.lines().size(), 1u);
}

TEST_F(OrvbinReader, EveryTruncatedFileReadsSafely) {
  OrvbinFile file = twoByTwo();
  file.ruleGroups = {{1, {10, 11}}, {2, {12}}};
  OrvbinRecord named = pointRecord(2, 0x8000);
  named.strings = {"en", "de", std::nullopt, "es", std::nullopt, "A1", "3", "Name"};
  OrvbinRecord shape = pointRecord(3, 0x00FF, 12);
  shape.geometry = citygen::encodePolygonGeometry({{{1, 1}, {500, 1}, {500, 500}}, {}});
  OrvbinRecord line = pointRecord(4, 0x0001, 14);
  line.geometry = citygen::encodeLineGeometry({{-5, -5}, {70000, 3}, {2, 90000}});
  file.tiles[0].records = {pointRecord(1), named, shape, line};
  file.tiles[2].records = {line, shape};
  const std::string bytes = orvbinBytes(file);

  std::size_t wholeCount = 0;
  // Keeps the lines that the cut files produce; they are expected here and not checked.
  renderertest::LogLines logs;
  orv_lang = 1;
  orv_showLanguageName = 1;
  // The last round has the whole file, so the count at the end also shows that the reads before it
  // were not passing only because nothing is ever delivered.
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    auto reader = orvbin_featureset::fromBytes(bytes.substr(0, n));
    std::size_t count = 0;
    for (int tile = 0; tile < 4; ++tile) {
      for (int zoom : {12, 13, 15}) {
        if (!reader->initTile(tile, zoom, 0, 0, 0x8000)) continue;
        count += drain(*reader).size();
      }
    }
    reader->readRuleSection();
    if (n == bytes.size()) wholeCount = count;
  }
  // Tile 0: three records at zooms 12 and 13, three of the mask at 15;
  // tile 2: the polygon at each zoom.
  EXPECT_EQ(wholeCount, 9u + 3u);
}

TEST_F(OrvbinReader, CalcTilesFromVersion31On) {
  OrvbinFile file = twoByTwo(31);
  file.lastTileX = 4203;
  file.lastTileY = 2702;
  file.tiles.resize(12);
  auto reader = openOrvbin(file);
  struct Case {
    int x, y, zoom;
    int x0, y0, x1, y1;  // absolute
  };
  // Above zoom 13 the tile is divided down: 16803 / 4 is 4200. Below it the tile covers a range:
  // 1050 * 4 gives 4200 to 4203. The range is not cut to the map, as row 2703 lies past the last
  // row, 2702.
  const Case cases[] = {
      {16803, 10803, 15, 4200, 2700, 4200, 2700},  // inside base tile (4200, 2700)
      {4201, 2701, 13, 4201, 2701, 4201, 2701},
      {2100, 1350, 12, 4200, 2700, 4201, 2701},
      {1050, 675, 11, 4200, 2700, 4203, 2703},
  };
  for (const Case& c : cases) {
    Envelope<int> e;
    e.currentTile(c.x, c.y, c.zoom);
    reader->calcTiles(&e);
    EXPECT_EQ(e.getTileAbs_X(), c.x0) << c.zoom;
    EXPECT_EQ(e.getTileAbs_Y(), c.y0) << c.zoom;
    EXPECT_EQ(e.getTileAbs_EndX(), c.x1) << c.zoom;
    EXPECT_EQ(e.getTileAbs_EndY(), c.y1) << c.zoom;
    // These are counted from the map's first tile, and the row length of 4 is 4203 - 4200 + 1.
    EXPECT_EQ(e.getTile_X(), c.x0 - 4200) << c.zoom;
    EXPECT_EQ(e.getTile_Y(), c.y0 - 2700) << c.zoom;
    EXPECT_EQ(e.getTile_EndX(), c.x1 - 4200) << c.zoom;
    EXPECT_EQ(e.getTile_EndY(), c.y1 - 2700) << c.zoom;
    EXPECT_EQ(e.getTopLeftXPoint(), 4200);
    EXPECT_EQ(e.getTopLeftYPoint(), 2700);
    EXPECT_EQ(e.getMaxTile_PerMax(), 4);
  }

  // Below version 31 the caller's range stands.
  std::string bytes = orvbinBytes(file);
  // The version is the number at offset 2. Patching 31 to 30 leaves the layout readable, but no
  // row length is set any more, and calcTiles must then leave the envelope alone.
  patchI32(bytes, 2, 30);
  auto older = orvbin_featureset::fromBytes(bytes);
  ASSERT_NE(older->getMapHeader(), nullptr);
  EXPECT_EQ(older->getMapHeader()->grids[0].tilesPerRow, 0);
  Envelope<int> e;
  e.currentTile(2100, 1350, 12);
  e.setTile(7, 8, 9, 10, 11);
  older->calcTiles(&e);
  EXPECT_EQ(e.getTile_X(), 7);
  EXPECT_EQ(e.getMaxTile_PerMax(), 11);
}

TEST_F(OrvbinReader, RuleSectionFillsTheRuleGroupCache) {
  // The rules must be cached before the section is applied, because the file holds only rule ids
  // and each is looked up here. Rule 99 is left out on purpose, and group 2 already has a rule.
  rulesMapCache()[10] = std::make_shared<rule>(10, 1, 18, 0, false);
  rulesMapCache()[11] = std::make_shared<rule>(11, 2, 18, 0, false);
  ruleGroupCache()[2].push_back(rulesMapCache()[10]);
  OrvbinFile file = twoByTwo();
  std::vector<std::uint32_t> many(300, 11);
  file.ruleGroups = {{1, {10, 99}}, {2, {11}}, {1, {11}}, {4, {}}, {5, many}};
  auto reader = openOrvbin(file);
  EXPECT_EQ(reader->readRuleSection().size(), 6u) << "300 rules take two entries";

  renderertest::LogLines logs;
  reader->readRulesAndRuleGroup();
  EXPECT_EQ(
      logs.lines(),
      (std::vector<std::string>{"rule 99 in binarymapread:readRulesAndRuleGroup not found. "}));
  auto ids = [](const rule_list& list) {
    std::vector<int> out;
    for (const auto& r : list) out.push_back(r->id());
    return out;
  };
  // Entries for the same group are appended in file order, without rule 99, which was not found. A
  // long group relies on this too, as its rules are split over two entries.
  EXPECT_EQ(ids(ruleGroupCache()[1]), (std::vector<int>{10, 11})) << "both occurrences count";
  EXPECT_EQ(ids(ruleGroupCache()[2]), (std::vector<int>{10, 11})) << "a group there grows";
  // Checked with count first, since operator[] would itself create the group and hide that it was
  // missing.
  ASSERT_EQ(ruleGroupCache().count(4), 1u);
  EXPECT_TRUE(ruleGroupCache()[4].empty());
  EXPECT_EQ(ruleGroupCache()[5].size(), 300u);
  EXPECT_EQ(ruleGroupCache()[1][0], rulesMapCache()[10]) << "the cached rule itself";

  // A damaged section keeps the groups before the damage: 01 01 0A, 02 02 0B 0C.
  file.ruleGroups = {{1, {10}}, {2, {11, 12}}};
  std::string bytes = orvbinBytes(file);
  // The section starts after the header at 88, and byte 4 of it is the rule count of group 2. More
  // bytes follow in the file, so it is the size of the section that must stop the reader.
  bytes[69 + 19 + 4] = 9;  // group 2 claims 9 rules in 2 bytes
  auto damaged = orvbin_featureset::fromBytes(bytes);
  const auto kept = damaged->readRuleSection();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].ruleGroupId, 1u);
}

}  // namespace
}  // namespace orvane
