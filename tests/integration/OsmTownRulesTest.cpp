// Import rules that real cities need, each on a small hand-written town that
// shows what goes wrong without it: tunnels, squares and peaks, the classes
// of places, settlement labels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVTileGeometry.h"
#include "citygen/OsmStyle.h"
#include "integration/OsmTownSupport.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "renderer/geometry.h"
#include "renderer/orvbin_featureset.h"

namespace {

using osmtest::DrawnFeature;

// The box most towns of these tests use, as the ready XML element. It is the default argument of
// both townXml() and build(); a test that needs other edges passes its own element.
constexpr const char* kTownBounds =
    R"(<bounds minlat="47.130" minlon="9.510" maxlat="47.150" maxlon="9.530"/>)";

// The town's XML: the box, then the given nodes, ways and relations.
std::string townXml(const std::string& body, const std::string& bounds = kTownBounds) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
         "<osm version=\"0.6\" generator=\"hand\">\n" + bounds + "\n" + body + "</osm>\n";
}

// Finds a class of the style by name, so a test can compare a drawn feature's ruleGroup with the
// style's own and need not write the number down. The name has to be one the style defines, since
// the result is a reference to the entry found; an unknown name is reported as a failure.
const citygen::StyleClass& styleClass(const std::string& name) {
  const auto& classes = osmtest::style().classes();
  const auto it = std::find_if(classes.begin(), classes.end(),
                               [&](const citygen::StyleClass& c) { return c.name == name; });
  EXPECT_NE(it, classes.end()) << name;
  return *it;
}

// The drawn features of a name, in reading order.
std::vector<DrawnFeature> drawnNamed(const std::vector<DrawnFeature>& all,
                                     const std::string& name) {
  // The matches are copied in the order they are met, so the result keeps the drawing order of the
  // map. An unknown name gives an empty list, which some tests ask for.
  std::vector<DrawnFeature> found;
  for (const DrawnFeature& f : all) {
    if (f.name == name) found.push_back(f);
  }
  return found;
}

// One build gives two views of the same town: db_ for what is listed as a place, drawn_ for what
// the map shows. The rules differ between them, as with a street in a tunnel that is drawn in
// another class and still listed, so many tests look at both.
class TownRules : public ::testing::Test {
 protected:
  // The status is checked first, before either file is read, so a refused import is reported with
  // its own message. Called once per test, before count() or drawn_ is used.
  void build(const std::string& body, const std::string& bounds = kTownBounds) {
    osmtest::buildTown(townXml(body, bounds), town_);
    ASSERT_TRUE(town_.status.ok()) << town_.status.error();
    ASSERT_TRUE(db_.open(town_.mapDatabase(), base::OpenMode::ReadOnly));
    // The order of the features is kept as they are read, which the test of the settlement labels
    // relies on.
    drawn_ = osmtest::readBinaryMapInOrder(town_.binaryMap());
  }

  // -1 stands for "no value". It also serves queries that select a column instead of a count: they
  // give that column of the first row, or -1 when nothing matches.
  std::int64_t count(const std::string& sql, const base::SqlArgs& args = {}) {
    return db_.queryInt64(sql, args).value_or(-1);
  }

  // Comes before db_ so that it is destroyed after it, as the database was opened from this town's
  // path.
  osmtest::Town town_;
  base::Database db_;
  std::vector<DrawnFeature> drawn_;
};

// --- Tunnels and covered ways ------------------------------------------------------------------

