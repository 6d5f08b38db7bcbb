/*
 * Writes small style databases, binary maps and add-on files, loads them with load_map and checks
 * the rules, groups and symbolizers that result. Loading has two stages: load_map fills the rule
 * and group caches, and load_symbolizer later reads the symbolizers of a single rule. Both depend
 * on process-wide paths and on mapContentScaleFactor, which the fixture resets around each test. A
 * test therefore writes its files and sets the globals first, then calls load_map, and asks for
 * symbolizers last.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "RendererTestSupport.h"
#include "citygen/AddonFeatureWriter.h"
#include "citygen/OrvbinBuilder.h"
#include "citygen/StyleDatabaseWriter.h"
#include "platform/base/Database.h"
#include "renderer/DSSingelton.h"
#include "renderer/datasource_exception.h"
#include "renderer/load_map.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/renderer_caches.h"
#include "renderer/renderer_globals.h"
#include "renderer/rule.h"
#include "renderer/style_error.h"
#include "renderer/symb_Obj.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using citygen::StyleDescription;
using citygen::StyleIcon;
using citygen::StyleRule;
using citygen::StyleSymbolizer;

// The zoom limits stay unset and are stored as NULL, which load_map reads as no limit.
StyleRule ruleOf(std::int64_t id, std::int64_t layer, std::vector<std::int64_t> symbolizers = {}) {
  StyleRule r;
  r.id = id;
  r.layer = layer;
  r.symbolizers = std::move(symbolizers);
  return r;
}

StyleSymbolizer symbolizerOf(std::int64_t id, std::int64_t type) {
  StyleSymbolizer s;
  s.id = id;
  s.type = type;
  return s;
}

// The side is the size at density 1: side 10 with density 2 gives an image of 20 pixels. An icon
// in several densities is listed once per density under the same file name.
StyleIcon iconOf(const std::string& file, int side, int density) {
  StyleIcon icon;
  icon.file = file;
  icon.width = side;
  icon.height = side;
  icon.densities = {density};
  return icon;
}

// Keeps the list's order, so a comparison checks sorting as well as membership.
std::vector<int> idsOf(const rule_list& list) {
  std::vector<int> ids;
  for (const auto& r : list) ids.push_back(r->id());
  return ids;
}

// Points the global paths at a private directory, using the names under which writeStyle and the
// add-on writer store their files. Tests that need a binary map assign dbFeatureSet themselves,
// and TearDown deletes it.
class StyleLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    renderertest::resetRendererState();
    stylesheetDirectoryPath = dir_.path();
    stylesheetPath = dir_.file("orvane.rsdb");
    orvdbPath = dir_.file("vienna.orvdb");
  }
  void TearDown() override {
    DSSingelton::resetDSConnections();
    delete dbFeatureSet;
    dbFeatureSet = nullptr;
    renderertest::resetRendererState();
  }

  // Writes the style; one without metadata gets the default row unless
  // `bare` (its loading then logs the missing table).
  void writeStyle(StyleDescription style, bool bare = false) {
    // The style is taken by value, so the added metadata does not reach the caller's copy.
    if (!style.metadata && !bare) style.metadata = citygen::StyleMetadata{};
    const citygen::Status status =
        citygen::StyleDatabaseWriter::write(dir_.path(), "orvane", style);
    // A failed ASSERT_TRUE returns from the enclosing function, which is why this helper must
    // return void.
    ASSERT_TRUE(status.ok()) << status.error();
  }
  // Loads the style and the symbolizers of one rule.
  const rule::symbolizers& symbolizersOf(int ruleId) {
    rule* r = rulesMapCache().at(ruleId).get();
    // Calling this twice for one rule reads the database once. The loaded flag is set here, by the
    // caller of load_symbolizer, and load_map leaves it false.
    if (!r->loaded()) {
      load_symbolizer(r);
      r->set_loaded(true);
    }
    return r->get_symbolizers();
  }

  orvtest::TempDir dir_;
};

TEST_F(StyleLoading, MetadataAndRules) {
  StyleDescription style;
  style.metadata = citygen::StyleMetadata{12, {0.1, 0.2, 0.3}};
  StyleRule always = ruleOf(1, 5);
  StyleRule band = ruleOf(2, 3);
  band.fromZoom = 12;
  band.toZoom = 15;
  band.elseFilter = true;
  // Four rules but three ids: 5 occurs with layer 1 and then layer 9, and the cache keeps layer 1.
  style.rules = {always, band, ruleOf(5, 1), ruleOf(5, 9)};
  writeStyle(style);
  load_map(m);

  EXPECT_EQ(splitLayer, 12);
  ASSERT_NE(m.background(), nullptr);
  EXPECT_EQ(*m.background(), (color{0.1f, 0.2f, 0.3f, 1.0f}));
  EXPECT_EQ(m.srs(), "+proj=merc +datum=WGS84 +k=1.0 +units=m +over +no_defs");
  ASSERT_EQ(rulesMapCache().size(), 3u);
  const rule& r1 = *rulesMapCache().at(1);
  EXPECT_EQ(r1.layer_id(), 5);
  // The column names run opposite to the rule's bounds: max_zoom supplies the lower limit and
  // min_zoom the upper one. With both NULL the range is 0 to the largest double.
  EXPECT_EQ(r1.lower_zoom(), 0.0) << "max_zoom NULL";
  EXPECT_EQ(r1.upper_zoom(), std::numeric_limits<double>::max()) << "min_zoom NULL";
  EXPECT_FALSE(r1.else_filter());
  EXPECT_FALSE(r1.loaded());
  const rule& r2 = *rulesMapCache().at(2);
  EXPECT_TRUE(r2.else_filter());
  // The values straddle both ends of the 12 to 15 band. The ends themselves are inside, while
  // 11.99 and 15.01 are outside.
  for (double zoom : {11.99, 12.0, 15.0, 15.01}) {
    EXPECT_TRUE(r1.applies_at(zoom)) << zoom;
    EXPECT_EQ(r2.applies_at(zoom), zoom >= 12 && zoom <= 15) << zoom;
  }
  EXPECT_EQ(rulesMapCache().at(5)->layer_id(), 1) << "the first rule of a repeated id stays";
}

TEST_F(StyleLoading, StyleWithoutMetadata) {
  StyleDescription style;
  style.rules = {ruleOf(1, 1)};
  writeStyle(style, true);
  // A value different from the default of 16 shows that load_map assigns splitLayer even when
  // there is no metadata to read.
  splitLayer = 3;
  renderertest::LogLines logs;
  load_map(m);
  // The count constructor makes two equal strings: the missing table is reported twice during one
  // load.
  EXPECT_EQ(logs.lines(), (std::vector<std::string>(2, "no such table: metadata")));
  EXPECT_EQ(splitLayer, 16);
  ASSERT_NE(m.background(), nullptr);
  // The default channels are fractions, so they are compared after scaling to 0..255 and rounding.
  EXPECT_EQ(std::lround(m.background()->red * 255), 181);
  EXPECT_EQ(std::lround(m.background()->green * 255), 208);
  EXPECT_EQ(std::lround(m.background()->blue * 255), 208);
  EXPECT_EQ(m.background()->alpha, 1.0f);
}

TEST_F(StyleLoading, MissingStyleDatabaseRaises) {
  // The path names a file that was never written, so load_map must raise instead of yielding an
  // empty map.
  stylesheetPath = dir_.file("nothing.rsdb");
  renderertest::LogLines logs;
  EXPECT_THROW(load_map(m), datasource_exception);
}

TEST_F(StyleLoading, RuleGroupsOfTheBinaryMapAndTheAddOnInLayerOrder) {
  StyleDescription style;
  style.rules = {ruleOf(10, 3), ruleOf(4, 7), ruleOf(9, 7), ruleOf(11, 7)};
  writeStyle(style);
  citygen::OrvbinFile file;
  file.tiles.resize(1);
  // These are lists of rule ids per group, while the add-on below gives single pairs of group and
  // rule. Group 7 gains rule 11 there, group 8 is offered the unknown rule 99, and group 9 exists
  // in the add-on alone.
  file.ruleGroups = {{7, {10, 4, 9}}, {8, {4}}};
  // release() hands the object to the global pointer, which TearDown deletes.
  dbFeatureSet = orvbin_featureset::fromBytes(renderertest::orvbinBytes(file)).release();
  citygen::AddonContents addon;
  addon.ruleGroups = {{7, 11}, {8, 99}, {9, 4}};
  ASSERT_TRUE(citygen::AddonFeatureWriter::write(dir_.file("vienna.orvdbAddon"), addon).ok());

  renderertest::LogLines logs;
  load_map(m);
  EXPECT_EQ(logs.lines(),
            (std::vector<std::string>{"rule in load_map::buildup_layer not found. 99"}));
  auto& groups = ruleGroupCache();
  // Rules 11, 9 and 4 share layer 7 and fall back to their ids, while rule 10 has layer 3 and
  // comes last despite its high id. Rule 11 comes from the add-on, so sorting has to follow the
  // merging of both sources.
  EXPECT_EQ(idsOf(groups[7]), (std::vector<int>{11, 9, 4, 10}))
      << "descending layer, then descending id";
  EXPECT_EQ(idsOf(groups[8]), (std::vector<int>{4}));
  EXPECT_EQ(idsOf(groups[9]), (std::vector<int>{4}));
  // Pointers are compared, not contents: the map's groups share the cached rule, so loading its
  // symbolizers through either one serves both.
  EXPECT_EQ(groups[7][1], rulesMapCache().at(9)) << "binary-map groups list the rules themselves";
  EXPECT_NE(groups[7][0], rulesMapCache().at(11)) << "add-on groups list copies";
  EXPECT_NE(groups[9][0], groups[8][0]);

  // Each copy loads its symbolizers on its own.
  load_symbolizer(groups[9][0].get());
  // Rule 4 names no symbolizers in this style, so an empty list is the expected result.
  EXPECT_TRUE(groups[9][0]->get_symbolizers().empty());
}

TEST_F(StyleLoading, AddOnWithoutAFeatureTableRaisesAfterSorting) {
  StyleDescription style;
  style.rules = {ruleOf(1, 1), ruleOf(2, 2)};
  writeStyle(style);
  citygen::OrvbinFile file;
  file.tiles.resize(1);
  file.ruleGroups = {{1, {1, 2}}};
  dbFeatureSet = orvbin_featureset::fromBytes(renderertest::orvbinBytes(file)).release();
  {
    // The inner scope ends this connection before load_map opens the same file. The file gets a
    // rule_group table and no feature table, which makes preparing the feature query fail.
    base::Database db;
    ASSERT_TRUE(db.open(dir_.file("vienna.orvdbAddon")));
    ASSERT_TRUE(db.execute("CREATE TABLE rule_group (rule_group_id INTEGER, rule_id INTEGER)"));
  }
  renderertest::LogLines logs;
  // A try block is used instead of EXPECT_THROW because the message is checked as well. FAIL
  // covers the case where nothing is thrown.
  try {
    load_map(m);
    FAIL() << "loaded without raising";
  } catch (const style_error& e) {
    EXPECT_STREQ(e.what(), "Error sql prepare map does not work.");
  }
  EXPECT_TRUE(logs.contains("Error sql prepare map does not work."));
  // Rule 2 lies on layer 2 and rule 1 on layer 1, so the file's order 1, 2 is reversed. The groups
  // were therefore sorted before the exception left load_map.
  EXPECT_EQ(idsOf(ruleGroupCache()[1]), (std::vector<int>{2, 1})) << "sorted all the same";
}

// Layer decides first: b (layer 7, id 4) precedes a (layer 3, id 10). On equal layers the higher
// id wins, so c with id 9 precedes b. A rule must not precede itself, as std::sort requires of a
// comparison.
TEST_F(StyleLoading, RuleLayerSort) {
  rule a(10, 3, 18, 0, false);
  rule b(4, 7, 18, 0, false);
  rule c(9, 7, 18, 0, false);
  EXPECT_TRUE(RuleLayerSort(&b, &a));
  EXPECT_TRUE(RuleLayerSort(&c, &b));
  EXPECT_FALSE(RuleLayerSort(&b, &c));
  EXPECT_FALSE(RuleLayerSort(&a, &a));
}

TEST_F(StyleLoading, LinesAndAreas) {
  mapContentScaleFactor = 2;
  StyleSymbolizer thin = symbolizerOf(1, 1);
  thin.strokeR = 0.1, thin.strokeG = 0.2, thin.strokeB = 0.3;
  // Explicit zeros, unlike NULL, reach the loader as values; the checks below expect opacity 0 to
  // become 1 and width 0 to become 1.
  thin.strokeOpacity = 0, thin.strokeWidth = 0;
  thin.strokeLinecap = "round", thin.strokeLinejoin = "bevel", thin.strokeDasharray = "4,2,1";
  StyleSymbolizer wide = symbolizerOf(2, 1);
  wide.strokeOpacity = 0.5, wide.strokeWidth = 1.5;
  wide.strokeLinecap = "square", wide.strokeLinejoin = "miter", wide.strokeDasharray = "3,3";
  StyleSymbolizer plain = symbolizerOf(3, 1);
  plain.strokeLinejoin = "round", plain.strokeWidth = 1;
  StyleSymbolizer area = symbolizerOf(4, 5);
  area.fillR = 0.5, area.fillG = 0.25, area.fillB = 1, area.fillOpacity = 0;
  StyleSymbolizer seeThrough = symbolizerOf(5, 5);
  seeThrough.fillOpacity = 0.4;
  StyleDescription style;
  style.symbolizers = {thin, wide, plain, area, seeThrough};
  style.rules = {ruleOf(1, 1, {1, 2, 3}), ruleOf(2, 1, {4, 5})};
  writeStyle(style);
  load_map(m);

  const auto& lines = symbolizersOf(1);
  ASSERT_EQ(lines.size(), 3u);
  const stroke* s = lines[0]->get_if<stroke>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(lines[0]->id(), 1);
  EXPECT_EQ(lines[0]->type(), LINE_SYMBOLIZER);
  EXPECT_EQ(s->getColorRef(), (color{0.1f, 0.2f, 0.3f, 1.0f})) << "opacity 0 is opaque";
  EXPECT_EQ(s->get_width(), 1.0f) << "width 0 is 1 at every scale";
  EXPECT_EQ(s->get_line_cap(), ROUND_CAP);
  EXPECT_EQ(s->get_line_join(), BEVEL_JOIN);
  // An odd dash list is repeated to make its count even, then scaled: 4,2,1 becomes 4,2,1,4,2,1
  // and, at factor 2, 8,4,2,8,4,2. The even list 3,3 of the next line is just scaled to 6,6.
  EXPECT_EQ(s->get_Dashes(), (std::vector<double>{8, 4, 2, 8, 4, 2}));
  s = lines[1]->get_if<stroke>();
  // 1.5 times the scale factor 2. The replacement width for 0 above is not scaled.
  EXPECT_EQ(s->get_width(), 3.0f);
  EXPECT_EQ(s->get_opacity(), 0.5f);
  EXPECT_EQ(s->get_line_cap(), SQUARE_CAP);
  EXPECT_EQ(s->get_line_join(), MITER_JOIN);
  EXPECT_EQ(s->get_Dashes(), (std::vector<double>{6, 6}));
  s = lines[2]->get_if<stroke>();
  EXPECT_EQ(s->get_line_cap(), BUTT_CAP) << "NULL";
  EXPECT_EQ(s->get_line_join(), ROUND_JOIN);
  EXPECT_EQ(s->get_Dash_Size(), 0);

  const auto& areas = symbolizersOf(2);
  ASSERT_EQ(areas.size(), 2u);
  const polygon_symbolizer* p = areas[0]->get_if<polygon_symbolizer>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getColorRef(), (color{0.5f, 0.25f, 1.0f, 1.0f}));
  EXPECT_EQ(p->get_opacity(), 1.0f);
  EXPECT_EQ(areas[1]->get_if<polygon_symbolizer>()->get_opacity(), 0.4f);
}

TEST_F(StyleLoading, Labels) {
  mapContentScaleFactor = 2;
  StyleSymbolizer name = symbolizerOf(63, 7);
  name.textName = "name", name.faceName = "B", name.fontSize = 10.7, name.haloRadius = 1.6;
  name.spacing = 100, name.dx = 1.4, name.dy = -3, name.minDistance = 7.5, name.placement = "point";
  name.fillR = 0.2, name.fillG = 0.4, name.fillB = 0.6;
  // Pairs a stored placement and dy with the placement and alignment they must produce.
  struct Variant {
    std::int64_t id;
    std::optional<std::string> placement;
    double dy;
    label_placement_e expectedPlacement;
    vertical_alignment_e expectedAlignment;
  };
  // The stored words do not map to the constants of the same name: "interior" and NULL give
  // POINT_PLACEMENT, while "point" gives INTERIOR_PLACEMENT. A dy of 0.2 is too small to move the
  // label off MIDDLE, and 2 gives BOTTOM.
  const Variant variants[] = {{61, "interior", 0, POINT_PLACEMENT, MIDDLE},
                              {62, std::nullopt, 0.2, POINT_PLACEMENT, MIDDLE},
                              {64, "line", 2, LINE_PLACEMENT, BOTTOM}};
  StyleDescription style;
  style.symbolizers = {name};
  for (const Variant& v : variants) {
    StyleSymbolizer s = symbolizerOf(v.id, 7);
    s.textName = "ref", s.faceName = "N", s.placement = v.placement, s.dy = v.dy;
    style.symbolizers.push_back(s);
  }
  // The offsets are set although a shield is expected to ignore them, and the placement is left
  // unset because a shield gets LINE_PLACEMENT.
  StyleSymbolizer shield = symbolizerOf(70, 6);
  shield.filename = "shield.png", shield.textName = "ref", shield.faceName = "N";
  shield.fontSize = 8, shield.haloRadius = 1, shield.spacing = 50, shield.minDistance = 3;
  shield.dx = 5, shield.dy = 5, shield.fillR = 1;
  StyleSymbolizer noFace = symbolizerOf(71, 7);
  noFace.textName = "name";
  style.symbolizers.push_back(shield);
  style.symbolizers.push_back(noFace);
  // Database order is the order of rule_has_symbolizer, not of the ids.
  style.rules = {ruleOf(1, 1, {63, 61, 62, 64}), ruleOf(2, 1, {70, 71})};
  style.icons = {iconOf("shield.png", 20, 1)};
  writeStyle(style);
  load_map(m);

  const auto& labels = symbolizersOf(1);
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(labels[0]->id(), 63);
  const text_symbolizer* t = labels[0]->get_if<text_symbolizer>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getNameEnum(), NAME_NAME);
  EXPECT_EQ(t->get_face_name(), "B");
  EXPECT_EQ(t->get_text_size(), 21u) << "10.7 x 2, truncated";
  // Scaling comes before truncation: 1.6 x 2 is 3.2 and gives 3, where truncating first would give
  // 2.
  EXPECT_EQ(t->get_halo_radius(), 3u);
  EXPECT_EQ(t->get_label_spacing(), 200u);
  // The fraction is dropped here too, so a dx of 1.4 yields 2 and not 2.8.
  EXPECT_EQ(t->get_displacement(), (std::pair<double, double>{2, -6}));
  // The minimum distance is not multiplied by the scale factor, unlike the spacing above.
  EXPECT_EQ(t->get_minimum_distance(), 7.5);
  EXPECT_EQ(t->get_label_placement(), INTERIOR_PLACEMENT) << "\"point\"";
  EXPECT_EQ(t->get_vertical_alignment(), TOP) << "dy below 0";
  EXPECT_EQ(t->get_fillColor(), (color{0.2f, 0.4f, 0.6f, 1.0f}));
  // labels[0] is the separately checked symbolizer 63, so label i belongs to variant i - 1.
  for (std::size_t i = 1; i < 4; ++i) {
    const Variant& v = variants[i - 1];
    const text_symbolizer* s = labels[i]->get_if<text_symbolizer>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(labels[i]->id(), v.id);
    EXPECT_EQ(s->getNameEnum(), NAME_REF);
    EXPECT_EQ(s->get_label_placement(), v.expectedPlacement) << v.id;
    EXPECT_EQ(s->get_vertical_alignment(), v.expectedAlignment) << v.id;
  }

  // Capturing starts after load_map, so the one line counted below comes from loading the
  // symbolizers of rule 2.
  renderertest::LogLines logs;
  const auto& shields = symbolizersOf(2);
  ASSERT_EQ(shields.size(), 1u) << "the label without a face adds nothing";
  EXPECT_EQ(logs.lines().size(), 1u);
  EXPECT_EQ(shields[0]->type(), SHIELD_SYMBOLIZER);
  const shield_symbolizer* sh = shields[0]->get_if<shield_symbolizer>();
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(sh->get_label_placement(), LINE_PLACEMENT);
  EXPECT_EQ(sh->get_text_size(), 16u);
  EXPECT_EQ(sh->get_halo_radius(), 2u);
  EXPECT_EQ(sh->get_label_spacing(), 100u);
  EXPECT_EQ(sh->get_minimum_distance(), 3.0);
  EXPECT_EQ(sh->get_displacement(), (std::pair<double, double>{0, 0}));
  EXPECT_EQ(sh->get_fillColor(), (color{1, 0, 0, 1}));
  EXPECT_EQ(sh->get_filename(), dir_.file("icons/1x/shield.png"));
  // The icon is 20 pixels wide and exists at density 1 only, so it is enlarged by the factor 2.
  EXPECT_EQ(sh->get_image()->width(), 40u);
}

TEST_F(StyleLoading, IconsByDensity) {
  mapContentScaleFactor = 2;
  StyleDescription style;
  // Pairs of symbolizer type and icon file. The position plus one serves as the symbolizer id, and
  // rule 1 lists the ids in this order.
  const std::pair<int, const char*> images[] = {
      {2, "a.png"}, {2, "b.png"},       {8, "b.png"},          {3, "h.png"},
      {4, "h.png"}, {2, "missing.png"}, {2, "../orvane.rsdb"}, {9, "a.png"}};
  std::vector<std::int64_t> ids;
  for (std::size_t i = 0; i < std::size(images); ++i) {
    StyleSymbolizer s = symbolizerOf(static_cast<std::int64_t>(i + 1), images[i].first);
    s.filename = images[i].second;
    style.symbolizers.push_back(s);
    ids.push_back(static_cast<std::int64_t>(i + 1));
  }
  style.rules = {ruleOf(1, 1, ids)};
  // a: 20 pixels at density 1 only; b: 10 at density 1 and 20 at density 2.
  style.icons = {iconOf("a.png", 20, 1), iconOf("b.png", 10, 1), iconOf("b.png", 10, 2),
                 iconOf("h.png", 4, 1)};
  writeStyle(style);
  load_map(m);
  renderertest::LogLines logs;
  const auto& list = symbolizersOf(1);
  // Eight symbolizers go in and three are dropped, though only two log lines appear.
  ASSERT_EQ(list.size(), 5u) << "the missing icon, the escaping name and type 9 add nothing";
  EXPECT_EQ(logs.lines().size(), 2u);

  struct Expected {
    int type;
    const char* path;
    std::uint32_t side;
  };
  // At factor 2 the 2x image of b.png is used at its own 20 pixels. For a.png and h.png there is
  // only a 1x image, so 20 is enlarged to 40 and 4 to 8.
  const Expected expected[] = {{POINT_SYMBOLIZER, "icons/1x/a.png", 40},
                               {POINT_SYMBOLIZER, "icons/2x/b.png", 20},
                               {WIKI_SYMBOLIZER, "icons/2x/b.png", 20},
                               {LINE_PATTERN_SYMBOLIZER, "icons/1x/h.png", 8},
                               {POLYGON_PATTERN_SYMBOLIZER, "icons/1x/h.png", 8}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(list[i]->type(), expected[i].type) << i;
    const auto& sym = list[i]->get();
    // The symbolizer is a variant, so visit is needed to reach the image base class whichever
    // alternative is held. The explicit return type lets both branches agree, and an alternative
    // without an image yields null.
    const symbolizer_with_image* image = std::visit(
        [](const auto& s) -> const symbolizer_with_image* {
          // decay_t strips the const reference, without which is_base_of would be false. The
          // constexpr branch keeps the pointer conversion from being compiled for unrelated types.
          if constexpr (std::is_base_of_v<symbolizer_with_image, std::decay_t<decltype(s)>>) {
            return &s;
          } else {
            return nullptr;
          }
        },
        sym);
    ASSERT_NE(image, nullptr) << i;
    EXPECT_EQ(image->get_filename(), dir_.file(expected[i].path)) << i;
    EXPECT_EQ(image->get_image()->width(), expected[i].side) << i;
    EXPECT_EQ(image->get_image()->height(), expected[i].side) << i;
  }
}

TEST_F(StyleLoading, IconPathResolution) {
  StyleDescription style;
  style.icons = {iconOf("one.png", 4, 1), iconOf("two.png", 4, 1), iconOf("two.png", 4, 2)};
  writeStyle(style);
  struct Case {
    double scale;
    const char* file;
    const char* path;
    double imageScale;
  };
  // The search starts at the factor rounded up and goes down to 1x; imageScale is the factor
  // divided by the density found. For 2.5, no 3x image exists, 2x does, and 2.5 / 2 is 1.25. For a
  // name found nowhere the 1x path is returned all the same, with the full factor as scale.
  const Case cases[] = {
      {1, "two.png", "icons/1x/two.png", 1},      {2, "two.png", "icons/2x/two.png", 1},
      {2.5, "two.png", "icons/2x/two.png", 1.25},  // 3x first, then 2x
      {3, "one.png", "icons/1x/one.png", 3},      {2, "none.png", "icons/1x/none.png", 2},
      {0.5, "two.png", "icons/1x/two.png", 0.5},
  };
  for (const Case& c : cases) {
    mapContentScaleFactor = c.scale;
    // Starts at 0, which no case expects, so a scale that was never written would show.
    double imageScale = 0;
    EXPECT_EQ(ensure_relative_to_xmlStr(c.file, &imageScale), dir_.file(c.path)) << c.scale;
    EXPECT_EQ(imageScale, c.imageScale) << c.scale << " " << c.file;
  }
  renderertest::LogLines logs;
  // A name that climbs out of the icon directory gives an empty path and the one log line counted
  // below. The scale pointer may be null. The factor is still 0.5 from the last case, hence the 1x
  // directory in the next check.
  EXPECT_EQ(ensure_relative_to_xmlStr("../../etc/passwd", nullptr), "");
  EXPECT_EQ(ensure_relative_to_xmlStr("/etc/passwd", nullptr), dir_.file("icons/1x//etc/passwd"))
      << "a leading slash stays inside the directory";
  EXPECT_EQ(logs.lines().size(), 1u);
}

// load_map does not read symbolizers, so their first query falls after the connections were reset
// and cannot rely on a statement prepared earlier.
TEST_F(StyleLoading, SymbolizersLoadAfterTheDataSourcesWereClosed) {
  StyleSymbolizer area = symbolizerOf(1, 5);
  StyleDescription style;
  style.symbolizers = {area};
  style.rules = {ruleOf(1, 1, {1})};
  writeStyle(style);
  load_map(m);
  // What drawBackColor does on its first call after a style load.
  DSSingelton::resetDSConnections();
  EXPECT_EQ(symbolizersOf(1).size(), 1u) << "the statement is prepared again";
}

}  // namespace
}  // namespace orvane
