// The stand-in's accounts and community requests, spoken to as the program
// speaks: sign-up, verification and log-in, profiles and pictures, follows,
// photos, ratings, notifications and the tour.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubStandClient.h"
#include "orvane-hubstand/HubStandIn.h"
#include "platform/base/Files.h"
#include "platform/crypto/Digest.h"
#include "support/TempDir.h"

namespace standcommunity {
namespace {

using json = nlohmann::json;

using Reply = standclient::StandReply;

// A device by its access token; each is a user of its own until it logs in.
std::string query(const std::string& token) {
  // The text opens the query, so callers may append more parameters with "&" but must not put a
  // "?" in the path before it. Nothing is escaped here, so a token has to consist of characters
  // that can stand in an address as they are.
  return "?access_token=" + token + "&installation_uuid=inst" + token + "&device=x86_64";
}

const std::string kAnna = "ANNA0000000000000000000000000001";
const std::string kBen = "BEN00000000000000000000000000002";
const std::string kAnnasTablet = "ANNATABLET0000000000000000000003";
const std::string kCarla = "CARLA000000000000000000000000004";
const std::string kDan = "DAN00000000000000000000000000005";

// The program sends the SHA-1 digest of a password.
std::string digest(const std::string& password) {
  return crypto::toHex(crypto::sha1(password));
}

class HubStandCommunityTest : public ::testing::Test {
 protected:
  void SetUp() override { start(false); }

  void start(bool verifyAll) {
    hubstand::HubStandInOptions options;
    options.databasePath = temp_.file("hub.db");
    options.accountPerToken = true;
    options.verifyNewAccounts = verifyAll;
    hub_ = std::make_unique<hubstand::HubStandIn>(options);
    const base::Status started = hub_->start();
    ASSERT_TRUE(started.ok()) << started.error();
  }

  Reply send(const std::string& method, const std::string& target, const std::string& body = {},
             const std::string& type = "application/json") {
    return standclient::sendToStand(hub_->port(), method, target, body, type);
  }
  // The default body is an empty object and goes out as "{}"; a default-constructed json would go
  // out as "null".
  Reply post(const std::string& token, const std::string& path, const json& body = json::object()) {
    return send("POST", "/" + path + query(token), body.dump());
  }
  Reply get(const std::string& token, const std::string& path) {
    return send("GET", "/" + path + query(token));
  }
  // Follows `followed` (or stops) through a change set, as the sync does.
  Reply follow(const std::string& token, std::int64_t followed, bool deleted = false) {
    // The braces decide the JSON here: the innermost are key and value, the next the object, and
    // the ones around it an array of one change. With one level fewer "following" would be an
    // object instead of a list.
    json document = {{"following", {{{"userId", followed}, {"deleted", deleted}}}}};
    return post(token, "user/push", document);
  }
  // Registers the token's user and answers its id, or 0 when the answer has none. The check is an
  // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value, so a
  // test goes on after a failed sign-up.
  std::int64_t signUp(const std::string& token, const std::string& email, const std::string& name,
                      const std::string& password = "secret") {
    const Reply reply = post(token, "user/profile",
                             {{"email", email},
                              {"password", digest(password)},
                              {"name", name},
                              {"language", "en"},
                              {"orvaneMsgNr", 1},
                              {"switchuser", false}});
    EXPECT_TRUE(reply.ok()) << reply.raw;
    // The id stands in the envelope itself, beside "return", so it is read from the body and not
    // from payload().
    return reply.body.value("whoami", std::int64_t{0});
  }
  // Timestamp 0 brings the notifications already read as well, which the test of read marks needs.
  // After a failed request the result is an empty object, and a caller's at("notifications") then
  // throws and ends its test.
  json notifications(const std::string& token) {
    const Reply reply = post(token, "user/notification/get", {{"timestamp", 0}});
    EXPECT_TRUE(reply.ok()) << reply.raw;
    return reply.ok() ? reply.payload() : json::object();
  }
  // Pins a place with a unique id and answers its Hub id.
  std::int64_t pushPlace(const std::string& token, std::int64_t uniqueId) {
    // The orvaneId is fixed at 361, so the unique id passed has to end in the same number:
    // 9001000361 is 9001 * 1000000 + 361, and 9001 is the map id that the tour and the
    // recommendations ask for.
    const json place = {{"clientId", 1},   {"latitude", 41.1458}, {"longitude", -8.6146},
                        {"categoryId", 2}, {"objType", 0},        {"publish", true},
                        {"date", 0},       {"name", "Torre"},     {"uniqueId", uniqueId},
                        {"orvaneId", 361}};
    const Reply reply = post(token, "user/push", {{"mapobjs", {place}}});
    EXPECT_TRUE(reply.ok()) << reply.raw;
    // The answer lists the pushed entries under the same section name, so the only place sent is
    // entry 0. A failed push gives 0, which no test takes for a Hub id.
    return reply.ok() ? reply.payload().at("mapobjs").at(0).value("id", std::int64_t{0}) : 0;
  }

