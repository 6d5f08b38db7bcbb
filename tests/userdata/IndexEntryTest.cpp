// Entries of the user-content index "hub.idx": identity, texts, tags, the
// round trip of their bytes (64-bit ids, coordinates under a comma-decimal
// locale) and a search of the published index.
#include <clocale>
#include <cstdint>
#include <locale>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/ORVHubDataIndexable.h"
#include "hub/ORVHubIndexRecords.h"
#include "hub/ORVHubPersistController.h"
#include "platform/base/SerialQueue.h"
#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXHit.h"
#include "searchindex/objects/QXIndex.h"
#include "searchindex/objects/QXSearchQuery.h"
#include "searchindex/objects/QXSearchResult.h"
#include "searchindex/objects/QXSerializer.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using userdatatest::UserDataTest;

// Given to the writer and the reader alike, since bytes must be read in the format they were
// written in.
constexpr std::uint64_t kFormat = 11;

// Writes the entry and reads it into a fresh one, so a field that is not serialized comes back
// unset. The reader works on the data of `bytes`, which therefore has to stay alive until the
// reading is done.
ORVHubDataIndexable roundTrip(const ORVHubDataIndexable& entry) {
  QXSerializer writer(kFormat);
  entry.serialize(writer);
  const auto bytes = writer.getResult();
  QXDeserializer reader(bytes.data(), bytes.size(), kFormat);
  ORVHubDataIndexable back;
  back.deserializeClassVersion(reader, 0);
  return back;
}

// A decimal comma for the C++ global locale, as a German locale gives.
struct CommaDecimal : std::numpunct<char> {
  // Only the decimal sign is changed; the base class groups no digits, so whole numbers print as
  // before.
  char do_decimal_point() const override { return ','; }
};

// Sets a German number format for the process while alive: the C++ global
// locale always, the C locale when the system has "de_DE".
class GermanNumbers {
 public:
  // The locale takes over the facet made with new and deletes it itself. A locale combined in this
  // way has no name, so setting it cannot be relied on to change the C locale, which is why
  // setlocale is called as well.
  GermanNumbers()
      : previous_(std::locale::global(std::locale(std::locale::classic(), new CommaDecimal))) {
    // setlocale returns null for a name the system lacks; the first one that works ends the
    // search. With none of them, only the C++ streams use the comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      if (std::setlocale(LC_NUMERIC, name)) break;
    }
  }
  // Both locales belong to the whole process, so they are put back here, even when a failed
  // assertion leaves the test early.
  ~GermanNumbers() {
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(previous_);
  }

 private:
  std::locale previous_;
};

