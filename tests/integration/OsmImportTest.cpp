// The pieces of citygen's city importer on small hand-made fixtures: tag
// conditions, search-text folding, clipping and the sea from the coastline,
// the category tree and the style of data/osm, and a whole package built from
// a small OpenStreetMap XML city.
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "citygen/Coastline.h"
#include "citygen/MercatorGeometry.h"
#include "citygen/OsmCategories.h"
#include "citygen/OsmCityBuilder.h"
#include "citygen/OsmExtract.h"
#include "citygen/OsmStyle.h"
#include "citygen/OsmTagCondition.h"
#include "integration/OsmTownSupport.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "renderer/geometry.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace {

using citygen::geo::MercatorBox;
using citygen::geo::MercatorPoint;
using citygen::geo::Ring;

// The shipped style (data/osm/style.json) and the font table (resources/fonts.json) are read below
// this root, so the tests check the real data files as well as hand-written ones.
const std::string kSource = ORV_SOURCE_DIR;

// Lets a table row spell an object's tags as a braced list, which the compiler could not deduce
// inside the pair and struct initialisers used below.
citygen::osm::Tags tags(std::initializer_list<std::pair<std::string, std::string>> items) {
  return citygen::osm::Tags(items);
}

// --- Tag conditions -------------------------------------------------------------------------

TEST(TagCondition, MatchesAsWritten) {
  struct Case {
    const char* condition;
    citygen::osm::Tags tags;
    bool matches;
  };
  // The rows fix the grammar: "|" separates values of one key, "*" accepts whatever value the key
  // has, "&" requires both sides, and spaces around the operators do not count. "!=" also holds
  // when the key is missing, so a memorial without a memorial tag passes "memorial!=plaque", and
  // "name!=*" means that there is no name at all.
  const std::vector<Case> cases = {
      {"tourism=hotel", tags({{"tourism", "hotel"}}), true},
      {"tourism=hotel", tags({{"tourism", "motel"}}), false},
      {"tourism=hotel", tags({{"amenity", "hotel"}}), false},
      {"shop=books|gift", tags({{"shop", "gift"}}), true},
      {"shop=*", tags({{"shop", "anything"}}), true},
      {"shop=*", tags({{"name", "A"}}), false},
      {"shop=* & shop!=vacant", tags({{"shop", "vacant"}}), false},
      {"historic=memorial & memorial!=plaque", tags({{"historic", "memorial"}}), true},
      {"historic=memorial & memorial!=plaque",
       tags({{"historic", "memorial"}, {"memorial", "plaque"}}), false},
      {"name!=*", tags({{"shop", "x"}}), true},
      {"name!=*", tags({{"name", "x"}}), false},
      {" amenity = cafe & name = * ", tags({{"amenity", "cafe"}, {"name", "Aida"}}), true},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto condition = citygen::osm::TagCondition::parse(c.condition, error);
    // parse() gives back an empty result on failure, so the test must stop here before the
    // condition is dereferenced below.
    ASSERT_TRUE(condition) << c.condition << ": " << error;
    EXPECT_EQ(condition->matches(c.tags), c.matches) << c.condition;
  }
}

TEST(TagCondition, RefusesMalformedText) {
  // One text for each way to be incomplete: nothing at all, a key without an operator, no key, no
  // value, a dangling "&" and an empty alternative between two bars.
  for (const char* text : {"", "tourism", "=hotel", "tourism=", "a=b & ", "shop=a||b"}) {
    std::string error;
    EXPECT_FALSE(citygen::osm::TagCondition::parse(text, error)) << text;
    // A refusal has to come with a message, because callers such as the category parser pass the
    // reason on to whoever edits the JSON.
    EXPECT_FALSE(error.empty()) << text;
  }
}

// --- Geometry -------------------------------------------------------------------------------

// The winding number of the rings around a point: what a non-zero fill of
// them paints.
int winding(const std::vector<Ring>& rings, const MercatorPoint& p) {
  int total = 0;
  for (const Ring& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const MercatorPoint& a = ring[i];
      // The modulo closes the ring from its last point to its first. A ring that already repeats
      // its first point gives an edge of no length here, which neither test below can count
      // because its two ends have the same y.
      const MercatorPoint& b = ring[(i + 1) % ring.size()];
      // Positive when p lies to the left of the edge from a to b, negative when it lies to the
      // right, zero on its line.
      const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
      // An upward edge owns its lower end but not its upper one, so a vertex at the height of p is
      // not counted for both edges that meet there. For the square (0,0), (10,0), (10,10), (0,10)
      // and p = (5,5), the right edge gives cross = 50 and adds one; the left edge runs down with
      // cross = 50 and changes nothing, so the total is 1.
      if (a.y <= p.y && b.y > p.y && cross > 0) ++total;
      if (a.y > p.y && b.y <= p.y && cross < 0) --total;
    }
  }
  // The sign follows the direction of the rings, and two rings of opposite direction cancel out.
  // The callers therefore compare with zero and do not rely on the sign.
  return total;
}

TEST(MercatorGeometry, ClipsRunsAndRingsToABox) {
  const MercatorBox box{0, 0, 10, 10};
  // In, out over the east edge, back in, and out again.
  const auto parts = citygen::geo::clipRun({{2, 2}, {15, 2}, {15, 8}, {5, 8}, {5, 15}}, box);
  // Both parts are indexed below, so a wrong count must end the test here.
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].front(), (MercatorPoint{2, 2}));
  // The cut points are added on the box edge itself: the run leaves at x = 10 on the way from
  // (2,2) to (15,2), returns at (10,8), and its last leg from (5,8) to (5,15) ends at (5,10).
  EXPECT_EQ(parts[0].back(), (MercatorPoint{10, 2}));
  EXPECT_EQ(parts[1].front(), (MercatorPoint{10, 8}));
  EXPECT_EQ(parts[1].back(), (MercatorPoint{5, 10}));
  // A run that never touches the box yields no parts, not one empty part.
  EXPECT_TRUE(citygen::geo::clipRun({{12, 12}, {20, 20}}, box).empty());

  // Anticlockwise, and overlapping the box in the square from (5,5) to (10,10), which has an area
  // of 5 * 5 = 25.
  const Ring square{{5, 5}, {15, 5}, {15, 15}, {5, 15}};
  const Ring clipped = citygen::geo::clipRing(square, box);
  EXPECT_DOUBLE_EQ(citygen::geo::signedArea(clipped), 25);
  // Clipping must keep the direction of a ring, since the sign of its area is what tells the two
  // directions apart: the same square walked clockwise gives -25.
  const Ring reversed(square.rbegin(), square.rend());
  EXPECT_DOUBLE_EQ(citygen::geo::signedArea(citygen::geo::clipRing(reversed, box)), -25);
  // For a ring wholly outside, the clipper may leave a few points behind. Fewer than three means
  // that there is nothing to fill, so callers should test for that and not for an empty ring.
  EXPECT_LT(citygen::geo::clipRing({{20, 20}, {30, 20}, {30, 30}}, box).size(), 3u);
}

