// What forced log-outs and first syncs must not lose, step by step against
// the stateful Hub stand-in: the program's sync on this store is one device;
// another device of the same account speaks to the stand-in directly. The
// stand-in is told to refuse a request (HTTP 401, codes 17 and 18) or to
// lose its answer after it committed.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubControllerModel.h"
#include "hub/ORVHubKeptDatabases.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "orvane-hubstand/HubStandIn.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/device/LocalNotifications.h"
#include "ratings/ORVHubRecommendationSync.h"
#include "shell/ORVDocumentStorage.h"
#include "userdata/UserDataTestSupport.h"

namespace standinsync {
namespace {

using json = nlohmann::json;
using Policy = ORVHubSyncPolicyController;

// Torre dos Clérigos of the test city: its catalogue and unique ids.
constexpr std::int64_t kTorre = 900100361;
constexpr std::int64_t kTorreUnique = 9001000361;

// The other device of the account: a token and an installation of its own.
constexpr const char* kOtherQuery =
    "?access_token=0A1B2C3D4E5F60718293A4B5C6D7E8F91700000000"
    "&installation_uuid=otherAAAAAAAAA1&device=x86_64";

class HubSyncStandInTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    device::LocalNotifications::shared().reset();
    ASSERT_TRUE(connectWithPortoInstalled());
    hubstand::HubStandInOptions options;
    options.databasePath = temp_.file("hubstand.sqlite");
    stand_ = std::make_unique<hubstand::HubStandIn>(options);
    const base::Status started = stand_->start();
    ASSERT_TRUE(started.ok()) << started.error();
    stand_->setRequestObserver([this](const std::string& line) {
      std::lock_guard lock(linesMutex_);
      lines_.push_back(line);
    });
    OrvHubCommunicationModel::setServerAddress(stand_->url());
    controller_ = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                                     std::make_shared<ORVHubFacadeNeighbours>());
    ORVHubController::setSharedInstance(controller_);
    controller_->initBackgroundTask(true);
    Policy::sharedInstance()->setNetStatus(Policy::kNetWifi);
  }
  void TearDown() override {
    controller_->stop();
    ORVHubController::setSharedInstance(nullptr);
    controller_.reset();
    disconnectAndForgetMaps();
    stand_.reset();
    device::LocalNotifications::shared().reset();
    ORVHubObjectController::resetSharedInstanceForTesting();
    UserDataTest::TearDown();
  }

  bool sync() { return controller_->syncCallWithExceptionHandling(true, false, true, false); }

  // The requests the stand-in served since the last call, one line each.
  std::vector<std::string> takeLines() {
    std::lock_guard lock(linesMutex_);
    std::vector<std::string> taken;
    taken.swap(lines_);
    return taken;
  }
  static bool served(const std::vector<std::string>& lines, const std::string& start) {
    for (const auto& line : lines) {
      if (line.compare(0, start.size(), start) == 0) return true;
    }
    return false;
  }
  static int countOf(const std::vector<std::string>& lines, const std::string& start) {
    int n = 0;
    for (const auto& line : lines) n += line.compare(0, start.size(), start) == 0 ? 1 : 0;
    return n;
  }

  json request(const std::string& method, const std::string& target, const json& body = {}) {
    httplib::Client client("127.0.0.1", stand_->port());
    client.set_read_timeout(30, 0);
    const httplib::Result result =
        method == "GET" ? client.Get(target.c_str())
                        : client.Post(target.c_str(), body.dump(), "application/json");
    if (!result) {
      ADD_FAILURE() << method << " " << target << ": no answer";
      return json();
    }
    return base::parseJson(result->body).value_or(json());
  }
  // The other device's change set (a push).
  json otherPushes(const json& sections) {
    return request("POST", std::string("/user/push") + kOtherQuery,
                   hubtest::changeSetDocument(sections));
  }
  json hubState() { return request("GET", "/control/state"); }
  // The stand-in refuses or loses requests of this store's installation.
  void fault(const json& how) {
    json body = how;
    body["installation"] = OrvHubCommunicationModel::sharedInstance()->installationUUID();
    const json answer = request("POST", "/control/fail", body);
    ASSERT_EQ(answer.value("success", false), true) << answer.dump();
  }

  // The other device pins nothing but makes Torre dos Clérigos a Hub place
  // with the note `note`; its Hub id.
  std::int64_t otherNotesTorre(const std::string& note) {
    const json place = {{"clientId", 1},
                        {"latitude", 41.1457},
                        {"longitude", -8.6146},
                        {"categoryId", 2001},
                        {"objType", 0},
                        {"publish", true},
                        {"date", 0},
                        {"osmExportDate", 0.0},
                        {"orvaneId", kTorre},
                        {"uniqueId", kTorreUnique},
                        {"name", "Torre dos Clérigos"}};
    const json placed = otherPushes({{"mapobjs", {place}}});
    const std::int64_t hubId = placed.at("return").at("mapobjs").at(0).at("id").get<std::int64_t>();
    otherPushes({{"mapobjattributes", {{{"mapobjId", hubId}, {"note", note}}}}});
    return hubId;
  }

  // This device's place row of Torre dos Clérigos, new, with `note` typed on it.
  void typeNoteOnTorre(const std::string& note) {
    if (count("select count(*) from MapObject where orvane_id=" + std::to_string(kTorre)) == 0) {
      execute(
          "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, Orvane_ID, uniqueID, "
          "MapOBJ_TYPE, OBJECT_NAME, LATITUDE, LONGITUDE, persistState, lastUpdated) values "
          "((select coalesce(max(Local_MapObj_ID), 0) + 1 from MapObject), null, " +
          std::to_string(kTorre) + ", " + std::to_string(kTorreUnique) +
          ", 0, 'Torre dos Clérigos', 41.1457, -8.6146, 1, 0)");
    }
    execute(
        "insert or replace into mapObjAttribute (attr_map_obj_id, attr_note, persistState, "
        "lastUpdated) values ((select Local_MapObj_ID from MapObject where orvane_id=" +
        std::to_string(kTorre) + "), '" + note + "', 1, 0)");
    Policy::sharedInstance()->setHasChangedData(true);
  }
  std::string localNote() {
    return value(
        "select attr_note from mapObjAttribute a join MapObject m on "
        "m.Local_MapObj_ID=a.attr_map_obj_id where m.orvane_id=" +
        std::to_string(kTorre));
  }
  // The notes the Hub holds.
  std::vector<std::string> hubNotes() {
    std::vector<std::string> notes;
    const json state = hubState();
    for (const json& attribute : state.at("attributes")) {
      notes.push_back(attribute.value("note", ""));
    }
    return notes;
  }
  static std::int64_t storedTimeStamp() {
    const auto model = Policy::sharedInstance()->model();
    return model ? model->lastOnline().value_or(0) : 0;
  }
  std::vector<ORVHubKeptDatabase> keptCopies() {
    return ORVHubKeptDatabases::list(ORVDocumentStorage::storagePath());
  }

  std::unique_ptr<hubstand::HubStandIn> stand_;
  std::shared_ptr<ORVHubController> controller_;
  std::mutex linesMutex_;
  std::vector<std::string> lines_;
};

