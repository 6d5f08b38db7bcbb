// The photo record's copies (downloaded once, then read from their files;
// failed downloads and damaged files never kept), its author and place; the
// photos of a place the user likes; the photo requests of a user, the image
// count and the like count, whose failures change no row; the index read
// while the sync merges Hub lists and a worker stores a photo.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubFacadeFakes.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubImageController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubSyncThread.h"
#include "hub/ORVHubUser.h"
#include "hub/ORVImageSingleton.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVUserPlaceCaches.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/support/TestHttpServer.h"

namespace {

using orvtest::TestHttpServer;

// A sync thread that does nothing, so that no request of its own mixes with those the tests count;
// a forced push reports success without sending.
class QuietSyncThread : public ORVHubSyncThread {
 public:
  std::int32_t syncInterval() override { return 18000; }
  void manualAsyncWithHub() override {}
  void forcedAsyncPushToHub() override {}
  bool forcePushToHub() override { return true; }
};

// A place cache that knows one place, local id 11.
class OnePlaceCache : public ORVUserPlaceCaches {
 public:
  // The place carries the local id that seedPhoto() writes into its rows, so a seeded photo finds
  // it here.
  OnePlaceCache() {
    place = std::make_shared<ORVPublicMapObject>();
    place->setLocalMapObjectId(11);
    place->setName(std::string("Palácio da Bolsa"));
  }
  std::shared_ptr<ORVMapObject> getMapObject(std::int64_t id) override {
    // Counts the call before looking at the id, so a question about an unknown place counts as
    // well.
    ++asked;
    return id == 11 ? place : nullptr;
  }
  ORVPlaceList allMapObjectForMap(const ORVMap&) override { return {}; }
  ORVPlaceList filterMapObjectsPredicateUsers(const ORVMap*, const Predicate&,
                                              ORVHubUserList&) override {
    return {};
  }
  std::optional<std::vector<std::int64_t>> getListMapObjectForListId(std::int64_t) override {
    return std::nullopt;
  }
  std::optional<std::vector<std::int64_t>> getAllListMapObjects() override { return std::nullopt; }
  void handleMapObject(const std::shared_ptr<ORVMapObject>&) override {}
  std::shared_ptr<ORVPlaceAttributesRecord> getMapAttributes(const ORVMapObject&) override {
    return nullptr;
  }
  std::shared_ptr<ORVPublicMapObject> place;
  std::atomic<int> asked = 0;
};

// A JPEG of one colour.
std::string jpeg(int width, int height, std::uint8_t red) {
  // Four bytes a pixel, in the order red, green, blue, alpha. The width is widened first so that
  // the whole product is computed in size_t.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = red;
    pixels[i + 3] = 255;
  }
  const auto image =
      gfx::Image::fromPixels(width, height, width * 4, gfx::PixelLayout::RGBA, pixels.data());
  return gfx::encodeJpeg(image).value_or("");
}

