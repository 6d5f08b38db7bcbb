// Place photos: a new own photo stored as its large JPEG (with its metadata)
// and its preview, recorded for the sync; the photo rows the sync sends; the
// uploads, likes, deletions and abuse reports against the Hub, whose
// failures change nothing; the photos of a place from the index and the Hub.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubFacadeFakes.h"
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
#include "support/TempDir.h"

namespace {

using hubtest::NotificationCounter;

// Counts the syncs asked for.
class PushCountingThread : public ORVHubSyncThread {
 public:
  std::int32_t syncInterval() override { return 18000; }
  // Does nothing and is not counted, so an ordinary sync request leaves no trace in these tests;
  // the two pushes below are what they measure.
  void manualAsyncWithHub() override {}
  void forcedAsyncPushToHub() override { ++asyncPushes; }
  // Reports success without sending anything. A photo stored in a test therefore stays in its
  // waiting state until the test itself calls the upload.
  bool forcePushToHub() override {
    ++pushes;
    return true;
  }
  // Atomic because a push may be asked for from a background queue while the test thread owns and
  // reads the counters.
  std::atomic<int> asyncPushes = 0;
  std::atomic<int> pushes = 0;
};

// Records the places handed to the place cache.
class RecordingPlaceCache : public ORVUserPlaceCaches {
 public:
  // The lookups of this cache answer with nothing, so whatever a test sees of a place comes from
  // the database rows and not from here.
  std::shared_ptr<ORVMapObject> getMapObject(std::int64_t) override { return nullptr; }
  ORVPlaceList allMapObjectForMap(const ORVMap&) override { return {}; }
  ORVPlaceList filterMapObjectsPredicateUsers(const ORVMap*, const Predicate&,
                                              ORVHubUserList&) override {
    return {};
  }
  std::optional<std::vector<std::int64_t>> getListMapObjectForListId(std::int64_t) override {
    return std::nullopt;
  }
  std::optional<std::vector<std::int64_t>> getAllListMapObjects() override { return std::nullopt; }
  void handleMapObject(const std::shared_ptr<ORVMapObject>& place) override {
    // A place handed over before it has its local id is recorded as -1, which makes a comparison
    // with the row's id fail visibly.
    handled.push_back(place->localMapObjectId().value_or(-1));
  }
  std::shared_ptr<ORVPlaceAttributesRecord> getMapAttributes(const ORVMapObject&) override {
    return nullptr;
  }
  // Has no lock: read it after store(), which drains the background queues before it returns.
  std::vector<std::int64_t> handled;
};

// A picture whose colour depends on the column: `colour(x)` as 0xRRGGBB.
gfx::Image picture(int width, int height, const std::function<std::uint32_t(int)>& colour) {
  // Four bytes per pixel. Widening the first factor makes the whole product a size_t; 4000 x 3000
  // needs 48,000,000 bytes.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = colour(x);
      // Rows lie one after another without padding, which is why the stride given below is width *
      // 4. In a picture 1000 wide, pixel (2, 1) starts at byte (1000 + 2) * 4 = 4008.
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(c >> 16);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c);
      // Fully opaque, so scaling and encoding have no transparency to blend into the colour.
      p[3] = 255;
    }
  }
  return gfx::Image::fromPixels(width, height, width * 4, gfx::PixelLayout::RGBA, pixels.data());
}

// Each channel is fully on or off. By the measure of colourAt, any two of these four colours are 2
// * 255 * 255 = 130050 apart, which leaves much room for JPEG errors.
constexpr std::uint32_t kRed = 0xff0000;
constexpr std::uint32_t kGreen = 0x00ff00;
constexpr std::uint32_t kBlue = 0x0000ff;
constexpr std::uint32_t kWhite = 0xffffff;

// The named colour nearest to the pixel (JPEG at quality 0.35 is not exact).
std::string colourAt(const gfx::Image& image, int x, int y) {
  const auto p = image.pixel(x, y);
  const std::pair<const char*, std::uint32_t> named[] = {
      {"red", kRed}, {"green", kGreen}, {"blue", kBlue}, {"white", kWhite}};
  const char* best = "";
  // Larger than any possible distance (3 * 255 * 255 = 195075), so the first colour is always
  // taken and the result is never the empty string.
  int bestDistance = 1 << 30;
  for (const auto& [name, c] : named) {
    const int dr = p.r - static_cast<int>((c >> 16) & 0xff);
    const int dg = p.g - static_cast<int>((c >> 8) & 0xff);
    const int db = p.b - static_cast<int>(c & 0xff);
    const int distance = dr * dr + dg * dg + db * db;
    // The comparison is strict, so on a tie the earlier name wins: black is 65025 from red, green
    // and blue alike and is called red. The result says which name is nearest, not that it is
    // near.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = name;
    }
  }
  return best;
}

