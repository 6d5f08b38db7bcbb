/*
 * Pins down who owns what in the renderer's global caches. The rule and group caches share
 * ownership of rules, so a rule lives until its last holder is emptied, while the feature caches
 * hold plain pointers. Because the maps are global, the fixture resets the renderer state before
 * and after each test.
 */
#include <memory>

#include <gtest/gtest.h>

#include "RendererTestSupport.h"
#include "renderer/feature.h"
#include "renderer/renderer_caches.h"
#include "renderer/rule.h"
#include "renderer/symb_Obj.h"

namespace orvane {
namespace {

class Caches : public ::testing::Test {
 protected:
  void SetUp() override { renderertest::resetRendererState(); }
  void TearDown() override { renderertest::resetRendererState(); }
};

TEST_F(Caches, EachFunctionReturnsOneMap) {
  EXPECT_EQ(&rulesMapCache(), &rulesMapCache());
  EXPECT_EQ(&ruleGroupCache(), &ruleGroupCache());
  EXPECT_EQ(&rendererFontMapCache(), &rendererFontMapCache());
  EXPECT_EQ(&featureMapCacheLevel1(), &featureMapCacheLevel1());
  EXPECT_NE(&featureMapCacheLevel1(), &featureMapCacheLevel2());
}

TEST_F(Caches, AddOnRuleCopiesAreFreedWithTheirGroups) {
  auto shared = std::make_shared<rule>(5, 3, 18, 0, false);
  rulesMapCache().emplace(5, shared);
  // A binary-map group lists the rule itself, an add-on group a copy.
  ruleGroupCache()[1].push_back(rulesMapCache().at(5));
  ruleGroupCache()[2].push_back(std::make_shared<rule>(*rulesMapCache().at(5)));
  // Weak pointers watch both rules without keeping them alive.
  std::weak_ptr<rule> copy = ruleGroupCache()[2].front();
  std::weak_ptr<rule> original = shared;
  // Drops the test's own hold, leaving the rule cache and group 1 as the owners of the original.
  shared.reset();

  // Both load their symbolizers independently.
  ruleGroupCache()[1].front()->append(
      std::make_shared<const symb_Obj>(polygon_symbolizer(color{0, 0, 1, 1}, 1), 50));
  ruleGroupCache()[2].front()->append(
      std::make_shared<const symb_Obj>(polygon_symbolizer(color{0, 0, 1, 1}, 1), 50));
  // Would be 2 if the copy shared its symbolizer list with the original.
  EXPECT_EQ(rulesMapCache().at(5)->get_symbolizers().size(), 1u);

  ruleGroupCache().clear();
  EXPECT_TRUE(copy.expired()) << "emptying the group cache frees the add-on copies";
  EXPECT_FALSE(original.expired()) << "the rule cache still holds its rule";
  // count is used because operator[] would insert an empty group.
  EXPECT_EQ(ruleGroupCache().count(1), 0u);
  rulesMapCache().clear();
  EXPECT_TRUE(original.expired());
}

TEST_F(Caches, FeatureCachesDoNotOwnTheirFeatures) {
  // Lives on the stack, so a cache that deleted its entries on clear would corrupt memory here.
  feature f(1, 1, 0);
  featureMapCacheLevel1()[1] = &f;
  featureMapCacheLevel2()[1] = &f;
  featureMapCacheLevel1().clear();
  featureMapCacheLevel2().clear();
  EXPECT_TRUE(featureMapCacheLevel1().empty());
  EXPECT_EQ(f.fid(), 1u) << "the feature is still there";
}

}  // namespace
}  // namespace orvane