TEST(IndexEntryTest, IdentityTextsAndTags) {
  struct Case {
    std::int32_t type;
    std::optional<std::int64_t> mapobjectID;
    std::string uid;
    std::string tag;
    std::vector<std::string> texts;
  };
  // 2^40 has only zeros in its low 32 bits, so an id cut to 32 bits would give the tag "0" instead
  // of "1099511627776".
  const std::int64_t big = std::int64_t{1} << 40;
  // The uid is a letter for the type followed by the local id 12; the unknown type 7 gets no
  // letter. A missing mapobjectID gives the tag "0". The text "tp" closes each list and stands
  // alone when the type has no text of its own.
  const std::vector<Case> cases = {
      {ORVHubDataIndexable::kTypeRating, 360, "r12", "360", {"Great view", "tp"}},
      {ORVHubDataIndexable::kTypeNote, big, "n12", "1099511627776", {"closed on Mondays", "tp"}},
      {ORVHubDataIndexable::kTypePin, std::nullopt, "p12", "0", {"My café", "tp"}},
      {7, std::nullopt, "12", "0", {"tp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uid);
    ORVHubDataIndexable entry;
    entry.setType(c.type);
    entry.setLocalMapObjID(12);
    entry.setMapobjectID(c.mapobjectID);
    if (c.type == ORVHubDataIndexable::kTypeRating) entry.setUserMessage(std::string("Great view"));
    if (c.type == ORVHubDataIndexable::kTypeNote)
      entry.setNoteMessage(std::string("closed on Mondays"));
    if (c.type == ORVHubDataIndexable::kTypePin) entry.setMyPinName(std::string("My café"));
    EXPECT_EQ(entry.getUID(), c.uid);
    EXPECT_EQ(entry.getTags(), std::vector<std::string>{c.tag});
    EXPECT_EQ(entry.textToIndex(), c.texts);
    EXPECT_EQ(entry.customScore(), 9);
  }
}

TEST(IndexEntryTest, BytesRoundTripWithWideIdsUnderACommaLocale) {
  // Stays alive to the end of the test, so the coordinateText and parseCoordinate checks after the
  // loop run under the comma too.
  GermanNumbers german;
  struct Case {
    const char* name;
    std::int64_t mapobjectID;
    std::int64_t localId;
    double latitude;
    double longitude;
  };
  const std::int64_t big = std::int64_t{1} << 40;
  const std::vector<Case> cases = {
      {"ids of 2^40", big, big + 5, 41.141264, -8.615764},
      {"small ids", 360, 7, -33.868820, 151.209296},
      {"a sign-extended 32-bit id", -5, 2147483647, 0.00001, -179.99999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ORVHubDataIndexable entry;
    entry.setType(ORVHubDataIndexable::kTypeRating);
    entry.setMapobjectID(c.mapobjectID);
    entry.setLocalMapObjID(c.localId);
    entry.setUserRating(2);
    entry.setUserMessage(std::string("Grüße, schön"));
    entry.setLatitude(c.latitude);
    entry.setLongitue(c.longitude);
    const ORVHubDataIndexable back = roundTrip(entry);
    EXPECT_EQ(back.mapobjectID(), c.mapobjectID);
    EXPECT_EQ(back.localMapObjID(), c.localId);
    EXPECT_EQ(back.getUID(), entry.getUID());
    EXPECT_EQ(back.getTags(), entry.getTags());
    EXPECT_EQ(back.userRating(), 2);
    EXPECT_EQ(back.userMessage(), "Grüße, schön");
    // A text that was never set has to come back as no value, not as an empty string.
    EXPECT_EQ(back.noteMessage(), std::nullopt);
    EXPECT_EQ(back.type(), ORVHubDataIndexable::kTypeRating);
    // Both values are dereferenced below, so the test must stop here if one is missing.
    ASSERT_TRUE(back.latitude() && back.longitue());
    // Single precision keeps the five decimals.
    EXPECT_NEAR(*back.latitude(), c.latitude, 1e-5);
    // Floats between 128 and 256 lie 2^-16, about 1.5e-5, apart, while those between 32 and 64 lie
    // about 3.8e-6 apart. Longitudes such as 151.209296 therefore get a wider tolerance than the
    // latitudes.
    EXPECT_NEAR(*back.longitue(), c.longitude, 2e-5);
  }
  // The text has a point and exactly five decimals whatever the locale: the sixth digit is rounded
  // away here, and -8.6 is filled up with zeros below.
  EXPECT_EQ(ORVHubDataIndexable::coordinateText(41.141264), "41.14126");
  EXPECT_EQ(ORVHubDataIndexable::coordinateText(-8.6), "-8.60000");
  // Reading stops at the comma, as only a point is a decimal sign, and so gives 41. A text that
  // does not start with a number gives no value.
  EXPECT_EQ(ORVHubDataIndexable::parseCoordinate(std::string("41,14126")), 41.0f);
  EXPECT_FALSE(ORVHubDataIndexable::parseCoordinate(std::string("north")));
}

TEST(IndexEntryTest, EveryShorterPrefixOfTheBytesFailsCleanly) {
  ORVHubDataIndexable entry;
  entry.setType(ORVHubDataIndexable::kTypeNote);
  entry.setLocalMapObjID(3);
  entry.setNoteMessage(std::string("terrace"));
  QXSerializer writer(kFormat);
  entry.serialize(writer);
  const auto bytes = writer.getResult();
  // The full length is left out because it is the one that reads correctly. Length 0 is included,
  // so an empty buffer has to throw as well.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    // The reader is told a shorter length while the rest of the bytes is still in memory. If it
    // read past its length it would find valid data and not throw, and the check would fail.
    QXDeserializer reader(bytes.data(), length, kFormat);
    ORVHubDataIndexable back;
    EXPECT_ANY_THROW(back.deserializeClassVersion(reader, 0)) << length;
  }
}

// A suite of its own because googletest does not allow TEST and TEST_F in one suite, and the entry
// tests above need no user data.
class HubIndexTest : public UserDataTest {};

// A rating and a note of one place are two entries; the note is found by a
// word of its text.
TEST_F(HubIndexTest, NoteIsFoundBySearchingTheIndex) {
  auto spot = place(360);
  auto attributes = ORVHubMapObjAttributes::initWithMapObjAndPinColor(*spot, std::nullopt);
  // No entry is made for the note by hand: setting it through the attributes is what puts the "n"
  // entry into the index.
  attributes->setNote(std::string("closed on Mondays"));
  auto index = ORVHubPersistController::sharedInstance()->hubIndexFile();
  ASSERT_TRUE(index);
  auto rating = std::make_shared<ORVHubDataIndexable>();
  rating->setType(ORVHubDataIndexable::kTypeRating);
  rating->setLocalMapObjID(spot->localMapObjectId());
  rating->setUserMessage(std::string("great stairs"));
  index->setEntry(rating);
  // Publishing runs on a background queue, so the queues are drained before the published entries
  // are counted.
  index->publishChangesInBackground();
  base::drainGlobalQueues();

  // Both entries share the local id, and only the letter in front keeps the rating from replacing
  // the note.
  const std::string id = std::to_string(*spot->localMapObjectId());
  EXPECT_EQ(index->nbPublishedEntries(), 2u);
  EXPECT_TRUE(index->getEntryByUID("n" + id));
  EXPECT_TRUE(index->getEntryByUID("r" + id));

  // Lower case finds "Mondays". The rating's text lacks the word, so exactly one hit is expected.
  const auto query = QXSearchQuery::queryWithString("mondays");
  const auto result = index->search(*query);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->hits().size(), 1u);
  // A hit carries its entry as general user data; the cast checks that it was read back as this
  // class.
  const auto found = std::dynamic_pointer_cast<ORVHubDataIndexable>(result->hits()[0]->userData());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->getUID(), "n" + id);
}

}  // namespace