TEST_F(TownRules, TunnelsAreDrawnAsTunnelsAndCulvertsNotAtAll) {
  // Each way has one reason of its own to be below ground: a tunnel tag, a covered tag, a negative
  // layer with no tunnel tag, and for the two waters a culvert and a negative layer. Marktgasse
  // has none and shows that an ordinary road is left alone.
  build(R"(
  <node id="1" lat="47.135" lon="9.512"/><node id="2" lat="47.135" lon="9.528"/>
  <node id="3" lat="47.140" lon="9.512"/><node id="4" lat="47.140" lon="9.528"/>
  <node id="5" lat="47.145" lon="9.512"/><node id="6" lat="47.145" lon="9.528"/>
  <node id="7" lat="47.132" lon="9.515"/><node id="8" lat="47.148" lon="9.515"/>
  <node id="9" lat="47.132" lon="9.525"/><node id="10" lat="47.148" lon="9.525"/>
  <node id="11" lat="47.138" lon="9.512"/><node id="12" lat="47.138" lon="9.528"/>
  <way id="100"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/><tag k="tunnel" v="yes"/>
    <tag k="name" v="Tunnelstraße"/></way>
  <way id="101"><nd ref="3"/><nd ref="4"/><tag k="highway" v="residential"/><tag k="covered" v="yes"/>
    <tag k="name" v="Laubengasse"/></way>
  <way id="102"><nd ref="5"/><nd ref="6"/><tag k="highway" v="secondary"/><tag k="layer" v="-1"/>
    <tag k="name" v="Unterführung"/></way>
  <way id="103"><nd ref="7"/><nd ref="8"/><tag k="waterway" v="river"/><tag k="tunnel" v="culvert"/>
    <tag k="name" v="Mühlbach"/></way>
  <way id="104"><nd ref="9"/><nd ref="10"/><tag k="waterway" v="stream"/><tag k="layer" v="-2"/>
    <tag k="name" v="Giessen"/></way>
  <way id="105"><nd ref="11"/><nd ref="12"/><tag k="highway" v="residential"/>
    <tag k="name" v="Marktgasse"/></way>
)");
  const citygen::StyleClass& tunnel = styleClass("road-tunnel");
  for (const char* name : {"Tunnelstraße", "Laubengasse", "Unterführung"}) {
    // A road must be drawn once: a second feature of the same name would mean it is shown in its
    // surface class as well. The size is checked before [0] is read.
    const auto features = drawnNamed(drawn_, name);
    ASSERT_EQ(features.size(), 1u) << name;
    EXPECT_EQ(features[0].ruleGroup, tunnel.ruleGroup) << name;
  }
  // Without this check a rule that put every road in the tunnel class would pass the loop above.
  const auto surface = drawnNamed(drawn_, "Marktgasse");
  ASSERT_EQ(surface.size(), 1u);
  EXPECT_EQ(surface[0].ruleGroup, styleClass("street").ruleGroup);
  EXPECT_TRUE(drawnNamed(drawn_, "Mühlbach").empty());
  EXPECT_TRUE(drawnNamed(drawn_, "Giessen").empty());

  // Tunnels are dashed, drawn under the surface roads, and never labelled.
  const auto& description = osmtest::style().description();
  // Follows the style from the class to its rules and from each rule to its symbolizers, by id.
  // Each lookup is asserted before use, so an id that leads nowhere ends the test.
  for (std::uint32_t ruleId : tunnel.rules) {
    const auto rule = std::find_if(description.rules.begin(), description.rules.end(),
                                   [&](const auto& r) { return r.id == ruleId; });
    ASSERT_NE(rule, description.rules.end());
    for (std::int64_t symbolizerId : rule->symbolizers) {
      const auto s = std::find_if(description.symbolizers.begin(), description.symbolizers.end(),
                                  [&](const auto& x) { return x.id == symbolizerId; });
      ASSERT_NE(s, description.symbolizers.end());
      EXPECT_EQ(s->type, 1) << "a line, no text";
      EXPECT_TRUE(s->strokeDasharray);
    }
  }
  // Reads the drawing order from the style: the tunnel class has to have a lower kind than the
  // paths.
  EXPECT_LT(tunnel.kind, styleClass("path").kind);
  // The streets are still places.
  EXPECT_EQ(count("select count(*) from mm_object where OBJECT_NAME = 'Laubengasse'"), 1);
}

// --- Line labels ---------------------------------------------------------------------------

