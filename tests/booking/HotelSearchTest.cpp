// The hotel availability search: the reply's rows, the hotels node and the
// merge of live prices into its places, the request on the wire against a Hub
// peer, transport failures, cancelling a search that waits for the Hub, and
// the photo request of one hotel.
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "booking/HotelTestSupport.h"
#include "booking/ORVHotelBookingSearchManager.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructureHotelBooking.h"
#include "hub/HubPeer.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubResponse.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVAddonPublicMapObject.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"

namespace {

using bookingtest::hotel;
using bookingtest::reply;
using bookingtest::row;
using nlohmann::json;

// Sets an environment variable for the scope and restores it afterwards
// (the locale's region, the time zone).
class ScopedEnv {
 public:
  // Keeps the old value as a string of its own before changing anything, since the text getenv
  // points to may not survive the setenv below. A null value removes the variable for the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
    // The C library's time zone data follows TZ only once it is read again, so local days computed
    // in the scope depend on this call.
    tzset();
  }
  // A variable that was not set before is removed again rather than left as an empty text. Scopes
  // may nest: the inner one puts back what the outer one had set, as the locale test below needs.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
    tzset();
  }
  // A copy would restore the variable a second time, at the end of some other scope.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  // Empty means the variable was not set, which differs from being set to an empty text.
  std::optional<std::string> old_;
};

// Starts a Hub peer that answers from a JSON table. A table that does not parse is recorded as a
// failure and gives a peer without rows, so the caller still gets an object it can use; an ASSERT
// could not be used in a function that returns a value.
std::unique_ptr<hubtest::HubPeer> peerWith(const std::string& table) {
  auto rows = hubtest::parseHubReplyTable(table);
  EXPECT_TRUE(rows.ok()) << rows.error();
  return std::make_unique<hubtest::HubPeer>(rows.ok() ? rows.value()
                                                      : std::vector<hubtest::HubReplyRow>{});
}

