#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "LabelsTestSupport.h"
#include "RendererTestSupport.h"
#include "renderer/label_collision_detector4.h"
#include "renderer/line_string.h"
#include "renderer/placement.h"
#include "renderer/placement_finder.h"
#include "renderer/quartz_font_face_set.h"
#include "renderer/renderer_globals.h"
#include "renderer/shield_symbolizer.h"
#include "renderer/string_info.h"
#include "renderer/text_path.h"
#include "renderer/text_symbolizer.h"

namespace orvane {
namespace {

using Box = Envelope<double>;
constexpr double kPi = std::numbers::pi;
constexpr int kSide = 320;

// A text of `count` characters 'A', 'B', ... of the given width, all `height` tall.
string_info makeInfo(unsigned count, double width, double height) {
  std::u16string text;
  for (unsigned i = 0; i < count; ++i) text.push_back(static_cast<char16_t>(u'A' + i));
  string_info info(text);
  for (unsigned i = 0; i < count; ++i) info.add_info(text[i], width, height);
  info.set_dimensions(count * width, height);
  return info;
}

std::unique_ptr<line_string> makeLine(std::vector<std::pair<double, double>> points) {
  auto line = std::make_unique<line_string>();
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 0)
      line->move_to(points[i].first, points[i].second);
    else
      line->line_to(points[i].first, points[i].second);
  }
  return line;
}

text_symbolizer makeText(double minimumDistance = 0, std::uint32_t spacing = 0, double dx = 0,
                         double dy = 0) {
  return text_symbolizer("name", "N", 20, MIDDLE, LINE_PLACEMENT, 1, spacing, 0, 0, 0, dx, dy,
                         minimumDistance);
}

std::vector<unsigned> charactersOf(const text_path& path) {
  std::vector<unsigned> out;
  for (const auto& n : path.nodes()) out.push_back(n.c);
  return out;
}

class Placement : public ::testing::Test {
 protected:
  void SetUp() override {
    renderertest::resetRendererState();
    setMapSize(kSide, kSide);
  }
  void TearDown() override { renderertest::resetRendererState(); }

  // The boxes the detector holds, in no particular order.
  std::vector<Box> reserved() { return detector.boxes(); }

  label_collision_detector4 detector{
      Box(-label_collision_detector4::kDetectorExtent, -label_collision_detector4::kDetectorExtent,
          label_collision_detector4::kDetectorExtent, label_collision_detector4::kDetectorExtent)};
  placement_finder finder{detector};
};

