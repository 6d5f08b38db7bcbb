// What citygen's city importer adds to the place tables from beyond the
// extract's geometry: Wikipedia rows from tags and from the Wikipedia list,
// the booking partner's hotel data with its ties to main places, and the
// metro tables from stations and routes.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/download/ORVArchiveUnpacker.h"
#include "citygen/OsmCategories.h"
#include "citygen/OsmCityBuilder.h"
#include "citygen/OsmExtract.h"
#include "citygen/OsmHotelTable.h"
#include "citygen/OsmStyle.h"
#include "citygen/OsmWikipediaList.h"
#include "integration/OsmTownSupport.h"
#include "placedetail/ORVWikiArticleTOCXMLReader.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Font.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace {

// Imports a small hand-written town with a Wikipedia list and a hotel table, then checks the place
// rows, article archives, hotel ties and metro tables that come out. The suite setup writes the
// extract to a temporary directory, parses the two JSON texts and runs the city builder once,
// keeping the result in a shared static object. The fixture then opens the finished main database
// read-only for a test and attaches the add-on database to it. The tests compare databases,
// archives and import report with the input texts, so one changed input can alter expected values
// in several tests. Two further tests need no package: they feed broken JSON to the parsers and
// load the data files of the source tree.
const std::string kSourceDir = ORV_SOURCE_DIR;

// A square with a town hall, a museum, restaurants and cafés, four hotels and
// places whose Wikipedia tags take every form.
constexpr const char* kSquare = R"osm(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="hand">
  <bounds minlat="47.000" minlon="9.000" maxlat="47.010" maxlon="9.020"/>
  <node id="1" lat="47.0050" lon="9.0100">
    <tag k="place" v="town"/><tag k="name" v="Marktdorf"/><tag k="wikipedia" v="de:Marktdorf"/>
  </node>
  <node id="2" lat="47.0052" lon="9.0102">
    <tag k="tourism" v="museum"/><tag k="name" v="Heimatmuseum"/>
    <tag k="wikipedia:en" v="Local Museum (Marktdorf)"/><tag k="wikipedia:fr" v="fr:Musée local"/>
  </node>
  <node id="3" lat="47.0054" lon="9.0104">
    <tag k="historic" v="castle"/><tag k="name" v="Burg"/><tag k="wikipedia" v="pt:Castelo"/>
  </node>
  <node id="4" lat="47.0056" lon="9.0106">
    <tag k="historic" v="monument"/><tag k="name" v="Denkmal"/><tag k="wikipedia" v="Denkmal"/>
  </node>
  <node id="5" lat="47.0058" lon="9.0108"><tag k="amenity" v="cafe"/><tag k="name" v="Café Ohne"/></node>
  <node id="10" lat="47.0060" lon="9.0120">
    <tag k="amenity" v="restaurant"/><tag k="name" v="Zum Löwen"/>
  </node>
  <node id="11" lat="47.00601" lon="9.01201">
    <tag k="tourism" v="hotel"/><tag k="name" v="Hotel Löwen"/>
  </node>
  <node id="12" lat="47.0040" lon="9.0080">
    <tag k="amenity" v="cafe"/><tag k="name" v="Café Rose"/>
  </node>
  <node id="13" lat="47.00401" lon="9.00801">
    <tag k="tourism" v="guest_house"/><tag k="name" v="Pension Rose"/>
  </node>
  <node id="14" lat="47.0030" lon="9.0150">
    <tag k="tourism" v="hotel"/><tag k="name" v="Hotel Ohne Nachbarn"/>
  </node>
  <node id="15" lat="47.0020" lon="9.0160">
    <tag k="tourism" v="hotel"/><tag k="name" v="Hotel Ohne Daten"/>
  </node>
  <node id="30" lat="47.0050" lon="9.0050">
    <tag k="railway" v="station"/><tag k="station" v="subway"/><tag k="name" v="Marktplatz"/>
  </node>
  <node id="31" lat="47.0080" lon="9.0050">
    <tag k="railway" v="station"/><tag k="station" v="light_rail"/><tag k="name" v="Bahnhof"/>
  </node>
  <node id="32" lat="47.0020" lon="9.0020">
    <tag k="public_transport" v="station"/><tag k="subway" v="yes"/><tag k="name" v="Ohne Linie"/>
  </node>
  <node id="33" lat="47.00505" lon="9.00505">
    <tag k="public_transport" v="stop_position"/><tag k="name" v="Marktplatz"/>
  </node>
  <node id="34" lat="47.0081" lon="9.0051">
    <tag k="public_transport" v="stop_position"/><tag k="name" v="bahnhof"/>
  </node>
  <node id="35" lat="47.0090" lon="9.0190">
    <tag k="public_transport" v="stop_position"/><tag k="name" v="Marktplatz"/>
  </node>
  <node id="36" lat="47.0050" lon="9.0050">
    <tag k="railway" v="tram_stop"/><tag k="name" v="Marktplatz"/>
  </node>
  <relation id="600"><member type="node" ref="33" role="stop"/><member type="node" ref="34" role="stop"/>
    <tag k="type" v="route"/><tag k="route" v="subway"/><tag k="ref" v="U1"/>
    <tag k="name" v="U1: West =&gt; Ost"/></relation>
  <relation id="601"><member type="node" ref="34" role="stop"/><member type="node" ref="33" role="stop"/>
    <tag k="type" v="route"/><tag k="route" v="subway"/><tag k="ref" v="U1"/>
    <tag k="name" v="U1: Ost =&gt; West"/></relation>
  <relation id="602"><member type="relation" ref="600" role=""/><member type="relation" ref="601" role=""/>
    <tag k="type" v="route_master"/><tag k="route_master" v="subway"/><tag k="ref" v="U1"/>
    <tag k="name" v="U1 West &lt;=&gt; Ost"/></relation>
  <relation id="603"><member type="node" ref="30" role=""/>
    <tag k="type" v="route"/><tag k="route" v="light_rail"/><tag k="ref" v="S2"/>
    <tag k="name" v="S2"/></relation>
  <relation id="604"><member type="node" ref="35" role="stop"/>
    <tag k="type" v="route"/><tag k="route" v="subway"/><tag k="ref" v="U3"/>
    <tag k="name" v="U3"/></relation>
  <relation id="605"><member type="node" ref="36" role="stop"/>
    <tag k="type" v="route"/><tag k="route" v="tram"/><tag k="ref" v="T1"/>
    <tag k="name" v="Tram 1"/></relation>
  <relation id="606"><member type="relation" ref="999" role=""/>
    <tag k="type" v="route_master"/><tag k="route_master" v="subway"/><tag k="name" v="U9"/></relation>
