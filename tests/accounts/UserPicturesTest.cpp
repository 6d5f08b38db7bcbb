// Users' pictures: which picture a user shows (avatar, default, framed
// custom picture) at every screen scale, the download of a custom picture
// into the record, and the lists that fetch pictures only at rest.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/ORVHubUserImagedownload.h"
#include "accounts/ORVLazyUserImageLoadViewController.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/DownloadTask.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/testing/UITesting.h"
#include "support/PackageResources.h"
#include "support/RecordingPictureDownloads.h"
#include "support/TempDir.h"

namespace {

// A photo-like picture: a blue sky over a green field with a red sun, 300 x
// 200 pixels, so that fitting, rounding and framing show.
std::string picturesSamplePhoto(int width = 300, int height = 200) {
  // Everything is sized as a share of the width and height. At 300 x 200 the sky takes rows 0 to
  // 119, the field rows 120 to 199, and the sun is a 60-pixel circle with its box at (180, 30).
  auto context = gfx::BitmapContext::create(width, height, gfx::BitmapFormat::PremultipliedRGBA);
  context->setFillColor(gfx::Color::rgb255(90, 150, 230));
  context->fillRect({0, 0, double(width), height * 0.6});
  context->setFillColor(gfx::Color::rgb255(60, 160, 70));
  context->fillRect({0, height * 0.6, double(width), height * 0.4});
  context->setFillColor(gfx::Color::rgb255(230, 60, 40));
  context->fillEllipseInRect({width * 0.6, height * 0.15, width * 0.2, width * 0.2});
  return *gfx::encodePng(context->makeImage(1));
}

// A PNG whose header says `width` x `height`: the pixel limit refuses it
// before any decoding.
std::string picturesOversizedPng(std::uint32_t width, std::uint32_t height) {
  // A real 4 x 4 PNG is the base, so the signature, chunk order and image data are well formed and
  // only the declared size is out of proportion.
  std::string png = picturesSamplePhoto(4, 4);
  // PNG stores its numbers with the highest byte first, so the shift runs 24, 16, 8, 0: a width of
  // 7000 (0x1b58) is written as 00 00 1b 58.
  auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) png[at + i] = char((value >> (24 - 8 * i)) & 0xff);
  };
  // The header's data follows the 8-byte signature, the 4-byte length and the 4-byte type, which
  // puts the width at byte 16 and the height at byte 20.
  put(16, width);
  put(20, height);
  // The header chunk's CRC over its type and data (bytes 12 to 28).
  std::uint32_t crc = 0xffffffffu;
  // The loop covers 17 bytes, the 4 of the chunk type and the 13 of its data. The length before
  // them is not part of a PNG checksum.
  for (std::size_t i = 12; i < 29; ++i) {
    crc ^= static_cast<std::uint8_t>(png[i]);
    // One bit is handled per turn. The subtraction from 0 gives a mask of all ones when the low
    // bit is set and zero otherwise, so the polynomial is mixed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  // The inverted value is the finished CRC-32. With the old checksum left in place, a reader could
  // refuse the header for being damaged, and the tests would no longer show that the size is what
  // is refused.
  put(29, ~crc);
  return png;
}

// The pictures drawn here depend on state shared by the whole process: the main screen's scale and
// the image cache. SetUp notes the scale and chooses 2, useScale changes scale and cache together,
// and TearDown puts the scale back so that tests run later do not inherit it. A test that needs
// another scale should go through useScale and not set the screen directly.
class UserPicturesTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    orvtest::linkPackageImages(resourcesDirectory());
    // The scale must be read before useScale(2) below, or TearDown would restore the test's own
    // value.
    savedScale_ = ui::Screen::mainScreen().scale();
    useScale(2);
  }
  void TearDown() override {
    ui::Screen::mainScreen().setScale(savedScale_);
    ui::clearImageCache();
    HubTest::TearDown();
  }

  static void useScale(double scale) {
    ui::Screen::mainScreen().setScale(scale);
    // Named images are drawn for the current scale, so the cache is emptied with each change.
    // Otherwise an image looked up at the earlier scale could be handed out at the new one.
    ui::clearImageCache();
  }

  // A user met on the Hub, not stored.
  static std::shared_ptr<ORVHubUser> hubUser(std::optional<std::int64_t> avatar) {
    auto user = ORVHubUser::initFromHub();
    // The name and avatar are set while the user counts as persisted, and the flag is dropped only
    // afterwards, so the caller gets a user that is not persisted.
    user->setPersisted(true);
    user->setName("Ana Sousa");
    user->setStandardPicture(avatar);
    user->setPersisted(false);
    return user;
  }

  static void writeOutput(const ui::Image& image, const std::string& name) {
    // A failed ASSERT returns from this helper only. The test is marked as failed, but the code
    // after the call still runs.
    ASSERT_TRUE(gfx::writePngFile(image, orvtest::outputDirectory("accounts") + "/" + name));
  }

  static std::shared_ptr<ORVHubSyncPolicyController> policy() {
    return ORVHubSyncPolicyController::sharedInstance();
  }

  double savedScale_ = 2;
};

