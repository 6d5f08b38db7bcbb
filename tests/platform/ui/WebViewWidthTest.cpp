// Pages fit the width of the web view, as on a phone's browser: pictures,
// boxes, tables and preformatted text keep within it, and what cannot shrink
// to it (a table of many columns, a long word) is drawn smaller: the page
// never pans sideways.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebViewTestSetUp.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/UITesting.h"
#include "support/TempDir.h"

namespace {

// The picture of the pages: 2000 × 800 pixels.
constexpr double kPictureWidth = 2000;
constexpr double kPictureHeight = 800;

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text + std::to_string(i) + " ";
  return out;
}

// Every page ends with a paragraph of ordinary text, the link "after", that
// must wrap at the view's width whatever came before it.
std::string page(const std::string& body) {
  return "<html><body><p><a href=\"#a\">before " + repeated("word", 30) + "</a></p>" + body +
         "<p><a href=\"#z\">after " + repeated("text", 60) + "</a></p></body></html>";
}

std::string tableOf(int columns, const std::string& cellText) {
  std::string row;
  for (int i = 0; i < columns; ++i) {
    row += "<td><a href=\"#c\">cell" + std::to_string(i) + " " + cellText + "</a></td>";
  }
  return "<table><tr>" + row + "</tr></table>";
}

class WebViewWidthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(webviewtest::setUpWebViewTest(temp_));
    const auto png = gfx::encodePng(
        ui::imageWithColor(gfx::Color::rgb(1, 0, 0), {kPictureWidth, kPictureHeight}, 1));
    ASSERT_TRUE(png);
    ASSERT_TRUE(base::files::writeFileAtomically(base::paths().resources + "/wide.png", *png));
    baseURL_ = "file://" + base::paths().resources + "/page.html";
  }
  void TearDown() override {
    ui::testing::pump();
    ui::testing::resetForTesting();
  }

  std::shared_ptr<ui::WebView> show(const std::string& html, double width) {
    auto webView = std::make_shared<ui::WebView>(ui::Rect(0, 0, width, 600));
    webView->loadHTMLStringBaseURL(html, baseURL_);
    EXPECT_TRUE(ui::testing::waitForPage(*webView));
    return webView;
  }

  static std::optional<ui::WebView::Link> link(const ui::WebView& webView,
                                               const std::string& textStart) {
    for (const auto& l : webView.links()) {
      if (l.text.rfind(textStart, 0) == 0) return l;
    }
    return std::nullopt;
  }

  orvtest::TempDir temp_;
  std::string baseURL_;
};

