/*
 * Drives the guide's sort and filter bar in a 320-point window, with a recording host as its
 * delegate. A test puts arrays into the host and calls show(), which builds the controller and has
 * it fetch them through reloadData(). It then scrolls, taps or selects, and compares offsets,
 * stuck tab copies, visible columns and the messages the host was told. Section 2 holds the types
 * or the hotel filters and section 3 the friends, with column 0 as the section's tab, so item n
 * sits in column n + 1. Bar changes are followed by layout() before they are read back.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "guide/GuideTestSupport.h"
#include "guide/ORVGuideUser.h"
#include "guide/ORVHorizontalScrollBarView.h"
#include "guide/ORVHorizontalScrollBarViewController.h"
#include "guide/ORVHotelFilter.h"
#include "places/ORVMapObjectType.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "support/ScreenTexts.h"
#include "support/TempDir.h"

namespace guidetest {
namespace {

using Strings = std::vector<std::string>;
using ::testing::Contains;
using ::testing::IsSupersetOf;
using ::testing::Not;
using Types = std::vector<std::shared_ptr<ORVMapObjectType>>;

// A friend with a picture of one colour.
class Friend : public ORVGuideUser {
 public:
  // The last argument marks the friend as the main user; the others are ordinary friends.
  Friend(std::string name, gfx::Color colour, bool me = false)
      : name_(std::move(name)), colour_(colour), me_(me) {}
  std::optional<std::string> name() const override { return name_; }
  bool mainUser() const override { return me_; }
  // The picture is drawn afresh on each call: a disc in the friend's colour with a pale head and
  // shoulders on top, 60 pixels at scale 2.
  ui::Image userImage() const override {
    auto context = gfx::BitmapContext::create(60, 60, gfx::BitmapFormat::PremultipliedRGBA);
    context->setFillColor(colour_);
    context->fillEllipseInRect({0, 0, 60, 60});
    context->setFillColor(gfx::Color::white(1, 0.85));
    context->fillEllipseInRect({20, 10, 20, 20});
    // Reaches down to y 70 in a bitmap 60 high, so the bitmap's edge cuts the shoulders off.
    context->fillEllipseInRect({10, 34, 40, 36});
    return context->makeImage(2);
  }

 private:
  std::string name_;
  gfx::Color colour_;
  bool me_;
};

// A host that answers the arrays it was given and records what it is told.
class Host : public ORVHorizontalScrollBarViewControllerDelegate {
 public:
  // The arrays are handed on just as the test left them, so an unset one and an empty one are
  // different answers to the bar.
  std::optional<Strings> sortFields;
  std::optional<Types> types;
  std::optional<std::vector<std::shared_ptr<ORVGuideUser>>> friends;
  std::optional<std::vector<std::shared_ptr<ORVHotelFilter>>> hotelFilters;
  bool allFriends = false;
  // One entry for each report, in order of arrival. Comparing the whole list also catches reports
  // that were not expected.
  Strings told;

  std::optional<Strings> horizontalScrollBarGetSortBarFields() override { return sortFields; }
  std::optional<Types> horizontalScrollBarGetTypes() override { return types; }
  std::optional<std::vector<std::shared_ptr<ORVGuideUser>>> horizontalScrollBarGetFriends()
      override {
    return friends;
  }
  // Tells the bar that this host can be asked for hotel filters. It holds even while hotelFilters
  // is unset, in which case the answer is empty.
  bool answersHorizontalScrollBarGetHotelFilters() const override { return true; }
  std::optional<std::vector<std::shared_ptr<ORVHotelFilter>>> horizontalScrollBarGetHotelFilters()
      override {
    return hotelFilters;
  }
  bool horizontalScrollBarShouldAddAllFriendsCell() override { return allFriends; }
  void horizontalScrollBarSortOrderSegmentedControllChanged(
      ui::SegmentedControl& control) override {
    told.push_back("sort " + std::to_string(control.selectedSegmentIndex()));
  }
  void horizontalScrollBarTypeTappedSelected(std::int64_t index, bool selected) override {
    told.push_back("type " + std::to_string(index) + (selected ? " yes" : " no"));
  }
  void horizontalScrollBarFriendTappedSelected(std::int64_t index, bool selected) override {
    told.push_back("friend " + std::to_string(index) + (selected ? " yes" : " no"));
  }
  void horizontalScrollBarHotelFilterTappedSelected(std::int64_t index, bool selected) override {
    told.push_back("hotel filter " + std::to_string(index) + (selected ? " yes" : " no"));
  }
};

// Fixture that owns the host, the bar and its window. The bar and the window do not exist until
// show() is called.
class SortFilterBarTest : public GuideTest {
 protected:
  void SetUp() override {
    GuideTest::SetUp();
    ui::testing::resetForTesting();
  }
  // Undoes SetUp in reverse: the window and then the bar are let go before the interface state is
  // reset, and the base class comes last.
  void TearDown() override {
    window_.reset();
    bar_.reset();
    ui::testing::resetForTesting();
    GuideTest::TearDown();
  }
  // Level-1 categories of the package's category tree.
  static Types someTypes(std::size_t count) {
    Types types;
    for (const auto& type : ORVMapObjectTypeFactory::sharedInstance()->categoryOneTypes()) {
      // The loop runs on after the count is reached but adds nothing more. If the tree has fewer
      // level-1 categories than asked for, the list is shorter.
      if (types.size() < count) types.push_back(type);
    }
    return types;
  }
  static std::vector<std::shared_ptr<ORVGuideUser>> someFriends() {
    // The main user comes first, so the friends columns start with "Me".
    return {std::make_shared<Friend>("Me", gfx::Color::rgb255(60, 140, 90), true),
            std::make_shared<Friend>("Inês", gfx::Color::rgb255(200, 90, 60)),
            std::make_shared<Friend>("João", gfx::Color::rgb255(70, 110, 190))};
  }
  // The bar on a 320-point screen in a window, reloaded and laid out.
  void show() {
    bar_ = std::make_shared<ORVHorizontalScrollBarViewController>();
    // Width and delegate are in place before the window brings the bar up, so that its first
    // layout can use them.
    bar_->setScreenWidth(320);
    bar_->setDelegate(host_);
    window_ = ui::testing::showInWindow(bar_);
    // This is where the host's arrays are picked up. They have to be set before show(), and a
    // later change needs another reloadData().
    bar_->reloadData();
    layout();
  }
  void layout() {
    // Several rounds, so that work posted by one layout can run and be laid out in the next.
    for (int i = 0; i < 3; ++i) {
      ui::testing::pump();
      bar_->horizontalScrollBar()->layoutIfNeeded();
    }
  }
  // For the right end, callers pass the content's width less the 320 of the screen.
  void scrollTo(double x) {
    bar_->horizontalScrollBar()->setContentOffset({x, 0});
    layout();
  }
  double offset() const { return bar_->horizontalScrollBar()->contentOffset().x; }
  std::vector<std::shared_ptr<ORVHorizontalScrollBarViewCell>> shownCells() const {
    std::vector<std::shared_ptr<ORVHorizontalScrollBarViewCell>> cells;
    for (const auto& view : bar_->horizontalScrollBar()->subviews()) {
      // The bar has subviews of other classes too; the cast leaves those out.
      if (auto cell = std::dynamic_pointer_cast<ORVHorizontalScrollBarViewCell>(view))
        cells.push_back(cell);
    }
    return cells;
  }
  void snapshot(const std::string& name) {
    // 320 by 66 points at two pixels a point; 66 is also the height of the tabs.
    auto context = gfx::BitmapContext::create(640, 132, gfx::BitmapFormat::RGBX);
    context->scaleCTM(2, 2);
    bar_->view()->drawHierarchy(*context);
    const std::string path = orvtest::outputDirectory("guide") + "/" + name + ".png";
    EXPECT_TRUE(gfx::writePngFile(context->makeImage(2), path)) << path;
  }

  std::shared_ptr<Host> host_ = std::make_shared<Host>();
  std::shared_ptr<ORVHorizontalScrollBarViewController> bar_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(SortFilterBarTest, SortFieldsAloneMakeOneSection) {
  host_->sortFields = Strings{"Name", "Distance"};
  show();
  // The padding on either side of the sort control shrinks as sections are added: 32 when it is
  // alone, 22 with types beside it and 2 with all four arrays set.
  EXPECT_EQ(bar_->segmentedControlPadding(), 32);
  // A tab of 20 and the sort column, which is the control's 240 plus 32 on both sides. At 324 the
  // content is slightly wider than the screen, yet the bar stays at offset 0.
  EXPECT_EQ(bar_->horizontalScrollBar()->contentSize().width, 20 + 304);
  EXPECT_EQ(bar_->overlayViews().size(), 1u);
  ASSERT_TRUE(bar_->sortControl());
  EXPECT_EQ(bar_->sortControl()->frame(), ui::Rect(32, 15, 240, 35));
  EXPECT_EQ(offset(), 0);
}

TEST_F(SortFilterBarTest, SortAndTypesOpenOnTheTypesWithBothTabsStuckLeft) {
  host_->sortFields = Strings{"Distance", "Relevance"};
  host_->types = someTypes(8);
  show();
  EXPECT_EQ(bar_->segmentedControlPadding(), 22);
  // Scrolls past the sort column but not past the width of its tab. The Type tab begins at 20 +
  // 284 = 304 in the content and so appears at x 20, right beside the stuck Sort tab.
  EXPECT_EQ(offset(), 2 * 22 + 240);
  ASSERT_EQ(bar_->overlayViews().size(), 2u);
  // A status of -1 means that the copy is held at the left, and 1 that it is held at the right.
  // Copies on the left line up next to each other, 20 points apart.
  EXPECT_EQ(bar_->overlayViewsStatus()[0], -1);
  EXPECT_EQ(bar_->overlayViewsStatus()[1], -1);
  EXPECT_EQ(bar_->overlayViews()[0]->frame(), ui::Rect(0, 0, 20, 66));
  EXPECT_EQ(bar_->overlayViews()[1]->frame(), ui::Rect(20, 0, 20, 66));
  // Finds the label inside the k-th stuck tab by its tag; its text colour shows whether that
  // section is the active one.
  const auto label = [&](std::size_t k) {
    return std::dynamic_pointer_cast<ui::Label>(bar_->overlayViews()[k]->viewWithTag(-11));
  };
  EXPECT_EQ(label(1)->textColor(), ORVHorizontalScrollBarViewController::selectedTextColor())
      << "Type active";
  EXPECT_NE(label(0)->textColor(), ORVHorizontalScrollBarViewController::selectedTextColor());
  snapshot("bar-sort-and-type");

  // Back at the start the Sort tab's copy stays where the Sort tab is; the
  // Type tab's copy waits at the right edge while its section is out of
  // sight.
  scrollTo(0);
  EXPECT_EQ(bar_->overlayViewsStatus()[0], -1);
  EXPECT_EQ(bar_->overlayViews()[0]->frame(), ui::Rect(0, 0, 20, 66));
  // At offset 0 the Type tab itself would start at 304 and run off the screen, so its copy is held
  // at 320 - 20 = 300.
  EXPECT_EQ(bar_->overlayViewsStatus()[1], 1);
  EXPECT_EQ(bar_->overlayViews()[1]->frame(), ui::Rect(320 - 20, 0, 20, 66));
}

TEST_F(SortFilterBarTest, FourUsedSectionsLeaveTwoPointsAndTypesWinOverHotelFilters) {
  host_->sortFields = Strings{"Distance", "Relevance"};
  host_->types = someTypes(3);
  host_->friends = someFriends();
  host_->hotelFilters = std::vector<std::shared_ptr<ORVHotelFilter>>{
      std::make_shared<ORVHotelFilter>(ORVHotelFilter{"Top rated", ui::Image()})};
  show();
  EXPECT_EQ(bar_->numberOfUsedHorizontalScrollBarSections(), 4);
  EXPECT_EQ(bar_->segmentedControlPadding(), 2);
  // Column 0 is the tab, so column 1 is the first type. Its title shows that the types were used
  // although hotel filters were given as well.
  const auto column =
      std::dynamic_pointer_cast<ORVHorizontalScrollBarViewCell>(bar_->visibleColumn(2, 1));
  ASSERT_TRUE(column);
  EXPECT_EQ(column->titleLabel()->text(), (*host_->types)[0]->nameLocalized());
  // Without types the hotel filters fill the Type section.
  host_->types.reset();
  // The bar works from what it fetched last, so the change in the host has to be followed by a
  // reload.
  bar_->reloadData();
  layout();
  const auto filter =
      std::dynamic_pointer_cast<ORVHorizontalScrollBarViewCell>(bar_->visibleColumn(2, 1));
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->titleLabel()->text(), "Top rated");
  ASSERT_TRUE(ui::testing::tap(*filter));
  // The index counts filters and not columns: column 1 is filter 0. The tap is reported as a hotel
  // filter only, with no type entry beside it.
  EXPECT_EQ(host_->told, Strings{"hotel filter 0 yes"});
}

TEST_F(SortFilterBarTest, ASecondTapOnTheSelectedTypeDeselectsIt) {
  host_->types = someTypes(5);
  show();
  // An assertion failing in here leaves the lambda but not the test, so the checks after the call
  // would still run.
  const auto tapColumn = [&](std::int64_t section, std::int64_t column) {
    const auto view = bar_->visibleColumn(section, column);
    ASSERT_TRUE(view) << section << "/" << column;
    ASSERT_TRUE(ui::testing::tap(*view));
    layout();
  };
  // The selected cell is marked by an image laid over it. Counting these shows that no more than
  // one cell is marked and that the mark goes away again.
  const auto framed = [&]() {
    int count = 0;
    for (const auto& cell : shownCells())
      count += cell->overlayImageView()->image().isNull() ? 0 : 1;
    return count;
  };
  // Column 2 is type 1, as the tab takes column 0.
  tapColumn(2, 2);
  EXPECT_EQ(bar_->selectedType(), 1);
  EXPECT_EQ(framed(), 1);
  tapColumn(2, 2);
  EXPECT_EQ(bar_->selectedType(), -1);
  EXPECT_EQ(framed(), 0);
  tapColumn(2, 2);
  EXPECT_EQ(host_->told, (Strings{"type 1 yes", "type 1 no", "type 1 yes"}));
  // A reload drops the selection that the third tap made.
  bar_->reloadData();
  EXPECT_EQ(bar_->selectedType(), -1);
}

TEST_F(SortFilterBarTest, TheAllFriendsColumnIsIndexZeroAndAFriendDropsTheTypeSelection) {
  host_->types = someTypes(2);
  host_->friends = someFriends();
  host_->allFriends = true;
  show();
  // Selecting from code is reported to the host as a tap would be, which gives the first entry in
  // the list below.
  bar_->setSelectedType(0);
  layout();
  EXPECT_EQ(bar_->selectedType(), 0);
  for (const std::int64_t column : {1, 2}) {
    // Done anew for each tap, since a selection can move the bar and take the next column out of
    // sight.
    scrollTo(bar_->horizontalScrollBar()->contentSize().width - 320);
    const auto view = bar_->visibleColumn(3, column);
    ASSERT_TRUE(view) << column;
    ASSERT_TRUE(ui::testing::tap(*view));
    layout();
  }
  // The "All" column takes index 0 and shifts the friends by one, so "Me", the first of the host's
  // friends, is reported as 1. Dropping the type selection is not reported: there is no "type 0
  // no".
  EXPECT_EQ(host_->told, (Strings{"type 0 yes", "friend 0 yes", "friend 1 yes"}));
  EXPECT_EQ(bar_->selectedType(), -1);
  EXPECT_EQ(bar_->selectedFriend(), 1);
  const auto all =
      std::dynamic_pointer_cast<ORVHorizontalScrollBarViewCell>(bar_->visibleColumn(3, 1));
  ASSERT_TRUE(all);
  EXPECT_EQ(all->titleLabel()->text(), "All");
  const auto me =
      std::dynamic_pointer_cast<ORVHorizontalScrollBarViewCell>(bar_->visibleColumn(3, 2));
  ASSERT_TRUE(me);
  EXPECT_EQ(me->titleLabel()->text(), "Me");
}

TEST_F(SortFilterBarTest, ASelectedTypeIsCentredOnTheNextLayout) {
  host_->sortFields = Strings{"Distance", "Relevance"};
  host_->types = someTypes(11);
  show();
  // The selection alone does not settle the offset; the bar moves in the layout that follows. Half
  // the screen, 160, is then taken off the column's middle.
  bar_->setSelectedType(8);
  layout();
  EXPECT_EQ(host_->told, Strings{"type 8 yes"});
  // Type column 9 starts after the sort tab and column, the type tab and 8
  // columns: 20 + 284 + 20 + 8 * 52 = 740; its middle at 766.
  EXPECT_EQ(offset(), 766 - 160);
  const auto column =
      std::dynamic_pointer_cast<ORVHorizontalScrollBarViewCell>(bar_->visibleColumn(2, 9));
  ASSERT_TRUE(column);
  // The cell that was scrolled into sight carries the selection mark.
  EXPECT_FALSE(column->overlayImageView()->image().isNull());
}

TEST_F(SortFilterBarTest, OnlyColumnsInSightExistAndReturningOnesComeFromThePool) {
  host_->types = someTypes(11);
  host_->friends = someFriends();
  show();
  // 320 points show the Type tab and a little over 5 columns.
  const std::size_t first = shownCells().size();
  EXPECT_LE(first, 7u);
  // The third type lies from 124 to 176 in the content. After scrolling by 60 it is still on
  // screen, from 64 to 116, so the very same object has to be there.
  const auto kept = bar_->visibleColumn(2, 3);
  ASSERT_TRUE(kept);
  scrollTo(60);
  EXPECT_EQ(bar_->visibleColumn(2, 3), kept) << "a column that stays in sight is not made again";
  scrollTo(bar_->horizontalScrollBar()->contentSize().width - 320);
  // The first type ends at 72, well to the left of what the right end of the bar shows, so it has
  // no view any more.
  EXPECT_FALSE(bar_->visibleColumn(2, 1));
  const std::size_t pooled = bar_->horizontalScrollBar()->reusableColumnCellCount();
  EXPECT_GT(pooled, 0u);
  scrollTo(0);
  EXPECT_TRUE(bar_->visibleColumn(2, 1));
  // On the way back the cells at the right end go into the pool while the returning columns are
  // taken out of it. If those were made new instead, the pool would only grow.
  EXPECT_LT(bar_->horizontalScrollBar()->reusableColumnCellCount(), pooled + first);
  snapshot("bar-type-and-friends-start");
}

TEST_F(SortFilterBarTest, SectionsWithoutColumnsTakeAnOrdinalButNoSpace) {
  host_->sortFields = Strings{};
  host_->types = Types{};
  host_->friends = someFriends();
  show();
  // Sort (an empty control), no Type columns, three friends.
  const auto& paths = bar_->horizontalScrollBar()->indexPathsArray();
  // The sort tab and its column, the Type tab, the friends' tab and three friends make 7. The
  // empty sort array still gets its column.
  ASSERT_EQ(paths.size(), 1u + 1 + 1 + 1 + 3);
  // Section 2 has its tab as its only entry, so the list goes straight on with the tab of section
  // 3.
  EXPECT_EQ(paths[2], ui::IndexPath::forRow(0, 2));
  EXPECT_EQ(paths[3], ui::IndexPath::forRow(0, 3));
  EXPECT_EQ(bar_->segmentedControlPadding(), 22);
  // Sort tab, sort column of 240 + 2 * 22, friends' tab and three columns of 52 make 480. The Type
  // tab is in the list above but adds no width.
  EXPECT_EQ(bar_->horizontalScrollBar()->contentSize().width, 20 + 284 + 20 + 3 * 52);
  // A stuck tab for each section with columns, none past the list.
  EXPECT_EQ(bar_->overlayViews().size(), 2u);
}

TEST_F(SortFilterBarTest, SnapshotOfSortTypeAndFriends) {
  host_->sortFields = Strings{"Name", "Distance", "Relevance"};
  host_->types = someTypes(4);
  host_->friends = someFriends();
  host_->allFriends = true;
  bar_ = nullptr;
  show();
  bar_->setSelectedType(1);
  layout();
  // Index 1 is the same type that was selected above, as both count from 0 without the tab.
  const std::string selected = (*host_->types)[1]->nameLocalized();
  EXPECT_THAT(orvtest::textsOnScreen(*window_), Contains(selected)) << "the chosen type in sight";
  snapshot("bar-sort-type-friends");
  scrollTo(0);
  EXPECT_THAT(orvtest::textsOnScreen(*window_), IsSupersetOf({"Name", "Distance", "Relevance"}));
  snapshot("bar-sort-type-friends-at-sort");
  // At the right end the friends are in sight and the sort control has left the screen, so its
  // "Name" must no longer be found.
  scrollTo(bar_->horizontalScrollBar()->contentSize().width - 320);
  EXPECT_THAT(orvtest::textsOnScreen(*window_), IsSupersetOf({"Me", "Inês", "João"}));
  EXPECT_THAT(orvtest::textsOnScreen(*window_), Not(Contains("Name")));
  snapshot("bar-sort-type-friends-at-friends");
}

}  // namespace
}  // namespace guidetest