TEST_F(Placement, PointLabelIsCentredOnTheDisplacedPoint) {
  string_info info = makeInfo(3, 10, 12);
  info.add_info(u'D', 6, 12);  // a narrower last character
  info.set_dimensions(36, 12);
  const auto sym = makeText(0, 0, 7, -4);
  placement p(info, sym);
  ASSERT_TRUE(finder.find_point_placement(p, 100, 200, -1, -1, true));
  ASSERT_EQ(p.placements.size(), 1u);
  const text_path& path = *p.placements[0];
  // Start (x + dx, y + dy - h/2); offsets from -w/2 by each width, y -h/2.
  EXPECT_DOUBLE_EQ(path.starting_x, 107);
  EXPECT_DOUBLE_EQ(path.starting_y, 190);
  const double xs[] = {-18, -8, 2, 12};
  ASSERT_EQ(path.num_nodes(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(path.nodes()[i].x, xs[i]) << i;
    EXPECT_DOUBLE_EQ(path.nodes()[i].y, -6) << i;
    EXPECT_EQ(path.nodes()[i].angle, 0) << i;
  }
  // The box (drawing coordinates) reaches one pixel below the text.
  const auto boxes = reserved();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(boxes[0].minx(), 89);
  EXPECT_DOUBLE_EQ(boxes[0].maxx(), 125);
  EXPECT_DOUBLE_EQ(boxes[0].miny(), kSide - 197);
  EXPECT_DOUBLE_EQ(boxes[0].maxy(), kSide - 184);
}

TEST_F(Placement, PointLabelsKeepTheMinimumDistance) {
  const string_info info = makeInfo(4, 10, 10);  // 40 x 10
  // The first label spans x 80..120; the second, at x 145, spans 125..165.
  struct Case {
    double minimumDistance;
    bool allowOverlap;
    bool test;
    bool placed;
  };
  const Case cases[] = {
      {10, false, true, false}, {5, false, true, false},  {4, false, true, true},
      {10, true, true, true},   {10, false, false, true},
  };
  for (const Case& c : cases) {
    detector.clear();
    const auto sym = makeText(c.minimumDistance);
    placement first(info, sym);
    ASSERT_TRUE(finder.find_point_placement(first, 100, 100, -1, -1, true));
    placement second(info, sym);
    second.allow_overlap = c.allowOverlap;
    EXPECT_EQ(finder.find_point_placement(second, 145, 100, -1, -1, c.test), c.placed)
        << c.minimumDistance << " " << c.allowOverlap << " " << c.test;
    EXPECT_EQ(second.placements.size(), c.placed ? 1u : 0u);
    // A placed label is recorded even when it was not tested.
    EXPECT_EQ(reserved().size(), c.placed ? 2u : 1u);
  }
}

TEST_F(Placement, ShieldAtAPointKeepsItsMarginsFromTheEdges) {
  const string_info info = makeInfo(2, 8, 10);  // the label point is y - 5
  const shield_symbolizer sym("ref", "N", 20, color{}, "/no/icon.png", 24, 16);
  struct Case {
    double x, y;
    bool placed;
  };
  // Margins 24 and 16 around (x, y - 5).
  const Case cases[] = {
      {24, 100, true}, {23.5, 100, false}, {296, 100, true}, {296.5, 100, false},
      {100, 21, true}, {100, 20.5, false}, {100, 309, true}, {100, 309.5, false},
  };
  for (const Case& c : cases) {
    detector.clear();
    placement p(info, sym, false);
    EXPECT_EQ(p.image_width, 24);
    EXPECT_EQ(p.image_height, 16);
    EXPECT_FALSE(p.allow_overlap);
    EXPECT_EQ(finder.find_point_placement(p, c.x, c.y, 24, 16, true), c.placed)
        << c.x << "," << c.y;
  }
}

TEST_F(Placement, ShieldAlongALineTakesTheFirstCandidateAwayFromTheEdges) {
  const string_info info = makeInfo(2, 8, 10);
  shield_symbolizer sym("ref", "N", 20, color{}, "/no/icon.png", 20, 12);
  // Margins as shield drawing gives them: 2.5 times the shield's size.
  const double mx = std::trunc(2.5 * 20), my = std::trunc(2.5 * 12);
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> line;
    std::uint32_t spacing;
    bool placed;
    double x;  // start of the placed shield
  };
  const Case cases[] = {
      {"only candidate too near the left edge", {{0, 100}, {90, 100}}, 0, false, 0},
      {"only candidate exactly 2.5 widths in", {{0, 100}, {100, 100}}, 0, true, 50},
      {"only candidate too near the right edge", {{230, 100}, {320, 100}}, 0, false, 0},
      {"spacing 80: candidates 40, 120, 200; the first is too near",
       {{0, 100}, {240, 100}},
       80,
       true,
       120},
      {"spacing larger than the line: one candidate in the middle",
       {{60, 100}, {200, 100}},
       500,
       true,
       130},
  };
  for (const Case& c : cases) {
    detector.clear();
    sym.set_label_spacing(c.spacing);
    placement p(info, sym, true);
    auto line = makeLine(c.line);
    EXPECT_EQ(finder.find_point_placements(p, *line, mx, my), c.placed) << c.what;
    ASSERT_EQ(p.placements.size(), c.placed ? 1u : 0u) << c.what;
    if (c.placed) {
      EXPECT_DOUBLE_EQ(p.placements[0]->starting_x, c.x) << c.what;
    }
  }
  // Two parts, each near an edge: the one candidate is the second part's
  // start, 40 px from the right edge.
  detector.clear();
  sym.set_label_spacing(0);
  line_string parts;
  parts.move_to(0, 100);
  parts.line_to(40, 100);
  parts.move_to(280, 100);
  parts.line_to(320, 100);
  placement p(info, sym, true);
  EXPECT_FALSE(finder.find_point_placements(p, parts, mx, my));
}

TEST_F(Placement, ShieldCandidatesFollowTheLineInOrder) {
  const string_info info = makeInfo(2, 8, 10);
  shield_symbolizer sym("ref", "N", 20, color{}, "/no/icon.png", 4, 4);
  sym.set_label_spacing(60);
  // Length 180 in two segments: candidates at 30, 90 and 150 along it, i.e.
  // (90, 100), (120, 130) and (120, 190).
  auto line = makeLine({{60, 100}, {120, 100}, {120, 220}});
  EXPECT_DOUBLE_EQ(placement_finder::path_length(*line), 180);
  // Block the first two.
  detector.insert(Box(85, kSide - 110, 95, kSide - 90));
  detector.insert(Box(110, kSide - 140, 130, kSide - 120));
  placement p(info, sym, true);
  ASSERT_TRUE(finder.find_point_placements(p, *line, 10, 10));
  ASSERT_EQ(p.placements.size(), 1u);
  EXPECT_DOUBLE_EQ(p.placements[0]->starting_x, 120);
  EXPECT_DOUBLE_EQ(p.placements[0]->starting_y, 190 - 5);
}

TEST_F(Placement, LineMustBeAsLongAsTheTextOnTheScaleOfPointEight) {
  const string_info info = makeInfo(4, 10, 10);  // W = 40
  ASSERT_EQ(0.8 * 50, 40.0);
  const auto sym = makeText();
  struct Case {
    double length;
    bool placed;
  };
  for (const Case& c : {Case{50, true}, Case{48.75, false}, Case{40, false}, Case{60, true}}) {
    detector.clear();
    placement p(info, sym);
    auto line = makeLine({{10, 100}, {10 + c.length, 100}});
    EXPECT_EQ(finder.find_line_placements(p, *line), c.placed) << c.length;
  }
}