  orvtest::TempDir temp_;
  std::unique_ptr<hubstand::HubStandIn> hub_;
};

// One account taken through its whole life, each step building on the one before: the password
// goes from "secret" to "new" and the address from example.org to example.com. Moving a step
// changes which password and address the later requests must send.
TEST_F(HubStandCommunityTest, SignUpVerificationLogInAndCredentialChanges) {
  const std::int64_t anna = signUp(kAnna, "anna@example.org", "Anna");
  ASSERT_GT(anna, 0);
  Reply profile = get(kAnna, "user/profile/en");
  ASSERT_TRUE(profile.ok()) << profile.raw;
  // The default of -1 is neither 0 nor 1, so an answer without the field fails here instead of
  // passing as not verified.
  EXPECT_EQ(profile.payload().value("authenticated", -1), 0) << "not verified yet";
  EXPECT_EQ(profile.payload().value("name", ""), "Anna");
  EXPECT_EQ(profile.payload().value("email", ""), "anna@example.org");

  EXPECT_EQ(send("POST", "/control/verify", json{{"email", "nobody@example.org"}}.dump()).status,
            404);
  // The account was made with a lower-case address and is found by an upper-case one, so the case
  // of an address does not count.
  ASSERT_EQ(send("POST", "/control/verify", json{{"email", "ANNA@example.org"}}.dump()).status,
            200);
  EXPECT_EQ(get(kAnna, "user/profile/en").payload().value("authenticated", -1), 1);

  // Another device of Anna's: a user of its own until it logs in.
  const Reply before = get(kAnnasTablet, "user/whoami");
  ASSERT_TRUE(before.ok());
  EXPECT_NE(before.body.value("whoami", std::int64_t{0}), anna);
  struct LogIn {
    const char* email;
    std::string password;
    bool ok;
  };
  // The attempt that succeeds comes last, because from then on the tablet's token belongs to Anna.
  // A wrong password, an unknown address and an empty password all give code 12, so the answer
  // does not tell which of them was the cause.
  const LogIn logIns[] = {{"anna@example.org", digest("wrong"), false},
                          {"nobody@example.org", digest("secret"), false},
                          {"anna@example.org", "", false},
                          {"anna@example.org", digest("secret"), true}};
  for (const LogIn& attempt : logIns) {
    const Reply reply = post(kAnnasTablet, "user/profile/login",
                             {{"email", attempt.email}, {"password", attempt.password}});
    EXPECT_EQ(reply.ok(), attempt.ok) << attempt.email << ": " << reply.raw;
    if (!attempt.ok) {
      EXPECT_EQ(reply.code(), 12);
    }
  }
  EXPECT_EQ(get(kAnnasTablet, "user/whoami").body.value("whoami", std::int64_t{0}), anna);

  // The address is taken; the old password guards the new one.
  const std::string benSignUp =
      post(kBen, "user/profile",
           {{"email", "anna@example.org"}, {"password", digest("x")}, {"name", "Ben"}})
          .raw;
  // The code is looked for in the raw text, wherever in the answer it stands; code() would see it
  // only at the top level of the envelope.
  EXPECT_NE(benSignUp.find("\"errorCode\":5"), std::string::npos) << benSignUp;
  Reply change =
      post(kAnna, "user/profile", {{"password", digest("new")}, {"oldPassword", digest("wrong")}});
  EXPECT_EQ(change.code(), 14) << change.raw;
  change =
      post(kAnna, "user/profile", {{"password", digest("new")}, {"oldPassword", digest("secret")}});
  EXPECT_TRUE(change.ok()) << change.raw;
  // Logging in from Ben's device shows that the new password is in force. His sign-up was refused
  // above, so his token had no account to lose, and from here on it speaks for Anna.
  EXPECT_TRUE(
      post(kBen, "user/profile/login", {{"email", "anna@example.org"}, {"password", digest("new")}})
          .ok());
  // An address change needs the password, and waits for its verification.
  change = post(kAnna, "user/profile",
                {{"email", "anna@example.com"}, {"password", digest("bad")}, {"language", "en"}});
  // The field "password" has two meanings in this request: beside "oldPassword" it is the new
  // password, beside a changed "email" it is the current one that permits the change. A wrong one
  // gives code 14 in both cases.
  EXPECT_EQ(change.code(), 14) << change.raw;
  change = post(kAnna, "user/profile",
                {{"email", "anna@example.com"}, {"password", digest("new")}, {"language", "en"}});
  EXPECT_TRUE(change.ok()) << change.raw;
  profile = get(kAnna, "user/profile/en");
  // The profile shows the new address at once, while "authenticated" falls from 1 back to 0 until
  // that address is verified in its turn.
  EXPECT_EQ(profile.payload().value("email", ""), "anna@example.com");
  EXPECT_EQ(profile.payload().value("authenticated", -1), 0);

  // The store keeps no password digest as the program sent it.
  hub_.reset();
  const auto stored = base::files::readFile(temp_.file("hub.db"));
  ASSERT_TRUE(stored);
  const auto wal = base::files::readFile(temp_.file("hub.db-wal")).value_or("");
  for (const char* password : {"secret", "new"}) {
    EXPECT_EQ(stored->find(digest(password)), std::string::npos) << password;
    EXPECT_EQ(wal.find(digest(password)), std::string::npos) << password;
  }
}

TEST_F(HubStandCommunityTest, AFlagVerifiesEveryNewAccount) {
  hub_.reset();
  start(true);
  signUp(kAnna, "anna@example.org", "Anna");
  // No /control/verify was sent for this account, so the 1 can come only from the option.
  EXPECT_EQ(get(kAnna, "user/profile/en").payload().value("authenticated", -1), 1);
}

TEST_F(HubStandCommunityTest, ProfileFieldsAndPictureReachOtherUsers) {
  const std::int64_t anna = signUp(kAnna, "anna@example.org", "Anna");
  signUp(kBen, "ben@example.org", "Ben");
  // The program sends null for the fields a user left empty, and the request has to succeed with
  // them. It carries neither address nor password, so a change of plain profile fields needs no
  // credentials.
  ASSERT_TRUE(post(kAnna, "user/profile",
                   {{"name", "Anna P."},
                    {"about", "Walks"},
                    {"website", nullptr},
                    {"location", "Porto"},
                    {"standardPicture", nullptr},
                    {"newsletter", 1},
                    {"gender", 2},
                    {"phone", nullptr}})
                  .ok());
  // Only the signature makes these bytes a PNG; no image could be decoded from them. They hold no
  // zero byte, so the literal becomes a std::string at its full length.
  const std::string png = "\x89PNG\r\n\x1a\n-a-small-picture";
  const Reply upload = send("POST", "/user/profile/picture" + query(kAnna), png, "image/png");
  ASSERT_TRUE(upload.ok()) << upload.raw;
  EXPECT_TRUE(upload.payload().at("timestamp").is_number());

  const Reply seen = get(kBen, "user/" + std::to_string(anna));
  ASSERT_TRUE(seen.ok()) << seen.raw;
  const json user = seen.payload().at("user");
  EXPECT_EQ(user.value("name", ""), "Anna P.");
  EXPECT_EQ(user.value("location", ""), "Porto");
  EXPECT_FALSE(user.contains("email")) << "another user's address is not shown";
  const std::string url = user.value("picL", "");
  ASSERT_EQ(url.rfind(hub_->url(), 0), 0u) << url;
  const Reply picture = send("GET", "/" + url.substr(hub_->url().size()));
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.raw, png);
  // In the first path "%2F" decodes to a slash and would lead out of the pictures' folder to the
  // database; the second names a folder that is not served, the third a picture that nobody
  // uploaded.
  for (const char* path :
       {"/files/users/..%2Fhub.db", "/files/other/1.png", "/files/users/9.png"}) {
    EXPECT_EQ(send("GET", path).status, 404) << path;
  }
  EXPECT_EQ(get(kBen, "user/999999").code(), 12);
}

TEST_F(HubStandCommunityTest, FollowsAreCountedListedAndNotified) {
  const std::int64_t anna = signUp(kAnna, "anna@example.org", "Anna");
  const std::int64_t ben = signUp(kBen, "ben@example.org", "Ben");
  ASSERT_TRUE(follow(kBen, anna).ok());
  ASSERT_TRUE(follow(kBen, anna).ok()) << "a follow sent again";

  const json received = notifications(kAnna);
  ASSERT_EQ(received.at("notifications").size(), 1u) << received.dump();
  // Copied and not bound by reference. Where a test takes at() of what notifications() returns
  // directly, as further below, the copy is what lets the value outlive the temporary it came
  // from.
  const json note = received.at("notifications").at(0);
  EXPECT_EQ(note.value("userIdAbout", std::int64_t{0}), ben);
  EXPECT_EQ(note.value("message", ""), "Ben follows you now.");
  ASSERT_EQ(received.at("users").size(), 1u);
  EXPECT_EQ(received.at("users").at(0).value("id", std::int64_t{0}), ben);

  // The ids go as one comma-separated text and the rows come back in the order asked: row 0 is
  // Anna with her one follower, row 1 is Ben, who follows one. The follow sent twice counts once.
  const Reply stats =
      post(kAnna, "user/stats", {{"user", std::to_string(anna) + "," + std::to_string(ben)}});
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats.payload().at(0).value("followers", -1), 1);
  EXPECT_EQ(stats.payload().at(1).value("following", -1), 1);
  const Reply followers = post(kBen, "user/followerspost/" + std::to_string(anna), {{"offset", 0}});
  ASSERT_TRUE(followers.ok());
  ASSERT_EQ(followers.payload().at("users").size(), 1u);
  // "isFollowed" is told from the view of the user asking. Ben asks for Anna's followers and finds
  // himself, hence false; among those he follows he finds Anna, hence true. Each default is the
  // wrong value, so a missing field fails.
  EXPECT_TRUE(followers.payload().at("users").at(0).value("isFollowed", true) == false)
      << "Ben does not follow himself";
  const Reply following = post(kBen, "user/followingpost/" + std::to_string(ben), {{"offset", 0}});
  ASSERT_EQ(following.payload().at("users").size(), 1u);
  EXPECT_TRUE(following.payload().at("users").at(0).value("isFollowed", false));
  EXPECT_EQ(following.payload().value("rest", -1), 0);

