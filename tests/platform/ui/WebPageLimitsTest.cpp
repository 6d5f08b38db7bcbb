// What a hostile page may cost: elements nested without end, tables nested
// a thousand deep, boxes that are laid out several times nested in one
// another, a page of megabytes, a style sheet ending in a comment. Each shows
// what fits within the limits, with one logged line, instead of crashing or
// blocking the view.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebViewTestSetUp.h"
#include "platform/base/Log.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebPageLimits.h"
#include "platform/ui/WebStyleSheetPruning.h"
#include "support/TempDir.h"

namespace {

std::string limitsRepeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

TEST(WebPageLimitsTest, AHostilePageShowsWhatFitsWithALoggedLine) {
  orvtest::TempDir temp;
  ASSERT_TRUE(webviewtest::setUpWebViewTest(temp));
  struct Case {
    const char* name;
    std::string html;
    std::string shown;
    std::string leftOut;  // empty: nothing to look for
  };
  const std::string filler = "<p>" + std::string(1000, 'w') + " words</p>\n";
  const Case cases[] = {
      {"100,000 unclosed div elements", limitsRepeated("<div>", 100000) + "deepest", "deepest", ""},
      {"1,000 nested tables", limitsRepeated("<table><tr><td>cell ", 1000) + "innermost",
       "innermost", ""},
      {"nested floats and inline blocks",
       limitsRepeated("<div style='float:left'><span style='display:inline-block'>box ", 200) +
           "inside",
       "inside", ""},
      {"a page of 3 MB", "<p>first</p>" + limitsRepeated(filler, 3000) + "<p>last</p>", "first",
       "last"},
      {"a style sheet ending in a comment", "<style>p { color: red } /* open", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    base::LogCapture capture(
        [&](base::LogLevel, const std::string& component, const std::string& message) {
          if (component == "ui.web") lines.push_back(message);
        });
    ui::WebPage page(c.html, "https://example.org/page.html", {}, {320, 480});
    EXPECT_GE(page.layout(320, 480), 320);
    page.prepareDrawing();
    const std::string text = page.text();
    EXPECT_NE(text.find(c.shown), std::string::npos);
    if (!c.leftOut.empty()) {
      EXPECT_EQ(text.find(c.leftOut), std::string::npos);
    }
    EXPECT_FALSE(lines.empty()) << "a logged line says the page is beyond its limits";
  }
}

// Placing a float looks at every float before it: a page of many sibling
// floats lays out the first ones floating and the rest as blocks, one under
// another, with a logged line.
TEST(WebPageLimitsTest, FloatsPastTheBoundAreLaidOutAsBlocks) {
  orvtest::TempDir temp;
  ASSERT_TRUE(webviewtest::setUpWebViewTest(temp));
  ui::WebPageLimits limits;
  limits.maxFloats = 40;
  ui::setWebPageLimitsForTesting(limits);
  std::string html = "<html><body>";
  for (int i = 0; i < 400; ++i) {
    html += "<div style='float:left; width:30px'><a href='#" + std::to_string(i) + "'>" +
            std::to_string(i) + "</a></div>";
  }
  html += "</body></html>";
  std::vector<std::string> lines;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string& component, const std::string& message) {
        if (component == "ui.web" && message.find("floats") != std::string::npos) {
          lines.push_back(message);
        }
      });
  ui::WebPage page(html, "https://example.org/floats.html", {}, {320, 480});
  page.layout(320, 480);
  ui::setWebPageLimitsForTesting({});
  const auto links = page.links();
  ASSERT_EQ(links.size(), 400u);
  int beside = 0;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (links[i].frame.x > 20) ++beside;
    if (i >= 40) {
      EXPECT_LT(links[i].frame.x, 20) << i << " is a block";
    }
  }
  EXPECT_GT(beside, 20) << "the first 40 float beside one another";
  EXPECT_EQ(lines.size(), 1u);
}

// Ordinary markup, with the end tags HTML lets a page leave out, is parsed as
// it stands; beyond the depth, start tags (and their end tags) are left out
// and what they hold joins the element at the limit.
TEST(WebPageLimitsTest, OnlyWhatLiesBeyondTheLimitsIsLeftOut) {
  struct Case {
    const char* name;
    std::string html;
    std::string bounded;  // empty: unchanged
  };
  const ui::WebPageLimits small{8, 4096};
  const Case cases[] = {
      {"paragraphs and list items without end tags",
       limitsRepeated("<p>one<li>two<dt>three<dd>four", 50), ""},
      {"table parts without end tags", limitsRepeated("<table><tr><td>a<td>b<tr><th>c</table>", 50),
       ""},
      {"formatting and raw text",
       limitsRepeated("<b><i>x</i></b><script>'<div><div>'</script>", 50), ""},
      {"void and self-closed elements", limitsRepeated("<br><img src=a><div/>x</div><hr/>", 50),
       ""},
      {"deep divs", limitsRepeated("<div>", 10) + "x" + limitsRepeated("</div>", 10),
       "<div><div><div><div><div>x</div></div></div></div></div>"},
      {"deep spans keep their attributes up to the limit",
       "<span a='>'><span><span><span><span><span>y</span></span></span></span></span></span>",
       "<span a='>'><span><span><span><span>y</span></span></span></span></span>"},
      {"an unterminated style comment", "<style>a{} /* x</style>p", "<style>a{} /* x*/</style>p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::BoundedMarkup bounded = ui::boundPageMarkup(c.html, small);
    EXPECT_EQ(bounded.changed(), !c.bounded.empty());
    if (!c.bounded.empty()) {
      EXPECT_EQ(bounded.text, c.bounded);
    }
  }
  // A page too long is cut before the last tag that starts within it.
  const std::string big = "<p>" + std::string(3000, 'x') + "</p><p>" + std::string(3000, 'y');
  const ui::BoundedMarkup cut = ui::boundPageMarkup(big, small);
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(cut.text, big.substr(0, big.rfind("<p>")));
}

// The engine removes a sheet's comments one at a time, each time searching
// the text from its start: text around a removed comment can open a new one,
// and a comment without an end at the sheet's second byte made it loop for
// ever. Sheets reach it without comments.
TEST(WebPageLimitsTest, StyleCommentsThatWouldStallTheEngineAreRemovedFirst) {
  struct Case {
    const char* name;
    std::string css;
    std::string removed;
  };
  const Case cases[] = {
      {"no comment", "p { color: red }", "p { color: red }"},
      {"closed comments", "a{} /* x */ b{} /**/c{}", "a{}  b{} c{}"},
      {"a comment ending where it begins", "/*/ a */ b", " b"},
      {"an unclosed comment at the second byte", " /* open", " "},
      {"a comment made by removing one", "a//*x*/*b{}", "a"},
      {"stars and slashes outside comments", "a*/b/ *c", "a*/b/ *c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::withoutStyleComments(c.css), c.removed) << c.name;
  }

  orvtest::TempDir temp;
  ASSERT_TRUE(webviewtest::setUpWebViewTest(temp));
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // The scan of the page's limits takes the text of a <noscript> as raw
  // text; the engine parses it as markup, and the style sheet in it too.
  const std::string deep = limitsRepeated("<div>", 40);
  for (const std::string& html : {
           deep + "<noscript><style> /* open",
           deep + "<style>a//*x*/*",
           "<noscript>" + deep + "<style>\n/* a */ /* b",
       }) {
    ui::WebPage page(html + "</div><p>shown</p>", "https://example.org/page.html", {}, {320, 480});
    EXPECT_GE(page.layout(320, 480), 320) << html;
  }
}

}  // namespace