// Whether the pixel at a point of the image is close to `colour`.
bool picturesNear(const ui::Image& image, ui::Point point, gfx::Color colour) {
  // Points are turned into pixels by the image's own scale: {20, 10} at scale 2 reads pixel (40,
  // 20).
  const int x = int(point.x * image.scale()), y = int(point.y * image.scale());
  const auto p = image.pixel(x, y);
  // Each channel may differ by up to 40 of 255, which leaves room for resampling and blending but
  // still tells sky, field and rim apart.
  auto close = [](int a, double b) { return std::abs(a - int(b * 255)) <= 40; };
  // The alpha check comes first, so an empty or mostly transparent pixel does not match any
  // colour, however close its channels are.
  return p.a > 200 && close(p.r, colour.red) && close(p.g, colour.green) && close(p.b, colour.blue);
}

TEST_F(UserPicturesTest, ACustomPictureIsFittedRoundedAndFramedAtEveryScale) {
  const gfx::Color sky = gfx::Color::rgb255(90, 150, 230);
  const gfx::Color field = gfx::Color::rgb255(60, 160, 70);
  const auto user = hubUser(ORVHubUser::kCustomPicture);
  user->setPicture(picturesSamplePhoto());
  user->setPictureLarge(picturesSamplePhoto());
  // The two sizes double from scale 1 to 2 and then stay: at scale 3 they are still 74 and 132,
  // while the drawn squares go on growing to 120 and 207 pixels.
  const struct {
    double scale;
    ui::Size small, large;  // sizeSmall / sizeLarge
  } cases[] = {{1, {37, 37}, {66, 66}}, {2, {74, 74}, {132, 132}}, {3, {74, 74}, {132, 132}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    // The same user is drawn again in each round, so the scale has to change before the sizes and
    // images are asked for.
    useScale(c.scale);
    EXPECT_EQ(ORVHubUser::sizeSmall(), c.small);
    EXPECT_EQ(ORVHubUser::sizeLarge(), c.large);
    const ui::Image small = user->userImage();
    const ui::Image large = user->userImageLarge();
    ASSERT_TRUE(small);
    ASSERT_TRUE(large);
    const std::string at = "@" + std::to_string(int(c.scale)) + "x.png";
    writeOutput(small, "custom_small" + at);
    writeOutput(large, "custom_large" + at);
    // The frame's square in points, filled to the screen's pixels.
    EXPECT_EQ(small.scale(), c.scale);
    // The size in points is the same at every scale and only the pixel count grows, so a layout
    // built on 40 and 69 points holds on all screens.
    EXPECT_EQ(small.size(), (ui::Size{40, 40}));
    EXPECT_EQ(small.width(), 40 * c.scale);
    EXPECT_EQ(large.size(), (ui::Size{69, 69}));
    EXPECT_EQ(large.width(), 69 * c.scale);
    // The 3:2 picture fits the width and lies at the frame's top: sky,
    // field, then nothing under it (inside the frame's square).
    EXPECT_TRUE(picturesNear(small, {20, 10}, sky));
    // A 3:2 picture 37 points wide is about 25 high, with sky to about 15. So y 10 lies in the
    // sky, y 22 in the field and y 33 below the picture.
    EXPECT_TRUE(picturesNear(small, {20, 22}, field));
    EXPECT_EQ(small.pixel(int(20 * c.scale), int(33 * c.scale)).a, 0) << "under the picture";
    EXPECT_TRUE(picturesNear(large, {34, 20}, sky));
    // The same sum for the large picture: 66 points wide gives 44 high, with sky to about 26, so y
    // 20, 38 and 55 again fall in sky, field and nothing.
    EXPECT_TRUE(picturesNear(large, {34, 38}, field));
    EXPECT_EQ(large.pixel(int(34 * c.scale), int(55 * c.scale)).a, 0) << "under the picture";
    // The frame's light rim lies on the picture's left edge all the way
    // down, at every scale: the frame covers the whole square.
    for (double y : {10.0, 22.0, 33.0}) {
      // Red above 180 cannot come from the sky (90) or the field (60), so it has to be the frame.
      // At y 33 there is no picture underneath, and the frame alone must give the colour.
      const auto rim = small.pixel(int(2 * c.scale), int(y * c.scale));
      EXPECT_GT(rim.r, 180) << "small frame at y " << y;
      EXPECT_GT(rim.g, 180) << "small frame at y " << y;
      EXPECT_GT(rim.a, 150) << "small frame at y " << y;
      // x 38 mirrors x 2 across the 40-point square. A frame drawn too small for the screen would
      // pass on the left and fail here.
      const auto rimRight = small.pixel(int(38 * c.scale), int(y * c.scale));
      EXPECT_GT(rimRight.r, 180) << "small frame's right side at y " << y;
    }
    for (double y : {20.0, 38.0, 55.0}) {
      const auto rim = large.pixel(int(2 * c.scale), int(y * c.scale));
      EXPECT_GT(rim.r, 180) << "large frame at y " << y;
      // x 67 mirrors x 2 across the 69-point square.
      const auto rimRight = large.pixel(int(67 * c.scale), int(y * c.scale));
      EXPECT_GT(rimRight.r, 180) << "large frame's right side at y " << y;
    }
  }
}

TEST_F(UserPicturesTest, WhichPictureAUserShows) {
  const std::string photo = picturesSamplePhoto();
  const ui::Image avatar255 = ui::imageNamed("avatar_255.png");
  const ui::Image avatar255Large = ui::imageNamed("avatar_255_large.png");
  const ui::Image avatar5 = ui::imageNamed("avatar_5.png");
  const ui::Image avatar5Large = ui::imageNamed("avatar_5_large.png");
  // The comparisons below mean something only if the package's images were found, so the test
  // stops here when one is missing.
  ASSERT_TRUE(avatar255 && avatar255Large && avatar5 && avatar5Large);
  EXPECT_TRUE(ORVHubUser::defaultUserImage().samePixels(avatar255));
  EXPECT_TRUE(ORVHubUser::defaultUserImageLarge().samePixels(avatar255Large));
  enum class Shows { Default, Avatar5, Framed };
  // Whether a picture shows and whether it must be fetched are separate questions. Held bytes that
  // cannot be drawn (a web page, or 7000 x 6000 = 42 million pixels) show the default picture yet
  // ask for no download, while empty bytes count as none held. A picture changed on the Hub goes
  // on showing its old bytes while it asks for new ones.
  const struct {
    const char* name;
    std::optional<std::int64_t> avatar;
    std::optional<std::string> bytes;  // small and large alike
    bool changedOnHub;                 // an address set after loading
    bool needsDownload;
    Shows shows;
  } cases[] = {
      {"no picture chosen", ORVHubUser::kNoPicture, std::nullopt, false, false, Shows::Default},
      {"no avatar number", std::nullopt, std::nullopt, false, false, Shows::Default},
      {"avatar 5, address and mark set", 5, std::nullopt, true, false, Shows::Avatar5},
      {"account just made: no image of its own", ORVHubUser::kCreatedNewOnServer, std::nullopt,
       false, false, Shows::Default},
      {"custom, no bytes yet", ORVHubUser::kCustomPicture, std::nullopt, false, true,
       Shows::Default},
      {"custom, bytes held", ORVHubUser::kCustomPicture, photo, false, false, Shows::Framed},
      {"custom, empty bytes held", ORVHubUser::kCustomPicture, "", false, true, Shows::Default},
      {"custom, bytes held but changed on the Hub", ORVHubUser::kCustomPicture, photo, true, true,
       Shows::Framed},
      {"custom, bytes that do not decode", ORVHubUser::kCustomPicture, "<html>404</html>", false,
       false, Shows::Default},
      {"custom, a picture over 40 megapixels", ORVHubUser::kCustomPicture,
       picturesOversizedPng(7000, 6000), false, false, Shows::Default},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto user = hubUser(c.avatar);
    user->setPicture(c.bytes);
    user->setPictureLarge(c.bytes);
    // The addresses are set after the bytes, as when the Hub reports a new picture for a user
    // already loaded. Avatar 5 gets them too and must still ask for nothing, since it has no
    // custom picture to fetch.
    if (c.changedOnHub) {
      user->setImageURLString("https://hub.example/p/1.png");
      user->setImageLargeURLString("https://hub.example/p/1-large.png");
    }
    EXPECT_EQ(user->needUserImageDownload(), c.needsDownload);
    EXPECT_EQ(user->needUserLargeImageDownload(), c.needsDownload);
    const ui::Image small = user->userImage();
    const ui::Image large = user->userImageLarge();
    switch (c.shows) {
      case Shows::Default:
        EXPECT_TRUE(small.samePixels(avatar255));
        EXPECT_TRUE(large.samePixels(avatar255Large));
        break;
      case Shows::Avatar5:
        EXPECT_TRUE(small.samePixels(avatar5));
        EXPECT_TRUE(large.samePixels(avatar5Large));
        break;
      case Shows::Framed:
        EXPECT_EQ(small.size(), (ui::Size{40, 40}));
        EXPECT_EQ(large.size(), (ui::Size{69, 69}));
        break;
    }
    // Without original bytes the original is the large picture.
    EXPECT_TRUE(user->userImageOriginal().samePixels(large));
  }
  // With them, a custom-picture user's original is the decoded picture.
  const auto user = hubUser(ORVHubUser::kCustomPicture);
  // Only the original's bytes are set here. The width of 300 below shows that the original is
  // handed out as decoded, neither fitted to a size nor framed.
  user->setPictureOriginal(photo);
  EXPECT_EQ(user->userImageOriginal().width(), 300);
  // The original's bytes are still held after this change, but the chosen avatar decides: the
  // original is now the avatar's large image.
  user->setStandardPicture(5);
  EXPECT_TRUE(user->userImageOriginal().samePixels(avatar5Large));
  // Going back to a custom picture must set the stored number as well as the answer of
  // hasCustomPicture, so both are checked.
  user->setCustomPicture();
  EXPECT_EQ(user->standardPicture(), ORVHubUser::kCustomPicture);
  EXPECT_TRUE(user->hasCustomPicture());
}

TEST_F(UserPicturesTest, AvatarsAndFramesOfThePackageAtEveryScale) {
  const auto custom = hubUser(ORVHubUser::kCustomPicture);
  // A portrait picture, 2:3, is limited by its height where the 3:2 one is limited by its width.
  // These images are written out for viewing, and their pixels are not checked here.
  custom->setPicture(picturesSamplePhoto(200, 300));
  custom->setPictureLarge(picturesSamplePhoto(200, 300));
  for (int scale = 1; scale <= 3; ++scale) {
    useScale(scale);
    const std::string at = "@" + std::to_string(scale) + "x.png";
    for (std::int64_t number : {1, 5, 10, 101, 105, 110, 255}) {
      SCOPED_TRACE(number);
      const auto user = hubUser(number);
      const ui::Image small = user->userImage();
      const ui::Image large = user->userImageLarge();
      EXPECT_EQ(small.size(), (ui::Size{40, 40}));
      EXPECT_EQ(large.size(), (ui::Size{69, 69}));
      EXPECT_EQ(small.scale(), scale) << "the image drawn for the screen";
      // A number whose image is missing would fall back to the default picture, so each number but
      // 255 must differ from it. For 5, equal pixels make both halves true and the check fails;
      // for 255 the second half is false and it passes.
      EXPECT_FALSE(small.samePixels(ORVHubUser::defaultUserImage()) && number != 255);
      writeOutput(small, "avatar_" + std::to_string(number) + at);
      writeOutput(large, "avatar_" + std::to_string(number) + "_large" + at);
    }
    writeOutput(custom->userImage(), "custom_portrait_small" + at);
    writeOutput(custom->userImageLarge(), "custom_portrait_large" + at);
  }
}

// An HTTP client that answers every request with one response, counting them.
class PicturesFakeClient final : public net::HttpClient {
 public:
  explicit PicturesFakeClient(net::HttpResponse response) : response_(std::move(response)) {}
  net::HttpResponse send(const net::HttpRequest& request) override {
    // The lock lets a download call send on another thread while the test reads the addresses.
    std::lock_guard<std::mutex> lock(mutex_);
    urls_.push_back(request.url);
    return response_;
  }
  std::shared_ptr<net::DownloadTask> startDownload(net::DownloadRequest,
                                                   net::DownloadCallbacks) override {
    // The downloads in these tests go through send, so a transfer started this way has no task to
    // give back.
    return nullptr;
  }
  // The list is copied under the lock, so the caller can compare it at leisure while further
  // requests are added.
  std::vector<std::string> urls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return urls_;
  }

 private:
  net::HttpResponse response_;
  std::mutex mutex_;
  std::vector<std::string> urls_;
};

