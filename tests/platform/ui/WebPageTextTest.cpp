#include <cmath>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebStyleLookups.h"
#include "platform/ui/WebStyleSheetPruning.h"

namespace ui {
namespace {

// The numbers of the rules a sheet still holds: each rule of the cases below
// carries one "z-index: N".
std::set<int> keptRules(const std::string& css) {
  std::set<int> kept;
  static const std::regex marker("z-index: *([0-9]+)");
  for (auto it = std::sregex_iterator(css.begin(), css.end(), marker); it != std::sregex_iterator();
       ++it) {
    kept.insert(std::stoi((*it)[1].str()));
  }
  return kept;
}

constexpr const char* kPage = R"HTML(<!DOCTYPE html>
<html><head><title>Porto</title>
<!-- <p class="commented"> -->
<script>if (a<b && c>d) { s = '<p class="scripted">'; }</script>
</head><body>
<div id="Main" class="content  Wide"><p class=lead>Ribeira</p>
<table class='infobox vcard' data-note="a > b" id="box"><tr><td CLASS="label">Area</td></tr></table>
<span title='<b class="quoted">'>x</span>
</div></body></html>)HTML";

TEST(StyleSheetPruningTest, KeepsEveryRuleThatCanMatchThePage) {
  const PageSelectorNames names = PageSelectorNames::scan(kPage);
  struct Case {
    const char* what;
    const char* css;
    std::set<int> kept;
  };
  const std::vector<Case> cases = {
      {"a class of the page", ".lead { z-index: 1 } .absent { z-index: 2 }", {1}},
      {"classes and ids in any case",
       ".WIDE { z-index: 1 } #main { z-index: 2 } #MAIN { z-index: 3 }",
       {1, 2, 3}},
      {"every class of a class list",
       ".infobox { z-index: 1 } .vcard { z-index: 2 } .box { z-index: 3 }",
       {1, 2}},
      {"every compound decides",
       ".absent .lead { z-index: 1 } .lead .absent { z-index: 2 } #nope > p { z-index: 3 } "
       ".content .lead { z-index: 4 } #box + .absent { z-index: 5 } .wide ~ p { z-index: 6 }",
       {4, 6}},
      {"tags",
       "p { z-index: 1 } video { z-index: 2 } ul li { z-index: 3 } div > TD.label { z-index: 4 } "
       "svg|rect { z-index: 5 } p:not(video) { z-index: 6 } * { z-index: 7 } SPAN { z-index: 8 }",
       {1, 4, 5, 6, 7, 8}},
      {"tags the parser puts in",
       "html body { z-index: 1 } head title { z-index: 2 } tbody > tr { z-index: 3 } "
       "colgroup { z-index: 4 } thead { z-index: 5 }",
       {1, 2, 3, 4}},
      {"one selector of a list that may match keeps the rule",
       ".absent, td.label { z-index: 1 } .absent, #nope { z-index: 2 }",
       {1}},
      {"ids", "#box { z-index: 1 } table#box.infobox { z-index: 2 } #boxes { z-index: 3 }", {1, 2}},
      {"pseudo-classes and elements",
       "a.absent:hover { z-index: 1 } p:not(.absent) { z-index: 2 } .lead::first-line { z-index: 3 "
       "}",
       {2, 3}},
      {"combinators without blanks",
       "div>.absent { z-index: 1 } div+.lead { z-index: 2 } p~.absent { z-index: 3 }",
       {2}},
      {"names in comments, scripts and quoted values are no classes",
       ".commented { z-index: 1 } .scripted { z-index: 2 } .content { z-index: 3 }",
       {3}},
      {"attribute selectors", "[data-note] { z-index: 1 } .absent[title] { z-index: 2 }", {1}},
      {"rules of @media are pruned",
       "@media (max-width: 600px) { .absent { z-index: 1 } .lead { z-index: 2 } } .x { z-index: 3 "
       "}",
       {2}},
      {"other at-rules stay",
       "@import url(more.css); @font-face { z-index: 1 } @page { z-index: 2 }",
       {1, 2}},
      {"comments with braces",
       "/* } .lead { */ .absent { z-index: 1 } /* { */ .lead { z-index: 2 }",
       {2}},
      {"strings with braces",
       ".lead::after { content: \"} .x {\"; z-index: 1 } .absent { content: '{'; z-index: 2 } "
       ".wide { z-index: 3 }",
       {1, 3}},
      {"escapes and quotes in a selector are kept",
       ".ab\\:sent { z-index: 1 } [title=\".absent\"] { z-index: 2 }",
       {1, 2}},
      {"a rule without an end is kept", ".absent { z-index: 1 } .absent { z-index: 2", {2}},
      {"a stray brace keeps the rest", ".absent { z-index: 1 } } .absent { z-index: 2 }", {2}},
      {"an empty selector is kept", "{ z-index: 1 } .absent{z-index:2}", {1}},
  };
  for (const auto& c : cases) {
    const std::string pruned = pruneStyleSheet(c.css, names);
    EXPECT_EQ(keptRules(pruned), c.kept) << c.what << ": " << pruned;
  }
  // Kept rules are copied as written.
  EXPECT_EQ(pruneStyleSheet("@media screen {\n  .lead { z-index: 1 }\n}", names),
            "@media screen {\n  .lead { z-index: 1 }\n}");
  EXPECT_EQ(pruneStyleSheet(".lead{z-index:1}.absent{z-index:2}", names), ".lead{z-index:1}");
}

TEST(StyleSheetPruningTest, AKeptListLosesTheSelectorsThatCannotMatch) {
  const PageSelectorNames names = PageSelectorNames::scan(kPage);
  struct Case {
    const char* what;
    const char* css;
    const char* pruned;
  };
  const std::vector<Case> cases = {
      {"dead selectors of a list", ".absent, td.label,\nvideo > p, #nope .lead { z-index: 1 }",
       "td.label{ z-index: 1 }"},
      {"every selector alive", "p, td.label { z-index: 1 }", "p, td.label { z-index: 1 }"},
      {"a dead list goes whole", ".absent, video { z-index: 1 } p { z-index: 2 }",
       " p { z-index: 2 }"},
      // What the scan does not read with certainty stays as written.
      {"a negation", "video, p:not(.absent) { z-index: 1 }",
       "video, p:not(.absent) { z-index: 1 }"},
      {"an attribute selector", "video, [data-note] { z-index: 1 }",
       "video, [data-note] { z-index: 1 }"},
      {"a comment", "video, /* , */ p { z-index: 1 }", "video, /* , */ p { z-index: 1 }"},
      {"an escape", "video, .ab\\:sent, p { z-index: 1 }", "video, .ab\\:sent, p { z-index: 1 }"},
      {"an empty selector", "video, , p { z-index: 1 }", "video, , p { z-index: 1 }"},
      {"what would read as an at-rule", "video, @x;p { z-index: 1 }", "video, @x;p { z-index: 1 }"},
      {"a namespace", "video, svg|rect { z-index: 1 }", "video, svg|rect { z-index: 1 }"},
      {"inside @media", "@media screen { video, p { z-index: 1 } }",
       "@media screen { p{ z-index: 1 } }"},
      {"@media left without rules", "@media screen { .absent { z-index: 1 } } p { z-index: 2 }",
       " p { z-index: 2 }"},
      {"nested @media left without rules",
       "@media screen { @media (min-width: 1px) { .absent { z-index: 1 } } }", ""},
      {"@media with a rule stays", "@media print { p { z-index: 1 } }",
       "@media print { p { z-index: 1 } }"},
      {"a malformed rule stays as the engine reads it", "video, p { z-index: 1 ",
       "video, p { z-index: 1 "},
  };
  for (const auto& c : cases) {
    const std::string pruned = pruneStyleSheet(c.css, names);
    EXPECT_EQ(pruned, c.pruned) << c.what;
    EXPECT_EQ(pruneStyleSheet(pruned, names), pruned) << c.what;
  }
  // The parser makes a form with a rule, a label and a field of <isindex>.
  EXPECT_EQ(pruneStyleSheet("video, form, hr, label, input { z-index: 1 }",
                            PageSelectorNames::scan("<isindex prompt=Find>")),
            "form,hr,label,input{ z-index: 1 }");
}

TEST(StyleSheetPruningTest, DeeplyNestedMediaBlocksAreKeptUnread) {
  const PageSelectorNames names = PageSelectorNames::scan("<p class=lead>");
  EXPECT_EQ(pruneStyleSheet("@media a { @media b { .absent { z-index: 1 } .lead { z-index: 2 } } }",
                            names),
            "@media a { @media b {  .lead { z-index: 2 } } }");
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "@media x{";
  deep += ".absent { z-index: 1 }";
  deep += std::string(20000, '}');
  EXPECT_EQ(pruneStyleSheet(deep, names), deep);
}

TEST(StyleSheetPruningTest, AClassOrIdWithACharacterReferenceKeepsEveryRuleOfItsKind) {
  const PageSelectorNames names =
      PageSelectorNames::scan("<p class=\"caf&eacute;\">x</p><p id='a&#98;'>y</p>");
  EXPECT_TRUE(names.mayHaveClass("anything"));
  EXPECT_TRUE(names.mayHaveId("ab"));
  const PageSelectorNames plain = PageSelectorNames::scan("<p class=\"cafe\" id=ab>x</p>");
  EXPECT_FALSE(plain.mayHaveClass("anything"));
  EXPECT_FALSE(plain.mayHaveId("a"));
}

TEST(StyleSheetPruningTest, InlineSheetsOfThePageArePruned) {
  const std::string page =
      "<html><head><style>.absent { z-index: 1 } .lead { z-index: 2 }</style>"
      "<STYLE media=print>#nope { z-index: 3 }</STYLE></head>"
      "<body><p class=lead>x</p><p style=\"z-index: 4\">y</p></body></html>";
  const auto pruned = pruneInlineStyleSheets(page, PageSelectorNames::scan(page));
  ASSERT_TRUE(pruned.has_value());
  EXPECT_EQ(keptRules(*pruned), (std::set<int>{2, 4}));
  EXPECT_NE(pruned->find("<STYLE media=print></STYLE>"), std::string::npos) << *pruned;
  // A sheet ends at its own end tag only.
  const std::string longer =
      "<style>.absent { content: '</styles>'; z-index: 1 } .lead { z-index: 2 }</style >"
      "<style>.absent { z-index: 3 }</style><p class=lead>x</p>";
  const auto prunedLonger = pruneInlineStyleSheets(longer, PageSelectorNames::scan(longer));
  ASSERT_TRUE(prunedLonger.has_value());
  EXPECT_EQ(*prunedLonger,
            "<style> .lead { z-index: 2 }</style ><style></style><p class=lead>x</p>");
  const std::string nothingToDrop = "<style>.lead { z-index: 2 }</style><p class=lead>x</p>";
  EXPECT_FALSE(pruneInlineStyleSheets(nothingToDrop, PageSelectorNames::scan(nothingToDrop)));
}

TEST(StyleSheetPruningTest, APageLaysOutWithTheRulesThatMatchIt) {
  // Rules for classes the page lacks are dropped; those it uses (also from a
  // linked sheet) still apply.
  std::string sheet;
  for (int i = 0; i < 500; ++i) sheet += ".unused" + std::to_string(i) + " { height: 900px }\n";
  const std::string html =
      "<html><head><style>" + sheet +
      "#first.tall { height: 300px } @media screen { .wide { width: 250px } }"
      "video, div#third, .absent p { height: 20px } div { height: 50px }</style>"
      "<link rel=stylesheet href=\"linked.css\"></head><body style=\"margin:0\">"
      "<div id=first class=tall>a</div><div id=second class=\"wide square\">b</div>"
      "<div id=third>c</div><div id=fourth>d</div></body></html>";
  WebResources resources;
  resources.stylesheets["http://example.org/pages/linked.css"] =
      ".unused { height: 900px } div.square { height: 40px }";
  WebPage page(html, "http://example.org/pages/porto.html", std::move(resources), Size(320, 480));
  page.layout(320, 480);
  const auto second = page.anchorPosition("second");
  const auto third = page.anchorPosition("third");
  const auto fourth = page.anchorPosition("fourth");
  ASSERT_TRUE(second && third && fourth);
  EXPECT_EQ(second->y, 300);
  EXPECT_EQ(third->y, 340);
  // The live selector of a list keeps its place in the cascade: more
  // specific than the later rule for every div.
  EXPECT_EQ(fourth->y, 360);
}

// A page with what draws in layers: clipped boxes, floats, shifted text,
// lists, table cells, underlines, and words that cross band edges.
std::string layeredPage() {
  std::string html =
      "<html><head><style>"
      ".box { overflow: hidden; height: 50px; border: 2px solid red; background: #eef }"
      ".fl { float: right; width: 70px; background: #fe0; border: 1px dashed blue }"
      ".up { position: relative; top: -9px; color: green } .u { text-decoration: underline }"
      "td { border: 1px solid #888; background: #cfc } ul.sq { list-style-type: square }"
      "</style></head><body>";
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i);
    html += "<div class=box><p>Clipped " + n +
            " with more words than fit in the box, cut off by its overflow rule, line "
            "two, line three, line four</p></div><div class=fl>float " +
            n +
            " Москва</div><p>Beside <span class=up>raised</span> <span class=u>under</span> "
            "<s>struck</s> <b>東京</b></p><ul class=sq><li>one</li><li>two<ul><li>inner</li>"
            "</ul></li></ul><table><tr><td>cell</td><td>cell " +
            n + "</td></tr></table>";
  }
  return html + "</body></html>";
}