TEST_F(WebViewWidthTest, ThePageLaysOutAtTheViewsWidthWhateverItHolds) {
  // Whether the page shrinks to the view as browsers lay out, is drawn
  // smaller where it cannot, or is cut at the view's edge where even that
  // is not enough.
  enum class Fit { Shrinks, Smaller, Cut };
  struct Case {
    const char* name;
    std::string body;
    Fit fit;
  } const cases[] = {
      {"picture with its size",
       "<p><a href=\"#p\"><img src=\"wide.png\" width=\"2000\" "
       "height=\"800\"></a></p>",
       Fit::Shrinks},
      {"picture without a size", "<p><a href=\"#p\"><img src=\"wide.png\"></a></p>", Fit::Shrinks},
      {"table of three long cells", tableOf(3, repeated("long", 25)), Fit::Shrinks},
      {"table 600 px wide",
       "<table width=\"600\"><tr><td><a href=\"#c\">cell " + repeated("long", 25) +
           "</a></td></tr></table>",
       Fit::Shrinks},
      {"long preformatted line", "<pre><a href=\"#p\">" + repeated("code", 80) + "</a></pre>",
       Fit::Shrinks},
      {"box 1000 px wide",
       "<div style=\"width: 1000px\"><a href=\"#p\">fixed " + repeated("wide", 40) + "</a></div>",
       Fit::Shrinks},
      {"float 50em wide",
       "<div style=\"float: right; width: 50em\"><a href=\"#p\">float " + repeated("wide", 40) +
           "</a></div>",
       Fit::Shrinks},
      {"boxes 900 px wide in a box 1000 px wide",
       "<div style=\"width: 1000px\"><div style=\"width: 900px\"><a "
       "href=\"#p\">inner " +
           repeated("wide", 40) + "</a></div></div>",
       Fit::Shrinks},
      {"table of eight long words", tableOf(8, "Extraordinarily"), Fit::Smaller},
      {"word of 50 letters", "<p><a href=\"#p\">" + std::string(50, 'w') + "</a></p>",
       Fit::Smaller},
      {"table of twelve pairs of long words", tableOf(12, "Extraordinarily Counterrevolutionaries"),
       Fit::Cut},
      {"word of 300 letters", "<p><a href=\"#p\">" + std::string(300, 'w') + "</a></p>", Fit::Cut},
  };
  for (const double width : {320.0, 768.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(width)));
      const auto webView = show(page(c.body), width);
      EXPECT_EQ(webView->pageScale(), 1);
      // Ordinary text wraps at the view's width, before and after.
      for (const char* text : {"before", "after"}) {
        const auto paragraph = link(*webView, text);
        ASSERT_TRUE(paragraph) << text;
        EXPECT_LE(paragraph->frame.maxX(), width) << text;
        EXPECT_GT(paragraph->frame.maxX(), width / 2) << text << " fills the line";
      }
      EXPECT_EQ(webView->contentSize().width, width);
      // What the page holds keeps within the view too, smaller where it
      // could not shrink.
      for (const auto& l : webView->links()) {
        if (c.fit != Fit::Cut) {
          EXPECT_LE(l.frame.maxX(), width + 0.5) << l.text;
        }
      }
    }
  }
}

TEST_F(WebViewWidthTest, APictureWiderThanTheViewKeepsItsShape) {
  for (const bool sized : {true, false}) {
    SCOPED_TRACE(sized ? "with width and height" : "without");
    const auto webView = show(page(std::string("<p><a href=\"#p\"><img src=\"wide.png\"") +
                                   (sized ? " width=\"2000\" height=\"800\"" : "") + "></a></p>"),
                              320);
    // A picture without a size takes its box when it has arrived.
    ASSERT_TRUE(ui::testing::pumpUntil([&] {
      const auto links = webView->links();
      return links.size() == 3 && links[1].frame.width > 0;
    }));
    const auto picture = webView->links().at(1);
    EXPECT_LE(picture.frame.maxX(), 320);
    EXPECT_GT(picture.frame.width, 280);
    EXPECT_NEAR(picture.frame.height, picture.frame.width * kPictureHeight / kPictureWidth, 1);
  }

  // A picture the page makes smaller than the view keeps the page's size,
  // even of another shape than its own.
  const auto webView = show(
      page("<p><a href=\"#p\"><img src=\"wide.png\" width=\"100\" height=\"100\"></a></p>"), 320);
  const auto picture = webView->links().at(1);
  EXPECT_EQ(picture.frame.width, 100);
  EXPECT_EQ(picture.frame.height, 100);
}

TEST_F(WebViewWidthTest, ABoxWiderThanTheViewGetsItsOwnWidthBackInAWiderView) {
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"table", "<table style=\"width: 30em\"><tr><td>" + repeated("long", 40) +
                    "</td><td><a href=\"#c\">end</a></td></tr></table>"},
      {"box", "<div style=\"width: 30em; text-align: right\">" + repeated("long", 40) +
                  "<a href=\"#c\">end</a></div>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto webView = show(page(c.body), 320);
    EXPECT_EQ(webView->contentSize().width, 320);
    EXPECT_LE(link(*webView, "end")->frame.maxX(), 320);
    webView->setFrame({0, 0, 768, 600});
    ASSERT_TRUE(ui::testing::waitForPage(*webView));
    EXPECT_EQ(webView->contentSize().width, 768);
    const auto end = link(*webView, "end")->frame.maxX();
    EXPECT_GT(end, 30 * 16 - 20) << "30em of 16 px";
    EXPECT_LE(end, 30 * 16 + 8);
    webView->setFrame({0, 0, 320, 600});
    ASSERT_TRUE(ui::testing::waitForPage(*webView));
    EXPECT_LE(link(*webView, "end")->frame.maxX(), 320);
  }
}