// What a screen hears from a download.
class PicturesDelegate final : public ORVHubUserImagedownloadDelegate {
 public:
  // The two calls are kept in separate lists, so a test can see that both came, how often, and
  // with which row and user.
  void userImageDidLoad(const ui::IndexPath& indexPath) override { rows.push_back(indexPath); }
  void userImageLoaded(const std::shared_ptr<ORVLazyLoadUser>& user) override {
    users.push_back(user);
  }
  std::vector<ui::IndexPath> rows;
  std::vector<std::shared_ptr<ORVLazyLoadUser>> users;
};

// The error stays unset, so this stands for an answer that did arrive, whatever its status. A
// failure of the transport is built by setting the error instead.
net::HttpResponse picturesResponse(int status, std::string body) {
  net::HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

class UserPictureDownloadTest : public UserPicturesTest {
 protected:
  // A stored custom-picture user in sync (state 0), its large picture
  // changed on the Hub and not yet fetched, its small one held.
  std::shared_ptr<ORVHubUser> storedUser() {
    auto user = ORVHubUser::create();
    user->setName("Rui Costa");
    // Each stored user takes the next number, so a test that stores several, such as one per case,
    // does not give two of them the same Hub id.
    user->setHubID(nextHubId_++);
    user->setStandardPicture(ORVHubUser::kCustomPicture);
    user->setPicture(small_);
    user->setImageURLString("https://hub.example/u/4711.png");
    user->setImageLargeURLString("https://hub.example/u/4711-large.png");
    user->setImageOriginalURLString("https://hub.example/u/4711-original.png");
    // Setting the addresses marked the pictures as changed. Clearing the mark for the small one
    // alone leaves a user whose large picture is due and whose small one is current.
    user->setChangedUserPicture(false);
    ORVHubPersistController::sharedInstance()->persist(*user);
    // The function returns a value, so ASSERT, which returns without one, cannot be used here.
    EXPECT_TRUE(user->id());
    // The state is written straight to the row, behind the object's back. The object in hand would
    // not know of it, which is why the user is loaded afresh below.
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      db.update("update User set persistState=0 where user_id=?", {*user->id()});
    });
    auto loaded = ORVHubUser::initWithLocalID(*user->id());
    // These three checks are the starting point the download tests rely on; their later checks of
    // state and marks are measured against it.
    EXPECT_EQ(loaded->currentState(), 0);
    EXPECT_TRUE(loaded->changedUserLargePicture());
    EXPECT_FALSE(loaded->changedUserPicture());
    return loaded;
  }

  std::optional<std::int64_t> storedLargeBytes(std::int64_t id) {
    std::optional<std::int64_t> length;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      // In SQL the length of a null column is null, so a picture that was not stored is told apart
      // from one stored with 0 bytes.
      length = db.queryInt64("select length(pictureLarge) from User where user_id=?", {id});
    });
    return length;
  }

  const std::string small_ = picturesSamplePhoto(40, 40);
  std::int64_t nextHubId_ = 4711;
};