// Two servers are in play: images_ hands out the picture files, while the Hub's own calls go to
// the peer that startPeer() starts from a reply table. Photo records come either from hubPhoto(),
// in memory, or from seedPhoto(), as rows that the image index sees after reLoadImages().
class HubPhotoGettersTest : public hubtest::FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    ORVHubSyncPolicyController::setSyncThread(std::make_shared<QuietSyncThread>());
    cache_ = std::make_shared<OnePlaceCache>();
    ORVPlaceServices::setUserPlaceCaches(cache_);
    self_ = facade()->activeUser()->id().value_or(0);
    ASSERT_TRUE(images_.isRunning());
  }
  void TearDown() override {
    // Work still queued may use the sync thread or the fixture's image server, so it has to finish
    // before they are taken away.
    base::drainGlobalQueues();
    ORVHubSyncPolicyController::setSyncThread(nullptr);
    FacadeTest::TearDown();
  }
  // A Hub photo "eva.jpg" whose copies the image server holds under /p/ and /l/.
  std::shared_ptr<ORVHubPOIImage> hubPhoto(const std::string& name = "eva.jpg") {
    // A new record on each call, built in memory without a row. The two URLs differ in their
    // folder, so the request log tells which copy a getter asked for.
    auto photo = std::make_shared<ORVHubPOIImage>();
    photo->change([&](ORVHubPOIImageValues& v) {
      v.fileName = name;
      v.previewURL = images_.url("/p/" + name);
      v.largeURL = images_.url("/l/" + name);
    });
    return photo;
  }
  // Asks a throwaway record where it would keep its copy, so the tests need not know the folder
  // layout; empty when the record gives no path.
  static std::string file(int kind, const std::string& name) {
    ORVHubPOIImage photo;
    photo.change([&](ORVHubPOIImageValues& v) { v.fileName = name; });
    return photo.getImageFileName(kind).value_or("");
  }
  // Every seeded photo has Hub id 900, place 11 and no likes. State 2 marks a deleted photo, which
  // the place lists leave out.
  void seedPhoto(const std::string& name, std::int64_t author, bool liked, int state = 0) {
    ASSERT_TRUE(
        run("insert into poi_image (poifilename, poiimagehubid, poi_image_persistState, "
            "poiUserId, poilocalmapobjid, poinumberofLikes, poilikedbymyself) values ('" +
            name + "', 900, " + std::to_string(state) + ", " + std::to_string(author) +
            ", 11, 0, " + (liked ? "1" : "0") + ")"));
  }
  // Every row of the photo, place and user tables, to see that nothing changed.
  std::string allRows() {
    // One text of the photos' names, like counts and states and of the place and user ids. A null
    // like count is written as '-', since joining null in SQLite makes the whole row null and
    // group_concat would skip it.
    return text(
        "select group_concat(r, ';') from (select poifilename || ':' || "
        "ifnull(poinumberofLikes, '-') || ':' || poi_image_persistState as r "
        "from poi_image union all select 'place:' || Local_MapObj_ID from MapObject "
        "union all select 'user:' || user_id from User)");
  }

  TestHttpServer images_;
  std::shared_ptr<OnePlaceCache> cache_;
  std::int64_t self_ = 0;
};

// The getters that fetch, with the server path they fetch and the folder kind.
struct Getter {
  const char* name;
  int kind;
  // Where the getter fetches from; the original has no URL of its own here and comes from the
  // large one.
  const char* path;
  std::function<bool(ORVHubPOIImage&)> gives;
};

// The width of 64 matches the pictures the tests serve. The raw getter is held to the exact bytes,
// which relies on the encoder giving the same JPEG for the same pixels.
std::vector<Getter> fetchingGetters() {
  return {
      {"getPreviewImage", ORVHubPOIImage::kPreview, "/p/eva.jpg",
       [](ORVHubPOIImage& p) { return p.getPreviewImage().width() == 64; }},
      {"getLargeImage", ORVHubPOIImage::kLarge, "/l/eva.jpg",
       [](ORVHubPOIImage& p) { return p.getLargeImage().width() == 64; }},
      {"getOriginalImage", ORVHubPOIImage::kOriginal, "/l/eva.jpg",
       [](ORVHubPOIImage& p) { return p.getOriginalImage().width() == 64; }},
      {"getLargeImageRaw", ORVHubPOIImage::kLarge, "/l/eva.jpg",
       [](ORVHubPOIImage& p) { return p.getLargeImageRaw() == jpeg(64, 48, 200); }},
  };
}