gfx::Image drawPage(WebPage& page, double bandHeight) {
  const Size size = page.size();
  auto bitmap = gfx::BitmapContext::create(static_cast<int>(size.width),
                                           static_cast<int>(size.height), gfx::BitmapFormat::RGBX);
  bitmap->setFillColor(gfx::Color::rgb(1, 1, 1));
  bitmap->fillRect(Rect(0, 0, size.width, size.height));
  for (double y = 0; y < size.height; y += bandHeight) {
    const Rect band(0, y, size.width, bandHeight);
    bitmap->saveGState();
    bitmap->clipToRect(band);
    page.draw(*bitmap, band);
    bitmap->restoreGState();
  }
  return bitmap->makeImage();
}

int differingPixels(const gfx::Image& a, const gfx::Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) == b.pixel(x, y) ? 0 : 1;
  return differing;
}

TEST(WebPageDrawingTest, APartDrawnAloneLooksAsInTheWholePage) {
  WebPage page(layeredPage(), "http://example.org/", {}, Size(320, 480));
  page.layout(300, 480);
  const gfx::Image whole = drawPage(page, page.size().height);
  int dark = 0;
  for (int y = 0; y < whole.height(); ++y)
    for (int x = 0; x < whole.width(); ++x) dark += whole.pixel(x, y).r < 90 ? 1 : 0;
  EXPECT_GT(dark, 2000) << "the text is drawn";
  for (const double band : {37.0, 100.0, 480.0}) {
    EXPECT_EQ(differingPixels(drawPage(page, band), whole), 0) << "bands of " << band;
  }
}