TEST_F(WebViewWidthTest, AWideTableIsDrawnSmallerAndThePageDoesNotPan) {
  const auto webView = show(page(tableOf(8, "Extraordinarily")), 320);
  EXPECT_EQ(webView->contentSize().width, 320);
  EXPECT_LE(link(*webView, "cell7")->frame.maxX(), 320);
  EXPECT_FALSE(webView->scrollByWheel({200, 0}));
  EXPECT_EQ(webView->contentOffset().x, 0);
  EXPECT_EQ(webView->pageScale(), 1);
  // In a view wide enough for it the table has its own size back.
  const double small = link(*webView, "cell0")->frame.width;
  webView->setFrame({0, 0, 1400, 600});
  ASSERT_TRUE(ui::testing::waitForPage(*webView));
  EXPECT_GT(link(*webView, "cell0")->frame.width, small * 2);
  EXPECT_EQ(webView->contentSize().width, 1400);
}

// An encyclopedia page as they come: a floating infobox whose rows are held
// on one line, a table of many columns, a reference with a long web
// address. On a phone it keeps to the screen's width; its wide parts are
// drawn smaller, and the text around them keeps its size.
TEST_F(WebViewWidthTest, AnArticleWithAWideInfoboxTableAndAddressFitsThePhone) {
  std::string columns;
  for (int i = 0; i < 9; ++i) columns += "<th>Population " + std::to_string(2000 + i) + "</th>";
  const std::string html =
      "<html><head><style>"
      ".infobox { float: right; width: 22em; font-size: 88%; border: 1px solid #aaa; }"
      ".nowrap { white-space: nowrap; } .wikitable td, .wikitable th { padding: 0.2em 0.4em; }"
      "</style></head><body>"
      "<table class=\"infobox\"><tr><th colspan=\"2\"><a href=\"#cap\">caption of the "
      "box</a></th></tr><tr><th>Area</th><td class=\"nowrap\"><a href=\"#area\">area "
      "92,212 km2 (35,603 sq mi) of land and water</a></td></tr></table>"
      "<p><a href=\"#t\">text " +
      repeated("word", 40) + "</a></p><table class=\"wikitable\"><tr>" + columns +
      "</tr><tr><td><a href=\"#cell\">cell</a></td></tr></table>"
      "<ol><li><a href=\"#ref\">https://www.example.org/statistics/census/2021/"
      "resident-population-by-municipality.pdf</a></li></ol></body></html>";
  const auto webView = show(html, 320);
  EXPECT_EQ(webView->contentSize().width, 320);
  EXPECT_EQ(webView->pageScale(), 1);
  for (const auto& l : webView->links()) {
    EXPECT_LE(l.frame.maxX(), 320.5) << l.text;
    EXPECT_GE(l.frame.x, 0) << l.text;
  }
  // The running text keeps its size: about eight words to a line.
  const auto text = link(*webView, "text");
  ASSERT_TRUE(text);
  EXPECT_GT(text->frame.height, 5 * 14);
}