TEST_F(TownRules, WaysOfOneNameMeetingEndToEndAreDrawnAsOneLine) {
  // A river in six ways, some drawn against the flow, and a street in three:
  // each way its own line would repeat the name six times, the label spacing
  // holds only along one line.
  std::string body;
  // Seven nodes going north from 47.132 to 47.147, the longitude switching between 9.512 and
  // 9.513. The line bends at each inner node, so joining the ways cannot depend on their running
  // straight on.
  for (int i = 0; i <= 6; ++i) {
    body += "<node id=\"" + std::to_string(1 + i) + "\" lat=\"" +
            std::to_string(47.132 + 0.0025 * i) + "\" lon=\"" +
            std::to_string(9.512 + 0.001 * (i % 2)) + "\"/>";
  }
  // Six ways, each from one node to the next. Those with i = 1 and i = 4 are written backwards:
  // way 101 goes from node 3 to node 2, while way 100 ends at node 2 and way 102 begins at node 3.
  // Joining only ends to starts would leave several pieces.
  for (int i = 0; i < 6; ++i) {
    const bool against = i % 3 == 1;
    body += "<way id=\"" + std::to_string(100 + i) + "\"><nd ref=\"" +
            std::to_string(1 + (against ? i + 1 : i)) + "\"/><nd ref=\"" +
            std::to_string(1 + (against ? i : i + 1)) +
            "\"/><tag k=\"waterway\" v=\"river\"/><tag k=\"name\" v=\"Samina\"/></way>";
  }
  // Way 202 runs backwards and so meets way 201 end against end at node 22. Way 203 lies on the
  // same two nodes as 202 but is a primary road, so it has the name and the place in common and
  // only the class apart.
  body += R"(
  <node id="20" lat="47.140" lon="9.515"/><node id="21" lat="47.140" lon="9.519"/>
  <node id="22" lat="47.141" lon="9.523"/><node id="23" lat="47.140" lon="9.527"/>
  <way id="200"><nd ref="20"/><nd ref="21"/><tag k="highway" v="residential"/><tag k="name" v="Landstrasse"/></way>
  <way id="201"><nd ref="21"/><nd ref="22"/><tag k="highway" v="residential"/><tag k="name" v="Landstrasse"/></way>
  <way id="202"><nd ref="23"/><nd ref="22"/><tag k="highway" v="residential"/><tag k="name" v="Landstrasse"/></way>
  <way id="203"><nd ref="22"/><nd ref="23"/><tag k="highway" v="primary"/><tag k="name" v="Landstrasse"/></way>
)";
  build(body);
  // One feature is the whole point: the type below then shows it is a single line and not several
  // lines held in one feature.
  const auto river = drawnNamed(drawn_, "Samina");
  ASSERT_EQ(river.size(), 1u);
  EXPECT_EQ(river[0].type, orvane::LINESTRING_TYPE);
  // Counted by class, because the name alone cannot tell the joined residential line from the
  // primary road.
  std::size_t streets = 0;
  std::size_t primaries = 0;
  for (const DrawnFeature& f : drawnNamed(drawn_, "Landstrasse")) {
    streets += f.ruleGroup == styleClass("street").ruleGroup ? 1 : 0;
    primaries += f.ruleGroup == styleClass("primary").ruleGroup ? 1 : 0;
  }
  EXPECT_EQ(streets, 1u) << "three ways of one class, one line";
  EXPECT_EQ(primaries, 1u) << "another class stays apart";
}

// --- Squares, peaks, city blocks ---------------------------------------------------------------

