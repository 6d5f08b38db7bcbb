#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "WebViewTestSetUp.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/WebResourceLoading.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/UITesting.h"
#include "support/TempDir.h"

namespace {

using orvtest::TestHttpServer;

std::string pngOfColor(gfx::Color color, ui::Size size = {40, 20}) {
  return *gfx::encodePng(ui::imageWithColor(color, size, 1));
}
std::string redPng() {
  return pngOfColor(gfx::Color::rgb(1, 0, 0));
}

bool isRed(const gfx::Rgba8& p) {
  return p.r > 200 && p.g < 50 && p.b < 50;
}
bool isGreen(const gfx::Rgba8& p) {
  return p.g > 200 && p.r < 80 && p.b < 80;
}
bool isBlue(const gfx::Rgba8& p) {
  return p.b > 200 && p.r < 80 && p.g < 80;
}

// Counts the view's finishes; `onFinish` runs on each, as a screen's own
// reaction would.
class Delegate : public ui::WebViewDelegate {
 public:
  void webViewDidFinishLoad(ui::WebView& webView) override {
    ++finishes;
    if (onFinish) onFinish(webView);
  }

  int finishes = 0;
  std::function<void(ui::WebView&)> onFinish;
};

class WebViewPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(webviewtest::setUpWebViewTest(temp_));
    ASSERT_TRUE(base::files::createDirectories(temp_.file("Documents")));
    net::ReachabilityMonitor::setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(server_.isRunning());
    webView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, 320, 480));
    webView_->setDelegate(delegate_);
  }
  void TearDown() override {
    server_.releaseStalls();
    // The view's last fetches end before the next test's server starts.
    ui::testing::pumpUntil([&] { return !webView_->isLoadingPictures(); });
    base::drainGlobalQueues();
    ui::testing::pump();
    webView_.reset();
    ui::testing::resetForTesting();
    net::ReachabilityMonitor::setFixedStatus(std::nullopt);
  }

  void servePage(const std::string& path, const std::string& html) {
    server_.handle("GET", path, [html](const TestHttpServer::Request&) {
      TestHttpServer::Response r;
      r.body = html;
      r.contentType = "text/html";
      return r;
    });
  }
  // Pumps until the view has told `count` finishes in all.
  bool waitForFinishes(int count) {
    return ui::testing::pumpUntil([&] { return delegate_->finishes >= count; });
  }

  int pixelsWhere(const std::function<bool(const gfx::Rgba8&)>& predicate) {
    const gfx::Image shot = snapshot();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) n += predicate(shot.pixel(x, y)) ? 1 : 0;
    return n;
  }
  gfx::Image snapshot() {
    auto context = gfx::BitmapContext::create(320, 480, gfx::BitmapFormat::RGBX);
    webView_->drawHierarchy(*context);
    return context->makeImage();
  }

  orvtest::TempDir temp_;
  TestHttpServer server_;
  std::shared_ptr<Delegate> delegate_ = std::make_shared<Delegate>();
  std::shared_ptr<ui::WebView> webView_;
};

constexpr int kRedPicturePixels = 40 * 20 * 9 / 10;