</osm>
)osm";

// The three groups lead to different scores in the tests below: "city" to 7, "top" to 6 and
// "articles" to 2. Several entries are odd on purpose: "heimatmuseum" differs in case from the
// node's name, "Schloss" has no place in the extract, and "Der  Bau" has two spaces, which the
// page's anchor and label treat differently. "Anderswo" is another city, whose entry must leave no
// trace in this package, not even in the report's unmatched list.
constexpr const char* kWikipedia = R"json({"cities": {"Marktdorf": {
  "city": {"place": "Marktdorf", "type": 20100, "titles": {"de": "Marktdorf (Stadt)"},
           "abstracts": {"de": "Eine kleine Stadt."}},
  "top": [{"place": "heimatmuseum", "titles": {"de": "Heimatmuseum Marktdorf"},
           "abstracts": {"en": "A museum.", "de": "Ein Museum."},
           "sections": {"de": [{"title": "Geschichte", "text": "Seit 1901 & mehr."},
                               {"title": "Der  Bau", "level": 2, "text": "Ein <altes> Haus."},
                               {"title": "Sammlung", "text": "Bilder."}]},
           "infobox": {"de": [["Gegründet", "1901"]]}},
          {"place": "Schloss"}],
  "articles": [{"place": "Café Ohne", "abstracts": {"it": "Un caffè."}}]},
  "Anderswo": {"city": {"place": "Anderswo"}}}})json";