TEST_F(Placement, TextAlongALineFromLeftToRight) {
  const string_info info = makeInfo(4, 10, 10);
  const auto sym = makeText();
  placement p(info, sym);
  auto line = makeLine({{10, 100}, {110, 100}});
  ASSERT_TRUE(finder.find_line_placements(p, *line));
  ASSERT_EQ(p.placements.size(), 1u);
  const text_path& path = *p.placements[0];
  // T = 80, target (80 - 40) / 2 = 20 on the 0.8 scale: 25 px into the line.
  EXPECT_DOUBLE_EQ(path.starting_x, 35);
  EXPECT_DOUBLE_EQ(path.starting_y, 100);
  EXPECT_EQ(charactersOf(path), (std::vector<unsigned>{'A', 'B', 'C', 'D'}));
  for (int i = 0; i < 4; ++i) {
    // Characters start 1.25 widths apart; the baseline lies H/2 - 1 below.
    EXPECT_NEAR(path.nodes()[i].x, 12.5 * i, 1e-9) << i;
    EXPECT_NEAR(path.nodes()[i].y, -4, 1e-9) << i;
    EXPECT_NEAR(path.nodes()[i].angle, 0, 1e-12) << i;
  }
  // One box per character, from the baseline up by its height.
  auto boxes = reserved();
  ASSERT_EQ(boxes.size(), 4u);
  std::sort(boxes.begin(), boxes.end(),
            [](const Box& a, const Box& b) { return a.minx() < b.minx(); });
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(boxes[i].minx(), 35 + 12.5 * i, 1e-9) << i;
    EXPECT_NEAR(boxes[i].maxx(), 45 + 12.5 * i, 1e-9) << i;
    EXPECT_NEAR(boxes[i].miny(), kSide - 104, 1e-9) << i;
    EXPECT_NEAR(boxes[i].maxy(), kSide - 94, 1e-9) << i;
  }
  EXPECT_TRUE(p.envelopes.empty());
}

TEST_F(Placement, TextAlongALineDrawnFromRightToLeftIsTurnedToReadLeftToRight) {
  const string_info info = makeInfo(4, 10, 10);
  const auto sym = makeText();
  placement p(info, sym);
  auto line = makeLine({{110, 100}, {10, 100}});
  ASSERT_TRUE(finder.find_line_placements(p, *line));
  const text_path& path = *p.placements[0];
  EXPECT_DOUBLE_EQ(path.starting_x, 85);
  // The last character first, each turned by pi.
  EXPECT_EQ(charactersOf(path), (std::vector<unsigned>{'D', 'C', 'B', 'A'}));
  const double xs[] = {-10, -22.5, -35, -47.5};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(path.nodes()[i].x, xs[i], 1e-9) << i;
    EXPECT_NEAR(path.nodes()[i].y, -4, 1e-9) << i;
    EXPECT_NEAR(path.nodes()[i].angle, 2 * kPi, 1e-12) << i;
  }
  // Drawn at start + offset, 'A' is the leftmost character.
  EXPECT_LT(path.starting_x + path.nodes()[3].x, path.starting_x + path.nodes()[0].x);
}

TEST_F(Placement, TextOnAnyLinePointingLeftIsTurned) {
  // The first choice turns text on segments beyond 0.55 pi (or below
  // -0.45 pi); a candidate with at least half of its characters upside down
  // (angle strictly between pi/2 and 3pi/2) is turned as well. Together, text
  // on a line that points left of straight up or down reads left to right.
  const string_info info = makeInfo(3, 6, 10);
  const auto sym = makeText();
  struct Case {
    double degrees;
    bool reversed;
  };
  for (const Case& c : {Case{100, true}, Case{95, true}, Case{90, false}, Case{85, false},
                        Case{-80, false}, Case{-85, false}, Case{-95, true}, Case{180, true},
                        Case{0, false}, Case{135, true}, Case{-135, true}}) {
    detector.clear();
    placement p(info, sym);
    const double a = c.degrees * kPi / 180;
    // Bitmap y grows downward, so "up" is a decreasing y.
    auto line = makeLine({{160, 160}, {160 + 100 * std::cos(a), 160 - 100 * std::sin(a)}});
    ASSERT_TRUE(finder.find_line_placements(p, *line)) << c.degrees;
    EXPECT_EQ(p.placements[0]->nodes()[0].c, c.reversed ? u'C' : u'A') << c.degrees;
  }
}