TEST_F(HubPhotoGettersTest, ACopyIsDownloadedOnceThenReadFromItsFile) {
  const std::string picture = jpeg(64, 48, 200);
  images_.serveFile("/p/eva.jpg", TestHttpServer::File(picture));
  images_.serveFile("/l/eva.jpg", TestHttpServer::File(picture));
  for (const auto& getter : fetchingGetters()) {
    SCOPED_TRACE(getter.name);
    // Each getter must start without files: the two getters of the large copy share one file, and
    // the later one would otherwise find it and make no request.
    base::files::removeAll(ORVHubPOIImage::getRootImagePath());
    images_.clearRequests();
    auto photo = hubPhoto();
    EXPECT_TRUE(getter.gives(*photo));
    EXPECT_TRUE(getter.gives(*photo)) << "from the file";
    EXPECT_TRUE(getter.gives(*hubPhoto())) << "another record of the same photo";
    // Three reads, one request: the first downloads, the other two find the file, even from a
    // fresh record with the same file name.
    EXPECT_EQ(images_.requestsFor(getter.path).size(), 1u);
    // The bytes are kept as they came, not encoded again.
    EXPECT_EQ(base::files::readFile(file(getter.kind, "eva.jpg")).value_or(""), picture);
  }
  // The file system getter never fetches.
  base::files::removeAll(ORVHubPOIImage::getRootImagePath());
  images_.clearRequests();
  auto photo = hubPhoto();
  EXPECT_TRUE(photo->getLargeImageFromFileSystem().isNull());
  EXPECT_TRUE(images_.requests().empty());
  ASSERT_FALSE(photo->getLargeImage().isNull());
  // The file getter does find the copy once another getter has fetched it.
  EXPECT_EQ(photo->getLargeImageFromFileSystem().height(), 48);

  // Without a safe file name or without a URL nothing is read or fetched.
  images_.clearRequests();
  // The file name becomes part of a path, so a name that climbs out of the folder, names a
  // subfolder or is empty is turned down before the URL is tried.
  for (const char* name : {"..", "a/b.jpg", ""}) {
    auto unsafe = hubPhoto(name);
    EXPECT_TRUE(unsafe->getPreviewImage().isNull()) << name;
    EXPECT_FALSE(unsafe->getLargeImageRaw()) << name;
  }
  auto noURL = hubPhoto("own.jpg");
  noURL->change([](ORVHubPOIImageValues& v) { v.previewURL.reset(); });
  EXPECT_TRUE(noURL->getPreviewImage().isNull());
  EXPECT_TRUE(images_.requests().empty());
}

TEST_F(HubPhotoGettersTest, AFailedDownloadWritesNothingAndTheNextCallTriesAgain) {
  const std::string picture = jpeg(64, 48, 200);
  struct Fault {
    const char* name;
    std::function<void(const std::string&)> serve;
  };
  // The picture in the first fault is sound, so the status alone has to turn it down. Half a
  // picture arrives as a complete reply and must fail in decoding; the dropped connection must
  // fail in transport.
  const std::vector<Fault> faults = {
      // A picture, but with an error status: not kept.
      {"404 with a picture", [&](const std::string& p) { images_.serveStatus(p, 404, picture); }},
      {"500 error page", [&](const std::string& p) { images_.serveStatus(p, 500, "<html>"); }},
      {"bytes that are no picture",
       [&](const std::string& p) { images_.serveFile(p, TestHttpServer::File("<html>oops")); }},
      {"half a picture",
       [&](const std::string& p) {
         images_.serveFile(p, TestHttpServer::File(picture.substr(0, picture.size() / 2)));
       }},
      {"dropped connection",
       [&](const std::string& p) {
         images_.serveFile(p, TestHttpServer::File(picture).droppingAt(picture.size() / 2));
       }},
      {"empty body", [&](const std::string& p) { images_.serveFile(p, TestHttpServer::File("")); }},
  };
  for (const auto& fault : faults) {
    for (const auto& getter : fetchingGetters()) {
      SCOPED_TRACE(std::string(fault.name) + " / " + getter.name);
      // Clears what the previous good download kept, or the getter would read that file and not
      // meet the fault.
      base::files::removeAll(ORVHubPOIImage::getRootImagePath());
      fault.serve(getter.path);
      auto photo = hubPhoto();
      EXPECT_FALSE(getter.gives(*photo));
      EXPECT_FALSE(base::files::exists(file(getter.kind, "eva.jpg")));
      // The same path and the same record, now with a good answer: the failure must not be
      // remembered in the record.
      images_.serveFile(getter.path, TestHttpServer::File(picture));
      EXPECT_TRUE(getter.gives(*photo)) << "fetched again";
      EXPECT_TRUE(base::files::exists(file(getter.kind, "eva.jpg")));
    }
  }
}