// Positions 0 to 2 hold the catalogue id and the two prices, 5 and 6 the truth values, 7 the
// picture, 8 the currency and 9 the unique id. A position past the row's end gives an empty value,
// or false for the two truth values.
TEST(HotelSearchRowTest, ARowIsReadByPositionAndOnlyAsFarAsItReaches) {
  struct Case {
    const char* name;
    json row;
    std::optional<std::int64_t> orvaneID, priceFrom, priceTo;
    bool internet, wifi;
    std::optional<std::string> picture, currency;
    std::optional<std::int64_t> uniqueID;
  };
  // Prices lose their fraction, so "89.90" gives 89 and "120.5" gives 120. 9007199254740993 is
  // 2^53 + 1, which a double cannot hold, so an id that passed through floating point would come
  // out different. 4294794236 is beyond the signed 32-bit range. Text that is only partly a
  // number, such as "12x", counts as no number, and a number in a text position counts as no text.
  const Case cases[] = {
      {"ten values, prices as texts",
       json::array({"12", "89.90", "120.5", 3, 2, "Y", "0", "http://p/1.jpg", "EUR", "54526"}), 12,
       89, 120, true, false, "http://p/1.jpg", "EUR", 54526},
      {"null ids, prices as numbers, truth values as numbers",
       json::array({nullptr, 89.9, 99, 1, 1, 1, 0, "u", "GBP", nullptr}), std::nullopt, 89, 99,
       true, false, "u", "GBP", std::nullopt},
      {"a unique id above 32 bits and exact 64-bit ids",
       json::array({"9007199254740993", 1, 2, 0, 0, "true", "t", "", "", "4294794236"}),
       9007199254740993, 1, 2, true, true, "", "", 4294794236},
      {"seven values: no currency, no unique id", json::array({"7", 50, 60, 1, 1, false, true}), 7,
       50, 60, false, true, std::nullopt, std::nullopt, std::nullopt},
      {"nine values: a currency, no unique id",
       json::array({"8", 50, 60, 1, 1, 0, 0, "pic", "CHF"}), 8, 50, 60, false, false, "pic", "CHF",
       std::nullopt},
      {"two values", json::array({"9", "70"}), 9, 70, std::nullopt, false, false, std::nullopt,
       std::nullopt, std::nullopt},
      {"unreadable texts give nothing",
       json::array({"abc", "n/a", "", 1, 1, "no", "", 5, 6, "12x"}), std::nullopt, std::nullopt,
       std::nullopt, false, false, std::nullopt, std::nullopt, std::nullopt},
      {"an empty row", json::array(), std::nullopt, std::nullopt, std::nullopt, false, false,
       std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = ORVHotelBookingSearchResult::fromReplyRow(c.row);
    EXPECT_EQ(result->orvaneID(), c.orvaneID);
    EXPECT_EQ(result->priceFromAmount(), c.priceFrom);
    EXPECT_EQ(result->priceToAmount(), c.priceTo);
    EXPECT_EQ(result->internetIncluded(), c.internet);
    EXPECT_EQ(result->freeWifi(), c.wifi);
    EXPECT_EQ(result->picUrlLarge(), c.picture);
    EXPECT_EQ(result->currency(), c.currency);
    EXPECT_EQ(result->uniqueID(), c.uniqueID);
  }
}

// A record as one line, every field of it.
std::string describe(const ORVHotelBookingSearchResult& r) {
  // An empty optional becomes null, so in the compared lines a missing value stays distinct from 0
  // and from an empty text.
  const auto value = [](const auto& field) { return field ? json(*field) : json(nullptr); };
  return json::array({value(r.orvaneID()), value(r.uniqueID()), value(r.priceFromAmount()),
                      value(r.priceToAmount()), value(r.ranking()), value(r.availableRooms()),
                      r.internetIncluded(), r.freeWifi(), value(r.picUrlLarge()),
                      value(r.currency())})
      .dump();
}

// The common form of both readings of a reply. Holding each row as text lets records from the two
// readers be compared field by field with one equality check.
struct ReplyLines {
  bool readable = false;
  bool refusedByHub = false;
  std::vector<std::string> rows;
};

// Brings the streamed reading into the compared form, keeping the order of the rows.
ReplyLines linesOf(const ORVHotelReplyRows& read) {
  ReplyLines lines{read.readable, read.refusedByHub, {}};
  for (const auto& row : read.rows) lines.rows.push_back(describe(*row));
  return lines;
}

// What the reply gives read as a whole document, the way the search read it
// before it streamed replies: the parsed object's "return" list and
// "success", each row read from its parsed array.
ReplyLines documentLines(const std::string& text) {
  ReplyLines lines;
  // With exceptions turned off, broken JSON gives a discarded value, which is no object. The next
  // line then returns with both flags false and no rows.
  const json document = json::parse(text, nullptr, false);
  if (!document.is_object()) return lines;
  const auto rows = document.find("return");
  // Only a list under "return" makes a reply readable; a missing member or an object does not.
  lines.readable = rows != document.end() && rows->is_array();
  const auto success = document.find("success");
  // Boolean false and any numeric zero, -0.0 included, mean a refusal; a text such as "x" does
  // not. This is worked out before the check of the list, so {"success": -0.0} is refused and
  // unreadable at once.
  lines.refusedByHub =
      success != document.end() && ((success->is_boolean() && !success->get<bool>()) ||
                                    (success->is_number() && success->get<double>() == 0));
  if (!lines.readable) return lines;
  for (const auto& row : *rows) {
    // Elements that are not arrays are dropped, but an empty array is still a row, one with no
    // values.
    if (row.is_array())
      lines.rows.push_back(describe(*ORVHotelBookingSearchResult::fromReplyRow(row)));
  }
  return lines;
}

// Reads the text both ways and compares the outcomes. The size check must stop the function,
// because the loop indexes both lists with one counter; the check inside the loop stops too, so a
// large reply reports its first difference only.
void expectSameAsDocument(const std::string& text) {
  const ReplyLines streamed = linesOf(ORVHotelBookingSearchResult::fromReply(text));
  const ReplyLines document = documentLines(text);
  EXPECT_EQ(streamed.readable, document.readable);
  EXPECT_EQ(streamed.refusedByHub, document.refusedByHub);
  ASSERT_EQ(streamed.rows.size(), document.rows.size());
  for (std::size_t i = 0; i < streamed.rows.size(); ++i) {
    ASSERT_EQ(streamed.rows[i], document.rows[i]) << "row " << i;
  }
}

TEST(HotelReplyTest, AReplyGivesTheRowsItsWholeDocumentGives) {
  // No expected results are written here: documentLines supplies them. For example, "success"
  // given as true and then 0.0 beside a list of one row must come out readable, refused and with
  // that row. For the replies that break off after complete rows, the streaming reader must
  // discard what it has already read.
  const char* const replies[] = {
      R"({"return": [["12", "89.90", "120.5", 3, 2, "Y", "0", "http://p/1.jpg", "EUR", "54526"]]})",
      // A key given twice counts with its last value.
      R"({"return": [["1"]], "return": 5})",
      R"({"return": 5, "return": [["3", 4]]})",
      R"({"return": [["1"]], "return": [["2"], ["3"]]})",
      R"({"success": false, "success": "x", "return": []})",
      R"({"success": true, "success": 0.0, "return": [["4"]]})",
      R"({"success": -0.0})",
      R"({"success": [false], "return": {"rows": [["1"]]}})",
      // A "return" or "success" deeper than the reply's own members is none of them.
      R"({"whoami": {"return": [["9"]], "success": false}, "return": [[{"return": 1}, ["7"]]]})",
      // Lists and objects among a row's values, elements that are no rows, long rows.
      R"({"return": [[[1, [2]], {"a": [3]}, "5", "6"], 7, "x", null, {"b": [["8"]]}, []]})",
      R"({"return": [["1", 2, 3, 4, 5, 6, 7, "u", "c", "10", "eleven", [12], {"13": 13}]]})",
      R"({"return": [[18446744073709551615, -9223372036854775808, 1e300, true, -0.0, false,
                      "yes", "\u00e9\"\\", "EUR", 9223372036854775807]]})",
      // Not an object, not JSON, or broken after rows were read.
      R"([{"return": [["1"]]}])",
      R"("text")",
      "",
      R"({"return": [["1"]]} trailing)",
      R"({"return": [["1"], ["2"])",
      R"({"return": [["1"], ["2", )",
  };
  for (const char* text : replies) {
    SCOPED_TRACE(text);
    expectSameAsDocument(text);
  }

  // A large hotel list with values of every kind the Hub could send.
  std::mt19937 random(98);
  // Values of mixed type that are put into random positions below. The generator starts from a
  // fixed seed and mt19937's sequence is set by the standard, so each run builds the same reply.
  const json kinds[] = {"123",
                        42,
                        -7,
                        18446744073709551615ull,
                        89.9,
                        " 12.5 ",
                        "abc",
                        "",
                        nullptr,
                        true,
                        false,
                        "Y",
                        "0",
                        json::array({1, json::array({2})}),
                        json{{"a", 1}},
                        std::string(300, 'p'),
                        "\u00e9\"",
                        "9007199254740993"};
  json rows = json::array();
  for (int i = 0; i < 10000; ++i) {
    // About one element in fifty is a bare value instead of a hotel row. Nearly all of these are
    // no rows; the array among the kinds still counts as one.
    if (random() % 50 == 0) {
      rows.push_back(kinds[random() % std::size(kinds)]);
      continue;
    }
    json row = json::array({std::to_string(i), 50 + static_cast<int>(random() % 200), "120.5", 3.5,
                            2, "Y", 0, "http://photos/" + std::to_string(i) + ".jpg", "EUR"});
    // Roughly a third of the rows get a tenth value, the unique id; the others end at the
    // currency.
    if (random() % 3 == 0) row.push_back(std::to_string(100000 + i));
    const std::size_t changes = random() % 4;
    for (std::size_t c = 0; c < changes; ++c) {
      // Positions run from 0 to 12 while a row starts with nine or ten values, so some changes
      // overwrite a field and others lengthen the row. With up to three changes a row can reach
      // thirteen values, more than the reader has fields for.
      const std::size_t at = random() % 13;
      if (at >= row.size()) {
        row.push_back(kinds[random() % std::size(kinds)]);
      } else {
        row[at] = kinds[random() % std::size(kinds)];
      }
    }
    rows.push_back(std::move(row));
  }
  // nlohmann's objects write their keys in sorted order, so the nested "return" under "whoami"
  // comes after the real one in the text. A reader that lost track of depth would end up with that
  // single row.
  const std::string large = json{
      {"success", true},
      {"whoami", {{"return", json::array({json::array({"1"})})}}},
      {"return", rows}}.dump();
  expectSameAsDocument(large);
  // Guards against both readers agreeing on too little. Around 200 of the 10,000 elements are
  // expected to be bare values, which leaves a wide margin above 9,500.
  EXPECT_GT(ORVHotelBookingSearchResult::fromReply(large).rows.size(), 9500u);
}