TEST_F(Placement, TextTurnsNoSharpBendAndReadsUpright) {
  const string_info info = makeInfo(8, 10, 10);  // 80 px on the 0.8 scale, 100 px true
  const auto sym = makeText();
  // From (x0, 300) to the right up to x 110, then round an arc of radius r
  // from pointing right over pointing up to `to` degrees, in steps of
  // `step` degrees (bitmap y grows down).
  const auto arc = [](double x0, double r, double step, double to) {
    std::vector<std::pair<double, double>> points{{x0, 300}};
    for (double a = 0; a <= to + 1e-9; a += step) {
      points.push_back({110 + r * std::sin(a * kPi / 180), 300 - r + r * std::cos(a * kPi / 180)});
    }
    return points;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> line;
    bool placed;
    double startX;  // where the label starts, when placed
  };
  const Case cases[] = {
      // To the right for 100 px, then back: the label once ran round the
      // bend, its last three letters stacked upside down on the first ones.
      // It now stands on the straight part, which is just long enough.
      {"a hairpin after room for the label", {{20, 100}, {125, 100}, {60, 101}}, true, 24.4},
      {"a hairpin without room", {{20, 100}, {110, 100}, {50, 101}}, false, 0},
      {"a right angle without room on either leg", {{20, 100}, {100, 100}, {100, 20}}, false, 0},
      // Corners of 20 degrees are followed; a curve so tight that letters of
      // a word turn by more than 15 degrees is left for the straight part
      // before it.
      {"a gentle bend",
       {{20, 100}, {80, 100}, {80 + 80 * std::cos(0.35), 100 - 80 * std::sin(0.35)}},
       true,
       38.6},
      {"a tight curve up to upright", arc(10, 30, 10, 170), true, 24.2256},
      {"a wide curve", arc(10, 120, 5, 60), true, 72.8119},
  };
  for (const Case& c : cases) {
    detector.clear();
    placement p(info, sym);
    auto line = makeLine(c.line);
    ASSERT_EQ(finder.find_line_placements(p, *line), c.placed) << c.what;
    if (!c.placed) continue;
    const text_path& path = *p.placements[0];
    EXPECT_NEAR(path.starting_x, c.startX, 0.01) << c.what;
    EXPECT_TRUE(placement_finder::reads_well(path)) << c.what;
    for (const auto& node : path.nodes()) EXPECT_GT(std::cos(node.angle), -0.5) << c.what;
  }
}

TEST(PlacementReading, LabelsReadWellWithoutSharpTurnsOrUpsideDownLetters) {
  struct Case {
    const char* what;
    std::vector<double> degrees;  // the characters' angles, in path order
    bool reads;
  };
  const Case cases[] = {
      {"straight", {0, 0, 0, 0}, true},
      {"turned to read left to right", {360, 360, 360}, true},
      {"upside down", {180, 180, 180}, false},
      {"a curve of 14 degrees per letter", {0, 14, 28, 42}, true},
      {"a curve of 29 degrees per letter: gaps inside the word", {0, 29, 58, 87}, false},
      {"a turn of 40 degrees", {0, 0, 40, 40}, false},
      {"a turn across the full circle", {355, 5, 365}, true},
      {"leaning 29 degrees past upright", {100, 110, 119}, true},
      {"the last letter upside down", {100, 110, 125}, false},
      {"upside down below the line", {-95, -100, -125}, false},
  };
  for (const Case& c : cases) {
    text_path path(0, 0);
    for (double d : c.degrees) path.add_node('a', 0, 0, d * kPi / 180);
    EXPECT_EQ(placement_finder::reads_well(path), c.reads) << c.what;
  }
  // Between words a letter may turn up to 30 degrees from the blank.
  struct Text {
    const char* what;
    const char16_t* text;
    std::vector<double> degrees;
    bool reads;
  };
  const Text texts[] = {
      {"29 degrees at the blank", u"ab cd", {0, 0, 29, 29, 29}, true},
      {"29 degrees after the blank", u"ab cd", {0, 0, 0, 29, 29}, true},
      {"29 degrees inside the second word", u"ab cd", {0, 0, 0, 0, 29}, false},
      {"40 degrees at the blank", u"ab cd", {0, 0, 40, 40, 40}, false},
  };
  for (const Text& t : texts) {
    text_path path(0, 0);
    for (std::size_t k = 0; k < t.degrees.size(); ++k) {
      path.add_node(t.text[k], 0, 0, t.degrees[k] * kPi / 180);
    }
    EXPECT_EQ(placement_finder::reads_well(path), t.reads) << t.what;
  }
}