TEST(MercatorGeometry, InsidePointOfAConcavePolygon) {
  // A U shape whose centre lies in the gap between its arms.
  const Ring u{{0, 0}, {10, 0}, {10, 10}, {8, 10}, {8, 2}, {2, 2}, {2, 10}, {0, 10}};
  // The two arms have an area of 20 each and the bar between them 12, so the centroid is at x = 5
  // and y = (20*5 + 20*5 + 12*1) / 52, about 4.1. That is above the bar, which ends at y = 2, and
  // between the arms. It shows why a label or icon cannot simply be put at the centroid.
  EXPECT_FALSE(citygen::geo::contains(u, citygen::geo::centroid(u)));
  EXPECT_TRUE(citygen::geo::contains(u, citygen::geo::insidePoint(u, {})));
}

TEST(MercatorGeometry, ProjectsDegreesBothWays) {
  const auto p = citygen::geo::toMercator(citygen::osm::LonLat{-8.61, 41.14});
  const auto back = citygen::geo::toLonLat(p);
  EXPECT_NEAR(back.lon, -8.61, 1e-9);
  EXPECT_NEAR(back.lat, 41.14, 1e-9);
  // Fixes the unit as metres of spherical Web Mercator: 180 degrees is pi times the radius
  // 6378137, which is 20037508.34. The round trip above would pass with a different scale, this
  // check would not.
  EXPECT_NEAR(citygen::geo::toMercator(citygen::osm::LonLat{180, 0}).x, 20037508.34, 0.01);
}

// --- Sea from the coastline --------------------------------------------------------------------

struct SeaCase {
  // Printed with each failed check, since the cases share one loop.
  const char* what;
  // Each way holds the ids of its first and last node and then its points. Ways are joined where
  // the last id of one is the first id of another, whatever their order in the list; the second
  // case lists the eastern half first for that reason.
  std::vector<citygen::geo::CoastWay> coast;
  // Points that the returned rings must enclose; the land points must stay outside of them.
  std::vector<MercatorPoint> sea;
  std::vector<MercatorPoint> land;
};

// The coast gives only one side of the sea, so the rest of each ring has to follow the edge of the
// box. In the first case the coast is cut to the line y = 50 from x = 0 to x = 100 and closed
// round the south: (50,10) is then enclosed and (50,90) is not.
TEST(Coastline, EnclosesTheSeaOnTheCoastsRight) {
  const MercatorBox box{0, 0, 100, 100};
  // Land lies on the left of a coastline: a coast running east has the land
  // to the north.
  const std::vector<SeaCase> cases = {
      {"one way across the box", {{1, 2, {{-10, 50}, {110, 50}}}}, {{50, 10}}, {{50, 90}}},
      {"two ways joined by their shared node",
       {{2, 3, {{50, 60}, {110, 50}}}, {1, 2, {{-10, 50}, {50, 60}}}},
       {{50, 10}, {90, 40}},
       {{50, 90}, {10, 55}}},
      {"a coast that enters from the west and leaves to the south (a bay in the south-west)",
       {{1, 2, {{-10, 60}, {60, -10}}}},
       {{10, 10}},
       {{90, 90}, {60, 10}}},
      {"two stretches of coast (a headland between two bays)",
       {{1, 2, {{-10, 30}, {40, 30}, {40, -10}}}, {3, 4, {{60, -10}, {60, 30}, {110, 30}}}},
       {{10, 10}, {90, 10}},
       {{50, 10}, {50, 90}}},
      {"an island inside the box",
       {{5, 5, {{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}}}},
       {{10, 10}, {90, 90}},
       {{50, 50}}},
      {"a coast whose data stops inside the box, after leaving and re-entering it nearby",
       {{1, 2, {{30, 2}, {20, 2}, {20, -5}, {40, -5}, {45, 10}, {70, 95}}}},
       {{90, 10}, {90, 50}, {60, 20}},
       {{10, 50}, {30, 90}, {40, 50}}},
      {"a coast with a gap inside the box",
       {{1, 2, {{-10, 50}, {40, 50}}}, {3, 4, {{60, 50}, {110, 50}}}},
       {{10, 10}, {90, 10}},
       {{10, 90}, {90, 90}}},
      // The extract dropped the nodes beyond the box: the coast comes up from
      // the south edge (its last node there lies nearer the west edge) and
      // leaves by the west edge; the land is the south-west block.
      {"a coast cut by the extract, leaving by an edge farther than another",
       {{0, 0, {{30, 45}, {30, 60}, {5, 60}}}},
       {{50, 50}, {90, 90}, {10, 80}, {60, 10}},
       {{10, 10}, {20, 50}, {10, 30}}},
  };
  for (const SeaCase& c : cases) {
    const auto rings = citygen::geo::seaRings(c.coast, box);
    // Without rings each land point would pass, as its winding number is zero, so an empty result
    // is reported first under the name of the case.
    ASSERT_FALSE(rings.empty()) << c.what;
    for (const auto& p : c.sea)
      EXPECT_NE(winding(rings, p), 0) << c.what << " " << p.x << "," << p.y;
    for (const auto& p : c.land)
      EXPECT_EQ(winding(rings, p), 0) << c.what << " " << p.x << "," << p.y;
  }
  // No coastline means no sea, not a box full of it. An inland city must not be painted blue.
  EXPECT_TRUE(citygen::geo::seaRings({}, box).empty());
  // Two coasts with the land north of both: between them one says sea, the
  // other land. No sea, and why.
  std::string problem;
  EXPECT_TRUE(citygen::geo::seaRings(
                  {{1, 2, {{-10, 30}, {110, 30}}}, {3, 4, {{-10, 70}, {110, 70}}}}, box, &problem)
                  .empty());
  // The reason goes to an optional argument that the other calls leave out. It lets an importer
  // tell a contradictory coast from a city without one, since both return no rings.
  EXPECT_NE(problem.find("do not close"), std::string::npos) << problem;
  // A ring around the whole box: all land.
  EXPECT_TRUE(citygen::geo::seaRings(
                  {{7, 7, {{-10, -10}, {110, -10}, {110, 110}, {-10, 110}, {-10, -10}}}}, box)
                  .empty());
}

// --- Categories -------------------------------------------------------------------------------

using osmtest::categories;