// A note typed before the first sync of a second device is not replaced by
// the older note the pull brings: it stays and reaches the Hub.
TEST_F(HubSyncStandInTest, ANoteTypedBeforeTheFirstSyncOfASecondDeviceWins) {
  otherNotesTorre("from the other device");
  typeNoteOnTorre("typed here first");

  EXPECT_TRUE(sync());
  EXPECT_EQ(localNote(), "typed here first");
  EXPECT_EQ(hubNotes(), std::vector<std::string>{"typed here first"});
  EXPECT_EQ(count("select count(*) from mapObjAttribute where persistState>0"), 0);
  EXPECT_EQ(count("select count(*) from MapObject where Hub_MapObj_ID is null"), 0);
}

// A forced log-out at the first pull of a new installation, or once more
// before the next sync is accepted: the kept copies belong to no Hub user,
// and their notes still reach the account and the store.
TEST_F(HubSyncStandInTest, WorkKeptBeforeTheFirstAcceptedSyncIsMergedAndPushed) {
  struct Case {
    const char* what;
    json refusal;
    int refusedPulls;
  };
  const Case cases[] = {
      {"HTTP 401 on the first pull", {{"status", 401}, {"code", 401}}, 1},
      {"code 17 on the first pull", {{"code", 17}}, 1},
      {"code 18 on the first pull", {{"code", 18}}, 1},
      {"HTTP 401 on the first pull and again after it", {{"status", 401}, {"code", 401}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& kept : keptCopies()) base::files::removeAll(kept.path);
    ORVHubObjectController::sharedInstance()->logout();
    otherPushes({{"mapobjattributes", json::array()}});  // the account exists
    std::vector<std::string> typed;
    for (int refused = 0; refused < c.refusedPulls; ++refused) {
      typed.push_back(std::string("typed before log-out ") + std::to_string(refused + 1) + " of " +
                      c.what);
      typeNoteOnTorre(typed.back());
      json refusal = c.refusal;
      refusal["path"] = "user/pull";
      refusal["times"] = 1;
      fault(refusal);
      userdatatest::NotificationCounter logouts("hubULogOut");
      EXPECT_FALSE(sync());
      EXPECT_EQ(logouts.count(), 1);
      EXPECT_EQ(storedTimeStamp(), 0) << "the fresh store never pulled";
    }
    ASSERT_EQ(keptCopies().size(), static_cast<std::size_t>(c.refusedPulls));
    EXPECT_FALSE(keptCopies().front().hubId.has_value());

    EXPECT_TRUE(sync());
    EXPECT_TRUE(keptCopies().empty()) << "merged and removed";
    EXPECT_EQ(localNote(), typed.back());
    EXPECT_EQ(hubNotes(), std::vector<std::string>{typed.back()});
    EXPECT_EQ(count("select count(*) from mapObjAttribute where persistState>0"), 0);
  }
}

// A forced log-out on a request after the accepted change set ends the sync:
// the fresh store keeps no time stamp of it, so its next sync pulls all the
// account holds, older records included.
TEST_F(HubSyncStandInTest, ALogoutAfterAnAcceptedChangeSetEndsTheSync) {
  struct Case {
    const char* what;
    const char* path;
    json refusal;
  };
  const Case cases[] = {
      {"HTTP 401 on the recommended users",
       "user/recommendedOfMapPost",
       {{"status", 401}, {"code", 401}}},
      {"code 17 on the recommended users", "user/recommendedOfMapPost", {{"code", 17}}},
      {"code 18 on the places pull", "mapobj/pull", {{"code", 18}}},
      {"HTTP 401 on the places pull", "mapobj/pull", {{"status", 401}, {"code", 401}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& kept : keptCopies()) base::files::removeAll(kept.path);
    ORVHubObjectController::sharedInstance()->logout();
    otherNotesTorre(std::string("older note for ") + c.what);
    ASSERT_TRUE(sync()) << "this store's first sync";
    typeNoteOnTorre(std::string("newer note for ") + c.what);
    takeLines();

    json refusal = c.refusal;
    refusal["path"] = c.path;
    refusal["times"] = 1;
    fault(refusal);
    userdatatest::NotificationCounter logouts("hubULogOut");
    EXPECT_FALSE(sync());
    EXPECT_EQ(logouts.count(), 1);
    const auto during = takeLines();
    EXPECT_TRUE(served(during, "POST /user/sync/")) << "the change set was accepted";
    EXPECT_EQ(storedTimeStamp(), 0) << "nothing of that sync went into the fresh store";
    EXPECT_EQ(count("select count(*) from MapObject"), 0);

    EXPECT_TRUE(sync());
    const auto after = takeLines();
    EXPECT_TRUE(served(after, "GET /user/pull")) << "the fresh store asks for everything";
    EXPECT_EQ(localNote(), std::string("newer note for ") + c.what);
    EXPECT_EQ(count("select count(*) from MapObject where Hub_MapObj_ID is not null"), 1);
  }
}

// A first sync's pull that fails is not asked again in the same sync: the
// pass that would push runs on what a pull stored.
TEST_F(HubSyncStandInTest, AFailedFirstPullIsNotRepeatedInTheSameSync) {
  const json failures[] = {{{"code", 1}}, {{"code", 1}, {"lost", true}}};
  for (const json& failure : failures) {
    SCOPED_TRACE(failure.dump());
    ORVHubObjectController::sharedInstance()->logout();
    json refusal = failure;
    refusal["path"] = "user/pull";
    refusal["times"] = 1;
    fault(refusal);
    takeLines();
    EXPECT_FALSE(sync());
    EXPECT_EQ(countOf(takeLines(), "GET /user/pull"), 1);
    EXPECT_TRUE(sync());
    EXPECT_EQ(countOf(takeLines(), "GET /user/pull"), 1);
  }
}

// The first sync of a fresh store with a new list: its acknowledgement is
// stored inside the apply's transaction (no nested one is begun), and the
// list is in sync afterwards rather than sent again.
TEST_F(HubSyncStandInTest, AFreshStoresNewListIsAcknowledgedOnceWithoutANestedTransaction) {
  ORVHubObjectController::sharedInstance()->logout();
  execute(
      "insert into lists (list_hub_id, list_name, list_index, list_defaultID, lastUpdated, "
      "persistState) values (null, 'Porto by night', 2, null, 0, 1)");
  Policy::sharedInstance()->setHasChangedData(true);
  std::vector<std::string> errors;
  {
    base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
      if (line.find("transaction") != std::string::npos) errors.push_back(line);
    });
    EXPECT_TRUE(sync());
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(value("select persistState from lists where list_name='Porto by night'"), "0");
  EXPECT_NE(value("select list_hub_id from lists where list_name='Porto by night'"), "NULL");
  EXPECT_EQ(count("select count(*) from lists where persistState>0"), 0);
}

// A list the Hub deleted takes its memberships with it, also those this
// device had changed and could never send without the list.
TEST_F(HubSyncStandInTest, AListDeletedOnTheHubTakesItsMembershipsAlong) {
  const std::int64_t torre = otherNotesTorre("a note");
  const json made =
      otherPushes({{"lists", {{{"listClientID", 1}, {"name", "Porto by night"}, {"index", 2}}}}});
  const std::int64_t list = made.at("return").at("lists").at(0).at("listID").get<std::int64_t>();
  otherPushes({{"listsMapObjIds", {{{"listID", list}, {"listmapobjId", torre}}}}});
  ASSERT_TRUE(sync());
  ASSERT_EQ(count("select count(*) from list_mapobj m join lists l on l.list_id=m.list_id where "
                  "l.list_hub_id=" +
                  std::to_string(list)),
            1);
  // Removed here, unsent, while the other device deletes the list.
  execute("update list_mapobj set persistState=2");
  otherPushes(
      {{"lists",
        {{{"listID", list}, {"name", "Porto by night"}, {"index", 2}, {"deleted", true}}}}});

  EXPECT_TRUE(sync());
  EXPECT_EQ(count("select count(*) from lists where list_hub_id=" + std::to_string(list)), 0);
  EXPECT_EQ(count("select count(*) from list_mapobj"), 0);
}

// A new rating whose answer was lost (the Hub kept it), then changed,
// deleted or sent again: the Hub ends with the user's last word on it, once.
TEST_F(HubSyncStandInTest, ARatingWhoseAnswerWasLostIsNeitherKeptNorDoubled) {
  struct Case {
    const char* what;
    const char* then;  // what the user does next, on rating 17
    std::vector<std::int64_t> hubMarks;
    std::int64_t localRatings;
  };
  const Case cases[] = {
      {"deleted", "update Recommendation set persistState=2 where r_id=17", {}, 0},
      {"changed", "update Recommendation set rating=3, persistState=3 where r_id=17", {3}, 1},
      {"sent again", "select 1", {1}, 1},
  };
  ORVHubChangeSet::setRatingSync(std::make_shared<ORVHubRecommendationSync>());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The account, when there is one yet, holds no rating.
    const json before = hubState().value("recommendations", json::array());
    for (const json& rating : before) {
      otherPushes({{"recommendations", {{{"id", rating.at("id")}, {"deleted", true}}}}});
    }
    ORVHubObjectController::sharedInstance()->logout();
    otherNotesTorre("a note");
    ASSERT_TRUE(sync());
    const auto self = ORVHubObjectController::sharedInstance()->activeUser()->id().value_or(0);
    execute(
        "insert into Recommendation (r_id, hub_id, author_id, date, mapobj_id, rating, "
        "persistState, lastUpdated) values (17, null, " +
        std::to_string(self) +
        ", 1700000000, (select Local_MapObj_ID from MapObject where orvane_id=" +
        std::to_string(kTorre) + "), 1, 1, 0)");
    Policy::sharedInstance()->setHasChangedData(true);
    fault({{"path", "user/sync"}, {"code", 1}, {"lost", true}, {"times", 1}});
    EXPECT_FALSE(sync());
    ASSERT_EQ(hubState().at("recommendations").size(), 1u) << "the Hub kept it";

    execute(c.then);
    EXPECT_TRUE(sync());
    std::vector<std::int64_t> marks;
    const json after = hubState();
    for (const json& rating : after.at("recommendations")) {
      marks.push_back(rating.value("rating", -1));
    }
    EXPECT_EQ(marks, c.hubMarks);
    EXPECT_EQ(count("select count(*) from Recommendation"), c.localRatings);
    EXPECT_EQ(count("select count(*) from Recommendation where persistState>0"), 0);
  }
  ORVHubChangeSet::setRatingSync(nullptr);
}

