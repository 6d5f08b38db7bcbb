// The avatar picker: the twenty avatars in grid order, their positions on a
// phone and a tablet, a tap reporting the avatar's number and closing the
// screen, the back button reporting nothing, and the grid made anew at each
// appearance; snapshots of the grid on both idioms.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OwnProfileFixture.h"
#include "accounts/own/ORVPredefinedImagePickerViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace {

// Records the numbers the picker reports.
class RecordingAvatarDelegate : public ORVPredefinedImagePickerViewControllerDelegate {
 public:
  void avatarSelectedWithIndex(std::int32_t avatarNumber) override {
    numbers.push_back(avatarNumber);
  }
  // Filled in call order and not cleared here, so comparing the whole vector with one expected
  // number also shows that no second report came.
  std::vector<std::int32_t> numbers;
};

class AvatarPickerTest : public ownprofile::OwnProfileFixture {
 protected:
  // Each call makes a new delegate, so the recorded numbers start empty and belong to the picker
  // shown last. The fixture holds the delegate too, so a test can still read the numbers after the
  // picker has closed.
  std::shared_ptr<ORVPredefinedImagePickerViewController> showPicker() {
    auto picker = std::make_shared<ORVPredefinedImagePickerViewController>();
    delegate_ = std::make_shared<RecordingAvatarDelegate>();
    picker->setDelegate(delegate_);
    push(picker);
    return picker;
  }
  // The grid's buttons by tag (index tag - 1).
  static std::vector<std::shared_ptr<ui::Button>> buttons(ui::ViewController& picker) {
    // Twenty null slots up front: a tag that no button carries leaves a null at its own place,
    // which the tests check, and does not shift the buttons after it.
    std::vector<std::shared_ptr<ui::Button>> found(20);
    for (const auto& view : picker.view()->subviews()) {
      auto button = std::dynamic_pointer_cast<ui::Button>(view);
      // The range check keeps the index inside the vector: tag 6 goes to slot 5, while tag 0 would
      // give -1. If two buttons shared a tag, the later subview would win.
      if (button && button->tag() >= 1 && button->tag() <= 20) found[button->tag() - 1] = button;
    }
    return found;
  }

  std::shared_ptr<RecordingAvatarDelegate> delegate_;
};

TEST_F(AvatarPickerTest, TheTwentyAvatarsStandInGridOrder) {
  auto picker = showPicker();
  EXPECT_EQ(picker->title(), "Select Avatar");
  EXPECT_EQ(picker->orv_nameForScreenTracking(), "Avatar Selection");
  // Each row a face (101..110) on the left, a figure (1..10) on the right.
  const std::vector<std::int32_t> expected{101, 1, 102, 2, 103, 3, 104, 4, 105, 5,
                                           106, 6, 107, 7, 108, 8, 109, 9, 110, 10};
  EXPECT_EQ(picker->genderNumberArray(), expected);
  const auto grid = buttons(*picker);
  // Fatal, because the loop below indexes the array up to 19.
  ASSERT_EQ(picker->avatarArray().size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const std::string name = "avatar_" + std::to_string(expected[i]) + "_large";
    const auto image = ui::imageNamedIfPresent(name);
    ASSERT_TRUE(image) << name << " comes with the program";
    // Pixels are compared, not pointers, so a separately loaded copy of the same image passes.
    EXPECT_TRUE(picker->avatarArray()[i].samePixels(image));
    ASSERT_TRUE(grid[i]);
    EXPECT_TRUE(grid[i]->imageForState(ui::kControlStateNormal).samePixels(image));
  }
}