TEST(WebPageDrawingTest, ABoxThatHidesItsOverflowClipsItsText) {
  std::string words;
  for (int i = 0; i < 80; ++i) words += "overflow ";
  WebPage page(
      "<html><body style=\"margin:0\"><div style=\"overflow:hidden;height:20px;"
      "margin-bottom:100px\">" +
          words + "</div><div id=after>end</div></body></html>",
      "http://example.org/", {}, Size(320, 480));
  page.layout(300, 480);
  ASSERT_EQ(page.anchorPosition("after")->y, 120);
  const gfx::Image shot = drawPage(page, 480);
  int darkInBox = 0, darkBelow = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < shot.width(); ++x) {
      if (shot.pixel(x, y).r < 128) ++(y < 20 ? darkInBox : darkBelow);
    }
  EXPECT_GT(darkInBox, 50);
  EXPECT_EQ(darkBelow, 0);
}

TEST(WebPageDrawingTest, ANewLayoutIsDrawnAsLaidOut) {
  WebPage page(layeredPage(), "http://example.org/", {}, Size(320, 480));
  page.layout(300, 480);
  drawPage(page, 480);
  page.layout(200, 480);
  const gfx::Image relaid = drawPage(page, 480);
  WebPage fresh(layeredPage(), "http://example.org/", {}, Size(320, 480));
  fresh.layout(200, 480);
  EXPECT_EQ(differingPixels(relaid, drawPage(fresh, 480)), 0);
}

