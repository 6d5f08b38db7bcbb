// The Hub stand-in with accounts, served in-process: two installations of
// one account see each other's changes, deletions travel as tombstones,
// re-sent new records keep their Hub ids, a change set is kept whole or not
// at all, injected failures answer their code, and only loopback is served.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "orvane-hubstand/HubStandIn.h"
#include "platform/base/Json.h"
#include "platform/base/Zlib.h"
#include "support/TempDir.h"

namespace {

using json = nlohmann::json;

// What one request came back with. status stays 0 when there was no answer, and body is null when
// the answer was not JSON. payload() throws if body has no "return", so tests of failures read
// body["success"] and body["errorCode"] instead.
struct Reply {
  int status = 0;
  json body;
  // The envelope's "return".
  const json& payload() const { return body.at("return"); }
};

// One device: an access token and an installation id.
struct Device {
  std::string token;
  std::string installation;
};

const Device kPhone{"0A1B2C3D4E5F60718293A4B5C6D7E8F91700000000", "phoneAAAAAAAAAA1700000000"};
const Device kTablet{"F0E1D2C3B4A5968778695A4B3C2D1E0F1700000001", "tabletBBBBBBBBB1700000001"};

// The Hub gets no unique id at all when uniqueId is empty: both keys are left out rather than sent
// as null. The position is the same for every place, so tests tell places apart by client id,
// unique id and name.
json newPlace(std::int64_t clientId, std::optional<std::int64_t> uniqueId,
              const std::string& name) {
  json place = {{"clientId", clientId},
                {"latitude", 48.2052},
                {"longitude", 16.3702},
                {"categoryId", 2001},
                {"objType", 0},
                {"publish", true},
                {"date", 0},
                {"osmExportDate", 0.0},
                {"name", name}};
  if (uniqueId) {
    place["uniqueId"] = *uniqueId;
    place["orvaneId"] = *uniqueId;
  }
  return place;
}

// meta travels as a string that itself holds JSON, not as a nested object. Whoever reads it back
// has to parse it a second time.
json bookmark(std::int64_t place, bool pinned, bool deleted = false) {
  const json meta = {{"pinned", pinned}, {"note", ""}, {"pinColor", 0}, {"bookmarked", false}};
  return {{"mapobjId", place}, {"meta", meta.dump()}, {"deleted", deleted}};
}

// The entries of `section` whose `key` is `id`.
std::vector<json> entriesWith(const json& result, const char* section, const char* key,
                              std::int64_t id) {
  // Copies are returned, so the result may outlive the reply it came from. An entry without the
  // key counts as -1, which is therefore no id to search for. A missing section throws instead of
  // giving an empty list.
  std::vector<json> found;
  for (const json& entry : result.at(section)) {
    if (entry.value(key, std::int64_t{-1}) == id) found.push_back(entry);
  }
  return found;
}

class HubStandInTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  // Returns void because ASSERT_TRUE can only be used in a function that returns nothing.
  void start(const std::string& account = "traveller") {
    hubstand::HubStandInOptions options;
    // The same file name on every start, so a restart within a test finds the accounts and records
    // of the run before.
    options.databasePath = temp_.file("hub.db");
    options.defaultAccount = account;
    hub_ = std::make_unique<hubstand::HubStandIn>(options);
    const base::Status started = hub_->start();
    ASSERT_TRUE(started.ok()) << started.error();
  }
  void restart(const std::string& account) {
    hub_.reset();
    start(account);
  }