  // Read marks, one notification posted by control, unfollowing.
  const std::int64_t id = note.value("id", std::int64_t{0});
  // Marks take the ids as text, like the statistics. The notification stays in the list and only
  // its status turns to 1, and new ones are added behind it, so the follow is still entry 0 and
  // the welcome is entry 1.
  ASSERT_TRUE(post(kAnna, "user/notification/red", {{"notifIds", std::to_string(id)}}).ok());
  ASSERT_EQ(send("POST", "/control/notify",
                 json{{"email", "anna@example.org"}, {"message", "Welcome to Porto"}}.dump())
                .status,
            200);
  const json after = notifications(kAnna).at("notifications");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after.at(0).value("status", -1), 1);
  EXPECT_EQ(after.at(1).value("message", ""), "Welcome to Porto");
  const Reply single = post(kAnna, "user/notification/" + std::to_string(id) + "/get");
  EXPECT_EQ(single.payload().at("notifications").size(), 1u);
  // Following someone notifies the one followed, not the follower.
  EXPECT_TRUE(notifications(kBen).at("notifications").empty());
  ASSERT_TRUE(follow(kBen, anna, true).ok());
  EXPECT_EQ(post(kAnna, "user/stats", {{"user", std::to_string(anna)}})
                .payload()
                .at(0)
                .value("followers", -1),
            0);
}

