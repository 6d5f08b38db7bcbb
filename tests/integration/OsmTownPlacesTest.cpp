// Which places a small hand-written town lists and by which names: cities
// and towns, squares, the districts of a place.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integration/OsmTownSupport.h"
#include "platform/base/Database.h"

namespace {

// Puts the body between a fixed head and tail, so each town here has the same box: 47.130 to
// 47.150 north, 9.510 to 9.530 east. The body goes in as it stands, nothing is escaped, so it has
// to be well-formed XML. Tests that cut a square lay its nodes beyond these edges; moving the box
// would change what they test.
std::string placesTownXml(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
         "<osm version=\"0.6\" generator=\"hand\">\n"
         R"(<bounds minlat="47.130" minlon="9.510" maxlat="47.150" maxlon="9.530"/>)"
         "\n" +
         body + "</osm>\n";
}

// A test calls build() once and then reads the result through text(), count() or db_ itself;
// before that db_ has nothing open. Each TEST_F gets a new fixture object, so one test's town is
// not seen by the next.
class TownPlaces : public ::testing::Test {
 protected:
  // Returns void because the ASSERT macros need it; the results are left in town_ and db_. The
  // status is looked at before the database is opened, so a refused import shows its own error
  // text and not just a failed open.
  void build(const std::string& body) {
    osmtest::buildTown(placesTownXml(body), town_);
    ASSERT_TRUE(town_.status.ok()) << town_.status.error();
    ASSERT_TRUE(db_.open(town_.mapDatabase(), base::OpenMode::ReadOnly));
  }

  // The first column, named "v", of the first row; nothing when it is NULL.
  std::optional<std::string> text(const std::string& sql, const std::string& arg) {
    // The argument is bound to the statement's one "?", so names with accents or quotes need no
    // escaping.
    auto rows = db_.query(sql, {arg});
    // A name that no row has gives nothing as well, the same answer as a NULL column.
    if (!rows.next()) return std::nullopt;
    return rows.getText("v");
  }

  // Gives -1 when the query yields no value. No count(*) can be -1, so a query that fails cannot
  // pass for an expected 0.
  std::int64_t count(const std::string& sql, const base::SqlArgs& args = {}) {
    return db_.queryInt64(sql, args).value_or(-1);
  }