// A picture server that never answers holds neither the text nor the finish:
// with the clock standing still, both come while the picture is still asked
// for. When the picture comes it is drawn; a picture without a given size
// lays the page out again (the text below it moves down), one with a size
// only repaints its box.
TEST_F(WebViewPicturesTest, ThePageShowsAtOnceAndEachPictureIsDrawnWhenItComes) {
  base::VirtualClock clock;
  base::ScopedClockOverride frozen(clock);
  struct Case {
    std::string name;
    std::string attributes;
    bool boxGrows;
  } const cases[] = {{"unsized", "", true}, {"sized", " width=\"40\" height=\"100\"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/silent-" + c.name + ".png";
    server_.serveFile(
        path, TestHttpServer::File(pngOfColor(gfx::Color::rgb(1, 0, 0), {40, 100})).stallingAt(0));
    servePage("/" + c.name + ".html", "<p>Text first</p><img src=\"" + path.substr(1) + "\"" +
                                          c.attributes + "><p>Below</p>");
    const int finishes = delegate_->finishes;
    webView_->loadRequest(ui::URLRequest::withURL(server_.url("/" + c.name + ".html")));
    ASSERT_TRUE(waitForFinishes(finishes + 1));
    EXPECT_NE(webView_->pageText().find("Text first"), std::string::npos);
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return server_.requestsFor(path).size() == 1; }));
    EXPECT_TRUE(webView_->isLoadingPictures()) << "the picture is still on its way";
    EXPECT_EQ(pixelsWhere(isRed), 0);
    const double heightBefore = webView_->contentSize().height;

    server_.releaseStalls();
    ASSERT_TRUE(ui::testing::waitForPictures(*webView_));
    EXPECT_GE(pixelsWhere(isRed), kRedPicturePixels) << "drawn once it came";
    if (c.boxGrows) {
      EXPECT_GE(webView_->contentSize().height, heightBefore + 60) << "laid out again";
    } else {
      EXPECT_EQ(webView_->contentSize().height, heightBefore) << "its box was known";
    }
    EXPECT_EQ(delegate_->finishes, finishes + 1) << "a picture is no load of its own";
    EXPECT_EQ(server_.requestsFor(path).size(), 1u);
  }
}

// Pictures that size their box and come together cost the page one layout,
// not one each; a picture whose size the page gives costs none. One that is
// late is not waited for long: the page is laid out for those that came, then
// again when it comes.
TEST_F(WebViewPicturesTest, PicturesThatComeTogetherCostOneLayout) {
  base::VirtualClock clock;
  base::ScopedClockOverride frozen(clock);
  const std::string tall = pngOfColor(gfx::Color::rgb(1, 0, 0), {40, 100});
  server_.serveFile("/a.png", TestHttpServer::File(tall).stallingAt(0));
  server_.serveFile("/b.png", TestHttpServer::File(tall).stallingAt(0));
  server_.serveFile("/sized.png", TestHttpServer::File(tall).stallingAt(0));
  servePage("/together.html",
            "<p>Top</p><p><img src=\"a.png\"></p><p><img src=\"b.png\"></p>"
            "<img src=\"sized.png\" width=\"40\" height=\"100\"><p>Below</p>");
  webView_->loadRequest(ui::URLRequest::withURL(server_.url("/together.html")));
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  ASSERT_TRUE(ui::testing::pumpUntil([&] {
    return server_.requestsFor("/a.png").size() == 1 && server_.requestsFor("/b.png").size() == 1 &&
           server_.requestsFor("/sized.png").size() == 1;
  }));
  const double heightBefore = webView_->contentSize().height;
  const long long layoutsBefore = ui::testing::webPageCounts().layouts;

  server_.releaseStalls();
  ASSERT_TRUE(ui::testing::waitForPictures(*webView_));
  base::drainGlobalQueues();
  ui::testing::pump();
  EXPECT_GE(webView_->contentSize().height, heightBefore + 120) << "both boxes grew";
  EXPECT_EQ(ui::testing::webPageCounts().layouts - layoutsBefore, 1);

  // The late picture stalls until the end of the test.
  server_.serveFile("/first.png", TestHttpServer::File(tall));
  server_.serveFile("/late.png", TestHttpServer::File(tall).stallingAt(0));
  servePage("/late.html", "<p>Top</p><img src=\"first.png\"><img src=\"late.png\"><p>Below</p>");
  webView_->loadRequest(ui::URLRequest::withURL(server_.url("/late.html")));
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  const double lateBefore = webView_->contentSize().height;
  const long long lateLayouts = ui::testing::webPageCounts().layouts;
  // Time goes on while the late one is still asked for.
  ASSERT_TRUE(ui::testing::pumpUntil([&] {
    clock.advance(0.05);
    return webView_->contentSize().height >= lateBefore + 60;
  }));
  EXPECT_EQ(ui::testing::webPageCounts().layouts - lateLayouts, 1);
  EXPECT_TRUE(webView_->isLoadingPictures()) << "the late one is still on its way";
}

