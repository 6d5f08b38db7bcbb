#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/label_collision_detector4.h"
#include "renderer/quad_tree_double.h"

namespace orvane {
namespace {

using Box = Envelope<double>;

// The detector every tile uses.
label_collision_detector4 tileDetector() {
  const double e = label_collision_detector4::kDetectorExtent;
  return label_collision_detector4(Box(-e, -e, e, e));
}

TEST(QuadTree, SplitBoxGivesFourOverlappingChildren) {
  quad_tree_double tree(Box(0, 0, 100, 200), 4, 0.55);
  std::array<Box, 4> parts;
  tree.split_box(Box(0, 0, 100, 200), parts);
  const double expected[4][4] = {
      {0, 0, 55, 110}, {45, 0, 100, 110}, {0, 90, 55, 200}, {45, 90, 100, 200}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(parts[i].minx(), expected[i][0]) << i;
    EXPECT_DOUBLE_EQ(parts[i].miny(), expected[i][1]) << i;
    EXPECT_DOUBLE_EQ(parts[i].maxx(), expected[i][2]) << i;
    EXPECT_DOUBLE_EQ(parts[i].maxy(), expected[i][3]) << i;
  }
}

TEST(QuadTree, BoxesAreStoredAtMostThreeLevelsBelowTheRoot) {
  quad_tree_double tree(Box(0, 0, 1000, 1000), 4, 0.55);
  // A tiny box near the origin goes down the lower-left children.
  tree.insert(Box(1, 1, 2, 2));
  ASSERT_EQ(tree.node_count(), 4u);  // root and three levels
  const quad_tree_double::node* n = tree.root();
  for (int level = 0; level < 3; ++level) {
    EXPECT_TRUE(n->boxes.empty()) << level;
    n = n->children[0];
    ASSERT_NE(n, nullptr) << level;
  }
  EXPECT_EQ(n->boxes.size(), 1u);
  EXPECT_EQ(n->children[0], nullptr);

  // A box that no child contains stays at the root.
  tree.insert(Box(10, 10, 990, 990));
  EXPECT_EQ(tree.root()->boxes.size(), 1u);
}

TEST(QuadTree, StraddlingBoxGoesToTheFirstChildThatHoldsItAndIsFound) {
  quad_tree_double tree(Box(0, 0, 100, 100), 4, 0.55);
  // Across the middle line x = 50, inside the lower-left child (0..55).
  const Box straddling(48, 10, 53, 12);
  tree.insert(straddling);
  ASSERT_NE(tree.root()->children[0], nullptr);
  EXPECT_EQ(tree.root()->children[1], nullptr);
  for (const Box& query : {Box(52, 11, 60, 11.5), Box(40, 0, 48, 10), Box(53, 12, 99, 99)}) {
    const auto& found = tree.query(query);
    ASSERT_EQ(found.size(), 1u) << query.minx();
    EXPECT_DOUBLE_EQ(found[0]->minx(), 48);
  }
}

TEST(QuadTree, ClearKeepsTheExtentAndForgetsTheBoxes) {
  quad_tree_double tree(Box(-5, -5, 5, 5), 4, 0.55);
  tree.insert(Box(0, 0, 1, 1));
  tree.insert(Box(-4, -4, 4, 4));
  tree.clear();
  EXPECT_EQ(tree.node_count(), 1u);
  EXPECT_DOUBLE_EQ(tree.extent().minx(), -5);
  EXPECT_DOUBLE_EQ(tree.extent().maxy(), 5);
  EXPECT_TRUE(tree.query(Box(-5, -5, 5, 5)).empty());
}

TEST(CollisionDetector, PlacementAnswers) {
  // One stored box; each query's answer from the three tests.
  struct Case {
    const char* what;
    Box box;
    double minimumDistance;
    bool plain;       // has_placement(box)
    bool withText;    // has_placement(box, text, minimum distance)
    bool pointLabel;  // has_point_placement(box, minimum distance)
  };
  const Case cases[] = {
      {"overlapping", Box(105, 105, 120, 120), 0, false, false, false},
      {"sharing only an edge", Box(110, 100, 130, 110), 0, false, false, false},
      {"sharing only a corner", Box(110, 110, 120, 120), 0, false, false, false},
      {"apart", Box(111, 100, 130, 110), 0, true, true, true},
      {"5 px away, minimum distance 10", Box(115, 100, 130, 110), 10, true, true, false},
      {"5 px away, minimum distance 4", Box(115, 100, 130, 110), 4, true, true, true},
      {"5 px away, minimum distance 5", Box(115, 100, 130, 110), 5, true, true, false},
      {"inside", Box(102, 102, 103, 103), 0, false, false, false},
  };
  for (const Case& c : cases) {
    auto detector = tileDetector();
    detector.insert(Box(100, 100, 110, 110));
    EXPECT_EQ(detector.has_placement(c.box), c.plain) << c.what;
    EXPECT_EQ(detector.has_placement(c.box, u"Ring", c.minimumDistance), c.withText) << c.what;
    EXPECT_EQ(detector.has_point_placement(c.box, c.minimumDistance), c.pointLabel) << c.what;
  }
}

TEST(CollisionDetector, ManyBoxesAcrossTheTileAndClear) {
  auto detector = tileDetector();
  // A grid of 8 x 8 boxes of 10 px with 30 px gaps over a 320 px tile, which
  // lands in nodes of several depths around the middle of the extent.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) detector.insert(Box(i * 40, j * 40, i * 40 + 10, j * 40 + 10));
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      EXPECT_FALSE(detector.has_placement(Box(i * 40 + 5, j * 40 + 5, i * 40 + 6, j * 40 + 6)))
          << i << "," << j;
      EXPECT_TRUE(detector.has_placement(Box(i * 40 + 15, j * 40 + 15, i * 40 + 35, j * 40 + 35)))
          << i << "," << j;
    }
  }
  EXPECT_FALSE(detector.has_point_placement(Box(15, 15, 35, 35), 5));
  detector.clear();
  EXPECT_TRUE(detector.has_placement(Box(0, 0, 320, 320)));
  EXPECT_TRUE(detector.has_point_placement(Box(0, 0, 320, 320), 100));
  EXPECT_TRUE(detector.has_placement(Box(0, 0, 320, 320), u"x", 100));
}

