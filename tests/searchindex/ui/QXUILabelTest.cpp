/*
 * Checks how a label splits tagged text into runs and which font, colour and position each run
 * gets. The tests draw a label into a recording context and compare the recorded text calls, so
 * they judge what is drawn and not the label's inner state. The last test puts rows into a window
 * and writes a picture, checking only that the writing succeeds.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/RecordingContext.h"
#include "platform/ui/Window.h"
#include "searchindex/ui/QXUILabel.h"
#include "support/TempDir.h"

namespace {

struct Run {
  std::string text;
  ui::Color color;
  double size = 0;
  double x = 0;
};

// The runs the label draws, in order.
std::vector<Run> runs(QXUILabel& label) {
  // A new context for every call, so the runs of an earlier drawing are not counted again.
  gfx::RecordingContext context(400, 40);
  label.drawRect(context, label.bounds());
  std::vector<Run> out;
  for (const auto& call : context.callsOf(gfx::RecordingContext::Kind::Text)) {
    out.push_back({call.text, call.color, call.uiFont.size, call.textRect.x});
  }
  return out;
}

std::vector<std::string> texts(const std::vector<Run>& drawn) {
  std::vector<std::string> out;
  for (const auto& run : drawn) out.push_back(run.text);
  return out;
}

std::shared_ptr<QXUILabel> label(const std::string& text) {
  auto l = std::make_shared<QXUILabel>(ui::Rect(0, 0, 400, 30));
  l->setText(text);
  l->setFont(ui::Font::system(15));
  return l;
}

// The colour expected for tagged text as long as a test sets none.
const ui::Color kBlue{static_cast<float>(0.21), static_cast<float>(0.69), 1.0, 1.0};

TEST(QXUILabelTest, MarkedRunsTakeTheirOwnFontAndColourAndTheTagsTakeNoRoom) {
  auto l = label("Café <em>Krone</em> am Markt");
  l->setEmphasisTextFont(ui::Font::boldSystem(17));
  const auto drawn = runs(*l);
  // Spaces next to a tag stay in the surrounding runs; only the tags themselves vanish.
  ASSERT_EQ(texts(drawn), (std::vector<std::string>{"Café ", "Krone", " am Markt"}));
  EXPECT_EQ(drawn[0].color, ui::Color::black());
  EXPECT_EQ(drawn[1].color, kBlue);
  EXPECT_EQ(drawn[2].color, ui::Color::black());
  EXPECT_EQ(drawn[0].size, 15);
  EXPECT_EQ(drawn[1].size, 17);
  EXPECT_EQ(drawn[0].x, 0);
  EXPECT_GT(drawn[1].x, drawn[0].x);
  EXPECT_GT(drawn[2].x, drawn[1].x);
  EXPECT_EQ(drawn[1].x, std::trunc(drawn[1].x)) << "the offset moves by whole points";
}

TEST(QXUILabelTest, TagsAreFoundInAnyCaseAndOtherAnglesAreText) {
  struct Case {
    std::string text;
    std::vector<std::string> runs;
  };
  // A tag name must be followed directly by its closing bracket, so "<bx>" is plain text. A tag
  // pair with nothing inside, or an opening tag at the end, adds no empty run.
  const std::vector<Case> cases = {
      {"a<EM>b</Em>c", {"a", "b", "c"}},   {"a<B>b</b>c", {"a", "b", "c"}}, {"a<bx>b", {"a<bx>b"}},
      {"1 < 2 <b>3</b>", {"1 < 2 ", "3"}}, {"word<b>", {"word"}},           {"<b></b>", {}},
  };
  // The shared pointer from label() lives until the end of the full expression, long enough for
  // runs() to draw it.
  for (const auto& c : cases) EXPECT_EQ(texts(runs(*label(c.text))), c.runs) << c.text;
}

TEST(QXUILabelTest, EmphasisWinsOverBoldAndMissingFontsAreTheLabels) {
  auto l = label("<b>x<em>y</em></b>z");
  l->setEmphasisTextColor(ui::Color::rgb(1, 0, 0));
  const auto drawn = runs(*l);
  // "y" lies inside both tags and takes the emphasis colour, and "z" after both is plain again.
  ASSERT_EQ(texts(drawn), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(drawn[0].color, kBlue);
  EXPECT_EQ(drawn[1].color, ui::Color::rgb(1, 0, 0));
  EXPECT_EQ(drawn[2].color, ui::Color::black());
  for (const auto& run : drawn) EXPECT_EQ(run.size, 15) << run.text;

  // Clearing a colour differs from never setting it: unset gives blue, cleared gives the black of
  // the plain text.
  l->setEmphasisTextColor(std::nullopt);
  l->setHighlightedTextColor(std::nullopt);
  for (const auto& run : runs(*l)) EXPECT_EQ(run.color, ui::Color::black()) << run.text;
}

TEST(QXUILabelTest, DoesContainsStringComparesTheTagAtAnIndex) {
  struct Case {
    std::u16string text;
    std::size_t index;
    std::string tag;
    bool expected;
  };
  // An empty tag matches even at index 7 of a three-unit text. A tag that would run past the end
  // does not match, as with "<eM", which lacks its bracket.
  const std::vector<Case> cases = {
      {u"", 0, "", true},         {u"abc", 7, "", true},     {u"x<", 1, "<b>", false},
      {u"x<b>", 1, "<b>", true},  {u"x<B>", 1, "<b>", true}, {u"<Em>", 0, "<em>", true},
      {u"<eM", 0, "<em>", false}, {u"<b>", 1, "<b>", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QXDoesContainsString(c.text, c.index, c.tag), c.expected)
        << c.tag << " at " << c.index;
  }
}

TEST(QXUILabelTest, RowsWithHighlightedMatchesAsATravellerSeesThem) {
  auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 170));
  window->setBackgroundColor(ui::Color::white(1));
  const std::vector<std::string> rows = {"Palácio da <b>Bol</b>sa", "Cafetaria da <b>Bol</b>sa",
                                         "Rua da <em>Bolsa</em>", "<b>Aliados</b> 1 < 2"};
  double y = 26;
  for (const auto& text : rows) {
    auto row = label(text);
    row->setFrame(ui::Rect(12, y, 296, 30));
    row->setHighlightedTextFont(ui::Font::boldSystem(15));
    window->addSubview(row);
    // Rows are 30 high, so a step of 34 leaves gaps of 4. The fourth starts at 128 and ends at
    // 158, inside the window's 170.
    y += 34;
  }
  window->makeKeyAndVisible();
  EXPECT_TRUE(
      window->writeSnapshot(orvtest::outputDirectory("searchindex_ui") + "/highlighted_rows.png"));
}

}  // namespace