  // Opens a new client for each request. Any method other than "GET" is sent as a POST; for a GET
  // the body and the gzip flag have no effect, as neither the body nor the headers are passed on.
  Reply send(const std::string& method, const std::string& target, const std::string& body = {},
             bool gzip = false) {
    httplib::Client client("127.0.0.1", hub_->port());
    client.set_read_timeout(30, 0);
    httplib::Headers headers;
    std::string sent = body;
    if (gzip) {
      sent = base::zlib::gzipCompress(body).value_or("");
      headers.emplace("Content-Encoding", "gzip");
    }
    const httplib::Result result =
        method == "GET" ? client.Get(target.c_str())
                        : client.Post(target.c_str(), headers, sent, "application/json");
    Reply reply;
    // ADD_FAILURE records the failure without leaving the function, which an ASSERT could not do
    // here because a Reply must be returned. The caller goes on with status 0 and a null body.
    if (!result) {
      ADD_FAILURE() << method << " " << target << ": no answer";
      return reply;
    }
    reply.status = result->status;
    reply.body = base::parseJson(result->body).value_or(json());
    return reply;
  }
  // The values go into the URL unescaped, so a device's token and installation id may only hold
  // characters that need no escaping in a query.
  static std::string query(const Device& device) {
    return "?access_token=" + device.token + "&installation_uuid=" + device.installation +
           "&device=x86_64";
  }
  // Sends a document the way a device does, gzipped and with the device's query. path comes
  // without its leading slash, which is added here.
  Reply hub(const Device& device, const std::string& path, const json& document) {
    return send("POST", "/" + path + query(device), document.dump(), true);
  }
  Reply pull(const Device& device) { return send("GET", "/user/pull" + query(device)); }
  Reply push(const Device& device, const json& sections) {
    return hub(device, "user/push", hubtest::changeSetDocument(sections));
  }
  // since is a time stamp from an earlier answer and becomes the last part of the path. With the
  // default empty sections the device reports nothing and only asks what changed.
  Reply sync(const Device& device, std::int64_t since, const json& sections = json::object()) {
    return hub(device, "user/sync/" + std::to_string(since), hubtest::changeSetDocument(sections));
  }
  // Reads an account's live records without any token. The section names differ from those of a
  // pull: "places" and "memberships" here, "mapobjs" and "listsMapObjIds" there. After a restart
  // under another name, the account has to be passed.
  json state(const std::string& account = "traveller") {
    const Reply reply = send("GET", "/control/state?account=" + account);
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return reply.body;
  }
  Reply control(const json& body) { return send("POST", "/control/fail", body.dump()); }

  // Pushes a new place and answers its Hub id.
  std::int64_t pushPlace(const Device& device, const json& place) {
    // The braces around place make an array of one: nlohmann builds an object only from pairs that
    // start with a string, and place is itself an object.
    const Reply reply = push(device, {{"mapobjs", {place}}});
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    // The acknowledgement is found by the client id that was sent, and carries the Hub's own id
    // beside it.
    const auto acks = entriesWith(reply.payload(), "mapobjs", "clientId", place.at("clientId"));
    EXPECT_EQ(acks.size(), 1u) << reply.body.dump();
    // 0 means that no acknowledgement came; the EXPECT above has then already failed the test.
    return acks.empty() ? 0 : acks[0].value("id", std::int64_t{0});
  }
  // Pushes a list and answers its Hub id. With defaultId the list is one that the account holds
  // once: a second installation pushing the same defaultId gets the existing Hub id back.
  std::int64_t pushList(const Device& device, std::int64_t clientId, const std::string& name,
                        std::optional<int> defaultId = std::nullopt) {
    json list = {{"listClientID", clientId}, {"name", name}, {"index", 3}, {"deleted", false}};
    if (defaultId) list["defaultID"] = *defaultId;
    const Reply reply = push(device, {{"lists", {list}}});
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    const auto acks = entriesWith(reply.payload(), "lists", "listClientID", clientId);
    EXPECT_EQ(acks.size(), 1u) << reply.body.dump();
    return acks.empty() ? 0 : acks[0].value("listID", std::int64_t{0});
  }

  orvtest::TempDir temp_;
  std::unique_ptr<hubstand::HubStandIn> hub_;
};