TEST(HotelReplyTest, AReplyOfMoreValuesThanTheHubsCapIsRefusedWithALogLine) {
  std::vector<std::string> warnings;
  // The callback refers to the list declared above it, so the list must outlive the capture.
  const base::LogCapture capture(
      [&](base::LogLevel level, const std::string&, const std::string& line) {
        if (level == base::LogLevel::Warning) warnings.push_back(line);
      });
  // Rows of nine values up to the cap exactly, the last one padded: the text,
  // the reply, its list, then ten values per row but the first's comma.
  const std::size_t cap = ORVHubResponse::kMaxReplyValues;
  // The rows take up 10 * rows + 2 values, so this is the largest number of whole rows that fits.
  // Were the cap 1005, there would be 100 rows counting 1002 values, and the padding would add the
  // remaining 3.
  const std::size_t rows = (cap - 2) / 10;
  std::string text = R"({"return":[)";
  for (std::size_t i = 0; i < rows; ++i) {
    if (i > 0) text += ",";
    text += R"(["1",89,120,3,2,"Y",0,"u","EUR"])";
  }
  // Removes the last row's closing bracket so that the padding joins that row and the number of
  // rows stays the same. The bracket is put back with the endings "]]}" below.
  text.pop_back();
  for (std::size_t pad = cap - (10 * rows + 2); pad > 0; --pad) text += ",0";
  const std::string atCap = text + "]]}";
  // Confirms the arithmetic above with the counter itself; otherwise the two readings below might
  // not sit on either side of the limit.
  ASSERT_EQ(base::jsonValueCount(atCap, cap), cap);
  const ORVHotelReplyRows read = ORVHotelBookingSearchResult::fromReply(atCap);
  EXPECT_TRUE(read.readable);
  EXPECT_EQ(read.rows.size(), rows);
  EXPECT_TRUE(warnings.empty());

  // One value more than the cap. The reply is refused as a whole, with no rows kept from the part
  // below the limit.
  const ORVHotelReplyRows over = ORVHotelBookingSearchResult::fromReply(text + ",0]]}");
  EXPECT_FALSE(over.readable);
  EXPECT_TRUE(over.rows.empty());
  // Comparing the whole list also shows that the refusal is logged once and that nothing else was
  // warned about.
  EXPECT_EQ(warnings, std::vector<std::string>{"a hotel reply is made of more than the " +
                                               std::to_string(cap) + " values accepted; not read"});
}