TEST_F(UserPictureDownloadTest, ALargePictureFillsTheRecordWithoutMarkingDataChanged) {
  base::VirtualClock clock(1'700'000'000);
  // The clock is replaced before the user is stored, so that work timed from then on follows the
  // virtual time and advance can run past its delay without waiting.
  base::ScopedClockOverride useClock(clock);
  const auto user = storedUser();
  // Storing the user is itself a change of data, so the flag is cleared after it. What it says at
  // the end then comes from the download alone.
  policy()->setHasChangedData(false);
  const std::string large = picturesSamplePhoto(132, 132);
  auto client = std::make_shared<PicturesFakeClient>(picturesResponse(200, large));
  auto delegate = std::make_shared<PicturesDelegate>();
  const ui::IndexPath row{0, 3};
  auto download = std::make_shared<ORVHubUserImagedownload>(
      user, row, delegate, ORVLazyImageDownloadFactory::kLargePicture, client);
  download->start();
  // The answer arrives through the run loop, so the test has to pump it. Checking right after
  // start would find nothing delivered.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !delegate->users.empty(); }));
  EXPECT_EQ(client->urls(), std::vector<std::string>{"https://hub.example/u/4711-large.png"});
  EXPECT_EQ(user->pictureLarge(), large);
  EXPECT_FALSE(user->changedUserLargePicture());
  EXPECT_EQ(user->picture(), small_) << "the other sizes stay";
  EXPECT_FALSE(user->pictureOriginal());
  EXPECT_FALSE(user->needUserLargeImageDownload());
  // The state moves from 0 to 3 and the user no longer counts as persisted, so the record in
  // memory is known to be ahead of its row.
  EXPECT_EQ(user->currentState(), 3);
  EXPECT_FALSE(user->persisted());
  EXPECT_EQ(delegate->rows, std::vector<ui::IndexPath>{row});
  ASSERT_EQ(delegate->users.size(), 1u);
  // The delegate gets the user as its base type. The cast brings both pointers to that type before
  // comparing, so the check is on the object's identity and not on equal content.
  EXPECT_EQ(delegate->users[0].get(), static_cast<ORVLazyLoadUser*>(user.get()));
  EXPECT_FALSE(download->isLoading());
  // No write-back follows: the bytes wait for the user's next store.
  advance(clock, 15);
  // Fifteen seconds pass first and then the queues are emptied, so a delayed write would have had
  // its turn before the two checks below.
  base::drainGlobalQueues();
  EXPECT_FALSE(policy()->hasChangedData());
  EXPECT_FALSE(storedLargeBytes(*user->id()));

  // The Hub gave a new address for the same picture: fetched again, it is
  // current, so the row stops asking for it.
  user->setImageURLString("https://hub.example/u/4711-v2.png");
  // The small bytes are still held, so the need can only come from the new address. Without this
  // check the second download could prove nothing.
  ASSERT_TRUE(user->needUserImageDownload());
  auto same = std::make_shared<PicturesFakeClient>(picturesResponse(200, small_));
  auto again = std::make_shared<ORVHubUserImagedownload>(
      user, row, delegate, ORVLazyImageDownloadFactory::kSmallPicture, same);
  again->start();
  // The delegate is the one from the first download and already holds one user, so the wait is for
  // the second.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return delegate->users.size() == 2; }));
  EXPECT_EQ(user->picture(), small_);
  // The mark must go even though the bytes are equal to those held. If it were cleared only on a
  // difference, the row would fetch the same picture again and again.
  EXPECT_FALSE(user->changedUserPicture());
  EXPECT_FALSE(user->needUserImageDownload());
}

TEST_F(UserPictureDownloadTest, AFailedDownloadStoresNothingAndKeepsTheMarks) {
  net::HttpResponse transportFailure;
  transportFailure.error = net::HttpError{net::ErrorCode::TimedOut, "timed out", 0};
  const std::string png = picturesSamplePhoto(66, 66);
  // Both the status and the body have to be good: 500 with a whole picture fails by its status,
  // 200 with a web page or half a PNG by its body. 8000 x 5001 is 40,008,000 pixels, just over the
  // limit.
  const struct {
    const char* name;
    net::HttpResponse response;
  } cases[] = {
      {"an error page", picturesResponse(404, "<html>Not Found</html>")},
      {"a server error with a picture's bytes", picturesResponse(500, png)},
      {"a success with bytes that are no picture", picturesResponse(200, "<html>login</html>")},
      {"a success with a picture cut short", picturesResponse(200, png.substr(0, png.size() / 2))},
      {"a picture over 40 megapixels", picturesResponse(200, picturesOversizedPng(8000, 5001))},
      {"no answer", transportFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own user, client and delegate, so a mark or picture left by one failure
    // cannot hide the next.
    const auto user = storedUser();
    policy()->setHasChangedData(false);
    auto client = std::make_shared<PicturesFakeClient>(c.response);
    auto delegate = std::make_shared<PicturesDelegate>();
    for (int size :
         {ORVLazyImageDownloadFactory::kSmallPicture, ORVLazyImageDownloadFactory::kLargePicture}) {
      // storedUser leaves the small picture unmarked, so it is marked here; the large one is
      // marked already. Both marks must outlast the failures.
      user->setChangedUserPicture(true);
      auto download = std::make_shared<ORVHubUserImagedownload>(user, ui::IndexPath{0, 0}, delegate,
                                                                size, client);
      download->start();
      // A failed download tells the delegate nothing, so the end of loading is the only sign to
      // wait for.
      ASSERT_TRUE(ui::testing::pumpUntil([&] { return !download->isLoading(); }));
    }
    // Two requests show that both sizes really were asked for. Otherwise the unchanged record and
    // the silent delegate below could come from downloads that did not start.
    EXPECT_EQ(client->urls().size(), 2u);
    EXPECT_EQ(user->picture(), small_);
    EXPECT_FALSE(user->pictureLarge());
    EXPECT_TRUE(user->changedUserPicture());
    EXPECT_TRUE(user->changedUserLargePicture());
    EXPECT_TRUE(user->needUserImageDownload());
    EXPECT_EQ(user->currentState(), 0);
    EXPECT_TRUE(delegate->rows.empty());
    EXPECT_TRUE(delegate->users.empty());
    EXPECT_FALSE(policy()->hasChangedData());
  }
}

TEST_F(UserPictureDownloadTest, TheProgramsDownloadsAreMadeForHubUsersOnly) {
  const auto user = hubUser(ORVHubUser::kCustomPicture);
  user->setImageURLString("https://hub.example/u/1.png");
  auto delegate = std::make_shared<PicturesDelegate>();
  const auto made = ORVHubUserImagedownload::makeUserImageDownload(
      user, {0, 2}, delegate, ORVLazyImageDownloadFactory::kSmallPicture);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->indexPathInTableView(), (ui::IndexPath{0, 2}));
  // The download is handed back unstarted, so the caller decides when to call start. The cast is
  // needed because the factory returns the general type.
  EXPECT_FALSE(std::dynamic_pointer_cast<ORVHubUserImagedownload>(made)->isLoading());

  // This user says it needs a download, so the empty result below can only come from its not being
  // a Hub user.
  class OtherUser final : public ORVLazyLoadUser {
   public:
    bool needUserImageDownload() const override { return true; }
    ui::Image userImage() const override { return {}; }
  };
  EXPECT_FALSE(ORVHubUserImagedownload::makeUserImageDownload(std::make_shared<OtherUser>(), {0, 2},
                                                              delegate, 0));

  // A size without an address fetches nothing; cancelling tells no one.
  auto client = std::make_shared<PicturesFakeClient>(picturesResponse(200, picturesSamplePhoto()));
  ORVHubUserImagedownload none(user, {0, 0}, delegate, 7, client);
  none.start();
  EXPECT_FALSE(none.isLoading());
  auto cancelled =
      std::make_shared<ORVHubUserImagedownload>(user, ui::IndexPath{0, 0}, delegate, 0, client);
  cancelled->start();
  // This shows that a request is really under way, so the cancel below has something to stop.
  EXPECT_TRUE(cancelled->isLoading());
  cancelled->cancelDownload();
  EXPECT_FALSE(cancelled->isLoading());
  // The order matters: work on the queues finishes first, and then the pump delivers whatever it
  // posted to the run loop. Only after both does silence show that the cancel held.
  base::drainGlobalQueues();
  ui::testing::pump();
  EXPECT_TRUE(delegate->users.empty());
  // The client answers with a good picture, so a late result that slipped past the cancel would be
  // found in the record.
  EXPECT_FALSE(user->picture());
}

// A list of users that needs every picture; it records when it loads the
// visible rows' pictures and whether the table was at rest then.
class PicturesUserList final : public ORVLazyUserImageLoadViewController {
 public:
  std::vector<std::shared_ptr<ORVHubUser>> users;
  std::vector<std::string> events;

  int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return int(users.size()); }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView&, const ui::IndexPath& indexPath) override {
    auto cell = std::make_shared<ui::TableViewCell>();
    // The picture is asked of the download service and not of the user, so the service learns of
    // each row as its cell is made.
    cell->imageView()->setImage(
        imageDownloadService()->userImageIndexPath(users[indexPath.row], indexPath));
    return cell;
  }
  void loadImagesForOnscreenRows() override {
    const auto table = tableView();
    // The table's state is noted at the moment of the call. A load during a drag or glide thus
    // shows up as a different event and breaks the expected order.
    events.push_back(table->isDragging() || table->isDecelerating() ? "load while moving" : "load");
    for (const auto& indexPath : table->indexPathsForVisibleRows()) {
      const auto& user = users[indexPath.row];
      // Rows whose picture is current are passed over, so only missing or changed pictures cost a
      // request.
      if (user->needUserImageDownload()) {
        imageDownloadService()->startIconDownloadForIndexPath(user, indexPath);
      }
    }
  }
  void scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& scrollView,
                                              bool decelerate) override {
    // The event is noted before the base class is called, because that call may load the pictures
    // at once. The other way round, "load" would stand before "lift".
    events.push_back(decelerate ? "lift with fling" : "lift");
    ORVLazyUserImageLoadViewController::scrollViewDidEndDraggingWillDecelerate(scrollView,
                                                                               decelerate);
  }
  void scrollViewWillBeginDecelerating(ui::ScrollView&) override { events.push_back("glide"); }
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override {
    // Noted first for the same reason: the base class loads the pictures from within this call.
    events.push_back("rest");
    ORVLazyUserImageLoadViewController::scrollViewDidEndDecelerating(scrollView);
  }
};