// Both devices pull before anything changes, so that the tablet's time stamp lies before all of
// the phone's changes and its later sync has to answer every one of them.
TEST_F(HubStandInTest, ASyncAnswersWhatTheOtherInstallationChanged) {
  const Reply phoneStart = pull(kPhone);
  const Reply tabletStart = pull(kTablet);
  ASSERT_EQ(phoneStart.status, 200);
  EXPECT_EQ(phoneStart.body["success"], true);
  EXPECT_EQ(phoneStart.body["whoami"], tabletStart.body["whoami"]) << "one account";
  const std::int64_t since = tabletStart.payload()["timestamp"];
  EXPECT_GT(since, 1600000000);

  // The place and the list have to be pushed first, because the bookmark, the membership and the
  // note refer to them by Hub id, which only the acknowledgements tell.
  const std::int64_t museum = pushPlace(kPhone, newPlace(1, 900100360, "Stadtmuseum"));
  const std::int64_t dinner = pushList(kPhone, 7, "Dinner");
  // Accented letters, an emoji and a line break check that text survives JSON, compression and
  // storage unchanged.
  const std::string note = "Geschlossen montags, café 🍰\nzweite Zeile";
  // Each section must be an array, hence the additional pair of braces around a single entry.
  // Without it the entry's pairs would make the section an object.
  const Reply phoneSync = sync(
      kPhone, since,
      {{"bookmarks", {bookmark(museum, true)}},
       {"listsMapObjIds", {{{"listID", dinner}, {"listmapobjId", museum}, {"deleted", false}}}},
       {"mapobjattributes", {{{"mapobjId", museum}, {"note", note}, {"color", 4286513407}}}}});
  ASSERT_EQ(phoneSync.status, 200) << phoneSync.body.dump();

  // The tablet's sync since its start answers all of it, with the place that
  // the entries name.
  const Reply tabletSync = sync(kTablet, since);
  ASSERT_EQ(tabletSync.status, 200) << tabletSync.body.dump();
  // A reference into tabletSync's body, valid only because tabletSync is a named variable that
  // lives to the end of the test.
  const json& changes = tabletSync.payload();
  const auto places = entriesWith(changes, "mapobjs", "id", museum);
  ASSERT_EQ(places.size(), 1u) << changes.dump();
  EXPECT_EQ(places[0]["name"], "Stadtmuseum");
  EXPECT_EQ(places[0]["uniqueId"], 900100360);
  EXPECT_FALSE(places[0].contains("clientId")) << "another installation's client id";
  const auto lists = entriesWith(changes, "lists", "listID", dinner);
  ASSERT_EQ(lists.size(), 1u) << changes.dump();
  EXPECT_EQ(lists[0]["name"], "Dinner");
  EXPECT_FALSE(lists[0].contains("listClientID"));
  EXPECT_EQ(entriesWith(changes, "listsMapObjIds", "listmapobjId", museum).size(), 1u);
  const auto pins = entriesWith(changes, "bookmarks", "mapobjId", museum);
  ASSERT_EQ(pins.size(), 1u);
  EXPECT_EQ(json::parse(pins[0]["meta"].get<std::string>())["pinned"], true);
  const auto notes = entriesWith(changes, "mapobjattributes", "mapobjId", museum);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]["note"], note);
  // 4286513407 is above 2147483647, the largest signed 32-bit value, so a colour squeezed into a
  // signed 32-bit integer on the way would fail here.
  EXPECT_EQ(notes[0]["color"], 4286513407);

  // Nothing changed since: the next sync answers nothing, at the same time stamp.
  const std::int64_t after = changes["timestamp"];
  EXPECT_GT(after, since);
  const Reply quiet = sync(kTablet, after);
  // payload() is const, and operator[] on a const json needs the key to exist. A sync has to
  // answer every section even when it is empty; where a section may be left out, use contains(),
  // as the push test does.
  for (const char* section :
       {"mapobjs", "lists", "listsMapObjIds", "bookmarks", "mapobjattributes", "recommendations"}) {
    EXPECT_TRUE(quiet.payload()[section].empty()) << section << ": " << quiet.body.dump();
  }
  EXPECT_EQ(quiet.payload()["timestamp"], after);

  // A pull answers the whole live data set too.
  const json all = pull(kTablet).payload();
  EXPECT_EQ(entriesWith(all, "mapobjs", "id", museum).size(), 1u);
  EXPECT_EQ(entriesWith(all, "mapobjattributes", "mapobjId", museum).size(), 1u);
}