// A street scene of 4000 x 3000 as a camera takes it: sky, a house front
// with windows, a red awning at the left, a yellow sun at the top right.
gfx::Image cameraScene() {
  constexpr int width = 4000;
  constexpr int height = 3000;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      // The sky brightens downwards. Even in the last row, 2999, red is 189 and green 224, so the
      // casts to a byte below lose nothing.
      int r = 90 + y / 30, g = 150 + y / 40, b = 235;  // sky
      const int sx = x - 3300, sy = y - 500;
      // A disc of radius 260 round (3300, 500), tested with squares to avoid a root. It ends above
      // row 1100, where the house front begins, so the two never meet.
      if (sx * sx + sy * sy < 260 * 260) r = 250, g = 220, b = 40;
      if (y > 1100) {
        r = 225, g = 205, b = 170;  // house front
        // Windows repeat every 500 columns and 600 rows. The first row of them fills rows 1401 to
        // 1699, since 1401 % 600 is 201 and 1699 % 600 is 499.
        if ((x % 500) > 150 && (x % 500) < 350 && (y % 600) > 200 && (y % 600) < 500) {
          r = 60, g = 80, b = 110;  // windows
        }
        // Painted after the windows, so it covers the part of the first window that lies in rows
        // 1401 to 1499 and the awning is one plain red area.
        if (x < 400 && y < 1500) r = 200, g = 30, b = 30;  // awning
      }
      // Comes last on purpose: it overwrites the house front and the lower part of the third row
      // of windows, which would otherwise reach row 2899.
      if (y > 2700) r = g = b = 110;  // street
      p[0] = static_cast<std::uint8_t>(r);
      p[1] = static_cast<std::uint8_t>(g);
      p[2] = static_cast<std::uint8_t>(b);
      p[3] = 255;
    }
  }
  return gfx::Image::fromPixels(width, height, width * 4, gfx::PixelLayout::RGBA, pixels.data());
}

// The camera's metadata: a position and the TIFF dictionary.
nlohmann::json cameraMetadata() {
  // The coordinates are unsigned and the Ref letters carry the direction: 8.6111 with W lies west
  // of Greenwich. Losing LongitudeRef would move the photo to the east.
  return {{"{GPS}",
           {{"Latitude", 41.1413},
            {"LatitudeRef", "N"},
            {"Longitude", 8.6111},
            {"LongitudeRef", "W"},
            {"Altitude", 79.0}}},
          {"{TIFF}", {{"Orientation", 1}}}};
}

// Puts a counting sync thread and a recording place cache in the place of the real ones, so that
// storing a photo sends nothing by itself. The tests follow poi_image_persistState: 0 is nothing
// to send, 1 waits for the upload, 2 is deleted by the user and 3 is a changed like.
class HubPhotosTest : public hubtest::FacadeTest {
 protected:
  void SetUp() override {
    // Must come first: the facade asked for its active user at the end of this method is set up by
    // the base.
    FacadeTest::SetUp();
    thread_ = std::make_shared<PushCountingThread>();
    ORVHubSyncPolicyController::setSyncThread(thread_);
    cache_ = std::make_shared<RecordingPlaceCache>();
    ORVPlaceServices::setUserPlaceCaches(cache_);
    self_ = facade()->activeUser()->id().value_or(0);
  }
  void TearDown() override {
    // Work still queued may ask for a push or touch the facade, so it has to finish before the
    // sync thread is taken away and the base is torn down.
    base::drainGlobalQueues();
    ORVHubSyncPolicyController::setSyncThread(nullptr);
    FacadeTest::TearDown();
  }
  // The Palácio da Bolsa of the Porto map.
  static std::shared_ptr<ORVPublicMapObject> bolsa() {
    auto place = std::make_shared<ORVPublicMapObject>();
    // The place gets its Orvane id and unique id but no local id, so storing a photo for it has to
    // find or create its row in MapObject.
    place->setOrvaneId(900100360);
    place->setUniqueId(9001000000900100360);
    place->setName(std::string("Palácio da Bolsa"));
    place->setLatLon(ORVCLLatLon{41.1413, -8.6155});
    return place;
  }
  // Stores the picture for the Bolsa and waits for the background work; the
  // file name, or "" when nothing was stored.
  std::string store(const gfx::Image& image, const std::optional<nlohmann::json>& metadata) {
    const bool stored = ORVHubObjectController::storePOIImage(bolsa(), image, metadata);
    // Drained before the result is looked at, so the background work is over whether or not the
    // photo was stored.
    base::drainGlobalQueues();
    if (!stored) return "";
    // The highest id is the photo just stored, so the helper also works in tests that store
    // several.
    return text("select poifilename from poi_image order by poiimageid desc limit 1");
  }
  static std::string file(const char* kind, const std::string& name) {
    // The path is root/kind/name, where kind is the folder "large" or "preview".
    return base::files::join(base::files::join(ORVHubPOIImage::getRootImagePath(), kind), name);
  }
  static std::string bytes(const std::string& path) {
    // A file that cannot be read gives "", so a missing file and an empty one look the same to the
    // caller.
    return base::files::readFile(path).value_or("");
  }
  // "hub id:state" of every photo row, by file name.
  std::string photoRows() {
    // Without ifnull a missing Hub id would make the whole joined text NULL, and group_concat
    // would silently skip that row. The inner query fixes the order by file name, as in
    // "liked.jpg:901:3 own-deleted.jpg:902:2".
    return text(
        "select group_concat(poifilename || ':' || ifnull(poiimagehubid, '-') || ':' || "
        "poi_image_persistState, ' ') from (select * from poi_image order by poifilename)");
  }
  // A photo row: its file name, Hub id, state, author and the place's local id.
  void seedPhoto(const std::string& name, std::optional<std::int64_t> hubId, int state,
                 std::int64_t author, std::int64_t localPlace, int likes = 0) {
    // The name goes into the SQL text as it is, so it must not contain a single quote. The photo
    // is always marked as liked by the user; a test that needs it otherwise updates the row
    // afterwards.
    ASSERT_TRUE(
        run("insert into poi_image (poifilename, poiimagehubid, poi_image_persistState, "
            "poiUserId, poilocalmapobjid, poinumberofLikes, poilikedbymyself) values ('" +
            name + "', " + (hubId ? std::to_string(*hubId) : "NULL") + ", " +
            std::to_string(state) + ", " + std::to_string(author) + ", " +
            std::to_string(localPlace) + ", " + std::to_string(likes) + ", 1)"));
  }
  void seedPlace(std::int64_t localId, std::optional<std::int64_t> hubId) {
    // Sets neither Orvane id nor unique id, so a seeded place can be found by its local id or its
    // Hub id but not by the ids that bolsa() carries.
    ASSERT_TRUE(run(
        "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, "
        "persistState, lastUpdated) values (" +
        std::to_string(localId) + ", " + (hubId ? std::to_string(*hubId) : "NULL") + ", 0, 0, 1)"));
  }