// A new photo whose upload's answer was lost (the Hub published it), then
// deleted or uploaded again: deleted on the Hub, or published once.
TEST_F(HubSyncStandInTest, APhotoWhoseUploadAnswerWasLostIsNeitherKeptNorDoubled) {
  for (const bool deleted : {true, false}) {
    SCOPED_TRACE(deleted ? "deleted" : "uploaded again");
    ORVHubObjectController::sharedInstance()->logout();
    otherNotesTorre("a note");
    ASSERT_TRUE(sync());
    const auto self = ORVHubObjectController::sharedInstance()->activeUser()->id().value_or(0);
    const std::string file = deleted ? "lost-then-deleted.jpg" : "lost-then-again.jpg";
    execute(
        "insert into poi_image (poifilename, poi_image_persistState, poiUserId, "
        "poilocalmapobjid) values ('" +
        file + "', 1, " + std::to_string(self) +
        ", (select Local_MapObj_ID from MapObject where orvane_id=" + std::to_string(kTorre) +
        "))");
    ASSERT_TRUE(base::files::createDirectories(ORVHubPOIImage::getLargeImagePath()));
    ASSERT_TRUE(base::files::writeFileAtomically(
        base::files::join(ORVHubPOIImage::getLargeImagePath(), file), "jpeg"));
    fault({{"path", "user/upload/poiImage"}, {"code", 1}, {"lost", true}, {"times", 1}});
    EXPECT_FALSE(sync());
    const auto published = [&] {
      std::vector<std::string> names;
      const json state = hubState();
      for (const json& photo : state.at("photos")) names.push_back(photo.at("fileName"));
      return names;
    };
    const std::vector<std::string> once = {file};
    ASSERT_EQ(published(), once) << "the Hub published it";

    if (deleted) execute("update poi_image set poi_image_persistState=2");
    EXPECT_TRUE(sync());
    EXPECT_EQ(published(), deleted ? std::vector<std::string>{} : once);
    EXPECT_EQ(count("select count(*) from poi_image where poi_image_persistState>0"), 0);
    EXPECT_EQ(count("select count(*) from poi_image"), deleted ? 0 : 1);
  }
}