// Where several conditions fit, the more telling one must win: a guest house tagged as bed and
// breakfast is 11143, a plain one 2500. Some types also depend on the name, so a residential
// street without one gets no type at all.
TEST(OsmCategories, GiveObjectsTheirTypesWithTheFixedIds) {
  const std::vector<std::pair<citygen::osm::Tags, std::optional<std::int32_t>>> cases = {
      {tags({{"tourism", "hotel"}}), 1484},
      {tags({{"tourism", "motel"}}), 1485},
      {tags({{"tourism", "apartment"}}), 1487},
      {tags({{"tourism", "guest_house"}, {"guest_house", "bed_and_breakfast"}}), 11143},
      {tags({{"tourism", "guest_house"}}), 2500},
      {tags({{"tourism", "hostel"}}), 31956},
      {tags({{"tourism", "camp_site"}}), 1486},
      // A hotel with a restaurant stays a hotel.
      {tags({{"amenity", "restaurant"}, {"tourism", "hotel"}}), 1484},
      {tags({{"amenity", "restaurant"}}), 2011},
      {tags({{"shop", "books"}}), 4024},
      {tags({{"shop", "hardware"}}), 4026},
      {tags({{"shop", "vacant"}}), std::nullopt},
      {tags({{"place", "city"}, {"name", "Porto"}}), 20100},
      {tags({{"highway", "residential"}, {"name", "Rua"}}), 29012},
      {tags({{"highway", "residential"}}), std::nullopt},
      {tags({{"building", "yes"}}), std::nullopt},
  };
  for (const auto& [objectTags, type] : cases) {
    // Names the case by its first tag alone, which needs at least one tag in each row: front() of
    // an empty list is undefined.
    const std::string label =
        objectTags.items().front().first + "=" + objectTags.items().front().second;
    // Both sides are optional, so std::nullopt in the table matches only an object that got no
    // type.
    EXPECT_EQ(categories().objectTypeFor(objectTags), type) << label;
  }
  // lineage() walks up from a type to its parents: 1484 belongs to subcategory 2284 of category
  // 14. The style tests pass the same three numbers to classForPlace().
  const auto hotel = categories().lineage(1484);
  ASSERT_TRUE(hotel);
  EXPECT_EQ(hotel->category, 14);
  EXPECT_EQ(hotel->subcategory, 2284);
  // All kinds of lodging must meet in category 14, including 38431, which none of the tag cases
  // above produces.
  for (std::int32_t type : {1485, 1487, 2500, 11143, 31956, 38431}) {
    EXPECT_EQ(categories().lineage(type)->category, 14) << type;
  }
  // A camp site is tagged like the other lodgings but is kept apart from them in the tree.
  EXPECT_NE(categories().lineage(1486)->category, 14);
  // The same call covers other branches. 29011 is the type that the main street of the town
  // package below receives, and 29 is the category of roads.
  EXPECT_EQ(categories().lineage(9014)->category, 9);
  EXPECT_EQ(categories().lineage(29011)->category, 29);
  EXPECT_EQ(categories().lineage(30011)->category, 30);
}

TEST(OsmCategories, RefusesAMalformedCondition) {
  citygen::Status status;
  // The condition "tourism" has no operator, one of the texts that TagCondition refuses. The rest
  // of the tree is well formed, so this is the only thing to complain about.
  const std::string json = R"({"categories": [{"id": 1, "name": "A", "sortOrder": 1,
      "color": [1, 2, 3, 255], "subcategories": [{"id": 2, "name": "B", "sortOrder": 1,
      "types": [{"id": 3, "name": "C", "sortOrder": 1, "osm": ["tourism"]}]}]}]})";
  EXPECT_FALSE(citygen::OsmCategories::parse(json, status));
  // The message has to lead to the faulty entry by its position in the JSON, counted from zero,
  // and not by its id: the type with id 3 is types[0].
  EXPECT_NE(status.error().find("categories[0].subcategories[0].types[0]"), std::string::npos)
      << status.error();
}

TEST(OsmCategories, DatabaseAnswersTheGuidesTreeQueries) {
  orvtest::TempDir dir;
  const std::string categoryPath = dir.file("category_names.sqlite");
  ASSERT_TRUE(categories().writeDatabase(categoryPath).ok());
  base::Database db;
  // A new, empty database stands in for a city's map. It gets just the one table that the query
  // reads.
  ASSERT_TRUE(db.open(dir.file("map.orvdb")));
  // The counts are chosen round the query's limit of more than ten objects: 12 hotels and 3 guest
  // houses add up to 15 in one category, 15 museums make another, and 40 streets would pass if
  // roads were not hidden.
  ASSERT_TRUE(
      db.execute("CREATE TABLE obj_type_counts (obj_type INTEGER, obj_count INTEGER);"
                 "INSERT INTO obj_type_counts VALUES (1484, 12), (2500, 3), (29012, 40), "
                 "(1011, 15);"));
  // The name is part of the interface, as the query texts spell out attachedcategorydb.
  ASSERT_TRUE(db.attach(categoryPath, "attachedcategorydb"));
  // The level-1 query of the guide's tree generator, in list mode.
  auto rows = db.query(
      "select c.obj_type,cat1_id, cat1_sort_order SORT_ORDER, cat1_plural DISPLAY_NAME1, "
      "sum(obj_count) COUNTOVERTEN  from obj_type_counts c inner join "
      "attachedcategorydb.orv_obj_type o on c.obj_type = o.obj_type_id where "
      "cat1_do_not_show_in_list != 1 group by cat1_id, cat1_sort_order, cat1_plural having "
      "sum(obj_count) > 10 order by cat1_sort_order, COUNTOVERTEN DESC");
  // Keyed by category id, so the checks do not depend on the order of the rows.
  std::map<std::int64_t, std::pair<std::string, std::int64_t>> found;
  while (rows.next()) {
    found[rows.int64Value("cat1_id")] = {rows.textValue("DISPLAY_NAME1"),
                                         rows.int64Value("COUNTOVERTEN")};
  }
  // next() also returns false when a query breaks off, so the end of the loop alone does not prove
  // that all rows were read.
  EXPECT_TRUE(rows.failed() == false);
  // Roads are hidden from lists; hotels and sights count.
  EXPECT_EQ(found.size(), 2u);
  // 12 of type 1484 and 3 of type 2500, summed because both have category 14.
  EXPECT_EQ(found[14], (std::pair<std::string, std::int64_t>{"Hotels", 15}));
  EXPECT_EQ(found[1], (std::pair<std::string, std::int64_t>{"Sights", 15}));
  // The flag is kept separately for each level of the tree: for type 1011 it is clear on the type
  // itself but set on its subcategory.
  EXPECT_EQ(db.queryInt64("select force_own_category from attachedcategorydb.orv_obj_type "
                          "where obj_type_id = 1011"),
            0);
  EXPECT_EQ(db.queryInt64("select cat2_force_own_category from attachedcategorydb.orv_obj_type "
                          "where obj_type_id = 1011"),
            1);
  EXPECT_EQ(db.queryText("select cat3_plural from attachedcategorydb.orv_obj_type "
                         "where obj_type_id = 1012"),
            "Galleries");
}

// --- Style ------------------------------------------------------------------------------------

std::optional<citygen::OsmStyle> parseStyle(const std::string& classes, citygen::Status& status,
                                            const std::string& extra = "") {
  // Wraps the given classes in a style with zooms 12 to 18 and a single icon, "cafe". The extra
  // text is placed directly before the "classes" key, so when it is not empty it has to end with a
  // comma. Several classes can be passed, separated by commas.
  return citygen::OsmStyle::parse(
      R"({"background": "#f2efe9", "minZoom": 12, "maxZoom": 18,
          "icons": {"cafe": {"glyph": "f0f4", "color": "#d9820f"}}, )" +
          extra + R"("classes": [)" + classes + "]}",
      status);
}