// A wide table floated beside the text (cells held on one line) is
// measured on its own while it is drawn smaller: it keeps to the view, as
// small as it must be and no smaller, and the text beside and after it
// keeps its size. Floated right, it reaches past the view's left edge
// (not past its right one) until it is drawn smaller.
TEST_F(WebViewWidthTest, AWideFloatedTableIsDrawnJustSmallEnough) {
  for (const char* side : {"left", "right"}) {
    SCOPED_TRACE(side);
    const std::string table = tableOf(8, "Extraordinarily");
    const auto webView =
        show(page("<table style=\"float: " + std::string(side) + "; border: 1px solid #888\"" +
                  table.substr(std::string("<table").size()) + "<p><a href=\"#b\">beside " +
                  repeated("text", 20) + "</a></p>"),
             320);
    EXPECT_EQ(webView->contentSize().width, 320);
    EXPECT_EQ(webView->pageScale(), 1);
    const auto first = link(*webView, "cell0");
    const auto last = link(*webView, "cell7");
    ASSERT_TRUE(first && last);
    EXPECT_GE(first->frame.x, 0);
    EXPECT_LE(last->frame.maxX(), 320.5);
    // Scaled by the room it has: the cells still span most of the view.
    EXPECT_GT(last->frame.maxX() - first->frame.x, 0.75 * 320);
    const auto after = link(*webView, "after");
    ASSERT_TRUE(after);
    EXPECT_GT(after->frame.height, 10 * 14);
  }
}

// A view that scales pages to fit shrinks only a page that stays wider than
// the view once laid out at its width: none does, its wide parts drawn
// smaller instead.
TEST_F(WebViewWidthTest, ScalingToFitShrinksOnlyAPageThatCannotFit) {
  const struct {
    const char* name;
    std::string body;
    bool shrinks;
  } cases[] = {
      {"picture and table", "<p><img src=\"wide.png\"></p>" + tableOf(3, repeated("long", 25)),
       false},
      {"box 1000 px wide", "<div style=\"width: 1000px\">fixed</div>", false},
      {"table of eight long words", tableOf(8, "Extraordinarily"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto webView = std::make_shared<ui::WebView>(ui::Rect(0, 0, 320, 600));
    webView->setScalesPageToFit(true);
    webView->loadHTMLStringBaseURL(page(c.body), baseURL_);
    ASSERT_TRUE(ui::testing::waitForPage(*webView));
    EXPECT_EQ(webView->pageScale() < 1, c.shrinks);
    EXPECT_NEAR(webView->contentSize().width, 320, 0.01);
  }
}

// A wide table in a floating box, in a box placed on its own, or placed on
// its own itself: the page cannot lay out the part around the table alone,
// so each round of scaling lays out the whole page. The page keeps to the
// phone's width all the same, the table drawn smaller beside or between
// ordinary text.
TEST_F(WebViewWidthTest, AWideTableInAFloatOrAPlacedBoxIsDrawnSmaller) {
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"in_float", "<div style=\"float: right; border: 1px solid #888\">" +
                       tableOf(8, "Extraordinarily") + "</div>"},
      {"in_placed_box",
       "<div style=\"position: relative; height: 120px\"><div style=\"position: absolute; top: "
       "10px; left: 0; border: 1px solid #888\">" +
           tableOf(8, "Extraordinarily") + "</div></div>"},
      {"placed_table", "<table style=\"position: relative; top: 6px; border: 1px solid #888\">" +
                           tableOf(8, "Extraordinarily").substr(std::string("<table>").size())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto webView = show(page(c.body), 320);
    EXPECT_EQ(webView->contentSize().width, 320);
    EXPECT_EQ(webView->pageScale(), 1);
    EXPECT_FALSE(webView->scrollByWheel({200, 0}));
    EXPECT_EQ(webView->contentOffset().x, 0);
    for (int i = 0; i < 8; ++i) {
      const auto cell = link(*webView, "cell" + std::to_string(i));
      ASSERT_TRUE(cell) << i;
      EXPECT_LE(cell->frame.maxX(), 320.5) << i;
      EXPECT_GE(cell->frame.x, 0) << i;
    }
    // The text after the table keeps its size: a few words to a line.
    const auto after = link(*webView, "after");
    ASSERT_TRUE(after);
    EXPECT_GT(after->frame.height, 10 * 14);
    auto context = gfx::BitmapContext::create(320, 600, gfx::BitmapFormat::RGBX);
    webView->drawHierarchy(*context);
    EXPECT_TRUE(gfx::writePngFile(
        context->makeImage(),
        orvtest::outputDirectory("ui") + "/webview_wide_table_" + c.name + ".png"));
  }
}

}  // namespace