TEST_F(UserPicturesTest, ListsFetchPicturesOnlyWhenTheTableIsAtRest) {
  ui::testing::resetForTesting();
  auto factory = std::make_shared<orvtest::RecordingPictureDownloads>();
  // The factory is set for the service as a whole and not for one list, so it has to be in place
  // before the list is shown and taken out again at the end.
  ORVTableLazyLoadService::setDownloadFactory(factory);
  auto list = std::make_shared<PicturesUserList>();
  // Sixty rows are far more than a screen holds, which leaves room for both drags. Each user has
  // an address and no bytes, so each row needs a download.
  for (int i = 0; i < 60; ++i) {
    auto user = hubUser(ORVHubUser::kCustomPicture);
    user->setImageURLString("https://hub.example/u/" + std::to_string(i) + ".png");
    list->users.push_back(user);
  }
  auto window = ui::testing::showInWindow(list);
  ui::testing::pump();
  const auto table = list->tableView();
  ASSERT_TRUE(table && list->imageDownloadService());
  EXPECT_TRUE(list->clearsSelectionOnViewWillAppear());
  // At rest the rows shown first start their downloads.
  const std::size_t firstScreen = table->indexPathsForVisibleRows().size();
  // The number of visible rows is compared with the number of downloads next. With no rows on
  // screen, that comparison would hold for nothing.
  ASSERT_GT(firstScreen, 3u);
  EXPECT_EQ(factory->rows.size(), firstScreen);
  // The warning makes the controller drop its downloads in progress, which also clears the way for
  // the cases below.
  list->didReceiveMemoryWarning();
  EXPECT_TRUE(list->imageDownloadService()->imageDownloadsInProgress().empty());
  factory->rows.clear();

  const struct {
    const char* name;
    bool fling;
    std::vector<std::string> events;
  } cases[] = {
      {"the finger lifts without a fling", false, {"lift", "load"}},
      {"a fling glides to rest first", true, {"lift with fling", "glide", "rest", "load"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list->events.clear();
    factory->rows.clear();
    // Rows asked for earlier must not still stand as in progress, since each case expects one new
    // download for every visible row.
    list->imageDownloadService()->didReceiveMemoryWarning();
    ASSERT_TRUE(table->beginDragging());
    table->dragBy({0, -600});
    // The layout brings the new rows on screen while the finger is still down, which is the moment
    // when no download may start.
    table->layoutIfNeeded();
    ui::testing::pump();
    EXPECT_TRUE(factory->rows.empty()) << "rows that come on screen under the finger wait";
    table->endDragging(c.fling);
    ui::testing::pump();
    // The whole order is compared: without a fling the load follows the lift, and with one it
    // waits until the glide has come to rest.
    EXPECT_EQ(list->events, c.events);
    const auto visible = table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    // If the drag had moved nothing, the absence of downloads under the finger would mean nothing
    // either.
    EXPECT_GE(visible.front().row, 10) << "the table moved";
    EXPECT_EQ(factory->rows.size(), visible.size()) << "one download per visible row";
  }
  // The sizes are not cleared between the cases, so this covers the first screen as well as both
  // drags.
  for (const int size : factory->sizes) {
    EXPECT_EQ(size, ORVLazyImageDownloadFactory::kSmallPicture) << "a list row's picture is small";
  }
  ORVTableLazyLoadService::setDownloadFactory(nullptr);
  window.reset();
  ui::testing::resetForTesting();
}

// These tests run the tool and judge it by its exit status, output and files. The package's images
// are linked first, as for the other tests, so that the tool has frames and avatars to draw with.
class UserPicturesToolTest : public hubtest::HubToolRunTest {
 protected:
  void SetUp() override {
    HubToolRunTest::SetUp();
    orvtest::linkPackageImages(resourcesDirectory());
  }
};

TEST_F(UserPicturesToolTest, AvatarDrawsTheUsersPictureAtEveryScale) {
  // Status 2 is for a call that is malformed, here an id that is no number and then a missing -o.
  // Status 1, below, is for a well-formed call naming a user who does not exist.
  EXPECT_EQ(hub({"avatar", "x", "-o", "a.png"}).exitStatus, 2);
  EXPECT_EQ(hub({"avatar", "1", "a.png"}).exitStatus, 2);
  const auto missing = hub({"avatar", "99", "-o", temp_.file("none.png")});
  EXPECT_EQ(missing.exitStatus, 1);
  expectIn(missing, "no user of local id 99");

  // The active user, made by the first run, gets a custom picture.
  ASSERT_EQ(hub({"user"}).exitStatus, 0);
  std::string path = hubDatabasePath();
  // The fixture's database path is moved into the tool's storage by swapping its leading part:
  // /a/store/x.db with storage /a/store becomes /tool/x.db when the tool's is /tool. This needs
  // the path to begin with storageDirectory().
  path.replace(0, storageDirectory().size(), toolStorage());
  {
    // The inner block closes the database before the tool runs again and opens the same file.
    base::Database db;
    ASSERT_TRUE(db.open(path)) << path;
    const auto id = db.queryInt64("select user_id from User where self=1");
    ASSERT_TRUE(id);
    // The picture is written straight into the row, so the next run has to draw it from what is
    // stored, with no download involved.
    ASSERT_TRUE(
        db.update("update User set standardPicture=0, picture=?, pictureLarge=? where user_id=?",
                  {base::SqlValue::blob(picturesSamplePhoto()),
                   base::SqlValue::blob(picturesSamplePhoto()), *id}));
    // The commands below name user 1, so the active user must have that id.
    ASSERT_EQ(*id, 1);
  }
  const std::string out = orvtest::outputDirectory("accounts") + "/tool_custom.png";
  const auto run = hub({"avatar", "1", "-o", out});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  expectIn(run, "custom picture, small ");
  // The pixels are the points times the scale: 40 x 3 = 120 for the small picture and 69 x 3 = 207
  // for the large one.
  for (const char* line : {"scale 1 small: 40x40 pixels, 40 points", "scale 2 small: 80x80 pixels",
                           "scale 3 small: 120x120 pixels", "scale 1 large: 69x69 pixels",
                           "scale 3 large: 207x207 pixels, 69 points"}) {
    expectIn(run, line);
  }
  // The one name given with -o yields all the files: "_large" is added to the stem first and the
  // scale mark after it, while scale 1 carries no mark.
  for (const char* file : {"tool_custom.png", "tool_custom@2x.png", "tool_custom@3x.png",
                           "tool_custom_large.png", "tool_custom_large@3x.png"}) {
    const ui::Image image = gfx::readImageFile(orvtest::outputDirectory("accounts") + "/" + file);
    EXPECT_TRUE(image) << file;
  }
}

}  // namespace