// Whatever request of a sync proper the Hub answers with a refused session
// (HTTP 401) or a blocked or deleted account (codes 17, 18) logs the device
// out once: its store with the unsent note and photo is kept aside, a fresh
// one begins, and the next sync merges and sends what was kept. The reads
// of follow counts and of promotion windows change nothing when they fail,
// and the photo steps after the sync keep a photo they could not send for
// the next sync; none of them logs out, and the next request that a refused
// session meets does.
TEST_F(HubSyncStandInTest, EveryRequestOfASyncThatCarriesUserDataLogsOutOnARefusal) {
  // The requests that do not log out, and whether the sync still succeeds.
  const std::map<std::string, bool> withoutLogout = {{"user/stats", true},
                                                     {"app/promoFreeAppADay", true},
                                                     {"app/promoThirdParty", true},
                                                     {"user/upload/poiImage", false}};
  // The paths of the requests served, without the numbered tail of "user/sync/TS".
  const auto pathsOf = [](const std::vector<std::string>& lines) {
    std::vector<std::string> paths;
    for (const auto& line : lines) {
      const auto start = line.find(" /") + 2;
      std::string path = line.substr(start, line.find(' ', start) - start);
      while (!path.empty() && std::isdigit(static_cast<unsigned char>(path.back())))
        path.pop_back();
      if (!path.empty() && path.back() == '/') path.pop_back();
      if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    }
    return paths;
  };
  const auto addPhoto = [&](const std::string& file) {
    const auto self = ORVHubObjectController::sharedInstance()->activeUser()->id().value_or(0);
    execute(
        "insert into poi_image (poifilename, poi_image_persistState, poiUserId, "
        "poilocalmapobjid) values ('" +
        file + "', 1, " + std::to_string(self) +
        ", (select Local_MapObj_ID from MapObject where orvane_id=" + std::to_string(kTorre) +
        "))");
    ASSERT_TRUE(base::files::createDirectories(ORVHubPOIImage::getLargeImagePath()));
    ASSERT_TRUE(base::files::writeFileAtomically(
        base::files::join(ORVHubPOIImage::getLargeImagePath(), file), "jpeg"));
  };
  otherNotesTorre("a note");
  takeLines();
  ASSERT_TRUE(sync());
  const auto firstPaths = pathsOf(takeLines());
  typeNoteOnTorre("unsent");
  addPhoto("discovery.jpg");
  ASSERT_TRUE(sync());
  const auto laterPaths = pathsOf(takeLines());
  ASSERT_NE(std::find(laterPaths.begin(), laterPaths.end(), "user/upload/poiImage"),
            laterPaths.end());

  const json refusals[] = {{{"status", 401}, {"code", 401}}, {{"code", 17}}, {{"code", 18}}};
  int n = 0;
  for (const bool first : {true, false}) {
    for (const std::string& path : first ? firstPaths : laterPaths) {
      // The kinds of refusal take turns over the paths.
      json refusal = refusals[n++ % std::size(refusals)];
      SCOPED_TRACE((first ? "first sync, " : "later sync, ") + path + " " + refusal.dump());
      const auto notLoggingOut = withoutLogout.find(path);
      const bool logsOut = notLoggingOut == withoutLogout.end();
      for (const auto& kept : keptCopies()) base::files::removeAll(kept.path);
      ORVHubObjectController::sharedInstance()->logout();
      if (!first) {
        ASSERT_TRUE(sync());
      }
      const std::string note = "unsent before " + path;
      typeNoteOnTorre(note);
      if (!first) addPhoto("before-" + std::to_string(n) + ".jpg");
      refusal["path"] = path;
      refusal["times"] = 1;
      fault(refusal);
      userdatatest::NotificationCounter logouts("hubULogOut");
      EXPECT_EQ(sync(), !logsOut && notLoggingOut->second);
      EXPECT_EQ(logouts.count(), logsOut ? 1 : 0);
      ASSERT_EQ(keptCopies().size(), logsOut ? 1u : 0u);
      // The next sync merges what was kept, or sends what was left.
      EXPECT_TRUE(sync());
      EXPECT_TRUE(keptCopies().empty());
      EXPECT_EQ(localNote(), note);
      EXPECT_EQ(hubNotes(), std::vector<std::string>{note});
      EXPECT_EQ(count("select count(*) from mapObjAttribute where persistState>0"), 0);
      EXPECT_EQ(count("select count(*) from poi_image where poi_image_persistState>0"), 0);
    }
  }
}