  // Shared with the policy controller, so the test can read the counters of the very object the
  // code under test calls.
  std::shared_ptr<PushCountingThread> thread_;
  std::shared_ptr<RecordingPlaceCache> cache_;
  // The active user's id, written as the author of seeded photos that count as the user's own. It
  // is 0 if that user has no id.
  std::int64_t self_ = 0;
};

TEST_F(HubPhotosTest, StoresTheLargeCopyWithItsMetadataAndAPreviewOfTheCentre) {
  // Left bands of known colours show where the preview was cut.
  struct Case {
    const char* name;
    int width, height;
    std::function<std::uint32_t(int)> colour;
    int largeWidth, largeHeight;
    // Colours of the preview's middle row at these columns.
    std::vector<std::pair<int, const char*>> previewColours;
  };
  // In the first case the red band ends at preview column 64 (400 * 640 / 4000), so columns 60 and
  // 70 lie on either side of it. Samples keep some distance from the edges because scaling and
  // JPEG blur them.
  const std::vector<Case> cases = {
      // Scaled to 2592 x 1944; the preview is that image scaled to exactly
      // 640 x 480: the left tenth (red) stays, nothing is cut.
      {"4000 x 3000",
       4000,
       3000,
       [](int x) { return x < 400 ? kRed : kGreen; },
       2592,
       1944,
       {{2, "red"}, {60, "red"}, {70, "green"}, {637, "green"}}},
      // Kept at its size; the preview is 960 x 480 cut at x 160: the red
      // columns before x 166 are gone, the white ones up to 187 start it, the
      // blue ones from 820 (787 scaled) end it.
      {"1000 x 500",
       1000,
       500,
       [](int x) {
         // Scaled by 0.96 and cut at 160, white ends near preview column 13 (180 * 0.96 - 160) and
         // blue starts near 627 (820 * 0.96 - 160). Red ends at 153.6 and so falls wholly before
         // the cut; any red at column 0 would mean the cut is too far left.
         return x < 160 ? kRed : x < 180 ? kWhite : x < 820 ? kGreen : kBlue;
       },
       1000,
       500,
       {{0, "white"}, {5, "white"}, {30, "green"}, {620, "green"}, {633, "blue"}, {639, "blue"}}},
      // A portrait larger than 2592 keeps its proportions; the preview is the
      // middle of its width scaled to 640.
      {"2000 x 4000",
       2000,
       4000,
       [](int x) { return x < 1000 ? kRed : kBlue; },
       1296,
       2592,
       {{300, "red"}, {340, "blue"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = store(picture(c.width, c.height, c.colour), cameraMetadata());
    ASSERT_FALSE(name.empty());
    const auto properties = gfx::readJpegProperties(bytes(file("large", name)));
    ASSERT_TRUE(properties);
    EXPECT_EQ((*properties)["PixelWidth"], c.largeWidth);
    EXPECT_EQ((*properties)["PixelHeight"], c.largeHeight);
    // The camera's metadata stays; the picture's orientation and size are set.
    EXPECT_EQ((*properties)["Orientation"], 1);
    // The tolerance is needed because EXIF keeps coordinates as fractions, so the number read back
    // need not be exactly the one written.
    EXPECT_NEAR((*properties)["{GPS}"]["Latitude"].get<double>(), 41.1413, 1e-4);
    EXPECT_EQ((*properties)["{GPS}"]["LongitudeRef"], "W");
    // cameraMetadata() gives no resolution, so these two values can only have been added while
    // storing; they equal the size of the large copy, not that of the source.
    EXPECT_EQ((*properties)["{TIFF}"]["XResolution"], c.largeWidth);
    EXPECT_EQ((*properties)["{TIFF}"]["YResolution"], c.largeHeight);

    const auto preview = gfx::decodeJpeg(bytes(file("preview", name)));
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.width(), 640);
    EXPECT_EQ(preview.height(), 480);
    for (const auto& [x, colour] : c.previewColours) {
      // The pictures vary by column only, so the middle row stands for them all.
      EXPECT_EQ(colourAt(preview, x, 240), colour) << "preview column " << x;
    }
    // The preview must not carry the position, although the same call keeps it in the large copy.
    EXPECT_EQ(gfx::readJpegProperties(bytes(file("preview", name)))->count("{GPS}"), 0u);
  }
}

TEST_F(HubPhotosTest, ACameraPictureIsKeptAsLargeCopyAndPreview) {
  // The camera's JPEG and the two copies kept are left in test-output/hub
  // to be looked at (orvane-hub photo takes the camera's file too).
  const auto camera = gfx::encodeJpeg(cameraScene(), [] {
    // The quality travels inside the properties here, next to the position. At 0.9 it is well
    // above the 0.35 of the kept copy, which the size comparison below relies on.
    auto properties = cameraMetadata();
    properties["LossyCompressionQuality"] = 0.9;
    return properties;
  }());
  ASSERT_TRUE(camera);
  const std::string output = orvtest::outputDirectory("hub");
  ASSERT_TRUE(base::files::writeFileAtomically(
      base::files::join(output, "photo-camera-4000x3000.jpg"), *camera));
  // Picture and metadata are both read back from the JPEG bytes, so this test covers the way
  // through a real file, where the others pass a picture built in memory.
  const std::string name = store(gfx::decodeJpeg(*camera), gfx::readJpegProperties(*camera));
  ASSERT_FALSE(name.empty());
  const std::string large = bytes(file("large", name));
  const std::string preview = bytes(file("preview", name));
  ASSERT_TRUE(base::files::writeFileAtomically(
      base::files::join(output, "photo-large-2592x1944.jpg"), large));
  ASSERT_TRUE(base::files::writeFileAtomically(
      base::files::join(output, "photo-preview-640x480.jpg"), preview));
  const auto properties = gfx::readJpegProperties(large);
  EXPECT_EQ((*properties)["PixelWidth"], 2592);
  EXPECT_EQ((*properties)["PixelHeight"], 1944);
  EXPECT_EQ((*properties)["{GPS}"]["LatitudeRef"], "N");
  // The large copy has 42 percent of the camera's pixels (2592 * 1944 of 4000 * 3000) and a lower
  // quality on top, so less than half the bytes is a mild limit.
  EXPECT_LT(large.size(), camera->size() / 2) << "quality 0.35";
  // The awning (left tenth, rows 1100 to 1500 of 3000) is in the preview.
  const auto shown = gfx::decodeJpeg(preview);
  // The preview is scaled by 0.16, so (20, 230) shows about (125, 1437) of the scene, inside the
  // awning. Its colour 200, 30, 30 is 4825 from red and 91525 from green or blue.
  EXPECT_EQ(colourAt(shown, 20, 230), "red");
}

TEST_F(HubPhotosTest, APictureTakenSidewaysIsStoredUpright) {
  // Stored landscape with EXIF orientation 6 (shown turned right): the
  // upright picture is 3000 x 4000, kept as 1944 x 2592.
  const auto sideways = picture(4000, 3000, [](int x) {
                          return x < 2000 ? kRed : kBlue;
                        }).withScaleAndOrientation(1, gfx::orientationFromExif(6));
  // The metadata says orientation 1 while the picture itself says 6. The picture's own orientation
  // has to decide, or the photo would be stored lying on its side.
  const std::string name = store(sideways, cameraMetadata());
  ASSERT_FALSE(name.empty());
  const auto properties = gfx::readJpegProperties(bytes(file("large", name)));
  EXPECT_EQ((*properties)["PixelWidth"], 1944);
  EXPECT_EQ((*properties)["PixelHeight"], 2592);
  // The pixels have been turned already, so a remaining 6 would make viewers turn them a second
  // time.
  EXPECT_EQ((*properties)["Orientation"], 1);
  const auto large = gfx::decodeJpeg(bytes(file("large", name)));
  // Turned right: the stored left half (red) is now the top.
  EXPECT_EQ(colourAt(large, 970, 100), "red");
  // The two halves meet at row 1296. A turn the wrong way would swap the colours of rows 100 and
  // 2500, and no turn at all would give both rows the same colour.
  EXPECT_EQ(colourAt(large, 970, 2500), "blue");
}

TEST_F(HubPhotosTest, WithoutMetadataTheLargeCopyHasNoPropertiesButTheSameQuality) {
  const auto image = picture(1000, 500, [](int x) { return x < 500 ? kRed : kGreen; });
  // The same picture is stored twice with the metadata as the one difference, so the previews can
  // be compared byte for byte at the end.
  const std::string with = store(image, cameraMetadata());
  const std::string without = store(image, std::nullopt);
  ASSERT_FALSE(without.empty());
  const std::string large = bytes(file("large", without));
  // Exact equality can be asked for because 1000 x 500 is not scaled: encoding the source directly
  // must give the very bytes that were stored.
  EXPECT_EQ(large, gfx::encodeJpeg(image, 0.35).value_or(""))
      << "quality 0.35 also without metadata";
  const auto properties = gfx::readJpegProperties(large);
  EXPECT_EQ(properties->count("Orientation"), 0u);
  EXPECT_EQ(properties->count("{GPS}"), 0u);
  EXPECT_EQ(bytes(file("preview", without)), bytes(file("preview", with)));
}

TEST_F(HubPhotosTest, AStoredPhotoIsRecordedForTheSyncAndAnnounced) {
  // Has to exist before store() runs, or the notification sent during it would not be counted.
  NotificationCounter saved({"mapObjectImageSaveFinished"});
  const std::string name = store(picture(800, 600, [](int) { return kGreen; }), std::nullopt);
  // 36 characters of an upper-case UUID with its hyphens and 4 of ".jpg" make 40. The loop below
  // rejects lower-case hex digits.
  ASSERT_EQ(name.size(), 40u);
  EXPECT_EQ(name.substr(36), ".jpg");
  for (const char c : name.substr(0, 36)) {
    EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') << name;
  }
  // The place got its cache row, the photo points at it, by the active user.
  const auto placeId = count("select Local_MapObj_ID from MapObject where Orvane_ID=900100360");
  // No place was seeded, so a row found here was created by storing the photo.
  ASSERT_GT(placeId, 0);
  EXPECT_EQ(
      text("select poilocalmapobjid || '/' || poiUserId || '/' || poi_image_persistState || "
           "'/' || poiimageuniqueid || '/' || poiimageorvaneid from poi_image"),
      std::to_string(placeId) + "/" + std::to_string(self_) + "/1/9001000000900100360/900100360");
  EXPECT_GT(count("select poicreationdate from poi_image"), 0);
  // Handed over exactly once and with its local id already set; otherwise the list would hold -1
  // or a second entry.
  EXPECT_EQ(cache_->handled, std::vector<std::int64_t>{placeId});
  EXPECT_TRUE(ORVImageSingleton::sharedInstance()->existImage(name));
  EXPECT_EQ(saved.count("mapObjectImageSaveFinished"), 1);
  // Storing uses the push that returns a result, not the asynchronous one. The counting thread
  // sends nothing, which is why the row above is still in state 1.
  EXPECT_EQ(thread_->pushes, 1);
}

TEST_F(HubPhotosTest, NothingIsKeptWhenThePhotoCannotBeStored) {
  NotificationCounter saved({"mapObjectImageSaveFinished"});
  EXPECT_EQ(store(gfx::Image(), cameraMetadata()), "") << "no image";
  // The large folder cannot be made: a file stands in its place.
  ASSERT_TRUE(base::files::createDirectories(ORVHubPOIImage::getRootImagePath()));
  // The root folder has to exist before this, since the file that blocks the large folder is
  // written into it.
  ASSERT_TRUE(base::files::writeFileAtomically(ORVHubPOIImage::getLargeImagePath(), "x"));
  EXPECT_EQ(store(picture(100, 100, [](int) { return kRed; }), cameraMetadata()), "");
  EXPECT_EQ(count("select count(*) from poi_image"), 0);
  // The preview folder was not even made, so the large copy has to succeed before any work on the
  // preview begins.
  EXPECT_FALSE(base::files::exists(ORVHubPOIImage::getPreviewImagePath()));
  EXPECT_EQ(saved.count("mapObjectImageSaveFinished"), 0);
  EXPECT_EQ(thread_->pushes, 0);
}

TEST_F(HubPhotosTest, TheSyncListsNewChangedAndOwnDeletedPhotos) {
  ASSERT_TRUE(
      run("insert into User (user_id, user_hub_id, u_name, self, temporary, lastUpdated) "
          "values (7, 501, 'Rui', 0, 0, 1)"));
  seedPlace(11, 473);
  seedPlace(12, std::nullopt);
  seedPhoto("new.jpg", std::nullopt, 1, self_, 11);
  // Place 99 has no row, and in the next line author 42 has none either; neither photo may be
  // offered for upload.
  seedPhoto("new-unknown-place.jpg", std::nullopt, 1, self_, 99);
  seedPhoto("new-unknown-author.jpg", std::nullopt, 1, 42, 11);
  // In state 1 like a new photo but already with a Hub id, so it must not be uploaded a second
  // time.
  seedPhoto("uploaded.jpg", 900, 1, self_, 11);
  // A like on another user's photo is still sent, and the missing Hub id of place 12 does not hold
  // it back: the photo is named by its own Hub id.
  seedPhoto("liked.jpg", 901, 3, 7, 12);
  seedPhoto("own-deleted.jpg", 902, 2, self_, 11);
  // Differs from the photo above in its author. A deletion goes to the Hub for the user's own
  // photos only.
  seedPhoto("ruis-deleted.jpg", 903, 2, 7, 11);
  const auto names = [](const std::optional<ORVHubObjectController::Photos>& photos) {
    std::string joined;
    for (const auto& photo : photos.value_or(ORVHubObjectController::Photos{})) {
      const auto v = photo->values();
      // The place's Hub id is appended when it is there, so "new.jpg@473" also proves that the row
      // was joined with its place. An empty optional gives "" like an empty list.
      joined += (joined.empty() ? "" : " ") + v.fileName.value_or("") +
                (v.hubMapObjectID ? "@" + std::to_string(*v.hubMapObjectID) : "");
    }
    return joined;
  };
  EXPECT_EQ(names(ORVHubObjectController::getAllPOIImagesForUpload()), "new.jpg@473");
  EXPECT_EQ(names(ORVHubObjectController::getChangedImages()), "liked.jpg");
  EXPECT_EQ(names(ORVHubObjectController::getAllDeletedPOIImages()), "own-deleted.jpg");
  ASSERT_TRUE(run("delete from poi_image"));
  // Callers get an empty optional and not an empty list, so they must test it before reading it.
  EXPECT_FALSE(ORVHubObjectController::getChangedImages()) << "no rows: nothing";
}

TEST_F(HubPhotosTest, AnUploadSendsTheLargeJpegAndFailuresKeepThePhotoWaiting) {
  const std::string name = store(picture(1000, 500, [](int) { return kBlue; }), cameraMetadata());
  ASSERT_FALSE(name.empty());
  // The upload names the place by this Hub id, seen as hid=473 in the query below. One place
  // exists, so no condition is needed.
  ASSERT_TRUE(run("update MapObject set Hub_MapObj_ID=473"));
  const std::string row = R"({"call": "POST user/upload/poiImage", )";
  // The peer's replies are used up in order, one for each upload: a server error, a body that is
  // no JSON, a reply with a drop, a refusal by the Hub and at last an acceptance.
  startPeer("[" + row + R"("status": 500, "body": "<html>"},)" + row + R"("body": "not json"},)" +
            row + R"("envelope": {"success": true}, "drop": 3},)" + row +
            R"("envelope": {"success": false, "errorMessage": "no", "errorCode": 6}},)" + row +
            R"("envelope": {"success": true, "return": {"imageId": 880, "timestamp": 1700000000,
               "urlPreview": "https://img.example/p/)" +
            name + R"(", "urlLarge": "https://img.example/l/)" + name + R"("}}}])");
  for (int attempt = 0; attempt < 4; ++attempt) {
    const auto photos = ORVHubObjectController::getAllPOIImagesForUpload();
    ASSERT_TRUE(photos);
    EXPECT_FALSE(ORVHubImageController::uploadImages(*photos).success()) << attempt;
    // Without a Hub id and still in state 1, the photo is listed again on the next pass, which is
    // how a later sync repeats the upload.
    EXPECT_EQ(photoRows(), name + ":-:1") << attempt;
  }
  EXPECT_TRUE(
      ORVHubImageController::uploadImages(*ORVHubObjectController::getAllPOIImagesForUpload())
          .success());
  EXPECT_EQ(photoRows(), name + ":880:0");
  EXPECT_EQ(text("select poiPreviewURL || ' ' || poihubcreatedOn from poi_image"),
            "https://img.example/p/" + name + " 1700000000");
  EXPECT_FALSE(ORVHubObjectController::getAllPOIImagesForUpload()) << "nothing left to upload";

  const auto requests = peer_->requests();
  // Four failures and one success make five: an upload sends one request and does not repeat it by
  // itself.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[4].header("content-type").value_or(""), "image/jpeg");
  // The Hub's copy is the large JPEG without its location; the user's own
  // copy keeps it.
  const std::string local = bytes(file("large", name));
  ASSERT_TRUE(gfx::readJpegProperties(local)->contains("{GPS}"));
  const auto sent = gfx::readJpegProperties(requests[4].body);
  ASSERT_TRUE(sent);
  EXPECT_FALSE(sent->contains("{GPS}"));
  EXPECT_EQ((*sent)["PixelWidth"], 1000);
  // FF DA marks the start of the scan data in a JPEG. Headers before it differ because the
  // position is gone; equal bytes from there on show that the picture was not encoded again.
  EXPECT_EQ(requests[4].body.substr(requests[4].body.find("\xFF\xDA")),
            local.substr(local.find("\xFF\xDA")))
      << "the picture itself is sent as stored";
  EXPECT_NE(requests[4].query.find("&hid=473&f=" + name), std::string::npos) << requests[4].query;
  // gtest evaluates the streamed message only when the check fails, so front() is never called on
  // an empty list.
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(HubPhotosTest, AnUploadAnsweredAfterTheUserDeletedThePhotoKeepsItDeleted) {
  const std::string name = store(picture(600, 600, [](int) { return kBlue; }), std::nullopt);
  ASSERT_TRUE(run("update MapObject set Hub_MapObj_ID=473"));
  const auto photos = ORVHubObjectController::getAllPOIImagesForUpload();
  ASSERT_TRUE(photos);
  // The list is taken before the deletion, so the upload below works with a photo that was still
  // waiting when it was read, as if the user had deleted it during the transfer.
  ORVHubObjectController::deleteImage(photos->front());
  startPeer(R"([{"call": "POST user/upload/poiImage",
    "envelope": {"success": true, "return": {"imageId": 881, "urlPreview": "p", "urlLarge": "l"}}}])");
  EXPECT_TRUE(ORVHubImageController::uploadImages(*photos).success());
  // If the answer set the state to 0 as it does for other uploads, the deletion would be forgotten
  // and the photo would stay on the Hub.
  EXPECT_EQ(photoRows(), name + ":881:2") << "deleted, with the Hub id the deletion needs";
}