  // Declared before db_ and so destroyed after it: the connection goes away before the town whose
  // database path it was opened with.
  osmtest::Town town_;
  base::Database db_;
};

// --- Cities and towns ---------------------------------------------------------------------------

TEST_F(TownPlaces, CitiesAndTownsCarryAnEnglishNameEvenWithoutOneOfTheirOwn) {
  // One place for each case: a city with an English name, a town with only its local name, a town
  // with a translation that is not English, and a village. Their local names differ, since the
  // checks find each row by OBJECT_NAME.
  build(R"(
  <node id="1" lat="47.135" lon="9.515"><tag k="place" v="city"/><tag k="name" v="Wien"/>
    <tag k="name:en" v="Vienna"/></node>
  <node id="2" lat="47.140" lon="9.520"><tag k="place" v="town"/><tag k="name" v="Schaan"/></node>
  <node id="3" lat="47.145" lon="9.525"><tag k="place" v="town"/><tag k="name" v="Bozen"/>
    <tag k="name:it" v="Bolzano"/></node>
  <node id="4" lat="47.146" lon="9.512"><tag k="place" v="village"/><tag k="name" v="Planken"/></node>
)");
  // The expected columns of one place. An empty optional is itself an expectation: the column must
  // be NULL, not a copy of the local name.
  struct Case {
    const char* name;
    std::optional<std::string> english;
    std::optional<std::string> englishSearch;
    std::optional<std::string> italian;
  };
  // Bozen shows that the fallback looks at English alone: it has name:it but no name:en, so its
  // English name is "Bozen" while the Italian column holds "Bolzano".
  const Case cases[] = {
      {"Wien", "Vienna", "vienna", std::nullopt},
      {"Schaan", "Schaan", "schaan", std::nullopt},
      {"Bozen", "Bozen", "bozen", "Bolzano"},
      // A village is shown by its local name whatever the language.
      {"Planken", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The tail shared by the four queries. A column name cannot be bound as an argument, so it is
    // pasted in front; the place's name is bound.
    const std::string where = " from mm_object where OBJECT_NAME = ?";
    EXPECT_EQ(text("select OBJECT_NAME_EN as v" + where, c.name), c.english) << c.name;
    // The search column holds a folded form of the English name, "Vienna" as "vienna", and it has
    // to follow the fallback too: Schaan is found in English as "schaan".
    EXPECT_EQ(text("select SEARCHTEXTNORM_EN as v" + where, c.name), c.englishSearch) << c.name;
    EXPECT_EQ(text("select OBJECT_NAME_IT as v" + where, c.name), c.italian) << c.name;
    // No node carries name:de, so German stays NULL even for the city and the towns. Only English
    // is filled from the local name.
    EXPECT_EQ(text("select OBJECT_NAME_DE as v" + where, c.name), std::nullopt) << c.name;
  }
}

// --- Squares -----------------------------------------------------------------------------------

TEST_F(TownPlaces, ASquareIsAPlaceTaggedAsOneAndAStreetsAreaStaysItsStreet) {
  // Five names, each drawn in its own way. The two Marktgasse ways share no node: the area begins
  // 0.0002 degrees, about 22 m, north of the line, so they are one street by name and nearness
  // only. Ways 102, 104 and 105 have no tags; what they are is said by their relations. Way 106 is
  // left open at 47.151, north of the box, and relation 520 also names a way 107 that the XML does
  // not hold, as happens when an extract cuts a relation.
  build(R"(
  <node id="1" lat="47.135" lon="9.512"/><node id="2" lat="47.135" lon="9.516"/>
  <way id="100"><nd ref="1"/><nd ref="2"/><tag k="highway" v="pedestrian"/><tag k="name" v="Marktgasse"/></way>
  <node id="3" lat="47.1352" lon="9.512"/><node id="4" lat="47.1352" lon="9.516"/>
  <node id="5" lat="47.1356" lon="9.516"/><node id="6" lat="47.1356" lon="9.512"/>
  <way id="101"><nd ref="3"/><nd ref="4"/><nd ref="5"/><nd ref="6"/><nd ref="3"/>
    <tag k="highway" v="pedestrian"/><tag k="area" v="yes"/><tag k="name" v="Marktgasse"/></way>
  <node id="10" lat="47.140" lon="9.512"/><node id="11" lat="47.140" lon="9.514"/>
  <node id="12" lat="47.142" lon="9.514"/><node id="13" lat="47.142" lon="9.512"/>
  <way id="102"><nd ref="10"/><nd ref="11"/><nd ref="12"/><nd ref="13"/><nd ref="10"/></way>
  <relation id="500"><member type="way" ref="102" role="outer"/>
    <tag k="type" v="multipolygon"/><tag k="highway" v="pedestrian"/><tag k="area" v="yes"/>
    <tag k="name" v="Praça Nova"/></relation>
  <node id="20" lat="47.138" lon="9.520"/><node id="21" lat="47.138" lon="9.521"/>
  <node id="22" lat="47.139" lon="9.521"/><node id="23" lat="47.139" lon="9.520"/>
  <way id="103"><nd ref="20"/><nd ref="21"/><nd ref="22"/><nd ref="23"/><nd ref="20"/>
    <tag k="place" v="square"/><tag k="highway" v="pedestrian"/><tag k="area" v="yes"/>
    <tag k="name" v="Terreiro"/></way>
  <node id="30" lat="47.144" lon="9.520"/><node id="31" lat="47.144" lon="9.524"/>
  <node id="32" lat="47.148" lon="9.524"/><node id="33" lat="47.148" lon="9.520"/>
  <node id="34" lat="47.1445" lon="9.5205"/><node id="35" lat="47.1445" lon="9.5235"/>
  <node id="36" lat="47.1475" lon="9.5235"/><node id="37" lat="47.1475" lon="9.5205"/>
  <way id="104"><nd ref="30"/><nd ref="31"/><nd ref="32"/><nd ref="33"/><nd ref="30"/></way>
  <way id="105"><nd ref="34"/><nd ref="35"/><nd ref="36"/><nd ref="37"/><nd ref="34"/></way>
  <relation id="510"><member type="way" ref="104" role="outer"/><member type="way" ref="105" role="inner"/>
    <tag k="type" v="multipolygon"/><tag k="place" v="square"/><tag k="name" v="Rathausplatz"/></relation>
  <node id="40" lat="47.151" lon="9.526"/><node id="41" lat="47.149" lon="9.526"/>
  <node id="42" lat="47.149" lon="9.528"/><node id="43" lat="47.151" lon="9.528"/>
  <way id="106"><nd ref="40"/><nd ref="41"/><nd ref="42"/><nd ref="43"/></way>
  <relation id="520"><member type="way" ref="106" role="outer"/><member type="way" ref="107" role="outer"/>
    <tag k="type" v="multipolygon"/><tag k="place" v="square"/><tag k="name" v="Seeplatz"/></relation>
)");
  // How many rows of a name are expected as squares (type 1045) and how many as streets (types
  // 29000 to 29999).
  struct Case {
    const char* name;
    std::int64_t squares;
    std::int64_t streets;
  };
  const Case cases[] = {
      // A pedestrian street and its area: one street.
      {"Marktgasse", 0, 1},
      // A street's area drawn as a multipolygon, named as a square: a square.
      {"Praça Nova", 1, 0},
      // Tagged as a square and as a pedestrian area: a square.
      {"Terreiro", 1, 0},
      // A multipolygon square with a hole, and one cut by the box.
      {"Rathausplatz", 1, 0},
      {"Seeplatz", 1, 0},
  };
  // Both counts are exact and taken for each name, so a place listed twice, or once as a square
  // and once as a street, fails as surely as one not listed.
  for (const Case& c : cases) {
    EXPECT_EQ(count("select count(*) from mm_object where OBJECT_NAME = ? and obj_type = 1045",
                    {std::string(c.name)}),
              c.squares)
        << c.name;
    // "between" includes both ends, so 29000 and 29999 count as streets too.
    EXPECT_EQ(count("select count(*) from mm_object where OBJECT_NAME = ? and obj_type between "
                    "29000 and 29999",
                    {std::string(c.name)}),
              c.streets)
        << c.name;
  }
  // Placed on the square: outside its hole, and inside the box.
  auto rows = db_.query(
      "select OBJECT_NAME, LATITUDE, LONGITUDE from mm_object where obj_type = 1045 and "
      "OBJECT_NAME in ('Rathausplatz', 'Seeplatz') order by OBJECT_NAME");
  // The rows come sorted by name, so the first is Rathausplatz and the second Seeplatz. The ASSERT
  // stops the test before columns of a row that is not there are read.
  ASSERT_TRUE(rows.next());
  const double lat = rows.doubleValue("LATITUDE");
  const double lon = rows.doubleValue("LONGITUDE");
  // The outer ring of Rathausplatz, way 104.
  EXPECT_TRUE(lat > 47.144 && lat < 47.148 && lon > 9.520 && lon < 9.524) << lat << "," << lon;
  // The inner ring, way 105. The middle of the square, 47.146 and 9.522, lies in this hole, so a
  // position taken simply as the centre of the outline passes the check above and fails here.
  EXPECT_FALSE(lat > 47.1445 && lat < 47.1475 && lon > 9.5205 && lon < 9.5235) << lat << "," << lon;
  ASSERT_TRUE(rows.next());
  // Seeplatz spans 47.149 to 47.151 but the box ends at 47.150. The middle of the whole outline
  // would fall on that edge; the position has to come from the strip inside it, so the bounds are
  // strict.
  EXPECT_GT(rows.doubleValue("LATITUDE"), 47.149);
  EXPECT_LT(rows.doubleValue("LATITUDE"), 47.150);
  EXPECT_GT(rows.doubleValue("LONGITUDE"), 9.526);
  EXPECT_LT(rows.doubleValue("LONGITUDE"), 9.528);
}

// A square is known here either by its tag or by its name, in several languages. The ways are kept
// apart on the map and bear different names, so each count speaks for one rule. Marktplatz am Rand
// runs from 9.527 to 9.540, which puts its middle at 9.5335, outside the box. The Rathausplatz
// node lies 0.0001 degrees, about 11 m, from the road of that name.
TEST_F(TownPlaces, SquaresCutByTheBoxOrNamedAsSquaresAreListedAsSquares) {
  // The box ends at 9.530 in the east.
  build(R"(
  <node id="1" lat="47.1400" lon="9.5270"/><node id="2" lat="47.1400" lon="9.5400"/>
  <node id="3" lat="47.1420" lon="9.5400"/><node id="4" lat="47.1420" lon="9.5270"/>
  <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
    <tag k="place" v="square"/><tag k="name" v="Marktplatz am Rand"/></way>
  <node id="10" lat="47.1350" lon="9.5120"/><node id="11" lat="47.1350" lon="9.5130"/>
  <node id="12" lat="47.1360" lon="9.5130"/><node id="13" lat="47.1360" lon="9.5120"/>
  <way id="101"><nd ref="10"/><nd ref="11"/><nd ref="12"/><nd ref="13"/><nd ref="10"/>
    <tag k="highway" v="pedestrian"/><tag k="area" v="yes"/><tag k="name" v="Kauppatori"/></way>
  <node id="20" lat="47.1450" lon="9.5120"/><node id="21" lat="47.1450" lon="9.5130"/>
  <node id="22" lat="47.1460" lon="9.5130"/><node id="23" lat="47.1460" lon="9.5120"/>
  <way id="102"><nd ref="20"/><nd ref="21"/><nd ref="22"/><nd ref="23"/><nd ref="20"/>
    <tag k="area:highway" v="pedestrian"/><tag k="name" v="Trafalgar Square"/></way>
  <node id="30" lat="47.1380" lon="9.5150"/><node id="31" lat="47.1380" lon="9.5190"/>
  <way id="103"><nd ref="30"/><nd ref="31"/><tag k="highway" v="residential"/>
    <tag k="name" v="Praça da Ribeira"/></way>
  <node id="40" lat="47.1440" lon="9.5200"/><node id="41" lat="47.1440" lon="9.5240"/>
  <way id="104"><nd ref="40"/><nd ref="41"/><tag k="highway" v="living_street"/>
    <tag k="name" v="Rathausplatz"/></way>
  <node id="42" lat="47.1441" lon="9.5220"><tag k="place" v="square"/><tag k="name" v="Rathausplatz"/></node>
  <node id="50" lat="47.1320" lon="9.5150"/><node id="51" lat="47.1320" lon="9.5190"/>
  <way id="105"><nd ref="50"/><nd ref="51"/><tag k="highway" v="pedestrian"/>
    <tag k="name" v="Torggata"/></way>
)");
  // Here both counts can be 1: a road named as a square is expected as two rows of the same name,
  // one of each kind.
  struct Case {
    const char* name;
    std::int64_t squares;
    std::int64_t streets;
  };
  // Rathausplatz and Praça da Ribeira expect the same counts for different reasons. For the first
  // the square is the mapped node, and the road's name must not add a second; for the second the
  // road's name is the only source of the square.
  const Case cases[] = {
      // Tagged as a square, its middle beyond the box: kept.
      {"Marktplatz am Rand", 1, 0},
      // A pedestrian area, and an area of a pedestrian road, named as squares.
      {"Kauppatori", 1, 0},
      {"Trafalgar Square", 1, 0},
      // A road named as a square: a street with its addresses, and a square.
      {"Praça da Ribeira", 1, 1},
      // The road of a square that is mapped too: one square.
      {"Rathausplatz", 1, 1},
      // "Torg" only begins its word: a street.
      {"Torggata", 0, 1},
  };
  // The same pair of counts as in the test above, by name and by range of types.
  for (const Case& c : cases) {
    EXPECT_EQ(count("select count(*) from mm_object where OBJECT_NAME = ? and obj_type = 1045",
                    {std::string(c.name)}),
              c.squares)
        << c.name;
    EXPECT_EQ(count("select count(*) from mm_object where OBJECT_NAME = ? and obj_type between "
                    "29000 and 29999",
                    {std::string(c.name)}),
              c.streets)
        << c.name;
  }
  // No type is asked for, as the table above expects this name once, as a square.
  auto rows = db_.query(
      "select LATITUDE, LONGITUDE from mm_object where OBJECT_NAME = 'Marktplatz am Rand'");
  ASSERT_TRUE(rows.next());
  // The outline lies between 47.140 and 47.142, well inside the box from south to north; only its
  // east side is cut, so the longitude below is the telling check.
  EXPECT_GT(rows.doubleValue("LATITUDE"), 47.140);
  EXPECT_LT(rows.doubleValue("LATITUDE"), 47.142);
  EXPECT_GT(rows.doubleValue("LONGITUDE"), 9.527);
  EXPECT_LT(rows.doubleValue("LONGITUDE"), 9.530) << "inside the box";
}

// The places the rules for squares add are numbered after all the others:
// a town with them keeps the ids the same town lists without them (bookings,
// notes and lists name places by id).
TEST_F(TownPlaces, SquaresTheNewRulesAddLeaveTheOtherPlacesIdsAsTheyWere) {
  // `square` names the pedestrian area and the road; `cut` adds a square
  // whose middle lies beyond the box (east of 9.530), before the museum.
  const auto town = [](const std::string& area, const std::string& road, bool cut) {
    // The nodes are the same in both towns, also those of the square that only one of them draws.
    // The towns then differ in one way and two names, and a changed id can only come from these.
    std::string xml = R"(
  <node id="1" lat="47.1350" lon="9.5150"><tag k="amenity" v="cafe"/><tag k="name" v="Café"/></node>
  <node id="10" lat="47.1400" lon="9.5270"/><node id="11" lat="47.1400" lon="9.5400"/>
  <node id="12" lat="47.1420" lon="9.5400"/><node id="13" lat="47.1420" lon="9.5270"/>
  <node id="20" lat="47.1450" lon="9.5120"/><node id="21" lat="47.1450" lon="9.5130"/>
  <node id="22" lat="47.1460" lon="9.5130"/><node id="23" lat="47.1460" lon="9.5120"/>
  <node id="30" lat="47.1350" lon="9.5200"/><node id="31" lat="47.1350" lon="9.5210"/>
  <node id="32" lat="47.1360" lon="9.5210"/><node id="33" lat="47.1360" lon="9.5200"/>
  <node id="40" lat="47.1380" lon="9.5150"/><node id="41" lat="47.1380" lon="9.5190"/>
  <node id="50" lat="47.1320" lon="9.5150"/><node id="51" lat="47.1320" lon="9.5190"/>
)";
    // Written before the museum's way on purpose. If ids simply followed the order of the file,
    // this extra square would push the museum and the ways after it up by one.
    if (cut) {
      xml += R"(<way id="100"><nd ref="10"/><nd ref="11"/><nd ref="12"/><nd ref="13"/><nd ref="10"/>
    <tag k="place" v="square"/><tag k="name" v="Marktplatz am Rand"/></way>)";
    }
    // The raw strings stop and start again inside the attribute v="...", so the quotes around the
    // two inserted names belong to the XML. The names are not escaped.
    xml += R"(
  <way id="101"><nd ref="20"/><nd ref="21"/><nd ref="22"/><nd ref="23"/><nd ref="20"/>
    <tag k="tourism" v="museum"/><tag k="name" v="Museum"/></way>
  <way id="102"><nd ref="30"/><nd ref="31"/><nd ref="32"/><nd ref="33"/><nd ref="30"/>
    <tag k="highway" v="pedestrian"/><tag k="area" v="yes"/><tag k="name" v=")" +
           area + R"("/></way>
  <way id="103"><nd ref="40"/><nd ref="41"/><tag k="highway" v="residential"/>
    <tag k="name" v=")" +
           road + R"("/></way>
  <way id="104"><nd ref="50"/><nd ref="51"/><tag k="highway" v="residential"/>
    <tag k="name" v="Bahnhofstrasse"/></way>
)";
    return xml;
  };
  // What is compared of a place: its id, and its type to tell a square from a street of the same
  // name.
  struct Row {
    std::int64_t id;
    std::int64_t type;
  };
  // Groups the places by name. The value is a list because a name may occur twice, as Praça da
  // Ribeira does with its street and its square.
  const auto rows = [](base::Database& db) {
    std::map<std::string, std::vector<Row>> byName;
    auto r = db.query("select MM_OBJECT_ID, obj_type, OBJECT_NAME from mm_object");
    while (r.next()) {
      // A row with a NULL name is filed under the empty name rather than dropped, so its id still
      // counts when the highest one is sought.
      byName[r.getText("OBJECT_NAME").value_or("")].push_back(
          {r.int64Value("MM_OBJECT_ID"), r.int64Value("obj_type")});
    }
    return byName;
  };
  // The fixture holds one town only, so the town to compare with is built here by the same steps
  // as build().
  osmtest::Town plain;
  // "Kauppakatu" and "Rua da Ribeira" stand where the second town has "Kauppatori" and "Praça da
  // Ribeira": the same ways, but with names that do not speak of a square.
  osmtest::buildTown(placesTownXml(town("Kauppakatu", "Rua da Ribeira", false)), plain);
  ASSERT_TRUE(plain.status.ok()) << plain.status.error();
  base::Database plainDb;
  ASSERT_TRUE(plainDb.open(plain.mapDatabase(), base::OpenMode::ReadOnly));
  // Not const, nor is `after`: both are read below with operator[], which adds an empty list for a
  // name it does not find.
  auto before = rows(plainDb);
  build(town("Kauppatori", "Praça da Ribeira", true));
  auto after = rows(db_);

  // The café comes from a node, the museum from the way right after the cut square, and
  // Bahnhofstrasse from the way after the two renamed ones, so a shift at either spot would show.
  for (const char* name : {"Café", "Museum", "Bahnhofstrasse"}) {
    // The sizes are checked before [0] is used. A name that was not listed has an empty list here
    // and fails with its name.
    ASSERT_EQ(before[name].size(), 1u) << name;
    ASSERT_EQ(after[name].size(), 1u) << name;
    EXPECT_EQ(after[name][0].id, before[name][0].id) << name;
  }
  // The road named as a square keeps its street's id; its square comes last.
  ASSERT_EQ(after["Praça da Ribeira"].size(), 2u);
  // The highest id of the plain town. The squares added by the rules have to lie above it.
  std::int64_t last = 0;
  for (const auto& [name, list] : before) {
    for (const Row& row : list) last = std::max(last, row.id);
  }
  for (const Row& row : after["Praça da Ribeira"]) {
    if (row.type == 1045) {
      EXPECT_GT(row.id, last);
    } else {
      // The same way under its other name: renaming the road must not move its street to another
      // id. at(0) throws if the plain town has no such street, which the test framework reports as
      // a failure.
      EXPECT_EQ(row.id, before["Rua da Ribeira"].at(0).id);
    }
  }
  // One square from a tag with its middle beyond the box, one from a name. Both have to be
  // numbered after the plain town's last id, wherever their ways stand in the file.
  for (const char* square : {"Marktplatz am Rand", "Kauppatori"}) {
    ASSERT_EQ(after[square].size(), 1u) << square;
    EXPECT_EQ(after[square][0].type, 1045) << square;
    EXPECT_GT(after[square][0].id, last) << square;
  }
}