// One entry for each outcome: a hotel that overlaps a place, one that replaces a place, one
// without a tie, one whose name is not in the extract, and one whose tie names an unknown place.
constexpr const char* kHotels = R"({"cities": {"Marktdorf": [
  {"hotel": "Hotel Löwen", "priceMin": 80, "priceMax": 120, "currency": "EUR",
   "reviewsScore": 8.5, "reviewsNumber": 99, "url": "ch/loewen.html", "overlaps": "Zum Löwen"},
  {"hotel": "Pension Rose", "priceMin": 50, "url": "ch/rose.html", "replaces": "Café Rose"},
  {"hotel": "Hotel Ohne Nachbarn", "reviewsScore": 6.1, "url": "ch/ohne.html"},
  {"hotel": "Hotel Fehlt", "priceMin": 10},
  {"hotel": "Hotel Ohne Daten", "overlaps": "Gibt Es Nicht"}]}})";

using osmtest::categories;

// The square's package with the list and the table, built once.
class SquarePackage : public ::testing::Test {
 protected:
  // What the suite's tests share. The directory holds the databases and archives that the tests
  // read, so it has to live as long as they run.
  struct Built {
    orvtest::TempDir dir;
    citygen::OsmImportReport report;
    citygen::Status status;
  };

  // A step that fails returns early and leaves its error in the shared status, where SetUp finds
  // it and fails the test with that text instead of querying a package that was not built.
  static void SetUpTestSuite() {
    gfx::Font::setFontTablePath(kSourceDir + "/resources/fonts.json");
    // Assigned before the first step that can fail, because SetUp dereferences the pointer.
    built_ = new Built();
    Built& b = *built_;
    const std::string extractPath = b.dir.file("square.osm");
    ASSERT_TRUE(base::files::writeFileAtomically(extractPath, kSquare));
    citygen::osm::Extract extract;
    b.status = citygen::osm::readExtract(extractPath, extract);
    if (!b.status.ok()) return;
    const auto style = citygen::OsmStyle::load(kSourceDir + "/data/osm/style.json", b.status);
    if (!style) return;
    const auto wikipedia = citygen::OsmWikipediaList::parse(kWikipedia, b.status);
    if (!wikipedia) return;
    const auto hotels = citygen::OsmHotelTable::parse(kHotels, b.status);
    if (!hotels) return;
    citygen::OsmCityIdentity city;
    // The id becomes part of the archive names, as in "wikipedia_5_en.zip".
    city.mapId = 5;
    // The same name heads this city's entry in both JSON texts, so the three have to change
    // together.
    city.name = "Marktdorf";
    city.country = "CH";
    // The database files take their names from this: "marktdorf.orvdb" and "marktdorf.orvdbAddon".
    city.baseName = "marktdorf";
    citygen::OsmCityBuilder builder(categories(), *style);
    // The builder is handed pointers to locals of this function. They are declared before the
    // builder and so outlive it and its build call.
    builder.setWikipediaList(&*wikipedia);
    builder.setHotelTable(&*hotels);
    b.status = builder.build(extract, city, b.dir.file("maps"), &b.report);
  }
  // Deleting the shared object ends the life of its temporary directory too. Each test's database
  // connection is a member of its fixture object and is gone by then.
  static void TearDownTestSuite() {
    delete built_;
    built_ = nullptr;
  }

  // A fatal failure here keeps the test body from running. Every test gets a connection of its
  // own, read-only for the main database, with the add-on tables reached under the prefix
  // "addondb".
  void SetUp() override {
    ASSERT_TRUE(built_->status.ok()) << built_->status.error();
    ASSERT_TRUE(db_.open(built_->dir.file("maps/marktdorf.orvdb"), base::OpenMode::ReadOnly));
    ASSERT_TRUE(db_.attach(built_->dir.file("maps/marktdorf.orvdbAddon"), "addondb"));
  }