TEST_F(HubStandCommunityTest, SearchFindsNamesAndTakesWildcardsAsText) {
  signUp(kAnna, "anna@example.org", "Anna 100%");
  signUp(kBen, "ben@example.org", "Ben");
  struct Case {
    const char* term;
    std::vector<std::string> names;
  };
  // "%" and "_" are wildcards of SQL's LIKE. Taken as such, "%" would find Ben too and "_" would
  // find both; taken as text, "%" finds only the name that has one and "_" finds nobody. A whole
  // address finds its user as well.
  const Case cases[] = {{"ann", {"Anna 100%"}},       {"100%", {"Anna 100%"}},
                        {"%", {"Anna 100%"}},         {"_", {}},
                        {"ben@example.org", {"Ben"}}, {"nobody", {}}};
  for (const Case& c : cases) {
    // The search comes from a device that has not signed up, so it needs no account, and the one
    // asking has no name that could turn up in the results.
    const Reply reply =
        post(kAnnasTablet, "user/searchpost", {{"searchterm", c.term}, {"offset", 0}});
    ASSERT_TRUE(reply.ok()) << reply.raw;
    std::vector<std::string> names;
    for (const json& user : reply.payload().at("users")) names.push_back(user.value("name", ""));
    EXPECT_EQ(names, c.names) << c.term;
  }
  const Reply friends =
      post(kAnnasTablet, "find/friends/email", {{"emails", "x@y.z,BEN@example.org"}});
  ASSERT_TRUE(friends.ok());
  // The unknown address is passed over without an error, and Ben is found although his address is
  // sent in capitals.
  EXPECT_EQ(friends.payload().at("users").size(), 1u);
}