TEST_F(HubPhotosTest, DeletionsLikesAndAbuseReportsChangeNothingUntilTheHubAccepts) {
  seedPlace(11, 473);
  seedPhoto("never-uploaded.jpg", std::nullopt, 2, self_, 11);
  seedPhoto("own-deleted.jpg", 902, 2, self_, 11);
  // Starts with 4 likes, so the 9 from the Hub's answer can be told from the old value.
  seedPhoto("liked.jpg", 901, 3, self_, 11, 4);
  ASSERT_TRUE(base::files::createDirectories(ORVHubPOIImage::getLargeImagePath()));
  ASSERT_TRUE(base::files::writeFileAtomically(file("large", "own-deleted.jpg"), "jpeg"));
  // The rows were inserted by SQL behind the index's back, so it has to read them before it knows
  // these photos.
  ORVImageSingleton::sharedInstance()->reLoadImages();
  ORVHubPOIImage reported;
  reported.change([](ORVHubPOIImageValues& v) { v.hubImageID = 777; });
  ORVHubObjectController::reportAbuseImage(reported);
  ORVHubObjectController::reportAbuseImage(reported);
  EXPECT_EQ(count("select count(*) from ReportAbuseImage"), 1) << "one report per photo";

  // The photo without a Hub id is deleted on the Hub by its file name first
  // (its upload may have reached the Hub); then each call fails once in each
  // way, then is accepted.
  std::string table = R"([{"call": "POST user/delete/poiImage/0", "envelope": {"success": true}},)";
  // The faults form the outer loop because steps() makes its three calls in turn: one pass meets
  // the same fault in each of them. With the first deletion and the accepted calls the table has 1
  // + 9 + 3 = 13 rows.
  for (const char* fault : {R"("status": 500, "body": "<html>"})", R"("body": "{\"succ"})",
                            R"("envelope": {"success": true}, "drop": 2})"}) {
    for (const char* call : {"POST user/delete/poiImage/902", "POST poiImage/901/like",
                             "POST user/reportAbuse/poiImage/777"}) {
      table += std::string(R"({"call": ")") + call + R"(", )" + fault + ",";
    }
  }
  table += R"({"call": "POST user/delete/poiImage/902", "envelope": {"success": true}},
    {"call": "POST poiImage/901/like", "expect": {"body": {"like": true}},
     "envelope": {"success": true, "return": {"likesCount": 9}}},
    {"call": "POST user/reportAbuse/poiImage/777", "envelope": {"success": true}}])";
  startPeer(table);
  // The order of the three calls must match the table. Both lists are read without a check, so
  // this may run only while a deleted and a liked photo are left, which holds up to the fourth and
  // last pass. The result has one digit for each call, such as "111".
  const auto steps = [] {
    const bool deleted =
        ORVHubImageController::deleteImages(*ORVHubObjectController::getAllDeletedPOIImages())
            .success();
    const bool liked =
        ORVHubImageController::likesForPhotos(*ORVHubObjectController::getChangedImages())
            .success();
    const bool reported = ORVHubObjectController::sendPhotoAbuseReports();
    return std::to_string(deleted) + std::to_string(liked) + std::to_string(reported);
  };
  // The photo without a Hub id is gone at once; the rest stays.
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    // The first pass fails as a whole although the deletion by file name was accepted: one failed
    // photo is enough for the list to count as failed.
    EXPECT_EQ(steps(), "000");
    EXPECT_EQ(photoRows(), "liked.jpg:901:3 own-deleted.jpg:902:2");
    // The file outlives each failed attempt; it goes together with its row once the Hub has
    // accepted the deletion.
    EXPECT_TRUE(base::files::exists(file("large", "own-deleted.jpg")));
    EXPECT_EQ(count("select count(*) from ReportAbuseImage"), 1);
  }
  EXPECT_EQ(steps(), "111");
  EXPECT_EQ(photoRows(), "liked.jpg:901:0");
  // The Hub's count replaces the local one instead of being added to it.
  EXPECT_EQ(count("select poinumberofLikes from poi_image"), 9);
  EXPECT_FALSE(base::files::exists(file("large", "own-deleted.jpg")));
  EXPECT_FALSE(ORVImageSingleton::sharedInstance()->imageWithFilename("own-deleted.jpg"));
  EXPECT_EQ(count("select count(*) from ReportAbuseImage"), 0);
  EXPECT_TRUE(ORVHubObjectController::sendPhotoAbuseReports()) << "nothing left: no request";
  // Shows that every scripted call was made; a step skipped without a request would leave its row
  // behind.
  EXPECT_EQ(peer_->rowsLeft(), 0u);
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(HubPhotosTest, LikingAndDeletingMarkThePhotoForThePush) {
  seedPlace(11, 473);
  seedPhoto("a.jpg", 901, 0, 7, 11, 4);
  // seedPhoto marks the photo as liked, so the mark is cleared first, and before the index reads
  // the row, or the like below would change nothing new.
  ASSERT_TRUE(run("update poi_image set poilikedbymyself=0"));
  ORVImageSingleton::sharedInstance()->reLoadImages();
  auto photo = ORVImageSingleton::sharedInstance()->imageWithFilename("a.jpg");
  ASSERT_TRUE(photo);
  ORVHubObjectController::likePOIImage(photo);
  EXPECT_EQ(text("select poinumberofLikes || '/' || poilikedbymyself || '/' || "
                 "poi_image_persistState from poi_image"),
            "5/1/3");
  ORVHubObjectController::deleteImage(photo);
  // The deletion replaces the pending like: state 3 becomes 2, and the row stays until the Hub
  // knows of it.
  EXPECT_EQ(count("select poi_image_persistState from poi_image"), 2);
  EXPECT_FALSE(ORVImageSingleton::sharedInstance()->existImage("a.jpg"));
  // The deleted photo no longer counts as existing but can still be found by name, since the push
  // needs its data.
  EXPECT_TRUE(ORVImageSingleton::sharedInstance()->imageWithFilename("a.jpg"));
  // One for the like and one for the deletion, both asynchronous, unlike the push after storing a
  // photo.
  EXPECT_EQ(thread_->asyncPushes, 2);
}

