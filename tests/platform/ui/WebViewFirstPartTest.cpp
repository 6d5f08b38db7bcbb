// A long page shows its first part, parsed and laid out on its own, while
// the rest is parsed into the same page; the whole then takes its place.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebViewTestSetUp.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/BitmapContext.h"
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
  void webViewDidStartLoad(ui::WebView&) override { ++starts; }
  void webViewDidFinishLoad(ui::WebView& view) override {
    ++finishes;
    urls.push_back(view.currentURL());
  }
  int starts = 0;
  int finishes = 0;
  std::vector<std::string> urls;
};

// A page of 180 KB: a first paragraph with a link to the last one
// and a picture, then many paragraphs, each with a link back, and the last
// paragraph.
std::string longPageText(const std::string& title, const std::string& pictureURL) {
  std::string html = "<html><head><title>" + title +
                     "</title><style>p { margin: 4px }</style></head><body>"
                     "<p id=\"first\">Start of " +
                     title + " <a href=\"#last\">to the end</a> <img src=\"" + pictureURL +
                     "\" width=\"40\" height=\"40\"></p>";
  for (int i = 0; html.size() < 180 * 1024; ++i) {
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

// Holds the parse of a text of one length (the whole long page) until
// released, so that a test sees the first part alone.
class ParseGate {
 public:
  explicit ParseGate(std::size_t length) : length_(length) {
    ui::setWebPageParseHookForTesting([this](std::size_t length) {
      if (length != length_) return;
      std::unique_lock lock(mutex_);
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
    });
  }
  ~ParseGate() {
    release();
    ui::setWebPageParseHookForTesting({});
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool isHeld() {
    std::lock_guard lock(mutex_);
    return held_ && !released_;
  }

 private:
  std::size_t length_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
};

class WebViewFirstPartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(webviewtest::setUpWebViewTest(temp_));
    net::ReachabilityMonitor::setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(server_.isRunning());
    server_.serveFile("/red.png", TestHttpServer::File(*gfx::encodePng(
                                      ui::imageWithColor(gfx::Color::rgb(1, 0, 0), {40, 40}, 1))));
    webView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, 320, 480));
    webView_->setDelegate(delegate_);
    html_ = longPageText("Lusarnia", server_.url("/red.png"));
  }
  void TearDown() override {
    gate_.reset();
    if (webView_) ui::testing::pumpUntil([&] { return !webView_->isLoadingPictures(); });
    base::drainGlobalQueues();
    ui::testing::pump();
    webView_.reset();
    ui::testing::resetForTesting();
    net::ReachabilityMonitor::setFixedStatus(std::nullopt);
  }

  // Loads the long page with its whole parse held, until its first part
  // shows.
  void showFirstPart() {
    gate_ = std::make_unique<ParseGate>(html_.size());
    webView_->loadHTMLStringBaseURL(html_, kURL);
    ASSERT_TRUE(ui::testing::pumpUntil(
        [&] { return webView_->contentSize().height > 0 && gate_->isHeld(); }, 30));
    ASSERT_TRUE(webView_->isLoading());
  }
  void finishWhole() {
    gate_->release();
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return !webView_->isLoading(); }, 30));
  }
  std::size_t pictureRequests() {
    const auto requests = server_.requests();
    return static_cast<std::size_t>(std::count_if(
        requests.begin(), requests.end(), [](const auto& r) { return r.path == "/red.png"; }));
  }

  static constexpr const char* kURL = "http://example.org/long.html";
  orvtest::TempDir temp_;
  TestHttpServer server_;
  std::shared_ptr<LongPageDelegate> delegate_ = std::make_shared<LongPageDelegate>();
  std::shared_ptr<ui::WebView> webView_;
  std::string html_;
  std::unique_ptr<ParseGate> gate_;
};

