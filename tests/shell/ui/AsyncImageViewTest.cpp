/*
 * Tests an image view that loads a picture from a URL or a photo object and shows a placeholder
 * while a download runs. A local HTTP server supplies good, small, slow, oversized and broken
 * pictures, and a recording delegate notes what the view hands on. Results arrive through the main
 * loop, so each test starts a load and then pumps until the view is done. The marked test picture
 * reveals by its colours and size which part was cropped out.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "ShellUiTestSupport.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVAsyncImageView.h"

namespace {

using shelluitest::ShellUiTest;

// Both vectors grow in the same call, so entries at the same position belong together. A test that
// reuses the delegate for another load clears both.
class RecordingDelegate : public ORVAsyncImageViewDelegate {
 public:
  void imageDownloadDidFinishWithImageImageIndex(const ui::Image& image, int index) override {
    images.push_back(image);
    indexes.push_back(index);
  }
  std::vector<ui::Image> images;
  std::vector<int> indexes;
};

class FakePhoto : public ORVPOIImagePreview {
 public:
  explicit FakePhoto(ui::Image image) : image_(std::move(image)) {}
  ui::Image getPreviewImage() override { return image_; }

 private:
  ui::Image image_;
};

// A w × h picture, grey with a green rectangle of 100 × 50 in its middle.
ui::Image centreMarked(int w, int h) {
  auto context = gfx::BitmapContext::create(w, h, gfx::BitmapFormat::RGBX);
  context->setFillColor(gfx::Color::rgb(0.5, 0.5, 0.5));
  context->fillRect({0, 0, double(w), double(h)});
  context->setFillColor(gfx::Color::rgb(0, 1, 0));
  // In a 400 × 200 picture the green covers x from 150 to 250 and y from 75 to 125. At 60 × 30 the
  // rectangle would start at (-20, -10), so the whole picture turns green.
  context->fillRect({w / 2.0 - 50, h / 2.0 - 25, 100, 50});
  return context->makeImage();
}

// Writes the highest byte first, with shifts of 24, 16, 8 and 0. The value 8000 is stored as 00 00
// 1F 40. The string must already reach at least to at + 4.
void putBigEndian(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// A PNG whose header claims w × h (the pixels that follow are few).
std::string pngClaiming(std::uint32_t w, std::uint32_t h) {
  std::string png = *gfx::encodePng(centreMarked(120, 60));
  putBigEndian(png, 16, w);
  putBigEndian(png, 20, h);
  // A PNG starts with an 8-byte signature and the 4-byte length of the header chunk. The chunk
  // type is at offset 12, the width at 16, the height at 20 and the checksum at 29. The checksum
  // covers the type and 13 data bytes, 17 in all, and must be renewed after the edit. Otherwise
  // the file would be refused for a bad checksum and not for its size.
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  putBigEndian(png, 29, static_cast<std::uint32_t>(crc));
  return png;
}

class AsyncImageViewTest : public ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    writeImage("ThumbnailDetailScreen.png", {40, 40}, ui::Color::rgb(0.8, 0.8, 0.8));
    ASSERT_TRUE(server_.isRunning());
    server_.serveFile("/picture.png",
                      orvtest::TestHttpServer::File(*gfx::encodePng(centreMarked(400, 200))));
    server_.serveFile("/picture.jpg", orvtest::TestHttpServer::File(
                                          *gfx::encodeJpeg(centreMarked(400, 200), 0.95)));
    server_.serveFile("/small.png",
                      orvtest::TestHttpServer::File(*gfx::encodePng(centreMarked(60, 30))));
    server_.serveFile(
        "/slow.png",
        orvtest::TestHttpServer::File(*gfx::encodePng(centreMarked(400, 200))).stallingAt(10, 2));
    server_.serveFile("/huge.png", orvtest::TestHttpServer::File(pngClaiming(8000, 6000)));
    server_.serveFile("/noimage.png", orvtest::TestHttpServer::File("these bytes are no image"));
    view_ = std::make_shared<ORVAsyncImageView>(ui::Rect(0, 0, 100, 50));
    view_->setAsyncImageViewDelegate(delegate_);
  }
  void TearDown() override {
    // Held-back answers are released first, so that requests still waiting for them can finish
    // while the queues are drained. Only then does the view go, followed by the base fixture.
    server_.releaseStalls();
    base::drainGlobalQueues();
    view_.reset();
    ShellUiTest::TearDown();
  }

  // Loads the URL and waits until the answer was handled.
  void loadAndWait(const std::string& url, int index = 0) {
    view_->loadImageFromURLImageIndex(url, index);
    // isLoading() turns false after a failure as well as after a success, so callers must check
    // the outcome themselves.
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return !view_->isLoading(); }, 20));
  }

  // The placeholder is recognised by its width of 40, which none of the served pictures has, whole
  // or cropped.
  bool showsOnlyThePlaceholder() const {
    return view_->subviews().size() == 1 &&
           std::static_pointer_cast<ui::ImageView>(view_->subviews().front())->image().width() ==
               40;
  }

  orvtest::TestHttpServer server_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
  std::shared_ptr<ORVAsyncImageView> view_;
};

TEST_F(AsyncImageViewTest, ShowsTheCentreOfThePictureAndHandsTheWholeOneToTheDelegate) {
  for (const char* path : {"/picture.png", "/picture.jpg"}) {
    SCOPED_TRACE(path);
    delegate_->images.clear();
    delegate_->indexes.clear();
    // A new view for each format keeps the first picture from being taken for the second.
    view_ = std::make_shared<ORVAsyncImageView>(ui::Rect(0, 0, 100, 50));
    view_->setAsyncImageViewDelegate(delegate_);
    view_->loadImageFromURLImageIndex(server_.url(path), 7);
    // Nothing has been pumped since the load began, so the placeholder must be in place as soon as
    // the call returns.
    ASSERT_EQ(view_->subviews().size(), 1u) << "the placeholder while loading";
    EXPECT_EQ(view_->subviews().front()->frame(), ui::Rect(0, 0, 100, 50));
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return !view_->isLoading(); }, 20));

    ASSERT_EQ(view_->subviews().size(), 1u) << "the placeholder gave way to the picture";
    auto shown = std::dynamic_pointer_cast<ui::ImageView>(view_->subviews().front());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->frame(), ui::Rect(0, 0, 100, 50));
    EXPECT_EQ(shown->contentMode(), ui::ContentMode::ScaleAspectFill);
    ASSERT_EQ(shown->image().width(), 100);
    ASSERT_EQ(shown->image().height(), 50);
    // The middle 100 × 50 of the 400 × 200 picture starts at (150, 75), exactly where the green
    // rectangle lies. All four corners and the centre must be green; a shifted or scaled crop
    // would bring grey into a corner. The colour limits leave room for JPEG losses.
    for (const auto& [x, y] : {std::pair{2, 2}, {97, 2}, {50, 25}, {2, 47}, {97, 47}}) {
      const gfx::Rgba8 p = shown->image().pixel(x, y);
      EXPECT_TRUE(p.g > 200 && p.r < 60) << "the green middle at " << x << "," << y;
    }
    ASSERT_EQ(delegate_->images.size(), 1u);
    EXPECT_EQ(delegate_->images[0].width(), 400) << "the whole picture";
    EXPECT_EQ(delegate_->indexes, std::vector<int>{7});
  }
}

TEST_F(AsyncImageViewTest, APictureSmallerThanTheViewIsShownWhole) {
  // The crop rectangle (-20, -10, 100, 50) is limited to the picture.
  loadAndWait(server_.url("/small.png"));
  auto shown = std::dynamic_pointer_cast<ui::ImageView>(view_->subviews().front());
  ASSERT_TRUE(shown);
  // The offsets come from centring the view on the picture: (60 - 100) / 2 = -20 and (30 - 50) / 2
  // = -10. What remains inside the picture is all of its 60 × 30 pixels, not enlarged to fill the
  // view.
  EXPECT_EQ(shown->image().width(), 60);
  EXPECT_EQ(shown->image().height(), 30);
  EXPECT_EQ(delegate_->images.size(), 1u);
}

TEST_F(AsyncImageViewTest, FailedLoadsKeepThePlaceholderAndTellNobody) {
  const std::string closed = "http://127.0.0.1:1/picture.png";
  // The four addresses fail at different stages: a path the server doesn't have, an answer that is
  // no image, a header claiming 8000 × 6000 = 48 million pixels, and a port where no connection is
  // expected to succeed.
  for (const std::string& url : {server_.url("/missing.png"), server_.url("/noimage.png"),
                                 server_.url("/huge.png"), closed}) {
    SCOPED_TRACE(url);
    view_ = std::make_shared<ORVAsyncImageView>(ui::Rect(0, 0, 100, 50));
    view_->setAsyncImageViewDelegate(delegate_);
    loadAndWait(url);
    EXPECT_TRUE(showsOnlyThePlaceholder());
  }
  EXPECT_TRUE(delegate_->images.empty());
}

TEST_F(AsyncImageViewTest, ACancelledOrDestroyedViewIsNeverCalledBack) {
  // Both answers stall until released, so the views go while their requests run.
  const auto requested = [&](std::size_t n) {
    // The count covers all requests for this path so far, so the second view waits for 2, not 1.
    return ui::testing::pumpUntil([&] { return server_.requestsFor("/slow.png").size() == n; });
  };
  view_->loadImageFromURLImageIndex(server_.url("/slow.png"), 1);
  ASSERT_TRUE(requested(1));
  ASSERT_TRUE(view_->isLoading());
  // Cancelling ends the loading state at once, without waiting for the server, and leaves the
  // placeholder in the view.
  view_->cancelImageDownload();
  EXPECT_FALSE(view_->isLoading());

  auto destroyed = std::make_shared<ORVAsyncImageView>(ui::Rect(0, 0, 100, 50));
  destroyed->setAsyncImageViewDelegate(delegate_);
  destroyed->loadImageFromURLImageIndex(server_.url("/slow.png"), 2);
  ASSERT_TRUE(requested(2));
  destroyed.reset();

  // The order matters: the answers are let go, the background work finishes, and the main loop
  // then runs whatever was queued for it. A late callback would thus have happened before the
  // checks below.
  server_.releaseStalls();
  base::drainGlobalQueues();
  ui::testing::pump();
  EXPECT_TRUE(showsOnlyThePlaceholder());
  EXPECT_TRUE(delegate_->images.empty());
}

TEST_F(AsyncImageViewTest, APhotoPreviewIsFittedAtScaleTwo) {
  auto photo = std::make_shared<FakePhoto>(centreMarked(200, 100));
  view_->loadPOIImage(photo);
  // The arrival of the subview is the signal to wait for here, as this path involves no download.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !view_->subviews().empty(); }));
  auto shown = std::dynamic_pointer_cast<ui::ImageView>(view_->subviews().front());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->frame(), ui::Rect(0, 0, 100, 50));
  EXPECT_EQ(shown->contentMode(), ui::ContentMode::ScaleAspectFit);
  EXPECT_EQ(shown->image().scale(), 2);
  // At scale 2, the 200 × 100 pixels of the photo measure 100 × 50 points, which fills the view
  // exactly. The delegate hears only of downloads, so it stays empty.
  EXPECT_EQ(shown->image().size(), ui::Size(100, 50));
  EXPECT_TRUE(delegate_->images.empty());
}

}  // namespace