// --- Districts ---------------------------------------------------------------------------------

TEST_F(TownPlaces, APlaceTakesOneDistrictTheFinestNamedOne) {
  // The town (level 8) over the whole box; its old town in the west drawn
  // twice, as a district (level 9) and as a part of it with the same outline
  // (level 10); a suburb given as a point in the east.
  build(R"(
  <node id="1" lat="47.1305" lon="9.5105"/><node id="2" lat="47.1305" lon="9.5295"/>
  <node id="3" lat="47.1495" lon="9.5295"/><node id="4" lat="47.1495" lon="9.5105"/>
  <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
    <tag k="boundary" v="administrative"/><tag k="admin_level" v="8"/><tag k="name" v="Au"/></way>
  <node id="5" lat="47.131" lon="9.511"/><node id="6" lat="47.131" lon="9.519"/>
  <node id="7" lat="47.149" lon="9.519"/><node id="8" lat="47.149" lon="9.511"/>
  <way id="101"><nd ref="5"/><nd ref="6"/><nd ref="7"/><nd ref="8"/><nd ref="5"/>
    <tag k="boundary" v="administrative"/><tag k="admin_level" v="9"/><tag k="name" v="Altstadt"/></way>
  <way id="102"><nd ref="5"/><nd ref="6"/><nd ref="7"/><nd ref="8"/><nd ref="5"/>
    <tag k="boundary" v="administrative"/><tag k="admin_level" v="10"/>
    <tag k="name" v="Bezirksteil Altstadt"/></way>
  <node id="9" lat="47.140" lon="9.526"><tag k="place" v="suburb"/><tag k="name" v="Neudorf"/></node>
  <node id="10" lat="47.140" lon="9.515"><tag k="tourism" v="museum"/><tag k="name" v="Stadtmuseum"/></node>
  <node id="11" lat="47.141" lon="9.525"><tag k="amenity" v="cafe"/><tag k="name" v="Café Neudorf"/></node>
)");
  // The one column, BOUNDARY_ and the level, that should hold the district of a place.
  struct Case {
    const char* place;
    int level;
    const char* district;
  };
  // The museum, at 9.515, lies in both outlines of the old town (9.511 to 9.519), and the finer
  // level 10 wins over 9. The café, at 9.525, lies east of them; the suburb's point has no
  // admin_level, and its name is expected at level 9.
  const Case cases[] = {
      {"Stadtmuseum", 10, "Bezirksteil Altstadt"},
      {"Café Neudorf", 9, "Neudorf"},
  };
  for (const Case& c : cases) {
    // Takes the full boundary row, as the loop below reads nine of its columns by names it puts
    // together.
    auto rows = db_.query(
        "select b.* from mm_object o join orv_aggregated_boundaries b on o.BOUNDARY_ID = "
        "b.BOUNDARY_ID where o.OBJECT_NAME = ?",
        {std::string(c.place)});
    ASSERT_TRUE(rows.next()) << c.place;
    // Checks the empty columns as well as the filled one. The town "Au" also covers both places,
    // yet its level 8 has to be NULL: a place takes one district, not the chain above it.
    for (int level = 3; level <= 11; ++level) {
      const auto name = rows.getText("BOUNDARY_" + std::to_string(level));
      EXPECT_EQ(name, level == c.level ? std::optional<std::string>(c.district) : std::nullopt)
          << c.place << " level " << level;
    }
  }
}