TEST_F(HubPhotoGettersTest, AKeptFileThatDoesNotDecodeIsRemovedAndFetchedAgain) {
  const std::string picture = jpeg(64, 48, 200);
  images_.serveFile("/p/eva.jpg", TestHttpServer::File(picture));
  images_.serveFile("/l/eva.jpg", TestHttpServer::File(picture));
  for (const auto& getter : fetchingGetters()) {
    // An error page, a JPEG cut after a third and an empty file; each has to be noticed when the
    // file is read.
    for (const std::string& damaged :
         {std::string("<html>404</html>"), picture.substr(0, picture.size() / 3), std::string()}) {
      SCOPED_TRACE(getter.name);
      const std::string path = file(getter.kind, "eva.jpg");
      // No download has come first, so the folder may not exist yet.
      ASSERT_TRUE(base::files::createDirectories(path.substr(0, path.rfind('/'))));
      ASSERT_TRUE(base::files::writeFileAtomically(path, damaged));
      images_.clearRequests();
      EXPECT_TRUE(getter.gives(*hubPhoto()));
      // One request shows that the damaged file was not used and that the getter fetched straight
      // away, without a second call.
      EXPECT_EQ(images_.requestsFor(getter.path).size(), 1u);
      EXPECT_EQ(base::files::readFile(path).value_or(""), picture);
    }
  }
  // Read from the file system only: the damaged file goes, nothing comes.
  const std::string large = file(ORVHubPOIImage::kLarge, "eva.jpg");
  ASSERT_TRUE(base::files::writeFileAtomically(large, "<html>"));
  EXPECT_TRUE(hubPhoto()->getLargeImageFromFileSystem().isNull());
  EXPECT_FALSE(base::files::exists(large));
}

TEST_F(HubPhotoGettersTest, TheAuthorAndThePlaceAreLoadedOnceAndKept) {
  ASSERT_TRUE(
      run("insert into User (user_id, user_hub_id, u_name, self, temporary, lastUpdated) "
          "values (7, 501, 'Rui', 0, 0, 1)"));
  seedPhoto("rui.jpg", 7, false);
  seedPhoto("own.jpg", self_, false);
  ASSERT_TRUE(
      run("insert into poi_image (poifilename, poi_image_persistState) values "
          "('nobody.jpg', 0)"));
  // The rows were written past the index, which knows them once it has loaded them again.
  ORVImageSingleton::sharedInstance()->reLoadImages();
  const auto index = ORVImageSingleton::sharedInstance();
  const auto rui = index->imageWithFilename("rui.jpg");
  ASSERT_TRUE(rui && rui->user());
  EXPECT_EQ(rui->user()->name().value_or(""), "Rui");
  EXPECT_EQ(rui->user()->hubID(), 501);
  // Compares pointers: a second call gives the same object, not another load of the row.
  EXPECT_EQ(rui->user(), rui->user()) << "kept";
  EXPECT_FALSE(rui->user()->mainUser());
  const auto own = index->imageWithFilename("own.jpg");
  EXPECT_EQ(own->user(), facade()->activeUser());

  EXPECT_EQ(rui->mapObject(), cache_->place);
  EXPECT_EQ(rui->mapObject(), cache_->place);
  // Two calls of mapObject() above, one question to the cache.
  EXPECT_EQ(cache_->asked, 1);
  const auto nobody = index->imageWithFilename("nobody.jpg");
  EXPECT_FALSE(nobody->user());
  EXPECT_FALSE(nobody->mapObject());
}