TEST_F(HubStandCommunityTest, PhotosAreKeptListedLikedAndDeleted) {
  const std::int64_t anna = signUp(kAnna, "anna@example.org", "Anna");
  signUp(kBen, "ben@example.org", "Ben");
  const std::int64_t place = pushPlace(kAnna, 9001000361);
  ASSERT_GT(place, 0);
  // The dash ends the last hex escape. A letter "a" straight after "\xff" would be read as another
  // digit of it, and the literal would not compile as meant.
  const std::string jpeg = "\xff\xd8\xff-a-photo";
  const Reply upload = send(
      "POST",
      "/user/upload/poiImage" + query(kAnna) + "&hid=" + std::to_string(place) + "&f=torre_1.jpg",
      jpeg, "image/jpeg");
  ASSERT_TRUE(upload.ok()) << upload.raw;
  const std::int64_t image = upload.payload().value("imageId", std::int64_t{0});
  for (const char* name : {"..%2Fhub.db", ".hidden", "a%2Fb.jpg"}) {
    EXPECT_EQ(
        send("POST", "/user/upload/poiImage" + query(kAnna) + "&f=" + name, jpeg, "image/jpeg")
            .status,
        400)
        << name;
  }

  // The upload named the place by its Hub id, but the list is asked for by the unique id of the
  // map place. The photo therefore has to be kept under the place itself, so that Ben, who never
  // pinned it, finds it.
  Reply list = post(kBen, "mapobj/9001000361/images", {{"orvaneId", 361}});
  ASSERT_TRUE(list.ok()) << list.raw;
  ASSERT_EQ(list.payload().at("images").size(), 1u);
  const json photo = list.payload().at("images").at(0);
  EXPECT_EQ(photo.value("id", std::int64_t{0}), image);
  EXPECT_EQ(photo.value("userId", std::int64_t{0}), anna);
  EXPECT_EQ(photo.value("uniqueId", std::int64_t{0}), 9001000361);
  EXPECT_EQ(list.payload().at("users").size(), 1u);
  const std::string url = photo.value("urlLarge", "");
  EXPECT_EQ(send("GET", "/" + url.substr(hub_->url().size())).raw, jpeg);
  EXPECT_EQ(get(kBen, "user/" + std::to_string(anna) + "/poiImages").payload().at("images").size(),
            1u);
  // This request answers the number of photos under the name "likesCount". It is 1 here for the
  // one photo, before anybody has liked it.
  EXPECT_EQ(post(kBen, "mapobj/9001000361/imagesCount").payload().value("likesCount", -1), 1);

  Reply like = post(kBen, "poiImage/" + std::to_string(image) + "/like", {{"like", true}});
  ASSERT_TRUE(like.ok()) << like.raw;
  EXPECT_EQ(like.payload().value("likesCount", -1), 1);
  // A like sent again changes nothing: the count stays 1 and Anna keeps a single notification.
  post(kBen, "poiImage/" + std::to_string(image) + "/like", {{"like", true}});
  EXPECT_EQ(
      get(kBen, "poiImage/" + std::to_string(image) + "/likeCount").body.value("likesCount", -1),
      1);
  const json received = notifications(kAnna).at("notifications");
  ASSERT_EQ(received.size(), 1u) << "one like, one notification";
  EXPECT_EQ(received.at(0).value("message", ""), "Ben likes your photo.");
  EXPECT_TRUE(post(kBen, "user/reportAbuse/poiImage/" + std::to_string(image)).ok());
  // The 404 is the error code inside the envelope, read with code(), not the HTTP status that the
  // paths above are checked for.
  EXPECT_EQ(post(kBen, "poiImage/424242/like", {{"like", true}}).code(), 404);

  ASSERT_TRUE(post(kAnna, "user/delete/poiImage/" + std::to_string(image)).ok());
  list = post(kBen, "mapobj/9001000361/images");
  EXPECT_TRUE(list.payload().at("images").empty());
}

TEST_F(HubStandCommunityTest, AgreementsToursAndScoresComeFromTheRatingsHeld) {
  signUp(kAnna, "anna@example.org", "Anna");
  const std::int64_t ben = signUp(kBen, "ben@example.org", "Ben");
  const std::int64_t place = pushPlace(kAnna, 9001000361);
  const Reply rated = post(kAnna, "user/push",
                           {{"recommendations",
                             {{{"clientId", 5},
                               {"mapobjId", place},
                               {"rating", 5},
                               {"message", "The view!"},
                               {"date", 0}}}}});
  ASSERT_TRUE(rated.ok()) << rated.raw;
  // The answer gives each pushed rating its Hub id. Ben's agreement names that id, and the tour's
  // stop has to carry it.
  const std::int64_t rating =
      rated.payload().at("recommendations").at(0).value("id", std::int64_t{0});
  // This photo gives the tour below its "imageId" and "topImage"; the three bytes are only the
  // start of a JPEG.
  ASSERT_TRUE(send("POST",
                   "/user/upload/poiImage" + query(kAnna) + "&hid=" + std::to_string(place) +
                       "&f=torre_2.jpg",
                   "\xff\xd8\xff", "image/jpeg")
                  .ok());

  // Ben agrees with Anna's rating (an agreement names only the rating):
  // Anna hears of it, once.
  EXPECT_EQ(pushPlace(kBen, 9001000361), place) << "a map place has one Hub id";
  const json agreement = {{"clientId", 9}, {"recommendationId", rating}, {"date", 0}};
  ASSERT_TRUE(post(kBen, "user/push", {{"recommendations", {agreement}}}).ok());
  // Pushed again with the same client id, the agreement is taken for the one already held, so Anna
  // is not told a second time.
  ASSERT_TRUE(post(kBen, "user/push", {{"recommendations", {agreement}}}).ok()) << "sent again";
  const json received = notifications(kAnna).at("notifications");
  ASSERT_EQ(received.size(), 1u) << received.dump();
  EXPECT_EQ(received.at(0).value("userIdAbout", std::int64_t{0}), ben);
  EXPECT_EQ(received.at(0).value("message", ""), "Ben agrees with your rating.");

  const Reply tour = post(kBen, "map/discovery", {{"mapId", 9001}, {"userLang", "en"}});
  ASSERT_TRUE(tour.ok()) << tour.raw;
  ASSERT_EQ(tour.payload().at("pois").size(), 1u) << tour.raw;
  const json stop = tour.payload().at("pois").at(0);
  EXPECT_EQ(stop.value("uniqueId", std::int64_t{0}), 9001000361);
  EXPECT_EQ(stop.value("orderIndex", 0), 1);
  EXPECT_EQ(stop.value("recommendationId", std::int64_t{0}), rating);
  EXPECT_TRUE(stop.at("imageId").is_number());
  EXPECT_TRUE(tour.payload().contains("topImage"));

  // The unknown id 77 is left out and not answered with an empty score. Anna rated 5 and Ben's
  // agreement carries no rating of its own, so the score stays 5.0.
  const Reply scores = post(kBen, "score/mapobj", {{"hubid", std::to_string(place) + ",77"}});
  ASSERT_TRUE(scores.ok());
  EXPECT_EQ(scores.payload(), json::parse("[[" + std::to_string(place) + ", 5.0]]"));
  const Reply top = post(kBen, "user/recommendedOfMapPost", {{"maps", "9001"}, {"language", "en"}});
  ASSERT_TRUE(top.ok());
  EXPECT_EQ(top.payload().at(0).at("users").size(), 1u) << "Anna; Ben is the one asking";
}