// A list made after a log-out, forced or the user's, on the same
// installation is a new list on the Hub: it is not taken for the list of the
// same row id that the old store made, which was deleted since and stays so.
TEST_F(HubSyncStandInTest, AListMadeAfterALogoutIsNotTakenForOneTheOldStoreMade) {
  const auto makeList = [&](const std::string& name) {
    execute(
        "insert into lists (list_hub_id, list_name, list_index, list_defaultID, lastUpdated, "
        "persistState) values (null, '" +
        name + "', 2, null, 0, 1)");
    Policy::sharedInstance()->setHasChangedData(true);
  };
  const auto liveHubLists = [&] {
    std::map<std::string, std::string> lists;
    const json state = hubState();
    for (const json& list : state.at("lists")) {
      if (!list.value("deleted", false)) lists[list.at("listID").dump()] = list.value("name", "");
    }
    return lists;
  };
  for (const bool forced : {true, false}) {
    SCOPED_TRACE(forced ? "a forced log-out" : "the user's log-out");
    for (const auto& kept : keptCopies()) base::files::removeAll(kept.path);
    ORVHubObjectController::sharedInstance()->logout();
    ASSERT_TRUE(sync());
    const std::string before = std::string("made before ") + (forced ? "forced" : "plain");
    makeList(before);
    ASSERT_TRUE(sync());
    const std::string oldHubId =
        value("select list_hub_id from lists where list_name='" + before + "'");
    ASSERT_NE(oldHubId, "NULL");
    execute("update lists set persistState=2 where list_name='" + before + "'");
    Policy::sharedInstance()->setHasChangedData(true);
    ASSERT_TRUE(sync());
    ASSERT_EQ(liveHubLists().count(oldHubId), 0u) << "deleted on the Hub";

    if (forced) {
      typeNoteOnTorre("typed before the log-out");
      fault({{"path", "user/sync"}, {"code", 17}, {"times", 1}});
      EXPECT_FALSE(sync());
      ASSERT_EQ(keptCopies().size(), 1u);
    } else {
      ORVHubObjectController::sharedInstance()->logout();
    }
    ASSERT_TRUE(sync());
    const std::string after = std::string("made after ") + (forced ? "forced" : "plain");
    makeList(after);
    ASSERT_TRUE(sync());
    const std::string newHubId =
        value("select list_hub_id from lists where list_name='" + after + "'");
    EXPECT_NE(newHubId, "NULL");
    EXPECT_NE(newHubId, oldHubId);
    const auto live = liveHubLists();
    EXPECT_EQ(live.count(oldHubId), 0u) << "the deleted list came back as " << live.at(oldHubId);
    ASSERT_EQ(live.count(newHubId), 1u);
    EXPECT_EQ(live.at(newHubId), after);
  }
}