TEST_F(HubPhotoGettersTest, TheLikedPhotosOfAPlaceKeepThePlaceOrder) {
  ASSERT_TRUE(
      run("insert into User (user_id, user_hub_id, u_name, self, temporary, lastUpdated) "
          "values (7, 501, 'Rui', 0, 0, 1)"));
  seedPhoto("rui-liked.jpg", 7, true);
  seedPhoto("rui.jpg", 7, false);
  seedPhoto("own-old.jpg", self_, true);
  seedPhoto("own-new.jpg", self_, true);
  seedPhoto("own-deleted.jpg", self_, true, 2);
  // The dates and the top image set up the order checked below: the user's own photos first, the
  // newer (200) before the older (100), then those of others, with the top image ahead.
  ASSERT_TRUE(run("update poi_image set poicreationdate=100 where poifilename='own-old.jpg'"));
  ASSERT_TRUE(run("update poi_image set poicreationdate=200 where poifilename='own-new.jpg'"));
  ASSERT_TRUE(run("update poi_image set isTopImage=1 where poifilename='rui-liked.jpg'"));
  const auto index = ORVImageSingleton::sharedInstance();
  index->reLoadImages();
  const auto names = [](const ORVHubPOIImageList& photos) {
    std::string text;
    for (const auto& photo : photos) text += photo->fileName().value_or("") + " ";
    return text;
  };
  ORVPublicMapObject place;
  place.setLocalMapObjectId(11);
  // own-deleted.jpg is liked and the user's own, yet its state 2 keeps it out.
  EXPECT_EQ(names(index->imagesForMapObject(place)),
            "own-new.jpg own-old.jpg rui-liked.jpg rui.jpg ");
  // The same order without rui.jpg. A liked photo by another author is in, so it is the like that
  // decides, not the author.
  EXPECT_EQ(names(index->imagesOfCurrentUserForMapObject(place)),
            "own-new.jpg own-old.jpg rui-liked.jpg ");

  ASSERT_TRUE(run("update poi_image set poilikedbymyself=0"));
  index->reLoadImages();
  EXPECT_EQ(names(index->imagesOfCurrentUserForMapObject(place)), "");
  ORVPublicMapObject nowhere;
  EXPECT_EQ(names(index->imagesOfCurrentUserForMapObject(nowhere)), "");
}