TEST_F(HubPhotosTest, ThePhotosOfAPlaceComeFromTheIndexAndTheHub) {
  ASSERT_TRUE(
      run("insert into User (user_id, user_hub_id, u_name, self, temporary, lastUpdated) "
          "values (7, 501, 'Rui', 0, 0, 1)"));
  seedPlace(11, 473);
  seedPhoto("rui.jpg", 900, 0, 7, 11);
  seedPhoto("own-old.jpg", 901, 0, self_, 11);
  seedPhoto("own-new.jpg", 902, 0, self_, 11);
  seedPhoto("own-deleted.jpg", 903, 2, self_, 11);
  // The dates run against the order in which the rows were inserted, so the newest-first order
  // below cannot come from the ids.
  ASSERT_TRUE(run("update poi_image set poicreationdate=100 where poifilename='own-old.jpg'"));
  ASSERT_TRUE(run("update poi_image set poicreationdate=200 where poifilename='own-new.jpg'"));
  // Photos already on the Hub carry its preview URL.
  ASSERT_TRUE(run("update poi_image set poiPreviewURL='https://img.example/p/' || poifilename"));
  ORVImageSingleton::sharedInstance()->reLoadImages();
  NotificationCounter loading({"mapObjectImagesLoadingFinished", "mapObjectNoImagesAvailable"});
  startPeer(R"([
    {"call": "POST mapobj/0/images", "expect": {"body": {"hubId": 473}},
     "envelope": {"success": true, "return": {"users": [], "images": []}}},
    {"call": "POST mapobj/9001000000900100360/images", "expect": {"body": {"orvaneId": 900100360}},
     "envelope": {"success": true, "return": {
       "users": [{"id": 502, "name": "Eva"}],
       "images": [
         {"id": 904, "mapobjId": 473, "userId": 502, "likesCount": 3, "like": false,
          "urlPreview": "https://img.example/p/eva.jpg", "urlLarge": "https://img.example/l/eva.jpg",
          "createdOn": 1700000000, "isTopImage": true},
         {"id": 900, "likesCount": null, "like": true, "urlPreview": "https://img.example/p/rui.jpg",
          "urlLarge": "https://img.example/l/rui.jpg"},
         {"id": 903, "likesCount": 50, "urlPreview": "x", "urlLarge": "https://img.example/l/own-deleted.jpg"},
         {"id": 905, "urlPreview": "x", "urlLarge": "https://img.example/l/.."}]}}}
  ])");
  // Known photos of a place without unique id: finished at once, and the Hub
  // is asked all the same (it has none).
  auto place = std::make_shared<ORVPublicMapObject>();
  // With no unique id the request path carries 0 and the body names the place by its Hub id, as
  // the first row of the table expects.
  place->setLocalMapObjectId(11);
  place->setHubMapObjectId(473);
  const auto photos = ORVHubObjectController::getAllPOIImages(place);
  ASSERT_TRUE(photos);
  std::string order;
  for (const auto& photo : *photos) order += photo->fileName().value_or("") + " ";
  // The user's own photos come first, the newest before the older, then those of others. The photo
  // in state 2 is left out.
  EXPECT_EQ(order, "own-new.jpg own-old.jpg rui.jpg ");
  // Checked before waiting for the worker: photos already known are announced without the Hub's
  // answer.
  EXPECT_EQ(loading.count("mapObjectImagesLoadingFinished"), 1);
  // The Hub's answer is handled on the worker, so the notification it causes can be counted only
  // after this wait.
  facade()->waitForWorkerForTesting();
  EXPECT_EQ(loading.count("mapObjectNoImagesAvailable"), 1);

  // The Hub's list: a new photo stored by its place and author, the known
  // one keeping its larger count, the deleted one and the unsafe name left out.
  auto bolsa = HubPhotosTest::bolsa();
  EXPECT_FALSE(ORVHubObjectController::getAllPOIImages(bolsa)) << "nothing known by unique id";
  facade()->waitForWorkerForTesting();
  EXPECT_EQ(loading.count("mapObjectImagesLoadingFinished"), 2);
  // The place is 11 because the Hub's mapobjId 473 leads to that row, and the author is the local
  // id of the user row made for Hub user 502, not 502 itself.
  EXPECT_EQ(
      text("select poilocalmapobjid || '/' || poiUserId || '/' || poinumberofLikes || '/' || "
           "isTopImage || '/' || poi_image_persistState from poi_image where "
           "poifilename='eva.jpg'"),
      "11/" + std::to_string(count("select user_id from User where user_hub_id=502")) + "/3/1/0");
  // Eva is known only from this photo list, so her user row is marked as temporary.
  EXPECT_EQ(count("select temporary from User where user_hub_id=502"), 1);
  // The Hub sent null for the count, so the stored 0 stays as it was.
  EXPECT_EQ(text("select poinumberofLikes || '/' || poilikedbymyself from poi_image where "
                 "poifilename='rui.jpg'"),
            "0/1");
  // The Hub still lists this photo with 50 likes; taking them over would mean that a photo the
  // user deleted had been updated.
  EXPECT_EQ(count("select poinumberofLikes from poi_image where poifilename='own-deleted.jpg'"), 0);
  // The four seeded rows and eva.jpg. The file name is the last part of urlLarge, so the last
  // entry would be called "..", which joined to a folder names its parent.
  EXPECT_EQ(count("select count(*) from poi_image"), 5);
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

}  // namespace
