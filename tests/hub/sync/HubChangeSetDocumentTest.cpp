// The change-set document as the Hub receives it: one golden document per
// case, built from records as the push lists deliver them.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVColor.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVPublicUserMapObject.h"
#include "places/ORVStation.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectAnnotation.h"

namespace {

// Pins the JSON that ORVHubChangeSet::document() builds from records made in memory. Small
// builders fill one record each with ids and a state, a case gathers them into an
// ORVHubChangeSetInput, and expectDocument() compares the result with the case's JSON text. In
// those documents state 1 stands for a new record, 2 for a removed one and 3 for a changed one.
// The time is passed in as a fixed number because a place's date is written relative to it, so the
// texts stay the same on each run.
constexpr double kNow = 1700000000;

class HubChangeSetDocumentTest : public hubtest::HubTest {};

// Either id may be missing. With a Hub id the document names the list by listID alone; without one
// it falls back to the local id as listClientID. A missing defaultID leaves its key out.
std::shared_ptr<ORVHubList> list(std::optional<std::int64_t> localId,
                                 std::optional<std::int64_t> hubId, const char* name,
                                 std::int32_t index, std::optional<std::int32_t> defaultID,
                                 std::int32_t state) {
  auto record = std::make_shared<ORVHubList>();
  record->setPersisted(true);
  record->setId(localId);
  record->setHubID(hubId);
  record->setName(std::string(name));
  record->setIndex(index);
  record->setDefaultID(defaultID);
  record->setCurrentState(state);
  return record;
}

// The place is given by its Hub id, which is what the document writes as mapobjId.
std::shared_ptr<ORVMapObjectAnnotation> bookmark(std::int64_t placeHubId, bool pinned,
                                                 bool bookmarked, std::int32_t state) {
  auto record = ORVMapObjectAnnotation::initFromHubWithState(state);
  record->setPersisted(true);
  record->setMapObjId(placeHubId);
  record->setPinned(pinned);
  record->setBookmarkedValue(bookmarked);
  // Set last, so the record ends in the state the case asks for, whatever the setters above do to
  // it.
  record->setCurrentState(state);
  return record;
}

// Both ids are Hub ids, so a list or place known only by a local id cannot be expressed here.
std::shared_ptr<ORVHubListMapObj> membership(std::int64_t listHubId, std::int64_t placeHubId,
                                             std::int32_t state) {
  auto record = std::make_shared<ORVHubListMapObj>();
  record->setListHubID(listHubId);
  record->setHubMapObjID(placeHubId);
  record->setCurrentState(state);
  return record;
}

// Sets no state. A missing note or colour leaves its key out of the entry, so nullopt for both
// gives an entry with the place id only.
std::shared_ptr<ORVHubMapObjAttributes> attributes(std::int64_t placeHubId,
                                                   std::optional<std::string> note,
                                                   std::optional<ORVColor> colour) {
  auto record = ORVHubMapObjAttributes::create();
  record->setPersisted(true);
  record->setMapObjId(placeHubId);
  record->setNote(std::move(note));
  record->setColor(colour);
  return record;
}

// The date is the same for all ratings and comes out unchanged as 1690000000.0, unlike a place's
// date, which is counted from kNow.
ORVHubSyncRating rating(std::optional<std::int64_t> localId, std::optional<std::int64_t> hubId,
                        std::int32_t state) {
  ORVHubSyncRating record;
  record.id = localId;
  record.hubID = hubId;
  record.currentState = state;
  record.dateNumber = 1690000000;
  return record;
}

// The document of `input` with only the arrays named in `expected` compared;
// every other array must be present and empty.
void expectDocument(const ORVHubChangeSetInput& input, const nlohmann::json& expected,
                    const std::string& name) {
  const nlohmann::json document = ORVHubChangeSet::document(input, kNow);
  for (const char* key : {"recommendations", "following", "mapobjs", "bookmarks", "lists",
                          "listsMapObjIds", "mapobjattributes"}) {
    // A fatal failure leaves only this helper, so the remaining cases of the table still run.
    ASSERT_TRUE(document.contains(key)) << name << ": " << key;
    // A key the case does not name is expected as an empty array, so an entry that strays into
    // another array fails the case.
    const nlohmann::json want = expected.contains(key) ? expected.at(key) : nlohmann::json::array();
    // The comparison is by JSON value: the order of keys in an object does not matter, and 0
    // equals 0.0. The order of entries in an array does matter.
    EXPECT_EQ(document.at(key), want) << name << ": " << key << "\n" << document.at(key).dump();
  }
  EXPECT_EQ(document.at("language"), "en") << name;
  EXPECT_EQ(document.at("appName"), "com.orvane.citymaps") << name;
  // Seven arrays plus language and appName make nine. A new top-level key fails every case until
  // this number and the checks above are extended.
  EXPECT_EQ(document.size(), 9u) << name;
}

TEST_F(HubChangeSetDocumentTest, GoldenDocuments) {
  // The input is a function, so a case's records are built when its turn comes. The expected text
  // holds just the arrays that are not empty.
  struct Case {
    const char* name;
    std::function<ORVHubChangeSetInput()> input;
    const char* expected;
  };
  const Case cases[] = {
      {"nothing: every array present and empty", [] { return ORVHubChangeSetInput{}; }, "{}"},
      // A place the user made has its own category; the score goes up by 0.001
      // (4.2 + 0.001 as a double).
      {"a private place an hour old, a station, places with and without Hub ids",
       [] {
         ORVHubChangeSetInput input;
         auto bench =
             std::make_shared<ORVPrivateUserMapObject>("Bench", 41.1411, -8.6113, 12, 501, 3);
         // One hour before kNow gives the date -3600.0 in the document.
         bench->setDate(kNow - 3600);
         input.mapobjs.push_back(bench);
         auto station = std::make_shared<ORVStation>("Trindade", "Trindade", 41.152, -8.609);
         // No Hub id is set, so the entry carries the local id as clientId 13.
         station->setLocalMapObjectId(13);
         station->setMapObjectTypeId(1501);
         input.mapobjs.push_back(station);
         auto bolsa = std::make_shared<ORVPublicMapObject>();
         // With both ids set the Hub id wins: the entry has id 473 and no clientId 14.
         bolsa->setHubMapObjectId(473);
         bolsa->setLocalMapObjectId(14);
         bolsa->setOrvaneId(900100360);
         bolsa->setUniqueId(9001000360);
         bolsa->setName(std::string("Palácio da Bolsa"));
         bolsa->setLatLon(ORVCLLatLon{41.14126, -8.61576});
         bolsa->setMapObjectTypeId(2001);
         bolsa->setScore(4.2);
         bolsa->setCurrentState(3);
         input.mapobjs.push_back(bolsa);
         auto gone = std::make_shared<ORVPublicMapObject>();
         gone->setHubMapObjectId(474);
         // State 2 together with a Hub id gives "deleted": true; the fields not set here are still
         // written, with zero values.
         gone->setCurrentState(2);
         input.mapobjs.push_back(gone);
         auto fresh = std::make_shared<ORVPublicMapObject>();
         fresh->setLocalMapObjectId(15);
         // The same state without a Hub id gives a plain entry with clientId 15 and no "deleted"
         // key.
         fresh->setCurrentState(2);
         input.mapobjs.push_back(fresh);
         return input;
       },
       R"({"mapobjs": [
         {"clientId": 12, "date": -3600.0, "publish": false, "latitude": 41.1411,
          "longitude": -8.6113, "categoryId": 100001, "objType": 3, "name": "Bench"},
         {"clientId": 13, "osmExportDate": 0.0, "date": 0.0, "publish": true, "latitude": 41.152,
          "longitude": -8.609, "categoryId": 1501, "objType": 0, "name": "Trindade",
          "name_EN": "Trindade"},
         {"id": 473, "osmExportDate": 0.0, "date": 0.0, "publish": true, "latitude": 41.14126,
          "longitude": -8.61576, "categoryId": 2001, "objType": 0, "orvaneId": 900100360,
          "uniqueId": 9001000360, "name": "Palácio da Bolsa", "score": 4.2010000000000005},
         {"id": 474, "deleted": true, "osmExportDate": 0.0, "date": 0.0, "publish": true,
          "latitude": 0.0, "longitude": 0.0, "categoryId": 0, "objType": 0},
         {"clientId": 15, "osmExportDate": 0.0, "date": 0.0, "publish": true, "latitude": 0.0,
          "longitude": 0.0, "categoryId": 0, "objType": 0}]})"},
      {"an add-on place with its overlapped place and meta",
       [] {
         ORVHubChangeSetInput input;
         auto hotel = std::make_shared<ORVAddonPublicMapObject>();
         hotel->setHubMapObjectId(472);
         hotel->setOverlappedID(900100360);
         // The meta stays a text inside the document and is not unfolded into an object.
         hotel->setMeta(std::string("{\"PHONE\":\"+351\"}"));
         // Written as it is, not relative to kNow as the date is.
         hotel->setOsmExportDate(1650000000.0);
         // The key wiki_avail_de appears in this entry alone, as no other place in the table sets
         // a value for it.
         hotel->setWikiAvailabilityDe(3);
         input.mapobjs.push_back(hotel);
         return input;
       },
       R"({"mapobjs": [
         {"id": 472, "overlap_id": 900100360, "osmExportDate": 1650000000.0, "wiki_avail_de": 3,
          "date": 0.0, "publish": true, "latitude": 0.0, "longitude": 0.0, "categoryId": 0,
          "objType": 1, "meta": "{\"PHONE\":\"+351\"}"}]})"},
      {"ratings: new with recipients, changed, deleted, an agreement; one changed without a Hub "
       "id by its local id",
       [] {
         ORVHubChangeSetInput input;
         ORVHubSyncRating fresh = rating(17, std::nullopt, 1);
         fresh.rating = 2;
         fresh.price = 3.5;
         fresh.mapObjId = 473;
         fresh.message = "Worth the queue";
         fresh.languageDetected = "en";
         input.recommendations.push_back(fresh);
         // Recipients are looked up by the rating's local id, here 17. The one with a user id goes
         // to directUser, the one with only an address to directEmail.
         input.directUsersOrEmail[17] = {{501, std::nullopt}, {std::nullopt, "ana@example.org"}};
         ORVHubSyncRating changed = rating(18, 9001, 3);
         // Zero is a real rating and must be written; the rating left unset for id 19 below has no
         // such key.
         changed.rating = 0;
         changed.mapObjId = 474;
         input.recommendations.push_back(changed);
         input.recommendations.push_back(rating(19, std::nullopt, 3));
         ORVHubSyncRating gone = rating(20, 9003, 2);
         gone.rating = 1;
         gone.mapObjId = 475;
         input.recommendations.push_back(gone);
         ORVHubSyncRating agreement = rating(21, std::nullopt, 1);
         // A rating that points to another recommendation is sent as an agreement: the entry keeps
         // recommendationId 9004 and drops the rating 3 and the place 476 set below.
         agreement.recommendationID = 9004;
         agreement.rating = 3;
         agreement.mapObjId = 476;
         input.recommendations.push_back(agreement);
         return input;
       },
       R"({"recommendations": [
         {"clientId": 17, "date": 1690000000.0, "language": "en", "rating": 2, "price": 3.5,
          "mapobjId": 473, "directUser": [501], "directEmail": ["ana@example.org"],
          "message": "Worth the queue"},
         {"id": 9001, "date": 1690000000.0, "rating": 0, "mapobjId": 474},
         {"clientId": 19, "date": 1690000000.0},
         {"id": 9003, "deleted": true, "date": 1690000000.0, "rating": 1, "mapobjId": 475},
         {"clientId": 21, "date": 1690000000.0, "recommendationId": 9004}]})"},
      {"follows: only new and removed ones",
       [] {
         ORVHubChangeSetInput input;
         // Pairs of user id and state. State 1 becomes "add" and 2 becomes "remove"; the users
         // with states 3 and 0 produce no entry.
         input.following = {{501, 1}, {502, 2}, {503, 3}, {504, 0}};
         return input;
       },
       R"({"following": [{"userId": 501, "add": true}, {"userId": 502, "remove": true}]})"},
      {"bookmarks with their meta as text, lists, memberships, notes and colours",
       [] {
         ORVHubChangeSetInput input;
         input.bookmarks.push_back(bookmark(473, true, false, 1));
         // State 2 turns into "deleted": true, while the meta is still written in full.
         input.bookmarks.push_back(bookmark(474, false, false, 2));
         input.lists.push_back(list(3, std::nullopt, "Porto by night", 2, std::nullopt, 1));
         input.lists.push_back(list(1, 700, "Bookmarks", 0, 1, 3));
         input.lists.push_back(list(4, 701, "Old", 3, std::nullopt, 2));
         input.listMapObjs.push_back(membership(700, 473, 1));
         input.listMapObjs.push_back(membership(701, 474, 2));
         // The colour is packed with red in the highest byte and alpha in the lowest: 255, 128, 0,
         // 255 is 0xFF8000FF, which is 4286578943.
         input.mapObjAttr.push_back(
             attributes(473, std::string("Go at dusk"), ORVColor::fromRGBA255(255, 128, 0, 255)));
         input.mapObjAttr.push_back(attributes(474, std::nullopt, std::nullopt));
         return input;
       },
       R"({"bookmarks": [
         {"mapobjId": 473, "deleted": false,
          "meta": "{\"bookmarked\":false,\"note\":\"\",\"pinColor\":0,\"pinned\":true}"},
         {"mapobjId": 474, "deleted": true,
          "meta": "{\"bookmarked\":false,\"note\":\"\",\"pinColor\":0,\"pinned\":false}"}],
        "lists": [
         {"listClientID": 3, "name": "Porto by night", "index": 2, "deleted": false},
         {"listID": 700, "name": "Bookmarks", "index": 0, "defaultID": 1, "deleted": false},
         {"listID": 701, "name": "Old", "index": 3, "deleted": true}],
        "listsMapObjIds": [
         {"listID": 700, "listmapobjId": 473, "deleted": false},
         {"listID": 701, "listmapobjId": 474, "deleted": true}],
        "mapobjattributes": [
         {"mapobjId": 473, "note": "Go at dusk", "color": 4286578943},
         {"mapobjId": 474}]})"},
  };
  for (const Case& c : cases) {
    expectDocument(c.input(), nlohmann::json::parse(c.expected), c.name);
  }
}

// The table above compares the meta as exact text, key order included. Here it is parsed first, so
// this test holds for any order of keys and checks both flags as true.
TEST_F(HubChangeSetDocumentTest, ABookmarksMetaIsTextHoldingAnObject) {
  ORVHubChangeSetInput input;
  input.bookmarks.push_back(bookmark(473, true, true, 3));
  const nlohmann::json entry = ORVHubChangeSet::document(input, kNow)["bookmarks"][0];
  // Fatal, because reading a string from a JSON value of another type throws.
  ASSERT_TRUE(entry["meta"].is_string());
  const nlohmann::json meta = nlohmann::json::parse(entry["meta"].get<std::string>());
  EXPECT_EQ(meta, nlohmann::json::parse(
                      R"({"pinned": true, "note": "", "pinColor": 0, "bookmarked": true})"));
}

}  // namespace