// The three requests against the Hub's failures, then accepted.
TEST_F(HubPhotoGettersTest, TheUserPhotosAndCountRequestsChangeNoRowWhenTheyFail) {
  seedPhoto("rui.jpg", 7, false);
  ASSERT_TRUE(
      run("insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, "
          "persistState, lastUpdated) values (11, 473, 0, 0, 1)"));
  // On the Hub already: it carries the Hub's preview URL.
  ASSERT_TRUE(run("update poi_image set poiPreviewURL='https://img.example/p/rui.jpg'"));
  ORVImageSingleton::sharedInstance()->reLoadImages();
  auto author = ORVHubUser::initFromHub();
  author->setHubID(501);
  // The unique id goes into the request's path and the orvaneId into its body; both have to be set
  // for the request to match its row.
  ORVPublicMapObject bolsa;
  bolsa.setOrvaneId(900100360);
  bolsa.setUniqueId(9001000000900100360);
  auto photo = ORVImageSingleton::sharedInstance()->imageWithFilename("rui.jpg");
  ASSERT_TRUE(photo);

  const char* calls[] = {"POST user/501/poiImages", "POST mapobj/9001000000900100360/imagesCount",
                         "GET poiImage/900/likeCount"};
  // Fifteen failing rows, five faults for the three calls, then four good ones. The peer hands
  // rows out in order, so the calls within a fault must follow the order of the loop further down.
  std::string table = "[";
  for (const char* fault :
       {R"("status": 500, "body": "<html>"})", R"("body": "{\"succ"})", R"("body": "not json"})",
        R"("envelope": {"success": true, "return": {}}, "drop": 2})",
        R"("envelope": {"success": false, "errorMessage": "no",
                                            "errorCode": 6}})"}) {
    for (const char* call : calls)
      table += std::string(R"({"call": ")") + call + R"(", )" + fault + ",";
  }
  // The list names photos by the last part of urlLarge: the second entry is the seeded rui.jpg
  // although its preview is "x", and the third, ending in "..", gives no usable name and is left
  // out.
  table += R"(
    {"call": "POST user/501/poiImages", "envelope": {"success": true, "return": {"images": [
      {"id": 906, "uniqueId": 9001000000900100360, "userId": 501, "likesCount": 2, "like": true,
       "urlPreview": "https://img.example/p/ana.jpg", "urlLarge": "https://img.example/l/ana.jpg"},
      {"id": 900, "likesCount": 5, "urlPreview": "x", "urlLarge": "https://img.example/l/rui.jpg"},
      {"id": 907, "urlPreview": "x", "urlLarge": "https://img.example/l/.."}]}}},
    {"call": "POST mapobj/9001000000900100360/imagesCount", "expect": {"body": {"orvaneId": 900100360}},
     "envelope": {"success": true, "return": {"likesCount": 3, "urlPreview": "https://img.example/p/ana.jpg"}}},
    {"call": "GET poiImage/900/likeCount", "envelope": {"success": true, "likesCount": 12}},
    {"call": "GET poiImage/900/likeCount", "envelope": {"success": true, "likesCount": null}}])";
  startPeer(table);

  const std::string before = allRows();
  // The faults in table order: 0 is the error page, 1 the JSON cut short, 2 text that is no JSON,
  // 3 the connection closed after 2 bytes, 4 the Hub's refusal.
  for (int fault = 0; fault < 5; ++fault) {
    SCOPED_TRACE(fault);
    ORVHubPOIImageList records;
    EXPECT_FALSE(ORVHubImageController::allImagesByUser(*author, &records).success());
    // A failed call leaves the caller's list and count as they were, here empty and unset.
    EXPECT_TRUE(records.empty());
    ORVHubPoiImageCount count;
    EXPECT_FALSE(ORVHubImageController::checkIfImageForMapObjectExist(bolsa, &count).success());
    EXPECT_FALSE(count.imageCount);
    const auto likes = ORVHubImageController::likesForPhoto(*photo);
    EXPECT_FALSE(likes.success());
    // The Hub's refusal of the like count gives its message only.
    if (fault == 4) {
      EXPECT_EQ(likes.msg().value_or(""), "no");
      EXPECT_FALSE(likes.errorCode());
    }
    if (fault == 3) {
      EXPECT_EQ(likes.errorCode(), ORVHubResponse::kTransportErrorCode);
    }
    EXPECT_EQ(allRows(), before);
  }

  ORVHubPOIImageList records;
  const auto listed = ORVHubImageController::allImagesByUser(*author, &records);
  ASSERT_TRUE(listed.success());
  // Three entries came, two were usable: the reply object lists their file names in the order of
  // the Hub's list.
  EXPECT_EQ(listed.hubResponseObject(), nlohmann::json({"ana.jpg", "rui.jpg"}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1], photo) << "the indexed record";
  EXPECT_EQ(text("select poiimagehubid || '/' || poiimageuniqueid || '/' || poinumberofLikes || "
                 "'/' || poilikedbymyself from poi_image where poifilename='ana.jpg'"),
            "906/9001000000900100360/2/1");
  EXPECT_EQ(count("select poinumberofLikes from poi_image where poifilename='rui.jpg'"), 5);
  // The new photo is in the index without a reload.
  EXPECT_TRUE(ORVImageSingleton::sharedInstance()->imageWithFilename("ana.jpg"));

  // Not called count, because that would hide the fixture's count(), which is used again below.
  ORVHubPoiImageCount imageCount;
  ASSERT_TRUE(ORVHubImageController::checkIfImageForMapObjectExist(bolsa, &imageCount).success());
  // The Hub sends the number of photos under likesCount.
  EXPECT_EQ(imageCount.imageCount, 3);
  EXPECT_EQ(imageCount.previewURL.value_or(""), "https://img.example/p/ana.jpg");

  const auto likes = ORVHubImageController::likesForPhoto(*photo);
  ASSERT_TRUE(likes.success());
  EXPECT_EQ(likes.hubResponseObject(), 12);
  const auto none = ORVHubImageController::likesForPhoto(*photo);
  // A null count is a success with a null object, so callers have to tell it from a number.
  ASSERT_TRUE(none.success());
  EXPECT_TRUE(none.hubResponseObject().is_null());
  EXPECT_EQ(count("select poinumberofLikes from poi_image where poifilename='rui.jpg'"), 5)
      << "the like count changes no row";

  // Requests that name nothing go unsent.
  ORVPublicMapObject noUniqueId;
  // The orvaneId alone is not enough, since the path needs the unique id.
  noUniqueId.setOrvaneId(900100360);
  EXPECT_FALSE(ORVHubImageController::checkIfImageForMapObjectExist(noUniqueId).success());
  EXPECT_FALSE(ORVHubImageController::allImagesByUser(*ORVHubUser::initFromHub()).success());
  ORVHubPOIImage notUploaded;
  EXPECT_FALSE(ORVHubImageController::likesForPhoto(notUploaded).success());
  EXPECT_EQ(peer_->rowsLeft(), 0u);
  // 5 × 3 failures and 4 good calls; the three calls just above added none.
  EXPECT_EQ(peer_->requests().size(), 19u);
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(HubPhotoGettersTest, APlainPostReadsTheReply) {
  startPeer(R"([{"call": "POST user/reportAbuse/poiImage/777", "envelope": {"success": true}},
                {"call": "POST user/reportAbuse/poiImage/777", "status": 500, "body": "<html>"}])");
  // The peer's address ends in "/", so the path follows without one.
  const std::string url = peer_->url() + "user/reportAbuse/poiImage/777";
  EXPECT_TRUE(ORVHubImageController::postRequest(url).success());
  EXPECT_FALSE(ORVHubImageController::postRequest(url).success());
  EXPECT_TRUE(peer_->requests().at(0).body.empty());
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

