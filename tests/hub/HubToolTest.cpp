// orvane-hub on a storage directory of its own: the schema it makes and
// prints, a second run that changes nothing, the keys it shows (never the
// token), and one Hub request against the scripted peer.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubDatabaseSchema.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/crypto/SecretStore.h"
#include "platform/net/support/TestHttpServer.h"
#include "support/ProgramRun.h"

namespace {

using orvtest::TestHttpServer;

class HubToolTest : public hubtest::HubToolRunTest {
 protected:
  // Opens read-only, so that looking at the database cannot alter what a later dump is compared
  // with.
  static std::string dumpOf(const std::string& path) {
    base::Database db;
    EXPECT_TRUE(db.open(path, base::OpenMode::ReadOnly)) << path;
    return hubtest::dump(db);
  }
};

// Runs initdb three times on one storage directory. The first run must leave the error stream
// empty, the second supplies the listing and the path, and the third is compared with the state
// the second left.
TEST_F(HubToolTest, InitdbPrintsTheSchemaAndASecondRunChangesNothing) {
  // The schema goes to the standard output, so capturing errors alone makes an empty text mean
  // that nothing was logged.
  const auto first = hub({"initdb"}, orvtest::Captured::ErrorsOnly);
  ASSERT_EQ(first.exitStatus, 0) << first.output;
  EXPECT_EQ(first.output, "") << "a fresh database logs nothing";
  const auto listing = hub({"initdb"});
  ASSERT_EQ(listing.exitStatus, 0) << listing.output;
  const std::string& out = listing.output;
  // An entry that spans several lines also fixes their order and that nothing stands between them.
  // The last one ties the totals to the final table, so a table or index added to the schema
  // changes "33 tables, 15 indexes" here.
  for (const char* line :
       {"table User: 34 columns\ntable AccessKey: 3 columns\n", "table MapObject: 60 columns\n",
        "index mapobj_index on MapObject (Local_MapObj_ID, LATITUDE, LONGITUDE) unique\n",
        "index idxMapobjLocationDescriptionGlobal on MapObject (locationDescriptionGlobal)\n"
        "index idxMapobjOrvaneID on MapObject (Orvane_ID)\n"
        "index idxMapobjUniqueID on MapObject (uniqueID)\n"
        "index idxAnnotationMapobj on Annotation (anno_mapobj_id)\n"
        "index idxRecommendationHubID on Recommendation (hub_id)\n"
        "index idxRecommendationAgreed on Recommendation (recommendationID)\n"
        "index idxUserHubID on User (user_hub_id)\n"
        "index idxMapobjHubID on MapObject (Hub_MapObj_ID)\n"
        "index idxNotificationHubID on Notification (notif_hub_id)\n"
        "table RDC: 5 columns\n",
        "index idxPoiImageFileName on poi_image (poifilename)\n"
        "index idxPoiImageHubID on poi_image (poiimagehubid)\n",
        "table EventProperties: 5 columns\n33 tables, 15 indexes in "}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  // This is SQLite's own error text. The run is expected to log it and still exit with 0, as
  // asserted above.
  EXPECT_NE(out.find("table \"EventProperties\" already exists"), std::string::npos)
      << "an existing database logs the last statement's failure\n"
      << out;
  const std::string path = databasePath(out);
  ASSERT_TRUE(base::files::exists(path)) << out;
  // The dump holds the SQL of the schema and the rows, so even a single value rewritten by the
  // third run, such as a time or a new id, makes the texts differ.
  const std::string before = dumpOf(path);
  ASSERT_EQ(hub({"initdb"}).exitStatus, 0);
  EXPECT_EQ(dumpOf(path), before);
}

TEST_F(HubToolTest, KeysShowTheInstallationIdAndOnlyTheTokensLength) {
  // Runs first, on an empty storage directory, so the command has to make the database and the
  // token itself. The initdb run after it serves to learn the path, and it must keep the
  // installation id: the id is read from the database afterwards and looked for in this earlier
  // output.
  const auto keys = hub({"keys"});
  ASSERT_EQ(keys.exitStatus, 0) << keys.output;
  const auto initdb = hub({"initdb"});
  const std::string path = databasePath(initdb.output);
  base::Database db;
  ASSERT_TRUE(db.open(path, base::OpenMode::ReadOnly)) << initdb.output;
  const auto installation = db.queryText("select installationUUID from AccessKey");
  ASSERT_TRUE(installation);
  EXPECT_NE(keys.output.find("installation id: " + *installation + "\n"), std::string::npos)
      << keys.output;
  EXPECT_NE(keys.output.find("access token: 42 characters\n"), std::string::npos) << keys.output;
  // Cuts the path after its last slash: "/s/Documents/hub.sqlite" becomes
  // "/s/Documents/secrets.json". The secrets file is thus expected beside the database.
  const crypto::SecretStore secrets(path.substr(0, path.rfind('/') + 1) + "secrets.json", "test");
  const auto token = secrets.item("hubAccessToken");
  ASSERT_TRUE(token);
  // The run captured both streams, so this covers log lines as well as the printed answer.
  EXPECT_EQ(keys.output.find(*token), std::string::npos) << "the token is never shown";

  const auto again = hub({"keys"});
  EXPECT_NE(again.output.find("installation id: " + *installation + "\n"), std::string::npos)
      << again.output;
  EXPECT_EQ(secrets.item("hubAccessToken"), token) << "a second run keeps the keys";
}

// The server lives in the test process and the program reaches it over loopback HTTP, so both
// sides can be checked: what the program prints, and which requests arrived.
TEST_F(HubToolTest, CallPrintsTheHubsAnswer) {
  TestHttpServer server;
  ASSERT_TRUE(server.isRunning());
  // The HTTP status is set apart from the envelope in the body, which lets a reply be a 403 and
  // still carry a Hub error that can be read.
  auto reply = [](const nlohmann::json& body, int status = 200) {
    TestHttpServer::Response response;
    response.status = status;
    response.body = body.dump();
    response.contentType = "application/json";
    return response;
  };
  server.handle("GET", "/hub/user/whoami", [&](const TestHttpServer::Request&) {
    return reply({{"success", true}, {"return", {{"name", "Ana"}}}, {"whoami", 42}});
  });
  server.handle("POST", "/hub/user/push", [&](const TestHttpServer::Request& request) {
    return reply({{"success", true},
                  {"return", {{"timestamp", 1700000123}, {"echo", request.body}}},
                  {"whoami", 7}});
  });
  server.handle("GET", "/hub/user/blocked", [&](const TestHttpServer::Request&) {
    return reply({{"success", false}, {"errorMessage", "blocked"}, {"errorCode", 17}}, 403);
  });
  // The address ends in a slash and the call's path is put after it: "user/whoami" has to arrive
  // as "/hub/user/whoami", the path handled above.
  const std::string address = server.url("/hub/");

  const auto whoami = hub({"--hub-url", address, "call", "user/whoami"});
  EXPECT_EQ(whoami.exitStatus, 0) << whoami.output;
  // One text for the whole block, so the order of the fields and the two-space indent of the
  // returned JSON are fixed too.
  EXPECT_NE(whoami.output.find("success: true\nwhoami: 42\nreturn: {\n  \"name\": \"Ana\"\n}\n"),
            std::string::npos)
      << whoami.output;
  const auto requests = server.requestsFor("/hub/user/whoami");
  ASSERT_EQ(requests.size(), 1u);
  // rfind with position 0 matches at the very start or not at all, so this asks whether the query
  // begins with the token parameter.
  EXPECT_EQ(requests[0].query.rfind("access_token=", 0), 0u) << requests[0].query;
  // The query contains the access token, so printing it would give the token away.
  EXPECT_EQ(whoami.output.find(requests[0].query), std::string::npos)
      << "no line carries the query";

  const nlohmann::json body = {{"bookmarks", nlohmann::json::array({1, 2})}};
  const auto push = hub({"--hub-url", address, "call", "user/push", "--post", body.dump()});
  EXPECT_EQ(push.exitStatus, 0) << push.output;
  // The timestamp comes from inside the "return" object, yet it is printed as a line of its own
  // right after whoami.
  EXPECT_NE(push.output.find("whoami: 7\ntimestamp: 1700000123\n"), std::string::npos)
      << push.output;
  const auto pushes = server.requestsFor("/hub/user/push");
  ASSERT_EQ(pushes.size(), 1u);
  // The header shows that the body travelled compressed. That it parses as plain JSON on the next
  // line means the test server had unpacked it before keeping the request.
  EXPECT_EQ(pushes[0].header("content-encoding"), "gzip");
  EXPECT_EQ(nlohmann::json::parse(pushes[0].body), body);

  const auto blocked = hub({"--hub-url", address, "call", "user/blocked"});
  // An envelope with success false makes the exit status 1. The code 17 and the message are the
  // Hub's own, so the 403 must not hide them.
  EXPECT_EQ(blocked.exitStatus, 1);
  EXPECT_NE(blocked.output.find("success: false\nerrorCode: 17\nmessage: blocked\n"),
            std::string::npos)
      << blocked.output;

  server.remove("/hub/user/whoami");
  // Port 1 on the loopback address normally has no listener, so the connection is refused at once
  // and the test needs no outside network.
  const std::string closed = "http://127.0.0.1:1/hub/";
  const auto refused = hub({"--hub-url", closed, "call", "user/whoami"});
  EXPECT_EQ(refused.exitStatus, 1);
  // No Hub answered, so this negative code comes from the program's side and is printed together
  // with the text meant for the user.
  EXPECT_NE(refused.output.find("errorCode: -5\n"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("user text: Could not connect to Orvane Hub. Please check your "
                                "Internet connection.\n"),
            std::string::npos)
      << refused.output;
}

TEST_F(HubToolTest, KeptListsTheCopiesForcedLogoutsLeftWithTheirUserAndUnsentRows) {
  // Runs before any copy is laid down: having nothing to list is a success with a count of 0, not
  // an error.
  const auto none = hub({"kept"});
  EXPECT_EQ(none.exitStatus, 0) << none.output;
  expectIn(none, "0 kept copies in ");

  // Three copies: Ana's with unsent notes, a list and a membership; one of
  // a user who never synced, with nothing unsent; a damaged one.
  const std::string documents = base::files::join(toolStorage(), "Documents");
  ASSERT_TRUE(base::files::createDirectories(documents));
  struct Copy {
    const char* name;
    std::vector<std::string> rows;
  };
  // A row counts as unsent when its persistState is not 0. Ana's notes have 3, 0 and 1, which
  // makes 2; her list (1) and her membership (2) add one each, for the total of 4 expected below.
  // The copies are written with the later time first, so the listing cannot get its order from the
  // order of creation.
  const Copy copies[] = {
      {"hub-kept-1700000060.sqlite",
       {"insert into User (user_hub_id, u_name, self, lastUpdated) values (500, 'Ana', 1, 0)",
        "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
        "values (3, 'Jantar às 8', 3, 0), (4, 'Fechado', 0, 0), (5, 'Vista', 1, 0)",
        "insert into lists (list_name, list_index, persistState, lastUpdated) values ('Porto', "
        "1, 1, 0)",
        "insert into list_mapobj (list_id, list_mapobj_id, persistState) values (1, 3, 2)"}},
      {"hub-kept-1700000000.sqlite",
       {"insert into User (u_name, self, lastUpdated) values (null, 1, 0)"}},
  };
  // Each copy gets the real schema from the startup batch before its rows go in. The connection
  // closes at the end of each round, so the program later finds finished files.
  for (const Copy& copy : copies) {
    base::Database db;
    ASSERT_TRUE(db.open(base::files::join(documents, copy.name)));
    ORVHubDatabaseSchema::runStartupBatch(db);
    for (const std::string& row : copy.rows) ASSERT_TRUE(db.update(row)) << row;
  }
  // The content is no SQLite database at all, so the file opens as a copy by its name alone. The
  // "-2" after the time must still be taken for a kept copy.
  ASSERT_TRUE(base::files::writeFileAtomically(
      base::files::join(documents, "hub-kept-1700000120-2.sqlite"), "damaged"));

  const auto listed = hub({"kept"});
  EXPECT_EQ(listed.exitStatus, 0) << listed.output;
  // One text for the whole listing, so it checks the order by time and that no other line comes
  // between. The unreadable copy is counted among the 3 and does not change the exit status.
  expectIn(listed,
           "hub-kept-1700000000.sqlite: no Hub user\n"
           "  unsent: MapObject 0, Annotation 0, mapObjAttribute 0, lists 0, list_mapobj 0, "
           "FollowingUser 0, Recommendation 0, poi_image 0; total 0\n"
           "hub-kept-1700000060.sqlite: Hub user 500 (Ana)\n"
           "  unsent: MapObject 0, Annotation 0, mapObjAttribute 2, lists 1, list_mapobj 1, "
           "FollowingUser 0, Recommendation 0, poi_image 0; total 4\n"
           "hub-kept-1700000120-2.sqlite: unreadable (never removed by the rotation)\n"
           "3 kept copies in " +
               documents + "\n");
}

// Usage errors exit with 2, which sets them apart from the 1 of a call that the Hub refused or
// that never reached it.
TEST_F(HubToolTest, RefusesWhatItCannotDo) {
  const std::vector<std::vector<std::string>> wrong = {
      {"call"},
      {"call", "a", "b"},
      {"keys", "--post", "{}"},
      {"call", "user/push", "--post", "{not json"},
      {"--hub-url", "http://hub.example.com/", "call", "user/whoami"},
      {"fly"},
      {},
  };
  for (const auto& command : wrong) {
    const auto run = hub(command);
    // The last command is empty, and front() on an empty vector is undefined, hence the test
    // before it.
    EXPECT_EQ(run.exitStatus, 2) << (command.empty() ? "" : command.front()) << "\n" << run.output;
  }
  // Calls runProgram directly because hub() always adds the storage directory, the very option to
  // be left out here.
  const auto noStorage = orvtest::runProgram("orvane-hub", {"keys"}, temp_.file("out.txt"),
                                             orvtest::Captured::OutputAndErrors);
  EXPECT_EQ(noStorage.exitStatus, 2) << noStorage.output;
  // Holds for the whole list above too: those runs were given this directory and had to refuse
  // before making it.
  EXPECT_FALSE(base::files::exists(toolStorage())) << "nothing was made";
}

// The peer answers from a scripted table while the program's storage lasts from run to run, so
// each command sees what the earlier ones left. The order of the runs is therefore part of the
// test.
TEST_F(HubToolTest, UserCommandsPrintTheFacadesAnswersAndLogoutStartsAfresh) {
  auto rows = hubtest::readHubReplyTable(hubtest::hubReplyTablePath("facade-users.json"));
  ASSERT_TRUE(rows) << rows.error();
  hubtest::HubPeer peer(std::move(*rows));
  const std::string address = peer.url();
  const auto expectIn = [](const orvtest::ToolRun& run, const std::string& text) {
    EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
  };

  // No Hub address is given: the user is read from the storage, which this first run has to set up
  // with a self user that has no Hub id yet.
  const auto user = hub({"user"});
  EXPECT_EQ(user.exitStatus, 0) << user.output;
  expectIn(user, "active user: local id 1, Hub id -, name -, state 1, self user\n");
  // Takes 42 characters: 16 for the label "installation id " and up to 26 of the id after it. The
  // text is looked for again after the log-out, to show that the id survived.
  const auto installation = user.output.substr(user.output.find("installation id "), 42);

  const auto profile = hub({"--hub-url", address, "profile", "42"});
  EXPECT_EQ(profile.exitStatus, 0) << profile.output;
  expectIn(profile, "profile: local id -, Hub id 42, name \"Rui Costa\", state 0\n");
  expectIn(profile, "  followers 12, following 3, ratings 25\n");

  const auto stats = hub({"--hub-url", address, "stats", "3", "8", "21"});
  EXPECT_EQ(stats.exitStatus, 0) << stats.output;
  // The users come in the order asked for, and a number the Hub did not give is printed as "-", as
  // in the ratings of user 3.
  expectIn(stats,
           "user 3: followers 1, following 0, ratings -\nuser 8: followers 0, following 4, "
           "ratings 2\nuser 21: followers 9, following 9, ratings 9\n");

  // The reply for this profile leads to a log-out in the middle of the command: the exit status is
  // 1, and the store is left with a single new self user.
  const auto deleted = hub({"--hub-url", address, "profile", "43"});
  EXPECT_EQ(deleted.exitStatus, 1) << deleted.output;
  expectIn(deleted, "Log-out: The user you were using on this device has been deleted recently.");
  expectIn(deleted, "1 users (1 self rows)");
  // The message after << is evaluated just when the check fails, so front() is not called on an
  // empty list. Together with rowsLeft this shows that the calls were the scripted ones and that
  // none was left out.
  EXPECT_TRUE(peer.failures().empty()) << peer.failures().front();
  EXPECT_EQ(peer.rowsLeft(), 0u);

  // Works without a Hub address. The token is replaced while the installation id stays, and the
  // store starts again with local id 1.
  const auto logout = hub({"logout"});
  EXPECT_EQ(logout.exitStatus, 0) << logout.output;
  expectIn(logout, "after: " + installation);
  expectIn(logout, "access token replaced: yes\n");
  expectIn(logout, "1 users (1 self rows)\nactive user: local id 1, Hub id -");
}

TEST_F(HubToolTest, SocialCommandsPrintPagesAndRecommendedUsers) {
  auto rows = hubtest::readHubReplyTable(hubtest::hubReplyTablePath("facade-social.json"));
  ASSERT_TRUE(rows) << rows.error();
  hubtest::HubPeer peer(std::move(*rows));
  const std::string address = peer.url();
  const auto expectIn = [](const orvtest::ToolRun& run, const std::string& text) {
    EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
  };
  // Makes the store and its self user, which the update below needs: without that row it would
  // change nothing.
  ASSERT_EQ(hub({"user"}).exitStatus, 0);
  {
    // The tool's self user is the account 500, which follows Rui (501).
    base::Database db;
    ASSERT_TRUE(db.open(base::files::join(toolStorage(), "Documents/hub.sqlite")));
    // Ana is local id 1 and Rui, inserted next, gets 2, the id used in FollowingUser. That insert
    // names no columns, so it depends on the table having exactly these four, in this order.
    ASSERT_TRUE(db.execute(
        "update user set user_hub_id=500, u_name='Ana', persistState=0 where self=1; "
        "insert into User (user_hub_id, u_name, self, lastUpdated) values (501, 'Rui Costa', 0, "
        "1); insert into FollowingUser values (501, 2, 1, 0);"));
  }

  const auto following = hub({"--hub-url", address, "following"});
  EXPECT_EQ(following.exitStatus, 0) << following.output;
  // Rui shows no local id although the store has him as 2: these lines come from the Hub's page.
  // The self user in the followers below does get her local id.
  expectIn(following,
           "following: 2 users\n  user: local id -, Hub id 501, name \"Rui Costa\", state 0\n"
           "  user: local id -, Hub id 502, name \"Eva Lima\", state 0\noffset 0, rest 2\n");
  const auto followers = hub({"--hub-url", address, "followers", "501"});
  EXPECT_EQ(followers.exitStatus, 0) << followers.output;
  expectIn(followers, "  user: local id 1, Hub id 500, name \"Ana\", state 0, self user\n");
  const auto search = hub({"--hub-url", address, "search", "ana"});
  EXPECT_EQ(search.exitStatus, 0) << search.output;
  expectIn(search, "search: 2 users\n");
  expectIn(search, "offset 20, rest 14\n");
  const auto recommended = hub({"--hub-url", address, "recommended", "9001"});
  EXPECT_EQ(recommended.exitStatus, 0) << recommended.output;
  // Local id 3 is the next one after Ana and Rui, so a recommended user is in the store by the
  // time he is printed.
  expectIn(recommended,
           "recommended: 2 users\n  user: local id 3, Hub id 506, name \"Tiago Sousa\", state 0\n"
           "    score 12.5, followers 40\n");
  // The same command as before, but now it falls back to the store and still exits with 0. One
  // user is listed, not two, because the store holds just the one FollowingUser row inserted
  // above; Eva, from the Hub's page, was not added to it.
  const auto offline = hub({"--hub-url", address, "following"});
  EXPECT_EQ(offline.exitStatus, 0) << offline.output;
  expectIn(offline,
           "following (from the store, the Hub could not be reached): 1 users\n"
           "  user: local id 2, Hub id 501, name \"Rui Costa\"");
  EXPECT_TRUE(peer.failures().empty()) << peer.failures().front();
  EXPECT_EQ(peer.rowsLeft(), 0u);
}

TEST_F(HubToolTest, ListsRatedPlacesAndMapSearches) {
  auto rows = hubtest::readHubReplyTable(hubtest::hubReplyTablePath("facade-places.json"));
  ASSERT_TRUE(rows) << rows.error();
  hubtest::HubPeer peer(std::move(*rows));
  const std::string address = peer.url();
  const auto expectIn = [](const orvtest::ToolRun& run, const std::string& text) {
    EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
  };
  ASSERT_EQ(hub({"user"}).exitStatus, 0);
  {
    // The self user (500) rated two places in Porto and one in Vaduz and keeps
    // one list (one place, one removed); a deleted list is not shown.
    base::Database db;
    ASSERT_TRUE(db.open(base::files::join(toolStorage(), "Documents/hub.sqlite")));
    // The ratings name author_id 1, the self user's local id. They give Porto 2 places (11 and 12)
    // and Vaduz 1. In the list, place 11 has persistState 1 and counts, while place 12 has 2 and
    // does not; the list 'Gone' has 2 as well and is left out.
    ASSERT_TRUE(db.execute(
        "update user set user_hub_id=500, u_name='Ana', persistState=0 where self=1; "
        "insert into MapObject (Local_MapObj_ID, locationDescriptionGlobal, LATITUDE, LONGITUDE, "
        "MapOBJ_TYPE, persistState, lastUpdated) values (11, 'Porto', 41.1, -8.6, 0, 0, 1), "
        "(12, 'Porto', 41.2, -8.6, 0, 0, 1), (13, 'Vaduz', 47.1, 9.5, 0, 0, 1); "
        "insert into Recommendation (mapobj_id, author_id, date, persistState, lastUpdated) "
        "values (11, 1, 1, 0, 1), (12, 1, 1, 0, 1), (13, 1, 1, 0, 1); "
        "insert into lists (list_name, list_index, persistState, lastUpdated) values "
        "('Porto weekend', 1, 1, 1), ('Gone', 2, 2, 1); "
        "insert into list_mapobj (list_id, list_mapobj_id, persistState) values (1, 11, 1), "
        "(1, 12, 2);"));
  }
  const auto lists = hub({"lists"});
  EXPECT_EQ(lists.exitStatus, 0) << lists.output;
  expectIn(lists, "1 lists\n  list 1 (Hub id -): \"Porto weekend\", 1 places\n");

  // The own rated places come from the store, the Hub not asked (its address
  // is not even given).
  const auto own = hub({"rated", "500"});
  EXPECT_EQ(own.exitStatus, 0) << own.output;
  // "success no, error code 0" is the expected pair here: with no request made there is neither an
  // answer nor an error to report.
  expectIn(own, "rated places (success no, error code 0):\n  Porto: 2\n  Vaduz: 1\n");
  const auto other = hub({"--hub-url", address, "rated", "502"});
  EXPECT_EQ(other.exitStatus, 0) << other.output;
  expectIn(other, "rated places (success yes, error code 0):\n  Lisboa: 7\n  Porto: 2\n");

  const auto findmap = hub({"--hub-url", address, "findmap", "Bolsa"});
  EXPECT_EQ(findmap.exitStatus, 0) << findmap.output;
  expectIn(findmap,
           "2 maps, by rank:\n  map 9001: Porto, Portugal (rank 1)\n"
           "  map 9002: Vila Nova de Gaia, Portugal (rank 2)\n");
  const auto nearmap = hub({"--hub-url", address, "nearmap", "41.1413,-8.6109"});
  EXPECT_EQ(nearmap.exitStatus, 0) << nearmap.output;
  // A distance of 0 adds "you are here"; the other maps give the number alone.
  expectIn(nearmap,
           "3 maps, nearest first:\n  map 9001: distance 0, you are here\n"
           "  map 9002: distance 2.4\n  map 9005: distance 31.7\n");
  // A latitude of 91 is past the pole, so it is refused as a usage error. No address is given, and
  // no row of the peer's table is used up.
  EXPECT_EQ(hub({"nearmap", "91,0"}).exitStatus, 2);
  EXPECT_TRUE(peer.failures().empty()) << peer.failures().front();
  EXPECT_EQ(peer.rowsLeft(), 0u);
}

}  // namespace

namespace {

// Follows one notification through its states: unread, then read and marked to push, still marked
// after a failed push, and in sync once the Hub has accepted it.
TEST_F(HubToolTest, NotificationsAreMarkedReadAndPushedAndPromotionsStored) {
  const auto initdb = hub({"initdb"});
  ASSERT_EQ(initdb.exitStatus, 0) << initdb.output;
  {
    base::Database db;
    ASSERT_TRUE(db.open(databasePath(initdb.output)));
    // No persistState is given, so the column's default applies, and the listing below shows it as
    // "in sync".
    ASSERT_TRUE(db.execute(
        "insert into Notification (notif_hub_id, notif_type, notif_status, notif_message, "
        "notif_created) values (71, 1, 0, 'Rui follows you', 100), (72, 2, 0, 'Eva agrees', 200)"));
  }
  // The same call appears twice with different answers, so the rows are used up in order: the
  // first push meets the 500 and the second the success, which also checks that id 71 alone is
  // sent. The promotion calls follow the same pattern.
  hubtest::HubPeer peer(*hubtest::parseHubReplyTable(R"([
    {"call": "POST user/notification/red", "status": 500, "body": "<html>"},
    {"call": "POST user/notification/red", "expect": {"body": {"notifIds": "71"}},
     "envelope": {"success": true}},
    {"call": "GET app/promoFreeAppADay", "envelope": {"success": true, "return": null}},
    {"call": "GET app/promoThirdParty", "envelope": {"success": true, "return":
      {"startTime": 300, "endTime": 400, "type": 2, "startTimeInstDate": 10}}},
    {"call": "GET app/promoFreeAppADay", "status": 500, "body": "<html>"},
    {"call": "GET app/promoThirdParty", "envelope": {"success": true, "return":
      {"startTime": 300, "endTime": 400, "type": 2, "startTimeInstDate": 10}}}
  ])"));
  const auto expectIn = [](const orvtest::ToolRun& run, const std::string& text) {
    EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
  };

  const auto read = hub({"notifications", "read", "71"});
  EXPECT_EQ(read.exitStatus, 0) << read.output;
  // The newest comes first (created 200 before 100). Marking is local, with no Hub address given,
  // and it leaves 72 alone, so one stays unread.
  expectIn(read,
           "notification 72 (type 2, created 200): unread, in sync, from -: Eva agrees\n"
           "notification 71 (type 1, created 100): read, mark to push, from -: Rui follows you\n"
           "unread: 1\n");
  // An id that no stored notification has marks nothing and says so.
  const auto unknown = hub({"notifications", "read", "73"});
  EXPECT_EQ(unknown.exitStatus, 1) << unknown.output;
  expectIn(unknown, "orvane-hub: no stored notification has the id 73\n");
  const auto refused = hub({"--hub-url", peer.url(), "notifications", "push"});
  EXPECT_EQ(refused.exitStatus, 1) << refused.output;
  expectIn(refused, "push: failed\n");
  // The mark must survive the failed push, or the next run would have nothing to send.
  expectIn(refused, "read, mark to push");
  const auto pushed = hub({"--hub-url", peer.url(), "notifications", "push"});
  EXPECT_EQ(pushed.exitStatus, 0) << pushed.output;
  expectIn(pushed, "push: done\n");
  expectIn(pushed, "71 (type 1, created 100): read, in sync");

  const auto promos = hub({"--hub-url", peer.url(), "promos"});
  EXPECT_EQ(promos.exitStatus, 0) << promos.output;
  // A missing value prints as "-" on either side of the dash, so a promotion without a window
  // shows "---". With an installation start of 10 and no end, the result is "10--".
  expectIn(promos,
           "free app of the day: ---, installed ---\n"
           "partner promotion: 300-400, installed 10--, type 2\n");
  // A failed fetch is a failure; the stored window is shown as such.
  const auto failed = hub({"--hub-url", peer.url(), "promos"});
  // The first fetch fails, yet the partner promotion is still asked for: its row comes after the
  // 500 in the table, and no row may be left at the end.
  EXPECT_EQ(failed.exitStatus, 1) << failed.output;
  expectIn(failed, "free app of the day: fetch failed, the stored one follows\n");
  EXPECT_TRUE(peer.failures().empty()) << peer.failures().front();
  EXPECT_EQ(peer.rowsLeft(), 0u);
  EXPECT_EQ(hub({"notifications", "read"}).exitStatus, 2);
}

}  // namespace
