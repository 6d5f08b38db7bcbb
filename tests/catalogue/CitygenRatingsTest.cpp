// citygen's featured ratings: a hand-written town's users and ratings in
// several languages become the map database's "user" and "recommendation"
// tables, with the columns of the Hub database's tables, so that the
// program's featured query finds only the interface language and English.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "citygen/CityDescription.h"
#include "citygen/FeaturedRatings.h"
#include "citygen/OsmCategories.h"
#include "citygen/OsmCityBuilder.h"
#include "citygen/OsmExtract.h"
#include "citygen/OsmStyle.h"
#include "citygen/PackageWriter.h"
#include "hub/ORVHubDatabaseSchema.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Font.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace {

// A town of two places rated by two featured users in English, German and
// Portuguese, one rating without author.
constexpr const char kRatedTown[] = R"({
  "mapId": 77, "name": "Rated Town", "country": "PT", "version": 44, "baseName": "ratedtown",
  "mapConfig": {
    "center": {"latitude": 41.15, "longitude": -8.61},
    "northWest": {"latitude": 41.2, "longitude": -8.7},
    "southEast": {"latitude": 41.1, "longitude": -8.5},
    "minZoom": 10, "maxZoom": 18
  },
  "featuredRatings": {
    "users": [
      {"hubId": 900001, "name": "Town editors", "picture": 3, "about": "We live here."},
      {"hubId": 5000000001, "name": "Ana"}
    ],
    "ratings": [
      {"hubId": 700001, "place": 2000000000123, "orvaneId": 123, "author": 900001,
       "language": "en", "message": "Grand hall", "rating": 4.5, "price": 2, "date": 1700000000},
      {"hubId": 700002, "place": 2000000000123, "author": 5000000001,
       "language": "de", "message": "Prächtiger Saal", "rating": 5, "date": 1700000100},
      {"hubId": 700003, "place": 2000000000456, "author": 900001,
       "language": "pt", "message": "Vista linda", "date": 1700000200},
      {"hubId": 700004, "place": 2000000000456, "language": "en", "date": 1700000300}
    ]
  }
})";

// "name type notnull default" of every column of a table, in order.
std::vector<std::string> citygenRatingsColumns(base::Database& db, const std::string& table) {
  std::vector<std::string> columns;
  auto rows = db.query("PRAGMA table_info(\"" + table + "\")");
  while (rows.next()) {
    columns.push_back(rows.textValue("name") + " " + rows.textValue("type") + " " +
                      std::to_string(rows.int64Value("notnull")) + " " +
                      rows.textValue("dflt_value"));
  }
  return columns;
}

// Parses the town text, writes its package below "maps" in the given directory and returns the
// path of the map database in it. It checks with EXPECT because the ASSERT macros need a function
// that returns void. A text that does not parse gives an empty path, while a failed write is
// recorded and the path is still returned.
std::string citygenRatingsWrite(const orvtest::TempDir& dir, const std::string& cityText) {
  citygen::Status status;
  const auto city = citygen::parseCityDescription(cityText, status);
  EXPECT_TRUE(city) << status.error();
  if (!city) return "";
  const std::string maps = dir.file("maps");
  status = citygen::PackageWriter::write(*city, maps);
  EXPECT_TRUE(status.ok()) << status.error();
  return base::files::join(maps, city->mapDatabaseFileName());
}