// The sizes a wide table is drawn in to fit the view are new: its words
// are measured from the face of their family made at the page's own size,
// and the font system is asked for those sizes only once they are drawn.
TEST(WebPageDrawingTest, ATableDrawnSmallerIsMeasuredWithoutMakingItsSizes) {
  const auto table = [](int columns) {
    std::string row;
    for (int i = 0; i < columns; ++i) {
      row += "<td style=\"white-space: nowrap\"><a href=\"c" + std::to_string(i) + "\">Wide " +
             std::to_string(i) + "</a></td>";
    }
    return "<table><tr>" + row + "</tr></table>";
  };
  const std::string html =
      "<html><body style=\"font-family: Liberation Serif; font-size: 21px\"><p><a "
      "href=\"b\">Before</a></p>" +
      table(9) + "<p>Between</p>" + table(11) + "<p><b>After</b> <i>all</i></p></body></html>";
  WebPage page(html, "http://example.org/", {}, Size(320, 480));
  // Wide enough for the tables: the page's own sizes are made.
  EXPECT_EQ(page.layout(3000, 480), 3000);
  const std::size_t asked = gfx::fontSizesAskedForTesting("Liberation Serif");
  EXPECT_GT(asked, 0u);
  EXPECT_EQ(page.layout(320, 480), 320);
  EXPECT_EQ(gfx::fontSizesAskedForTesting("Liberation Serif"), asked);
  const auto links = page.links();
  ASSERT_EQ(links.size(), 21u);
  for (std::size_t i = 1; i < links.size(); ++i) {
    EXPECT_LE(links[i].frame.maxX(), 320) << links[i].text;
    EXPECT_LT(links[i].frame.height, links[0].frame.height) << links[i].text << " drawn smaller";
  }
}