TEST_F(TownRules, NamedSquaresAndPeaksArePlacesAndCityBlocksAreNot) {
  // Domplatz is given twice: as a node with an Italian name, and as an area around that node with
  // a French one. Marktplatz is a node only, Rathausplatz an outline only. Of the two peaks one
  // has no name, and the city block has a name but is not to be listed.
  build(R"(
  <node id="1" lat="47.135" lon="9.515"/><node id="2" lat="47.135" lon="9.517"/>
  <node id="3" lat="47.137" lon="9.517"/><node id="4" lat="47.137" lon="9.515"/>
  <node id="5" lat="47.142" lon="9.520"/><node id="6" lat="47.142" lon="9.522"/>
  <node id="7" lat="47.144" lon="9.522"/><node id="8" lat="47.144" lon="9.520"/>
  <node id="20" lat="47.1361" lon="9.5161">
    <tag k="place" v="square"/><tag k="name" v="Domplatz"/><tag k="name:it" v="Piazza del Duomo"/></node>
  <node id="21" lat="47.147" lon="9.512">
    <tag k="place" v="square"/><tag k="name" v="Marktplatz"/><tag k="name:en" v="Market Square"/></node>
  <node id="22" lat="47.148" lon="9.528">
    <tag k="natural" v="peak"/><tag k="name" v="Grauspitz"/><tag k="ele" v="2599.3"/></node>
  <node id="23" lat="47.133" lon="9.528"><tag k="natural" v="peak"/><tag k="ele" v="1500"/></node>
  <node id="24" lat="47.139" lon="9.526"><tag k="place" v="city_block"/><tag k="name" v="Block 7"/></node>
  <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
    <tag k="highway" v="pedestrian"/><tag k="area" v="yes"/><tag k="name" v="Domplatz"/>
    <tag k="name:fr" v="Place de la Cathédrale"/></way>
  <way id="101"><nd ref="5"/><nd ref="6"/><nd ref="7"/><nd ref="8"/><nd ref="5"/>
    <tag k="area:highway" v="pedestrian"/><tag k="name" v="Rathausplatz"/></way>
)");
  constexpr int kSquare = 1045;
  // Three squares from four mapped objects: Domplatz counts once for its node and its area, then
  // Marktplatz and Rathausplatz.
  EXPECT_EQ(count("select count(*) from mm_object where obj_type = ?", {kSquare}), 3);
  EXPECT_EQ(count("select count(*) from mm_object where OBJECT_NAME = 'Domplatz'"), 1)
      << "the node and the area of one square are one place";
  // Found by its name in each language it has (search texts are folded
  // without spaces).
  const std::pair<const char*, const char*> searches[] = {{"SEARCHTEXTNORM", "domplatz"},
                                                          {"SEARCHTEXTNORM_FR", "placedelacath%"},
                                                          {"SEARCHTEXTNORM_IT", "piazzadelduomo"},
                                                          {"SEARCHTEXTNORM_EN", "marketsquare"}};
  // The French and the Italian name come from different objects, the area and the node, so both
  // searches succeed only if the merged place keeps the names of each. The "%" leaves open how the
  // accented letter is folded.
  for (const auto& [column, text] : searches) {
    // Selects the type, not a count: count() gives the first value, so an unmatched search yields
    // -1 and differs from kSquare. The column's name is pasted in as it cannot be bound.
    EXPECT_EQ(count(std::string("select obj_type from mm_object where ") + column + " like ?",
                    {std::string(text)}),
              kSquare)
        << column;
  }
  // The outline of a pedestrian road's area named as a square is a square.
  EXPECT_EQ(count("select count(*) from mm_object where OBJECT_NAME = 'Rathausplatz' and "
                  "obj_type = ?",
                  {kSquare}),
            1);
  // The two pedestrian outlines are the only objects with a highway tag in this town, so a single
  // street here would have come from one of them.
  EXPECT_EQ(count("select count(*) from mm_object where obj_type between 29000 and 29999"), 0)
      << "a pedestrian area is no street";

  auto peak = db_.query("select * from mm_object where OBJECT_NAME = 'Grauspitz'");
  ASSERT_TRUE(peak.next());
  EXPECT_EQ(peak.int64Value("obj_type"), 7041);
  // The height goes into the column for the street, without its decimals: 2599.3 is shown as "2599
  // m".
  EXPECT_EQ(peak.textValue("ADDRSTREET"), "2599 m");
  // Node 23 is a peak too, with a height of 1500 but no name, so a total of one shows it was left
  // out.
  EXPECT_EQ(count("select count(*) from mm_object where obj_type = 7041"), 1) << "named only";
  EXPECT_EQ(count("select count(*) from mm_object where OBJECT_NAME = 'Block 7'"), 0);
  EXPECT_EQ(drawnNamed(drawn_, "Grauspitz").size(), 1u) << "the peak's icon and name";
}