// The tree over the standard extent, tested box by box: the answers the
// detector must give.
struct TreeAnswers {
  quad_tree_double tree{
      Box(-label_collision_detector4::kDetectorExtent, -label_collision_detector4::kDetectorExtent,
          label_collision_detector4::kDetectorExtent, label_collision_detector4::kDetectorExtent),
      4, 0.55};

  static Box grown(const Box& b, double by) {
    return Box(b.minx() - by, b.miny() - by, b.maxx() + by, b.maxy() + by);
  }
  bool free(const Box& query, const Box& tested) {
    for (const Box* stored : tree.query(query))
      if (stored->intersects(tested)) return false;
    return true;
  }
  bool plain(const Box& b) { return free(b, b); }
  bool withText(const Box& b, double distance) { return free(grown(b, distance), b); }
  bool point(const Box& b, double distance) { return free(grown(b, distance), grown(b, distance)); }
};

// Boxes as a tile's icons and characters make them, with some on cell
// boundaries (multiples of 16), some large, some far outside the tile or
// beyond the extent, and a few with coordinates that are not finite.
Box randomBox(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double kind = unit(rng);
  auto coordinate = [&](double lo, double hi) {
    const double v = lo + (hi - lo) * unit(rng);
    return unit(rng) < 0.3 ? std::round(v / 16) * 16 : v;
  };
  if (kind < 0.01) {
    const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e12};
    const double v = special[rng() % 4];
    return Box(v, coordinate(0, 512), coordinate(0, 512), coordinate(0, 512));
  }
  const double x = kind < 0.1 ? coordinate(-3000, 5000) : coordinate(-60, 580);
  const double y = kind < 0.1 ? coordinate(-3000, 5000) : coordinate(-60, 580);
  const double w = kind > 0.97 ? coordinate(0, 900) : coordinate(0, 40);
  const double h = kind > 0.97 ? coordinate(0, 900) : coordinate(0, 30);
  return Box(x, y, x + w, y + h);
}

TEST(CollisionDetector, AnswersAsTheTreeOnRandomBoxes) {
  std::mt19937 rng(38);
  std::uniform_real_distribution<double> distance(0, 12);
  int refused = 0;
  int tests = 0;
  for (int round = 0; round < 40; ++round) {
    auto detector = tileDetector();
    TreeAnswers expected;
    // Placed as labels are: a free box is reserved; sometimes a box is
    // reserved regardless, as icons that may overlap are.
    for (int i = 0; i < 600; ++i) {
      const Box b = randomBox(rng);
      const double d = distance(rng);
      const bool plain = expected.plain(b);
      ASSERT_EQ(detector.has_placement(b), plain) << round << "/" << i;
      ASSERT_EQ(detector.has_placement(b, u"x", d), expected.withText(b, d)) << round << "/" << i;
      ASSERT_EQ(detector.has_point_placement(b, d), expected.point(b, d)) << round << "/" << i;
      tests += 3;
      refused += plain ? 0 : 1;
      if (plain || i % 7 == 0) {
        detector.insert(b);
        expected.tree.insert(b);
      }
    }
    if (round % 10 == 9) {
      // A cleared detector starts again.
      detector.clear();
      EXPECT_TRUE(detector.has_placement(Box(0, 0, 512, 512)));
    }
  }
  // The boxes were dense enough that many tests were refused.
  EXPECT_GT(refused, tests / 20);
}

TEST(CollisionDetector, BoxesListedInTheOrderReserved) {
  auto detector = tileDetector();
  detector.insert(Box(5000, 5000, 5010, 5010));  // outside the tile's grid
  detector.insert(Box(10, 10, 20, 20));
  ASSERT_EQ(detector.boxes().size(), 2u);
  EXPECT_DOUBLE_EQ(detector.boxes()[0].minx(), 5000);
  EXPECT_DOUBLE_EQ(detector.boxes()[1].minx(), 10);
  EXPECT_FALSE(detector.has_placement(Box(5005, 5005, 6000, 6000)));
  detector.clear();
  EXPECT_TRUE(detector.boxes().empty());
  EXPECT_TRUE(detector.has_placement(Box(5005, 5005, 6000, 6000)));
}

}  // namespace
}  // namespace orvane