TEST_F(AvatarPickerTest, TheGridSitsInTwoColumnsCentredInEachHalf) {
  struct Case {
    ownprofile::Idiom idiom;
    double left;
    double right;
    double width;
  };
  // (half - 80) / 2 and that plus half: 40 and 200 on a 320-point phone.
  const Case cases[] = {{ownprofile::Idiom::Phone, 40, 200, 320},
                        {ownprofile::Idiom::Tablet, 152, 536, 768}};
  // On the tablet a half is 384 points wide: (384 - 80) / 2 = 152 on the left, and 152 + 384 = 536
  // on the right.
  for (const auto& c : cases) {
    SCOPED_TRACE(ownprofile::idiomName(c.idiom));
    useIdiom(c.idiom);
    auto picker = showPicker();
    auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(picker->view());
    ASSERT_TRUE(scroll) << "the grid is the screen's view";
    EXPECT_EQ(scroll->window(), window_.get()) << "and it is shown";
    // Ten rows 100 points apart: the last starts at 920, ends at 1000, and 20 points of margin
    // below it give 1020.
    EXPECT_EQ(scroll->contentSize(), ui::Size(c.width, 1020));
    EXPECT_FALSE(scroll->showsVerticalScrollIndicator());
    EXPECT_EQ(scroll->backgroundColor(), ui::Color::white(1, 0.8));
    const auto grid = buttons(*picker);
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(grid[i]);
      // Integer division gives the row and the remainder the column. Button 5 is in row 2 on the
      // right, at y = 100 * 2 + 20 = 220.
      EXPECT_EQ(grid[i]->frame(), ui::Rect(i % 2 ? c.right : c.left, 100.0 * (i / 2) + 20, 80, 80));
    }
    EXPECT_EQ(grid[18]->frame().y, 920) << "the last row";
    snapshotFor("avatar_grid");
  }
}

TEST_F(AvatarPickerTest, ATapReportsTheAvatarNumberAndCloses) {
  struct Case {
    int tag;
    std::int32_t number;
  };
  // Tag 6 is slot 5 of the grid order 101, 1, 102, 2, 103, 3, hence number 3. Tags 1 and 20 are
  // the two ends of the grid.
  const Case cases[] = {{6, 3}, {1, 101}, {2, 1}, {19, 110}, {20, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    auto picker = showPicker();
    auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(picker->view());
    ASSERT_TRUE(scroll);
    auto button = buttons(*picker)[c.tag - 1];
    // Scroll the row into view, as the user does.
    const double bottom = button->frame().y + button->frame().height;
    const double visible = scroll->bounds().height;
    // Tag 19 has its bottom at 920 + 80 = 1000. With 480 points visible, for example, the offset
    // becomes 540, which leaves 20 points below the row. Rows that already fit are not scrolled.
    if (bottom > visible) scroll->setContentOffset({0, bottom - visible + 20});
    ui::testing::pump();
    ASSERT_TRUE(ui::testing::isOnScreen(*button));
    ASSERT_TRUE(ui::testing::tap(*button));
    ui::testing::pump();
    EXPECT_EQ(delegate_->numbers, std::vector<std::int32_t>{c.number});
    EXPECT_TRUE(waitFor([&] { return top() == root_; })) << "the picker closes";
  }
}

TEST_F(AvatarPickerTest, TheBackButtonReportsNothing) {
  auto picker = showPicker();
  // The pop by code stands in for the back button: the picker leaves without a tap on an avatar.
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_EQ(top(), root_);
  EXPECT_TRUE(delegate_->numbers.empty());
}

TEST_F(AvatarPickerTest, TheGridIsMadeAnewAtEachAppearance) {
  auto picker = showPicker();
  // Holding the old view keeps it alive, so the new view cannot reuse its address and pass for the
  // same one, and its window can still be asked for below.
  const auto first = picker->view();
  auto cover = std::make_shared<ui::ViewController>();
  cover->setTitle("Cover");
  nav_->pushViewControllerAnimated(cover, false);
  ui::testing::pump();
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();
  // The controller on top is the same one as before, so a different view can only come from its
  // second appearance.
  ASSERT_EQ(top(), picker);
  EXPECT_NE(picker->view(), first);
  const auto grid = buttons(*picker);
  for (const auto& button : grid) EXPECT_TRUE(button);
  EXPECT_TRUE(ui::testing::isOnScreen(*grid[5]));
  EXPECT_FALSE(first->window()) << "the old grid is gone";
  // Slot 5 is tag 6, number 3. The tap shows that the new buttons still report to the delegate set
  // before the cover, and report once.
  ASSERT_TRUE(ui::testing::tap(*grid[5]));
  ui::testing::pump();
  EXPECT_EQ(delegate_->numbers, std::vector<std::int32_t>{3});
}

}  // namespace
