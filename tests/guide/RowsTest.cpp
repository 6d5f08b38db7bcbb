/*
 * Draws the guide's place row and hotel row into off-screen contexts and checks what comes out. A
 * typical test builds a row, sets its fields, draws its content view through record() into a
 * RecordingContext, then reads the calls back with texts() and find() to compare positions, widths
 * and colours in points. The review flag is checked on real bitmap pixels instead, and the
 * snapshot test writes PNG files. Two tests draw no row: one walks the category tree looking for
 * icons, the other calls the tag matcher directly. Fields have to be set before the drawing, since
 * a recording holds the calls of one pass.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "citygen/OsmCategories.h"
#include "guide/GuideTestSupport.h"
#include "guide/ORVAddonMapObjectTableViewCell.h"
#include "guide/ORVMapObjectTableViewCell.h"
#include "places/ORVMapObjectType.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "platform/base/Log.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/RecordingContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace guidetest {
namespace {

using Kind = gfx::RecordingContext::Kind;
using Strings = std::vector<std::string>;

// Row width in points. Expected column widths are worked out from it, so 320 less a left edge of
// 57 and a right margin of 10 leaves 253.
constexpr double kWidth = 320;

// A smiley as the rating lists give it.
ui::Image smiley() {
  auto context = gfx::BitmapContext::create(40, 40, gfx::BitmapFormat::PremultipliedRGBA);
  // The bitmap has 40 pixels a side and the scale is 2, so the shapes below are placed in a 20 by
  // 20 point square. The same 2 goes to makeImage at the end.
  context->scaleCTM(2, 2);
  context->setFillColor(gfx::Color::rgb255(250, 200, 40));
  context->fillEllipseInRect({1, 1, 18, 18});
  context->setFillColor(gfx::Color::rgb(0.2, 0.2, 0.2));
  context->fillEllipseInRect({6, 6, 2.5, 2.5});
  context->fillEllipseInRect({11.5, 6, 2.5, 2.5});
  context->setStrokeColor(gfx::Color::rgb(0.2, 0.2, 0.2));
  context->setLineWidth(1.5);
  context->beginPath();
  // The mouth runs from 0.5 to 2.64 radians, evenly around a quarter turn (1.57), which puts it on
  // the other side of the centre from the eyes at y 6.
  context->addArc(10, 10, 5, 0.5, 2.64, false);
  context->strokePath();
  return context->makeImage(2);
}

// The texts drawn, in order, with their rectangle and colour.
struct Drawn {
  std::string text;
  gfx::Rect rect;
  gfx::Color color;
};
// Keeps the drawing order, which the tests that join or count the parts of a line rely on. The
// entries are copies, so the list may outlive the recording it was read from.
std::vector<Drawn> texts(const gfx::RecordingContext& context) {
  std::vector<Drawn> list;
  for (const auto& call : context.callsOf(Kind::Text))
    list.push_back({call.text, call.textRect, call.color});
  return list;
}
// Matches the whole text exactly and gives the first hit, or null when there is none. A marked-up
// line is drawn in parts and so is not found by its full text. The pointer leads into the list
// passed in and is good only as long as that list lives.
const Drawn* find(const std::vector<Drawn>& list, const std::string& text) {
  for (const auto& d : list) {
    if (d.text == text) return &d;
  }
  return nullptr;
}

// Fixture with the helpers for building, recording and photographing rows. Hotel rows are built in
// the tests themselves, as their constructor takes the width.
class RowsTest : public GuideTest {
 protected:
  // The row gets its frame and is laid out before it is handed out, so its content view has bounds
  // when record() asks for them. Tests fill in the fields afterwards.
  std::shared_ptr<ORVMapObjectTableViewCell> placeRow(double height = 130) {
    auto row = std::make_shared<ORVMapObjectTableViewCell>("place");
    row->setFrame(ui::Rect(0, 0, kWidth, height));
    row->setBackgroundColor(ui::Color::white(1));
    row->layoutIfNeeded();
    return row;
  }
  // Calls drawRect directly instead of drawHierarchy, so what is recorded is the view's own
  // drawing and not that of its subviews, such as buttons. The view can be of either row's content
  // view type, hence the template.
  template <class View>
  std::unique_ptr<gfx::RecordingContext> record(View& view) {
    auto context = std::make_unique<gfx::RecordingContext>(static_cast<int>(kWidth), 220);
    view.drawRect(*context, view.bounds());
    return context;
  }
  // The row drawn at scale 2 into build/test-output/guide/<name>.png.
  static void snapshot(ui::View& row, const std::string& name) {
    const ui::Rect b = row.bounds();
    auto context =
        gfx::BitmapContext::create(static_cast<int>(b.width * 2), static_cast<int>(b.height * 2),
                                   gfx::BitmapFormat::PremultipliedRGBA);
    // Two pixels to a point: a row of 320 by 140 points fills a bitmap of 640 by 280.
    context->scaleCTM(2, 2);
    row.drawHierarchy(*context);
    const std::string path = orvtest::outputDirectory("guide") + "/" + name + ".png";
    // The check is that the file could be written. The picture is not compared with anything, so a
    // changed look has to be judged by eye.
    EXPECT_TRUE(gfx::writePngFile(context->makeImage(2), path)) << path;
  }
};

// Every place type of the imported cities' tree has a category icon, its
// own or through its level-2 and level-1 categories, found without a logged
// "no image named" for the images it falls back from; the address rows'
// icon exists too.
TEST_F(RowsTest, EveryCategoryOfTheTreeHasAnIconWithoutAMissingImageLogged) {
  // Declared before the capture, whose callback writes to it by reference, so that it is destroyed
  // after the capture.
  std::vector<std::string> missing;
  base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
    if (line.find("no image named") != std::string::npos) missing.push_back(line);
  });
  citygen::Status status;
  const auto categories = citygen::OsmCategories::load(
      std::string(ORV_SOURCE_DIR) + "/data/osm/categories.json", status);
  ASSERT_TRUE(categories) << status.error();
  const auto factory = ORVMapObjectTypeFactory::sharedInstance();
  int types = 0;
  for (const auto& category : categories->tree().categories) {
    for (const auto& sub : category.subcategories) {
      for (const auto& type : sub.types) {
        // The lookup has to succeed before the next line uses the node, hence an assertion that
        // ends the test rather than an expectation.
        const auto node = factory->categoryByCategoryId(type.id);
        ASSERT_TRUE(node) << type.id;
        EXPECT_FALSE(ORVUserInterfaceUtil::categoryImageForCat(node.get()).isNull()) << type.id;
        ++types;
      }
    }
  }
  // Guards against an empty or nearly empty tree, for which the loops above would pass without
  // having checked much.
  EXPECT_GT(types, 50);
  EXPECT_FALSE(ui::imageNamed("mapcat_15.png").isNull()) << "the address rows' icon";
  EXPECT_TRUE(missing.empty()) << (missing.empty() ? "" : missing.front());
}

// The tag has to stand exactly at the given index; the matcher does not search onwards. So "<b>"
// at index 1 of "a<b>c" is found, but at index 1 of "<b>" it is not. A text that ends before the
// tag does, like "<b", is no match, and an empty tag matches.
TEST_F(RowsTest, TagsAreRecognisedInEitherCaseLetterByLetter) {
  struct Case {
    const char* text;
    std::size_t index;
    const char* tag;
    bool found;
  } cases[] = {
      {"a<b>c", 1, "<b>", true},   {"a<B>c", 1, "<b>", true}, {"<eM>", 0, "<em>", true},
      {"</EM>", 0, "</em>", true}, {"<bx", 0, "<b>", false},  {"<b", 0, "<b>", false},
      {"abc", 1, "", true},        {"<b>", 1, "<b>", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(containsString(c.text, c.index, c.tag), c.found) << c.text << " " << c.tag;
  }
}

// A title is split at its tags and drawn part by part, marked parts in the highlight colour and
// the rest in black. A closing tag splits the text even when nothing was open, so "x</b>y" gives
// two black parts. Parts without text are not drawn, which is why "Lello<b>" gives one, and "<bar"
// is no tag and stays as text.
TEST_F(RowsTest, MarkedUpTitlesDrawTheirPartsSideBySide) {
  const gfx::Color black = gfx::Color::rgb(0, 0, 0);
  const gfx::Color blue = ORVMapObjectTableViewCellContentView::highlightColor();
  struct Case {
    const char* title;
    std::vector<std::pair<std::string, bool>> parts;  // text, marked
  } cases[] = {
      {"Ca<b>f</b>é", {{"Ca", false}, {"f", true}, {"é", false}}},
      {"<B>Sé</b> do Porto", {{"Sé", true}, {" do Porto", false}}},
      // Switches, not counters.
      {"<b><b>a</b>b", {{"a", true}, {"b", false}}},
      {"x</b>y", {{"x", false}, {"y", false}}},
      {"<eM>Ribeira</EM> <bar", {{"Ribeira", true}, {" <bar", false}}},
      {"Lello<b>", {{"Lello", false}}},
      // A name's closing full stop stays, marked or not.
      {"<b>Caf\u00e9</b> M.", {{"Caf\u00e9", true}, {" M.", false}}},
      {"Niepoort <b>S.A.</b>", {{"Niepoort ", false}, {"S.A.", true}}},
  };
  for (const Case& c : cases) {
    auto row = placeRow();
    row->title = c.title;
    const auto drawn = record(*row->cellContentView());
    std::vector<Drawn> title;
    for (const auto& d : texts(*drawn)) {
      // The title line is told from the row's other lines by its top edge at y 4.
      if (d.rect.y == 4) title.push_back(d);
    }
    // The loop below indexes the expected parts by the drawn ones, so the counts have to agree
    // first.
    ASSERT_EQ(title.size(), c.parts.size()) << c.title;
    // The text column starts at 57, and each part begins where the one before it ended, with that
    // width rounded down. If the first part were 15.6 wide, the second would be expected at 57 +
    // 15 = 72.
    double x = 57;
    for (std::size_t i = 0; i < title.size(); ++i) {
      EXPECT_EQ(title[i].text, c.parts[i].first) << c.title;
      EXPECT_EQ(title[i].color, c.parts[i].second ? blue : black) << c.title << " " << i;
      EXPECT_EQ(title[i].rect.x, x) << c.title << " " << i;
      const auto& calls = drawn->callsOf(Kind::Text);
      for (const auto& call : calls) {
        // Drawn does not carry the measured size, so the recorded call is looked up again by its
        // rectangle and text to get the width.
        if (call.textRect == title[i].rect && call.text == title[i].text)
          x += std::floor(call.textSize.width);
      }
    }
  }
}

TEST_F(RowsTest, TheNoteFollowsTheRatingBlock) {
  struct Case {
    const char* name;
    bool rating;
    std::string ratingText;
    double noteY;
  } cases[] = {
      {"no rating", false, "", 68 + 5},
      {"one line", true, "Lovely", 93 + 5},
      {"two lines", true,
       "The staircase is worth the queue, but come at opening time to see it without the crowd",
       108 + 5},
  };
  for (const Case& c : cases) {
    auto row = placeRow();
    row->showsOneRating = c.rating;
    row->ratingText = c.ratingText;
    row->noteText = "Buy a book";
    const auto drawn = texts(*record(*row->cellContentView()));
    const Drawn* note = find(drawn, "Buy a book");
    ASSERT_NE(note, nullptr) << c.name;
    EXPECT_EQ(note->rect.y, c.noteY) << c.name;
  }
}

TEST_F(RowsTest, TheRightButtonNarrowsTheTextColumnsButNotTheRating) {
  for (const bool shown : {false, true}) {
    auto row = placeRow();
    row->title = "Livraria Lello";
    row->type = "Bookshop";
    row->locationDescription = "Vitória, Porto";
    row->showsOneRating = true;
    row->ratingText = "The staircase is worth the queue, but come at opening time to see it";
    row->rightSidedButton()->setHidden(!shown);
    const auto drawn = texts(*record(*row->cellContentView()));
    // The right margin is 10 with the button hidden and 50 with it shown, which leaves 253 or 213.
    // The title gets 4 less, 249 or 209, while the rating below stays at 250 in both cases.
    const double w = kWidth - 57 - (shown ? 50 : 10);
    EXPECT_EQ(find(drawn, "Vitória, Porto")->rect.width, w) << shown;
    EXPECT_EQ(find(drawn, "Livraria Lello")->rect.width, w - 4) << shown;
    EXPECT_EQ(find(drawn, "Bookshop")->rect.width, w) << shown;
    EXPECT_EQ(find(drawn, row->ratingText)->rect.width, kWidth - 70) << shown;
  }
}

TEST_F(RowsTest, AHighlightedRowKeepsItsColoursAndLeavesOutOnlyTheDistancePanel) {
  auto row = placeRow();
  // One part is marked, so the comparison of colours covers the highlight colour as well as the
  // plain one.
  row->title = "Torre dos <b>Clé</b>rigos";
  row->locationDescription = "Vitória, Porto";
  row->distance = "350 m";
  auto plain = record(*row->cellContentView());
  row->setHighlighted(true);
  // Makes sure the row passed its state on to the content view. Otherwise the second recording
  // would be just another plain one.
  ASSERT_TRUE(row->cellContentView()->isHighlighted());
  auto highlighted = record(*row->cellContentView());
  // Exactly one image fewer is drawn, the distance panel. The texts have to match in number
  // further down, so the distance itself is still written.
  EXPECT_EQ(plain->callsOf(Kind::Image).size(), highlighted->callsOf(Kind::Image).size() + 1);
  const auto before = texts(*plain);
  const auto after = texts(*highlighted);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i].color, after[i].color) << i;
  // The button does not take on the row's highlight.
  EXPECT_FALSE(row->rightSidedButton()->isHighlighted());
}

// A negative angle of -1 gives the dot with its corner at (4, 57), while 0 and 1.2 give the arrow
// at (2, 54). Turning the arrow enlarges its box, yet the corner stays where it is.
TEST_F(RowsTest, TheDirectionDotAndTheArrowSitApart) {
  const ui::Image arrow = ui::imageNamed("direction_arrow");
  ASSERT_FALSE(arrow.isNull());
  struct Case {
    double angle;
    gfx::Point origin;
  } cases[] = {{-1, {4, 57}}, {0, {2, 54}}, {1.2, {2, 54}}};
  for (const Case& c : cases) {
    auto row = placeRow();
    row->directionImage = arrow;
    row->directionAngle = c.angle;
    // Taken as a copy, because the recording is a temporary that is gone after this statement.
    const auto images = record(*row->cellContentView())->callsOf(Kind::Image);
    // The direction image is the last one the row draws, and back() needs at least one.
    ASSERT_FALSE(images.empty());
    // The turned image's box has its top-left corner at the origin.
    const gfx::Rect box = images.back().bounds;
    EXPECT_NEAR(box.x, c.origin.x, 0.01) << c.angle;
    EXPECT_NEAR(box.y, c.origin.y, 0.01) << c.angle;
  }
}

// Any started star counts as a whole one, so 0.5 gives 1 and 3.5 gives 4. There is no cap at five:
// 6 gives 6. Two types of different length show that the stars move with the end of the type's
// text.
TEST_F(RowsTest, HotelStarsRoundUpAndFollowTheType) {
  struct Case {
    float rating;
    std::size_t stars;
  } cases[] = {{0, 0}, {0.5f, 1}, {3, 3}, {3.5f, 4}, {6, 6}};
  for (const Case& c : cases) {
    for (const std::string type : {"Hotel", "Boutique hotel"}) {
      ORVAddonMapObjectTableViewCell row("hotel", kWidth);
      row.type = type;
      row.hotelStarRating = c.rating;
      const auto drawn = record(*row.cellContentView());
      std::vector<gfx::Rect> stars;
      for (const auto& call : drawn->callsOf(Kind::Image)) {
        // Stars are recognised by their top edge at y 78; images at other heights are left out.
        if (call.bounds.y == 78) stars.push_back(call.bounds);
      }
      ASSERT_EQ(stars.size(), c.stars) << c.rating;
      if (stars.empty()) continue;
      // The list from texts() is a temporary that lives until the end of this statement, long
      // enough to read x. If the type does not start at 95, the width becomes -1 and the first
      // star is expected at 96, where the check should fail.
      const double typeWidth = find(texts(*drawn), type)->rect.x == 95
                                   ? gfx::measureText(type, {gfx::UIFont::system(13)}).width
                                   : -1;
      EXPECT_NEAR(stars[0].x, 95 + typeWidth + 2, 0.01) << type;
      if (stars.size() > 1) {
        // Only the first gap is checked. With a type 34 wide the stars would start at 131 and 147.
        EXPECT_EQ(stars[1].x - stars[0].x, 16);
      }
    }
  }
}

TEST_F(RowsTest, TheReviewFlagIsGreenFromEight) {
  struct Case {
    double score;
    std::optional<bool> green;  // nothing: no flag
  } cases[] = {{0, std::nullopt}, {7.9, false}, {8, true}, {9.3, true}};
  for (const Case& c : cases) {
    ORVAddonMapObjectTableViewCell row("hotel", kWidth);
    row.setFrame(ui::Rect(0, 0, kWidth, 140));
    row.setBackgroundColor(ui::Color::white(1));
    // The score is set before the layout and the drawing, so both take it into account.
    row.reviewScore = c.score;
    row.layoutIfNeeded();
    auto context =
        gfx::BitmapContext::create(static_cast<int>(kWidth), 140, gfx::BitmapFormat::RGBX);
    row.cellContentView()->drawHierarchy(*context);
    // The context is not scaled here, so pixel (260, 50) is also point (260, 50), a spot the flag
    // covers when there is one.
    const gfx::Rgba8 pixel = context->pixel(static_cast<int>(kWidth) - 60, 50);
    if (!c.green) {
      EXPECT_EQ(pixel, (gfx::Rgba8{255, 255, 255, 255})) << c.score;
    } else if (*c.green) {
      // In the grey flag green and red are equal, so a clear lead of 50 can only come from the
      // green one.
      EXPECT_GT(pixel.g, pixel.r + 50) << c.score;
    } else {
      EXPECT_EQ(pixel.r, pixel.g) << c.score;
      // White has equal red and green too. The upper limit tells a grey flag from the bare
      // background at 255.
      EXPECT_LT(pixel.r, 200) << c.score;
    }
  }
}

// In a hotel row the rating gives way to the button along with the note, 253 wide without it and
// 213 with it, whereas a place row's rating keeps its width.
TEST_F(RowsTest, HotelRatingAndNoteNarrowWithTheRightButton) {
  for (const bool shown : {false, true}) {
    ORVAddonMapObjectTableViewCell row("hotel", kWidth);
    // The button is 50 wide and ends at the row's right edge, 270 + 50 = 320, which matches the 50
    // taken off the width below.
    auto button = std::make_shared<ui::Button>(ui::Rect(270, 0, 50, 69));
    button->setHidden(!shown);
    row.setRightSidedButton(button);
    row.showsOneRating = true;
    row.ratingText = "Lovely";
    row.noteText = "Ask for a room facing the river";
    const auto drawn = texts(*record(*row.cellContentView()));
    const double w = kWidth - 57 - (shown ? 50 : 10);
    EXPECT_EQ(find(drawn, "Lovely")->rect.width, w) << shown;
    const Drawn* note = find(drawn, "Ask for a room facing the river");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->rect.y, 164 + 5) << shown;
    EXPECT_EQ(note->rect.width, w) << shown;
  }
}

// Collects the reported indices in a list instead of keeping the last one, so a tap reported twice
// would show up.
class DetailsListener : public ORVAddonMapObjectTableViewCellDelegate {
 public:
  void addonMapObjectTableViewCellDetailsButtonTappedAtIndex(ORVAddonMapObjectTableViewCell&,
                                                             std::int64_t index) override {
    tapped.push_back(index);
  }
  std::vector<std::int64_t> tapped;
};

TEST_F(RowsTest, TheDetailsButtonReportsItsTagToTheDelegateWhenThereIsOne) {
  ORVAddonMapObjectTableViewCell row("hotel", kWidth);
  row.detailsButton()->setTag(4);
  // No delegate is set yet, so this tap has nobody to report to and must pass quietly. The single
  // 4 expected below comes from the second tap.
  row.detailsButton()->sendActionsForControlEvents(ui::kControlEventTouchUpInside);
  auto listener = std::make_shared<DetailsListener>();
  row.delegate = listener;
  row.detailsButton()->sendActionsForControlEvents(ui::kControlEventTouchUpInside);
  EXPECT_EQ(listener->tapped, std::vector<std::int64_t>{4});
  // The button ends 10 points from the right edge, 261 + 49 = 310. The width given to the
  // constructor is enough for this, with no frame set.
  EXPECT_EQ(row.detailsButton()->frame(), ui::Rect(kWidth - 59, 82, 49, 31));
  // A reused row starts without a photo.
  row.hotelImageView()->setImage(smiley());
  row.prepareForReuse();
  EXPECT_TRUE(row.hotelImageView()->image().isNull());
}

// The texts a row says it draws (for the texts on screen) are the texts it
// draws, a marked-up line as one text without its tags: with and without
// distance, rating and note, for places and hotels.
TEST_F(RowsTest, TheTextsARowSaysItDrawsAreTheTextsItDraws) {
  // The texts drawn, the parts of a line (one y) joined, sorted.
  const auto drawnLines = [](const gfx::RecordingContext& context) {
    Strings lines;
    // Empty until the first text has been seen, so that one opens a new line and back() is not
    // called on an empty list.
    std::optional<double> y;
    for (const Drawn& d : texts(context)) {
      // Joins a text to the one drawn just before it if both share a y. "Livraria ", "Lel" and
      // "lo" become "Livraria Lello". This depends on the parts of a line being drawn one after
      // another.
      if (y && *y == d.rect.y) {
        lines.back() += d.text;
      } else {
        lines.push_back(d.text);
      }
      y = d.rect.y;
    }
    // The sort compares bytes, digits ahead of letters, so an expected list has to be written as
    // "350 m", "Bookshop", "Buy a book" and so on.
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  const auto said = [](Strings texts) {
    // Empty entries are dropped from what the row says but not from what it draws, so an empty
    // text that was really drawn would fail the comparison.
    texts.erase(std::remove(texts.begin(), texts.end(), ""), texts.end());
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  struct Case {
    const char* title;
    std::optional<std::string> distance;
    bool rating;
    std::optional<std::string> note;
    Strings expected;  // the place row's, sorted
  } cases[] = {
      {"Livraria <b>Lel</b>lo",
       "350 m",
       true,
       "Buy a book",
       {"350 m", "Bookshop", "Buy a book", "Livraria Lello", "Lovely stairs", "Vitória, Porto"}},
      {"<em>Sé</em> do Porto",
       std::nullopt,
       false,
       std::nullopt,
       {"Bookshop", "Sé do Porto", "Vitória, Porto"}},
      {"Café",
       std::nullopt,
       true,
       std::nullopt,
       {"Bookshop", "Café", "Lovely stairs", "Vitória, Porto"}},
  };
  for (const Case& c : cases) {
    auto row = placeRow();
    row->title = c.title;
    // The type carries markup too and is expected as plain "Bookshop" in both lists.
    row->type = "Book<b>shop</b>";
    row->locationDescription = "Vitória, Porto";
    row->distance = c.distance;
    row->showsOneRating = c.rating;
    // Set in every case, so a row that does not show its rating also has to leave this text out.
    row->ratingText = "Lovely stairs";
    row->noteText = c.note;
    EXPECT_EQ(said(row->cellContentView()->drawnTexts()), c.expected) << c.title;
    EXPECT_EQ(drawnLines(*record(*row->cellContentView())), c.expected) << c.title;

    ORVAddonMapObjectTableViewCell hotel("hotel", kWidth);
    hotel.title = "Grande Hotel";
    hotel.type = "Hotel";
    hotel.locationDescription = "Santo Ildefonso";
    hotel.distance = c.distance;
    hotel.showsOneRating = c.rating;
    hotel.ratingText = "Right on the street";
    hotel.noteText = c.note;
    const auto drawn = record(*hotel.cellContentView());
    EXPECT_EQ(said(hotel.cellContentView()->drawnTexts()), drawnLines(*drawn)) << c.title;
    // Equal lists alone would not notice a line missing from both. Title, type and location make
    // 3, and distance, rating and note add one each: 6, 3 and 4 for the three cases.
    EXPECT_EQ(said(hotel.cellContentView()->drawnTexts()).size(),
              3u + (c.distance ? 1 : 0) + (c.rating ? 1 : 0) + (c.note ? 1 : 0))
        << c.title;
  }
}

// Fills in nearly everything a row can show and writes one picture of each kind for looking at.
// The file writing is all that is checked.
TEST_F(RowsTest, SnapshotsOfAPortoPlaceAndHotel) {
  auto row = placeRow(140);
  row->title = "Livraria <b>Lel</b>lo";
  row->type = "Bookshop";
  row->locationDescription = "Vitória, Porto";
  row->distance = "350 m";
  row->categoryImage = ui::imageNamed("mapcat_4");
  row->directionImage = ui::imageNamed("direction_arrow");
  row->directionAngle = 0.6;
  row->showsOneRating = true;
  row->ratingImage = smiley();
  row->ratingText = "The neo-Gothic staircase is worth the queue; come at opening time.";
  row->noteText = "Buy the illustrated Eça de Queirós";
  snapshot(*row, "place-row");

  ORVAddonMapObjectTableViewCell hotel("hotel", kWidth);
  hotel.setFrame(ui::Rect(0, 0, kWidth, 170));
  hotel.setBackgroundColor(ui::Color::white(1));
  hotel.title = "Grande Hotel do Porto";
  hotel.type = "Hotel";
  hotel.hotelStarRating = 4;
  hotel.reviewScore = 8.4;
  hotel.hotelRatingLabel()->setText("Very good 8.4");
  hotel.priceFromLabel()->setText("from\nEUR 89");
  hotel.locationDescription = "Rua de Santa Catarina, Santo Ildefonso, Porto";
  hotel.distance = "1.2 km";
  hotel.directionImage = ui::imageNamed("direction_arrow");
  hotel.directionAngle = -0.4;
  hotel.showsOneRating = true;
  hotel.ratingImage = smiley();
  hotel.ratingText = "Right on the shopping street";
  // The labels were filled and the fields set after construction, so the hotel row is laid out
  // once more before its picture is taken.
  hotel.layoutIfNeeded();
  snapshot(hotel, "hotel-row");
}

}  // namespace
}  // namespace guidetest