TEST(OsmStyle, CompilesZoomTablesIntoRulesPerZoomRange) {
  citygen::Status status;
  // The casing's width table has entries at 14 and 16 within the zooms 14 to 18, so it becomes
  // width 3 for 14 to 15 and width 7 for 16 to 18. The fill names no zoom and gets the range of
  // the whole style.
  const auto style = parseStyle(
      R"({"name": "street", "geometry": "line", "kind": 36, "osm": ["highway=residential"],
          "draw": [{"line": "#b8b8b8", "width": {"14": 3, "16": 7}, "zoom": [14, 18], "layer": 10},
                   {"line": "#ffffff", "width": 2, "layer": 10},
                   {"text": "name", "face": "N", "size": 9, "color": "#333333", "placement": "line",
                    "zoom": [16, 18], "layer": 20}]},
         {"name": "cafe", "categories": [202], "geometry": "point", "kind": 92,
          "draw": [{"icon": "cafe", "zoom": [17, 18]}]})",
      status);
  ASSERT_TRUE(style) << status.error();
  const auto& d = style->description();
  ASSERT_TRUE(d.metadata);
  EXPECT_EQ(d.metadata->splitLayer, 16);
  // 0xf2 is 242, so the red part is 242 / 255, about 0.949. Colours are stored as fractions and
  // compared with a small tolerance.
  EXPECT_NEAR(d.metadata->background[0], 0xf2 / 255.0, 1e-12);
  // The casing changes width at 16: two rules; the fill and the label one each.
  ASSERT_EQ(style->classes().size(), 2u);
  const citygen::StyleClass& street = style->classes()[0];
  // Rule groups are counted from 1, in the order of the classes.
  EXPECT_EQ(street.ruleGroup, 1u);
  // The lowest zoom of all its draw entries: the casing starts at 14, but the fill has no range of
  // its own and begins at the style's 12.
  EXPECT_EQ(street.minZoom, 12);
  // Two for the casing, one for the fill and one for the label.
  ASSERT_EQ(street.rules.size(), 4u);
  // A class holds only rule ids and a rule only symbolizer ids, while the description keeps both
  // in flat lists. These maps resolve the ids; their pointers lead into the style and are valid as
  // long as it lives.
  std::map<std::int64_t, const citygen::StyleRule*> rules;
  for (const auto& r : d.rules) rules[r.id] = &r;
  std::map<std::int64_t, const citygen::StyleSymbolizer*> symbolizers;
  for (const auto& s : d.symbolizers) symbolizers[s.id] = &s;
  // The zooms come first in the tuple so that a plain sort puts the rules in zoom order.
  std::vector<std::tuple<double, double, std::int64_t, double>> casing;  // from, to, id, width
  for (std::uint32_t id : street.rules) {
    const auto* rule = rules.at(id);
    const auto* s = symbolizers.at(rule->symbolizers.at(0));
    // The casing and the fill are both line symbolizers, so the colour tells them apart: red is
    // 0xb8 / 255 for the casing and 1 for the white fill.
    if (s->type == 1 && s->strokeR && std::abs(*s->strokeR - 0xb8 / 255.0) < 1e-9) {
      casing.emplace_back(*rule->fromZoom, *rule->toZoom, rule->id, *s->strokeWidth);
    }
    // The draw entry with "text" compiles to this type. It must keep its placement along the line,
    // the attribute it takes its text from and its own layer above the two lines.
    if (s->type == 7) {
      EXPECT_EQ(s->placement, "line");
      EXPECT_EQ(s->textName, "name");
      EXPECT_EQ(rule->layer, 20);
    }
  }
  // The ids of a class are not promised to come in zoom order, so the casing rules are sorted
  // before they are compared.
  std::sort(casing.begin(), casing.end());
  ASSERT_EQ(casing.size(), 2u);
  EXPECT_EQ(std::get<0>(casing[0]), 14);
  // Both ends of a range are inclusive. The first rule must stop at 15, or both widths would be
  // drawn at zoom 16.
  EXPECT_EQ(std::get<1>(casing[0]), 15);
  EXPECT_EQ(std::get<3>(casing[0]), 3);
  EXPECT_EQ(std::get<0>(casing[1]), 16);
  EXPECT_EQ(std::get<1>(casing[1]), 18);
  EXPECT_EQ(std::get<3>(casing[1]), 7);
  // Of two rules of one layer the renderer draws the higher id first: the
  // casing, written first, must have the higher ids.
  for (std::uint32_t id : street.rules) {
    const auto* s = symbolizers.at(rules.at(id)->symbolizers.at(0));
    // 0xff / 255 is exactly 1, so the white fill can be found without a tolerance.
    if (s->type == 1 && s->strokeR == 1.0) {
      EXPECT_LT(id, std::get<2>(casing[0]));
    }
  }
  const citygen::StyleClass& cafe = style->classes()[1];
  // Its one draw entry covers 17 to 18, so the class starts there and not at the style's 12.
  EXPECT_EQ(cafe.minZoom, 17);
  // The lookup returns a pointer to the style's own class, so identity can be checked instead of
  // comparing fields.
  EXPECT_EQ(
      style->classFor(citygen::StyleClass::Geometry::Line, tags({{"highway", "residential"}})),
      &street);
  // The geometry is part of the match: the same tags on an area find nothing, as the class is
  // declared for lines.
  EXPECT_EQ(
      style->classFor(citygen::StyleClass::Geometry::Area, tags({{"highway", "residential"}})),
      nullptr);
  // The three numbers are type, subcategory and category. The class lists 202, which is the
  // subcategory here, so it takes in each type below it without naming them.
  EXPECT_EQ(style->classForPlace({2021, 202, 2}, {}), &cafe);
  EXPECT_EQ(style->classForPlace({2011, 201, 2}, {}), nullptr);
}

TEST(OsmStyle, RefusesMistakesWithTheirPlace) {
  // Each row is a class with a single mistake and a word that the message must contain. Some
  // depend on the frame from parseStyle(): the icon "bus" is unknown because only "cafe" is
  // defined, and the zooms 10 to 14 begin below the style's 12. "exactly one" is the answer to a
  // class that has neither tags nor categories to match by.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"name": "a", "geometry": "line", "kind": 1, "osm": ["x=y"], "draw": [{"line": "red", "width": 1}]})",
       "colour"},
      {R"({"name": "a", "geometry": "point", "kind": 1, "osm": ["x=y"], "draw": [{"icon": "bus"}]})",
       "no icon \"bus\""},
      {R"({"name": "a", "geometry": "line", "kind": 1, "osm": ["x=y"], "draw": [{"line": "#000000", "width": 1, "zoom": [10, 14]}]})",
       "zoom"},
      {R"({"name": "a", "geometry": "line", "kind": 300, "osm": ["x=y"], "draw": [{"line": "#000000", "width": 1}]})",
       "kind"},
      {R"({"name": "a", "geometry": "area", "kind": 1, "osm": ["x=y"], "draw": [{"area": "#000000", "line": "#000000"}]})",
       "both"},
      {R"({"name": "a", "geometry": "line", "kind": 1, "draw": [{"line": "#000000", "width": 1}]})",
       "exactly one"},
      {R"({"name": "a", "geometry": "line", "kind": 1, "osm": ["x=y"], "draw": [{"line": "#000000"}]})",
       "width"},
      {R"({"name": "a", "geometry": "point", "kind": 1, "osm": ["x=y"], "draw": [{"text": "title", "face": "N", "size": 9, "color": "#000000"}]})",
       "label"},
  };
  for (const auto& [classes, expected] : cases) {
    citygen::Status status;
    EXPECT_FALSE(parseStyle(classes, status)) << classes;
    // The position is checked apart from the reason, so a message has to give both.
    EXPECT_NE(status.error().find("classes[0]"), std::string::npos) << status.error();
    EXPECT_NE(status.error().find(expected), std::string::npos) << status.error();
  }
}