// The first pull of a store (a new installation's, or a fresh store's after a
// forced log-out) brings the user's own rating: it is stored as the user's,
// so that it can be deleted here and the deletion reaches the Hub.
TEST_F(HubSyncStandInTest, AnOwnRatingFromAFirstPullIsTheUsersOwn) {
  ORVHubChangeSet::setRatingSync(std::make_shared<ORVHubRecommendationSync>());
  for (const bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "after a forced log-out" : "a new installation");
    for (const auto& kept : keptCopies()) base::files::removeAll(kept.path);
    for (const json& rating : hubState().value("recommendations", json::array())) {
      otherPushes({{"recommendations", {{{"id", rating.at("id")}, {"deleted", true}}}}});
    }
    ORVHubObjectController::sharedInstance()->logout();
    const std::int64_t torre = otherNotesTorre("a note");
    otherPushes({{"recommendations",
                  {{{"clientId", 1}, {"mapobjId", torre}, {"rating", 2}, {"date", 1700000000}}}}});
    if (forced) {
      ASSERT_TRUE(sync());
      typeNoteOnTorre("typed before the log-out");
      fault({{"path", "user/sync"}, {"code", 18}, {"times", 1}});
      EXPECT_FALSE(sync());
      ASSERT_EQ(keptCopies().size(), 1u);
    }

    ASSERT_TRUE(sync());
    const auto self = ORVHubObjectController::sharedInstance()->activeUser()->id().value_or(0);
    ASSERT_EQ(count("select count(*) from Recommendation"), 1);
    EXPECT_EQ(value("select author_id from Recommendation"), std::to_string(self));

    execute("update Recommendation set persistState=2");
    Policy::sharedInstance()->setHasChangedData(true);
    EXPECT_TRUE(sync());
    int live = 0;
    const json state = hubState();
    for (const json& rating : state.at("recommendations")) {
      live += rating.value("deleted", false) ? 0 : 1;
    }
    EXPECT_EQ(live, 0) << "the deletion reached the Hub";
    EXPECT_EQ(count("select count(*) from Recommendation"), 0);
  }
  ORVHubChangeSet::setRatingSync(nullptr);
}

