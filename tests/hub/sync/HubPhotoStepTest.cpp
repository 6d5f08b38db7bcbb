// The sync's photo step over the data facade: a new photo is uploaded and a
// stored photo abuse report sent; a step the Hub fails keeps what it had to
// send for the next sync.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"

namespace {

// Drives the facade's four photo calls against a scripted peer and reads the outcome back from the
// store with plain SQL. Each phase replaces `peer_` through `startPeer`, so a photo step meets
// just the answers of the latest table. Uploads and abuse reports take their work from rows in the
// store, which is why a failed step can be repeated by calling it again.
class HubPhotoStepTest : public hubtest::HubTest {
 protected:
  void TearDown() override {
    ORVHubObjectController::resetSharedInstanceForTesting();
    // The address is cleared before the peer is destroyed, so nothing is left pointing at a server
    // that has gone.
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    peer_.reset();
    HubTest::TearDown();
  }
  bool run(const std::string& sql) {
    bool done = false;
    ORVHubPersistController::sharedInstance()->inDatabase(
        [&](base::Database& db) { done = db.update(sql); });
    return done;
  }
  // A missing value reads as an empty string, so queries on a nullable column wrap it in
  // `ifnull(..., '-')` to keep the NULL visible.
  std::string text(const std::string& sql) {
    std::optional<std::string> value;
    ORVHubPersistController::sharedInstance()->inDatabase(
        [&](base::Database& db) { value = db.queryText(sql); });
    return value.value_or("");
  }
  void startPeer(const std::string& table) { peer_ = hubtest::startHubPeer(table); }
  // "upload, delete, likes, reports" outcomes of one photo step.
  static std::string photoStep(ORVHubFacadeNeighbours& neighbours) {
    std::string outcome;
    // A braced list is evaluated from left to right and in full, so all four calls run in this
    // order even after one has failed; chaining them with && would stop at the first failure.
    for (const bool done : {neighbours.uploadImages(), neighbours.deleteImages(),
                            neighbours.changedImages(), neighbours.reportAbusePhotos()}) {
      outcome += done ? "1" : "0";
    }
    return outcome;
  }
  std::unique_ptr<hubtest::HubPeer> peer_;
};

TEST_F(HubPhotoStepTest, SendsTheNewPhotoAndTheReportAndKeepsThemWhenTheHubFails) {
  ORVHubFacadeNeighbours neighbours;
  startPeer("[]");
  EXPECT_EQ(photoStep(neighbours), "1111") << "nothing to send: no request";

  const auto self = ORVHubObjectController::sharedInstance()->activeUser()->id().value_or(0);
  ASSERT_TRUE(
      run("insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, "
          "persistState, lastUpdated) values (11, 473, 0, 0, 1)"));
  ASSERT_TRUE(
      run("insert into poi_image (poifilename, poi_image_persistState, poiUserId, "
          "poilocalmapobjid) values ('new.jpg', 1, " +
          std::to_string(self) + ", 11)"));
  ASSERT_TRUE(
      run("insert into ReportAbuseImage (poi_abuse_imagehubid, "
          "poi_abuse_image_persistState) values (777, 0)"));
  // The row holds just the file name; the bytes have to lie under that name in the directory the
  // image class reports.
  ASSERT_TRUE(base::files::createDirectories(ORVHubPOIImage::getLargeImagePath()));
  ASSERT_TRUE(base::files::writeFileAtomically(
      base::files::join(ORVHubPOIImage::getLargeImagePath(), "new.jpg"), "jpeg"));
  // Each call is listed twice: the first photo step uses up the two failures, a server error and
  // an unreadable body, and the second step the two successes.
  startPeer(R"([
    {"call": "POST user/upload/poiImage", "status": 500, "body": "<html>"},
    {"call": "POST user/reportAbuse/poiImage/777", "body": "not json"},
    {"call": "POST user/upload/poiImage",
     "envelope": {"success": true, "return": {"imageId": 880, "urlPreview": "p", "urlLarge": "l"}}},
    {"call": "POST user/reportAbuse/poiImage/777", "envelope": {"success": true}}
  ])");
  // The failed upload does not keep the later calls from running, and deletions and likes have
  // nothing to send and so report success.
  EXPECT_EQ(photoStep(neighbours), "0110");
  EXPECT_EQ(text("select ifnull(poiimagehubid, '-') || ':' || poi_image_persistState from "
                 "poi_image"),
            "-:1");
  EXPECT_EQ(text("select count(*) from ReportAbuseImage"), "1");
  EXPECT_EQ(photoStep(neighbours), "1111");
  // The reply's imageId 880 is now the photo's Hub id, and its state went from 1 to 0.
  EXPECT_EQ(text("select ifnull(poiimagehubid, '-') || ':' || poi_image_persistState from "
                 "poi_image"),
            "880:0");
  EXPECT_EQ(text("select count(*) from ReportAbuseImage"), "0");
  // The streamed message is evaluated only when the check fails, so `front()` is not reached on an
  // empty list.
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
  EXPECT_EQ(peer_->rowsLeft(), 0u);
}

}  // namespace