// A push answers its acknowledgements only: what other devices changed is
// for the next sync.
TEST_F(HubStandInTest, APushAnswersOnlyItsAcknowledgements) {
  // Taken before the phone's changes, so a push that answered like a sync would have the museum
  // and its bookmark to report.
  const std::int64_t since = pull(kTablet).payload()["timestamp"];
  const std::int64_t museum = pushPlace(kPhone, newPlace(1, 900100360, "Stadtmuseum"));
  ASSERT_EQ(sync(kPhone, since, {{"bookmarks", {bookmark(museum, true)}}}).status, 200);

  const Reply pushed = push(kTablet, {{"mapobjs", {newPlace(4, std::nullopt, "Aussicht")}}});
  ASSERT_EQ(pushed.status, 200);
  const json& acks = pushed.payload();
  ASSERT_EQ(acks["mapobjs"].size(), 1u) << acks.dump();
  EXPECT_EQ(acks["mapobjs"][0]["clientId"], 4);
  EXPECT_NE(acks["mapobjs"][0]["id"], museum);
  // The section is left out altogether, not merely empty, since the tablet pushed no bookmark.
  EXPECT_FALSE(acks.contains("bookmarks")) << acks.dump();
  EXPECT_GT(acks["timestamp"].get<std::int64_t>(), since);

  // Every change set moves the account's time stamp on, within one second too.
  const Reply again = push(kTablet, {{"mapobjs", {newPlace(5, std::nullopt, "Brunnen")}}});
  // Strictly greater, although both pushes may fall within one second. Equal time stamps would let
  // a device that synced between the two miss the second change.
  EXPECT_GT(again.payload()["timestamp"], acks["timestamp"]);
  const Reply empty = push(kTablet, json::object());
  // A push without records leaves the time stamp where it was.
  EXPECT_EQ(empty.payload()["timestamp"], again.payload()["timestamp"]);
}

TEST_F(HubStandInTest, DeletionsReachTheOtherInstallationAsTombstones) {
  const std::int64_t since = pull(kTablet).payload()["timestamp"];
  const std::int64_t museum = pushPlace(kPhone, newPlace(1, 900100360, "Stadtmuseum"));
  const std::int64_t dinner = pushList(kPhone, 7, "Dinner");
  const json membership = {{"listID", dinner}, {"listmapobjId", museum}, {"deleted", false}};
  ASSERT_EQ(sync(kPhone, since,
                 {{"bookmarks", {bookmark(museum, true)}}, {"listsMapObjIds", {membership}}})
                .status,
            200);
  // From here on the tablet has seen the place, the list, the membership and the bookmark, so its
  // next sync can only hold what the phone does afterwards.
  const std::int64_t synced = sync(kTablet, since).payload()["timestamp"];

  // The phone unpins the place and deletes the list.
  ASSERT_EQ(
      sync(kPhone, synced,
           {{"bookmarks", {bookmark(museum, false, true)}},
            {"lists", {{{"listID", dinner}, {"name", "Dinner"}, {"index", 3}, {"deleted", true}}}}})
          .status,
      200);
  // A copy and not a reference, because the Reply that sync() returns is gone at the end of this
  // statement.
  const json changes = sync(kTablet, synced).payload();
  const auto pins = entriesWith(changes, "bookmarks", "mapobjId", museum);
  ASSERT_EQ(pins.size(), 1u) << changes.dump();
  EXPECT_EQ(pins[0]["deleted"], true);
  const auto lists = entriesWith(changes, "lists", "listID", dinner);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]["deleted"], true);
  // The deleted list's memberships go with it.
  const auto members = entriesWith(changes, "listsMapObjIds", "listID", dinner);
  // The phone sent only the list's deletion. The membership's tombstone is the Hub's own doing.
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0]["deleted"], true);
  // The place has not changed since synced. It is answered again because the tombstones refer to
  // it.
  EXPECT_EQ(entriesWith(changes, "mapobjs", "id", museum).size(), 1u) << "the place they name";

  // The tablet's older rename of the list, sent after the deletion, does not
  // bring it back.
  ASSERT_EQ(sync(kTablet, synced,
                 {{"lists", {{{"listID", dinner}, {"name", "Late dinner"}, {"index", 3}}}}})
                .status,
            200);

  // Neither a pull nor the state holds what was deleted.
  const json all = pull(kTablet).payload();
  EXPECT_TRUE(all["bookmarks"].empty()) << all.dump();
  EXPECT_TRUE(all["lists"].empty());
  EXPECT_TRUE(all["listsMapObjIds"].empty());
  const json hubState = state();
  EXPECT_TRUE(hubState["bookmarks"].empty()) << hubState.dump();
  EXPECT_TRUE(hubState["lists"].empty());
  EXPECT_TRUE(hubState["memberships"].empty());
  // Unpinning a place and deleting its list leave the place itself in the account.
  EXPECT_EQ(hubState["places"].size(), 1u);
}