// The recommendations of a sync answer by their ids, with "deleted".
std::map<std::int64_t, bool> ratingsOf(const json& payload) {
  // A map by id leaves the order of the answer out of the comparison. An entry without "deleted"
  // counts as not deleted, while an answer without "recommendations" throws.
  std::map<std::int64_t, bool> found;
  for (const json& entry : payload.at("recommendations")) {
    found[entry.value("id", std::int64_t{0})] = entry.value("deleted", false);
  }
  return found;
}

// Keeps the order of the answer, so a caller expecting more than one id has to sort them first. A
// missing section gives an empty list here, unlike in ratingsOf().
std::vector<std::int64_t> idsOf(const json& payload, const char* section) {
  std::vector<std::int64_t> found;
  for (const json& entry : payload.value(section, json::array())) {
    found.push_back(entry.value("id", std::int64_t{0}));
  }
  return found;
}

// Follows ratings along a chain of users: Ben and Carla follow Anna, Dan follows only Ben. Each
// sync shows what reached whom, so the follows, the agreement and the deletion have to happen in
// this order between the syncs.
TEST_F(HubStandCommunityTest, AFollowedUsersRatingsComeWithTheSyncAndAgreementsTellTheirAuthor) {
  const std::int64_t anna = signUp(kAnna, "anna@example.org", "Anna");
  const std::int64_t ben = signUp(kBen, "ben@example.org", "Ben");
  signUp(kCarla, "carla@example.org", "Carla");
  signUp(kDan, "dan@example.org", "Dan");
  // The Torre, pinned by Ben first: Anna's pin of it is the same place; a
  // place she made herself at the same map id is hers alone.
  const std::int64_t torre = pushPlace(kBen, 9001000361);
  ASSERT_EQ(pushPlace(kAnna, 9001000361), torre);
  const Reply own = post(kAnna, "user/push",
                         {{"mapobjs",
                           {{{"clientId", 2},
                             {"latitude", 41.1},
                             {"longitude", -8.6},
                             {"objType", 3},
                             {"publish", false},
                             {"date", 0},
                             {"name", "My bench"},
                             {"orvaneId", 361}}}}});
  ASSERT_TRUE(own.ok()) << own.raw;
  // This place has the same orvaneId as the Torre but no unique id and another objType, and it
  // must not be merged with it.
  EXPECT_NE(own.payload().at("mapobjs").at(0).value("id", std::int64_t{0}), torre);

  // Both ratings are of the same place by the same user, so only their client ids, 5 and 6, keep
  // the second from being taken for the first sent again.
  const auto rate = [&](std::int64_t clientId, const std::string& text) {
    const Reply rated = post(kAnna, "user/push",
                             {{"recommendations",
                               {{{"clientId", clientId},
                                 {"mapobjId", torre},
                                 {"rating", 1},
                                 {"message", text},
                                 {"date", 0}}}}});
    EXPECT_TRUE(rated.ok()) << rated.raw;
    return rated.ok() ? rated.payload().at("recommendations").at(0).value("id", std::int64_t{0})
                      : 0;
  };
  const std::int64_t climb = rate(5, "Climb it at sunset");
  const std::int64_t early = rate(6, "Go early");
  const auto sync = [&](const std::string& token) {
    // The number in the path is the same in every sync, so two answers differ only by what was
    // pushed or followed between them. The lambda returns a copy, which outlives the reply.
    const Reply synced = post(token, "user/sync/" + std::to_string(4102444800), json::object());
    EXPECT_TRUE(synced.ok()) << synced.raw;
    return synced.ok() ? synced.payload() : json::object();
  };

  // Before the follow nothing of Anna's; after it her ratings, whole, with
  // her as a followed user; the place only to whom does not hold it.
  EXPECT_TRUE(sync(kBen).at("recommendations").empty());
  ASSERT_TRUE(follow(kBen, anna).ok());
  ASSERT_TRUE(follow(kCarla, anna).ok());
  json bens = sync(kBen);
  EXPECT_EQ(ratingsOf(bens), (std::map<std::int64_t, bool>{{climb, false}, {early, false}}));
  ASSERT_EQ(bens.at("users").size(), 1u) << bens.dump();
  EXPECT_EQ(bens.at("users").at(0).value("id", std::int64_t{0}), anna);
  EXPECT_TRUE(bens.at("users").at(0).value("isFollowed", false));
  EXPECT_TRUE(idsOf(bens, "mapobjs").empty()) << "Ben holds the Torre";
  const json carlas = sync(kCarla);
  // Carla has not pinned the Torre, so it has to come along, or the ratings she receives would
  // point to a place she does not have.
  EXPECT_EQ(idsOf(carlas, "mapobjs"), std::vector<std::int64_t>{torre});
  EXPECT_EQ(carlas.at("mapobjs").at(0).value("uniqueId", std::int64_t{0}), 9001000361);
  const Reply pulled = get(kCarla, "user/pull");
  ASSERT_TRUE(pulled.ok());
  EXPECT_EQ(ratingsOf(pulled.payload()).size(), 2u) << "a pull carries them too";

  // Ben agrees with one, as the program sends an agreement: Anna is told,
  // with the place; Dan, who follows Ben only, gets the agreement with the
  // rating it agrees with and both authors.
  const Reply agreed =
      post(kBen, "user/push",
           {{"recommendations", {{{"clientId", 9}, {"recommendationId", climb}, {"date", 0}}}}});
  ASSERT_TRUE(agreed.ok()) << agreed.raw;
  const std::int64_t agreement =
      agreed.payload().at("recommendations").at(0).value("id", std::int64_t{0});
  const json told = notifications(kAnna).at("notifications");
  ASSERT_EQ(told.size(), 3u) << "two follows and the agreement: " << told.dump();
  EXPECT_EQ(told.at(2).value("message", ""), "Ben agrees with your rating.");
  EXPECT_EQ(told.at(2).value("userIdAbout", std::int64_t{0}), ben);
  // The agreement itself names no place; the Torre is found through the rating it refers to.
  EXPECT_EQ(told.at(2).value("mapobjId", std::int64_t{0}), torre);
  ASSERT_TRUE(follow(kDan, ben).ok());
  const json dans = sync(kDan);
  // Dan does not follow Anna, yet her rating comes too, because the agreement would otherwise
  // refer to a rating he does not hold. Her second rating, with which nobody agreed, stays away.
  EXPECT_EQ(ratingsOf(dans), (std::map<std::int64_t, bool>{{agreement, false}, {climb, false}}));
  std::vector<std::int64_t> authors = idsOf(dans, "users");
  // The order of the users is left open and both lists are compared sorted. The expected one has
  // Anna first, which holds as long as ids grow in the order of sign-up.
  std::sort(authors.begin(), authors.end());
  EXPECT_EQ(authors, (std::vector<std::int64_t>{anna, ben}));

  // A deleted rating reaches the followers as a tombstone; an unfollow ends
  // it all.
  ASSERT_TRUE(post(kAnna, "user/push",
                   {{"recommendations", {{{"id", early}, {"mapobjId", torre}, {"deleted", true}}}}})
                  .ok());
  bens = sync(kBen);
  // The deleted rating stays in the answer with its mark, so a follower who already holds it
  // learns to drop it; just leaving it out would not tell him.
  EXPECT_EQ(ratingsOf(bens), (std::map<std::int64_t, bool>{{climb, false}, {early, true}}));
  ASSERT_TRUE(follow(kCarla, anna, true).ok());
  EXPECT_TRUE(sync(kCarla).at("recommendations").empty());
}