TEST(OsmStyle, TheCitiesStyleLoads) {
  citygen::Status status;
  const auto style = citygen::OsmStyle::load(kSource + "/data/osm/style.json", status);
  ASSERT_TRUE(style) << status.error();
  // The sea comes from the coastline and not from a tagged area, so the style needs a class set
  // aside for it.
  ASSERT_TRUE(style->seaClass());
  const citygen::StyleClass* hotel = style->classForPlace({1484, 2284, 14}, {});
  ASSERT_TRUE(hotel);
  // This flag sends hotels to the add-on database; the package tests below rely on it.
  EXPECT_TRUE(hotel->addon);
  std::set<std::uint32_t> groups;
  // insert() reports false for a number already present. Drawn features refer to their class only
  // by its rule group, so two classes sharing one could not be told apart.
  for (const auto& c : style->classes()) EXPECT_TRUE(groups.insert(c.ruleGroup).second) << c.name;
}

// --- A whole package from a small city ---------------------------------------------------------

// A made-up town on a coast running east, with the sea to the south: a main
// street in two ways, a street clipped at the extract's edge, a park with a
// pond as a hole, a museum building, a hotel, an unnamed cash machine, a
// house number, a district and the town itself.
constexpr const char* kTown = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="hand">
  <bounds minlat="50.000" minlon="10.000" maxlat="50.010" maxlon="10.020"/>
  <node id="1" lat="50.004" lon="9.998"/>
  <node id="2" lat="50.0042" lon="10.010"/>
  <node id="3" lat="50.004" lon="10.022"/>
  <node id="10" lat="50.006" lon="10.002"/>
  <node id="11" lat="50.006" lon="10.008"/>
  <node id="12" lat="50.006" lon="10.014"/>
  <node id="13" lat="50.008" lon="10.002"/>
  <node id="14" lat="50.008" lon="10.010"/>
  <node id="20" lat="50.0065" lon="10.012"/>
  <node id="21" lat="50.0065" lon="10.018"/>
  <node id="22" lat="50.0095" lon="10.018"/>
  <node id="23" lat="50.0095" lon="10.012"/>
  <node id="24" lat="50.0075" lon="10.014"/>
  <node id="25" lat="50.0075" lon="10.016"/>
  <node id="26" lat="50.0085" lon="10.016"/>
  <node id="27" lat="50.0085" lon="10.014"/>
  <node id="30" lat="50.0070" lon="10.004"/>
  <node id="31" lat="50.0070" lon="10.005"/>
  <node id="32" lat="50.0075" lon="10.005"/>
  <node id="33" lat="50.0075" lon="10.004"/>
  <node id="40" lat="50.0062" lon="10.006">
    <tag k="tourism" v="hotel"/><tag k="name" v="Hotel Am Markt"/><tag k="stars" v="4"/>
  </node>
  <node id="41" lat="50.0063" lon="10.007"><tag k="amenity" v="atm"/></node>
  <node id="42" lat="50.0061" lon="10.003">
    <tag k="addr:housenumber" v="12"/><tag k="addr:street" v="Hauptstraße"/>
  </node>
  <node id="43" lat="50.0070" lon="10.010"><tag k="place" v="suburb"/><tag k="name" v="Altstadt"/></node>
  <node id="44" lat="50.0050" lon="10.010">
    <tag k="place" v="town"/><tag k="name" v="Teststadt"/><tag k="name:en" v="Testtown"/>
  </node>
  <way id="100"><nd ref="1"/><nd ref="2"/><tag k="natural" v="coastline"/></way>
  <way id="101"><nd ref="2"/><nd ref="3"/><tag k="natural" v="coastline"/></way>
  <way id="200"><nd ref="10"/><nd ref="11"/>
    <tag k="highway" v="primary"/><tag k="name" v="Hauptstraße"/><tag k="name:en" v="Main Street"/>
    <tag k="ref" v="B 7"/></way>
  <way id="201"><nd ref="11"/><nd ref="12"/><tag k="highway" v="primary"/><tag k="name" v="Hauptstraße"/></way>
  <way id="202"><nd ref="13"/><nd ref="14"/><nd ref="99999"/>
    <tag k="highway" v="residential"/><tag k="name" v="Gartenweg"/></way>
  <way id="300"><nd ref="20"/><nd ref="21"/><nd ref="22"/><nd ref="23"/><nd ref="20"/></way>
  <way id="301"><nd ref="24"/><nd ref="25"/><nd ref="26"/><nd ref="27"/><nd ref="24"/></way>
  <way id="302"><nd ref="30"/><nd ref="31"/><nd ref="32"/><nd ref="33"/><nd ref="30"/>
    <tag k="building" v="yes"/><tag k="tourism" v="museum"/><tag k="name" v="Stadtmuseum"/>
    <tag k="addr:street" v="Hauptstraße"/><tag k="addr:housenumber" v="5"/></way>
  <relation id="400">
    <member type="way" ref="300" role="outer"/><member type="way" ref="301" role="inner"/>
    <tag k="type" v="multipolygon"/><tag k="leisure" v="park"/><tag k="name" v="Stadtpark"/>
  </relation>
  <relation id="401">
    <member type="way" ref="300" role="outer"/><member type="way" ref="888" role="outer"/>
    <tag k="type" v="multipolygon"/><tag k="landuse" v="grass"/>
  </relation>
</osm>
)";

using osmtest::DrawnFeature;
using osmtest::readBinaryMap;

// The town's package, built once for the suite; the tests only read it.
class TownPackage : public ::testing::Test {
 protected:
  struct Built {
    // Declared first and so destroyed last, after the members that were read from or built in this
    // directory.
    orvtest::TempDir dir;
    citygen::osm::Extract extract;
    std::optional<citygen::OsmStyle> style;
    std::string maps;
    citygen::OsmImportReport report;
    // Holds the outcome of the step that was reached last: set-up returns at the first failure,
    // and SetUp() reports it.
    citygen::Status status;
  };

  // Runs once before the first test of the suite. It writes the XML, reads it back as an extract,
  // loads the shipped style and builds the package. A failure is only recorded here, so that each
  // test can report it by itself.
  static void SetUpTestSuite() {
    gfx::Font::setFontTablePath(kSource + "/resources/fonts.json");
    built_ = new Built();
    Built& b = *built_;
    const std::string extractPath = b.dir.file("town.osm");
    if (!base::files::writeFileAtomically(extractPath, kTown)) {
      b.status = citygen::Status::failure("cannot write " + extractPath);
      return;
    }
    b.status = citygen::osm::readExtract(extractPath, b.extract);
    if (!b.status.ok()) return;
    // load() reports through the same status, so an empty style comes with its reason already
    // stored.
    b.style = citygen::OsmStyle::load(kSource + "/data/osm/style.json", b.status);
    if (!b.style) return;
    b.maps = b.dir.file("maps");
    citygen::OsmCityIdentity city;
    city.mapId = 77;
    city.name = "Teststadt";
    city.country = "DE";
    // Gives the files their names: teststadt.orvdb, teststadt.orvbin, teststadt.orvdbAddon and so
    // on.
    city.baseName = "teststadt";
    b.status =
        citygen::OsmCityBuilder(categories(), *b.style).build(b.extract, city, b.maps, &b.report);
  }

  static void TearDownTestSuite() {
    delete built_;
    // Cleared so that no pointer to the deleted package stays behind in the static member.
    built_ = nullptr;
  }

  void SetUp() override {
    // A fatal failure in SetUp() makes GoogleTest skip the test body, so the bodies can use the
    // style and the files without checking them again.
    ASSERT_TRUE(built_->status.ok()) << built_->status.error();
    // Opened read-only because all tests of the suite share the one package, and a change made by
    // one would reach the others.
    ASSERT_TRUE(db_.open(maps_ + "/teststadt.orvdb", base::OpenMode::ReadOnly));
  }