TEST_F(Placement, LettersKeepTheirSpacingRoundABend) {
  // Characters 10 wide on the 0.8 scale start 12.5 px apart on a straight
  // stretch; round a corner of 12 degrees they once started 10 px apart
  // (squeezed), and the letter after the corner was pushed on by a quarter
  // of what the corner's letter left of the new segment (a gap).
  const string_info info = makeInfo(8, 10, 10);
  const auto sym = makeText();
  const double turn = 12 * kPi / 180;
  for (const double corner : {51.0, 56.0, 61.5}) {
    SCOPED_TRACE("corner at x " + std::to_string(corner));
    const std::vector<placement_vertex> vertices = {
        {20, 100, SEG_MOVETO},
        {corner, 100, SEG_LINETO},
        {corner + 200 * std::cos(turn), 100 - 200 * std::sin(turn), SEG_LINETO}};
    const std::vector<double> distances = {0, 0.8 * (corner - 20), 0.8 * 200};
    int orientation = 1;
    placement p(info, sym);
    const auto path = finder.get_placement_offset(p, vertices, distances, orientation, 1, 0);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->num_nodes(), 8);
    // Each character's start on the line, from its drawing corner.
    std::vector<std::pair<double, double>> starts;
    for (const auto& n : path->nodes()) {
      starts.push_back({path->starting_x + n.x + 4 * std::cos(n.angle + kPi / 2),
                        path->starting_y - n.y - 4 * std::sin(n.angle + kPi / 2)});
    }
    for (std::size_t k = 1; k < starts.size(); ++k) {
      EXPECT_NEAR(std::hypot(starts[k].first - starts[k - 1].first,
                             starts[k].second - starts[k - 1].second),
                  12.5, 1e-6)
          << "between characters " << k - 1 << " and " << k;
    }
  }
}

TEST_F(Placement, CandidateWithMostCharactersUpsideDownIsTurned) {
  const string_info info = makeInfo(4, 10, 10);
  const auto sym = makeText();
  placement p(info, sym);
  // A short start to the right (one character), then back to the left.
  const std::vector<placement_vertex> vertices = {
      {100, 100, SEG_MOVETO}, {115, 100, SEG_LINETO}, {15, 101, SEG_LINETO}};
  std::vector<double> distances = {0};
  for (std::size_t i = 1; i < vertices.size(); ++i)
    distances.push_back(
        0.8 * std::hypot(vertices[i].x - vertices[i - 1].x, vertices[i].y - vertices[i - 1].y));
  int orientation = 0;
  auto turned = finder.get_placement_offset(p, vertices, distances, orientation, 1, 0);
  ASSERT_TRUE(turned);
  EXPECT_EQ(orientation, -1);
  EXPECT_EQ(charactersOf(*turned), (std::vector<unsigned>{'D', 'C', 'B', 'A'}));
  // With the orientation forced the same candidate has none.
  orientation = 1;
  EXPECT_FALSE(finder.get_placement_offset(p, vertices, distances, orientation, 1, 0));
}

TEST_F(Placement, CandidatesThatLeaveTheLineOrMeetAnEmptySegmentAreRefused) {
  const string_info info = makeInfo(4, 10, 10);
  const auto sym = makeText();
  placement p(info, sym);
  const std::vector<placement_vertex> vertices = {
      {0, 0, SEG_MOVETO}, {100, 0, SEG_LINETO}, {100, 0, SEG_LINETO}, {200, 0, SEG_LINETO}};
  const std::vector<double> distances = {0, 80, 0, 80};
  struct Case {
    const char* what;
    int index;
    double distance;
    bool candidate;
  };
  const Case cases[] = {
      {"start before the line", 1, -0.5, false},
      {"start at the line's start", 1, 0, true},
      {"negative offset that steps back a segment", 3, -10, true},
      {"start exactly at the empty segment", 2, 0, false},
      {"text that runs past the end", 3, 50, false},
      {"text that ends exactly at the end", 3, 40, true},
      {"offset beyond the last segment", 3, 81, false},
      {"no segment before the first vertex", 0, 5, false},
  };
  for (const Case& c : cases) {
    int orientation = 0;
    auto path =
        finder.get_placement_offset(p, vertices, distances, orientation, c.index, c.distance);
    EXPECT_EQ(path != nullptr, c.candidate) << c.what;
    if (path) {
      for (const auto& n : path->nodes())
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y)) << c.what;
    }
  }
}

TEST_F(Placement, RepeatedVertexInsideALabelGivesFinitePositions) {
  // 'B' has 8.4 (0.8 scale) left on the first segment, less than its width,
  // but 10.5 px to the corner: it moves on and stops at the repeated corner
  // vertex, a segment without length, where 'C' then starts.
  const string_info info = makeInfo(3, 10, 10);
  const auto sym = makeText();
  placement p(info, sym);
  const std::vector<placement_vertex> vertices = {
      {0, 0, SEG_MOVETO}, {23, 0, SEG_LINETO}, {23, 0, SEG_LINETO}, {23, 100, SEG_LINETO}};
  const std::vector<double> distances = {0, 0.8 * 23, 0, 0.8 * 100};
  int orientation = 1;
  auto path = finder.get_placement_offset(p, vertices, distances, orientation, 1, 0);
  ASSERT_TRUE(path);
  ASSERT_EQ(path->num_nodes(), 3);
  for (const auto& n : path->nodes())
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.angle)) << n.c;
  // 'C' starts at the corner and runs down the last segment.
  EXPECT_NEAR(path->nodes()[2].angle, -kPi / 2, 1e-9);
}