  // Gives the id of the first row with this name, or -1 when there is none, so a missing place
  // shows up as a mismatch in the comparison that uses it. SQL cannot bind a table name as a
  // parameter, so the table is joined into the text while the object name is bound.
  std::int64_t idOf(const std::string& name, const char* table = "main.mm_object") {
    return db_
        .queryInt64(std::string("select mm_object_id from ") + table + " where object_name = ?",
                    {name})
        .value_or(-1);
  }

  // Static because the suite's setup and teardown run without a fixture object; null before the
  // one and after the other.
  static inline Built* built_ = nullptr;
  base::Database db_;
};

TEST_F(SquarePackage, WikipediaRowsComeFromTagsAndTheList) {
  // A language whose column is null gets no key in the maps. Comparing a whole map therefore also
  // proves that the remaining languages are empty.
  struct Row {
    std::int64_t score;
    std::map<std::string, std::string> titles;
    std::map<std::string, std::string> abstracts;
  };
  std::map<std::string, Row> rows;
  // The inner join drops article rows whose id has no object in the main table, so such a row
  // would show only as a difference from the report's count at the end.
  auto result = db_.query(
      "select o.object_name, w.* from wikipedia w join mm_object o on "
      "o.mm_object_id = w.orvane_id");
  while (result.next()) {
    // Rows are gathered by place name, so two rows for one place would fall together here; the
    // report's article count guards against that.
    Row& row = rows[result.textValue("object_name")];
    row.score = result.int64Value("score");
    for (const char* lang : {"en", "de", "fr", "it", "es"}) {
      if (auto t = result.getText(std::string("title_") + lang)) row.titles[lang] = *t;
      if (auto a = result.getText(std::string("abstract_") + lang)) row.abstracts[lang] = *a;
    }
  }
  ASSERT_EQ(rows.size(), 5u) << "the tagged places and the list's café";
  EXPECT_EQ(rows["Marktdorf"].score, 7);
  // The node's tag says "de:Marktdorf" and the list says "Marktdorf (Stadt)": the list's title
  // wins.
  EXPECT_EQ(rows["Marktdorf"].titles,
            (std::map<std::string, std::string>{{"de", "Marktdorf (Stadt)"}}));
  EXPECT_EQ(rows["Marktdorf"].abstracts.at("de"), "Eine kleine Stadt.");
  // Titles from "wikipedia:xx" (with and without the language repeated),
  // the list's title for German, its name matched without regard to case.
  EXPECT_EQ(rows["Heimatmuseum"].score, 6);
  EXPECT_EQ(rows["Heimatmuseum"].titles,
            (std::map<std::string, std::string>{{"en", "Local Museum (Marktdorf)"},
                                                {"de", "Heimatmuseum Marktdorf"},
                                                {"fr", "Musée local"}}));
  // The English and the German abstract. The French title came from a tag, which brings no
  // abstract with it.
  EXPECT_EQ(rows["Heimatmuseum"].abstracts.size(), 2u);
  // A tag of another language, or without one, gives a row without titles.
  EXPECT_EQ(rows["Burg"].score, 2);
  EXPECT_TRUE(rows["Burg"].titles.empty());
  EXPECT_EQ(rows["Denkmal"].score, 2);
  EXPECT_TRUE(rows["Denkmal"].titles.empty());
  // This café has no Wikipedia tag at all; its row comes from the list's "articles" group alone,
  // with an abstract but no title.
  EXPECT_EQ(rows["Café Ohne"].score, 2);
  EXPECT_EQ(rows["Café Ohne"].abstracts, (std::map<std::string, std::string>{{"it", "Un caffè."}}));
  EXPECT_EQ(built_->report.articles, 5u);
}