  // Returns -1 when the query gives no value, so an expected count of zero cannot be met by a
  // query that failed. It serves for any single integer, for example an obj_type.
  std::int64_t count(const std::string& sql) { return db_.queryInt64(sql).value_or(-1); }

  static inline Built* built_ = nullptr;
  // GoogleTest creates a new fixture object for each test after SetUpTestSuite() has run, so
  // built_ is already set when these references are bound.
  const citygen::osm::Extract& extract_ = built_->extract;
  // Null when the style could not be loaded. SetUp() then fails first, before a test body can
  // follow the pointer.
  const citygen::OsmStyle* style_ = built_->style ? &*built_->style : nullptr;
  const std::string& maps_ = built_->maps;
  const citygen::OsmImportReport& report_ = built_->report;
  // Not const, unlike the others, because one test writes its category database next to the
  // package.
  orvtest::TempDir& dir_ = built_->dir;
  base::Database db_;
};

TEST_F(TownPackage, ReadsTheExtractWithItsClippedObjects) {
  ASSERT_TRUE(extract_.headerBounds);
  EXPECT_DOUBLE_EQ(extract_.headerBounds->west, 10.0);
  EXPECT_DOUBLE_EQ(extract_.headerBounds->north, 50.01);
  // Way 202 refers to node 99999, which the file does not contain. It is counted and still used
  // with the nodes that are there.
  EXPECT_EQ(extract_.incompleteWays, 1u);
  EXPECT_EQ(extract_.incompleteRelations, 1u);  // the grass lacks a way
  // Ways and relations are numbered independently, so the id alone does not identify an area.
  const auto park = std::find_if(extract_.areas.begin(), extract_.areas.end(),
                                 [](const auto& a) { return a.fromRelation && a.id == 400; });
  ASSERT_NE(park, extract_.areas.end());
  ASSERT_EQ(park->polygons.size(), 1u);
  // Way 300 is the outer ring and way 301 the pond. Both are untagged; the relation supplies the
  // tags.
  EXPECT_EQ(park->polygons[0].inners.size(), 1u);
}

TEST_F(TownPackage, MapConfigIsTheExtractsBox) {
  auto row = db_.query("select * from MAP_CONFIG");
  ASSERT_TRUE(row.next());
  // The first corner is north-west and the second south-east. The coast has nodes at 9.998 and
  // 10.022 degrees east, but the box follows the bounds in the file and does not grow with them.
  EXPECT_DOUBLE_EQ(row.doubleValue("CORD1_LATITUDE"), 50.01);
  EXPECT_DOUBLE_EQ(row.doubleValue("CORD1_LONGITUDE"), 10.0);
  EXPECT_DOUBLE_EQ(row.doubleValue("CORD2_LATITUDE"), 50.0);
  EXPECT_DOUBLE_EQ(row.doubleValue("CORD2_LONGITUDE"), 10.02);
  // Halfway between 50.0 and 50.01.
  EXPECT_DOUBLE_EQ(row.doubleValue("CENTER_LATITUDE"), 50.005);
  EXPECT_DOUBLE_EQ(row.doubleValue("MIN_ZOOM"), 12);
  EXPECT_DOUBLE_EQ(row.doubleValue("MAX_ZOOM"), 18);
  EXPECT_EQ(row.textValue("STYLESHEET_NAME"), "orvane");
  EXPECT_EQ(row.int64Value("STYLESHEET_CREATED_AT"), 0);
}

TEST_F(TownPackage, PlacesCarryTypesNamesAndDistricts) {
  // The district name lives in a table of its own, reached through the place's BOUNDARY_ID.
  auto museum = db_.query(
      "select o.*, b.BOUNDARY_9 from mm_object o join orv_aggregated_boundaries b "
      "on o.BOUNDARY_ID = b.BOUNDARY_ID where o.OBJECT_NAME = 'Stadtmuseum'");
  ASSERT_TRUE(museum.next());
  EXPECT_EQ(museum.int64Value("obj_type"), 1011);
  // The museum is a building outline, so its position is derived: it spans 50.0070 to 50.0075
  // north and 10.004 to 10.005 east, with the middle at 50.00725 and 10.0045.
  EXPECT_NEAR(museum.doubleValue("LATITUDE"), 50.00725, 1e-4);
  EXPECT_NEAR(museum.doubleValue("LONGITUDE"), 10.0045, 1e-4);
  EXPECT_EQ(museum.textValue("ADDRHOUSENO"), "5");
  EXPECT_EQ(museum.textValue("SEARCHTEXTNORM"), "stadtmuseum");
  // The fixture draws no district boundary. Altstadt is just a node tagged as a suburb, and the
  // museum has to be assigned to it all the same.
  EXPECT_EQ(museum.textValue("BOUNDARY_9"), "Altstadt");

  auto town = db_.query("select * from mm_object where obj_type = 20100");
  ASSERT_TRUE(town.next());
  EXPECT_EQ(town.textValue("OBJECT_NAME"), "Teststadt");
  EXPECT_EQ(town.textValue("OBJECT_NAME_EN"), "Testtown");
  EXPECT_EQ(town.textValue("SEARCHTEXTNORM_EN"), "testtown");
  // A language without its own name tag stays NULL and is not filled with the plain name, so a
  // reader can tell a translation from a fallback.
  EXPECT_TRUE(town.isNull("OBJECT_NAME_DE"));

  // A town without metro stations has no metro tables.
  EXPECT_FALSE(db_.tableExists("metro_station"));
  EXPECT_FALSE(db_.tableExists("metro_line"));

  // Unnamed objects get no place; every place joins a district row.
  EXPECT_EQ(count("select count(*) from mm_object where obj_type = 5012"), 0);
  // The left join finds places whose BOUNDARY_ID has no row. The engine's queries use an inner
  // join there, so such a place would silently vanish from their results.
  EXPECT_EQ(count("select count(*) from mm_object o left join orv_aggregated_boundaries b "
                  "on o.BOUNDARY_ID = b.BOUNDARY_ID where b.BOUNDARY_ID is null"),
            0);
}

TEST_F(TownPackage, StreetsAreJoinedAndHoldTheirHouseNumbers) {
  // Ways 200 and 201 share node 11 as well as their name and road class, so they become one street
  // and a search lists it once.
  EXPECT_EQ(count("select count(*) from mm_object where OBJECT_NAME = 'Hauptstraße'"), 1);
  EXPECT_EQ(count("select obj_type from mm_object where OBJECT_NAME = 'Hauptstraße'"), 29011);
  // The clipped street is kept as far as it goes.
  EXPECT_EQ(count("select count(*) from mm_object where OBJECT_NAME = 'Gartenweg'"), 1);
  std::vector<std::string> numbers;
  // Finds the street by its folded text: the pattern has "ss" where the name has "ß". The numbers
  // come from two sources, the address node 42 with 12 and the tags of the museum building with 5.
  auto rows = db_.query(
      "select a.addrhouseno from MM_OBJECT o INNER JOIN ORV_ADDRESSES a ON o.MM_OBJECT_ID = "
      "a.MM_OBJECT_ID where o.searchtextnorm like ? order by a.addrhouseno",
      {"%hauptstrasse%"});
  while (rows.next()) numbers.push_back(rows.textValue("addrhouseno"));
  // House numbers are text, as they may contain letters, so "12" sorts before "5".
  EXPECT_EQ(numbers, (std::vector<std::string>{"12", "5"}));
}