TEST(HotelReplyTest, LongTextsOfARowAreCutToTheirFields) {
  // A picture address and a currency of megabytes would reach the hotel
  // screens whole: each is cut to its field's length, never inside a
  // character.
  const std::string address = "http://p/" + std::string(5000, 'a');
  std::string currency;
  // Each of these characters takes two bytes in UTF-8, so a cut counted in bytes would give a
  // different result from one counted in characters.
  for (int i = 0; i < 1000; ++i) currency += "\u00e9";
  const std::string text =
      json{{"return",
            json::array({json::array({"1", 80, 90, 3, 2, "Y", "0", address, currency}),
                         json::array({"2", 80, 90, 3, 2, "Y", "0", "http://p/2.jpg", "EUR"})})}}
          .dump();
  const auto reply = ORVHotelBookingSearchResult::fromReply(text);
  ASSERT_EQ(reply.rows.size(), 2u);
  // The address is plain ASCII, so bytes and characters are the same here; the currency below is
  // what tells them apart.
  EXPECT_EQ(reply.rows[0]->picUrlLarge(), address.substr(0, ORVHubObject::kMaxURLLength));
  std::string cut;
  // Expects kMaxNameLength whole characters, which is twice as many bytes.
  for (std::size_t i = 0; i < ORVHubObject::kMaxNameLength; ++i) cut += "\u00e9";
  EXPECT_EQ(reply.rows[0]->currency(), cut);
  // The row after the shortened one keeps its short texts unchanged.
  EXPECT_EQ(reply.rows[1]->picUrlLarge(), "http://p/2.jpg");
  EXPECT_EQ(reply.rows[1]->currency(), "EUR");
}

class HotelSearchTest : public bookingtest::HotelTest {
 protected:
  // Runs a search on a thread of its own, as the search screen does, and
  // waits for it to end.
  void search(json parameters) {
    // Capturing by reference is sound because the join below ends the thread before the parameters
    // go away. Delegate calls are queued to the main thread, so after this returns a test still
    // has to run the main loop to see them.
    std::thread searching([&] { manager_->sendSearchParametersToHub(std::move(parameters)); });
    searching.join();
  }
  // The map number is that of the fixture's database map, as the recorded engine calls show. Tests
  // also compare the body the Hub receives with this value, so the search has to send it
  // unchanged.
  json stay() const {
    return {{"startDate", "2027-05-05"},
            {"endDate", "2027-05-06"},
            {"max_persons", 2},
            {"mapId", 9001}};
  }
};