TEST_F(HubStandInTest, ResentNewRecordsKeepTheirHubIds) {
  const std::int64_t museum = pushPlace(kPhone, newPlace(1, 900100360, "Stadtmuseum"));
  const std::int64_t privatePlace = pushPlace(kPhone, newPlace(2, std::nullopt, "Bank"));
  const std::int64_t dinner = pushList(kPhone, 7, "Dinner");
  const std::int64_t bookmarks = pushList(kPhone, 1, "Bookmarks", 1);

  struct Case {
    const char* what;
    std::int64_t got;
    std::int64_t expected;  // 0: a new id
  };
  // The pushes run while this array is being initialised, in the order written, so all seven are
  // done before the loop checks the first result.
  const Case cases[] = {
      {"the same place again from the same installation",
       pushPlace(kPhone, newPlace(1, 900100360, "Stadtmuseum")), museum},
      {"a place without a unique id again from the same installation",
       pushPlace(kPhone, newPlace(2, std::nullopt, "Bank")), privatePlace},
      {"the same map place from the other installation",
       pushPlace(kTablet, newPlace(9, 900100360, "Stadtmuseum")), museum},
      {"the other installation's place with the same client id",
       pushPlace(kTablet, newPlace(2, std::nullopt, "Bank")), 0},
      {"the same list again from the same installation", pushList(kPhone, 7, "Dinner"), dinner},
      {"the other installation's list with the same client id", pushList(kTablet, 7, "Dinner"), 0},
      {"the other installation's bookmark list", pushList(kTablet, 1, "Bookmarks", 1), bookmarks},
  };
  // Starts with the four known ids. insert() answers false for an id already in the set, so a new
  // id has to differ from these and from the other new ones.
  std::set<std::int64_t> ids = {museum, privatePlace, dinner, bookmarks};
  for (const Case& c : cases) {
    if (c.expected != 0) {
      EXPECT_EQ(c.got, c.expected) << c.what;
    } else {
      EXPECT_TRUE(ids.insert(c.got).second) << c.what << ": " << c.got << " is not new";
    }
  }
  const json hubState = state();
  // Seven re-sent records add just one place and one list. The places are the museum and one
  // "Bank" per installation; the lists are one "Dinner" per installation and the shared
  // "Bookmarks".
  EXPECT_EQ(hubState["places"].size(), 3u) << hubState.dump();
  EXPECT_EQ(hubState["lists"].size(), 3u) << hubState.dump();
}