// The first part is drawn, scrolls and answers text and links, while the
// load is still under way: no finish, no history entry, no picture asked
// for. The whole then takes its place where it was scrolled to and the load
// finishes; the viewer's copy of the page (the same text as a string) keeps
// that place too. The page is parsed once (its part, then its rest), off
// the main thread; a short page is parsed once too.
TEST_F(WebViewFirstPartTest, TheFirstPartShowsUntilTheWholeTakesItsPlace) {
  const auto before = ui::testing::webPageCounts();
  ASSERT_NO_FATAL_FAILURE(showFirstPart());
  EXPECT_EQ(delegate_->finishes, 0);
  EXPECT_TRUE(webView_->historyURLs().empty());
  const std::string text = webView_->pageText();
  EXPECT_NE(text.find("Start of Lusarnia"), std::string::npos);
  EXPECT_EQ(text.find("End of Lusarnia"), std::string::npos);
  EXPECT_FALSE(webView_->links().empty());
  EXPECT_TRUE(drawsDarkPixels(*webView_));
  webView_->setContentOffset({0, 300});
  EXPECT_EQ(webView_->contentOffset().y, 300);
  const double firstPartHeight = webView_->contentSize().height;
  ui::testing::pump();
  EXPECT_EQ(pictureRequests(), 0u);

  ASSERT_NO_FATAL_FAILURE(finishWhole());
  const auto after = ui::testing::webPageCounts();
  EXPECT_EQ(delegate_->finishes, 1);
  EXPECT_EQ(webView_->historyURLs(), std::vector<std::string>{kURL});
  EXPECT_EQ(webView_->contentOffset().y, 300);
  EXPECT_GT(webView_->contentSize().height, firstPartHeight);
  EXPECT_NE(webView_->pageText().find("End of Lusarnia"), std::string::npos);
  EXPECT_EQ(after.parses - before.parses, 1);
  EXPECT_EQ(after.onMainThread, before.onMainThread);
  ASSERT_TRUE(ui::testing::waitForPictures(*webView_));
  EXPECT_EQ(pictureRequests(), 1u);

  // The viewer's copy reuses the kept layout, where the page was.
  webView_->loadHTMLStringBaseURL(html_, kURL);
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return delegate_->finishes == 2; }, 30));
  EXPECT_EQ(ui::testing::webPageCounts().parses, after.parses);
  EXPECT_EQ(webView_->contentOffset().y, 300);
  EXPECT_EQ(webView_->historyURLs(), std::vector<std::string>{kURL});

  // A short page: one parse, no first part, shown from its top.
  const auto shortBefore = ui::testing::webPageCounts();
  webView_->loadHTMLStringBaseURL("<p>Short</p>", "http://example.org/short.html");
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return delegate_->finishes == 3; }, 30));
  EXPECT_EQ(ui::testing::webPageCounts().parses - shortBefore.parses, 1);
  EXPECT_EQ(webView_->contentOffset().y, 0);
}

// A link to a fragment of the page, followed while only its first part is
// shown (the part may not hold the fragment yet), loads nothing again: the
// view goes there once the whole page is shown, as one more history entry.
TEST_F(WebViewFirstPartTest, AFragmentAskedForMeanwhileIsGoneToOnceTheWholeIsShown) {
  const std::string url = kURL;
  for (const bool tap : {true, false}) {
    SCOPED_TRACE(tap ? "a tapped link" : "goToFragment");
    webView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, 320, 480));
    delegate_ = std::make_shared<LongPageDelegate>();
    webView_->setDelegate(delegate_);
    const auto before = ui::testing::webPageCounts();
    ASSERT_NO_FATAL_FAILURE(showFirstPart());
    if (tap) {
      const auto links = webView_->links();
      const auto link = std::find_if(links.begin(), links.end(),
                                     [&](const auto& l) { return l.url == url + "#last"; });
      ASSERT_NE(link, links.end());
      webView_->tapAtPoint(
          {link->frame.x + link->frame.width / 2, link->frame.y + link->frame.height / 2});
    } else {
      webView_->goToFragment("last");
    }
    ui::testing::pump();
    EXPECT_EQ(delegate_->starts, 1);
    EXPECT_TRUE(webView_->isLoading());
    const double firstPartHeight = webView_->contentSize().height;

    ASSERT_NO_FATAL_FAILURE(finishWhole());
    EXPECT_EQ(ui::testing::webPageCounts().parses - before.parses, 1);
    EXPECT_EQ(delegate_->starts, 1);
    EXPECT_EQ(delegate_->finishes, 1);
    EXPECT_EQ(webView_->historyURLs(), (std::vector<std::string>{url, url + "#last"}));
    EXPECT_EQ(webView_->currentURL(), url + "#last");
    // The last paragraph, past the first part's end, is in sight.
    EXPECT_GT(webView_->contentOffset().y, firstPartHeight);
    EXPECT_EQ(webView_->contentOffset().y,
              webView_->contentSize().height - webView_->bounds().height);
    gate_.reset();
  }
}