// --- Classes -----------------------------------------------------------------------------------

TEST_F(TownRules, ChurchesShopsAndProtectedAreasTakeTheirClasses) {
  // Several nodes carry tags that pull two ways. The cathedral also has historic=building, the old
  // church has no amenity tag at all, and two of the three galleries have a sign of trade: a shop
  // tag or gallery=commercial.
  build(R"(
  <node id="1" lat="47.132" lon="9.512"/><node id="2" lat="47.132" lon="9.528"/>
  <node id="3" lat="47.148" lon="9.528"/><node id="4" lat="47.148" lon="9.512"/>
  <node id="10" lat="47.140" lon="9.520">
    <tag k="amenity" v="place_of_worship"/><tag k="religion" v="christian"/>
    <tag k="building" v="cathedral"/><tag k="historic" v="building"/><tag k="name" v="Kathedrale St. Florin"/></node>
  <node id="11" lat="47.141" lon="9.521">
    <tag k="historic" v="church"/><tag k="building" v="church"/><tag k="name" v="Alte Kirche"/></node>
  <node id="12" lat="47.142" lon="9.522">
    <tag k="tourism" v="gallery"/><tag k="shop" v="art"/><tag k="name" v="Galerie am Markt"/></node>
  <node id="13" lat="47.143" lon="9.523">
    <tag k="tourism" v="gallery"/><tag k="gallery" v="commercial"/><tag k="name" v="Kunsthandel"/></node>
  <node id="14" lat="47.144" lon="9.524">
    <tag k="tourism" v="gallery"/><tag k="name" v="Staatliche Kunstsammlung"/></node>
  <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
    <tag k="leisure" v="nature_reserve"/><tag k="name" v="Ruggeller Riet"/></way>
)");
  // Reads the type of a place through count(), which returns the first value of the query; a place
  // that is not listed gives -1 and matches none of the types below.
  const auto typeOf = [&](const char* name) {
    return count("select obj_type from mm_object where OBJECT_NAME = ?", {std::string(name)});
  };
  // Both churches have to reach the same type by different tags: one by amenity and religion, the
  // other by historic and building alone.
  EXPECT_EQ(typeOf("Kathedrale St. Florin"), 1031);
  EXPECT_EQ(typeOf("Alte Kirche"), 1031);
  // The two trading galleries go together under 4023, and the one without such a sign is kept
  // apart as 1012. The last check stops a rule that would turn every gallery into a shop.
  EXPECT_EQ(typeOf("Galerie am Markt"), 4023);
  EXPECT_EQ(typeOf("Kunsthandel"), 4023);
  EXPECT_EQ(typeOf("Staatliche Kunstsammlung"), 1012);
  const auto reserve = drawnNamed(drawn_, "Ruggeller Riet");
  ASSERT_EQ(reserve.size(), 1u);
  EXPECT_EQ(reserve[0].ruleGroup, styleClass("protected-area").ruleGroup);
  // Not a repeat of the line above: it also fails when the style gives parks and protected areas
  // the same rule group, in which case the first check alone would say nothing.
  EXPECT_NE(reserve[0].ruleGroup, styleClass("park").ruleGroup);
}

// --- Settlement labels -------------------------------------------------------------------------

