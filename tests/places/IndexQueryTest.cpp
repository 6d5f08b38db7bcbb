/*
 * Writes small place, boundary, category and user-content indexes to disk and runs the place
 * queries against them, checking names, order, districts, highlights and paging. Place values
 * become index entries, makeMap writes these with the boundary records under one base name, and
 * the tests then query that map through the engine or build single places from its records. The
 * category and user-content indexes belong to no map: a test puts them into the fake store before
 * it searches. The index factory, the fake services and the device's fixed location are shared
 * beyond one test, so the fixture sets up the first two and clears all three afterwards.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/model/ORVMap.h"
#include "citygen/CategoryTree.h"
#include "citygen/PlaceIndexWriter.h"
#include "citygen/PlaceTables.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVBoundaryIndexable.h"
#include "places/ORVBoundarySingleton.h"
#include "places/ORVMapObjectCategoriesIndexable.h"
#include "places/ORVMapObjectIndexable.h"
#include "places/ORVQuarrixAddressMapObjectFactory.h"
#include "places/ORVQuarrixCreationObjectFactory.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "places/ORVQuarrixMapObjectFactory.h"
#include "places/ORVQxHit.h"
#include "places/ORVUserPlaceCaches.h"
#include "places/PlaceServiceFakes.h"
#include "places/PlacesTestSupport.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Zlib.h"
#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXHit.h"
#include "searchindex/objects/QXIndex.h"
#include "searchindex/objects/QXSearchQuery.h"
#include "searchindex/objects/QXSerializer.h"
#include "shell/ORVCLLocation.h"

// The places of the tests name only the fields they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace placestest {
namespace {

// A place of the hand-written index maps.
struct Place {
  // Has to differ between the places of one map, because record() fetches an entry by this number
  // written as decimal text.
  std::uint64_t uid = 0;
  std::string name;
  std::optional<std::string> nameEn;  // English name, found besides the local one
  // Written twice by placeEntry: as the record's object type and as its first tag, the form in
  // which queries by type look for it.
  std::int32_t type = 0;
  // The default position lies inside the rectangle makeMap gives its maps, so a place that sets no
  // coordinates is within the map.
  double latitude = 48.05;
  double longitude = 16.05;
  std::vector<std::string> tags;  // besides the type
  // Decides the order among hits that match equally well when a search sorts by relevance.
  double score = 1;
  // No test writes a boundary record 1, so a place left at the default has no district of its own
  // and is described by the map's name.
  std::uint32_t boundary = 1;
  std::optional<std::string> booking;
  std::optional<std::string> phone;
  // Left empty, the record gets no address data at all, which is the case of a road without house
  // numbers.
  std::vector<std::string> houseNumbers;
};

// Fills a record from the place and wraps it in an entry that carries the searchable texts and the
// tags beside the record. The type's number goes before the place's own tags: type 4026 with tags
// 402 and 4 is tagged 4026, 402, 4.
std::shared_ptr<QXIndexable> placeEntry(const Place& p) {
  auto record = std::make_shared<ORVMapObjectIndexable>();
  record->setMapobjectID(p.uid);
  record->setName(p.name);
  std::vector<std::string> texts{p.name};
  // The English name goes into language slot 0 for display and also into the texts. Without the
  // second step a place such as Lisboa could show its English name but not be found by typing
  // Lisbon.
  if (p.nameEn) {
    record->setNameExist(1);
    record->setStoredNameForLang(0, p.nameEn);
    texts.push_back(*p.nameEn);
  }
  record->setLatitude(p.latitude);
  record->setLongitude(p.longitude);
  record->setObjTypeID(static_cast<std::uint64_t>(p.type));
  record->setCustomScore(p.score);
  record->setBoundaryID(p.boundary);
  record->setBookingURL(p.booking);
  record->setPhone(p.phone);
  if (!p.houseNumbers.empty()) {
    nlohmann::json list = nlohmann::json::array();
    // Each house number lies 0.0001 degrees north of the one before. The addition happens before
    // the value is stored, so a road at 48.05 has its first number at 48.0501 and none exactly at
    // its own position. One list element is the number, its latitude and its longitude.
    double lat = p.latitude;
    for (const auto& number : p.houseNumbers) list.push_back({number, lat += 0.0001, p.longitude});
    const auto packed = base::zlib::gzipCompress(list.dump());
    // The record keeps the address list as the raw bytes of gzip-compressed JSON, not as text.
    record->setAddressJson(std::vector<std::uint8_t>(packed->begin(), packed->end()));
  }
  std::vector<std::string> tags{std::to_string(p.type)};
  tags.insert(tags.end(), p.tags.begin(), p.tags.end());
  return std::make_shared<citygen::IndexEntry>(record, std::move(texts), tags);
}

// A record of the user-content index: one of the user's own places.
class UserRecord final : public QXIndexable, public ORVHubDataIndexRecord {
 public:
  UserRecord() = default;
  UserRecord(std::int64_t local, std::string name, double lat, double lon)
      : local_(local), name_(std::move(name)), lat_(lat), lon_(lon) {}
  // Gives the index a way to make blank records, which deserializeClassVersion then fills from the
  // stored bytes. This is what the default constructor is for.
  static QXRecordFactory factory() {
    return [] { return std::make_shared<UserRecord>(); };
  }
  // The order integer, string, position is the stored layout. deserializeClassVersion has to take
  // the values in the same order; changing one side alone would misread everything after the
  // changed value.
  void serialize(QXSerializer& out) const override {
    out.writeInteger(local_);
    out.writeString(name_);
    out.writeLatitudeWithLongitude(lat_, lon_);
  }
  // The version number is ignored because there is a single layout. The name can be taken without
  // a check since serialize writes a string for every record, even an empty one.
  void deserializeClassVersion(QXDeserializer& in, uint64_t) override {
    local_ = in.readInteger();
    name_ = *in.readString();
    const auto [lat, lon] = in.readLatitudeLongitude();
    lat_ = lat;
    lon_ = lon;
  }
  // The letter in front keeps these ids apart from the plain numbers of the place index: local
  // place 1 is u1 here, while a map's place 1 is found as 1.
  std::optional<std::string> getUID() const override { return "u" + std::to_string(local_); }
  std::optional<std::vector<std::string>> textToIndex() const override {
    return std::vector<std::string>{name_};
  }
  // A float near 48 has steps of about 0.000004 degrees, less than half a metre, which is far
  // finer than the distances of kilometres the tests tell apart.
  std::optional<float> getLatitude() const override { return static_cast<float>(lat_); }
  std::optional<float> getLongitude() const override { return static_cast<float>(lon_); }
  // Joins a hit to the user's actual place: a test gives the same number to the object it puts
  // into the fake user places with setLocalMapObjectId.
  std::optional<std::int64_t> localMapObjID() const override { return local_; }
  // The same for all user places, and lower than the scores 5 and 4 of the index's places in the
  // test on equal places, so that the user's places come after them there.
  double customScore() const override { return 1; }

 private:
  std::int64_t local_ = 0;
  std::string name_;
  double lat_ = 0;
  double lon_ = 0;
};

// A record whose bytes end early: reading it raises.
class DamagedRecord final : public QXIndexable {
 public:
  explicit DamagedRecord(std::string name) : name_(std::move(name)) {}
  // A single integer is all that is stored. The tests put this record into an index whose factory
  // makes ORVMapObjectIndexable, so the bytes are read back as that larger record and run out; the
  // empty read method of this class plays no part in that.
  void serialize(QXSerializer& out) const override { out.writeInteger(7); }
  void deserializeClassVersion(QXDeserializer&, uint64_t) override {}
  std::optional<std::string> getUID() const override { return name_; }
  // The name is searchable as usual, so a search does hit the entry and the failure comes only
  // when the hit's record is read.
  std::optional<std::vector<std::string>> textToIndex() const override {
    return std::vector<std::string>{name_};
  }

 private:
  std::string name_;
};

// Builds an index from nothing at the path, publishes the entries and returns the index still
// open. Callers that need only the files drop the result; the fake store keeps it as its category
// or user-content index.
std::shared_ptr<QXIndex> writeIndex(const std::string& path, QXRecordFactory records,
                                    const std::vector<std::shared_ptr<QXIndexable>>& entries) {
  // Lets a test write the same path twice with different entries, as is done for "dorf" and
  // "kaputt", without anything of the earlier files remaining.
  base::files::removeAll(path);
  auto index = QXIndex::createWithFilename(path, nullptr, std::move(records));
  index->removeAllEntries();
  for (const auto& entry : entries) index->setEntry(entry);
  // A fatal assertion works only in functions that return nothing, so a failed publish is recorded
  // with the path and the caller goes on with the index as it is.
  EXPECT_TRUE(index->publishChanges()) << path;
  return index;
}

// The only searchable text is the id in decimal digits, so the texts of 4, 42 and 420 begin with
// one another. The district is stored at level 9; an empty one gives a record that exists but has
// no name to show.
std::shared_ptr<QXIndexable> boundaryEntry(std::uint32_t id, const std::string& district) {
  auto record = std::make_shared<ORVBoundaryIndexable>();
  record->setBoundaryID(id);
  record->setBoundaryForLevel(9, district);
  return std::make_shared<citygen::IndexEntry>(record, std::vector<std::string>{std::to_string(id)},
                                               std::vector<std::string>{});
}

// The category is found by its name alone. The tags hold its own id and the shorter ids above it,
// such as 1011, 101 and 1, so that it can be asked for at each level.
std::shared_ptr<QXIndexable> categoryEntry(const std::string& id, const std::string& name,
                                           std::vector<std::string> tags) {
  auto record = std::make_shared<ORVMapObjectCategoriesIndexable>();
  record->setTagID(id);
  record->setCategoryName(name);
  return std::make_shared<citygen::IndexEntry>(record, std::vector<std::string>{name},
                                               std::move(tags));
}

// A place without a name appears as a question mark, so the comparison of the lists fails visibly
// and the positions stay aligned.
std::vector<std::string> names(const ORVPlaceList& places) {
  std::vector<std::string> out;
  for (const auto& place : places) out.push_back(place->name().value_or("?"));
  return out;
}

class IndexQueryTest : public PlacesTest {
 protected:
  // The index factory has to be in place before a map opens its indexes, and the maps directory
  // has to exist before makeMap or a test writes into it.
  void SetUp() override {
    PlacesTest::SetUp();
    ORVQuarrixIndexFactory::install();
    fakes_ = std::make_unique<InstalledFakes>();
    ASSERT_TRUE(base::files::createDirectories(ORVMap::mapsDirectoryPath()));
  }
  // Undoes the setup before the base class finishes. The device location is reset as well because
  // some tests fix it, and a later test in the same process would otherwise measure its distances
  // from there.
  void TearDown() override {
    fakes_.reset();
    ORVMap::setSearchIndexFactory(nullptr);
    ORVCLLocation::resetSharedInstanceForTesting();
    PlacesTest::TearDown();
  }

  // The package's category index, built from the project's categories
  // file, as the store's category index.
  void installCategoryIndex() {
    citygen::Status status;
    const auto tree = citygen::parseCategoryTree(osmCategoriesJson(), status);
    // A fatal failure leaves only this helper, not the test. The tests therefore call it inside
    // ASSERT_NO_FATAL_FAILURE, without which they would go on with no category index.
    ASSERT_TRUE(tree) << status.error();
    const std::string path = base::files::join(ORVMap::mapsDirectoryPath(), "category_names.idx");
    ASSERT_TRUE(citygen::writeCategoryIndex(path, *tree).ok());
    // Opened afresh from the file just written, so the tests read the categories back through
    // their factory, not from memory.
    fakes_->store->categories =
        QXIndex::createWithFilename(path, nullptr, ORVMapObjectCategoriesIndexable::factory());
  }

  // A map of version 44 over 48.0 to 48.1 N and 16.0 to 16.1 E whose place
  // and boundary indexes hold these records.
  std::shared_ptr<ORVMap> makeMap(const std::string& base, const std::vector<Place>& places,
                                  const std::vector<std::shared_ptr<QXIndexable>>& boundaries) {
    std::vector<std::shared_ptr<QXIndexable>> entries;
    for (const auto& place : places) entries.push_back(placeEntry(place));
    const std::string maps = ORVMap::mapsDirectoryPath();
    // The place index ends in .idx and the boundary index in .bidx, next to the database file
    // named below. That database is not written, so whatever a test reads of a place comes from
    // its index record.
    writeIndex(base::files::join(maps, base + ".idx"), ORVMapObjectIndexable::factory(), entries);
    writeIndex(base::files::join(maps, base + ".bidx"), ORVBoundaryIndexable::factory(),
               boundaries);
    auto map = std::make_shared<ORVMap>();
    // Every map made here has the id 77. Two maps in one test therefore differ by name and files
    // alone, and anything remembered by map id would mix them up.
    map->setMapId(77);
    map->setFileName(base + ".orvdb");
    map->setVersion(44);
    map->setName(base);
    map->setName_localized(base);
    // The first corner is the north-west one and the second the south-east one, so the larger
    // latitude comes first. The last two values are the zoom range, 10 to 18.
    map->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(48.1, 16.0, 48.0, 16.1,
                                                                          10, 18);
    return map;
  }

  // Looks the entry up by its number as text. The result is null when there is no such entry or it
  // holds another kind of record; the tests dereference it directly, so they may ask only for uids
  // they gave to makeMap.
  std::shared_ptr<ORVMapObjectIndexable> record(ORVMap& map, std::uint64_t uid) {
    return std::dynamic_pointer_cast<ORVMapObjectIndexable>(
        map.indexMap()->getEntryByUID(std::to_string(uid)));
  }

  // Held by pointer so that the fakes can be made after the base setup and removed before the base
  // teardown.
  std::unique_ptr<InstalledFakes> fakes_;
  ORVQuarrixMapObjectFactory engine_;
};

// The ids are chosen so that each begins the next. A lookup by text that accepted beginnings would
// find 42 and 420 when asked for 4, so the id of the record found has to be compared as a number.
TEST_F(IndexQueryTest, BoundaryLookupAnswersOnlyTheIdAskedFor) {
  const auto map = makeMap("dorf", {},
                           {boundaryEntry(4, "Vier"), boundaryEntry(42, "Zweiundvierzig"),
                            boundaryEntry(420, "Vierhundertzwanzig")});
  for (const std::uint32_t id : {4u, 42u, 420u}) {
    const auto found =
        ORVBoundarySingleton::sharedInstance()->getBoundaryMap(static_cast<std::int32_t>(id), *map);
    ASSERT_TRUE(found) << id;
    EXPECT_EQ(found->boundaryID(), id);
  }
  EXPECT_FALSE(ORVBoundarySingleton::sharedInstance()->getBoundaryMap(0, *map));

  // 42 missing beside 420: no district rather than 420's.
  const auto other = makeMap("rand", {{.uid = 9, .name = "Rathaus", .type = 5044, .boundary = 42}},
                             {boundaryEntry(4, "Vier"), boundaryEntry(420, "Vierhundertzwanzig")});
  EXPECT_FALSE(ORVBoundarySingleton::sharedInstance()->getBoundaryMap(42, *other));
  const auto place = ORVQuarrixCreationObjectFactory::mapObjectWithQuarrixDataMapUsers(
      *record(*other, 9), *other, nullptr);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->locationDescription(), "rand") << "the map's name as fallback";
}

// Three records cover the three ways a place is built: one with a booking link becomes a hotel
// object, one without becomes a plain place with its details, and one names a boundary that has no
// record.
TEST_F(IndexQueryTest, PlacesFromRecordsCarryDetailsDistrictAndUserContent) {
  const auto map = makeMap(
      "dorf",
      {{.uid = 1, .name = "Hotel Post", .type = 1484, .boundary = 4, .booking = "hotel/post"},
       {.uid = 2,
        .name = "Stadtmuseum",
        .type = 1011,
        .score = 5.5,
        .boundary = 4,
        .phone = "+43 1"},
       {.uid = 3, .name = "Gasthaus", .type = 2011, .boundary = 9}},
      {boundaryEntry(4, "Mitte")});
  auto& fakes = *fakes_;

  ORVHubUserList users;
  const auto hotel = ORVQuarrixCreationObjectFactory::mapObjectWithQuarrixDataMapUsers(
      *record(*map, 1), *map, &users);
  auto* addon = dynamic_cast<ORVAddonPublicMapObject*>(hotel.get());
  ASSERT_TRUE(addon);
  EXPECT_TRUE(addon->isBookingHotel());
  // The expected link is the stored one followed by a bar and uniq with 1, which equals this
  // record's uid.
  EXPECT_EQ(addon->bookingUri(), "hotel/post|uniq1");
  EXPECT_FALSE(addon->overlappedID());
  EXPECT_TRUE(users.empty()) << "the cache answered no ratings";

  const auto museum = ORVQuarrixCreationObjectFactory::mapObjectWithQuarrixDataMapUsers(
      *record(*map, 2), *map, &users);
  ASSERT_TRUE(museum);
  EXPECT_FALSE(dynamic_cast<ORVAddonPublicMapObject*>(museum.get()));
  // A plain place carries its number as the unique id and leaves the other id empty. The address
  // test relies on the same distinction.
  EXPECT_EQ(museum->uniqueId(), 2);
  EXPECT_FALSE(museum->orvaneId());
  EXPECT_EQ(museum->customScore(), 5.5);
  EXPECT_TRUE(museum->downloadeddetaildata());
  EXPECT_EQ(museum->phone(), "+43 1") << "from the record, no database";
  EXPECT_EQ(museum->locationDescription(), "Mitte");
  EXPECT_FALSE(museum->recommendations());
  EXPECT_FALSE(museum->didNotLoadRecommendations());

  const auto inn = ORVQuarrixCreationObjectFactory::mapObjectWithQuarrixDataMapUsers(
      *record(*map, 3), *map, nullptr);
  EXPECT_EQ(inn->locationDescription(), "dorf") << "boundary 9 has no record";

  // The rating cache: nothing gives no users, an empty list an empty set.
  fakes.ratings->cached = std::nullopt;
  // No answer from the cache and an answer without ratings are different results: the first gives
  // no set of users, the second an empty one. A caller can thus tell unknown from none.
  EXPECT_FALSE(ORVQuarrixCreationObjectFactory::initAttributes(*inn));
  fakes.ratings->cached = ORVRatingList{};
  const auto none = ORVQuarrixCreationObjectFactory::initAttributes(*inn);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(inn->recommendations());
  auto rating = std::make_shared<FakeRating>(fakes.log);
  rating->authorRecord = fakes.facade->user;
  // The same rating twice has one author. The users come back with that author once, while the
  // recommendations of the place keep both entries.
  fakes.ratings->cached = ORVRatingList{rating, rating};
  const auto authors = ORVQuarrixCreationObjectFactory::initAttributes(*inn);
  ASSERT_TRUE(authors);
  EXPECT_EQ(authors->size(), 1u);
  EXPECT_EQ(inn->recommendations()->size(), 2u);

  // The attribute cache's record is attached, else one made without reading.
  auto attributes = std::make_shared<FakeAttributes>();
  // Filed under the inn's unique id, 3, which is the key by which initAttributes has to find it.
  fakes.userPlaces->attributes[3] = attributes;
  ORVQuarrixCreationObjectFactory::initAttributes(*inn);
  EXPECT_EQ(inn->mapObjectAttributes(), attributes);
}

// Builds each place twice, with and without a shared set of districts, and expects the same text
// both times. The order of the places makes each kind of boundary come up for the first time and
// again: 4 for places 1 and 3, 9 for 4 and 6, 7 for 5 and 7.
TEST_F(IndexQueryTest, PlacesOfOneQueryShareTheDistrictsLookedUp) {
  const auto map =
      makeMap("dorf",
              {{.uid = 1, .name = "Post", .type = 1011, .boundary = 4},
               {.uid = 2, .name = "Museum", .type = 1011, .boundary = 5},
               {.uid = 3, .name = "Kirche", .type = 1011, .boundary = 4},
               {.uid = 4, .name = "Gasthaus", .type = 2011, .boundary = 9},
               {.uid = 5, .name = "Brunnen", .type = 1011, .boundary = 7},
               {.uid = 6, .name = "Schule", .type = 1011, .boundary = 9},
               {.uid = 7, .name = "Markt", .type = 1011, .boundary = 7}},
              {boundaryEntry(4, "Mitte"), boundaryEntry(5, "Nord"), boundaryEntry(7, "")});
  // Each place gets the district it gets alone, whether its boundary was
  // met before in the query or not: a record, none (9), a record whose
  // names give no text (7).
  const struct {
    std::uint32_t uid;
    const char* district;
  } cases[] = {{1, "Mitte"}, {2, "Nord"}, {3, "Mitte"}, {4, "dorf"},
               {5, "dorf"},  {6, "dorf"}, {7, "dorf"}};
  // Filled by the calls below as they meet new boundaries. It serves one query on one map.
  ORVQuarrixCreationObjectFactory::DistrictTexts districts;
  for (const auto& c : cases) {
    const auto alone = ORVQuarrixCreationObjectFactory::mapObjectWithQuarrixDataMapUsers(
        *record(*map, c.uid), *map, nullptr);
    const auto shared = ORVQuarrixCreationObjectFactory::mapObjectWithQuarrixDataMapUsers(
        *record(*map, c.uid), *map, nullptr, &districts);
    ASSERT_TRUE(alone && shared) << c.uid;
    EXPECT_EQ(alone->locationDescription(), c.district) << c.uid;
    EXPECT_EQ(shared->locationDescription(), c.district) << c.uid;
  }
  // Seven places name the boundaries 4, 5, 7 and 9, so four texts are kept. Boundary 9 has no
  // record and 7 has no name, yet both take an entry; otherwise places 6 and 7 would repeat a
  // lookup already known to give nothing.
  EXPECT_EQ(districts.size(), 4u) << "one lookup per boundary";

  // The name search builds its places with one set of districts.
  ORVQuarrixMapObjectFactory engine;
  const auto found =
      engine.mapObjectsWithNameInMapLocationSortCriteria("kirche", map, std::nullopt, 1);
  ASSERT_TRUE(found);
  ASSERT_FALSE(found->mapObjects().empty());
  EXPECT_EQ(found->mapObjects().front()->locationDescription(), "Mitte");
}

// District texts found before are kept per boundary index: another map's
// boundary of the same id, or the same map installed anew with other
// districts, gets its own text.
TEST_F(IndexQueryTest, DistrictsFoundBeforeAreThoseOfTheSameMapsBoundaries) {
  // Passes no set of districts, so a text that is remembered from one call to the next can come
  // only from what is kept beyond the call.
  const auto districtOf = [this](const std::shared_ptr<ORVMap>& map) {
    const auto place = ORVQuarrixCreationObjectFactory::mapObjectWithQuarrixDataMapUsers(
        *record(*map, 1), *map, nullptr);
    return place ? place->locationDescription() : std::nullopt;
  };
  // Both maps use boundary 4 and the same map id; only their index files tell Mitte from Altstadt.
  const auto dorf = makeMap("dorf", {{.uid = 1, .name = "Post", .type = 1011, .boundary = 4}},
                            {boundaryEntry(4, "Mitte")});
  const auto stadt = makeMap("stadt", {{.uid = 1, .name = "Post", .type = 1011, .boundary = 4}},
                             {boundaryEntry(4, "Altstadt")});
  // The first round looks both districts up and the second asks again when both may be remembered,
  // switching between the maps each time.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(districtOf(dorf), "Mitte") << round;
    EXPECT_EQ(districtOf(stadt), "Altstadt") << round;
  }
  // Writes the files of "dorf" anew while the first map still has its indexes open. The new map
  // object has to read Neustadt, and the old one has to go on answering from what it opened.
  const auto dorfAgain = makeMap("dorf", {{.uid = 1, .name = "Post", .type = 1011, .boundary = 4}},
                                 {boundaryEntry(4, "Neustadt")});
  EXPECT_EQ(districtOf(dorfAgain), "Neustadt");
  EXPECT_EQ(districtOf(dorf), "Mitte") << "the map opened before keeps its own index";
}

TEST_F(IndexQueryTest, NameSearchRanksTextCategoryAndUserHits) {
  const std::string maps = ORVMap::mapsDirectoryPath();
  fakes_->store->categories = writeIndex(base::files::join(maps, "categories.idx"),
                                         ORVMapObjectCategoriesIndexable::factory(),
                                         {categoryEntry("1011", "Museum", {"1011", "101", "1"}),
                                          categoryEntry("2021", "Café", {"2021", "202", "2"})});
  // The museums score 6, 4 and 3 and the station named after one scores 2, so the expected order
  // follows the scores. Kunsthalle is found by its category only, and so is Stadtmuseum, because
  // the typed word stands inside its name and not at the start of a word. Museum Neue Kunst is
  // found both ways. The two Bahnhof places serve the search by distance further down.
  const auto map =
      makeMap("dorf",
              {{.uid = 1, .name = "Museumsbahnhof", .type = 6012, .score = 2},
               {.uid = 2, .name = "Stadtmuseum", .type = 1011, .score = 6},
               {.uid = 3, .name = "Kunsthalle", .type = 1011, .score = 4},
               {.uid = 4, .name = "Museum Neue Kunst", .type = 1011, .score = 3},
               {.uid = 5, .name = "Bahnhof Nord", .type = 6012, .latitude = 48.02, .score = 9},
               {.uid = 6, .name = "Bahnhof Süd", .type = 6012, .latitude = 48.09, .score = 1}},
              {});
  const auto result =
      engine_.mapObjectsWithNameInMapLocationSortCriteria("museum", map, std::nullopt, 1);
  ASSERT_TRUE(result);
  const auto found = names(result->mapObjects());
  // Every match without typos; the category's places rank by score among
  // the name matches; the place found by name and by its category once.
  EXPECT_EQ(found, (std::vector<std::string>{"Stadtmuseum", "Kunsthalle", "Museum Neue Kunst",
                                             "Museumsbahnhof"}));
  for (const auto& place : result->mapObjects()) {
    ASSERT_TRUE(place->orvHit()) << *place->name();
    EXPECT_EQ(place->orvHit()->mapObj(), place) << "linked both ways";
  }
  const auto& museum = result->mapObjects()[0];
  EXPECT_TRUE(museum->orvHit()->isTag());
  EXPECT_EQ(museum->highlightedSubTitle(), "<em>Museum</em>");
  EXPECT_FALSE(museum->highlightedTitle()) << "its name did not match";
  // The marks enclose just the typed part of the word and keep the name's own capital letter,
  // though the search was typed in lower case.
  EXPECT_EQ(result->mapObjects()[3]->highlightedTitle(), "<em>Museum</em>sbahnhof");
  EXPECT_FALSE(result->mapObjects()[3]->orvHit()->isTag());

  // A category hit reports the category's match.
  const auto& tagHit = *museum->orvHit();
  // The category hit is the match in the category index that led to the place. Its typo and word
  // counts stand in the place's hit, since the place's own name matched nothing.
  EXPECT_EQ(tagHit.distance(), tagHit.categoryHit()->distance());
  EXPECT_EQ(tagHit.nbExactWords(), tagHit.categoryHit()->nbExactWords());

  // One typo in the category name still finds its places.
  const auto typo =
      engine_.mapObjectsWithNameInMapLocationSortCriteria("musem", map, std::nullopt, 1);
  // The three places of type 1011 have to be there; a search that allows a typo may add further
  // names, so the number is only a lower limit.
  EXPECT_GE(typo->mapObjects().size(), 3u);

  // By distance: equal typos order by the distance from the device, not from
  // the searched position.
  ORVCLLocation::sharedInstance()->setFixedLocation({48.0900, 16.0500});
  device::Location elsewhere;
  // From this point Nord at 48.02 would be nearer, 0.01 degrees against 0.07 or more. From the
  // device at 48.09 Süd is at distance zero. Nord also has the higher score, 9 against 1, so Süd
  // in front shows that only the device's distance decided. The last argument 0 asks for order by
  // distance, 1 for relevance.
  elsewhere.coordinate = {48.0100, 16.0500};
  const auto byDistance =
      engine_.mapObjectsWithNameInMapLocationSortCriteria("bahnhof", map, elsewhere, 0);
  EXPECT_EQ(names(byDistance->mapObjects()),
            (std::vector<std::string>{"Bahnhof Süd", "Bahnhof Nord"}));

  // Apostrophes, straight or curly, cut words as the index does.
  EXPECT_EQ(engine_.normalizeSearchText("Zum 'Anker' d’Or"), "Zum  Anker  d Or");
}

// The first places a typed text finds, through the search bar's path: the
// engine's folding, then its search by relevance.
std::vector<std::string> typedSearch(ORVQuarrixMapObjectFactory& engine,
                                     const std::shared_ptr<ORVMap>& map, const std::string& typed,
                                     std::size_t first = 3) {
  const auto result = engine.mapObjectsWithNameInMapLocationSortCriteria(
      engine.normalizeSearchText(typed), map, std::nullopt, 1);
  auto found = names(result->mapObjects());
  // Only ever shortens the list. Resizing without the check would fill a short result up with
  // empty names.
  if (found.size() > first) found.resize(first);
  return found;
}

// Nam Kitchen and Fiorentina Douro are there to mislead: they resemble the typed texts and score
// 5, while the names with apostrophes keep the default of 1. Ranked by score alone they would come
// first.
TEST_F(IndexQueryTest, ApostrophesTypedStraightOrCurlyFindTheNamesThatHoldThem) {
  const auto map = makeMap("cidade",
                           {{.uid = 1, .name = "Na'am Kitchen", .type = 2011},
                            {.uid = 2, .name = "Marc O'Pão", .type = 2041},
                            {.uid = 3, .name = "Fio d'Ouro", .type = 4026},
                            {.uid = 4, .name = "Fiorentina Douro", .type = 2011, .score = 5},
                            {.uid = 5, .name = "Café d’Arte", .type = 2021},
                            {.uid = 6, .name = "Nam Kitchen", .type = 2011, .score = 5}},
                           {});
  struct Case {
    const char* typed;
    const char* first;
  } cases[] = {
      {"Na'am Kitchen", "Na'am Kitchen"},
      {"na’am", "Na'am Kitchen"},
      {"Marc O'P", "Marc O'Pão"},
      {"Fio d'O", "Fio d'Ouro"},
      {"fio d’ouro", "Fio d'Ouro"},
      {"Café d'Arte", "Café d’Arte"},
      {"arte", "Café d’Arte"},
  };
  // A name comes back with the apostrophe it was written with, whichever form was typed. The last
  // case types only what follows the apostrophe, which works because the index cuts the name there
  // and holds arte as a word of its own.
  for (const auto& c : cases) {
    const auto found = typedSearch(engine_, map, c.typed);
    ASSERT_FALSE(found.empty()) << c.typed;
    EXPECT_EQ(found.front(), c.first) << c.typed;
  }
}

// Uses the city generator's index writer and not placeEntry, because placeEntry passes on just the
// name as given. The spelling without the apostrophe, by which these names have to be found, must
// come from the writer.
TEST_F(IndexQueryTest, ANameWithAnApostropheIsFoundTypedWithoutIt) {
  citygen::PlaceTables tables;
  const std::pair<const char*, std::int32_t> rows[] = {
      {"Na'am Kitchen", 2011}, {"Fio d’Ouro", 4026}, {"Nam Kitchen", 2011}};
  for (const auto& [name, type] : rows) {
    citygen::PlaceRow row;
    // The size is read before the row is added, so the ids run from 1 without gaps.
    row.id = static_cast<std::int64_t>(tables.places.size()) + 1;
    row.type = type;
    row.name = name;
    row.latitude = 48.05;
    row.longitude = 16.05;
    tables.places.push_back(row);
  }
  // Has to come before the index is written below. makeMap writes an empty place index at the same
  // path and removes what was there, so in the other order the rows would be lost.
  const auto map = makeMap("apostrophe", {}, {});
  // Replaces the empty index with the one built from the rows, under the map id 77 that makeMap
  // sets. No categories and no scores are given, so the texts alone have to tell the names apart.
  ASSERT_TRUE(citygen::writePlaceIndex(
                  base::files::join(ORVMap::mapsDirectoryPath(), "apostrophe.idx"),
                  {.mapId = 77, .tables = &tables, .categories = nullptr, .scores = nullptr})
                  .ok());
  struct Case {
    const char* typed;
    const char* first;
  } cases[] = {
      {"Naam Kitchen", "Na'am Kitchen"}, {"naam", "Na'am Kitchen"}, {"Na'am", "Na'am Kitchen"},
      {"Fio dOuro", "Fio d’Ouro"},       {"Nam", "Nam Kitchen"},
  };
  // The last case looks the other way: Na'am without its apostrophe is Naam, so typing Nam has to
  // put the name really spelled that way in front.
  for (const auto& c : cases) {
    const auto found = typedSearch(engine_, map, c.typed);
    ASSERT_FALSE(found.empty()) << c.typed;
    EXPECT_EQ(found.front(), c.first) << c.typed;
  }
}

// Runs many typed texts against one map in which longer names and category matches score higher
// than the exact names, so that an order by score alone fails most cases.
TEST_F(IndexQueryTest, ExactNamesRankFirstAndCategoriesMatchOnlyInTheContentLanguage) {
  ASSERT_NO_FATAL_FAILURE(installCategoryIndex());
  const auto map = makeMap("porto",
                           {{.uid = 1, .name = "Ribeira Negra", .type = 2011, .score = 4},
                            {.uid = 2, .name = "Ribeirinha", .type = 2021, .score = 5},
                            {.uid = 3, .name = "Ribeira Square Hotel", .type = 1484, .score = 6},
                            {.uid = 4, .name = "Ribeiras do Douro", .type = 2011, .score = 3},
                            {.uid = 5, .name = "Ribeira", .type = 30012, .score = 1},
                            {.uid = 6, .name = "Ribeira", .type = 6013, .score = 2},
                            {.uid = 7, .name = "Estação de São Bento", .type = 6012, .score = 6},
                            {.uid = 8, .name = "Campanhã", .type = 6012, .score = 6},
                            {.uid = 9, .name = "Treze Tapas", .type = 2011, .score = 1},
                            {.uid = 10, .name = "Trevo", .type = 2021, .score = 1},
                            {.uid = 11, .name = "Casa da Música", .type = 1011, .score = 3},
                            {.uid = 12, .name = "Casa da Música Café", .type = 2021, .score = 5},
                            {.uid = 13, .name = "Igreja da Vitória", .type = 1021, .score = 6},
                            {.uid = 14, .name = "Vitória Café", .type = 2021, .score = 1},
                            {.uid = 15, .name = "Rua da Bandeirinha", .type = 29011},
                            {.uid = 16, .name = "Rua da Bolsa", .type = 29011}},
                           {});
  struct Case {
    const char* typed;
    std::vector<std::string> first;  // the first places found, in order
  } cases[] = {
      // The places named exactly as typed before longer names with higher
      // scores; among them the higher score first (the tram stop).
      {"Ribeira", {"Ribeira", "Ribeira", "Ribeira Square Hotel"}},
      {"ribeira", {"Ribeira", "Ribeira"}},
      {"Casa da Música", {"Casa da Música", "Casa da Música Café"}},
      {"casa da musica", {"Casa da Música", "Casa da Música Café"}},
      // No exact name: matches alike rank by score.
      {"Ribei", {"Ribeira Square Hotel", "Ribeirinha", "Ribeira Negra"}},
      // A name that begins with the typed word before a better-scored one
      // that holds it later; of equal scores the shorter name first.
      {"Vitó", {"Vitória Café", "Igreja da Vitória"}},
      {"Rua da B", {"Rua da Bolsa", "Rua da Bandeirinha"}},
  };
  for (const auto& c : cases) {
    // Asks for as many names as the case lists, so the start of the result is compared in order
    // and weaker matches after it are left open.
    EXPECT_EQ(typedSearch(engine_, map, c.typed, c.first.size()), c.first) << c.typed;
  }
  // "tre" begins the Spanish name of railway stations ("Estación de tren"),
  // "Bahnhof" is their German one: with English content only names are found.
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  const auto tre = typedSearch(engine_, map, "Tre", 100);
  // The two names score 1 each, so they are compared sorted. More matches may follow them, which
  // is why the number is a lower limit, but neither station may be among them.
  ASSERT_GE(tre.size(), 2u);
  EXPECT_EQ(sorted({tre[0], tre[1]}), (std::vector<std::string>{"Trevo", "Treze Tapas"}));
  for (const char* station : {"Campanhã", "Estação de São Bento"}) {
    EXPECT_EQ(std::count(tre.begin(), tre.end(), station), 0) << station;
  }
  EXPECT_TRUE(typedSearch(engine_, map, "Bahnhof", 100).empty());
  // The English category name finds its places.
  EXPECT_EQ(sorted(typedSearch(engine_, map, "Railway sta", 100)),
            (std::vector<std::string>{"Campanhã", "Estação de São Bento"}));
  const auto ribeira =
      engine_.mapObjectsWithNameInMapLocationSortCriteria("Ribeira", map, std::nullopt, 1);
  ASSERT_GE(ribeira->mapObjects().size(), 2u);
  // Two places are called Ribeira, so the names cannot show which came first. The types can: 6013
  // has score 2 and stands before 30012 with score 1.
  EXPECT_EQ(ribeira->mapObjects()[0]->mapObjectTypeId(), 6013);
  EXPECT_EQ(ribeira->mapObjects()[1]->mapObjectTypeId(), 30012);
  const auto trams =
      engine_.mapObjectsWithNameInMapLocationSortCriteria("tram", map, std::nullopt, 1);
  // No name on this map holds the typed word, so the single hit comes through its category, and
  // the marks appear in the subtitle that shows the category's name.
  ASSERT_EQ(trams->mapObjects().size(), 1u);
  EXPECT_EQ(trams->mapObjects()[0]->highlightedSubTitle(), "<em>Tram</em> stop");
}

// All names of a place can be searched in either language; the language decides which one is
// shown. Lisbon typed in German still finds the city but lists it as Lisboa, and Lisboa typed in
// English lists it as Lisbon. Vaduz and Schaan have no English name and keep the local one.
TEST_F(IndexQueryTest, CitiesWithoutANameInTheContentLanguageGoByTheirLocalName) {
  const auto map = makeMap("land",
                           {{.uid = 1, .name = "Vaduz", .type = 20100, .tags = {"s2", "s7"}},
                            {.uid = 2, .name = "Schaan", .type = 20100},
                            {.uid = 3, .name = "Lisboa", .nameEn = "Lisbon", .type = 20100},
                            {.uid = 4, .name = "Vaduzer Hof", .type = 2011}},
                           {});
  struct Case {
    const char* language;
    const char* typed;
    std::vector<std::string> first;
  } cases[] = {
      {"en", "Vaduz", {"Vaduz", "Vaduzer Hof"}},
      {"en", "schaan", {"Schaan"}},
      {"en", "Lisbon", {"Lisbon"}},
      {"en", "Lisboa", {"Lisbon"}},
      {"de", "Lisbon", {"Lisboa"}},
      {"de", "Vaduz", {"Vaduz", "Vaduzer Hof"}},
  };
  for (const auto& c : cases) {
    // Set before each search, because the place's name depends on the language in force.
    setLanguage(c.language);
    EXPECT_EQ(typedSearch(engine_, map, c.typed, 10), c.first) << c.language << " " << c.typed;
  }
  // The last case above leaves German set; without this line the list below would hold Lisboa.
  setLanguage("en");
  auto listed = names(engine_.mapObjectsWithObjTypesInMap({20100}, map)->mapObjects());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"Lisbon", "Schaan", "Vaduz"}));
  // Of the three cities only Vaduz carries the tags s2 and s7, and it alone is expected as the
  // city's article.
  const auto article = engine_.cityArticle(map);
  ASSERT_EQ(article->mapObjects().size(), 1u);
  EXPECT_EQ(article->mapObjects()[0]->name(), "Vaduz");
}

// Each typed beginning sets one name of score 1 against places of score 6 whose own names do not
// begin so. The kind of match therefore has to outweigh the score.
TEST_F(IndexQueryTest, APlaceNamedWithThePrefixRanksAboveTheCategoryMatches) {
  ASSERT_NO_FATAL_FAILURE(installCategoryIndex());
  // Monuments, memorials and stations of high scores, whose category names
  // begin with what is typed, beside places of low scores named so.
  const auto map = makeMap("porto",
                           {{.uid = 1, .name = "Padrão", .type = 1022, .score = 6},
                            {.uid = 2, .name = "Obelisco", .type = 1022, .score = 6},
                            {.uid = 3, .name = "Aos Mortos", .type = 1023, .score = 6},
                            {.uid = 4, .name = "Monte Aventino", .type = 7011, .score = 1},
                            {.uid = 5, .name = "Memória Café", .type = 2021, .score = 1},
                            {.uid = 6, .name = "Campanhã", .type = 6012, .score = 6},
                            {.uid = 7, .name = "Estádio do Dragão", .type = 7011, .score = 1},
                            {.uid = 8, .name = "Stamp Café", .type = 2021, .score = 1}},
                           {});
  struct Case {
    const char* typed;
    const char* first;
  } cases[] = {
      {"Mon", "Monte Aventino"},
      {"Mem", "Memória Café"},
      {"Sta", "Stamp Café"},
  };
  for (const auto& c : cases) {
    const auto found = typedSearch(engine_, map, c.typed, 100);
    ASSERT_FALSE(found.empty()) << c.typed;
    EXPECT_EQ(found.front(), c.first) << c.typed;
  }
  // The category matches still follow.
  const auto mon = typedSearch(engine_, map, "Mon", 100);
  EXPECT_EQ(std::count(mon.begin(), mon.end(), "Padrão"), 1);
  EXPECT_EQ(std::count(mon.begin(), mon.end(), "Obelisco"), 1);
}

// A category's places rank by the category's match: once 100 names match
// better, none of them is listed, and with one fewer the best of them is.
TEST_F(IndexQueryTest, CategoryPlacesFollowUntilBetterNameMatchesFillTheList) {
  ASSERT_NO_FATAL_FAILURE(installCategoryIndex());
  struct Case {
    std::size_t named;  // places whose name begins with what is typed
    bool monumentListed;
  } cases[] = {{99, true}, {100, false}};
  for (const auto& c : cases) {
    std::vector<Place> places{{.uid = 1, .name = "Padrão", .type = 1022, .score = 6}};
    // The uids start at 10 to stay clear of Padrão's 1. The number in the base name gives the two
    // cases separate index files.
    for (std::size_t i = 0; i < c.named; ++i) {
      places.push_back({.uid = 10 + i, .name = "Monte " + std::to_string(i), .type = 7011});
    }
    const auto map = makeMap("monte" + std::to_string(c.named), places, {});
    const auto found = typedSearch(engine_, map, "Mon", 100);
    // Both cases end at 100 places, the size of a page: 99 names and the monument, or 100 names
    // with no room left.
    EXPECT_EQ(found.size(), c.named + (c.monumentListed ? 1 : 0)) << c.named;
    EXPECT_EQ(std::count(found.begin(), found.end(), "Padrão"), c.monumentListed ? 1 : 0)
        << c.named;
    if (c.monumentListed) {
      // Last in spite of its score of 6 against 1 for each of the names before it.
      EXPECT_EQ(found.back(), "Padrão") << c.named;
    }
  }
}

// The map itself holds no places, so all results come from the user-content index.
TEST_F(IndexQueryTest, UserContentHitsInTheMapOrWithin20Kilometres) {
  const std::string maps = ORVMap::mapsDirectoryPath();
  fakes_->store->userContent =
      writeIndex(base::files::join(maps, "hub.idx"), UserRecord::factory(),
                 {std::make_shared<UserRecord>(1, "Garten Oma", 48.05, 16.05),
                  std::make_shared<UserRecord>(2, "Garten Ferien", 48.05, 16.25),
                  std::make_shared<UserRecord>(3, "Garten Weit", 48.05, 16.60)});
  // A hit in that index yields only the local id; the place shown is taken from the fake user
  // places. Ids, names and longitudes therefore repeat those of the records above.
  for (const auto& [local, name, lon] : std::vector<std::tuple<int, std::string, double>>{
           {1, "Garten Oma", 16.05}, {2, "Garten Ferien", 16.25}, {3, "Garten Weit", 16.60}}) {
    auto place = std::make_shared<ORVMapObject>(name, std::nullopt, 48.05, lon);
    place->setLocalMapObjectId(local);
    fakes_->userPlaces->places.push_back(place);
  }
  const auto map = makeMap("dorf", {}, {});
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  // With no position given, the map's rectangle decides. It ends at 16.1 east, so only the garden
  // at 16.05 is inside.
  const auto inMap =
      engine_.mapObjectsWithNameInMapLocationSortCriteria("garten", map, std::nullopt, 1);
  EXPECT_EQ(names(inMap->mapObjects()), (std::vector<std::string>{"Garten Oma"}));
  EXPECT_EQ(inMap->mapObjects()[0]->highlightedTitle(), "<em>Garten</em> Oma");

  device::Location east;
  east.coordinate = {48.05, 16.30};  // Oma 18.6 km, Ferien 3.7 km, Weit 22.4 km
  const auto around = engine_.mapObjectsWithNameInMapLocationSortCriteria("garten", map, east, 1);
  // Weit is beyond 20 kilometres and outside the map. The test is about which places are found, so
  // the names are sorted before the comparison.
  EXPECT_EQ(sorted(names(around->mapObjects())),
            (std::vector<std::string>{"Garten Ferien", "Garten Oma"}));
}

// The user's own places found after the index's places (their scores are
// higher): a place of another kind is left out when a place listed before
// equals it (the same unique id, or a hotel overlapping a place's id).
TEST_F(IndexQueryTest, UserPlacesOfOtherKindsEqualToPlacesListedAppearOnce) {
  const std::string maps = ORVMap::mapsDirectoryPath();
  fakes_->store->userContent =
      writeIndex(base::files::join(maps, "hub.idx"), UserRecord::factory(),
                 {std::make_shared<UserRecord>(1, "Lindengarten", 48.05, 16.05),
                  std::make_shared<UserRecord>(2, "Lindenhotel", 48.05, 16.05),
                  std::make_shared<UserRecord>(3, "Lindenhaus", 48.05, 16.05),
                  std::make_shared<UserRecord>(4, "Lindenruh", 48.05, 16.05)});
  // The local id has to be that of the user record with the same name, or a hit would lead to
  // another place.
  const auto addUser = [&](std::shared_ptr<ORVMapObject> place, std::int64_t local) {
    place->setLocalMapObjectId(local);
    fakes_->userPlaces->places.push_back(std::move(place));
  };
  // The same unique id as the index's "Lindenhof" (a hotel kept by the user).
  auto twin = std::make_shared<ORVAddonPublicMapObject>(ORVAddonPublicMapObject::HotelValues{
      .name = "Lindengarten", .latitude = 48.05, .longitude = 16.05});
  // Equal to the uid of Lindenhof below. The different name makes it visible if the place is
  // listed after all.
  twin->setUniqueId(11);
  addUser(twin, 1);
  // A hotel overlapping the index's "Lindenweg" (its key: the unique id).
  auto overlapping = std::make_shared<ORVAddonPublicMapObject>(ORVAddonPublicMapObject::HotelValues{
      .name = "Lindenhotel", .latitude = 48.05, .longitude = 16.05, .overlappedID = 12});
  overlapping->setUniqueId(99);
  addUser(overlapping, 2);
  // Equal to no place: listed.
  auto own = std::make_shared<ORVAddonPublicMapObject>(ORVAddonPublicMapObject::HotelValues{
      .name = "Lindenhaus", .latitude = 48.05, .longitude = 16.05});
  own->setUniqueId(98);
  addUser(own, 3);
  // Neither public nor plain, without ids: listed as well.
  addUser(std::make_shared<ORVMapObject>("Lindenruh", std::nullopt, 48.05, 16.05), 4);
  // The uids 11 and 12 are the ones that the twin's unique id and the hotel's overlapped id refer
  // to. Scores 5 and 4 put these two before the user's places, so that they are already listed
  // when those are compared.
  const auto map = makeMap("dorf",
                           {{.uid = 11, .name = "Lindenhof", .type = 6012, .score = 5},
                            {.uid = 12, .name = "Lindenweg", .type = 6012, .score = 4}},
                           {});
  const auto result =
      engine_.mapObjectsWithNameInMapLocationSortCriteria("linde", map, std::nullopt, 1);
  ASSERT_TRUE(result);
  auto found = names(result->mapObjects());
  std::sort(found.begin(), found.end());
  // Lindengarten is missing because it equals Lindenhof by unique id, and Lindenhotel because it
  // overlaps Lindenweg. Four of the six places remain.
  EXPECT_EQ(found, (std::vector<std::string>{"Lindenhaus", "Lindenhof", "Lindenruh", "Lindenweg"}));
}

TEST_F(IndexQueryTest, ListsComePageByPage) {
  std::vector<Place> places;
  for (int i = 0; i < 150; ++i) {
    // Numbers from 1000 leave 1 to 3 free for the places added after the loop. The score repeats
    // from 0 to 6, so many places tie, and the paging has to keep tied places from appearing twice
    // or not at all. The latitude grows by 0.0005 per place, which the search by distance at the
    // end uses.
    places.push_back({.uid = static_cast<std::uint64_t>(1000 + i),
                      .name = "Laden " + std::to_string(i),
                      .type = 4026,
                      .latitude = 48.0 + 0.0005 * i,
                      .tags = {"402", "4", "a", "b", "c"},
                      .score = static_cast<double>(i % 7)});
  }
  places.push_back({.uid = 1, .name = "Top", .type = 1011, .tags = {"s6", "12", "13"}});
  places.push_back({.uid = 2, .name = "Top ohne 13", .type = 1011, .tags = {"s6", "12"}});
  places.push_back({.uid = 3, .name = "Kein Top", .type = 1011, .tags = {"12", "13"}});
  const auto map = makeMap("dorf", places, {});

  const auto first = engine_.mapObjectsWithObjTypesInMap({4026}, map);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->mapObjects().size(), 100u);
  EXPECT_EQ(first->nbTotalPages(), 2) << "150 hits: the last page partly";
  // Counts as the next page to ask for: 1 after page 0, 2 after page 1, and 3 even after the empty
  // range past the end.
  EXPECT_EQ(first->lastPage(), 1);
  for (std::size_t i = 1; i < first->mapObjects().size(); ++i) {
    EXPECT_GE(first->mapObjects()[i - 1]->sortScore(), first->mapObjects()[i]->sortScore());
  }
  // Continues with the query object of the first page, so that both pages cut their parts from the
  // same ordered hits.
  const auto second = engine_.mapObjectsForSearchQueryAtPageInMap(first->lastSearchQuery(), 1, map);
  EXPECT_EQ(second->mapObjects().size(), 50u);
  EXPECT_EQ(second->lastPage(), 2);
  std::set<std::string> all;
  for (const auto* page : {first.get(), second.get()}) {
    for (const auto& name : names(page->mapObjects())) all.insert(name);
  }
  // The first page has 100 places and the second 50; 150 different names mean that none was
  // repeated at the border between them.
  EXPECT_EQ(all.size(), 150u) << "every place once over the two pages";
  // Page 2 begins past the last of the 150 hits. The request still gives a result, and the number
  // of pages stays the same.
  const auto third = engine_.mapObjectsForSearchQueryAtPageInMap(first->lastSearchQuery(), 2, map);
  EXPECT_EQ(third->lastPage(), 3);
  EXPECT_EQ(third->nbTotalPages(), first->nbTotalPages());

  // Hits to retrieve by the number of type tags.
  device::Location here;
  here.coordinate = {48.05, 16.05};
  const std::vector<std::string> tags = {"4026", "402", "4", "a", "b", "c"};
  // One hundred divided by the number of tags and rounded down, but at least 20: three tags give
  // 33, five give 20, and six would give 16 and are raised to 20.
  const std::uint64_t expected[] = {100, 50, 33, 25, 20, 20};
  for (std::size_t n = 1; n <= tags.size(); ++n) {
    // Passes the first n tags. The two zeros at the end are the radius and the page.
    const auto result = engine_.mapObjectsWithObjTypesInMapLocationRadiusPage(
        {tags.begin(), tags.begin() + static_cast<std::ptrdiff_t>(n)}, map, here, 0, 0);
    ASSERT_TRUE(result->lastSearchQuery());
    EXPECT_EQ(result->lastSearchQuery()->maxHitsToRetrieve(), expected[n - 1]) << n;
    // The call gave the radius 0, and the query carries 20000 instead.
    EXPECT_EQ(result->lastSearchQuery()->radius(), 20000u);
  }

  // Every tag must be carried.
  EXPECT_EQ(names(engine_.topPlacesObjectTypeIDs(map, {12, 13})->mapObjects()),
            (std::vector<std::string>{"Top"}));
  EXPECT_EQ(ORVQuarrixMapObjectFactory::tagsArrayObjectTypeIDs("s6", {12, 13}),
            (std::vector<std::string>{"s6", "12", "13"}));

  // With a location: by distance from the device, not from the searched point.
  ORVCLLocation::sharedInstance()->setFixedLocation({48.03, 16.05});  // at Laden 60
  device::Location south;
  // This is the position of Laden 0. Laden 60 lies at 48.0 plus 60 times 0.0005, which is 48.03,
  // the device's place; were the searched point used, Laden 0 would come first.
  south.coordinate = {48.0, 16.05};
  const auto near = engine_.mapObjectsNearLocationActivePOIListOfMapObjectTypes(south, map, {4026});
  ASSERT_FALSE(near->mapObjects().empty());
  EXPECT_EQ(near->mapObjects().front()->name(), "Laden 60");
}

TEST_F(IndexQueryTest, CategoryIndexOfThePackageGivesTheTypesOfACategory) {
  ASSERT_NO_FATAL_FAILURE(installCategoryIndex());
  // A missing answer becomes an empty list and shows up as a difference in the comparison. The
  // category 101 is expected among its own types, beside 1011 and 1012.
  auto types = engine_.getObjectTypesForCategory(101).value_or(std::vector<std::int64_t>{});
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::int64_t>{101, 1011, 1012}));
  const auto museum = engine_.searchForCategoryInMap(QXSearchQuery().setQueryString("museum"));
  ASSERT_FALSE(museum.empty());
  // Points into the first hit, so the list of hits has to stay alive while it is used.
  const auto* first =
      dynamic_cast<const ORVMapObjectCategoriesIndexable*>(museum.front()->userData().get());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->customScore(), 999);
  EXPECT_LE(museum.size(), 3u);
}

TEST_F(IndexQueryTest, HotelsById) {
  const auto map = makeMap("dorf",
                           {{.uid = 1, .name = "Hotel Post", .type = 1484, .booking = "hotel/post"},
                            {.uid = 2, .name = "Gasthaus", .type = 2011}},
                           {});
  // Number 2 exists but has no booking link, and 3 is not on the map. Both are left out and the
  // call still returns the one hotel.
  const auto result = engine_.mapObjectInAddOnDBWithOrvaneIdsInMap({1, 2, 3}, map);
  ASSERT_EQ(result->mapObjects().size(), 1u);
  EXPECT_EQ(result->mapObjects()[0]->name(), "Hotel Post");
  EXPECT_TRUE(dynamic_cast<ORVAddonPublicMapObject*>(result->mapObjects()[0].get()));
}

// An address search has two texts: the first finds roads by the beginning of the name, the second
// picks from the numbers stored in each road's record.
TEST_F(IndexQueryTest, HouseNumbersFromRoadRecords) {
  const auto map =
      makeMap("dorf",
              {{.uid = 1,
                .name = "Hauptstraße",
                .type = 29011,
                .boundary = 4,
                .houseNumbers = {"1", "10", "12a", "2", "21", "1a"}},
               {.uid = 2, .name = "Hauptplatz", .type = 29011, .houseNumbers = {"1", "3"}},
               {.uid = 3, .name = "Hauptweg", .type = 29011}},
              {boundaryEntry(4, "Mitte")});
  ORVQuarrixAddressMapObjectFactory addresses;
  // Sorted by characters and not by numeric value, so 12a comes before 1a and 1a before 21 in the
  // lists below.
  auto numbers = [](const ORVAddressMapObjectSearchInterface::Hits& hits) {
    std::vector<std::string> out;
    for (const auto& hit : hits) out.push_back(hit->name().value_or("?"));
    std::sort(out.begin(), out.end());
    return out;
  };
  // The typed number may stand anywhere in the house number: 1 finds 10, 12a and also 21, but
  // neither 2 nor Hauptplatz 3.
  EXPECT_EQ(
      numbers(
          addresses
              .getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
                  "haupt", "1", map, 2, 1)),
      (std::vector<std::string>{"Hauptplatz 1", "Hauptstraße 1", "Hauptstraße 10",
                                "Hauptstraße 12a", "Hauptstraße 1a", "Hauptstraße 21"}));
  EXPECT_EQ(
      numbers(
          addresses
              .getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
                  "haupt", "12A", map, 2, 1)),
      (std::vector<std::string>{"Hauptstraße 12a"}));
  // Within a number the apostrophe is dropped, so 2'1 finds 21. In names it becomes a space.
  EXPECT_EQ(
      numbers(
          addresses
              .getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
                  "haupt", "2'1", map, 2, 1)),
      (std::vector<std::string>{"Hauptstraße 21"}));
  EXPECT_TRUE(
      addresses
          .getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
              "nirgends", "1", map, 2, 1)
          .empty());
  // The first argument is the stored number, the second the typed text, and upper and lower case
  // count as the same.
  EXPECT_TRUE(ORVQuarrixAddressMapObjectFactory::houseNumberContains("12a", "12A"));
  EXPECT_FALSE(ORVQuarrixAddressMapObjectFactory::houseNumberContains("2", "1"));

  // All numbers of one road, in its order, with the road's district and no id.
  const auto road = ORVQuarrixCreationObjectFactory::mapObjectWithQuarrixDataMapUsers(
      *record(*map, 1), *map, nullptr);
  const auto all = addresses.getAddressEntriesForMapEntryIDMapAddressPosition(*road, map, 0);
  ASSERT_EQ(all.size(), 6u);
  // Here the number stands before the road's name, the reverse of the search results above. The
  // entries keep the order in which they were stored, so 1a is last though it would sort earlier.
  EXPECT_EQ(all[0]->name(), "1 Hauptstraße");
  EXPECT_EQ(all[5]->name(), "1a Hauptstraße");
  EXPECT_EQ(all[2]->locationDescription(), "Mitte");
  EXPECT_FALSE(all[2]->orvaneId());
  const auto without = ORVQuarrixCreationObjectFactory::mapObjectWithQuarrixDataMapUsers(
      *record(*map, 3), *map, nullptr);
  // Hauptweg has no address data, which gives an empty list and not a failure.
  EXPECT_TRUE(addresses.getAddressEntriesForMapEntryIDMapAddressPosition(*without, map, 2).empty());
}

TEST_F(IndexQueryTest, ADamagedSourceContributesNothing) {
  const std::string maps = ORVMap::mapsDirectoryPath();
  // A good source beside the damaged one. Its place has to survive the failure of the map's index.
  fakes_->store->userContent =
      writeIndex(base::files::join(maps, "hub.idx"), UserRecord::factory(),
                 {std::make_shared<UserRecord>(1, "Krone Garten", 48.05, 16.05)});
  auto garden = std::make_shared<ORVMapObject>("Krone Garten", std::nullopt, 48.05, 16.05);
  garden->setLocalMapObjectId(1);
  fakes_->userPlaces->places.push_back(garden);
  writeIndex(base::files::join(maps, "kaputt.idx"), ORVMapObjectIndexable::factory(),
             {std::make_shared<DamagedRecord>("Krone")});
  auto map = makeMap("kaputt", {}, {});
  // makeMap wrote a good index; put the damaged one in its place.
  writeIndex(base::files::join(maps, "kaputt.idx"), ORVMapObjectIndexable::factory(),
             {std::make_shared<DamagedRecord>("Krone")});
  std::vector<std::string> errors;
  // Set up before the search so that its messages are caught. The list of errors is declared first
  // because the capture writes into it until the test ends.
  base::LogCapture capture([&](base::LogLevel level, const std::string&, const std::string& line) {
    if (level == base::LogLevel::Error) errors.push_back(line);
  });
  const auto result =
      engine_.mapObjectsWithNameInMapLocationSortCriteria("krone", map, std::nullopt, 1);
  ASSERT_TRUE(result);
  // The damaged entry matches the typed text too, but its record cannot be read and it is dropped.
  // The error it raises goes to the log and does not reach the caller.
  EXPECT_EQ(names(result->mapObjects()), (std::vector<std::string>{"Krone Garten"}));
  EXPECT_FALSE(errors.empty());
  const auto types = engine_.mapObjectsWithObjTypesInMap({2011}, map);
  ASSERT_TRUE(types);
  EXPECT_TRUE(types->mapObjects().empty());
}

// The tag palaciodabolsa is the title in lower case without its accent and spaces, the form by
// which an article is found. Dorf has the tags s2 and s7 of a city, and Gasthaus has none, so it
// is no article.
TEST_F(IndexQueryTest, ArticlesByTitleTagAndScore) {
  const auto map = makeMap(
      "dorf",
      {{.uid = 1, .name = "Palácio da Bolsa", .type = 1011, .tags = {"s2", "s6", "palaciodabolsa"}},
       {.uid = 2, .name = "Dorf", .type = 20100, .tags = {"s2", "s7", "dorf"}},
       {.uid = 3, .name = "Gasthaus", .type = 2011}},
      {});
  const auto bolsa = engine_.mapObjectWithWikiTitleInMap("Palácio da Bolsa", map);
  ASSERT_TRUE(bolsa);
  EXPECT_EQ(bolsa->uniqueId(), 1);
  EXPECT_FALSE(engine_.mapObjectWithWikiTitleInMap("Gasthaus", map));
  // With no types given, s6 is the one tag required, and Dorf does not carry it.
  EXPECT_EQ(names(engine_.topPlacesObjectTypeIDs(map, {})->mapObjects()),
            (std::vector<std::string>{"Palácio da Bolsa"}));
  // These two queries give no result object at all, unlike searches that find nothing and return
  // an empty list.
  EXPECT_FALSE(engine_.pinnedMapObjects());
  EXPECT_FALSE(
      engine_.mapObjectsWithRecommendationsForUserLocation(*fakes_->facade->user, std::nullopt));
}

}  // namespace
}  // namespace placestest
