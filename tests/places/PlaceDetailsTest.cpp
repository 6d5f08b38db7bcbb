/*
 * Checks three parts of a place: details that are loaded on first need, the tests on its type, and
 * the house numbers unpacked from compressed JSON. The detail test replaces the loader with one
 * that counts its calls, so it needs no stored data. The house number tests hand compressed text
 * to setAddressJSON and read it back through addresses(), which does the parsing. They tell apart
 * a list, an empty list and no list at all.
 */
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "places/ORVMapObject.h"
#include "places/PlacesTestSupport.h"
#include "platform/base/Log.h"
#include "platform/base/Zlib.h"

namespace {

// A place whose details come from a counted load.
class CountingPlace : public ORVMapObject {
 public:
  // Counts before the early return, so calls made after the details are there still show in loads.
  // Setting the flag at the end is what makes later calls return early.
  void loadDownloadedDetailData() override {
    ++loads;
    if (downloadeddetaildata()) return;
    setPhone("+351 222 002 037");
    setOpening_hours("Mo-Su 09:30-19:00");
    setDownloadeddetaildata(true);
  }
  int loads = 0;
};

TEST(PlaceDetails, EveryDetailGetterLoadsTheDetailsFirst) {
  CountingPlace place;
  EXPECT_EQ(place.phone(), "+351 222 002 037");
  EXPECT_EQ(place.opening_hours(), "Mo-Su 09:30-19:00");
  // The loader sets no website, so a loaded place can still lack a detail.
  EXPECT_EQ(place.website(), std::nullopt);
  place.address_1();
  place.address_2();
  place.wikipediaTitle();
  place.wikipediaAbstract();
  place.cuisine();
  place.denomination();
  place.operatorName();
  // Three getters in the expectations above and seven called bare make 10. The calls below come
  // after this check and are not part of the count.
  EXPECT_EQ(place.loads, 10);
  EXPECT_TRUE(place.downloadeddetaildata());
  EXPECT_EQ(place.sortOrder(), 0);
  EXPECT_FALSE(place.isBookingHotel());
}

// Adds nothing to its base; it gives these tests a suite name of their own on the PlacesTest
// setup.
class PlaceTypeTest : public placestest::PlacesTest {};

TEST_F(PlaceTypeTest, RoadIsATypeOrAParentNamedRoad) {
  const struct {
    std::int64_t type;
    bool road;
  } cases[] = {
      {29011, true},  // Main road, under "Road"
      {29013, true},  // Pedestrian street, under "Road"
      {2901, true},   // "Road" itself
      {15, false},    // Address, under "Address" (below the level-1 "Road")
      {1011, false},  // Museum
      {424242, false},
  };
  for (const auto& c : cases) {
    ORVMapObject place;
    place.setMapObjectTypeId(c.type);
    EXPECT_EQ(place.isRoad(), c.road) << c.type;
  }
}

TEST_F(PlaceTypeTest, TypeLeftOutOfSearchResults) {
  // Only the first entry has to name std::pair: the element type is deduced from it, and the
  // others are plain braces converted to it.
  for (const auto& [type, hidden] : {std::pair{1954, true}, {30011, false}, {0, false}}) {
    ORVMapObject place;
    place.setMapObjectTypeId(type);
    EXPECT_EQ(place.isNotShownInSearchResult(), hidden) << type;
  }
}

// --- House numbers --------------------------------------------------------------------

std::string zlibCompress(const std::string& text) {
  // compress2 reads size as the room in the buffer and writes back the length used. The buffer
  // therefore starts at the upper bound and is cut afterwards, or zero bytes would trail the
  // stream.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                      Z_BEST_COMPRESSION),
            Z_OK);
  out.resize(size);
  return out;
}

std::string gzip(const std::string& text) {
  return base::zlib::gzipCompress(text).value_or("");
}

const std::string kTwoNumbers = R"([["12a", 41.1, -8.6], ["14", 41.2, -8.7]])";

// Dereferences the list unchecked, so the road must have one; the caller asserts that first.
std::vector<std::string> numbersOf(ORVMapObject& road) {
  std::vector<std::string> numbers;
  for (const auto& entry : *road.addresses()) numbers.push_back(entry.houseNumber);
  return numbers;
}

TEST(HouseNumbers, ReadFromZlibAndGzipData) {
  for (const auto& [label, data] :
       {std::pair{"zlib", zlibCompress(kTwoNumbers)}, {"gzip", gzip(kTwoNumbers)}}) {
    // Held by a shared_ptr because each entry keeps a weak handle to its road, which is locked and
    // compared below.
    auto road = std::make_shared<ORVMapObject>();
    road->setAddressJSON(data);
    ASSERT_TRUE(road->addresses()) << label;
    ASSERT_EQ(road->addresses()->size(), 2u) << label;
    const auto& first = road->addresses()->front();
    EXPECT_EQ(first.houseNumber, "12a") << label;
    EXPECT_DOUBLE_EQ(first.latitude, 41.1) << label;
    EXPECT_DOUBLE_EQ(first.longitude, -8.6) << label;
    EXPECT_EQ(first.mapObj.lock(), road) << label;
    EXPECT_EQ(first.description(), "HouseNumber: 12a, lat: 41.100000, lon: -8.600000");
    EXPECT_EQ(numbersOf(*road), (std::vector<std::string>{"12a", "14"})) << label;
  }
}

TEST(HouseNumbers, BadListsGiveAnEmptyListAndNoDataGivesNone) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // A good list after 5 MiB of blanks: valid JSON, only too large.
  const std::string aboveCap = std::string(5u << 20, ' ') + kTwoNumbers;
  // Half a stream still starts like good zlib data, so the failure shows only while unpacking.
  std::string truncated = zlibCompress(kTwoNumbers);
  truncated.resize(truncated.size() / 2);
  const struct {
    const char* label;
    std::string data;
  } cases[] = {
      {"empty array", zlibCompress("[]")},
      {"truncated", truncated},
      {"not compressed", kTwoNumbers},
      {"not JSON", zlibCompress("[[\"12\", 41.1, -8.6]")},
      {"an object", zlibCompress(R"({"12": [41.1, -8.6]})")},
      {"number as house number", zlibCompress(R"([["12", 41.1, -8.6], [14, 41.2, -8.7]])")},
      {"text as latitude", zlibCompress(R"([["12", "41.1", -8.6]])")},
      {"two values", zlibCompress(R"([["12", 41.1]])")},
      {"above the cap", gzip(aboveCap)},
      {"nested too deep", zlibCompress(std::string(200000, '[') + std::string(200000, ']'))},
  };
  for (const auto& c : cases) {
    ORVMapObject road;
    road.setAddressJSON(c.data);
    ASSERT_TRUE(road.addresses()) << c.label;
    EXPECT_TRUE(road.addresses()->empty()) << c.label;
  }
  ORVMapObject plain;
  EXPECT_EQ(plain.addresses(), std::nullopt);
}

TEST(HouseNumbers, BuiltOnce) {
  ORVMapObject road;
  road.setAddressJSON(zlibCompress(kTwoNumbers));
  // This call builds the list, so it has to come before the data is replaced. The empty array set
  // next then has no effect, and the size stays 2.
  ASSERT_EQ(road.addresses()->size(), 2u);
  road.setAddressJSON(zlibCompress("[]"));
  EXPECT_EQ(road.addresses()->size(), 2u);
  EXPECT_TRUE(road.addresses()->front().mapObj.expired()) << "a place on the stack has no handle";
}

}  // namespace