// Writes the rated town, then checks its two tables from three sides: the column definitions
// against a fresh Hub database, the user rows as a whole, and the recommendation rows through the
// featured query with several languages bound.
TEST(CitygenFeaturedRatings,
     TheTownsRatingsAreRowsOfTheHubsTablesAndTheFeaturedQueryTakesTwoLanguages) {
  orvtest::TempDir dir;
  const std::string path = citygenRatingsWrite(dir, kRatedTown);
  base::Database map;
  ASSERT_TRUE(map.open(path, base::OpenMode::ReadOnly)) << path;

  // The same columns as the Hub database's, after its column additions.
  base::Database hub;
  ASSERT_TRUE(hub.open(dir.file("hub.sqlite")));
  ORVHubDatabaseSchema::runStartupBatch(hub);
  // The lists are compared element by element, so the order of the columns matters as much as
  // their type, NOT NULL flag and default.
  EXPECT_EQ(citygenRatingsColumns(map, "user"), citygenRatingsColumns(hub, "User"));
  EXPECT_EQ(citygenRatingsColumns(map, "recommendation"),
            citygenRatingsColumns(hub, "Recommendation"));

  std::vector<std::string> users;
  // Sorting by Hub id fixes the row order, so the expected list does not depend on how the rows
  // were inserted.
  auto userRows = map.query("SELECT * from user order by user_hub_id");
  while (userRows.next()) {
    users.push_back(std::to_string(userRows.int64Value("user_id")) + " " +
                    std::to_string(userRows.int64Value("user_hub_id")) + " " +
                    userRows.textValue("u_name") + " " +
                    std::to_string(userRows.int64Value("standardPicture")) + " " +
                    std::to_string(userRows.int64Value("persistState")) + " " +
                    std::to_string(userRows.int64Value("temporary")));
  }
  // Ana's id 5000000001 is above 4294967295 and would be damaged anywhere on the way that keeps 32
  // bits. She has no "picture" in the JSON and her row holds 255, while the editors keep their 3.
  EXPECT_EQ(users, (std::vector<std::string>{"900001 900001 Town editors 3 0 0",
                                             "5000000001 5000000001 Ana 255 0 0"}));

  // The program's featured query, the interface language bound: German.
  const auto featured = [&](const std::string& language) {
    // Runs the query with the language bound to its one parameter. English needs no binding,
    // because the SQL names 'en' itself.
    std::vector<std::string> out;
    auto rows = map.query(
        "SELECT * from recommendation where (languageDetected=? or languageDetected='en') "
        "order by hub_id",
        {language});
    while (rows.next()) {
      // One line per row: Hub id, place, author, language, message, rating and persistState. A
      // NULL author or rating becomes "-". A mapobj_id that is not NULL would add a suffix that no
      // expected line has, so the comparisons also show that this column stays NULL, even for
      // 700001 with its "orvaneId" 123.
      out.push_back(std::to_string(rows.int64Value("hub_id")) + " " +
                    std::to_string(rows.int64Value("r_uniqueid")) + " " +
                    (rows.isNull("author_id") ? std::string("-")
                                              : std::to_string(rows.int64Value("author_id"))) +
                    " " + rows.textValue("languageDetected") + " " + rows.textValue("message") +
                    " " + (rows.isNull("rating") ? std::string("-") : rows.textValue("rating")) +
                    " " + std::to_string(rows.int64Value("persistState")) +
                    (rows.isNull("mapobj_id") ? "" : " has a local place id"));
    }
    return out;
  };
  // The Portuguese 700003 is filtered out. The rating 5 of the JSON reads back as "5.0", so it is
  // held as a floating-point value. Rating 700004 has no message, hence the two spaces between
  // "en" and "-".
  EXPECT_EQ(featured("de"),
            (std::vector<std::string>{"700001 2000000000123 900001 en Grand hall 4.5 0",
                                      "700002 2000000000123 5000000001 de Prächtiger Saal 5.0 0",
                                      "700004 2000000000456 - en  - 0"}));
  EXPECT_EQ(featured("pt").size(), 3u);
  // Ordered by Hub id the Portuguese result is 700001, 700003, 700004, so index 1 is the one row
  // that is not English.
  EXPECT_EQ(featured("pt")[1], "700003 2000000000456 900001 pt Vista linda - 0");
  EXPECT_EQ(featured("fr").size(), 2u) << "English only";
}

// The first half writes the same town without its ratings block. The second feeds the ratings
// parser broken inputs and checks that the message points to the list and index at fault.
TEST(CitygenFeaturedRatings, ACityWithoutThemHasNoRatingTablesAndBadInputIsRefusedByPlace) {
  orvtest::TempDir dir;
  std::string plain = kRatedTown;
  // Cuts the text from the comma before "featuredRatings" to the end and closes the outer object
  // again. The search string must match the line break and the indent in kRatedTown. If it were
  // not found, the whole text would stay and the added brace would make it invalid JSON.
  plain = plain.substr(0, plain.find(",\n  \"featuredRatings\"")) + "\n}";
  const std::string path = citygenRatingsWrite(dir, plain);
  base::Database map;
  ASSERT_TRUE(map.open(path, base::OpenMode::ReadOnly)) << path;
  EXPECT_FALSE(map.tableExists("recommendation"));
  EXPECT_FALSE(map.tableExists("user"));

  // Each input is the ratings object itself, without the town around it. The index in a message
  // counts from 0, so the second user with Hub id 9 is reported as users[1].
  const struct {
    const char* input;
    const char* error;
  } cases[] = {
      {R"({"ratings": [{"hubId": 1, "place": 2, "language": "en", "date": 0, "author": 9}]})",
       "featuredRatings.ratings[0]: the author 9 is not one of the users"},
      {R"({"users": [{"hubId": 9, "name": "A"}, {"hubId": 9, "name": "B"}], "ratings": []})",
       "featuredRatings.users[1]: the Hub id 9 comes twice"},
      {R"({"ratings": [{"hubId": 1, "place": 2, "date": 0}]})",
       "featuredRatings.ratings[0]: \"language\""},
      {R"({"ratings": [{"hubId": 1, "place": 0, "language": "en", "date": 0}]})",
       "featuredRatings.ratings[0]: \"place\" must be positive"},
      {R"({"ratings": [{"hubId": 1, "place": 2, "language": "en", "date": 0, "rating": "good"}]})",
       "featuredRatings.ratings[0]: \"rating\""},
      {R"({"users": []})", "\"ratings\" must be an array"},
  };
  for (const auto& c : cases) {
    citygen::Status status;
    EXPECT_FALSE(citygen::parseFeaturedRatings(c.input, status)) << c.input;
    // Only a part of the message is compared, which leaves the wording around it free to change.
    EXPECT_NE(status.error().find(c.error), std::string::npos) << c.input << "\n" << status.error();
  }
}