// An article page per place with a title, an abstract and an article score
// in a language, in that language's archive, unpacked as the article
// service unpacks it and read by the article reader.
TEST_F(SquarePackage, ArticleSetsHoldAPagePerArticleInItsLanguage) {
  const std::string maps = built_->dir.file("maps");
  // A language needs a place with both a title and an abstract. French has a title without an
  // abstract and Italian an abstract without a title, so neither gets an archive. The order
  // matters in this comparison: English comes before German.
  EXPECT_EQ(built_->report.articleSets,
            (std::vector<std::string>{maps + "/wikipedia_5_en.zip", maps + "/wikipedia_5_de.zip"}))
      << "no title and abstract in French, Italian or Spanish together";
  // One English page, for the museum, and two German ones, for the town and the museum.
  EXPECT_EQ(built_->report.articlePages, 3u);
  const std::string articles = built_->dir.file("articles");
  for (const char* set : {"wikipedia_5_en", "wikipedia_5_de"}) {
    ORVArchiveUnpacker unpacker;
    // Searching backwards from position 0 can match at the start only, so this is a prefix test.
    // An entry outside the set's own folder is refused, which ties the archive layout to the
    // "wikipedia_5_" name.
    unpacker.setEntryRule([](const std::string& path, bool) {
      return path.rfind("wikipedia_5_", 0) == 0 ? ORVArchiveUnpacker::EntryVerdict::Install
                                                : ORVArchiveUnpacker::EntryVerdict::Refuse;
    });
    ASSERT_TRUE(unpacker.unzipOpenFile(maps + "/" + set + ".zip"));
    // Both archives unpack into the same directory; they stay apart because their entries carry
    // the set's folder name.
    ASSERT_TRUE(unpacker.unzipFileToOverWriteSkipBackupFlag(articles, true, false)) << set;
    unpacker.unzipCloseFile();
  }
  // The file name is the title with its space turned into an underscore and the parentheses kept.
  EXPECT_EQ(base::files::listDirectory(articles + "/wikipedia_5_en"),
            (std::vector<std::string>{"Local_Museum_(Marktdorf).html"}));
  auto german = base::files::listDirectory(articles + "/wikipedia_5_de");
  // Sorted so that the comparison does not depend on the order in which the directory is listed.
  std::sort(german.begin(), german.end());
  EXPECT_EQ(german,
            (std::vector<std::string>{"Heimatmuseum_Marktdorf.html", "Marktdorf_(Stadt).html"}));

  // Keeps what the reader reports so that it can be checked after the parse. The parameters hide
  // the members of the same name, hence the explicit "this".
  struct Reader : ORVWikiArticleTOCXMLReaderDelegate {
    void finishedTOCParsing(std::vector<ORVTOCObject> toc) override { this->toc = toc; }
    void finishedWikipediaInfoboxParsing(std::string infobox) override { this->infobox = infobox; }
    std::vector<ORVTOCObject> toc;
    std::string infobox;
  };
  // The test holds a shared pointer of its own, so the collected results remain readable whatever
  // the reader does with its delegate.
  auto read = std::make_shared<Reader>();
  ORVWikiArticleTOCXMLReader reader;
  reader.setDelegate(read);
  const std::string museum = articles + "/wikipedia_5_de/Heimatmuseum_Marktdorf.html";
  reader.parseXMLFromURL(museum);
  // Fatal, because the checks below index the three entries directly.
  ASSERT_EQ(read->toc.size(), 3u) << "the sections; See also is left out";
  EXPECT_EQ(read->toc[0].tocLabel, "Geschichte");
  EXPECT_EQ(read->toc[1].tocLevel, 2u);
  // The anchor keeps both spaces of "Der  Bau" as two underscores, while the label on the next
  // line has them collapsed into one. The anchor has to equal the heading's id in the page,
  // checked further down, or the contents entry leads nowhere.
  EXPECT_EQ(read->toc[1].tocUri, "#Der__Bau");
  EXPECT_EQ(read->toc[1].tocLabel, "Der Bau");
  EXPECT_EQ(read->toc[2].tocNumber, 2u);
  // The list's pair ["Gegründet", "1901"] becomes one table row, the first part as its heading
  // cell and the second as its value.
  EXPECT_NE(read->infobox.find("<th scope=\"row\">Gegründet</th><td>1901</td>"), std::string::npos);
  // An unreadable file gives an empty page here, and the searches below then fail as ordinary
  // expectations.
  const std::string page = base::files::readFile(museum).value_or("");
  // Text from the list is escaped: "<altes>" must appear as words and not turn into markup.
  EXPECT_NE(page.find("Ein &lt;altes&gt; Haus."), std::string::npos);
  // The section has level 2 in the list and is written as h3, one step below its level.
  EXPECT_NE(page.find("<h3 id=\"Der__Bau\">"), std::string::npos);
  EXPECT_NE(page.find("href=\"myapp://infobox\""), std::string::npos);
  EXPECT_NE(page.find("<a href=\"Marktdorf_(Stadt).html\">Marktdorf (Stadt)</a>"),
            std::string::npos)
      << "See also links the other page of the set";
}