// Follows the ids from the reply's rows to the engine call that looks up the hotels. On the index
// map the four rows give 111, then 12 for want of a unique id, then 333 despite the missing
// catalogue id, and nothing for the last row, which has neither.
TEST_F(HotelSearchTest, TheRowsPickTheGuideIdsByTheMapsKindOfId) {
  struct Case {
    const char* name;
    bool indexMap;
    json rows;
    const char* engineCall;
  };
  const Case cases[] = {
      {"database map: catalogue ids, a row without one adds none even with a unique id", false,
       json::array({row(11, 50, 111), row(std::nullopt, 60, 222), row(12, 70)}),
       "hotels([11,12], 9001)"},
      {"index map: unique ids, a row without one falls back to its catalogue id", true,
       json::array(
           {row(11, 50, 111), row(12, 60), row(std::nullopt, 70, 333), row(std::nullopt, 80)}),
       "hotels([111,12,333], 9002)"},
      {"a row that is not an array is no row", false,
       json::array({row(11, 50), "junk", json::object()}), "hotels([11], 9001)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One manager serves all the cases, so what the previous case left has to be cleared first.
    manager_->resetSearchParameters();
    const auto& map = c.indexMap ? indexMap_ : sqlMap_;
    manager_->setMap(map);
    manager_->parseSearchResultsFromHub(reply(c.rows));
    ASSERT_TRUE(manager_->hotelGuideStructure());
    EXPECT_EQ(manager_->hotelGuideStructure()->guideStructureMap(), map);
    EXPECT_EQ(engineCalls(map), std::vector<std::string>{c.engineCall});
    // Rows without an id stay among the rows.
    std::size_t arrays = 0;
    // The expected number counts arrays only, so a row that gave no id to the engine call is still
    // counted.
    for (const auto& r : c.rows) arrays += r.is_array() ? 1 : 0;
    EXPECT_EQ(manager_->hotels().size(), arrays);
  }
}

TEST_F(HotelSearchTest, EachHotelTakesTheFirstRowOfItsIdAndTheResultReachesTheDelegate) {
  auto lello = hotel("Lello", 11);
  auto bolsa = hotel("Bolsa", 12);
  auto withoutRow = hotel("Sé", 13);
  setHotels(sqlMap_, {lello, bolsa, withoutRow});
  // A second row for hotel 11 with another price and currency. Lello must keep 89 and EUR from the
  // first row.
  json second = row(11, 999);
  second[8] = "USD";
  json noCurrency = row(12, 80);
  noCurrency[8] = nullptr;
  manager_->parseSearchResultsFromHub(reply(json::array({row(11, 89.9), second, noCurrency})));

  EXPECT_EQ(lello->bookingPriceFrom(), 89);
  EXPECT_EQ(lello->bookingPriceTo(), 179);
  EXPECT_EQ(lello->bookingPriceCurrency(), "EUR");
  EXPECT_EQ(lello->picUrlLarge(), "http://photos/11.jpg");
  EXPECT_TRUE(lello->partnerDataLoaded());
  // Without a currency in the row the hotel's own price currency is taken.
  EXPECT_EQ(bolsa->bookingPriceFrom(), 80);
  EXPECT_EQ(bolsa->bookingPriceCurrency(), "EUR");
  EXPECT_FALSE(withoutRow->bookingPriceFrom());
  EXPECT_FALSE(withoutRow->partnerDataLoaded());

  // Has to be checked before waitForCalls runs the main loop, which delivers the queued result.
  EXPECT_TRUE(delegate_->calls.empty()) << "the result is queued to the main thread";
  ASSERT_TRUE(waitForCalls(1));
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"hotels 3"});
  // The delegate is handed the very node the manager holds, so both see the same merged prices.
  EXPECT_EQ(delegate_->result, manager_->hotelGuideStructure());
  EXPECT_TRUE(delegate_->onMainThread);
}

TEST_F(HotelSearchTest, AnEmptyOrUnreadableReplyGivesANodeWithoutPlaces) {
  // These replies go straight to the parser, which answers even unreadable text with an empty node
  // and a "hotels 0" call. A search that gets such text from the Hub reports a failure instead, as
  // a later test shows.
  for (const char* body : {R"({"return": []})", R"({"success": true})", "not json",
                           R"({"return": {"rows": 1}})", ""}) {
    SCOPED_TRACE(body);
    delegate_->calls.clear();
    manager_->resetSearchParameters();
    setHotels(sqlMap_, {});
    manager_->parseSearchResultsFromHub(body);
    ASSERT_TRUE(manager_->hotelGuideStructure());
    EXPECT_TRUE(manager_->hotelGuideStructure()->orvaneIDsOfHotels().empty());
    EXPECT_TRUE(manager_->hotels().empty());
    const ORVHotelGroupFlags flags = manager_->groupFlags();
    EXPECT_FALSE(flags.hasTopRatedHotels || flags.hasThreeOrLessStarHotels ||
                 flags.hasFourStarHotels || flags.hasFiveStarHotels || flags.hasSixStarHotels ||
                 flags.hasSevenStarHotels || flags.hasExpensiveHotels ||
                 flags.hasMiddlePriceHotels || flags.hasBudgetHotels);
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(delegate_->calls, std::vector<std::string>{"hotels 0"});
  }
}