// A load started while the first part shows drops the part and the whole:
// the page shown before comes back at once, the long page never finishes
// nor enters the history, and the view ends on the new page.
TEST_F(WebViewFirstPartTest, ALoadStartedMeanwhileDropsThePartAndTheWhole) {
  webView_->loadHTMLStringBaseURL("<p>Page before</p>", "http://example.org/before.html");
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return delegate_->finishes == 1; }, 30));
  const auto before = ui::testing::webPageCounts();
  ASSERT_NO_FATAL_FAILURE(showFirstPart());
  webView_->loadHTMLStringBaseURL("<p>Other page</p>", "http://example.org/other.html");
  EXPECT_NE(webView_->pageText().find("Page before"), std::string::npos);
  gate_->release();
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !webView_->isLoading(); }, 30));
  EXPECT_EQ(delegate_->urls, (std::vector<std::string>{"http://example.org/before.html",
                                                       "http://example.org/other.html"}));
  EXPECT_EQ(webView_->historyURLs(), (std::vector<std::string>{"http://example.org/before.html",
                                                               "http://example.org/other.html"}));
  EXPECT_NE(webView_->pageText().find("Other page"), std::string::npos);
  // The long page was parsed but never laid out; the part and the whole are
  // gone once the worker has freed them.
  ASSERT_TRUE(ui::testing::pumpUntil(
      [&] { return ui::testing::webPageCounts().alive <= before.alive + 1; }, 30));
  EXPECT_EQ(ui::testing::webPageCounts().layouts - before.layouts, 2);
  EXPECT_EQ(pictureRequests(), 0u);
}

// A picture in the rest of a long page that gives its box the size (no
// width nor height) is asked for once the first part has been drawn, while
// the rest is still parsed, so that the whole is laid out with it once: no layout more when the
// pictures have come, and the picture is drawn at its size. Pictures whose size the page gives
// still wait for the whole.
TEST_F(WebViewFirstPartTest, APictureSizingItsBoxInTheRestComesBeforeTheWholeIsLaidOut) {
  server_.serveFile("/tall.png", TestHttpServer::File(*gfx::encodePng(
                                     ui::imageWithColor(gfx::Color::rgb(1, 0, 0), {40, 300}, 1))));
  html_.insert(html_.find("<p id=\"last\">"),
               "<p><img src=\"" + server_.url("/tall.png") + "\"></p>");
  ASSERT_NO_FATAL_FAILURE(showFirstPart());
  // Asked for once the first part has been drawn.
  ui::testing::pump();
  EXPECT_TRUE(server_.requestsFor("/tall.png").empty());
  EXPECT_TRUE(drawsDarkPixels(*webView_));
  ASSERT_TRUE(ui::testing::pumpUntil(
      [&] {
        return server_.requestsFor("/tall.png").size() == 1 && !webView_->isLoadingPictures();
      },
      30));
  EXPECT_TRUE(gate_->isHeld());
  EXPECT_EQ(pictureRequests(), 0u);

  const auto held = ui::testing::webPageCounts();
  ASSERT_NO_FATAL_FAILURE(finishWhole());
  ASSERT_TRUE(ui::testing::waitForPictures(*webView_));
  EXPECT_EQ(ui::testing::webPageCounts().layouts - held.layouts, 1);
  EXPECT_EQ(pictureRequests(), 1u);
  EXPECT_EQ(server_.requestsFor("/tall.png").size(), 1u);
  // The end of the page, with the picture above the last paragraph.
  webView_->setContentOffset({0, webView_->contentSize().height});
  auto context = gfx::BitmapContext::create(320, 480, gfx::BitmapFormat::RGBX);
  ASSERT_TRUE(context);
  webView_->drawHierarchy(*context);
  int red = 0;
  for (int y = 0; y < 480; ++y) {
    const gfx::Rgba8 p = context->pixel(20, y);
    if (p.r > 200 && p.g < 60 && p.b < 60) ++red;
  }
  EXPECT_EQ(red, 300);
}

// A resize while the first part shows lays nothing out until the whole has
// come; the whole is then laid out for the new width.
TEST_F(WebViewFirstPartTest, AResizeMeanwhileWaitsForTheWhole) {
  ASSERT_NO_FATAL_FAILURE(showFirstPart());
  const auto shown = ui::testing::webPageCounts();
  webView_->setFrame(ui::Rect(0, 0, 280, 480));
  ui::testing::pump();
  EXPECT_EQ(ui::testing::webPageCounts().layouts, shown.layouts);
  EXPECT_EQ(webView_->contentSize().width, 320);
  ASSERT_NO_FATAL_FAILURE(finishWhole());
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !webView_->isLayingOut(); }, 30));
  EXPECT_EQ(webView_->contentSize().width, 280);
  // The whole at the width its parse began with, then at the new one.
  EXPECT_EQ(ui::testing::webPageCounts().layouts - shown.layouts, 2);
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

