/*
 * Checks the binary records behind the search index by writing bytes value by value, reading them
 * through deserializeClassVersion and comparing the result with the getters and with what
 * serialize writes back. The writing calls pass no field names, so the order of values is the
 * whole contract between the helpers and the record classes. Because the reference bytes do not
 * come from serialize, a reader and writer that agree on a wrong order still fail. Place, boundary
 * and category records follow in turn, and the last test carries a place record on into a map
 * object.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVMap.h"
#include "places/ORVBoundaryIndexable.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObjectCategoriesIndexable.h"
#include "places/ORVMapObjectIndexable.h"
#include "places/ORVPublicMapObject.h"
#include "places/PlacesTestSupport.h"
#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXException.h"
#include "searchindex/objects/QXSerializer.h"

namespace placestest {
namespace {

// Every serializer and deserializer here gets this same number, so bytes are read under the format
// they were written in.
constexpr std::uint64_t kFormat = 9;

// The 42 values of a place record in the file's order, written value by value
// as an index built elsewhere holds them (names en, de, fr, es, it).
std::vector<std::uint8_t> handWrittenPlaceRecord() {
  QXSerializer out(kFormat);
  out.writeInteger(1234567);
  out.writeString("Stadtmuseum");
  // 18 is 2 + 16, and the bits follow the order of the names below: 2 marks the second, de, and 16
  // the fifth, it. Those two are written as absent because the local name stands in for them.
  out.writeByte(18);  // de and it: the local name
  out.writeString("City Museum");
  out.writeString(std::nullopt);
  out.writeString(std::nullopt);
  out.writeString("Museo de la ciudad");  // es
  out.writeString(std::nullopt);          // it
  out.writeLatitudeWithLongitude(48.25, 16.375);
  out.writeUnsignedInteger(1011);
  // An empty literal stands for an absent value, because this list of plain C strings cannot hold
  // an optional; the loop body tests the first character. Adding or removing an entry shifts the
  // meaning of all that follow.
  for (const char* detail : {"", "", "Stadt", "+43 1 234", "https://museum.example", "Mo-Su 10-18",
                             "Hauptstraße", "1010", "5"}) {
    out.writeString(*detail ? std::optional<std::string>(detail) : std::nullopt);
  }
  out.writeUnsignedInteger(42);
  for (const char* title : {"City Museum", "Stadtmuseum", "", "", ""}) {
    out.writeString(*title ? std::optional<std::string>(title) : std::nullopt);
  }
  for (const char* abstract : {"A museum.", "Ein Museum.", "", "Un museo.", ""}) {
    out.writeString(*abstract ? std::optional<std::string>(abstract) : std::nullopt);
  }
  // Scores and prices are stored as whole hundredths: 250 reads back as 2.5 and 16550 as 165.5.
  // The 860 further down follows the same rule and gives 8.6, while 2144 is a plain count.
  for (const std::uint64_t hundredths : {250u, 0u, 7900u, 16550u, 300u}) {
    out.writeUnsignedInteger(hundredths);
  }
  out.writeString("hotel/museum");
  out.writeString(std::nullopt);
  out.writeString("EUR");
  out.writeUnsignedInteger(2144);
  out.writeUnsignedInteger(860);
  out.writeUnsignedInteger(7);  // any value but 0 is a metro station
  const std::vector<std::uint8_t> houseNumbers = {1, 2, 3};
  out.writeBuffer(std::span<const std::uint8_t>(houseNumbers));
  return out.getResult();
}

// Callers may pass a temporary vector, so the returned record has to own everything it read; the
// bytes can be gone by the time a getter is called.
ORVMapObjectIndexable readPlace(const std::vector<std::uint8_t>& bytes) {
  ORVMapObjectIndexable record;
  QXDeserializer in(bytes.data(), bytes.size(), kFormat);
  record.deserializeClassVersion(in, 1);
  return record;
}

TEST(IndexRecordTest, PlaceRecordReadsEveryFieldInTheFileOrder) {
  const ORVMapObjectIndexable record = readPlace(handWrittenPlaceRecord());
  EXPECT_EQ(record.getUID(), "1234567");
  EXPECT_EQ(record.hash(), 1234567u);
  EXPECT_EQ(record.name(), "Stadtmuseum");
  EXPECT_NEAR(record.latitude(), 48.25, 1e-5);
  EXPECT_NEAR(record.longitude(), 16.375, 1e-5);
  EXPECT_EQ(record.objTypeID(), 1011u);
  EXPECT_EQ(record.OSMoperator(), "Stadt");
  EXPECT_EQ(record.phone(), "+43 1 234");
  EXPECT_EQ(record.street(), "Hauptstraße");
  EXPECT_EQ(record.postcode(), "1010");
  EXPECT_EQ(record.housenumber(), "5");
  EXPECT_FALSE(record.cuisine());
  EXPECT_EQ(record.boundaryID(), 42u);
  EXPECT_FLOAT_EQ(record.wikiScore(), 2.5f);
  EXPECT_EQ(record.customScore(), 0.0);
  EXPECT_FLOAT_EQ(record.hotelPriceMin(), 79.0f);
  EXPECT_FLOAT_EQ(record.hotelPriceMax(), 165.5f);
  EXPECT_FLOAT_EQ(record.hotelRating(), 3.0f);
  EXPECT_EQ(record.bookingURL(), "hotel/museum");
  EXPECT_EQ(record.hotelCurrency(), "EUR");
  EXPECT_EQ(record.bookingReviewNumber(), 2144u);
  EXPECT_FLOAT_EQ(record.bookingReviewScore(), 8.6f);
  EXPECT_TRUE(record.isMetroStation());
  EXPECT_EQ(record.addressJson(), (std::vector<std::uint8_t>{1, 2, 3}));

  // Names by content language (en, de, fr, it, es): bits 2 (de) and 16 (it)
  // without stored names give the local name; fr has neither.
  const std::vector<std::optional<std::string>> names = {"City Museum", "Stadtmuseum", std::nullopt,
                                                         "Stadtmuseum", "Museo de la ciudad"};
  for (int language = 0; language < 5; ++language) {
    EXPECT_EQ(record.nameForLang(language), names[static_cast<std::size_t>(language)]) << language;
  }
  // Languages run from 0 to 4. An index past either end gives no value, not the local name.
  EXPECT_FALSE(record.nameForLang(5));
  EXPECT_FALSE(record.nameForLang(-1));
  // The getters count it as 3 and es as 4, while the file stores es before it, so the fourth
  // stored abstract comes out at index 4. The local-name bits do not reach abstracts: it has its
  // bit set and still gives nothing.
  const std::vector<std::optional<std::string>> abstracts = {
      "A museum.", "Ein Museum.", std::nullopt, std::nullopt, "Un museo."};
  for (int language = 0; language < 5; ++language) {
    EXPECT_EQ(record.wikiAbstractForLang(language), abstracts[static_cast<std::size_t>(language)])
        << language;
  }
  EXPECT_FALSE(record.wikiAbstractForLang(5));
}

TEST(IndexRecordTest, PlaceRecordWritesTheBytesItReads) {
  const auto bytes = handWrittenPlaceRecord();
  const ORVMapObjectIndexable record = readPlace(bytes);
  QXSerializer out(kFormat);
  record.serialize(out);
  // Byte for byte but for isMetroStation, which is written back as 1.
  ASSERT_EQ(out.size(), bytes.size());
  // Equal sizes are asserted first because this loop indexes both buffers by the length of one.
  // The single difference is the metro value, 7 on the way in and 1 on the way out, and both take
  // the same number of bytes.
  std::size_t differences = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) differences += bytes[i] != out.getResult()[i];
  EXPECT_EQ(differences, 1u);
  const ORVMapObjectIndexable back = readPlace(out.getResult());
  EXPECT_EQ(back.description(), record.description());
  EXPECT_EQ(back.addressJson(), record.addressJson());
  EXPECT_TRUE(back.isMetroStation());
}

// Cuts the record at every length from 0 up to one byte short of complete. Each cut must raise, so
// no trailing value may be treated as optional.
TEST(IndexRecordTest, ShortPlaceRecordRaisesAndKeepsWhatWasRead) {
  const auto bytes = handWrittenPlaceRecord();
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    ORVMapObjectIndexable record;
    QXDeserializer in(bytes.data(), length, kFormat);
    EXPECT_THROW(record.deserializeClassVersion(in, 1), QXException) << length;
    // Past 20 bytes the id and the 11-letter name are complete, so the name must survive the
    // exception raised by a later value.
    if (length > 20) {
      EXPECT_EQ(record.name(), "Stadtmuseum") << length;
    }
  }
}

TEST(IndexRecordTest, PlaceRecordsOrderByCustomScoreHighestFirst) {
  std::vector<std::shared_ptr<ORVMapObjectIndexable>> records;
  for (const double score : {3.0, 9.5, 1.0}) {
    records.push_back(std::make_shared<ORVMapObjectIndexable>());
    records.back()->setCustomScore(score);
  }
  // A negative result from compare means "comes first", so the higher score has to give the
  // negative value. Comparing a record with itself must give 0, or the sort would lack the strict
  // ordering it requires.
  std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
  EXPECT_EQ(records[0]->customScore(), 9.5);
  EXPECT_EQ(records[1]->customScore(), 3.0);
  EXPECT_EQ(records[2]->customScore(), 1.0);
  EXPECT_EQ(records[0]->compare(*records[0]), 0);
}

// The boundary record of id 42 with only level 9 and the unlevelled name.
std::vector<std::uint8_t> handWrittenBoundary(std::uint32_t id) {
  QXSerializer out(kFormat);
  out.writeUnsignedInteger(id);
  // Levels are written in ascending order and absent ones still take their place in the stream;
  // the unlevelled name comes last.
  for (int level = 1; level <= 11; ++level) {
    out.writeString(level == 9 ? std::optional<std::string>("Innere Stadt") : std::nullopt);
  }
  out.writeString("Wien");
  return out.getResult();
}

TEST(IndexRecordTest, BoundaryRecordGivesTheDistrictText) {
  const auto bytes = handWrittenBoundary(42);
  ORVBoundaryIndexable record;
  QXDeserializer in(bytes.data(), bytes.size(), kFormat);
  record.deserializeClassVersion(in, 0);
  EXPECT_EQ(record.getUID(), "42");
  EXPECT_FALSE(record.boundaryForLevel(12));
  // The nine slots run from level 11 down to level 3, so level 9 lands in slot 11 - 9 = 2. Levels
  // 2 and 1 are not passed on. The unlevelled name goes in separately and leads the text.
  std::array<std::optional<std::string>, 9> levels;
  for (int level = 11; level >= 3; --level) {
    levels[static_cast<std::size_t>(11 - level)] = record.boundaryForLevel(level);
  }
  EXPECT_EQ(
      ORVGenericMapObject::locationDescriptionFromBoundaryNames(levels, record.boundary_empty()),
      "Wien, Innere Stadt");
  QXSerializer out(kFormat);
  record.serialize(out);
  EXPECT_EQ(out.getResult(), bytes);
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    ORVBoundaryIndexable shorter;
    QXDeserializer cut(bytes.data(), length, kFormat);
    EXPECT_THROW(shorter.deserializeClassVersion(cut, 0), QXException) << length;
  }

  // Boundary records sort by id, highest first: 3, 17, 5 becomes 17, 5, 3.
  std::vector<std::shared_ptr<ORVBoundaryIndexable>> records;
  for (const std::uint32_t id : {3u, 17u, 5u}) {
    records.push_back(std::make_shared<ORVBoundaryIndexable>());
    records.back()->setBoundaryID(id);
  }
  std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
  EXPECT_EQ(records[0]->boundaryID(), 17u);
  EXPECT_EQ(records[1]->boundaryID(), 5u);
  EXPECT_EQ(records[2]->boundaryID(), 3u);
}

// The score of 999 is never set here, so it has to come from the record class itself. The single
// tag repeats the id given through setTagID.
TEST(IndexRecordTest, CategoryRecordScores999AndIsTaggedWithItsId) {
  ORVMapObjectCategoriesIndexable written;
  written.setTagID("1011");
  written.setCategoryName("Museum");
  QXSerializer out(kFormat);
  written.serialize(out);
  ORVMapObjectCategoriesIndexable record;
  QXDeserializer in(out.getResult().data(), out.size(), kFormat);
  record.deserializeClassVersion(in, 0);
  EXPECT_EQ(record.customScore(), 999);
  EXPECT_EQ(record.getUID(), "1011");
  EXPECT_EQ(record.categoryName(), "Museum");
  EXPECT_EQ(record.getTags(), (std::vector<std::string>{"1011"}));
  EXPECT_EQ(record.compare(written), 0);
}

class IndexRecordPlaceTest : public PlacesTest {};

// Keeps two cases apart: no buffer gives no address list at all, while an empty buffer gives a
// list without entries. The empty buffer also goes through a write and a read, which must not turn
// it into an absent one.
TEST_F(IndexRecordPlaceTest, HouseNumberBufferAbsentOrEmpty) {
  ORVMapObjectIndexable record = readPlace(handWrittenPlaceRecord());
  ORVMap map;
  record.setAddressJson(std::nullopt);
  const auto without = ORVPublicMapObject::withIndexable(record, map);
  ASSERT_TRUE(without);
  EXPECT_FALSE(without->addressJSON());
  EXPECT_FALSE(without->addresses());

  record.setAddressJson(std::vector<std::uint8_t>{});
  QXSerializer out(kFormat);
  record.serialize(out);
  const ORVMapObjectIndexable back = readPlace(out.getResult());
  ASSERT_TRUE(back.addressJson());
  EXPECT_TRUE(back.addressJson()->empty());
  const auto empty = ORVPublicMapObject::withIndexable(back, map);
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->addresses());
  EXPECT_TRUE(empty->addresses()->empty());
}

}  // namespace
}  // namespace placestest