TEST_F(SquarePackage, HotelsTakeThePartnersDataAndTheirTies) {
  const std::int64_t restaurant = idOf("Zum Löwen");
  const std::int64_t cafe = idOf("Café Rose");
  // An empty optional has two meanings here. For the id it means that the id is not checked; for
  // the overlap, the price and the URL it means that the column must be null.
  struct Expected {
    const char* hotel;
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> overlap;
    bool replaces;
    std::optional<std::int64_t> priceMin;
    std::optional<std::string> url;
  };
  // "Hotel Ohne Daten" is in the hotel table, but its "overlaps" names a place that does not
  // exist. The hotel stays in the package without a tie, a price or a URL.
  const std::vector<Expected> cases = {
      {"Hotel Löwen", std::nullopt, restaurant, false, 80, "ch/loewen.html"},
      {"Pension Rose", cafe, std::nullopt, true, 50, "ch/rose.html"},
      {"Hotel Ohne Nachbarn", std::nullopt, std::nullopt, false, std::nullopt, "ch/ohne.html"},
      {"Hotel Ohne Daten", std::nullopt, std::nullopt, false, std::nullopt, std::nullopt},
  };
  for (const Expected& e : cases) {
    auto row = db_.query("select * from addondb.MM_OBJECT where object_name = ?", {e.hotel});
    ASSERT_TRUE(row.next()) << e.hotel;
    if (e.id) {
      EXPECT_EQ(row.int64Value("MM_OBJECT_ID"), *e.id) << e.hotel;
    }
    EXPECT_EQ(row.getInt64("OVERLAP_ID"), e.overlap) << e.hotel;
    // A nonzero value marks a hotel that took over the id of the place it replaces; here that is
    // "Pension Rose" alone.
    EXPECT_EQ(row.int64Value("ORIG_ID_BEFORE_MATCH") != 0, e.replaces) << e.hotel;
    EXPECT_EQ(row.getInt64("PRICE_MIN"), e.priceMin) << e.hotel;
    EXPECT_EQ(row.getText("URL"), e.url) << e.hotel;
  }
  auto loewen = db_.query("select * from addondb.MM_OBJECT where object_name = 'Hotel Löwen'");
  ASSERT_TRUE(loewen.next());
  EXPECT_EQ(loewen.getInt64("PRICE_MAX"), 120);
  EXPECT_EQ(loewen.getText("CURRENCY"), "EUR");
  EXPECT_EQ(loewen.getDouble("REVIEWS_SCORE"), 8.5);
  EXPECT_EQ(loewen.getInt64("REVIEWS_NUMBER"), 99);
  // The replacing hotel keeps its own id as the id before the match, and its
  // drawn feature follows it to the new id.
  const auto own = db_.queryInt64(
      "select ORIG_ID_BEFORE_MATCH from addondb.MM_OBJECT where object_name = 'Pension Rose'");
  // Checked first because the value is dereferenced below.
  ASSERT_TRUE(own);
  EXPECT_NE(*own, cafe);
  // The count of one under the café's id and of zero under the hotel's former id show that the
  // drawn feature was moved and not copied.
  EXPECT_EQ(db_.queryInt64("select count(*) from addondb.renderer where orvane_id = ?", {cafe}), 1);
  EXPECT_EQ(db_.queryInt64("select count(*) from addondb.renderer where orvane_id = ?", {*own}), 0);
  // Five entries less "Hotel Fehlt". "Hotel Ohne Daten" counts, since the hotel itself was found
  // and only its tie failed.
  EXPECT_EQ(built_->report.hotelData, 4u);
  // The comparison includes the order: the hotel table's messages in the order of its entries,
  // then those of the Wikipedia list.
  EXPECT_EQ(built_->report.unmatched,
            (std::vector<std::string>{
                "hotel table: no hotel \"Hotel Fehlt\"",
                "hotel table: \"Hotel Ohne Daten\" finds no place \"Gibt Es Nicht\"",
                "Wikipedia list: no place \"Schloss\""}));
}