// The sync merges Hub lists while another thread reads a place's photos
// (with their authors and liked ones) and a worker stores a new one.
TEST_F(HubPhotoGettersTest, ReadingAPlacesPhotosWhileTheSyncMergesAndAWorkerStores) {
  // The Hub lists below name the place by its Hub id 473; this row ties it to local id 11.
  ASSERT_TRUE(
      run("insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, "
          "persistState, lastUpdated) values (11, 473, 0, 0, 1)"));
  seedPhoto("seed.jpg", self_, true);
  const auto index = ORVImageSingleton::sharedInstance();
  index->reLoadImages();
  auto place = std::make_shared<ORVPublicMapObject>();
  place->setLocalMapObjectId(11);
  place->setUniqueId(9001000000900100360);
  constexpr int kRounds = 20;
  std::atomic<bool> done = false;

  std::thread sync([&] {
    for (int round = 0; round < kRounds; ++round) {
      nlohmann::json photos = nlohmann::json::array();
      for (int i = 0; i < 3; ++i) {
        // Five sets of names take turns, so 20 rounds bring 60 entries but 15 files: round 7
        // brings hub-2-0 to hub-2-2 again, with new ids and a new like count. From the sixth round
        // on the merge updates photos that the reader may be holding.
        const std::string name = "hub-" + std::to_string(round % 5) + "-" + std::to_string(i);
        photos.push_back({{"id", 1000 + round * 3 + i},
                          {"mapobjId", 473},
                          {"likesCount", round},
                          {"like", i == 0},
                          {"urlPreview", "https://img.example/p/" + name},
                          {"urlLarge", "https://img.example/l/" + name}});
      }
      ORVHubImageController::createPOIImageFromResult(photos, place);
    }
  });
  std::thread worker([&] {
    for (int round = 0; round < kRounds; ++round) {
      auto own = ORVHubPOIImage::initWithMapObject(*place);
      own->change([&](ORVHubPOIImageValues& v) {
        v.fileName = "own-" + std::to_string(round) + ".jpg";
        v.creationDate = round;
      });
      // The row is written before the index learns of the photo, so the reader does not meet one
      // of these that has no row yet.
      ORVHubPersistController::sharedInstance()->persist(*own);
      index->addImage(own);
    }
  });
  // Needs no lock: the reader thread alone writes it, and it is checked after that thread has been
  // joined.
  std::size_t mostLiked = 0;
  std::thread reader([&] {
    while (!done) {
      for (const auto& photo : index->imagesForMapObject(*place)) {
        (void)photo->user();
        (void)photo->values();
      }
      mostLiked = std::max(mostLiked, index->imagesOfCurrentUserForMapObject(*place).size());
    }
  });
  sync.join();
  worker.join();
  // Set after both writers have ended, so the reader keeps reading until all their work is done.
  done = true;
  reader.join();
  // The seed, 20 own photos and 5 × 3 Hub photos; liked are the seed and
  // the first of each Hub three.
  EXPECT_EQ(index->imagesForMapObject(*place).size(), 36u);
  EXPECT_EQ(index->imagesOfCurrentUserForMapObject(*place).size(), 6u);
  EXPECT_EQ(count("select count(*) from poi_image"), 36);
  // A larger number would mean that a list read midway held a photo twice or one that is not
  // liked.
  EXPECT_LE(mostLiked, 6u);
}