TEST_F(Placement, LineLabelTargets) {
  const string_info info = makeInfo(4, 10, 10);  // W = 40
  auto line = makeLine({{0, 100}, {300, 100}});  // T = 240
  struct Case {
    const char* what;
    std::uint32_t spacing;
    bool blockFirst;
    double x;
  };
  const Case cases[] = {
      {"spacing 0: one target at (T - W) / 2", 0, false, 125},
      {"spacing 40: num 3, first target at (T / 3 - W) / 2", 40, false, 25},
      {"first target blocked: the next one, T / 3 further on", 40, true, 125},
  };
  for (const Case& c : cases) {
    detector.clear();
    if (c.blockFirst) detector.insert(Box(0, 0, 100, kSide));
    const auto sym = makeText(0, c.spacing);
    placement p(info, sym);
    ASSERT_TRUE(finder.find_line_placements(p, *line)) << c.what;
    ASSERT_EQ(p.placements.size(), 1u) << c.what;
    EXPECT_DOUBLE_EQ(p.placements[0]->starting_x, c.x) << c.what;
    EXPECT_EQ(reserved().size(), c.blockFirst ? 5u : 4u) << c.what;
  }
}

TEST_F(Placement, LineLabelsCollideButIgnoreTheMinimumDistance) {
  const string_info info = makeInfo(4, 10, 10);
  auto line = makeLine({{10, 100}, {110, 100}});  // the label spans x 35..82.5
  // A box 5 px right of the label's end: minimum distance 10 does not matter.
  detector.insert(Box(87.5, kSide - 104, 95, kSide - 94));
  const auto spaced = makeText(10);
  placement p(info, spaced);
  EXPECT_TRUE(finder.find_line_placements(p, *line));

  // A box over the whole line: no candidate passes, nothing is reserved.
  detector.clear();
  detector.insert(Box(0, kSide - 120, 120, kSide - 80));
  placement blocked(info, spaced);
  EXPECT_FALSE(finder.find_line_placements(blocked, *line));
  EXPECT_TRUE(blocked.placements.empty());
  EXPECT_TRUE(blocked.envelopes.empty());
  EXPECT_EQ(reserved().size(), 1u);
}

// Text along a line the plain way, one whole candidate at a time: every
// candidate's path from get_placement_offset (reading direction free), then
// its boxes through test_placement, in the order find_line_placements tries
// them; one with boxes both on and off the bitmap is passed over.
// find_line_placements must give the same answers, paths and boxes.
bool acrossTheEdge(std::queue<Box> boxes) {
  int on = 0, inside = 0, all = 0;
  for (; !boxes.empty(); boxes.pop(), ++all) {
    const Box& b = boxes.front();
    if (b.maxx() > 0 && b.minx() < kSide && b.maxy() > 0 && b.miny() < kSide) ++on;
    if (b.minx() >= 0 && b.miny() >= 0 && b.maxx() <= kSide && b.maxy() <= kSide) ++inside;
  }
  return on > 0 && inside < all;
}

bool referenceLinePlacement(placement_finder& finder, placement& p, line_string& line) {
  std::vector<placement_vertex> vertices;
  std::vector<double> distances;
  double total = 0, x = 0, y = 0;
  line.rewind(0);
  for (unsigned cmd; (cmd = line.vertex(x, y)) != SEG_END;) {
    double d = 0;
    if (!vertices.empty() && cmd != SEG_MOVETO) {
      const double dx = x - vertices.back().x, dy = y - vertices.back().y;
      d = 0.8 * std::sqrt(dx * dx + dy * dy);
    }
    vertices.push_back({x, y, cmd});
    distances.push_back(d);
    total += d;
  }
  const double width = p.info.get_width();
  if (!(total >= width) || !std::isfinite(total)) return false;
  double num = p.label_spacing < 1 ? 1.0 : std::floor(total / (width + p.label_spacing));
  if (num < 1.0) num = 1.0;
  const double spacing = total / num;
  const double delta = std::max(spacing / 100, 1.0);
  double target = (spacing - width) / 2, walked = 0;
  for (std::size_t i = 1; i < vertices.size(); ++i) {
    if (vertices[i].command == SEG_MOVETO) continue;
    walked += distances[i];
    while (walked > target) {
      walked -= target;
      const double base = distances[i] - walked;
      for (double diff = 0; diff < spacing / 2; diff += delta) {
        for (int side = 0; side < (diff == 0 ? 1 : 2); ++side) {
          int orientation = 0;
          auto path =
              finder.get_placement_offset(p, vertices, distances, orientation, static_cast<int>(i),
                                          side == 0 ? base - diff : base + diff);
          if (path && finder.test_placement(p, *path, orientation) &&
              placement_finder::reads_well(*path) && !acrossTheEdge(p.envelopes)) {
            p.placements.push_back(std::move(path));
            finder.update_detector(p);
            return true;
          }
          p.envelopes = {};
        }
      }
      target = spacing;
    }
  }
  return false;
}