TEST_F(TownRules, SettlementsAreLabelledByRankThenPopulation) {
  // Written smallest first, so that file order would label the hamlet first.
  build(R"(
  <node id="1" lat="47.135" lon="9.515"><tag k="place" v="hamlet"/><tag k="name" v="Weiler"/></node>
  <node id="2" lat="47.136" lon="9.516"><tag k="place" v="village"/><tag k="name" v="Dorf"/></node>
  <node id="3" lat="47.137" lon="9.517"><tag k="place" v="town"/><tag k="name" v="Kleinstadt"/>
    <tag k="population" v="3000"/></node>
  <node id="4" lat="47.138" lon="9.518"><tag k="place" v="town"/><tag k="name" v="Mittelstadt"/>
    <tag k="population" v="12000"/></node>
  <node id="5" lat="47.139" lon="9.519"><tag k="place" v="city"/><tag k="name" v="Hauptstadt"/>
    <tag k="population" v="900"/></node>
  <node id="6" lat="47.140" lon="9.520"><tag k="place" v="suburb"/><tag k="name" v="Oberdorf"/></node>
)");
  // Labels are placed in reading order: the first one wins a collision. The
  // district comes after the settlements drawn at its zoom.
  std::vector<std::string> order;
  // One settlement may be drawn as several features in a row, so repeats next to each other are
  // folded into one entry. Only the last entry is compared: a name that comes back later is added
  // again and fails the check.
  for (const DrawnFeature& f : drawn_) {
    if (order.empty() || order.back() != f.name) order.push_back(f.name);
  }
  // Rank goes before population: Hauptstadt, with 900 people, is first because it is a city. Among
  // the towns Mittelstadt, with 12000, comes before Kleinstadt, with 3000, though it is written
  // after it. The list covers every feature drawn, so nothing else may appear on this map.
  EXPECT_EQ(order, (std::vector<std::string>{"Hauptstadt", "Mittelstadt", "Kleinstadt", "Dorf",
                                             "Oberdorf", "Weiler"}));
  // Bigger places in bigger letters; hamlets only from zoom 14.
  const citygen::StyleClass& hamlet = styleClass("hamlet");
  EXPECT_EQ(hamlet.minZoom, 14);
  // The city class starts two zoom levels before the hamlets.
  EXPECT_EQ(styleClass("city").minZoom, 12);
  EXPECT_EQ(drawnNamed(drawn_, "Weiler")[0].ruleGroup, hamlet.ruleGroup);
  // The classes are compared as well as the order, since an order that is right could still be
  // drawn with one letter size for all.
  EXPECT_EQ(drawnNamed(drawn_, "Hauptstadt")[0].ruleGroup, styleClass("city").ruleGroup);
  EXPECT_EQ(drawnNamed(drawn_, "Dorf")[0].ruleGroup, styleClass("village").ruleGroup);
}

// --- Streets ---------------------------------------------------------------------------------