// A long Hub list of photos of one place is stored whole, once each, also
// when it comes again.
TEST_F(HubPhotoGettersTest, APhotoWithAnOddIdIsLeftOut) {
  ASSERT_TRUE(
      run("insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, "
          "persistState, lastUpdated) values (11, 473, 0, 0, 1)"));
  auto place = std::make_shared<ORVPublicMapObject>();
  place->setLocalMapObjectId(11);
  place->setUniqueId(9001000000900100360);
  nlohmann::json photos = nlohmann::json::array();
  int n = 0;
  for (const nlohmann::json& odd : hubtest::oddHubIds()) {
    // Each entry gets its own name, so that the id is the one thing wrong with it.
    const std::string name = "odd-" + std::to_string(n++);
    photos.push_back({{"id", odd},
                      {"mapobjId", 473},
                      {"urlPreview", "https://img.example/p/" + name},
                      {"urlLarge", "https://img.example/l/" + name}});
  }
  // A sound entry after the odd ones shows that they are skipped one by one and do not end the
  // list.
  photos.push_back({{"id", 31},
                    {"mapobjId", 473},
                    {"urlPreview", "https://img.example/p/kept"},
                    {"urlLarge", "https://img.example/l/kept"}});
  const auto made = ORVHubImageController::createPOIImageFromResult(photos, place);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(text("select group_concat(poiimagehubid) from poi_image"), "31");
}

TEST_F(HubPhotoGettersTest, ALongPhotoListOfAPlaceIsStoredOnceEach) {
  ASSERT_TRUE(
      run("insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, "
          "persistState, lastUpdated) values (11, 473, 0, 0, 1)"));
  const auto index = ORVImageSingleton::sharedInstance();
  auto place = std::make_shared<ORVPublicMapObject>();
  place->setLocalMapObjectId(11);
  place->setUniqueId(9001000000900100360);
  constexpr int kPhotos = 200;
  nlohmann::json photos = nlohmann::json::array();
  // Ids 20000 to 20199 by 50 authors, four photos each: photo 57 comes from user 707.
  for (int i = 0; i < kPhotos; ++i) {
    const std::string name = "long-" + std::to_string(i);
    photos.push_back({{"id", 20000 + i},
                      {"mapobjId", 473},
                      {"userId", 700 + i % 50},
                      {"urlPreview", "https://img.example/p/" + name},
                      {"urlLarge", "https://img.example/l/" + name}});
  }
  {
    // One transaction for the list, not a commit per photo.
    hubtest::CommitCounter counter;
    EXPECT_EQ(ORVHubImageController::createPOIImageFromResult(photos, place).size(),
              static_cast<std::size_t>(kPhotos));
    // The counter lives in this block, so the second pass is not measured. At most 2 commits for
    // 200 photos leaves no room for one per photo.
    EXPECT_LE(counter.commits(), 2);
  }
  // The same list again changes the photos it has, adding none.
  EXPECT_EQ(ORVHubImageController::createPOIImageFromResult(photos, place).size(),
            static_cast<std::size_t>(kPhotos));
  // Rows against distinct Hub ids: equal numbers mean that no photo has a second row.
  EXPECT_EQ(text("select count(*) || '/' || count(distinct poiimagehubid) from poi_image"),
            "200/200");
  // The index was not reloaded, so the merge itself put the photos in.
  EXPECT_EQ(index->imagesForMapObject(*place).size(), static_cast<std::size_t>(kPhotos));
}

}  // namespace