TEST_F(HubStandInTest, AChangeSetIsKeptWholeOrNotAtAll) {
  const std::int64_t since = pull(kPhone).payload()["timestamp"];
  const json places = {newPlace(1, 900100360, "Stadtmuseum"), newPlace(2, 900100361, "Rathaus"),
                       newPlace(3, std::nullopt, "Bank")};
  // The hook answers false once its count reaches 2, so a set of three places is cut off part way
  // and not refused at the outset.
  hub_->setApplyHookForTesting([](std::size_t written) { return written < 2; });
  const Reply cut = push(kPhone, {{"mapobjs", places}});
  EXPECT_EQ(cut.status, 500) << cut.body.dump();
  EXPECT_EQ(cut.body["success"], false);
  json hubState = state();
  EXPECT_TRUE(hubState["places"].empty()) << hubState.dump();
  // The time stamp is undone together with the places; had it moved, devices would be told of a
  // change that was never kept.
  EXPECT_EQ(hubState["timestamp"], since);

  // Without the hook the very same set, client ids included, is accepted in full, so the failed
  // attempt left nothing in its way.
  hub_->setApplyHookForTesting(nullptr);
  const Reply whole = push(kPhone, {{"mapobjs", places}});
  ASSERT_EQ(whole.status, 200);
  EXPECT_EQ(whole.payload()["mapobjs"].size(), 3u);
  EXPECT_EQ(state()["places"].size(), 3u);
}

TEST_F(HubStandInTest, InjectedFailuresAnswerTheirCodeToTheirInstallationOnly) {
  ASSERT_EQ(pull(kPhone).status, 200);
  ASSERT_EQ(control({{"installation", kPhone.installation}, {"code", 17}, {"times", 2}}).status,
            200);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Reply failed = pull(kPhone);
    // An injected failure still answers HTTP 200 and shows only in the envelope, unlike the cut
    // change set above, which answers 500.
    EXPECT_EQ(failed.status, 200);
    EXPECT_EQ(failed.body["success"], false);
    EXPECT_EQ(failed.body["errorCode"], 17) << attempt;
    EXPECT_TRUE(failed.body["errorMessage"].is_string());
  }
  // The tablet shares the phone's account, so this shows that the failure is tied to the
  // installation and not to the account.
  EXPECT_EQ(pull(kTablet).body["success"], true);
  EXPECT_EQ(pull(kPhone).body["success"], true) << "two times only";

  // By token, until cleared; a failed change set keeps nothing.
  ASSERT_EQ(control({{"token", kTablet.token}, {"code", 6}}).status, 200);
  for (int attempt = 0; attempt < 3; ++attempt) {
    // No "times" was given, so the failure does not run out after a number of requests; code 0 is
    // what ends it.
    EXPECT_EQ(push(kTablet, {{"mapobjs", {newPlace(1, 1, "A")}}}).body["errorCode"], 6);
  }
  ASSERT_EQ(control({{"token", kTablet.token}, {"code", 0}}).status, 200);
  EXPECT_EQ(push(kTablet, json::object()).body["success"], true);
  EXPECT_TRUE(state()["places"].empty());

  // In order: not an object, neither installation nor token, no code, a count of zero, and a token
  // that is not a string.
  const json wrong[] = {json::array(),
                        {{"code", 17}},
                        {{"installation", "x"}},
                        {{"installation", "x"}, {"code", 17}, {"times", 0}},
                        {{"token", 5}, {"code", 17}}};
  for (const json& body : wrong) EXPECT_EQ(control(body).status, 400) << body.dump();
}