// A place made after a log-out, forced or the user's, on the same
// installation is a new place on the Hub: it is not taken for the place of
// the same local id that the old store made, which keeps its note.
TEST_F(HubSyncStandInTest, APlaceMadeAfterALogoutIsNotTakenForOneTheOldStoreMade) {
  // A place of the city made here, with a note typed on it.
  const auto noteOnNewPlace = [&](std::int64_t orvaneId, const std::string& note) {
    const auto made = place(orvaneId, "Place " + std::to_string(orvaneId));
    storePlace(*made);
    execute(
        "insert or replace into mapObjAttribute (attr_map_obj_id, attr_note, persistState, "
        "lastUpdated) values (" +
        std::to_string(made->localMapObjectId().value_or(0)) + ", '" + note + "', 1, 0)");
    Policy::sharedInstance()->setHasChangedData(true);
  };
  // The Hub's notes by the unique id of their place.
  const auto hubNotesByPlace = [&] {
    const json state = hubState();
    std::map<std::int64_t, std::int64_t> uniqueOfHubId;
    for (const json& place : state.at("places")) {
      uniqueOfHubId[place.at("id").get<std::int64_t>()] = place.value("uniqueId", 0LL);
    }
    std::map<std::int64_t, std::string> notes;
    for (const json& attribute : state.at("attributes")) {
      notes[uniqueOfHubId[attribute.value("mapobjId", 0LL)]] = attribute.value("note", "");
    }
    return notes;
  };
  std::int64_t orvaneId = 900100370;
  for (const bool forced : {true, false}) {
    SCOPED_TRACE(forced ? "a forced log-out" : "the user's log-out");
    for (const auto& kept : keptCopies()) base::files::removeAll(kept.path);
    ORVHubObjectController::sharedInstance()->logout();
    ASSERT_TRUE(sync());
    const std::int64_t before = ++orvaneId;
    noteOnNewPlace(before, "on the place made before");
    ASSERT_TRUE(sync());
    ASSERT_EQ(hubNotesByPlace()[9'000'000 + before], "on the place made before");

    if (forced) {
      typeNoteOnTorre("typed before the log-out");
      fault({{"path", "user/sync"}, {"code", 17}, {"times", 1}});
      EXPECT_FALSE(sync());
      ASSERT_EQ(keptCopies().size(), 1u);
    } else {
      ORVHubObjectController::sharedInstance()->logout();
    }
    // Made before the fresh store's first sync, when it holds no place yet.
    const std::int64_t after = ++orvaneId;
    noteOnNewPlace(after, "on the place made after");
    ASSERT_TRUE(sync());
    if (forced) {
      ASSERT_TRUE(sync()) << "the kept copy merged";
    }

    const auto notes = hubNotesByPlace();
    EXPECT_EQ(notes.count(9'000'000 + before), 1u) << "the old place is still on the Hub";
    if (notes.count(9'000'000 + before) != 0) {
      EXPECT_EQ(notes.at(9'000'000 + before), "on the place made before");
    }
    EXPECT_EQ(notes.count(9'000'000 + after), 1u) << "the new place is a place of its own";
    if (notes.count(9'000'000 + after) != 0) {
      EXPECT_EQ(notes.at(9'000'000 + after), "on the place made after");
    }
    EXPECT_EQ(count("select count(*) from MapObject where Hub_MapObj_ID is null"), 0);
    EXPECT_EQ(count("select count(distinct Hub_MapObj_ID) from MapObject"),
              count("select count(*) from MapObject"));
  }
}