TEST_F(HotelSearchTest, ASearchPostsTheStayToTheHubAndMergesTheAnswer) {
  auto peer = peerWith(R"([
    {"call": "POST user/booking/checkavailability", "expect": {"gzip": true},
     "body": {"return": [["11", 89.9, 120, 1, 4, 1, 1, "http://p/11.jpg", "EUR", null]]}}
  ])");
  // The address is set on the class and not on one manager, so each test points it at its own peer
  // before searching.
  OrvHubCommunicationModel::setServerAddress(peer->url());
  auto lello = hotel("Lello", 11);
  setHotels(sqlMap_, {lello});
  // The screen stores dates it has as seconds; the manager keeps texts.
  json parameters = stay();
  manager_->setSearchParameters(parameters);
  search(parameters);

  ASSERT_TRUE(waitForCalls(1));
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"hotels 1"});
  EXPECT_EQ(peer->failures(), std::vector<std::string>{});
  // Stops the test if there is not exactly one request, since front() on an empty list is
  // undefined.
  ASSERT_EQ(peer->requests().size(), 1u);
  const auto request = peer->requests().front();
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(request.query.rfind("access_token=", 0), 0u) << request.query;
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(peer->requestJson(0), stay());
  EXPECT_EQ(lello->bookingPriceFrom(), 89);
  // The event's flag is true here because a usable answer came back; the failure and cancel tests
  // expect false.
  EXPECT_EQ(events(),
            std::vector<std::string>{
                "tap: hotel booking form results returned {\"Orvane user online\":true}"});
  EXPECT_FALSE(manager_->isSearching());
}

// A 500 reply that carries rows is merged like any other: the body alone decides whether there is
// a result.
TEST_F(HotelSearchTest, TheReplysStatusIsNotExamined) {
  auto peer = peerWith(R"([
    {"call": "POST user/booking/checkavailability", "status": 500,
     "body": {"return": [["11", 70, 80, 1, 1, 1, 1, "p", "EUR", null]]}}
  ])");
  OrvHubCommunicationModel::setServerAddress(peer->url());
  auto lello = hotel("Lello", 11);
  setHotels(sqlMap_, {lello});
  search(stay());
  ASSERT_TRUE(waitForCalls(1));
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"hotels 1"});
  EXPECT_EQ(lello->bookingPriceFrom(), 70);
}

TEST_F(HotelSearchTest, TheSearchDictionaryHoldsTheDaysAsTextsWhateverTheLocale) {
  const ScopedEnv zone("TZ", "Europe/Lisbon");
  const ScopedEnv all("LC_ALL", "de_DE.UTF-8");
  // 23:30 local time on 5 May 2027 (UTC+1) is 22:30 UTC: the local day counts.
  const double lateOnTheFifth = 1809556200;
  // The country code comes from the region of the locale, here DE. Adding 86,400 seconds is enough
  // for the next day because no clock change falls between the two dates.
  const json dictionary = ORVHotelBookingSearchManager::searchDictionary(
      lateOnTheFifth, lateOnTheFifth + 86400, 2, 9001);
  EXPECT_EQ(dictionary, (json{{"startDate", "2027-05-05"},
                              {"endDate", "2027-05-06"},
                              {"max_persons", 2},
                              {"mapId", 9001},
                              {"countryCode", "DE"}}));
  {
    // Hides the German locale for this block only. The "C" locale names no region, and the key is
    // then left out rather than sent empty.
    const ScopedEnv posix("LC_ALL", "C");
    EXPECT_FALSE(
        ORVHotelBookingSearchManager::searchDictionary(0, 0, 1, 1).contains("countryCode"));
  }
  // Dates handed over as seconds are stored and sent as texts.
  manager_->setSearchParameters(
      json{{"startDate", lateOnTheFifth}, {"endDate", lateOnTheFifth + 86400}});
  // Only the two keys given are stored; neither a map id nor a country code is added.
  EXPECT_EQ(manager_->searchParameters(),
            (json{{"startDate", "2027-05-05"}, {"endDate", "2027-05-06"}}));
}

TEST(HotelStayTest, TheCheckOutIsCalendarDaysLaterAcrossADaylightSavingChange) {
  const ScopedEnv zone("TZ", "Europe/Lisbon");
  // 23:30 on Saturday 27 March 2027, the night before summer time begins.
  const double saturdayNight = 1806190200;
  const double checkOut = ORVHotelBookingSearchManager::addingCalendarDays(saturdayNight, 1);
  EXPECT_EQ(ORVHotelBookingSearchManager::dayText(checkOut), "2027-03-28");
  // Both times are 23:30 on the local clock, but that night skips an hour, so only 23 hours pass
  // between them.
  EXPECT_EQ(checkOut - saturdayNight, 23 * 3600.0);
  // 86,400 seconds would name the day after.
  EXPECT_EQ(ORVHotelBookingSearchManager::dayText(saturdayNight + 86400), "2027-03-29");
  // 23:30 on Saturday 30 October 2027, the night before summer time ends.
  const double octoberNight = 1824935400;
  // Thirty days later crosses the clock change as well as the end of the month.
  EXPECT_EQ(ORVHotelBookingSearchManager::dayText(
                ORVHotelBookingSearchManager::addingCalendarDays(octoberNight, 30)),
            "2027-11-29");
  // Thirty times 86,400 seconds would also name 29 November, at 22:30, so the day above cannot
  // tell the two ways of counting apart. The 25 hours of this one day can.
  EXPECT_EQ(ORVHotelBookingSearchManager::addingCalendarDays(octoberNight, 1) - octoberNight,
            25 * 3600.0);
}