// With the network down (the program's "--network none"), remote pictures are
// not asked for at all; pictures of the article set's folder still come from
// the disk.
TEST_F(WebViewPicturesTest, RemotePicturesAreAskedForOnlyWhenTheNetworkIsThere) {
  const std::string articles = base::paths().documents + "/set";
  ASSERT_TRUE(base::files::createDirectories(articles));
  ASSERT_TRUE(base::files::writeFileAtomically(articles + "/local.png",
                                               pngOfColor(gfx::Color::rgb(0, 0, 1))));
  server_.serveFile("/remote.png", TestHttpServer::File(redPng()));
  ASSERT_TRUE(base::files::writeFileAtomically(
      articles + "/A.html",
      "<p><img src=\"" + server_.url("/remote.png") + "\"></p><p><img src=\"local.png\"></p>"));
  webView_->addReadableDirectory(base::paths().documents);
  struct Case {
    net::NetworkStatus status;
    std::size_t requests;
  } const cases[] = {{net::NetworkStatus::NotReachable, 0},
                     {net::NetworkStatus::ReachableViaWiFi, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(net::networkStatusName(c.status));
    net::ReachabilityMonitor::setFixedStatus(c.status);
    auto view = std::make_shared<ui::WebView>(ui::Rect(0, 0, 320, 480));
    std::swap(view, webView_);
    webView_->addReadableDirectory(base::paths().documents);
    webView_->loadRequest(ui::URLRequest::withURL("file://" + articles + "/A.html"));
    ASSERT_TRUE(ui::testing::waitForPage(*webView_));
    ASSERT_TRUE(ui::testing::waitForPictures(*webView_));
    EXPECT_EQ(server_.requestsFor("/remote.png").size(), c.requests);
    EXPECT_EQ(pixelsWhere(isRed) >= kRedPicturePixels, c.requests == 1);
    EXPECT_GE(pixelsWhere(isBlue), kRedPicturePixels) << "the article set's own picture";
    server_.clearRequests();
  }
}

// The viewer loads each page again from text as soon as it finishes (with
// the first page's pictures still on their way); that copy, a copy loaded
// later and a page reached again through the history ask for no picture a
// second time, a missing one included.
TEST_F(WebViewPicturesTest, APageShownAgainFetchesNoPictureAgain) {
  const std::string html =
      "<p>Article</p><img src=\"slow.png\"><img src=\"gone.png\"><img src=\"slow.png\">";
  servePage("/article.html", html);
  servePage("/other.html", "<p>Other</p>");
  server_.serveFile("/slow.png", TestHttpServer::File(redPng()).stallingAt(0));
  const std::string url = server_.url("/article.html");
  delegate_->onFinish = [&, copied = false](ui::WebView& view) mutable {
    if (std::exchange(copied, true)) return;
    view.loadHTMLStringBaseURL(html, url);
  };
  webView_->loadRequest(ui::URLRequest::withURL(url));
  ASSERT_TRUE(waitForFinishes(2));
  // Both asked for (the fetches run side by side, in any order) before the
  // stalled one is let go.
  ASSERT_TRUE(ui::testing::pumpUntil([&] {
    return server_.requestsFor("/slow.png").size() == 1 &&
           server_.requestsFor("/gone.png").size() == 1;
  }));
  server_.releaseStalls();
  ASSERT_TRUE(ui::testing::waitForPictures(*webView_));
  EXPECT_GE(pixelsWhere(isRed), 2 * kRedPicturePixels);
  const auto requests = [&] {
    return std::vector<std::size_t>{server_.requestsFor("/slow.png").size(),
                                    server_.requestsFor("/gone.png").size()};
  };
  EXPECT_EQ(requests(), (std::vector<std::size_t>{1, 1}));

  // Shown again: the pictures are there at the finish, nothing is asked.
  const auto shownAtOnce = [&](const std::string& how) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(ui::testing::waitForPage(*webView_));
    EXPECT_FALSE(webView_->isLoadingPictures());
    EXPECT_GE(pixelsWhere(isRed), 2 * kRedPicturePixels);
    EXPECT_EQ(requests(), (std::vector<std::size_t>{1, 1}));
  };
  webView_->loadHTMLStringBaseURL(html, url);
  shownAtOnce("the copy again");
  webView_->loadRequest(ui::URLRequest::withURL(server_.url("/other.html")));
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  webView_->goBack();
  shownAtOnce("back");
}