// A user followed here and then no longer followed is no longer followed on
// the Hub once both have been sent.
TEST_F(HubSyncStandInTest, AnUnfollowReachesTheHub) {
  // Another user of the Hub: the account signs up first, so that a second
  // sign-up with a token of its own makes an account of its own.
  request("POST", std::string("/user/profile") + kOtherQuery,
          {{"email", "traveller@example.org"}, {"password", "secret-1"}, {"name", "Traveller"}});
  const json other = request(
      "POST",
      "/user/"
      "profile?access_token=0A1B2C3D4E5F60718293A4B5C6D7E8F91700000099&installation_uuid=third",
      {{"email", "other@example.org"}, {"password", "secret-2"}, {"name", "Other"}});
  ASSERT_TRUE(other.contains("whoami")) << other.dump();
  const std::int64_t otherId = other.at("whoami").get<std::int64_t>();
  const auto following = [&] {
    std::vector<std::int64_t> ids;
    const json state = hubState();
    for (const json& id : state.at("following")) ids.push_back(id.get<std::int64_t>());
    return ids;
  };
  ASSERT_TRUE(sync());

  // As a profile screen does: the follow mark is looked up first.
  const auto followed = ORVHubUser::initWithHubID(otherId);
  ASSERT_FALSE(followed->following());
  followed->follow();
  ASSERT_TRUE(sync());
  EXPECT_EQ(following(), std::vector<std::int64_t>{otherId});

  const auto unfollowed = ORVHubUser::initWithHubID(otherId);
  ASSERT_TRUE(unfollowed->following());
  unfollowed->unfollow();
  ASSERT_TRUE(sync());
  EXPECT_EQ(following(), std::vector<std::int64_t>{});
  EXPECT_EQ(count("select count(*) from FollowingUser"), 0);
}

}  // namespace
}  // namespace standinsync