// The page keeps the width of each word it measured by its font: every width
// kept is the one the font system gives the word in that font, for the
// page's own sizes and for those of a wide table drawn smaller.
TEST(WebPageDrawingTest, EveryWordWidthThePageKeepsIsItsFontsWidth) {
  std::string row;
  for (int i = 0; i < 9; ++i) {
    row += "<td style=\"white-space: nowrap\"><b>Col " + std::to_string(i) +
           "</b> <i>wide</i> <code>x" + std::to_string(i) + "</code></td>";
  }
  const std::string html =
      "<html><body style=\"font-family: Liberation Serif; font-size: 19px\">"
      "<p>Pra\xc3\xa7"
      "a da Ribeira, <b>Porto</b> &mdash; <i>Douro</i> "
      "<span style=\"font-family: sans-serif\">Cais</span></p><table><tr>" +
      row + "</tr></table><h2>After the table</h2><p>Porto again</p></body></html>";
  WebPage page(html, "http://example.org/", {}, Size(320, 480));
  EXPECT_EQ(page.layout(320, 480), 320);
  // Laid out again: the words are asked again, and answered from the page.
  EXPECT_EQ(page.layout(320, 480), 320);
  std::size_t kept = 0, scaled = 0;
  std::set<std::tuple<std::string, int, double>> fonts;
  page.forEachWordWidthForTesting(
      [&](const gfx::UIFont& font, bool asScaled, std::string_view word, int width) {
        ++kept;
        scaled += asScaled ? 1 : 0;
        fonts.emplace(font.family, static_cast<int>(font.face), font.size);
        gfx::TextStyle style;
        style.font = font;
        EXPECT_EQ(width, std::lround(gfx::measureText(word, style).width))
            << "\"" << word << "\" in " << font.family << " " << font.size;
      });
  EXPECT_GT(kept, 40u);
  EXPECT_GT(scaled, 10u) << "the table is drawn smaller";
  EXPECT_GT(fonts.size(), 5u);
}