TEST_F(HotelSearchTest, AFailureOrAnUnreadableReplyReachesTheDelegateAndParsesNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> table;  // none: no Hub address at all
  };
  // Bodies written as a JSON string are sent as that text, which lets the table carry replies that
  // are broken or nested 1,000 deep. The last case holds a proper, empty list, but its "success"
  // of false must still make it a failure rather than a search without hotels.
  for (const Case& c : {Case{"the connection breaks", R"([
                {"call": "POST user/booking/checkavailability", "down": true}])"},
                        Case{"no usable Hub address", std::nullopt},
                        // A reply refused by the reader, or without the rows, is no answer
                        // of "no hotels".
                        Case{"a reply that is not JSON", R"([
                {"call": "POST user/booking/checkavailability", "body": "{\"return\": [["}])"},
                        Case{"a reply too deep to read", R"([
                {"call": "POST user/booking/checkavailability",
                 "body": "{\"return\": )" + std::string(1000, '[') +
                                                             std::string(1000, ']') + "}\"}]"},
                        Case{"a reply without rows", R"([
                {"call": "POST user/booking/checkavailability", "body": {"success": false}}])"},
                        Case{"a reply the Hub refused", R"([
                {"call": "POST user/booking/checkavailability",
                 "body": {"success": false, "errorCode": 1, "return": []}}])"}}) {
    SCOPED_TRACE(c.name);
    delegate_->calls.clear();
    manager_->resetSearchParameters();
    // Declared outside the branch so that the peer stays up until the search has ended.
    std::unique_ptr<hubtest::HubPeer> peer;
    if (c.table) {
      peer = peerWith(*c.table);
      OrvHubCommunicationModel::setServerAddress(peer->url());
    } else {
      OrvHubCommunicationModel::setServerAddress("http://hub.example.com/");
    }
    search(stay());
    ASSERT_TRUE(waitForCalls(1));
    ASSERT_EQ(delegate_->calls.size(), 1u);
    // Only the start of the text is compared, so the cases may differ in what follows.
    EXPECT_EQ(delegate_->calls.front().rfind("failed -", 0), 0u) << delegate_->calls.front();
    // A failed search leaves no node at all, unlike a reply with an empty list, which gives a node
    // without places.
    EXPECT_FALSE(manager_->hotelGuideStructure());
    EXPECT_TRUE(manager_->hotels().empty());
    EXPECT_TRUE(engineCalls(sqlMap_).empty());
    // Events are not cleared between the cases, so only the latest one is examined.
    EXPECT_EQ(events().back(),
              "tap: hotel booking form results returned {\"Orvane user online\":false}");
  }
}

TEST_F(HotelSearchTest, ACancelWhileTheHubHoldsTheAnswerCallsNobodyBack) {
  auto peer = peerWith(R"([
    {"call": "POST user/booking/checkavailability", "hold": true,
     "body": {"return": [["11", 50, 60, 1, 1, 1, 1, "p", "EUR", null]]}}
  ])");
  OrvHubCommunicationModel::setServerAddress(peer->url());
  setHotels(sqlMap_, {hotel("Lello", 11)});
  std::thread searching([&] { manager_->sendSearchParametersToHub(stay()); });
  // Waits until the request has reached the peer. Cancelling earlier could stop the search before
  // it waits for the Hub, which is the state this test is about.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return peer->requests().size() == 1; }));
  EXPECT_TRUE(manager_->isSearching());
  manager_->cancelSearch();
  // The flag and the delegate are cleared at once, while the search's own thread is still waiting.
  EXPECT_FALSE(manager_->isSearching());
  EXPECT_FALSE(manager_->delegate());
  // The answer is let go only after the cancel, so its rows arrive too late and must be ignored.
  peer->release();
  searching.join();
  // Whatever the search queued has been posted by now.
  base::RunLoop::main().pump();

  EXPECT_TRUE(delegate_->calls.empty());
  EXPECT_FALSE(manager_->hotelGuideStructure());
  EXPECT_TRUE(manager_->hotels().empty());
  EXPECT_TRUE(engineCalls(sqlMap_).empty()) << "nothing was parsed";
  // A cancelled search still reports its event, with the flag false although the peer had rows to
  // give.
  EXPECT_EQ(events(),
            std::vector<std::string>{
                "tap: hotel booking form results returned {\"Orvane user online\":false}"});
  // Without a running search a cancel changes nothing.
  manager_->setDelegate(delegate_);
  // The delegate was set again because the first cancel removed it. With no search running, this
  // one must leave it in place.
  manager_->cancelSearch();
  EXPECT_EQ(manager_->delegate(), delegate_);
}

