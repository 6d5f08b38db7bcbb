/*
 * Checks how public places and hotels derive their names, scores, Wikipedia availability,
 * addresses, equality and article files. The first tests build places from plain values and a map
 * record without files, so they isolate the rules applied at construction. The town tests then
 * read rows of an imported town and count SQL statements to show when details are loaded and when
 * they are kept. Content language and address position are set before a place is made, because its
 * texts depend on them. A last test covers search highlights that are made on first read.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVMap.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVHotelAvailabilityRow.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVWikiArticle.h"
#include "places/PlaceServiceFakes.h"
#include "places/PlacesTestTown.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"

namespace {

using Values = ORVPublicMapObject::Values;

// A map record with names and no files: what construction reads of a map.
std::shared_ptr<ORVMap> namedMap() {
  // The id 17 returns in the article folder name wikipedia_17_en. The plain names are expected in
  // English and the localized ones in German, so the two sets must differ for the tests to tell
  // them apart.
  auto map = std::make_shared<ORVMap>();
  map->setMapId(17);
  map->setName(std::string("Vienna"));
  map->setCountry(std::string("Austria"));
  map->setName_localized(std::string("Wien"));
  map->setCountryNameLocalized(std::string("Österreich"));
  return map;
}

// --- Construction and Wikipedia availability -------------------------------------

class PublicPlaceTest : public placestest::PlacesTest {};

// For the content language, a code of 1 means no article, 2 an abstract only and 3 an abstract
// with its page; 0 means not known. Without a positive abstract value the code stays 1 whatever
// the page value, as with German page 3 and abstract 0. English gets 1 when another language is
// current, while the remaining languages stay at 0.
TEST_F(PublicPlaceTest, AvailabilityAndScoreFollowTheRowInTheContentLanguage) {
  struct Case {
    const char* language;
    std::int64_t page;
    std::int64_t abstract;
    std::array<std::int32_t, 5> codes;  // en, de, fr, it, es
    double score;
  };
  // The score is the page value plus 0.1 for this type, and the abstract does not change it. So
  // page 3 gives 3.1 with abstract 5 and also with abstract 0, although the codes differ.
  const std::vector<Case> cases = {
      {"en", 1, 5, {2, 0, 0, 0, 0}, 1.1}, {"en", 0, 0, {1, 0, 0, 0, 0}, 0.1},
      {"en", 3, 5, {3, 0, 0, 0, 0}, 3.1}, {"en", 2, -1, {1, 0, 0, 0, 0}, 2.1},
      {"de", 3, 5, {1, 3, 0, 0, 0}, 3.1}, {"de", 1, 5, {1, 2, 0, 0, 0}, 1.1},
      {"de", 3, 0, {1, 1, 0, 0, 0}, 3.1}, {"es", 7, 9, {1, 0, 0, 0, 3}, 7.1},
  };
  const auto map = namedMap();
  for (const Case& c : cases) {
    // The language has to be set before the place is built, since the row's page and abstract
    // values are credited to the language current at that moment.
    setLanguage(c.language);
    Values values;
    values.typeId = 1011;
    values.objectName = "Stadtmuseum";
    values.mmObjectId = 8;
    values.wikipediaPage = c.page;
    values.wikiAbstract = c.abstract;
    const auto place = ORVPublicMapObject::withValues(values, *map);
    // A fatal check, because the lines below dereference the place.
    ASSERT_TRUE(place) << c.language;
    const std::string label = std::string(c.language) + " page " + std::to_string(c.page) +
                              " abstract " + std::to_string(c.abstract);
    EXPECT_EQ(place->wikiAvailabilityEn(), c.codes[0]) << label;
    EXPECT_EQ(place->wikiAvailabilityDe(), c.codes[1]) << label;
    EXPECT_EQ(place->wikiAvailabilityFr(), c.codes[2]) << label;
    EXPECT_EQ(place->wikiAvailabilityIt(), c.codes[3]) << label;
    EXPECT_EQ(place->wikiAvailabilityEs(), c.codes[4]) << label;
    EXPECT_DOUBLE_EQ(place->score(), c.score) << label;
    // Index of the current language in the codes array. Only de and es are mapped and anything
    // else falls back to en, so a case in fr or it needs this line extended first.
    const int own = std::string(c.language) == "de" ? 1 : std::string(c.language) == "es" ? 4 : 0;
    EXPECT_EQ(place->hasWikipediaAbstract(), c.codes[own] > 1) << label;
    EXPECT_EQ(place->hasWikipediaPage(), c.codes[own] > 2) << label;
  }
}

TEST_F(PublicPlaceTest, CityAndCountryTextsComeFromTheMap) {
  const auto map = namedMap();
  Values values;
  values.objectName = "Stephansdom";
  for (const char* language : {"en", "de"}) {
    setLanguage(language);
    const auto place = ORVPublicMapObject::withValues(values, *map);
    // The global text keeps the map's own names in both languages; only the localized one switches
    // to Wien, Österreich.
    EXPECT_EQ(place->locationDescriptionGlobal(), "Vienna, Austria") << language;
    EXPECT_EQ(place->locationDescriptionGlobalLocalized(),
              std::string(language) == "de" ? "Wien, Österreich" : "Vienna, Austria");
  }
  // A map without a country gives its name alone, not "Vienna, (null)".
  auto bare = std::make_shared<ORVMap>();
  bare->setName(std::string("Vienna"));
  EXPECT_EQ(ORVPublicMapObject::withValues(values, *bare)->locationDescriptionGlobal(), "Vienna");
}

// A localized name that differs from the local one is written as the translation with the local
// name in brackets, as in Wien-Museum (Wien Museum). Cities show a single name without brackets.
TEST_F(PublicPlaceTest, NamesInTheContentLanguageAndTitleNamedPlaces) {
  struct Case {
    const char* language;
    std::int64_t type;
    bool loadLocalized;
    bool exists;
    std::optional<std::string> name;
    std::optional<std::string> nameLocalized;
    double score;
  };
  // French has no title among the values below, so the French city row shows the fallback to Wien.
  // In the other rows German is used even without loadLocalized, whereas English needs the flag.
  // The score is 2.0 for the city and 2.1 for type 1011, both from page value 2.
  const std::vector<Case> cases = {
      // A city (type 20100) is named by its title in the content language,
      // else by its local name.
      {"en", 20100, false, true, "Vienna", "Vienna", 2.0},
      {"de", 20100, false, true, "Wien", "Wien", 2.0},
      {"fr", 20100, false, true, "Wien", "Wien", 2.0},
      // Other places keep their local name; English only when localized.
      {"en", 1011, false, true, "Wien Museum", "Wien Museum", 2.1},
      {"en", 1011, true, true, "Wien Museum", "Vienna Museum (Wien Museum)", 2.1},
      {"de", 1011, false, true, "Wien Museum", "Wien-Museum (Wien Museum)", 2.1},
  };
  const auto map = namedMap();
  for (const Case& c : cases) {
    setLanguage(c.language);
    Values values;
    values.typeId = c.type;
    values.objectName = c.type == 20100 ? "Wien" : "Wien Museum";
    values.nameEn = c.type == 20100 ? "Vienna" : "Vienna Museum";
    values.nameDe = c.type == 20100 ? "Wien" : "Wien-Museum";
    values.wikipediaPage = 2;
    values.loadLocalized = c.loadLocalized;
    const auto place = ORVPublicMapObject::withValues(values, *map);
    const std::string label = std::string(c.language) + " type " + std::to_string(c.type);
    ASSERT_EQ(place != nullptr, c.exists) << label;
    if (!place) continue;
    EXPECT_EQ(place->name(), c.name) << label;
    EXPECT_EQ(place->nameLocalized(), c.nameLocalized) << label;
    EXPECT_DOUBLE_EQ(place->score(), c.score) << label;
    // The English name is left empty on a place built in German, even though the values carry one.
    if (std::string(c.language) == "de") {
      EXPECT_FALSE(place->nameEN()) << label;
    }
  }
}

TEST_F(PublicPlaceTest, AddressLineByAddressPosition) {
  struct Case {
    std::optional<std::string> number;
    std::optional<std::string> street;
    std::int64_t position;
    std::optional<std::string> address;
  };
  // Position 0 puts the street first, while -1, 1 and 2 all put the number first. A number without
  // a street gives no address at all, and an empty number counts as a missing one, so no stray
  // space is left behind the street.
  const std::vector<Case> cases = {
      {"12", "Hauptstraße", 2, "12 Hauptstraße"},
      {"12", "Hauptstraße", 1, "12 Hauptstraße"},
      {"12", "Hauptstraße", -1, "12 Hauptstraße"},
      {"12", "Hauptstraße", 0, "Hauptstraße 12"},
      {"12", std::nullopt, 2, std::nullopt},
      {"12", std::nullopt, 0, std::nullopt},
      {std::nullopt, "Hauptstraße", 2, "Hauptstraße"},
      {std::nullopt, "Hauptstraße", 0, "Hauptstraße"},
      {"", "Hauptstraße", 0, "Hauptstraße"},
      {std::nullopt, std::nullopt, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ORVPublicMapObject::addressFromHouseNumberStreetAddressPosition(c.number, c.street,
                                                                              c.position),
              c.address)
        << c.number.value_or("-") << " / " << c.street.value_or("-") << " / " << c.position;
  }
}

// --- Equality --------------------------------------------------------------------------

std::shared_ptr<ORVPublicMapObject> mapPlace(std::optional<std::int64_t> orvaneId,
                                             std::optional<std::int64_t> uniqueId = {}) {
  // The orvane id marks a place of the map database and the unique id one of an index map. Leaving
  // one unset lets a case choose which kind of place it compares.
  auto place = std::make_shared<ORVPublicMapObject>();
  place->setOrvaneId(orvaneId);
  place->setUniqueId(uniqueId);
  return place;
}

std::shared_ptr<ORVAddonPublicMapObject> hotel(std::optional<std::int64_t> orvaneId,
                                               std::optional<std::int64_t> uniqueId,
                                               std::optional<std::int64_t> overlapped) {
  auto place = std::make_shared<ORVAddonPublicMapObject>();
  place->setOrvaneId(orvaneId);
  place->setUniqueId(uniqueId);
  // The overlapped id names the place a hotel coincides with. It can be the orvane id of a
  // map-database place or the unique id of an index place, as the cases below use both.
  place->setOverlappedID(overlapped);
  return place;
}

TEST(PublicPlaceEquality, HoldsBothWaysAcrossOverlapsAndIds) {
  struct Case {
    const char* what;
    std::shared_ptr<ORVPublicMapObject> a;
    std::shared_ptr<ORVPublicMapObject> b;
    bool equal;
  };
  // Ids are compared only with ids of the same kind, so orvane id 77 and unique id 77 do not
  // match. One agreeing kind is enough: unique ids 5 and 6 do not separate two places that share
  // orvane id 77. An overlap counts as a match too, so hotel 100 with overlapped id 77 equals
  // place 77. Two missing ids never count as agreement.
  const std::vector<Case> cases = {
      {"same orvane id", mapPlace(77), mapPlace(77), true},
      {"other orvane id", mapPlace(77), mapPlace(78), false},
      {"same unique id", mapPlace(std::nullopt, 5), mapPlace(std::nullopt, 5), true},
      {"unique ids differ, orvane ids agree", mapPlace(77, 5), mapPlace(77, 6), true},
      {"map-database place and index place", mapPlace(77), mapPlace(std::nullopt, 77), false},
      {"hotel overlapping the place", mapPlace(77), hotel(100, std::nullopt, 77), true},
      {"hotel overlapping another place", mapPlace(77), hotel(100, std::nullopt, 78), false},
      {"hotel without overlap", mapPlace(77), hotel(100, std::nullopt, std::nullopt), false},
      {"index hotel overlapping an index place", mapPlace(std::nullopt, 5), hotel({}, 9, 5), true},
      {"place without ids", mapPlace(std::nullopt), mapPlace(std::nullopt), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a->isEqual(*c.b), c.equal) << c.what;
    // Only the hotel knows about the overlap, so the plain place has to give the same answer when
    // it is the one asked. Otherwise the result of a search in a list would depend on the order of
    // the operands.
    EXPECT_EQ(c.b->isEqual(*c.a), c.equal) << c.what << " (reversed)";
    // A place equals itself even without ids, which comparing ids alone would deny.
    EXPECT_TRUE(c.a->isEqual(*c.a)) << c.what;
  }
  // A hotel hashes like the place it overlaps.
  EXPECT_EQ(hotel(100, std::nullopt, 77)->hash(), mapPlace(77)->hash());
  // A plain place with the same ids is not a public place.
  auto plain = std::make_shared<ORVMapObject>();
  plain->setOrvaneId(77);
  EXPECT_FALSE(mapPlace(77)->isEqual(*plain));
}

// --- Hotels ----------------------------------------------------------------------------

TEST(HotelReviews, VerdictBandsAreExclusiveAtTheirBounds) {
  // Each band includes its upper bound and starts just above the one before: 4 is still Poor and
  // 4.01 is Disappointing. Zero and negative scores give no verdict.
  const std::vector<std::pair<double, std::optional<std::string>>> cases = {
      {0, std::nullopt},  {-1, std::nullopt},      {0.1, "Poor"},        {3.9, "Poor"},
      {4, "Poor"},        {4.01, "Disappointing"}, {5, "Disappointing"}, {5.01, "Passable"},
      {5.5, "Passable"},  {5.51, "Okay"},          {6, "Okay"},          {6.01, "Pleasant"},
      {7, "Pleasant"},    {7.01, "Good"},          {8, "Good"},          {8.01, "Very Good"},
      {8.5, "Very Good"}, {8.51, "Fabulous"},      {9, "Fabulous"},      {9.01, "Superb"},
      {9.5, "Superb"},    {9.51, "Exceptional"},   {10, "Exceptional"},
  };
  for (const auto& [score, verdict] : cases) {
    // The local variable hides the helper function of the same name for the rest of the block.
    ORVAddonPublicMapObject hotel;
    // Marks the details as already loaded, so the score set next is read as it stands. This hotel
    // belongs to no map it could load from.
    hotel.setDownloadeddetaildata(true);
    hotel.setReviewsScore(score);
    EXPECT_EQ(hotel.reviewsLocalizedDescription(), verdict) << score;
  }
}

class AvailabilityRow : public ORVHotelAvailabilityRow {
 public:
  std::optional<double> priceFrom() const override { return 71; }
  std::optional<double> priceTo() const override { return 95; }
  std::optional<std::string> picUrlLarge() const override { return "https://img.example/1.jpg"; }
  std::optional<std::string> currency() const override { return currency_; }
  std::optional<std::string> currency_;
};

TEST(HotelAvailability, ARowWithoutCurrencyTakesTheStoredOne) {
  for (const std::optional<std::string>& rowCurrency :
       {std::optional<std::string>("CHF"), std::optional<std::string>()}) {
    ORVAddonPublicMapObject hotel;
    hotel.setDownloadeddetaildata(true);
    // The stored currency has to be in place before the row is merged, since it is the fallback. A
    // row with CHF ends in CHF, and one without a currency ends in EUR.
    hotel.setPriceCurrency(std::string("EUR"));
    AvailabilityRow row;
    row.currency_ = rowCurrency;
    hotel.extendWithBookingData(row);
    EXPECT_TRUE(hotel.partnerDataLoaded());
    EXPECT_EQ(hotel.bookingPriceFrom(), 71);
    EXPECT_EQ(hotel.bookingPriceTo(), 95);
    EXPECT_EQ(hotel.picUrlLarge(), "https://img.example/1.jpg");
    EXPECT_EQ(hotel.bookingPriceCurrency(), rowCurrency.value_or("EUR"));
  }
}

// --- Offline articles ----------------------------------------------------------------------

TEST_F(PublicPlaceTest, ArticleFilesStayInsideTheMapsArticleSet) {
  const auto map = namedMap();
  // The folder name is built from the map id and the content language. The test sets no language
  // itself and relies on the fixture starting in English.
  const std::string articleSet = base::files::join(ORVMap::wikiDirectoryPath(), "wikipedia_17_en");
  // Each space becomes one underscore, so two spaces give two. The ending .html is added before
  // the path is resolved, which turns the title .. into the ordinary file name ...html. A slash
  // stays a folder separator, and a/../b resolves to b inside the set. Titles that resolve outside
  // the folder, even into the article set of map 18, and absolute paths give no article.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Old Town Hall", articleSet + "/Old_Town_Hall.html"},
      {"Café  Central", articleSet + "/Café__Central.html"},
      {"AC/DC", articleSet + "/AC/DC.html"},
      {"a/../b", articleSet + "/b.html"},
      {"..", articleSet + "/...html"},
      {"../wikipedia_18_en/x", std::nullopt},
      {"../../../etc/passwd", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"a/../../b", std::nullopt},
  };
  for (const auto& [title, path] : cases) {
    auto place = std::make_shared<ORVPublicMapObject>();
    place->setOrvaneId(1);
    place->setWikiAvailabilityEn(ORVPublicMapObject::kWikiAbstractAndPage);
    place->setDownloadeddetaildata(true);
    place->setWikipediaTitle(title);
    const auto article = place->getWikiArticleForMap(map.get());
    ASSERT_EQ(article != nullptr, path.has_value()) << title;
    // A title without a path has passed the check above by giving no article, and there is nothing
    // more to read from it.
    if (!article) continue;
    EXPECT_EQ(article->uri(), path) << title;
    EXPECT_EQ(article->name(), title);
    // Compares pointers, so the article has to lead back to this very place and not to an equal
    // one.
    EXPECT_EQ(article->mapEntry(), place);
    EXPECT_EQ(article->sortOrder(), 0);
  }
}

TEST_F(PublicPlaceTest, OnlyAPlaceWithAnArticlePageAndAMapHasAnArticle) {
  const auto map = namedMap();
  // Code 2 has an abstract but no page, so it gives no article either. With code 3, a missing map
  // or a missing title is still enough to give none.
  for (const std::int32_t code : {1, 2, 3}) {
    auto place = std::make_shared<ORVPublicMapObject>();
    place->setWikiAvailabilityEn(code);
    place->setDownloadeddetaildata(true);
    place->setWikipediaTitle(std::string("Stephansdom"));
    EXPECT_EQ(place->getWikiArticleForMap(map.get()) != nullptr, code == 3) << code;
    EXPECT_FALSE(place->getWikiArticleForMap(nullptr));
  }
  auto untitled = std::make_shared<ORVPublicMapObject>();
  untitled->setWikiAvailabilityEn(3);
  untitled->setDownloadeddetaildata(true);
  EXPECT_FALSE(untitled->getWikiArticleForMap(map.get()));
  EXPECT_FALSE(std::make_shared<ORVMapObject>()->getWikiArticleForMap(map.get()));
}

// --- Places of an imported town ----------------------------------------------------------------

class TownPlaceTest : public placestest::TownTest {
 protected:
  // The base fixture comes first because installing the town needs it. A failed assertion here
  // makes GoogleTest skip the test body, so the tests can use the map and its database without
  // checking them again.
  void SetUp() override {
    TownTest::SetUp();
    fakes_ = std::make_unique<placestest::InstalledFakes>();
    map_ = installTown();
    ASSERT_TRUE(map_);
    ASSERT_TRUE(map_->mapDB());
  }
  // This also runs when SetUp has failed, and resetting an empty pointer does nothing. The test's
  // hold on the map is given up before the base fixture tears down.
  void TearDown() override {
    fakes_.reset();
    map_.reset();
    TownTest::TearDown();
  }
  // Every call reads the row again and builds a new place. Changes to the language or address
  // position therefore show in the next call, and details loaded by one place are not shared with
  // another.
  std::shared_ptr<ORVPublicMapObject> place(const std::string& name) {
    auto row = placeRow(placeId(name));
    return ORVPublicMapObject::fromResultSet(row, *map_, false);
  }
  // Both lookups need the add-on flag: the first finds the id in the add-on table and the second
  // selects the row there.
  std::shared_ptr<ORVAddonPublicMapObject> hotelNamed(const std::string& name) {
    auto row = placeRow(placeId(name, true), true);
    return ORVAddonPublicMapObject::fromResultSet(row, *map_, false);
  }

  std::unique_ptr<placestest::InstalledFakes> fakes_;
  std::shared_ptr<ORVMap> map_;
};

TEST_F(TownPlaceTest, APlaceOfTheMapDatabaseLoadsItsDetailsAndArticle) {
  for (const char* language : {"en", "de"}) {
    setLanguage(language);
    const auto museum = place("Stadtmuseum");
    ASSERT_TRUE(museum) << language;
    const bool german = std::string(language) == "de";
    EXPECT_EQ(museum->nameLocalized(), german ? "Stadtmuseum" : "Stadtmuseum") << language;
    EXPECT_EQ(museum->phone(), "+43 1 234 56");
    EXPECT_EQ(museum->website(), "https://museum.example");
    EXPECT_EQ(museum->opening_hours(), "Tu-Su 10:00-18:00");
    // No address position is set in this test, and the number comes first. House number and street
    // share the first address line, which leaves the second one empty.
    EXPECT_EQ(museum->address_1(), "5 Hauptstraße");
    EXPECT_FALSE(museum->address_2());
    EXPECT_TRUE(museum->hasWikipediaPage()) << language;
    EXPECT_EQ(museum->wikipediaTitle(),
              german ? "Stadtmuseum Teststadt" : "City Museum (Teststadt)");
    EXPECT_EQ(museum->wikipediaAbstract(),
              german ? "Das Museum der Stadt." : "The museum of the town.");
    EXPECT_EQ(museum->locationDescriptionGlobal(), "Teststadt, Österreich");
    const auto article = museum->getWikiArticleForMap(map_.get());
    ASSERT_TRUE(article);
    // The folder and the file both follow the language: in English, City Museum (Teststadt)
    // becomes wikipedia_4242_en/City_Museum_(Teststadt).html. Brackets are kept and only the
    // spaces change.
    EXPECT_EQ(article->uri(), base::files::join(ORVMap::wikiDirectoryPath(),
                                                std::string("wikipedia_4242_") + language +
                                                    (german ? "/Stadtmuseum_Teststadt.html"
                                                            : "/City_Museum_(Teststadt).html")));
  }
}

TEST_F(TownPlaceTest, TheAddressFollowsTheMapsAddressPosition) {
  map_->setAddressRegex(std::string("(.+)\\s+(\\d+)"));
  struct Case {
    const char* place;
    std::int64_t position;
    std::optional<std::string> address;
  };
  // The three places cover number with street, number alone and street alone. Only the first can
  // show a difference between the positions; a lone number gives no address in either.
  const std::vector<Case> cases = {
      {"Stadtmuseum", 0, "Hauptstraße 5"}, {"Stadtmuseum", 2, "5 Hauptstraße"},
      {"Gasthof Krone", 0, std::nullopt},  {"Gasthof Krone", 2, std::nullopt},
      {"Café Post", 0, "Hauptstraße"},     {"Café Post", 2, "Hauptstraße"},
  };
  for (const Case& c : cases) {
    // Set before the place is made, which happens anew for each case, so no address from an
    // earlier position is reused.
    map_->setAddressPosition(c.position);
    EXPECT_EQ(place(c.place)->address_1(), c.address) << c.place << " " << c.position;
  }
}

TEST_F(TownPlaceTest, DetailsAreLoadedOnceEvenWhenNothingIsFound) {
  // Counts the statements run on the map's own database connection. Each take returns those since
  // the last one and starts again from none, so every check below covers just the reads directly
  // before it.
  placestest::StatementCounter counter(*map_->mapDB());
  const auto museum = place("Stadtmuseum");
  EXPECT_TRUE(museum->hasWikipediaAbstract());
  EXPECT_EQ(museum->phone(), "+43 1 234 56");
  const auto first = counter.take();
  // One statement fetches the row's details and one the Wikipedia texts. The website and title
  // read afterwards come from the same two, so they add none.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0].find("from mm_object"), std::string::npos) << first[0];
  EXPECT_NE(first[1].find("from wikipedia"), std::string::npos) << first[1];
  EXPECT_TRUE(museum->website());
  EXPECT_TRUE(museum->wikipediaTitle());
  EXPECT_TRUE(counter.take().empty());

  // A place whose row is gone: one statement, and none on the next read.
  const auto gone = place("Gasthof Krone");
  // Pointing the finished place at an id without a row makes the detail query come back empty. The
  // loaded flag is set all the same, otherwise every further read of a missing value would query
  // again.
  gone->setOrvaneId(999999);
  EXPECT_FALSE(gone->phone());
  EXPECT_EQ(counter.take().size(), 1u);
  EXPECT_FALSE(gone->cuisine());
  EXPECT_FALSE(gone->address_1());
  EXPECT_TRUE(counter.take().empty());
  EXPECT_TRUE(gone->downloadeddetaildata());

  // A hotel's partner data: the add-on row once.
  const auto krone = hotelNamed("Hotel Krone");
  // Reading the rating loads all partner data at once from the add-on table, so the price read
  // after it costs no statement.
  EXPECT_DOUBLE_EQ(krone->rating(), 3);
  const auto hotelStatements = counter.take();
  ASSERT_EQ(hotelStatements.size(), 1u);
  EXPECT_NE(hotelStatements[0].find("addondb.mm_object"), std::string::npos);
  EXPECT_EQ(krone->priceFrom(), 60);
  EXPECT_TRUE(counter.take().empty());
}

TEST_F(TownPlaceTest, AvailabilityNotKnownAtConstructionIsReadOnceFromTheMap) {
  setLanguage("de");
  placestest::StatementCounter counter(*map_->mapDB());
  const auto museum = place("Stadtmuseum");
  // The row was selected in German, so the German code is known from construction and needs no
  // query.
  EXPECT_EQ(museum->wikiAvailabilityDe(), 3);
  EXPECT_TRUE(counter.take().empty()) << "known from the row";
  // French is not known: the table says for all five (abstracts en and de).
  EXPECT_EQ(museum->wikiAvailabilityFr(), 1);
  EXPECT_EQ(counter.take().size(), 1u);
  EXPECT_EQ(museum->wikiAvailabilityEn(), 3);
  EXPECT_EQ(museum->wikiAvailabilityIt(), 1);
  EXPECT_EQ(museum->wikiAvailabilityEs(), 1);
  EXPECT_TRUE(counter.take().empty());

  // Without a Wikipedia row nothing becomes known, and the next read asks again.
  const auto krone = place("Gasthof Krone");
  // Unlike the details, a miss is not remembered here: the code stays 0 and two reads cost two
  // statements.
  EXPECT_EQ(krone->wikiAvailabilityFr(), 0);
  EXPECT_EQ(krone->wikiAvailabilityFr(), 0);
  EXPECT_EQ(counter.take().size(), 2u);
  // An index place (no orvaneId) asks nothing.
  auto indexPlace = std::make_shared<ORVPublicMapObject>();
  // A unique id alone gives the Wikipedia table nothing to look up, so the code stays 0 without a
  // query, even though the place has coordinates.
  indexPlace->setUniqueId(12);
  indexPlace->setLatLon(ORVCLLatLon{48.205, 16.37});
  EXPECT_EQ(indexPlace->wikiAvailabilityFr(), 0);
  EXPECT_TRUE(counter.take().empty());
}

TEST_F(TownPlaceTest, HotelsCarryTheirTiesPartnerDataAndBookingLink) {
  const std::int64_t gasthof = placeId("Gasthof Krone");
  const std::int64_t cafe = placeId("Café Post");
  const auto krone = hotelNamed("Hotel Krone");
  const auto post = hotelNamed("Pension Post");
  const auto markt = hotelNamed("Hotel Am Markt");
  // Fatal for all three at once, because everything below dereferences them.
  ASSERT_TRUE(krone && post && markt);

  // A hotel can be tied to a main place in two ways. Hotel Krone records Gasthof Krone as
  // overlapped, while Pension Post takes over the id of Café Post and has no overlapped id. The
  // replaced id is set in both cases, and Hotel Am Markt has neither.
  EXPECT_EQ(krone->overlappedID(), gasthof);
  EXPECT_EQ(krone->replacesID(), gasthof);
  EXPECT_TRUE(krone->isEqual(*place("Gasthof Krone")));
  EXPECT_TRUE(place("Gasthof Krone")->isEqual(*krone));
  EXPECT_EQ(post->orvaneId(), cafe);
  EXPECT_FALSE(post->overlappedID());
  EXPECT_EQ(post->replacesID(), cafe);
  EXPECT_FALSE(markt->overlappedID());
  EXPECT_FALSE(markt->replacesID());

  EXPECT_EQ(markt->priceFrom(), 90);
  EXPECT_EQ(markt->priceTo(), 180);
  EXPECT_EQ(markt->priceCurrency(), "CHF");
  EXPECT_DOUBLE_EQ(markt->rating(), 4);
  EXPECT_DOUBLE_EQ(markt->reviewsScore(), 9.5);
  EXPECT_EQ(markt->reviewsNumber(), 1204);
  // The score 9.5 is the upper bound of its band, so it still reads Superb and not Exceptional.
  EXPECT_EQ(markt->reviewsLocalizedDescription(), "Superb");
  EXPECT_EQ(markt->address_1(), "1 Marktplatz");
  // The link is the hotel's page followed by a label with its orvane id, so id 100 would end in
  // |orv100.
  EXPECT_EQ(markt->bookingUri(), "at/am-markt.html|orv" + std::to_string(*markt->orvaneId()));
  EXPECT_TRUE(markt->isBookingHotel());

  // Without a booking service there is no link.
  ORVPlaceServices::setBookingLinks(nullptr);
  // The hotel is built again after the service is removed, so the answer cannot come from the
  // earlier object.
  EXPECT_FALSE(hotelNamed("Hotel Krone")->isBookingHotel());
}

}  // namespace

// A search leaves a highlighter with each place: it runs once, on the first
// read or set of either text, on the thread that reads; a text it leaves
// empty keeps the place's own, and a text set later wins.
TEST(PlaceHighlights, AreMadeOnceWhenFirstReadAndASetTextWins) {
  auto place = std::make_shared<ORVPublicMapObject>();
  int runs = 0;
  // The lambda counts its runs through a reference, which shows both that setting it runs nothing
  // and that later reads do not run it again.
  place->setHighlighter([&runs] {
    ++runs;
    return ORVMapObject::Highlights{"<em>Bol</em>sa", std::nullopt};
  });
  EXPECT_EQ(runs, 0) << "nothing is made before it is read";
  std::thread reader([&] { EXPECT_EQ(place->highlightedTitle(), "<em>Bol</em>sa"); });
  // Joining first makes the reader's increment of the counter visible here and keeps the two
  // threads from using the counter at the same time.
  reader.join();
  EXPECT_EQ(place->highlightedTitle(), "<em>Bol</em>sa");
  EXPECT_FALSE(place->highlightedSubTitle());
  EXPECT_EQ(runs, 1);

  // A place kept between two searches: the first search's texts are made
  // before the second's highlighter replaces it, and a set text replaces a
  // made one.
  place->setHighlightedSubTitle("<em>Museum</em>");
  // This highlighter leaves the title empty and makes a new subtitle. Because it runs after the
  // subtitle was set by hand, its text replaces that one.
  place->setHighlighter([&runs] {
    ++runs;
    return ORVMapObject::Highlights{std::nullopt, "<em>Mus</em>eum"};
  });
  // Setting the title first runs the waiting highlighter, which brings the count to 2 and the
  // subtitle to the new text. Only then is Bolsa stored, so a later read cannot overwrite it.
  place->setHighlightedTitle("Bolsa");
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(place->highlightedTitle(), "Bolsa");
  EXPECT_EQ(place->highlightedSubTitle(), "<em>Mus</em>eum");
}