// A new load drops the pictures of the old page still waiting to be asked
// for; those already asked for end without touching the new page.
TEST_F(WebViewPicturesTest, ANewLoadDropsThePicturesTheOldPageStillWaitedFor) {
  std::string html = "<p>Old page</p>";
  for (int i = 1; i <= 6; ++i) {
    const std::string name = "old" + std::to_string(i) + ".png";
    server_.serveFile("/" + name, TestHttpServer::File(redPng()).stallingAt(0));
    html += "<img src=\"" + name + "\">";
  }
  servePage("/old.html", html);
  servePage("/new.html", "<p>New page</p><img src=\"new.png\" width=\"40\" height=\"20\">");
  server_.serveFile("/new.png", TestHttpServer::File(pngOfColor(gfx::Color::rgb(0, 0, 1))));
  webView_->loadRequest(ui::URLRequest::withURL(server_.url("/old.html")));
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  const auto asked = [&] {
    int n = 0;
    for (int i = 1; i <= 6; ++i) {
      n += static_cast<int>(server_.requestsFor("/old" + std::to_string(i) + ".png").size());
    }
    return n;
  };
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return asked() == ui::WebView::kPicturesInFlight; }));

  webView_->loadRequest(ui::URLRequest::withURL(server_.url("/new.html")));
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return pixelsWhere(isBlue) >= kRedPicturePixels; }));
  const gfx::Image before = snapshot();
  const ui::Size sizeBefore = webView_->contentSize();

  server_.releaseStalls();
  ASSERT_TRUE(ui::testing::waitForPictures(*webView_));
  base::drainGlobalQueues();
  ui::testing::pump();
  EXPECT_EQ(asked(), ui::WebView::kPicturesInFlight) << "the waiting ones were never asked for";
  EXPECT_TRUE(snapshot().samePixels(before)) << "nothing of the old page drawn";
  EXPECT_EQ(webView_->contentSize(), sizeBefore);
  EXPECT_NE(webView_->pageText().find("New page"), std::string::npos);
}