// A table with a caption keeps its rows where they were when the page is
// laid out again (as it is when a picture comes or the view turns): they
// used to move down by the caption's height at each layout, over the text
// after the table.
TEST(WebPageDrawingTest, ACaptionedTableKeepsItsRowsUnderItsCaption) {
  // The same table without and with a caption: the caption moves the rows
  // and what follows the table down by its height alone, on the first
  // layout and on every one after it.
  const auto table = [](const std::string& caption) {
    return "<html><body style=\"margin:0\"><table>" + caption +
           "<tr><td><a href=\"one\">One</a></td></tr><tr><td><a href=\"two\">Two</a></td></tr>"
           "</table><p id=after>After</p></body></html>";
  };
  WebPage plain(table(""), "http://example.org/", {}, Size(320, 480));
  plain.layout(320, 480);
  const auto plainLinks = plain.links();
  const auto plainAfter = plain.anchorPosition("after");
  ASSERT_EQ(plainLinks.size(), 2u);
  ASSERT_TRUE(plainAfter);

  WebPage page(table("<caption>Caption</caption>"), "http://example.org/", {}, Size(320, 480));
  for (int layout = 0; layout <= 3; ++layout) {
    SCOPED_TRACE(layout);
    page.layout(320, 480);
    const auto links = page.links();
    const auto after = page.anchorPosition("after");
    ASSERT_EQ(links.size(), 2u);
    ASSERT_TRUE(after);
    const double caption = after->y - plainAfter->y;
    EXPECT_GT(caption, 0);
    for (std::size_t i = 0; i < links.size(); ++i) {
      EXPECT_EQ(links[i].frame.y, plainLinks[i].frame.y + caption) << links[i].text;
      EXPECT_EQ(links[i].frame.x, plainLinks[i].frame.x) << links[i].text;
    }
    EXPECT_LE(links[1].frame.maxY(), after->y);
  }
}