// The first placement of `fast` is that of `plain`, letter by letter.
void expectTheSamePlacement(const placement& fast, const placement& plain) {
  ASSERT_EQ(fast.placements.size(), plain.placements.size());
  if (fast.placements.empty()) return;
  const text_path& a = *fast.placements[0];
  const text_path& b = *plain.placements[0];
  EXPECT_EQ(a.starting_x, b.starting_x);
  EXPECT_EQ(a.starting_y, b.starting_y);
  ASSERT_EQ(a.num_nodes(), b.num_nodes());
  for (int n = 0; n < a.num_nodes(); ++n) {
    EXPECT_EQ(a.nodes()[n].c, b.nodes()[n].c);
    EXPECT_EQ(a.nodes()[n].x, b.nodes()[n].x);
    EXPECT_EQ(a.nodes()[n].y, b.nodes()[n].y);
    EXPECT_EQ(a.nodes()[n].angle, b.nodes()[n].angle);
  }
}

TEST_F(Placement, LinePlacementsAreThoseOfWholeCandidatesOnRandomTiles) {
  // Crowded tiles of random streets: wiggly, nearly vertical, doubling back
  // or with repeated vertices, and texts with narrow, empty and short
  // characters, so that candidates collide anywhere along them, are turned,
  // run off their lines and round corners.
  std::mt19937 rng(38);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 30; ++round) {
    const double e = label_collision_detector4::kDetectorExtent;
    label_collision_detector4 reference(Box(-e, -e, e, e));
    placement_finder referenceFinder(reference);
    detector.clear();
    const int obstacles = round % 3 == 0 ? 0 : 20;
    for (int i = 0; i < obstacles; ++i) {
      const double bx = unit(rng) * kSide, by = unit(rng) * kSide;
      const Box box(bx, by, bx + 5 + 40 * unit(rng), by + 5 + 20 * unit(rng));
      detector.insert(box);
      reference.insert(box);
    }
    for (int label = 0; label < 40; ++label) {
      const unsigned count = 3 + static_cast<unsigned>(unit(rng) * 14);
      std::u16string text;
      for (unsigned i = 0; i < count; ++i) text.push_back(static_cast<char16_t>(u'a' + i));
      string_info info(text);
      double total = 0, tallest = 0;
      for (unsigned i = 0; i < count; ++i) {
        const double pick = unit(rng);
        // A zero-width mark, a space without ink, a low letter or a usual one.
        const double w = pick < 0.05 ? 0 : 4 + 8 * unit(rng);
        const double h = pick < 0.15 ? 0 : pick < 0.3 ? 3 : 8 + 4 * unit(rng);
        info.add_info(text[i], w, h);
        total += w;
        tallest = std::max(tallest, h);
      }
      info.set_dimensions(total, tallest);
      auto line = std::make_unique<line_string>();
      double x = unit(rng) * kSide, y = unit(rng) * kSide;
      line->move_to(x, y);
      const int kind = label % 4;
      for (int k = 0; k < 10; ++k) {
        double dx = -20 + 100 * unit(rng), dy = -60 + 120 * unit(rng);
        if (kind == 1) dx = (unit(rng) - 0.5) * 1e-7;  // nearly vertical
        if (kind == 2 && k % 3 == 2) dx = -dx;         // doubling back
        if (kind == 3 && k % 4 == 1) dx = dy = 0;      // a repeated vertex
        line->line_to(x += dx, y += dy);
      }
      const auto sym = makeText(0, label % 5 == 0 ? 30 : 0);
      placement fast(info, sym), plain(info, sym);
      const bool placed = finder.find_line_placements(fast, *line);
      ASSERT_EQ(placed, referenceLinePlacement(referenceFinder, plain, *line))
          << "round " << round << " label " << label;
      ASSERT_NO_FATAL_FAILURE(expectTheSamePlacement(fast, plain));
      EXPECT_TRUE(fast.envelopes.empty());
    }
    const auto& ours = detector.boxes();
    const auto& theirs = reference.boxes();
    ASSERT_EQ(ours.size(), theirs.size()) << "round " << round;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].minx(), theirs[i].minx());
      EXPECT_EQ(ours[i].miny(), theirs[i].miny());
      EXPECT_EQ(ours[i].maxx(), theirs[i].maxx());
      EXPECT_EQ(ours[i].maxy(), theirs[i].maxy());
    }
  }
}