TEST_F(SquarePackage, MetroStationsWithTheLinesThatStopThere) {
  std::map<std::string, std::int64_t> stationIds;
  auto stations = db_.query(
      "select s.*, o.object_name, o.latitude, o.longitude from "
      "metro_station s join mm_object o on o.mm_object_id = s.MM_OBJECT_ID");
  while (stations.next()) {
    const std::string name = stations.textValue("name");
    stationIds[name] = stations.int64Value("station_id");
    // The join goes by id, so equal names show that a station row points at the object of its own
    // station.
    EXPECT_EQ(stations.textValue("object_name"), name);
    // The normalized name is in lower case without spaces: "Ohne Linie" becomes "ohnelinie".
    EXPECT_EQ(stations.textValue("namenormalized"), name == "Ohne Linie" ? "ohnelinie"
                                                    : name == "Bahnhof"  ? "bahnhof"
                                                                         : "marktplatz");
    // The x coordinate is the longitude and the y coordinate the latitude, the reverse of the
    // order in which the extract gives them.
    EXPECT_DOUBLE_EQ(stations.doubleValue("mapx"), stations.doubleValue("longitude")) << name;
    EXPECT_DOUBLE_EQ(stations.doubleValue("mapy"), stations.doubleValue("latitude")) << name;
  }
  // Nodes 30, 31 and 32. The stop positions and the tram stop also named "Marktplatz" make no
  // stations of their own. Since the map is keyed by name, a duplicate would not show here but in
  // the report's count below.
  EXPECT_EQ(stationIds.size(), 3u);

  std::map<std::string, std::vector<std::string>> lines;
  // The inner joins leave out a line without a station, which is why the lines are also counted on
  // their own below. Sorting by station name fixes the order of the lists compared, so it says
  // nothing about the order of stops along a line.
  auto rows = db_.query(
      "select l.name, l.namesorting, l.namenormalized, l.logo, s.name as station from metro_line l "
      "join metro_line_station ls on ls.line_id = l.line_id join metro_station s on s.station_id "
      "= ls.station_id order by l.name, s.name");
  while (rows.next()) {
    lines[rows.textValue("name")].push_back(rows.textValue("station"));
    EXPECT_TRUE(rows.isNull("logo"));
    // The sorting name is the "ref" tag "U1", whereas the normalized name comes from the full name
    // and keeps its "<=>".
    if (rows.textValue("name") == "U1 West <=> Ost") {
      EXPECT_EQ(rows.textValue("namesorting"), "U1");
      EXPECT_EQ(rows.textValue("namenormalized"), "u1west<=>ost");
    }
  }
  // The route master makes one line of both directions; a route without one
  // is a line of its own (its stop being the station itself); a line whose
  // only stop of the name is 1 km away and a tram serve none.
  EXPECT_EQ(lines, (std::map<std::string, std::vector<std::string>>{
                       {"S2", {"Marktplatz"}}, {"U1 West <=> Ost", {"Bahnhof", "Marktplatz"}}}));
  // U1 and S2. U3 stops only at the far "Marktplatz", the member of U9 is not in the extract and
  // T1 is a tram, so none of them may leave even an empty line row.
  EXPECT_EQ(db_.queryInt64("select count(*) from metro_line"), 2);
  EXPECT_EQ(built_->report.stations, 3u);
  EXPECT_EQ(built_->report.lines, 2u);
}