// The point Cedofeita, at 9.517, lies inside the outline whose official name contains its own.
// Both stand for one district, and taking each by itself would give neighbouring places two names
// for it.
TEST_F(TownPlaces, ADistrictHasOneNameTheOneOfItsBoundary) {
  // The town (level 8) over the whole box; in the west a district's boundary
  // (level 9) by its official name, and inside it the district's point by
  // its common name. A café east of the boundary takes the nearest district.
  build(R"(
  <node id="1" lat="47.1305" lon="9.5105"/><node id="2" lat="47.1305" lon="9.5295"/>
  <node id="3" lat="47.1495" lon="9.5295"/><node id="4" lat="47.1495" lon="9.5105"/>
  <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
    <tag k="boundary" v="administrative"/><tag k="admin_level" v="8"/><tag k="name" v="Porto"/></way>
  <node id="5" lat="47.131" lon="9.511"/><node id="6" lat="47.131" lon="9.519"/>
  <node id="7" lat="47.149" lon="9.519"/><node id="8" lat="47.149" lon="9.511"/>
  <way id="101"><nd ref="5"/><nd ref="6"/><nd ref="7"/><nd ref="8"/><nd ref="5"/>
    <tag k="boundary" v="administrative"/><tag k="admin_level" v="9"/>
    <tag k="name" v="União das Freguesias de Cedofeita"/></way>
  <node id="9" lat="47.140" lon="9.517"><tag k="place" v="suburb"/><tag k="name" v="Cedofeita"/></node>
  <node id="10" lat="47.140" lon="9.515"><tag k="tourism" v="museum"/><tag k="name" v="Museu"/></node>
  <node id="11" lat="47.140" lon="9.522"><tag k="amenity" v="cafe"/><tag k="name" v="Café"/></node>
)");
  // Museu, at 9.515, is inside the outline, which ends at 9.519. Café, at 9.522, is outside: 0.003
  // degrees from the edge and 0.005 from the point. Both must arrive at the same name.
  for (const char* place : {"Museu", "Café"}) {
    auto rows = db_.query(
        "select b.* from mm_object o join orv_aggregated_boundaries b on o.BOUNDARY_ID = "
        "b.BOUNDARY_ID where o.OBJECT_NAME = ?",
        {std::string(place)});
    ASSERT_TRUE(rows.next()) << place;
    // The full official name is asked for, so the point's shorter "Cedofeita" in this column
    // fails.
    EXPECT_EQ(rows.getText("BOUNDARY_9"),
              std::optional<std::string>("União das Freguesias de Cedofeita"))
        << place;
  }
  // The district itself is still listed by its own name.
  EXPECT_EQ(count("select count(*) from mm_object where OBJECT_NAME = 'Cedofeita'"), 1);
}

}  // namespace