TEST_F(TownPackage, HotelsAreAddOnPlacesCountedWithTheOthers) {
  // The hotel is missing from the main database, yet its type is counted there. Category lists
  // read only the counts and would otherwise show no hotels.
  EXPECT_EQ(count("select count(*) from mm_object where obj_type = 1484"), 0);
  EXPECT_EQ(count("select obj_count from obj_type_counts where obj_type = 1484"), 1);
  base::Database addon;
  ASSERT_TRUE(addon.open(maps_ + "/teststadt.orvdbAddon", base::OpenMode::ReadOnly));
  auto hotel = addon.query("select * from MM_OBJECT");
  ASSERT_TRUE(hotel.next());
  EXPECT_EQ(hotel.textValue("OBJECT_NAME"), "Hotel Am Markt");
  // Taken from the tag stars=4.
  EXPECT_DOUBLE_EQ(hotel.doubleValue("RATING"), 4);
  EXPECT_TRUE(hotel.isNull("OVERLAP_ID"));
  EXPECT_EQ(hotel.int64Value("ORIG_ID_BEFORE_MATCH"), 0);
  // Read before next() is called again, because that call moves on from the current row.
  const std::int64_t hotelId = hotel.int64Value("MM_OBJECT_ID");
  // The hotel is the only add-on place of the town.
  EXPECT_FALSE(hotel.next());
  // Drawn from the add-on database under the hotel class's rule group.
  auto drawn = addon.query("select orvane_id, rule_group_id, level from renderer");
  ASSERT_TRUE(drawn.next());
  EXPECT_EQ(drawn.int64Value("orvane_id"), hotelId);
  const citygen::StyleClass* hotelClass = style_->classForPlace({1484, 2284, 14}, {});
  EXPECT_EQ(drawn.int64Value("rule_group_id"), hotelClass->ruleGroup);
  // The table has one row for each rule of the class, all with the same group id. The add-on
  // database carries these rows itself, so its features can be drawn from it.
  EXPECT_EQ(addon.queryInt64("select count(*) from rule_group where rule_group_id = ?",
                             {hotelClass->ruleGroup}),
            static_cast<std::int64_t>(hotelClass->rules.size()));
}

TEST_F(TownPackage, PlaceQueriesOfTheSqlEngineRun) {
  // The plain SELECT of the SQL query engine, over both databases, for the
  // places of the hotel and sight categories.
  ASSERT_TRUE(categories().writeDatabase(dir_.file("category_names.sqlite")).ok());
  // A connection of its own, so that the attached databases do not show up in the fixture's db_.
  base::Database db;
  ASSERT_TRUE(db.open(maps_ + "/teststadt.orvdb", base::OpenMode::ReadOnly));
  ASSERT_TRUE(db.attach(dir_.file("category_names.sqlite"), "attachedcategorydb"));
  ASSERT_TRUE(db.attach(maps_ + "/teststadt.orvdbAddon", "addondb"));
  std::set<std::string> names;
  // Each piece is set between the column list and the alias "o". The second also adds two columns
  // that are asked of the add-on table. Its joins still name orv_aggregated_boundaries without a
  // database, which SQLite looks up in the main one first, so the boundary ids of add-on places
  // must be valid there.
  for (const char* table :
       {" FROM MM_OBJECT", ", o.ORIG_ID_BEFORE_MATCH, o.OVERLAP_ID FROM addondb.MM_OBJECT"}) {
    const std::string sql =
        std::string("select o.mm_object_id, o.object_name, ") +
        " coalesce(w.title_en, o.object_name_en) as object_name_en, coalesce(w.title_de, "
        "o.object_name_de) as object_name_de, coalesce(w.title_fr, o.object_name_fr) as "
        "object_name_fr, coalesce(w.title_it, o.object_name_it) as object_name_it, "
        "coalesce(w.title_es, o.object_name_es) as object_name_es,  o.latitude, o.longitude, null "
        "as display_name1, o.obj_type, w.orvane_id as wikipedia_abstract, w.score wikipedia_page, "
        "b.BOUNDARY_ID, b.BOUNDARY_3, b.BOUNDARY_4, b.BOUNDARY_5, b.BOUNDARY_6, b.BOUNDARY_7, "
        "b.BOUNDARY_8, b.BOUNDARY_9, b.BOUNDARY_10, b.BOUNDARY_11, b.BOUNDARY_empty " +
        table +
        " o INNER JOIN attachedcategorydb.orv_obj_type t ON o.obj_type = t.obj_type_id  INNER "
        "JOIN orv_aggregated_boundaries b ON o.BOUNDARY_ID = b.BOUNDARY_ID  LEFT JOIN wikipedia w "
        "ON o.MM_OBJECT_ID = w.orvane_id and (w.title_en is not null or o.object_name_en is not "
        "null)   where  ( t.obj_type_id in (14, 1) or t.cat2_id in (14, 1) or t.cat1_id in (14, "
        "1) ) limit 3000";
    auto rows = db.query(sql);
    while (rows.next()) names.insert(rows.textValue("object_name"));
    // A missing column or table shows up here, not as an exception or an empty result that looks
    // plausible.
    EXPECT_FALSE(rows.failed()) << db.lastErrorMessage();
  }
  // One place from each database: category 14 gives the hotel, category 1 the museum. The streets
  // and the town have other categories, and the cash machine was never made a place.
  EXPECT_EQ(names, (std::set<std::string>{"Hotel Am Markt", "Stadtmuseum"}));
}

TEST_F(TownPackage, BinaryMapDrawsTheTownInKindOrder) {
  const auto drawn = readBinaryMap(maps_ + "/teststadt.orvbin");
  // A name with several features keeps only one of them here, which is why the museum's parts are
  // counted in a separate loop. The pointers lead into "drawn" and need it to stay alive.
  std::map<std::string, const DrawnFeature*> byName;
  const DrawnFeature* sea = nullptr;
  for (const auto& [fid, f] : drawn) {
    if (!f.name.empty()) byName[f.name] = &f;
    // The sea is recognised by the rule group of its class, which works without a name.
    if (f.ruleGroup == style_->seaClass()->ruleGroup) sea = &f;
  }
  ASSERT_TRUE(sea) << "the coast makes a sea";
  EXPECT_EQ(sea->type, orvane::POLYGON_TYPE);
  // Checked first because operator[] would add a null pointer for a missing name, and the next
  // lines follow it.
  ASSERT_TRUE(byName.count("Stadtpark"));
  EXPECT_EQ(byName["Stadtpark"]->type, orvane::POLYGON_TYPE);
  EXPECT_EQ(byName["Stadtpark"]->rings, 2) << "the pond is a hole";
  ASSERT_TRUE(byName.count("Gartenweg")) << "the clipped way is drawn as far as it goes";
  EXPECT_EQ(byName["Gartenweg"]->type, orvane::LINESTRING_TYPE);
  ASSERT_TRUE(byName.count("Hauptstraße"));
  // The expected kind is looked up in the style, so a renumbering in style.json does not break the
  // test.
  EXPECT_EQ(
      byName["Hauptstraße"]->kind,
      style_->classFor(citygen::StyleClass::Geometry::Line, tags({{"highway", "primary"}}))->kind);
  // The museum: its building and its icon.
  int museumParts = 0;
  for (const auto& [fid, f] : drawn) museumParts += f.name == "Stadtmuseum" ? 1 : 0;
  EXPECT_EQ(museumParts, 2);
  // The hotel is drawn from the add-on database only.
  EXPECT_FALSE(byName.count("Hotel Am Markt"));
  EXPECT_GE(report_.seaRings, 1u);
}

