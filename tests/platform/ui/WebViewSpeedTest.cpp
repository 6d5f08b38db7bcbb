#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "WebViewTestSetUp.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/BitmapContext.h"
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

class LongPageDelegate : public ui::WebViewDelegate {
 public:
  void webViewDidFinishLoad(ui::WebView& view) override {
    ++finishes;
    urls.push_back(view.currentURL());
  }
  int finishes = 0;
  std::vector<std::string> urls;
};

// A page of more than 200 KB: a first and a last paragraph with ids, and
// many paragraphs, each with a link, between them.
std::string longPageText(const std::string& title) {
  std::string html = "<html><head><title>" + title +
                     "</title><style>p { margin: 4px }</style></head><body>"
                     "<p id=\"first\">Start of " +
                     title + "</p>";
  for (int i = 0; html.size() < 210 * 1024; ++i) {
    html += "<p>Paragraph " + std::to_string(i) +
            " of the long page, with a few words to wrap <a href=\"#first\">back</a></p>\n";
  }
  return html + "<p id=\"last\">End of " + title + "</p></body></html>";
}

// Whether the view, drawn now, shows anything but its white background.
bool drawsDarkPixels(ui::WebView& view) {
  auto context = gfx::BitmapContext::create(320, 480, gfx::BitmapFormat::RGBX);
  if (!context) return false;
  view.drawHierarchy(*context);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 320; ++x) {
      const gfx::Rgba8 p = context->pixel(x, y);
      if (p.r < 128 && p.g < 128 && p.b < 128) return true;
    }
  }
  return false;
}

class WebViewSpeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(webviewtest::setUpWebViewTest(temp_));
    ASSERT_TRUE(base::files::createDirectories(temp_.file("Documents")));
    net::ReachabilityMonitor::setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(server_.isRunning());
    server_.serveFile("/red.png", TestHttpServer::File(*gfx::encodePng(
                                      ui::imageWithColor(gfx::Color::rgb(1, 0, 0), {40, 100}, 1))));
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
    const std::string html = std::string("<p>Above</p>") + c.markup + "<p>Below</p>";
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
    ASSERT_TRUE(ui::testing::waitForPictures(*webView_));
    const auto after = ui::testing::webPageCounts();
    EXPECT_EQ(after.parses - before.parses, 1);
    EXPECT_EQ(after.layouts - shown.layouts, c.layoutsAfterPictures);
    EXPECT_EQ(after.onMainThread, before.onMainThread);
  }
}

// A long page shows its first part, drawn and scrollable, while the whole is
// parsed; the whole then takes its place where it was scrolled to, and only
// then does the load finish (history, callback). Two parses for it; a short
// page is parsed once.
TEST_F(WebViewSpeedTest, ALongPageShowsItsFirstPartBeforeItFinishes) {
  webView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, 320, 480));
  auto delegate = std::make_shared<LongPageDelegate>();
  webView_->setDelegate(delegate);
  const auto before = ui::testing::webPageCounts();
  webView_->loadHTMLStringBaseURL(longPageText("Lusarnia"), "http://example.org/long.html");
  ASSERT_TRUE(ui::testing::pumpUntil(
      [&] { return webView_->contentSize().height > 0 || !webView_->isLoading(); }, 30));
  ASSERT_TRUE(webView_->isLoading()) << "finished before its first part was shown";
  EXPECT_EQ(delegate->finishes, 0);
  EXPECT_TRUE(webView_->historyURLs().empty());
  // The first part: text, links, drawn; the end of the page not yet there.
  const std::string text = webView_->pageText();
  EXPECT_NE(text.find("Start of Lusarnia"), std::string::npos);
  EXPECT_EQ(text.find("End of Lusarnia"), std::string::npos);
  EXPECT_FALSE(webView_->links().empty());
  EXPECT_TRUE(drawsDarkPixels(*webView_));
  webView_->setContentOffset({0, 300});
  EXPECT_EQ(webView_->contentOffset().y, 300);
  const double firstPartHeight = webView_->contentSize().height;

  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !webView_->isLoading(); }, 30));
  const auto after = ui::testing::webPageCounts();
  EXPECT_EQ(delegate->finishes, 1);
  EXPECT_EQ(webView_->historyURLs().size(), 1u);
  EXPECT_EQ(webView_->contentOffset().y, 300);
  EXPECT_GT(webView_->contentSize().height, firstPartHeight);
  EXPECT_NE(webView_->pageText().find("End of Lusarnia"), std::string::npos);
  EXPECT_EQ(after.parses - before.parses, 2);
  EXPECT_EQ(after.onMainThread, before.onMainThread);

  // The same text again (the viewer's copy) reuses the kept layout: no parse.
  webView_->loadHTMLStringBaseURL(longPageText("Lusarnia"), "http://example.org/long.html");
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return delegate->finishes == 2; }, 30));
  EXPECT_EQ(ui::testing::webPageCounts().parses, after.parses);

  // A short page: one parse, no first part.
  const auto shortBefore = ui::testing::webPageCounts();
  webView_->loadHTMLStringBaseURL("<p>Short</p>", "http://example.org/short.html");
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return delegate->finishes == 3; }, 30));
  EXPECT_EQ(ui::testing::webPageCounts().parses - shortBefore.parses, 1);
}