// Takes the other way into a package: an OSM extract goes through OsmCityBuilder, and the ratings
// are parsed on their own and handed to the builder.
TEST(CitygenFeaturedRatings, AnImportedCityCarriesTheRatingsOfItsRatingsFileBesideItsPlaces) {
  orvtest::TempDir dir;
  const std::string source = ORV_SOURCE_DIR;
  // The font table, the categories and the style are the real files of the source tree, reached
  // through ORV_SOURCE_DIR instead of the working directory.
  gfx::Font::setFontTablePath(source + "/resources/fonts.json");
  const std::string extractPath = dir.file("town.osm");
  ASSERT_TRUE(
      base::files::writeFileAtomically(extractPath, R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="hand">
  <bounds minlat="41.140" minlon="-8.620" maxlat="41.150" maxlon="-8.600"/>
  <node id="1" lat="41.1450" lon="-8.6100">
    <tag k="tourism" v="museum"/><tag k="name" v="Museu"/>
  </node>
</osm>
)"));
  // One status serves all the steps below, so it has to be checked after each of them, before the
  // next one overwrites it.
  citygen::Status status;
  citygen::osm::Extract extract;
  status = citygen::osm::readExtract(extractPath, extract);
  ASSERT_TRUE(status.ok()) << status.error();
  const auto categories =
      citygen::OsmCategories::load(source + "/data/osm/categories.json", status);
  ASSERT_TRUE(categories) << status.error();
  const auto style = citygen::OsmStyle::load(source + "/data/osm/style.json", status);
  ASSERT_TRUE(style) << status.error();
  const auto featured = citygen::parseFeaturedRatings(
      R"({"users": [{"hubId": 4, "name": "Eva"}], "ratings": [
          {"hubId": 8, "place": 31, "author": 4, "language": "de", "date": 5},
          {"hubId": 9, "place": 31, "language": "en", "date": 6}]})",
      status);
  ASSERT_TRUE(featured) << status.error();

  citygen::OsmCityIdentity city;
  city.mapId = 78;
  city.name = "Museumstown";
  city.country = "PT";
  city.baseName = "museumstown";
  citygen::OsmCityBuilder builder(*categories, *style);
  // The builder receives a pointer into featured, which therefore stays in scope until build() has
  // returned. The call comes before build() so that the ratings are part of the written file.
  builder.setFeaturedRatings(&*featured);
  status = builder.build(extract, city, dir.file("maps"));
  ASSERT_TRUE(status.ok()) << status.error();

  base::Database map;
  ASSERT_TRUE(map.open(dir.file("maps/museumstown.orvdb"), base::OpenMode::ReadOnly));
  EXPECT_TRUE(map.tableExists("mm_object"));
  EXPECT_EQ(map.queryInt64("select count(*) from user"), 1);
  // The inner select puts the rows in order before they are joined. Without ifnull the missing
  // author of rating 9 would make its whole "id:author" text NULL, and group_concat skips NULL
  // values, so the row would vanish from the result.
  EXPECT_EQ(map.queryText("select group_concat(hub_id || ':' || ifnull(author_id, '-'), ' ') "
                          "from (select * from recommendation order by hub_id)"),
            std::optional<std::string>("8:4 9:-"));
}

}  // namespace