TEST_F(Placement, LinePlacementsOfLabelsThatBarelyFitAreThoseOfWholeCandidates) {
  // Lines hardly longer, or shorter, than their label, folded into zigzags
  // with hairpins and segments far shorter than a character (down to 1e-4
  // pixels), so that most candidates round corners near the line's end
  // and either just fit or just run off it.
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> unit(0, 1);
  int placedRounds = 0;
  for (int round = 0; round < 1000; ++round) {
    const double e = label_collision_detector4::kDetectorExtent;
    label_collision_detector4 reference(Box(-e, -e, e, e));
    placement_finder referenceFinder(reference);
    detector.clear();
    const unsigned count = 2 + static_cast<unsigned>(unit(rng) * 10);
    std::u16string text;
    for (unsigned i = 0; i < count; ++i) text.push_back(static_cast<char16_t>(u'a' + i));
    string_info info(text);
    double total = 0;
    for (unsigned i = 0; i < count; ++i) {
      const double w = unit(rng) < 0.1 ? 0 : 3 + 9 * unit(rng);
      info.add_info(text[i], w, 10);
      total += w;
    }
    info.set_dimensions(total, 10);
    // Segments of random length whose true lengths add up to about the
    // label's length on the 0.8 scale (1.25 times its width).
    const double length = 1.25 * total * (0.9 + 0.3 * unit(rng));
    std::vector<std::pair<double, double>> points{{100 + 100 * unit(rng), 100 + 100 * unit(rng)}};
    double heading = 2 * kPi * unit(rng), laid = 0;
    while (laid < length) {
      const double pick = unit(rng);
      double step = pick < 0.2 ? 1e-4 * unit(rng) : pick < 0.4 ? 2 * unit(rng) : 4 + 20 * unit(rng);
      step = std::min(step, length - laid + 1e-9);
      heading += unit(rng) < 0.3 ? kPi * (0.8 + 0.4 * unit(rng)) : (unit(rng) - 0.5) * kPi / 2;
      points.emplace_back(points.back().first + step * std::cos(heading),
                          points.back().second + step * std::sin(heading));
      laid += step;
    }
    auto line = makeLine(points);
    const auto sym = makeText();
    placement fast(info, sym), plain(info, sym);
    const bool placed = finder.find_line_placements(fast, *line);
    ASSERT_EQ(placed, referenceLinePlacement(referenceFinder, plain, *line)) << "round " << round;
    placedRounds += placed;
    ASSERT_NO_FATAL_FAILURE(expectTheSamePlacement(fast, plain));
  }
  // Enough of them fit for the comparison to tell.
  EXPECT_GT(placedRounds, 50) << placedRounds;
}

TEST_F(Placement, LineCircleIntersection) {
  struct Case {
    const char* what;
    double cx, cy, r, x1, y1, x2, y2;
    bool written;
    double x, y;
  };
  const Case cases[] = {
      {"crossing: the one farther along", 0, 0, 5, -10, 0, 10, 0, true, 5, 0},
      {"crossing against the direction", 0, 0, 5, 10, 0, -10, 0, true, -5, 0},
      {"beyond the segment's end", 0, 0, 5, 0, 0, 1, 0, true, 5, 0},
      {"tangent", 0, 0, 5, -10, 5, 10, 5, true, 0, 5},
      {"missed", 0, 0, 5, -10, 6, 10, 6, false, 0, 0},
      {"segment without length", 0, 0, 5, 3, 3, 3, 3, false, 0, 0},
  };
  for (const Case& c : cases) {
    double x = -99, y = -99;
    placement_finder::find_line_circle_intersection(c.cx, c.cy, c.r, c.x1, c.y1, c.x2, c.y2, x, y);
    if (c.written) {
      EXPECT_NEAR(x, c.x, 1e-9) << c.what;
      EXPECT_NEAR(y, c.y, 1e-9) << c.what;
    } else {
      EXPECT_EQ(x, -99) << c.what;
      EXPECT_EQ(y, -99) << c.what;
    }
  }
}

TEST_F(Placement, MultiPartLineLengthCountsOnlyLineSegments) {
  line_string line;
  line.move_to(0, 0);
  line.line_to(30, 40);
  line.move_to(100, 100);
  line.line_to(100, 110);
  EXPECT_DOUBLE_EQ(placement_finder::path_length(line), 60);
  // The jump between the parts is no place for a label.
  const string_info info = makeInfo(5, 10, 10);  // needs 50 on the 0.8 scale
  const auto sym = makeText();
  placement p(info, sym);
  EXPECT_FALSE(finder.find_line_placements(p, line));
}

TEST_F(Placement, MeasuredLabelAlongALine) {
  renderertest::startFontEngine(2.0);
  string_info info(u"Ringstra\u00dfe");
  quartz_freetype_engine::instance().get_face_set("N", 20, false)->get_string_info(info);
  ASSERT_EQ(info.num_characters(), 10u);
  const auto sym = makeText();
  placement p(info, sym);
  auto line = makeLine({{10, 200}, {150, 175}, {300, 190}});
  ASSERT_TRUE(finder.find_line_placements(p, *line));
  EXPECT_EQ(p.placements[0]->num_nodes(), 10);
  EXPECT_EQ(reserved().size(), 10u);
  // The same label again on the same line collides everywhere.
  placement again(info, sym);
  EXPECT_FALSE(finder.find_line_placements(again, *line));
  renderertest::stopFontEngine();
}

}  // namespace
}  // namespace orvane
