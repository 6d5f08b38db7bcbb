// Collection views: the flow layout in both directions, reuse and selection,
// and a full-page pager as the discovery and tutorial screens use it.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace uitest {
namespace {

using namespace ui;
namespace t = ui::testing;

// Checks a collection view through a small controller that serves as data source, delegate and
// cell factory. The layout asks the controller for item sizes, the view asks it for cells, and
// selections come back to it as item numbers. One test reads the frames of fixed-size items in
// both scroll directions; the other makes each item as large as the view and drags from page to
// page. Counting the cells the factory makes shows whether they are reused.
class Grid : public CollectionViewController {
 public:
  explicit Grid(int items) : count(items) {}
  void viewDidLoad() override {
    CollectionViewController::viewDidLoad();
    collectionView()->registerCellFactoryForReuseIdentifier(
        [this](const std::string&) {
          ++made;
          return std::make_shared<CollectionViewCell>();
        },
        "photo");
  }
  int collectionViewNumberOfItemsInSection(CollectionView&, int) override { return count; }
  std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(
      CollectionView& view, const IndexPath& ip) override {
    auto cell = view.dequeueReusableCellWithReuseIdentifierForIndexPath("photo", ip);
    // The tag ties a cell to its item. A reused cell carries an old number until it is set again
    // here, which the pager test checks on its last page.
    cell->setTag(ip.item());
    return cell;
  }
  std::optional<Size> collectionViewLayoutSizeForItemAtIndexPath(CollectionView& view,
                                                                 const IndexPath&) override {
    // In page mode every item fills the view. Otherwise no size is given, and the item size set on
    // the layout applies.
    if (pages) return view.bounds().size();
    return std::nullopt;
  }
  void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& ip) override {
    selected.push_back(ip.item());
  }
  int count;
  int made = 0;
  bool pages = false;
  std::vector<int> selected;
};

class CollectionViewTest : public UiTest {};

TEST_F(CollectionViewTest, FlowLayoutFillsLinesAndWraps) {
  auto grid = std::make_shared<Grid>(7);
  auto& layout = grid->collectionViewLayout();
  layout.setItemSize({100, 80});
  layout.setMinimumInteritemSpacing(5);
  layout.setMinimumLineSpacing(10);
  layout.setSectionInset({10, 5, 10, 5});
  auto window = showInWindow(grid);
  auto view = grid->collectionView();
  // Three items of 100 fit in 320 with insets of 5 and spacing of 5.
  EXPECT_EQ(view->frameForItemAtIndexPath({0, 0}), Rect(5, 10, 100, 80));
  // Third in its line: 5 + 2 * (100 + 5) = 215. It ends at 315, exactly at the right inset.
  EXPECT_EQ(view->frameForItemAtIndexPath({0, 2}), Rect(215, 10, 100, 80));
  // The fourth item wraps to the second line, at 10 + 80 + 10 = 100.
  EXPECT_EQ(view->frameForItemAtIndexPath({0, 3}), Rect(5, 100, 100, 80));
  EXPECT_EQ(view->contentSize(), Size(320, 10 + 3 * 80 + 2 * 10 + 10));
  // Height 120 is in the second line (100 to 180) and 220 in the third column (215 to 315), so the
  // item is 3 + 2 = 5.
  EXPECT_EQ(view->indexPathForItemAtPoint({220, 120}), (IndexPath{0, 5}));

  layout.setScrollDirection(CollectionViewScrollDirection::Horizontal);
  // The new direction needs a layout pass before frames are read and an item is touched.
  window->layoutIfNeeded();
  // Items now run downwards, so the spacing between items is vertical: 10 + 80 + 5 = 95.
  EXPECT_EQ(view->frameForItemAtIndexPath({0, 1}), Rect(5, 95, 100, 80)) << "down the column";
  ASSERT_TRUE(t::selectItem(*view, {0, 4}));
  EXPECT_EQ(grid->selected, std::vector<int>{4});
  EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 4}}));
  EXPECT_TRUE(view->cellForItemAtIndexPath({0, 4})->isSelected());
}

TEST_F(CollectionViewTest, PagerOfFullSizeItemsReusesItsCells) {
  auto pager = std::make_shared<Grid>(12);
  pager->pages = true;
  pager->collectionViewLayout().setScrollDirection(CollectionViewScrollDirection::Horizontal);
  // When scrolling sideways, line spacing lies between the pages. Any gap would make the content
  // wider than 320 * 12 and shift the pages against the paging steps.
  pager->collectionViewLayout().setMinimumLineSpacing(0);
  auto window = showInWindow(pager);
  auto view = pager->collectionView();
  view->setPagingEnabled(true);
  EXPECT_EQ(view->contentSize(), Size(320 * 12, 568));
  EXPECT_EQ(view->indexPathsForVisibleItems(), (std::vector<IndexPath>{{0, 0}}));
  // A drag of 200 is more than half of a 320-point page, so paging settles on the next one. Eleven
  // drags lead from page 0 to page 11.
  for (int page = 1; page < 12; ++page) ASSERT_TRUE(t::dragScrollView(*view, {-200, 0}));
  EXPECT_EQ(view->contentOffset().x, 320 * 11);
  EXPECT_EQ(view->indexPathsForVisibleItems(), (std::vector<IndexPath>{{0, 11}}));
  EXPECT_EQ(view->cellForItemAtIndexPath({0, 11})->tag(), 11);
  EXPECT_LE(pager->made, 2) << "pages reuse their cells";
  view->scrollToItemAtIndexPathAtScrollPositionAnimated({0, 3}, kCollectionViewScrollPositionLeft,
                                                        false);
  EXPECT_EQ(view->contentOffset().x, 960);
  // A reload with fewer items keeps nothing that no longer exists.
  pager->count = 2;
  view->reloadData();
  window->layoutIfNeeded();
  EXPECT_EQ(view->numberOfItemsInSection(0), 2);
  // The offset is still 960, while two pages cover only 0 to 640, so no item is in view.
  EXPECT_TRUE(view->indexPathsForVisibleItems().empty()) << "scrolled past the end";
}

}  // namespace
}  // namespace uitest