// The stylesheets a page links are fetched side by side before its one
// parse; one that the parse finds besides (@import) costs one more round.
TEST_F(WebViewPicturesTest, LinkedStylesheetsAreFetchedTogetherBeforeThePageShows) {
  server_.handle("GET", "/first.css", [](const TestHttpServer::Request&) {
    TestHttpServer::Response r;
    r.body = ".a { color: #00ff00; font-size: 30px; }";
    r.contentType = "text/css";
    r.stallAt = 0;
    return r;
  });
  server_.serveFile("/second.css",
                    TestHttpServer::File("@import \"third.css\";\n@import url( 'fourth.css' );"));
  server_.serveFile("/third.css", TestHttpServer::File(".b { color: #0000ff; font-size: 30px; }"));
  server_.serveFile("/fourth.css", TestHttpServer::File(".c { color: #ff0000; font-size: 30px; }"));
  servePage("/styled.html",
            "<html><head><link rel=\"stylesheet\" href=\"first.css\">"
            "<link rel=\"stylesheet\" href=\"second.css\"></head>"
            "<body><p class=\"a\">Green</p><p class=\"b\">Blue</p><p class=\"c\">Red</p>"
            "</body></html>");
  webView_->loadRequest(ui::URLRequest::withURL(server_.url("/styled.html")));
  ASSERT_TRUE(ui::testing::pumpUntil([&] {
    return server_.requestsFor("/first.css").size() == 1 &&
           server_.requestsFor("/second.css").size() == 1;
  })) << "the second asked for while the first is on its way";
  EXPECT_TRUE(webView_->isLoading()) << "the page waits for its stylesheets";
  EXPECT_TRUE(server_.requestsFor("/third.css").empty()) << "found by the parse";
  server_.releaseStalls();
  ASSERT_TRUE(ui::testing::waitForPage(*webView_));
  EXPECT_EQ(delegate_->finishes, 1);
  EXPECT_GT(pixelsWhere(isGreen), 100);
  EXPECT_GT(pixelsWhere(isBlue), 100);
  EXPECT_GT(pixelsWhere(isRed), 100);
  for (const char* path : {"/first.css", "/second.css", "/third.css", "/fourth.css"}) {
    EXPECT_EQ(server_.requestsFor(path).size(), 1u) << path;
  }
}

TEST(WebResourceLoadingTest, LinkedStylesheetsAreFoundByAScanOfTheTags) {
  const std::string page = "http://example.org/wiki/Page.html";
  struct Case {
    std::string html;
    std::vector<std::string> sheets;
  } const cases[] = {
      {R"(<link rel="stylesheet" href="a.css">)", {"http://example.org/wiki/a.css"}},
      {R"(<LINK REL=StyleSheet HREF=a.css />)", {"http://example.org/wiki/a.css"}},
      {R"(<link href='a.css' media="screen" rel="stylesheet"/><link rel=stylesheet href=a.css>)",
       {"http://example.org/wiki/a.css"}},
      {R"(<base href="http://cdn.example.org/s/"><link rel="stylesheet" href="b.css?x=1&amp;y=2">)",
       {"http://cdn.example.org/s/b.css?x=1&y=2"}},
      {R"(<link rel="stylesheet" href="/c.css"><base href="http://cdn.example.org/s/">)",
       {"http://cdn.example.org/c.css"}},
      {R"(<!-- <link rel="stylesheet" href="c.css"> --><p>text</p>)", {}},
      {R"(<script>var s = '<link rel="stylesheet" href="d.css">';</script>)", {}},
      {R"(<style>a::after { content: "<link rel='stylesheet' href='e.css'>" }</style>)", {}},
      {R"(<link rel="icon" href="f.ico"><link rel="alternate stylesheet" href="f.css">)", {}},
      {R"(<link rel="stylesheet" href="">)", {}},
      {R"(<link rel="stylesheet" href="a.css"><img alt="g.css><link rel="stylesheet" href="g.css">)",
       {"http://example.org/wiki/a.css"}},
      {R"(<link rel="stylesheet" href="g.css)", {}},
      {R"(<link rel="stylesheet" href="g.css")", {}},
      {R"(<p>a < b</p><link rel="stylesheet" href="h.css"><!-- unended)",
       {"http://example.org/wiki/h.css"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::linkedStylesheets(c.html, page), c.sheets) << c.html;
  }
}

