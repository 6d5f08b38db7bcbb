// Which places a small hand-written town lists and by which names: cities
// and towns, squares, the districts of a place.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integration/OsmTownSupport.h"
#include "platform/base/Database.h"

namespace {

std::string placesTownXml(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
         "<osm version=\"0.6\" generator=\"hand\">\n"
         R"(<bounds minlat="47.130" minlon="9.510" maxlat="47.150" maxlon="9.530"/>)"
         "\n" +
         body + "</osm>\n";
}

class TownPlaces : public ::testing::Test {
 protected:
  void build(const std::string& body) {
    osmtest::buildTown(placesTownXml(body), town_);
    ASSERT_TRUE(town_.status.ok()) << town_.status.error();
    ASSERT_TRUE(db_.open(town_.mapDatabase(), base::OpenMode::ReadOnly));
  }

  // The first column, named "v", of the first row; nothing when it is NULL.
  std::optional<std::string> text(const std::string& sql, const std::string& arg) {
    auto rows = db_.query(sql, {arg});
    if (!rows.next()) return std::nullopt;
    return rows.getText("v");
  }

  std::int64_t count(const std::string& sql, const base::SqlArgs& args = {}) {
    return db_.queryInt64(sql, args).value_or(-1);
  }

  osmtest::Town town_;
  base::Database db_;
};

// --- Cities and towns ---------------------------------------------------------------------------

TEST_F(TownPlaces, CitiesAndTownsCarryAnEnglishNameEvenWithoutOneOfTheirOwn) {
  build(R"(
  <node id="1" lat="47.135" lon="9.515"><tag k="place" v="city"/><tag k="name" v="Wien"/>
    <tag k="name:en" v="Vienna"/></node>
  <node id="2" lat="47.140" lon="9.520"><tag k="place" v="town"/><tag k="name" v="Schaan"/></node>
  <node id="3" lat="47.145" lon="9.525"><tag k="place" v="town"/><tag k="name" v="Bozen"/>
    <tag k="name:it" v="Bolzano"/></node>
  <node id="4" lat="47.146" lon="9.512"><tag k="place" v="village"/><tag k="name" v="Planken"/></node>
)");
  struct Case {
    const char* name;
    std::optional<std::string> english;
    std::optional<std::string> englishSearch;
    std::optional<std::string> italian;
  };
  const Case cases[] = {
      {"Wien", "Vienna", "vienna", std::nullopt},
      {"Schaan", "Schaan", "schaan", std::nullopt},
      {"Bozen", "Bozen", "bozen", "Bolzano"},
      // A village is shown by its local name whatever the language.
      {"Planken", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string where = " from mm_object where OBJECT_NAME = ?";
    EXPECT_EQ(text("select OBJECT_NAME_EN as v" + where, c.name), c.english) << c.name;
    EXPECT_EQ(text("select SEARCHTEXTNORM_EN as v" + where, c.name), c.englishSearch) << c.name;
    EXPECT_EQ(text("select OBJECT_NAME_IT as v" + where, c.name), c.italian) << c.name;
    EXPECT_EQ(text("select OBJECT_NAME_DE as v" + where, c.name), std::nullopt) << c.name;
  }
}

}  // namespace