// Cancels the manager's search when the parse asks for the hotels.
class CancellingQueries : public guidetest::RecordingQueries {
 public:
  explicit CancellingQueries(std::shared_ptr<ORVHotelBookingSearchManager> manager)
      : RecordingQueries(false), manager_(std::move(manager)) {}
  // Cancels from inside the parse and then returns the usual result, so the parse goes on with
  // valid hotels and the search has to notice the cancel afterwards.
  Result mapObjectInAddOnDBWithOrvaneIdsInMap(const std::vector<std::int64_t>& ids,
                                              const std::shared_ptr<ORVMap>& map) override {
    manager_->cancelSearch();
    return RecordingQueries::mapObjectInAddOnDBWithOrvaneIdsInMap(ids, map);
  }

 private:
  std::shared_ptr<ORVHotelBookingSearchManager> manager_;
};

TEST_F(HotelSearchTest, ACancelWhileTheReplyIsParsedCallsNobodyBack) {
  auto peer = peerWith(R"([
    {"call": "POST user/booking/checkavailability",
     "body": {"return": [["11", 50, 60, 1, 1, 1, 1, "p", "EUR", null]]}}
  ])");
  OrvHubCommunicationModel::setServerAddress(peer->url());
  // Must be in place before the hotels are set and the search starts, so that the parse's lookup
  // of hotels triggers the cancel.
  sql_ = std::make_shared<CancellingQueries>(manager_);
  setHotels(sqlMap_, {hotel("Lello", 11, std::nullopt, 4, 9)});
  search(stay());
  // Runs the main loop without waiting for a call, because none is expected.
  base::RunLoop::main().pump();
  EXPECT_TRUE(delegate_->calls.empty());
  EXPECT_FALSE(manager_->isSearching());
  EXPECT_FALSE(manager_->groupFlags().hasTopRatedHotels) << "the result was not prepared";
}

TEST_F(HotelSearchTest, APhotoRequestAnswersTheAddressesOfTheAskedHotelOrAFailure) {
  struct Case {
    const char* name;
    bool indexMap;
    const char* answer;  // the row's answer
    const char* expected;
  };
  // Each answer is a fragment that completes a table row, so a case can replace the body with a
  // broken connection. Photos of another hotel, an empty list, missing members and a lost
  // connection all end in the same "no photos" call, which names the hotel asked for.
  const Case cases[] = {
      {"the hotel's photos, database map", false,
       R"("body": {"return": {"images": {"54526": ["http://p/a.jpg", "http://p/b.jpg"]}}})",
       "photos 54526 http://p/a.jpg http://p/b.jpg"},
      {"the hotel's photos, index map", true,
       R"("body": {"return": {"images": {"54526": ["http://p/a.jpg"]}}})",
       "photos 54526 http://p/a.jpg"},
      {"another hotel's photos only", false,
       R"("body": {"return": {"images": {"1": ["http://p/a.jpg"]}}})", "no photos 54526"},
      {"an empty list", false, R"("body": {"return": {"images": {"54526": []}}})",
       "no photos 54526"},
      {"no images", false, R"("body": {"return": {"images": {}}})", "no photos 54526"},
      {"no return", false, R"("body": {"success": true})", "no photos 54526"},
      {"a broken connection", false, R"("down": true)", "no photos 54526"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delegate_->calls.clear();
    auto peer = peerWith(std::string(R"([{"call": "POST user/booking/hoteldescriptionPhotos", )") +
                         c.answer + "}]");
    OrvHubCommunicationModel::setServerAddress(peer->url());
    // The map has to be set before the request, since its kind decides the key the id is sent
    // under.
    manager_->setMap(c.indexMap ? indexMap_ : sqlMap_);
    manager_->requestPhotosForHotel(54526);
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(delegate_->calls, std::vector<std::string>{c.expected});
    EXPECT_TRUE(delegate_->onMainThread);
    // Exactly one request per case, the broken connection included: a failed photo request is not
    // repeated.
    ASSERT_EQ(peer->requests().size(), 1u);
    // The id travels as text, under "uniqueIds" for the index map and "hotelIds" for the database
    // map.
    EXPECT_EQ(peer->requestJson(0), (json{{c.indexMap ? "uniqueIds" : "hotelIds", "54526"}}));
  }
}

}  // namespace