TEST_F(TownRules, TheWaysOfOneStreetAreOnePlaceWithAllItsHouseNumbers) {
  // In the north: Landstrasse in two ways meeting end to end, a third after a
  // gap of 75 m, a second carriageway 22 m beside the first, and a branch
  // starting at a middle node. In the south, another Landstrasse.
  build(R"(
  <node id="1" lat="47.146" lon="9.512"/><node id="8" lat="47.146" lon="9.514"/>
  <node id="2" lat="47.146" lon="9.516"/><node id="3" lat="47.146" lon="9.519"/>
  <node id="4" lat="47.146" lon="9.520"/><node id="5" lat="47.146" lon="9.524"/>
  <node id="6" lat="47.1462" lon="9.512"/><node id="7" lat="47.1462" lon="9.519"/>
  <node id="9" lat="47.1475" lon="9.514"/>
  <node id="10" lat="47.134" lon="9.512"/><node id="11" lat="47.134" lon="9.524"/>
  <node id="20" lat="47.147" lon="9.518"><tag k="place" v="suburb"/><tag k="name" v="Nord"/></node>
  <node id="21" lat="47.133" lon="9.518"><tag k="place" v="suburb"/><tag k="name" v="Süd"/></node>
  <node id="30" lat="47.1461" lon="9.522">
    <tag k="addr:street" v="Landstrasse"/><tag k="addr:housenumber" v="5"/></node>
  <node id="31" lat="47.1463" lon="9.513">
    <tag k="addr:street" v="Landstrasse"/><tag k="addr:housenumber" v="1"/></node>
  <node id="32" lat="47.1341" lon="9.515">
    <tag k="addr:street" v="Landstrasse"/><tag k="addr:housenumber" v="7"/></node>
  <way id="100"><nd ref="1"/><nd ref="8"/><nd ref="2"/><tag k="highway" v="residential"/><tag k="name" v="Landstrasse"/></way>
  <way id="101"><nd ref="2"/><nd ref="3"/><tag k="highway" v="residential"/><tag k="name" v="Landstrasse"/></way>
  <way id="102"><nd ref="4"/><nd ref="5"/><tag k="highway" v="residential"/><tag k="name" v="Landstrasse"/></way>
  <way id="103"><nd ref="6"/><nd ref="7"/><tag k="highway" v="residential"/><tag k="oneway" v="yes"/>
    <tag k="name" v="Landstrasse"/></way>
  <way id="104"><nd ref="8"/><nd ref="9"/><tag k="highway" v="residential"/><tag k="name" v="Landstrasse"/></way>
  <way id="105"><nd ref="10"/><nd ref="11"/><tag k="highway" v="residential"/><tag k="name" v="Landstrasse"/></way>
)");
  // One row per place, from north to south. The left join keeps a street without house numbers in
  // the result, so a stray extra Landstrasse is seen in the number of rows instead of vanishing.
  auto rows = db_.query(
      "select o.MM_OBJECT_ID, o.LATITUDE, o.LONGITUDE, group_concat(a.ADDRHOUSENO) as numbers from "
      "mm_object o left join ORV_ADDRESSES a on a.MM_OBJECT_ID = o.MM_OBJECT_ID "
      "where o.OBJECT_NAME = 'Landstrasse' group by o.MM_OBJECT_ID order by o.LATITUDE desc");
  // Pairs of latitude and joined house numbers, in the order of the query: the northern street
  // first.
  std::vector<std::pair<double, std::string>> streets;
  while (rows.next()) {
    streets.emplace_back(rows.doubleValue("LATITUDE"), rows.textValue("numbers"));
    // On the street: every way of the town runs east-west.
    const double lat = rows.doubleValue("LATITUDE");
    // A millionth of a degree is about 0.1 m, so the place must lie on the road and not merely
    // near it. Two latitudes are accepted in the north, one for each carriageway, and one in the
    // south. An average of the two carriageways, 47.1461, would fail.
    EXPECT_TRUE(std::abs(lat - 47.146) < 1e-6 || std::abs(lat - 47.1462) < 1e-6 ||
                std::abs(lat - 47.134) < 1e-6)
        << lat;
  }
  // Six ways share the name. The five in the north have to be one place although one lies beyond a
  // gap and one beside the others; the sixth, 0.012 degrees further south, has to stay apart.
  ASSERT_EQ(streets.size(), 2u) << "one place per street";
  std::string north = streets[0].second;
  // The query sets no order for the joined numbers, so both "1,5" and "5,1" may come. Sorting the
  // characters makes them equal: the comma sorts before the digits, which gives ",15".
  std::sort(north.begin(), north.end());
  EXPECT_EQ(north, ",15") << "both house numbers of the northern street";
  EXPECT_EQ(streets[1].second, "7");
}

// --- The extract's box ---------------------------------------------------------------------------