// A user's rated places by city, then the ratings of one city, asked as the
// program asks: the body {"location": city} without a content type.
TEST_F(HubStandCommunityTest, AUsersRatingsAreAnsweredForTheCityAskedOnly) {
  const std::int64_t anna = signUp(kAnna, "anna@example.org", "Anna");
  signUp(kBen, "ben@example.org", "Ben");
  // A place without a value in "city" is pushed without the field at all, which is a different
  // case from a city with an empty name.
  struct Rated {
    std::int64_t uniqueId;
    std::optional<std::string> city;
    const char* text;
  };
  const Rated rated[] = {{9001000361, "Porto, Portugal", "The view!"},
                         {9001000362, "Porto, Portugal", "Tiles everywhere"},
                         {9003000012, "Monaco, Monaco", "The harbour"},
                         {9003000013, std::nullopt, "No city"}};
  // One counter serves places and ratings alike: the first place gets 1, its rating 2, the next
  // place 3, up to 8, so no client id is used twice.
  std::int64_t clientId = 1;
  for (const Rated& entry : rated) {
    json place = {
        {"clientId", clientId++}, {"latitude", 43.7}, {"longitude", 7.4},          {"objType", 0},
        {"publish", true},        {"date", 0},        {"uniqueId", entry.uniqueId}};
    if (entry.city) place["locationDescriptionGlobal"] = *entry.city;
    const Reply pinned = post(kAnna, "user/push", {{"mapobjs", {place}}});
    ASSERT_TRUE(pinned.ok()) << pinned.raw;
    // A rating refers to its place by Hub id, which is known only once the push of the place is
    // answered; hence two requests for each entry.
    const std::int64_t placeId = pinned.payload().at("mapobjs").at(0).value("id", std::int64_t{0});
    const Reply written = post(kAnna, "user/push",
                               {{"recommendations",
                                 {{{"clientId", clientId++},
                                   {"mapobjId", placeId},
                                   {"rating", 1},
                                   {"message", entry.text},
                                   {"date", 0}}}}});
    ASSERT_TRUE(written.ok()) << written.raw;
  }
  const std::string user = "user/" + std::to_string(anna);

  const Reply cities = get(kBen, user + "/recommendationplaces");
  ASSERT_TRUE(cities.ok()) << cities.raw;
  std::map<std::string, std::int64_t> counts;
  for (const json& city : cities.payload().at("places")) {
    // The default "?" would show a missing field. The expected key is the empty text instead, so a
    // place without a city is counted under an empty name here.
    counts[city.value("locationDescriptionGlobal", "?")] = city.value("c", std::int64_t{0});
  }
  EXPECT_EQ(counts, (std::map<std::string, std::int64_t>{
                        {"", 1}, {"Monaco, Monaco", 1}, {"Porto, Portugal", 2}}));

  // The texts of the ratings answered for a city, and their places' cities.
  const auto ratingsIn = [&](const std::string& body) {
    const Reply reply = send("POST", "/" + user + "/recommendationspost" + query(kBen), body, "");
    // A multiset ignores the order but counts repeats: the two Porto ratings bring two places of
    // the same city, and both have to be there. The prefix "in " keeps the cities apart from the
    // ratings' texts.
    std::multiset<std::string> found;
    if (!reply.ok()) {
      ADD_FAILURE() << body << ": " << reply.raw;
      return found;
    }
    for (const json& rating : reply.payload().at("recommendations")) {
      found.insert(rating.value("message", ""));
    }
    for (const json& place : reply.payload().at("mapobjs")) {
      found.insert("in " + place.value("locationDescriptionGlobal", std::string("?")));
    }
    return found;
  };
  using Texts = std::multiset<std::string>;
  EXPECT_EQ(ratingsIn(json{{"location", "Porto, Portugal"}}.dump()),
            (Texts{"The view!", "Tiles everywhere", "in Porto, Portugal", "in Porto, Portugal"}));
  EXPECT_EQ(ratingsIn(json{{"location", "Monaco, Monaco"}}.dump()),
            (Texts{"The harbour", "in Monaco, Monaco"}));
  // An empty name asks for the ratings of places without a city. Their places come without the
  // field, hence "in ?", although the list of cities above gives the same places an empty text.
  EXPECT_EQ(ratingsIn(json{{"location", ""}}.dump()), (Texts{"No city", "in ?"}));
  EXPECT_EQ(ratingsIn(json{{"location", "Lisbon, Portugal"}}.dump()), Texts{});
  // A city without ratings is an empty answer and no error. The name has to match exactly, so
  // lower case finds nothing, unlike with e-mail addresses.
  EXPECT_EQ(ratingsIn(json{{"location", "porto, portugal"}}.dump()), Texts{});

  // A body that names no city is refused.
  for (const char* body :
       {"", "{}", "[]", R"({"location": 5})", R"({"place": "Porto"})", "location=Porto"}) {
    // An empty city name was answered above, but a missing one, one that is no text, or a body
    // that is no JSON object is refused with 400.
    const Reply reply = send("POST", "/" + user + "/recommendationspost" + query(kBen), body, "");
    EXPECT_EQ(reply.status, 400) << body << ": " << reply.raw;
  }
}

TEST_F(HubStandCommunityTest, UploadsAndReportsAreKeptAndUnknownPathsStay404) {
  // This token has not signed up in this test, so uploads and reports are taken without an
  // account.
  EXPECT_TRUE(post(kAnna, "user/upload/bin", {{"data", "AAAA"}}).ok());
  EXPECT_TRUE(post(kAnna, "report", {{"reason", 1}}).ok());
  // The paths begin like known ones, and the second is the log-in path with a part too many, so a
  // request has to match a path whole and not just by its beginning.
  for (const char* path : {"user/nothing", "user/profile/login/x", "mapobj/1/nothing"}) {
    EXPECT_EQ(post(kAnna, path).status, 404) << path;
  }
}

}  // namespace
}  // namespace standcommunity