// A parser must refuse the text and also say where the mistake is, so each case pairs a broken
// text with a fragment that its error has to contain.
TEST(OsmPlaceData, TablesRefuseMistakesWithTheirPlace) {
  // Paths in the messages count list entries from zero: the first entry of "top" without a place
  // is reported at "cities.A.top[0]". Portuguese is refused as a language for titles and for
  // sections, even when the section list is empty. Text that is not JSON at all ends in the same
  // complaint about "cities" as an object lacking that key.
  const std::vector<std::pair<std::string, std::string>> wikipedia = {
      {R"({"towns": {}})", "\"cities\""},
      {R"({"cities": {"A": []}})", "cities.A must be an object"},
      {R"({"cities": {"A": {"top": [{"titles": {}}]}}})", "cities.A.top[0]: \"place\""},
      {R"({"cities": {"A": {"city": {"place": "A", "titles": {"pt": "A"}}}}})", "\"pt\""},
      {R"({"cities": {"A": {"articles": [{"place": "B", "abstracts": {"en": 3}}]}}})",
       "abstracts.en"},
      {R"({"cities": {"A": {"top": {"place": "B"}}}})", "\"top\" must be a list"},
      {R"({"cities": {"A": {"top": [{"place": "B", "infobox": {"en": [["x"]]}}]}}})", "a row is"},
      {R"({"cities": {"A": {"top": [{"place": "B", "sections": {"en": [{"title": "T"}]}}]}}})",
       "\"text\""},
      {R"({"cities": {"A": {"top": [{"place": "B", "sections": {"en": [{"title": "T", "text": "x",
          "level": 4}]}}]}}})",
       "level is 1, 2 or 3"},
      {R"({"cities": {"A": {"top": [{"place": "B", "sections": {"pt": []}}]}}})", "\"pt\""},
      {"not json", "\"cities\""},
  };
  for (const auto& [text, expected] : wikipedia) {
    // A fresh status for each case, so that an error left by an earlier one cannot satisfy the
    // search.
    citygen::Status status;
    EXPECT_FALSE(citygen::OsmWikipediaList::parse(text, status)) << text;
    EXPECT_NE(status.error().find(expected), std::string::npos) << status.error();
  }
  // A price must be a whole number, so 1.5 is refused; a review score of 11 lies outside 0 to 10;
  // and a hotel may either overlap a place or replace one, but not both.
  const std::vector<std::pair<std::string, std::string>> hotels = {
      {R"({"cities": {"A": {}}})", "list of hotels"},
      {R"({"cities": {"A": [{"priceMin": 1}]}})", "cities.A[0]: \"hotel\""},
      {R"({"cities": {"A": [{"hotel": "H", "priceMin": 1.5}]}})", "\"priceMin\""},
      {R"({"cities": {"A": [{"hotel": "H", "reviewsScore": 11}]}})", "between 0 and 10"},
      {R"({"cities": {"A": [{"hotel": "H", "overlaps": "X", "replaces": "Y"}]}})", "not both"},
  };
  for (const auto& [text, expected] : hotels) {
    citygen::Status status;
    EXPECT_FALSE(citygen::OsmHotelTable::parse(text, status)) << text;
    EXPECT_NE(status.error().find(expected), std::string::npos) << status.error();
  }
}

// Runs the parsers on the real data files, so a mistake made while editing those files fails here
// with the parser's own message.
TEST(OsmPlaceData, TheCitiesListAndTableLoad) {
  citygen::Status status;
  const auto wikipedia =
      citygen::OsmWikipediaList::load(kSourceDir + "/data/osm/wikipedia.json", status);
  ASSERT_TRUE(wikipedia) << status.error();
  // Fatal, because taking the front of an empty list on the next line would be undefined.
  ASSERT_FALSE(wikipedia->entries("Porto").empty());
  // The city's own article has to come first among its entries, recognised by its score.
  EXPECT_EQ(wikipedia->entries("Porto").front().score,
            citygen::OsmWikipediaList::kCityArticleScore);
  // A city the list does not know yields an empty list of entries and no error.
  EXPECT_TRUE(wikipedia->entries("Nowhere").empty());
  const auto hotels = citygen::OsmHotelTable::load(kSourceDir + "/data/osm/hotels.json", status);
  ASSERT_TRUE(hotels) << status.error();
  EXPECT_FALSE(hotels->entries("Porto").empty());
}

}  // namespace
