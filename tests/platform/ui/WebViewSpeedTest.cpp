#include <future>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "WebViewTestSetUp.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/UITesting.h"
#include "support/TempDir.h"

namespace {

using orvtest::TestHttpServer;

class WebViewSpeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(webviewtest::setUpWebViewTest(temp_));
    ASSERT_TRUE(base::files::createDirectories(temp_.file("Documents")));
    net::ReachabilityMonitor::setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(server_.isRunning());
    red_ = *gfx::encodePng(ui::imageWithColor(gfx::Color::rgb(1, 0, 0), {40, 100}, 1));
  }
  void TearDown() override {
    if (webView_) ui::testing::pumpUntil([&] { return !webView_->isLoadingPictures(); });
    base::drainGlobalQueues();
    ui::testing::pump();
    webView_.reset();
    ui::testing::resetForTesting();
    net::ReachabilityMonitor::setFixedStatus(std::nullopt);
  }

  orvtest::TempDir temp_;
  TestHttpServer server_;
  std::shared_ptr<ui::WebView> webView_;
  std::string red_;
};

// A picture whose box its attributes or its style fix is only drawn when it
// comes; one that gives its box the size lays the page out once more. Each
// page is parsed once.
TEST_F(WebViewSpeedTest, OnlyAPictureThatSizesItsBoxLaysThePageOutAgain) {
  struct Case {
    const char* name;
    const char* markup;
    long long layoutsAfterPictures;
  } const cases[] = {
      {"attributes", "<img src=\"red.png\" width=\"40\" height=\"100\">", 0},
      {"style attribute", "<img src=\"red.png\" style=\"width: 40px; height: 100px\">", 0},
      {"style rule",
       "<style>img.fixed { width: 40px; height: 100px }</style>"
       "<img class=\"fixed\" src=\"red.png\">",
       0},
      {"no size", "<img src=\"red.png\">", 1},
      {"width only", "<img src=\"red.png\" style=\"width: 40px\">", 1},
  };
  int page = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A view of its own each time: the picture store keeps pictures for the
    // view's life.
    webView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, 320, 480));
    const std::string path = "/page" + std::to_string(++page) + ".html";
    std::string html = std::string("<p>Above</p>") + c.markup + "<p>Below</p>";
    const std::string picture = "red" + std::to_string(page) + ".png";
    html.replace(html.find("red.png"), 7, picture);
    // The picture is answered only once the page has been shown, so that its
    // layout cannot be counted among the page's own on a busy machine.
    struct Gate {
      std::promise<void> promise;
      bool open = false;
      void release() {
        if (!open) promise.set_value();
        open = true;
      }
      ~Gate() { release(); }
    } gate;
    const std::shared_future<void> released = gate.promise.get_future().share();
    server_.handle("GET", "/" + picture, [this, released](const TestHttpServer::Request&) {
      released.wait();
      TestHttpServer::Response r;
      r.body = red_;
      r.contentType = "image/png";
      return r;
    });
    server_.handle("GET", path, [html](const TestHttpServer::Request&) {
      TestHttpServer::Response r;
      r.body = html;
      r.contentType = "text/html";
      return r;
    });
    const auto before = ui::testing::webPageCounts();
    webView_->loadRequest(ui::URLRequest::withURL(server_.url(path)));
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return webView_->contentSize().height > 0; }));
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return !webView_->isLoading(); }));
    const auto shown = ui::testing::webPageCounts();
    gate.release();
    ASSERT_TRUE(ui::testing::waitForPictures(*webView_));
    const auto after = ui::testing::webPageCounts();
    EXPECT_EQ(after.parses - before.parses, 1);
    EXPECT_EQ(after.layouts - shown.layouts, c.layoutsAfterPictures);
    EXPECT_EQ(after.onMainThread, before.onMainThread);
  }
}

// The view's own style sheet is cut down to the tags a page names before the
// parse. The HTML parser makes html, head, body and tbody of its own, so a
// page that leaves them out must still get their rules (the head hidden, the
// body's margin, the table's rows), and lay out as the page that writes them.
TEST(WebPageStyleTest, ElementsTheParserPutsInKeepTheirRules) {
  const std::string content =
      "<p id=\"first\">Ribeira</p>"
      "<table id=\"table\"><TBODYROWS><tr><td id=\"cell\">Area</td><td>41 km</td></tr>"
      "<tr><td id=\"second\">People</td><td>232,000</td></tr><TBODYEND></table>"
      "<ul><li id=\"outer\">Porto<ul><li id=\"inner\">Ribeira</li></ul></li></ul>"
      "<p id=\"last\">End</p>";
  const auto with = [&](bool written) {
    std::string body = content;
    body.replace(body.find("<TBODYROWS>"), 11, written ? "<tbody>" : "");
    body.replace(body.find("<TBODYEND>"), 10, written ? "</tbody>" : "");
    return written ? "<html><head><title>Porto</title></head><body>" + body + "</body></html>"
                   : "<title>Porto</title>" + body;
  };
  ui::WebPage left(with(false), "http://example.org/", {}, ui::Size(320, 480));
  ui::WebPage written(with(true), "http://example.org/", {}, ui::Size(320, 480));
  left.layout(320, 480);
  written.layout(320, 480);
  EXPECT_EQ(left.size(), written.size());
  for (const char* id : {"first", "table", "cell", "second", "outer", "inner", "last"}) {
    SCOPED_TRACE(id);
    const std::optional<ui::Point> a = left.anchorPosition(id);
    const std::optional<ui::Point> b = written.anchorPosition(id);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
  }
  // The body's margin, and the title kept out of the page.
  EXPECT_EQ(left.anchorPosition("first")->x, 8);
  EXPECT_LT(left.anchorPosition("first")->y, 40);
  EXPECT_GT(left.anchorPosition("second")->y, left.anchorPosition("cell")->y);
}

}  // namespace