// A load that replaces a long page while its first part is shown drops both
// the part and the whole: the replaced page never finishes nor enters the
// history, and the view ends on the new page.
TEST_F(WebViewSpeedTest, ALoadReplacingAFirstPartDropsTheLongPage) {
  webView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, 320, 480));
  auto delegate = std::make_shared<LongPageDelegate>();
  webView_->setDelegate(delegate);
  webView_->loadHTMLStringBaseURL(longPageText("Lusarnia"), "http://example.org/long.html");
  ASSERT_TRUE(ui::testing::pumpUntil(
      [&] { return webView_->contentSize().height > 0 || !webView_->isLoading(); }, 30));
  ASSERT_TRUE(webView_->isLoading());
  webView_->loadHTMLStringBaseURL("<p>Other page</p>", "http://example.org/other.html");
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !webView_->isLoading(); }, 30));
  // The view's worker is serial: the long page's whole parse ended before
  // the new page's began.
  EXPECT_EQ(delegate->finishes, 1);
  EXPECT_EQ(delegate->urls, std::vector<std::string>{"http://example.org/other.html"});
  EXPECT_EQ(webView_->historyURLs(), std::vector<std::string>{"http://example.org/other.html"});
  EXPECT_EQ(webView_->pageText().find("Lusarnia"), std::string::npos);
  EXPECT_NE(webView_->pageText().find("Other page"), std::string::npos);
}

// Where a long page's text is cut for its first part: after a whole tag at
// least the given bytes into the body, never inside markup that is not
// markup (comments, scripts, styles) nor inside a quoted value.
TEST(WebPagePrefixTest, CutsAfterAWholeTagPastTheBodysStart) {
  const std::string filler(120, 'x');
  struct Case {
    const char* name;
    std::string html;
    std::string cutAfter;  // the text the part ends with; "" for no cut
  } const cases[] = {
      {"short page", "<body><p>short</p></body>", ""},
      {"after the first tag past the mark", "<body><p>" + filler + "</p><p>more</p></body>",
       "</p>"},
      {"counted from the body, not the head",
       "<head><style>" + filler + filler + "</style></head><body><p>" + filler +
           "</p><p>more</p></body>",
       "</p>"},
      {"a comment is skipped whole", "<body><!-- " + filler + " <p> --><p>more</p></body>", "-->"},
      {"a script's text is not markup",
       "<body><script>var a = '" + filler + "<p>';</script><p>more</p></body>", "</script>"},
      {"a quoted '>' does not end a tag",
       "<body><a title=\"" + filler + "> x\" href=\"#\">link</a><p>more</p></body>", "href=\"#\">"},
      {"no body tag: counted from the start", "<p>" + filler + "</p><p>more</p>", "</p>"},
      {"an unended comment gives no cut", "<body><!-- " + filler + filler, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t cut = ui::pagePrefixLength(c.html, 100);
    if (c.cutAfter.empty()) {
      EXPECT_EQ(cut, 0u);
      continue;
    }
    ASSERT_GT(cut, 0u);
    ASSERT_LT(cut, c.html.size());
    const std::string part = c.html.substr(0, cut);
    EXPECT_EQ(part.substr(part.size() - std::min(part.size(), c.cutAfter.size())), c.cutAfter);
    // Never before the mark, counted from the body's start tag's end.
    const std::size_t body = c.html.find("<body>");
    EXPECT_GE(cut, (body == std::string::npos ? 0 : body + 6) + 100);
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