// Elements keep what they answered about inherited styles (colour, alignment)
// for their words and children; a change of an element's styles makes them
// answer anew. Each page below is drawn as a page made afresh in the same
// state draws it.
TEST(WebPageDrawingTest, WordsAreDrawnInTheStylesTheirElementsHaveNow) {
  // A media rule recolours and realigns the page's boxes when the view is
  // narrow: their styles are read again at each change of width.
  std::string html =
      "<html><head><style>.note { color: #0000ff } .wide { color: #00a000 }"
      "@media (max-width: 250px) { .note { color: #ff0000; text-align: right }"
      " body { color: #b000b0 } }</style></head><body style=\"margin:0\">";
  for (int i = 0; i < 4; ++i) {
    html += "<div class=note><p>Ribeira <b>Douro</b> <a href=\"x\">Porto " + std::to_string(i) +
            "</a></p><ul><li>one <i>two</i></li></ul></div><p>plain <span class=wide>wide</span> "
            "text</p><table><tr><td>cell <b>bold</b></td></tr></table>";
  }
  html += "</body></html>";
  const auto pageAt = [&](double width) {
    auto page =
        std::make_unique<WebPage>(html, "http://example.org/", WebResources{}, Size(320, 480));
    page->layout(width, 480);
    return page;
  };
  WebPage page(html, "http://example.org/", {}, Size(320, 480));
  for (const double width : {300.0, 200.0, 300.0, 220.0}) {
    SCOPED_TRACE(width);
    page.layout(width, 480);
    const gfx::Image drawn = drawPage(page, 480);
    EXPECT_EQ(differingPixels(drawn, drawPage(*pageAt(width), 480)), 0);
    int red = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) {
        const auto c = drawn.pixel(x, y);
        red += c.r > 150 && c.g < 90 && c.b < 90 ? 1 : 0;
      }
    if (width <= 250) {
      EXPECT_GT(red, 100) << "the notes are red in a narrow view";
    } else {
      EXPECT_EQ(red, 0) << "the notes are blue in a wide view";
    }
  }

  // A page parsed in two steps: its rest is parsed under elements opened
  // again, which go once the rest is moved into the page's own.
  std::string longPage =
      "<html><head><style>body { color: #00a000 } .in { color: #ff0000 }</style></head>"
      "<body style=\"margin:0\"><div class=in><p>";
  for (int i = 0; i < 300; ++i) longPage += "word" + std::to_string(i) + " <b>bold</b> ";
  longPage += "</p></div></body></html>";
  WebPage inParts(longPage, "http://example.org/", {}, Size(320, 480), 400, 1);
  ASSERT_TRUE(inParts.hasRest());
  inParts.layout(300, 480);
  drawPage(inParts, 480);
  inParts.parseRest();
  inParts.layout(300, 480);
  WebPage whole(longPage, "http://example.org/", {}, Size(320, 480));
  whole.layout(300, 480);
  EXPECT_EQ(differingPixels(drawPage(inParts, 480), drawPage(whole, 480)), 0);
}

// A rule's declarations are read once for the page, found by the address of
// their text; text that changed in place (as a restyle's does) is read anew.
TEST(WebStyleLookupsTest, DeclarationsAreReadAgainWhenTheirTextChanges) {
  WebStyleLookups lookups;
  const litehtml::html_tag element(nullptr);
  std::string text = "color: red; margin: 1px 2px";
  const std::string base = "http://example.org/";
  const litehtml::style* read = lookups.declarations(text, base, element);
  ASSERT_TRUE(read);
  EXPECT_STREQ(read->get_property("color"), "red");
  EXPECT_STREQ(read->get_property("margin-left"), "2px");
  EXPECT_EQ(lookups.declarations(text, base, element), read) << "read once";

  text = "color: blue";
  read = lookups.declarations(text, base, element);
  ASSERT_TRUE(read);
  EXPECT_STREQ(read->get_property("color"), "blue");
  EXPECT_EQ(read->get_property("margin-left"), nullptr);

  text = "background-image: url(a.png)";
  read = lookups.declarations(text, base, element);
  ASSERT_TRUE(read);
  EXPECT_STREQ(read->get_property("background-image-baseurl"), base.c_str());
  read = lookups.declarations(text, "http://example.com/", element);
  ASSERT_TRUE(read);
  EXPECT_STREQ(read->get_property("background-image-baseurl"), "http://example.com/");

  // A variable's value is the element's own: read for each element.
  text = "width: var(--w)";
  EXPECT_EQ(lookups.declarations(text, base, element), nullptr);
}

}  // namespace
}  // namespace ui