TEST(WebResourceLoadingTest, PicturesWithoutASizeAreFoundByAScanOfTheTags) {
  const std::string base = "http://example.org/wiki/Page.html";
  struct Case {
    std::string html;
    std::vector<std::string> pictures;
  } const cases[] = {
      {R"(<img src="a.png">)", {"http://example.org/wiki/a.png"}},
      {R"(<IMG SRC=a.png WIDTH=40>)", {"http://example.org/wiki/a.png"}},
      {R"(<img height="40" src='/b.png'/>)", {"http://example.org/b.png"}},
      {R"(<img src="a.png" width="40" height="30"><img src="c.png?x=1&amp;y=2">)",
       {"http://example.org/wiki/c.png?x=1&y=2"}},
      {R"(<img src="d.png"><p>text</p><img src="d.png" alt="again">)",
       {"http://example.org/wiki/d.png"}},
      {R"(<img src=""><img alt="no source">)", {}},
      {R"(<!-- <img src="e.png"> --><script>var s = '<img src="f.png">';</script>)", {}},
      {R"(<p title="<img src='g.png'>">text</p>)", {}},
      {R"(<img src="h.png)", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::picturesWithoutSize(c.html, base), c.pictures) << c.html;
  }
}

// Pictures are kept decoded no wider than the screen can show them, with
// their size in points, so that the page lays out as with the original.
TEST(WebResourceLoadingTest, PicturesAreDecodedNoLargerThanTheScreenShowsThem) {
  struct Case {
    ui::Size size;
    int pixelWidth;
  } const cases[] = {{{2000, 500}, 640}, {{641, 3}, 640},     {{300, 100}, 300},
                     {{640, 480}, 640},  {{2500, 2000}, 640},  // large: decoded one at a time
                     {{5200, 1300}, 640}};  // a JPEG of it decoded at an eighth first
  for (const auto& c : cases) {
    const gfx::Image green = ui::imageWithColor(gfx::Color::rgb(0, 1, 0), c.size, 1);
    const std::pair<const char*, std::string> files[] = {{"PNG", *gfx::encodePng(green)},
                                                         {"JPEG", *gfx::encodeJpeg(green, 0.9)}};
    for (const auto& [format, file] : files) {
      SCOPED_TRACE(std::to_string(c.size.width) + " " + format);
      const gfx::Image decoded = ui::decodePagePicture(file, 640);
      ASSERT_FALSE(decoded.isNull());
      EXPECT_EQ(decoded.width(), c.pixelWidth);
      EXPECT_EQ(decoded.size().width, c.size.width) << "the size in points stays";
      EXPECT_NEAR(decoded.size().height, c.size.height, 0.5);
      EXPECT_TRUE(isGreen(decoded.pixel(decoded.width() / 2, decoded.height() / 2)));
    }
  }
  EXPECT_TRUE(ui::decodePagePicture("<html>not a picture</html>", 640).isNull());
  EXPECT_TRUE(ui::decodePagePicture(redPng().substr(0, 40), 640).isNull());
}

TEST(WebResourceLoadingTest, TheStoreKeepsThePicturesOfThePageShownWithinItsBudget) {
  const gfx::Image square = ui::imageWithColor(gfx::Color::rgb(1, 0, 0), {100, 100}, 1);
  const std::size_t bytes = 100 * 100 * 4;
  ui::WebPictureStore store(3 * bytes);
  EXPECT_TRUE(store.add("a", square));
  EXPECT_TRUE(store.add("b", square));
  EXPECT_EQ(store.picture("a").data(), square.data()) << "shared, not copied";

  store.beginPage();  // uses a, not b
  EXPECT_TRUE(store.hasAnswer("a"));
  EXPECT_FALSE(store.picture("b").isNull()) << "looked at, not used";
  EXPECT_TRUE(store.add("c", square));
  EXPECT_TRUE(store.add("d", square)) << "b, unused by this page, makes room";
  EXPECT_TRUE(store.picture("b").isNull());
  EXPECT_FALSE(store.add("e", square)) << "every picture left is this page's";
  EXPECT_EQ(store.bytes(), 3 * bytes);
  EXPECT_FALSE(store.hasAnswer("b")) << "dropped, so asked for again when needed";

  store.addFailure("x");
  EXPECT_TRUE(store.hasAnswer("x"));
  EXPECT_TRUE(store.picture("x").isNull());
  store.beginPage();
  EXPECT_TRUE(store.add("x", square)) << "a picture replaces the failure, room made";
  EXPECT_FALSE(store.picture("x").isNull());
  EXPECT_EQ(store.count(), 3u);
}