// A page parsed in two steps, its first part and then its rest into the same
// document, is the page parsed whole: the same text, size and links where
// the part ends inside nested lists and links, inside a box the engine
// lays out as a table, before a table with a caption, inside a table (the
// part then ends after it) and before a style sheet of the rest. A page that
// cannot be continued so is parsed whole: at once where the rest links a
// style sheet or where a formatting element is closed out of order (the
// parser opens it again later), again where the parser built the part's end
// otherwise than its text reads.
TEST(WebPagePartTest, APageParsedInTwoStepsIsThePageParsedWhole) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  const std::string para = "<p>" + words + "<a href=\"x.html\">link</a></p>\n";
  std::string rest;
  for (int i = 0; i < 6; ++i) rest += para;
  const std::string lists = "<ul><li><a href=\"#a\"><span>1</span> <span>one</span></a><ul>" +
                            std::string(8, ' ') + "<li>" + words + "<a href=\"#b\"><span>";
  const std::string listsRest =
      "1.1 deep</span></a></li><li>" + words + "</li></ul></li><li>two</li></ul>";
  const std::string wideTable = "<table class=\"w\"><caption>Figures by year</caption><tr><td>" +
                                words + "</td><td style=\"white-space: nowrap\">" + words +
                                "</td></tr></table>";
  struct Case {
    const char* name;
    std::string part;  // the text before the cut (it ends with a tag)
    std::string rest;
    bool inTwoSteps;  // the page is parsed as a part and a rest
    int parses;
  } const cases[] = {
      {"inside nested lists and links", "<body><div class=\"c\">" + para + lists,
       listsRest + rest + "</div></body>", true, 1},
      {"inside a box laid out as a table",
       "<body><div style=\"display: table\"><div>" + para + "<p>cell <b>",
       "bold text</b></p></div></div>" + rest + wideTable + "</body>", true, 1},
      {"inside a table", "<body>" + para + "<table><tr><td>" + words + "<b>",
       "bold</b></td><td>cell</td></tr><tr><td>row</td></tr></table>" + rest + "</body>", true, 1},
      {"before a style sheet of the rest", "<body><div class=\"c\">" + para + "<p>",
       "start end</p>" + rest + "<style>.c p { font-size: 30px }</style></div></body>", true, 1},
      {"a rest that links a style sheet", "<body>" + para + "<p>",
       "start end</p><link rel=\"stylesheet\" href=\"s.css\">" + rest + "</body>", false, 1},
      {"formatting closed out of order", "<body>" + para + "<p>start <em><b>x</em>",
       " y</b> z</p>" + rest + "</body>", false, 1},
      {"a part's end built otherwise", "<body>" + para + "<p>start <b>x<div>",
       "y</div></b></p>" + rest + "</body>", true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string html =
        "<html><head><title>T</title><style>.w td { padding: 3px }</style>"
        "</head>" +
        c.part + c.rest + "</html>";
    ui::WebPage whole(html, "http://example.org/p.html", {}, ui::Size(320, 480));
    whole.layout(320, 480);
    const long long before = ui::webPageWork().parses;
    // Cut where the part ends.
    const std::size_t bodyBytes = c.part.size() - (c.part.find("<body>") + 6);
    ui::WebPage page(html, "http://example.org/p.html", {}, ui::Size(320, 480), bodyBytes, 10);
    EXPECT_EQ(page.hasRest(), c.inTwoSteps);
    if (page.hasRest()) {
      // The part alone first, as the view shows it.
      page.layout(320, 480);
      const ui::PageSnapshot part = ui::snapshotPage(page, 320);
      EXPECT_LT(part.size.height, whole.size().height);
      EXPECT_NE(part.text.find("word0"), std::string::npos);
      page.parseRest();
      EXPECT_FALSE(page.hasRest());
    }
    EXPECT_EQ(ui::webPageWork().parses - before, c.parses);
    page.layout(320, 480);
    EXPECT_EQ(page.text(), whole.text());
    EXPECT_EQ(page.size(), whole.size());
    const auto links = page.links();
    const auto wholeLinks = whole.links();
    ASSERT_EQ(links.size(), wholeLinks.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
      EXPECT_EQ(links[i].url, wholeLinks[i].url);
      EXPECT_EQ(links[i].frame, wholeLinks[i].frame) << links[i].text;
    }
  }
}

}  // namespace