TEST_F(TownPackage, StyleSheetHasItsDatabaseAndIconsAtThreeDensities) {
  const std::string styleDir = maps_ + "/orvane_1373637631";
  base::Database style;
  ASSERT_TRUE(style.open(styleDir + "/orvane.rsdb", base::OpenMode::ReadOnly));
  // The database written to disk must hold as many rules as the compiled style it came from.
  EXPECT_EQ(style.queryInt64("select count(*) from rule"),
            static_cast<std::int64_t>(style_->description().rules.size()));
  EXPECT_EQ(style.queryInt64("select split_layer_id from metadata"), 16);
  for (int density = 1; density <= 3; ++density) {
    // Only the header of each PNG is read. The sizes are 16, 32 and 48 pixels for densities 1, 2
    // and 3.
    const auto header =
        gfx::readPngHeaderFromFile(styleDir + "/icons/" + std::to_string(density) + "x/museum.png");
    ASSERT_TRUE(header.ok()) << density;
    EXPECT_EQ(header.width, static_cast<std::uint32_t>(16 * density));
    EXPECT_EQ(header.height, static_cast<std::uint32_t>(16 * density));
  }
}

// Builds a package, plants leftovers beside it, makes a second build fail and checks that the old
// files are unchanged, then builds once more and checks the exact contents of the directory.
TEST(TownImport, AFailedImportLeavesThePackageThatWasThereAndNoLeftovers) {
  gfx::Font::setFontTablePath(kSource + "/resources/fonts.json");
  orvtest::TempDir dir;
  ASSERT_TRUE(base::files::writeFileAtomically(dir.file("town.osm"), kTown));
  citygen::osm::Extract extract;
  ASSERT_TRUE(citygen::osm::readExtract(dir.file("town.osm"), extract).ok());
  citygen::Status status;
  const auto style = citygen::OsmStyle::load(kSource + "/data/osm/style.json", status);
  ASSERT_TRUE(style) << status.error();
  citygen::OsmCityIdentity city;
  city.mapId = 77;
  city.name = "Teststadt";
  city.country = "DE";
  city.baseName = "teststadt";
  const std::string maps = dir.file("maps");
  const citygen::OsmCityBuilder builder(categories(), *style);
  ASSERT_TRUE(builder.build(extract, city, maps).ok());
  // The bytes before the failing import, for comparison with what is there afterwards.
  const auto database = base::files::readFile(maps + "/teststadt.orvdb");
  const auto binaryMap = base::files::readFile(maps + "/teststadt.orvbin");

  // What imports killed earlier left, and a temporary file of a program that runs.
  const std::string stale[] = {maps + "/teststadt.orvbin.tmp-999999999-3",
                               maps + "/teststadt.orvdb.tmp", maps + "/.citygen-999999999-a/x"};
  for (const std::string& path : stale) {
    // Cuts the path at its last slash, which creates the staging directory for the third entry and
    // changes nothing for the other two.
    ASSERT_TRUE(base::files::createDirectories(path.substr(0, path.rfind('/'))));
    ASSERT_TRUE(base::files::writeFileAtomically(path, "left"));
  }
  // The parent process is alive as long as it waits for this test, so this file counts as being in
  // use and the import must leave it alone.
  const std::string running = maps + "/catalogue.tmp-" + std::to_string(getppid()) + "-1";
  ASSERT_TRUE(base::files::writeFileAtomically(running, "being written"));

  // The disk fills up half way through the next import, of a changed town.
  std::string renamed = kTown;
  // The new name changes the content of the database. With an unchanged town, a package that had
  // been replaced by mistake might look the same as the old one.
  renamed.replace(renamed.find("Altstadt"), 8, "Neustadt");
  ASSERT_TRUE(base::files::writeFileAtomically(dir.file("changed.osm"), renamed));
  citygen::osm::Extract changed;
  ASSERT_TRUE(citygen::osm::readExtract(dir.file("changed.osm"), changed).ok());
  // Armed only after the test has written its own files, because it applies to the next write
  // whoever makes it.
  base::files::failNextWritesForTesting(1);
  EXPECT_FALSE(builder.build(changed, city, maps).ok());
  // Switched off again so that a failure that was not used up cannot hit the last build.
  base::files::failNextWritesForTesting(0);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary files.
  EXPECT_TRUE(base::files::readFile(maps + "/teststadt.orvdb") == database);
  EXPECT_TRUE(base::files::readFile(maps + "/teststadt.orvbin") == binaryMap);
  // Leftovers are cleared even by an import that fails itself.
  for (const std::string& path : stale) EXPECT_FALSE(base::files::exists(path)) << path;
  EXPECT_TRUE(base::files::exists(running));
  for (const std::string& name : base::files::listDirectory(maps)) {
    // rfind() with position 0 can match only at the start of the name, so this refuses any staging
    // directory, the failed import's own included.
    EXPECT_NE(name.rfind(".citygen-", 0), 0u) << name;
  }

  ASSERT_TRUE(builder.build(extract, city, maps).ok());
  // The whole listing is compared, so an extra file fails the test as well as a missing one. The
  // running program's file is still there; its name is obtained by cutting off the directory and
  // the slash.
  EXPECT_EQ(base::files::listDirectory(maps),
            (std::vector<std::string>{running.substr(maps.size() + 1), "orvane_1373637631",
                                      "teststadt.bidx", "teststadt.idx", "teststadt.orvbin",
                                      "teststadt.orvdb", "teststadt.orvdbAddon"}));
}

TEST(OsmExtract, DamagedFilesFailCleanly) {
  orvtest::TempDir dir;
  // Shared by all the reads below, so the last check also shows that none of them left anything in
  // it.
  citygen::osm::Extract extract;
  EXPECT_FALSE(citygen::osm::readExtract(dir.file("missing.osm.pbf"), extract).ok());
  ASSERT_TRUE(base::files::writeFileAtomically(dir.file("garbage.osm.pbf"),
                                               std::string(300, '\x17') + "not a pbf"));
  citygen::Status status = citygen::osm::readExtract(dir.file("garbage.osm.pbf"), extract);
  EXPECT_FALSE(status.ok());
  // The message must name the file, as an import may be given a path that the user mistyped or
  // downloaded badly.
  EXPECT_NE(status.error().find("garbage.osm.pbf"), std::string::npos) << status.error();
  ASSERT_TRUE(
      base::files::writeFileAtomically(dir.file("cut.osm"), std::string(kTown).substr(0, 900)));
  // The first 900 characters end within the list of nodes, before the closing tag, so the XML is
  // incomplete.
  EXPECT_FALSE(citygen::osm::readExtract(dir.file("cut.osm"), extract).ok());
  // Several nodes before the cut were well formed and could have been read. A failed read must not
  // hand over such a partial extract.
  EXPECT_TRUE(extract.nodes.empty());
}

}  // namespace