TEST_F(HubStandInTest, AnswersTheRequestsOfASyncAndRefusesOthers) {
  struct Case {
    const char* method;
    std::string path;
    int status;
  };
  // Paths are written without a leading slash, which the loop adds. The poiImage row has one of
  // its own, so it is requested as "//user/delete/poiImage/77" and has to be answered all the
  // same. The 404 rows cover a wrong method, a sync without a time stamp or with "12x", and
  // unknown paths.
  const Case cases[] = {
      {"POST", "mapobj/pull", 200},
      {"POST", "user/stats", 200},
      {"POST", "user/recommendedOfMapPost", 200},
      {"POST", "user/notification/red", 200},
      {"POST", "user/notification/get", 200},
      {"GET", "user/notification/setting/get", 200},
      {"POST", "user/notification/setting/set", 200},
      {"POST", "user/profile/device/info", 200},
      {"POST", "user/profile/device/remove", 200},
      {"POST", "converter/hubIdToUid", 200},
      {"POST", "score/mapobj", 200},
      {"GET", "app/promoFreeAppADay", 200},
      {"GET", "app/promoThirdParty", 200},
      {"POST", "/user/delete/poiImage/77", 200},
      {"GET", "user/whoami", 200},
      {"GET", "user/push", 404},
      {"POST", "user/sync/", 404},
      {"POST", "user/sync/12x", 404},
      {"GET", "user/nothing", 404},
      {"POST", "control/nothing", 404},
  };
  for (const Case& c : cases) {
    // method is a char pointer; the std::string makes this a comparison of text instead of
    // addresses.
    const Reply reply = c.method == std::string("GET")
                            ? send("GET", "/" + c.path + query(kPhone))
                            : send("POST", "/" + c.path + query(kPhone), "{}", true);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
    // A missing "success" counts as true. A refused request therefore has to say false explicitly,
    // while a 200 passes with or without the flag.
    EXPECT_EQ(reply.body.value("success", true), c.status == 200)
        << c.path << ": " << reply.body.dump();
    if (c.status == 200) {
      EXPECT_TRUE(reply.body.at("whoami").is_number()) << c.path;
    }
  }
  const Reply placesPull = send("POST", "/mapobj/pull" + query(kPhone), "{}", true);
  EXPECT_TRUE(placesPull.payload()["mapobjs"].is_array());
  EXPECT_TRUE(placesPull.payload()["timestamp"].is_number());
  EXPECT_EQ(send("GET", "/user/pull").status, 400) << "no access token";
  // The gzip layer is intact here and the JSON inside breaks off, so the 400 is for the document
  // itself.
  EXPECT_EQ(send("POST", "/user/push" + query(kPhone), "[1,", true).status, 400);
}

// A token seen before stays with its account; new tokens join the account
// the stand-in was started with.
TEST_F(HubStandInTest, AccountsAreKeptApartByToken) {
  restart("anna");
  const std::int64_t museum = pushPlace(kPhone, newPlace(1, 900100360, "Stadtmuseum"));
  const std::int64_t annasId = pull(kPhone).body["whoami"];
  restart("ben");
  const Reply bens = pull(kTablet);
  EXPECT_NE(bens.body["whoami"], annasId);
  EXPECT_TRUE(bens.payload()["mapobjs"].empty()) << bens.body.dump();
  const Reply annas = pull(kPhone);
  EXPECT_EQ(annas.body["whoami"], annasId);
  EXPECT_EQ(entriesWith(annas.payload(), "mapobjs", "id", museum).size(), 1u);
  EXPECT_EQ(state("anna")["places"].size(), 1u);
  EXPECT_TRUE(state("ben")["places"].empty());
  // Asking for the state of an unknown account is refused and does not create it.
  EXPECT_EQ(send("GET", "/control/state?account=carla").status, 404);
}

TEST(HubStandInLoopbackTest, ListensAndAnswersOnLoopbackOnly) {
  struct Case {
    const char* address;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1", true},  {"127.8.9.10", true}, {"::1", true}, {"::ffff:127.0.0.1", true},
      {"10.0.0.1", false},  {"0.0.0.0", false},   {"::", false}, {"::ffff:10.0.0.1", false},
      {"localhost", false}, {"", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(hubstand::isLoopbackAddress(c.address), c.loopback) << c.address;
  }
  orvtest::TempDir temp;
  // The refusal comes from start(), not from the constructor, and port() stays 0 afterwards
  // because nothing is listening. The two wildcard addresses are included as they would listen on
  // loopback and on every other interface too.
  for (const char* address : {"0.0.0.0", "192.168.1.10", "::"}) {
    hubstand::HubStandInOptions options;
    options.databasePath = temp.file("hub.db");
    options.bindAddress = address;
    hubstand::HubStandIn hub(options);
    const base::Status started = hub.start();
    EXPECT_FALSE(started.ok()) << address;
    EXPECT_EQ(hub.port(), 0) << address;
  }
}

}  // namespace