TEST_F(TownRules, AnExtractEndingOnABlockBoundaryImportsWithoutAWord) {
  // The east and north edges lie exactly on the edges of zoom-13 blocks, and
  // a café sits in the corner.
  const double east = 4312.0 / 8192 * 360 - 180;
  // The same for the upper edge of row 2876, turned back from Web Mercator to a latitude: about
  // 47.16 degrees.
  const double north = std::atan(std::sinh(M_PI * (1 - 2 * 2876.0 / 8192))) * 180 / M_PI;
  char bounds[200];
  // Seventeen significant digits carry a double through text and back unchanged, so the import
  // reads exactly the edge. With the six decimals of std::to_string, 9.4921875 would already lie
  // beside it.
  std::snprintf(bounds, sizeof bounds,
                R"(<bounds minlat="47.150" minlon="9.480" maxlat="%.17g" maxlon="%.17g"/>)", north,
                east);
  char corner[300];
  // Printed with the same digits as the box, so that the café lies on both edges at once.
  std::snprintf(corner, sizeof corner,
                R"(<node id="3" lat="%.17g" lon="%.17g"><tag k="amenity" v="cafe"/>)"
                R"(<tag k="name" v="Eckcafé"/></node>)",
                north, east);
  // Outlives the capture below, whose callback adds to it by reference.
  std::vector<std::string> lines;
  {
    // The inner block limits the capture to the build: the checks after it run once the capture is
    // gone.
    base::LogCapture capture(
        [&](base::LogLevel level, const std::string&, const std::string& line) {
          // Keeps warnings and anything more severe; ordinary progress messages are allowed.
          if (level >= base::LogLevel::Warning) lines.push_back(line);
        });
    build(std::string(R"(
  <node id="1" lat="47.152" lon="9.482"/><node id="2" lat="47.152" lon="9.492"/>
  <way id="10"><nd ref="1"/><nd ref="2"/><tag k="highway" v="residential"/><tag k="name" v="Weg"/></way>
  )") + corner,
          bounds);
  }
  // lines.front() is evaluated only when the check fails, and then the list is not empty.
  EXPECT_TRUE(lines.empty()) << lines.front();
  // The café on the corner counts as inside the box: a test for "inside" that leaves out the edges
  // would drop it and give 1.
  EXPECT_EQ(count("select count(*) from mm_object where OBJECT_NAME in ('Weg', 'Eckcafé')"), 2);
  // The program finds the map's blocks from its corners as the file holds them.
  auto config = db_.query("select * from MAP_CONFIG");
  ASSERT_TRUE(config.next());
  // Goes the way a reader of the map goes: stored corner, Mercator point, block at zoom 13. CORD1
  // is taken as the upper left corner and CORD2 as the lower right.
  const ORVTileCoord topLeft = ORVTileGrid::pointToTile(
      ORVTileGrid::mercatorFromCoordinate(config.doubleValue("CORD1_LATITUDE"),
                                          config.doubleValue("CORD1_LONGITUDE")),
      13);
  const ORVTileCoord bottomRight = ORVTileGrid::pointToTile(
      ORVTileGrid::mercatorFromCoordinate(config.doubleValue("CORD2_LATITUDE"),
                                          config.doubleValue("CORD2_LONGITUDE")),
      13);
  orvane::orvbin_featureset reader(town_.binaryMap());
  // The header has to be there before its grids are read; front() needs at least one grid in it.
  ASSERT_TRUE(reader.getMapHeader());
  const orvane::orvbin_grid& grid = reader.getMapHeader()->grids.front();
  EXPECT_EQ(grid.firstTileX, topLeft.x);
  EXPECT_EQ(grid.firstTileY, topLeft.y);
  // Both columns belong to the map, hence the + 1: when the two corners fall in the same column
  // the row is 1 block long. Had the stored east edge slipped into the next column, this would ask
  // for one block more than the grid holds.
  EXPECT_EQ(grid.tilesPerRow, static_cast<std::int32_t>(bottomRight.x - topLeft.x + 1));
}

// Uses no fixture, as the build() there asserts success and this town has to be refused. The road
// is there but has no name, and so is the bench, so there is nothing to list.
TEST(TownImport, APackageWithNoStreetAndNoPlaceIsRefused) {
  osmtest::Town town;
  osmtest::buildTown(townXml(R"(
  <node id="1" lat="47.135" lon="9.515"/><node id="2" lat="47.135" lon="9.525"/>
  <node id="3" lat="47.140" lon="9.520"><tag k="amenity" v="bench"/></node>
  <way id="10"><nd ref="1"/><nd ref="2"/><tag k="highway" v="residential"/></way>
)"),
                     town);
  // An ASSERT, because the error text read next has a meaning only when the build was refused.
  ASSERT_FALSE(town.status.ok());
  // Looks for a part of the message only, so the words around it may change.
  EXPECT_NE(town.status.error().find("no named street and no named place"), std::string::npos)
      << town.status.error();
  // A refused import must not leave a database behind that could be taken for a finished town.
  EXPECT_FALSE(base::files::exists(town.mapDatabase()));
}

}  // namespace
