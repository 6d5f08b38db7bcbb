/*
 * Turns JSON descriptions of a map, a style and an add-on into the files the renderer reads, and
 * checks both ends of that path. The fixture test parses three samples, writes them to a temporary
 * directory, points the renderer's globals at the results and runs load_map before it inspects
 * rule groups, symbolizers and features. The globals must be set before load_map, which takes its
 * paths and its feature set from them. The remaining tests call the parsers on inline JSON, to
 * check their error messages and the fields that input may omit.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "RendererTestSupport.h"
#include "citygen/RendererInputs.h"
#include "renderer/DSSingelton.h"
#include "renderer/feature.h"
#include "renderer/load_map.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/orvbin_grid.h"
#include "renderer/renderer_caches.h"
#include "renderer/renderer_globals.h"
#include "renderer/rule.h"
#include "renderer/sqlite_datasource.h"
#include "renderer/sqlite_featureset.h"
#include "renderer/symb_Obj.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

// Ends in a slash so that a file name can be appended directly. The source directory in front
// makes the lookup independent of the working directory.
const std::string kSamples = std::string(ORV_SOURCE_DIR) + "/data/renderer/";

class RendererInputs : public ::testing::Test {
 protected:
  void SetUp() override { renderertest::resetRendererState(); }
  // The connections are dropped and the feature set deleted while dir_ still exists, since fixture
  // members are destroyed after TearDown. Nulling the pointer keeps a later teardown from deleting
  // it twice.
  void TearDown() override {
    DSSingelton::resetDSConnections();
    delete dbFeatureSet;
    dbFeatureSet = nullptr;
    renderertest::resetRendererState();
  }
  orvtest::TempDir dir_;
};

TEST_F(RendererInputs, SamplesMakeFilesTheRendererLoads) {
  citygen::Status status;
  // The loaders return an optional and put the reason for a failure into status, so each result is
  // asserted before it is dereferenced for a writer.
  const auto map = citygen::loadBinaryMapInput(kSamples + "map.json", status);
  ASSERT_TRUE(map) << status.error();
  const auto style = citygen::loadStyleDescription(kSamples + "style.json", status);
  ASSERT_TRUE(style) << status.error();
  const auto addon = citygen::loadAddonContents(kSamples + "addon.json", status);
  ASSERT_TRUE(addon) << status.error();
  // The map and add-on writers take a full file path. The style writer takes a directory and a
  // base name, here giving orvane_0/orvane.rsdb, the path that stylesheetPath must name below.
  ASSERT_TRUE(citygen::OrvbinWriter::write(dir_.file("vienna.orvbin"), *map).ok());
  ASSERT_TRUE(citygen::StyleDatabaseWriter::write(dir_.file("orvane_0"), "orvane", *style).ok());
  ASSERT_TRUE(citygen::AddonFeatureWriter::write(dir_.file("vienna.orvdbAddon"), *addon).ok());

  // No file of exactly this name is written. The .orvbin and .orvdbAddon files share its stem, and
  // the renderer finds them from this one path.
  orvdbPath = dir_.file("vienna.orvdb");
  stylesheetDirectoryPath = dir_.file("orvane_0");
  stylesheetPath = dir_.file("orvane_0/orvane.rsdb");
  mapContentScaleFactor = 2;
  orv_isBinaryMap = true;
  // The global owns this object until TearDown deletes it. It has to exist before load_map, which
  // reads the binary map's rule groups through it.
  dbFeatureSet = new orvbin_featureset(orvdbPath);
  renderertest::LogLines logs;
  load_map(m);
  // The streamed message is evaluated only when the check fails, so front() is not reached on an
  // empty list.
  EXPECT_TRUE(logs.lines().empty()) << logs.lines().front();

  EXPECT_EQ(ruleGroupCache().size(), 7u) << "five of the map, two of the add-on";
  const rule_list& places = ruleGroupCache().at(4);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0]->id(), 6) << "layer 31 before layer 20";
  // load_map leaves rules without their symbolizers, so they are loaded here before being
  // inspected.
  load_symbolizer(places[1].get());
  ASSERT_EQ(places[1]->get_symbolizers().size(), 2u);
  EXPECT_EQ(places[1]->get_symbolizers()[0]->type(), POINT_SYMBOLIZER);
  EXPECT_EQ(places[1]->get_symbolizers()[1]->type(), WIKI_SYMBOLIZER);
  load_symbolizer(ruleGroupCache().at(9)[0].get());
  EXPECT_EQ(ruleGroupCache().at(9)[0]->get_symbolizers().at(0)->type(), SHIELD_SYMBOLIZER);

  // Taking the tile from the file's own grid keeps the request on a tile the sample covers.
  const orvbin_grid& g = dbFeatureSet->getMapHeader()->grids[0];
  ASSERT_TRUE(dbFeatureSet->initTile(0, 13, baseTileOriginX(g.firstTileX),
                                     baseTileOriginY(g.firstTileY), 0));
  const auto features = renderertest::drain(*dbFeatureSet);
  EXPECT_EQ(renderertest::fids(features), (std::vector<std::uint32_t>{100, 200, 201, 300, 301}));

  // The same tile is given as both corners, so the query spans a single tile.
  auto cursor = DSSingelton::AddOnDSInstance()->ds().featuresAddOn(
      g.firstTileX, g.firstTileY, g.firstTileX, g.firstTileY, nullptr);
  // A feature without a name is recorded as an empty string, so it still counts in the comparison
  // below.
  std::vector<std::u16string> names;
  while (auto f = cursor->next()) names.push_back(f->getName() ? *f->getName() : u"");
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Wiener Staatsoper", u"Café Aida", u""}));
}

// A plain TEST is enough because the parsers leave the renderer's globals alone.
TEST(RendererInputParsing, BrokenInputsSayWhere) {
  struct Case {
    const char* tag;
    int kind;  // 0 map, 1 style, 2 add-on
    const char* json;
    const char* messagePart;
  };
  const Case cases[] = {
      {"not an object", 0, "[]", "not a JSON object"},
      {"no features", 0, "{}", "\"features\""},
      {"two geometries", 0,
       R"({"features": [{"fid": 1, "ruleGroup": 1, "point": [0, 0], "line": []}]})",
       "features[0]: needs exactly one"},
      {"bad position", 0, R"({"features": [{"fid": 1, "ruleGroup": 1, "line": [[0, 0], [1]]}]})",
       "features[0].line[1]"},
      {"kind above a byte", 0,
       R"({"features": [{"fid": 1, "ruleGroup": 1, "kind": 256, "point": [0, 0]}]})",
       "\"kind\" must lie in 0..255"},
      {"version 30", 0, R"({"version": 30, "features": []})", "\"version\""},
      {"rule ids", 0, R"({"ruleGroups": [{"id": 1, "rules": [-1]}], "features": []})",
       "ruleGroups[0]"},
      {"unknown type", 1, R"({"rules": [], "symbolizers": [{"id": 1, "type": "arrow"}]})",
       "symbolizers[0]: unknown symbolizer type \"arrow\""},
      {"colour of two", 1,
       R"({"rules": [], "symbolizers": [{"id": 1, "type": 1, "stroke": [1, 1]}]})",
       "symbolizers[0].stroke"},
      {"rule symbolizers", 1, R"({"rules": [{"id": 1, "symbolizers": ["a"]}], "symbolizers": []})",
       "rules[0]"},
      {"icon shape", 1,
       R"({"rules": [], "symbolizers": [], "icons": [{"file": "a.png", "shape": "star"}]})",
       "icons[0]"},
      {"add-on without id", 2, R"({"features": [{"point": [0, 0]}]})", "\"orvaneId\""},
      {"add-on pairs", 2, R"({"ruleGroups": [[1]], "features": []})", "[group, rule]"},
      {"add-on multipolygon", 2, R"({"features": [{"orvaneId": 1, "multipolygon": [[[0, 0]]]}]})",
       "multipolygon[0]"},
  };
  // A fresh status for each case keeps the message of an earlier failure from satisfying the
  // search. Only a fragment is matched, mostly the path to the bad element, such as
  // features[0].line[1] for the one-number position.
  for (const Case& c : cases) {
    citygen::Status status;
    bool parsed = false;
    if (c.kind == 0) parsed = citygen::parseBinaryMapInput(c.json, status).has_value();
    if (c.kind == 1) parsed = citygen::parseStyleDescription(c.json, status).has_value();
    if (c.kind == 2) parsed = citygen::parseAddonContents(c.json, status).has_value();
    EXPECT_FALSE(parsed) << c.tag;
    EXPECT_NE(status.error().find(c.messagePart), std::string::npos)
        << c.tag << ": " << status.error();
  }
}

// Absent keys must stay distinguishable from zero, because an unset zoom means no limit.
TEST(RendererInputParsing, OptionalFieldsStayUnset) {
  citygen::Status status;
  const auto style = citygen::parseStyleDescription(
      R"({"rules": [{"id": 3, "toZoom": 15}], "symbolizers": [{"id": 1, "type": "text",
          "textName": "name", "dy": -2}]})",
      status);
  ASSERT_TRUE(style) << status.error();
  EXPECT_FALSE(style->metadata);
  EXPECT_FALSE(style->rules[0].fromZoom);
  EXPECT_EQ(style->rules[0].toZoom, 15.0);
  // The type may be given by name: "text" becomes 7, the number the label tests of the style
  // loader use directly.
  EXPECT_EQ(style->symbolizers[0].type, 7);
  EXPECT_FALSE(style->symbolizers[0].faceName);
  EXPECT_EQ(style->symbolizers[0].dy, -2.0);

  const auto map = citygen::parseBinaryMapInput(
      R"({"features": [{"fid": 1, "ruleGroup": 2, "lines": [[[0, 0], [1, 1]], [[2, 2], [3, 3]]],
          "names": {"it": "Via"}}]})",
      status);
  ASSERT_TRUE(map) << status.error();
  // The version key is absent, so 32 is the default.
  EXPECT_EQ(map->version, 32u);
  EXPECT_FALSE(map->tiles);
  EXPECT_FALSE(map->features[0].minZoom);
  // The two arrays under "lines" become two parts of one feature, not two features.
  EXPECT_EQ(map->features[0].parts.size(), 2u);
  EXPECT_EQ(map->features[0].nameIt, "Via");
  EXPECT_FALSE(map->features[0].nameEn);
}

}  // namespace
}  // namespace orvane