// A small picture is kept as its file, a few times smaller than its pixels,
// and decoded again when drawn: its size is known without decoding, and the
// decoded copies of the pictures drawn last are kept within a budget of their
// own. A large picture, or one whose file is not much smaller, stays decoded.
TEST(WebResourceLoadingTest, SmallPicturesAreKeptAsTheirFilesAndDecodedWhenDrawn) {
  const std::string green = pngOfColor(gfx::Color::rgb(0, 1, 0), {200, 100});
  const std::string blue = pngOfColor(gfx::Color::rgb(0, 0, 1), {200, 100});
  const gfx::Image decoded = ui::decodePagePicture(green, 640);
  const std::size_t pixels = ui::pictureBytes(decoded);
  ASSERT_TRUE(ui::WebPictureStore::keepsAsFile(decoded, green));
  // Two decoded copies fit, not three.
  ui::WebPictureStore store(ui::WebPictureStore::kDefaultByteBudget, 5 * pixels / 2);
  ASSERT_TRUE(store.addFile("g", green, 640, decoded.size()));
  ASSERT_TRUE(store.addFile("b", blue, 640, decoded.size()));
  ASSERT_TRUE(store.addFile("g2", green, 640, decoded.size()));
  EXPECT_EQ(store.bytes(), 2 * green.size() + blue.size()) << "the files, not their pixels";
  EXPECT_TRUE(store.hasPicture("g"));
  EXPECT_FALSE(store.hasPicture("x"));
  EXPECT_EQ(store.pictureSize("g"), ui::Size(200, 100));
  EXPECT_EQ(store.pictureSize("x"), ui::Size());
  EXPECT_EQ(store.decodedCopyBytes(), 0u) << "nothing decoded until drawn";

  const gfx::Image g = store.picture("g");
  ASSERT_FALSE(g.isNull());
  EXPECT_TRUE(g.samePixels(decoded));
  EXPECT_TRUE(isBlue(store.picture("b").pixel(100, 50)));
  EXPECT_EQ(store.decodedCopyBytes(), 2 * pixels);
  EXPECT_EQ(store.picture("g").data(), g.data()) << "a copy kept is shared, not decoded again";
  // "b" was drawn longest ago: its copy makes room.
  EXPECT_TRUE(isGreen(store.picture("g2").pixel(100, 50)));
  EXPECT_EQ(store.decodedCopyBytes(), 2 * pixels);
  EXPECT_EQ(store.picture("g").data(), g.data());
  EXPECT_TRUE(isBlue(store.picture("b").pixel(100, 50))) << "decoded again";

  // Replaced by a decoded picture: its copy goes with its file.
  const gfx::Image red = ui::imageWithColor(gfx::Color::rgb(1, 0, 0), {10, 10}, 1);
  ASSERT_TRUE(store.add("g", red));
  EXPECT_EQ(store.picture("g").data(), red.data());
  EXPECT_EQ(store.pictureSize("g"), ui::Size(10, 10));
  EXPECT_EQ(store.decodedCopyBytes(), pixels) << "b's copy alone";

  // Stays decoded: over a megapixel, or a file as large as its pixels.
  const std::string large = pngOfColor(gfx::Color::rgb(0, 1, 0), {1200, 1000});
  EXPECT_FALSE(ui::WebPictureStore::keepsAsFile(ui::decodePagePicture(large, 2000), large));
  const std::string dot = pngOfColor(gfx::Color::rgb(0, 1, 0), {1, 1});
  EXPECT_FALSE(ui::WebPictureStore::keepsAsFile(ui::decodePagePicture(dot, 640), dot));
  EXPECT_FALSE(ui::WebPictureStore::keepsAsFile(gfx::Image(), green));
}

}  // namespace
