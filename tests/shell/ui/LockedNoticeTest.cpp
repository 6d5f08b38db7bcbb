// The locked-feature notice and the screen that shows it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellUiTestSupport.h"
#include "platform/base/Files.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVLockedView.h"
#include "shell/ui/ORVLockedViewController.h"
#include "shell/ui/ORVUINavigationController.h"
#include "shell/ui/ORVUIViewController.h"

namespace shelluitest {
namespace {

// Puts the notice screen on a real navigation stack, so loading, appearing and layout run as they
// would in use. The stack and the window are kept as members so that a test can go on pushing and
// popping after pushNotice returns.
class LockedNoticeTest : public ShellUiTest {
 protected:
  // The notice pushed in place of a feature's screen.
  std::shared_ptr<ORVLockedViewController> pushNotice(std::optional<std::string> primary,
                                                      std::optional<std::string> secondary) {
    auto root = std::make_shared<ORVUIViewController>();
    root->setTitle("Place");
    nav = std::make_shared<ORVUINavigationController>(root);
    window = showInWindow(nav);
    // The texts are set before the push, when nothing here has asked for the screen's view yet, so
    // the screen has to keep them until its notice exists.
    auto locked = std::make_shared<ORVLockedViewController>();
    locked->setPrimaryText(std::move(primary));
    locked->setSecondaryText(std::move(secondary));
    nav->pushViewControllerAnimated(locked, true);
    // The push is animated; pumping lets it go through before the tests read frames and texts.
    ui::testing::pump();
    return locked;
  }

  std::shared_ptr<ORVUINavigationController> nav;
  std::shared_ptr<ui::Window> window;
};

TEST_F(LockedNoticeTest, ScreenShowsTheTwoSentencesOverItsWholeView) {
  auto locked = pushNotice("This app does not have access to your contacts.",
                           "You can enable access in Privacy Settings.");
  const auto notice = locked->lockedView();
  // The checks below go through this pointer, so the test stops here when there is no notice.
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->superview(), locked->view().get());
  EXPECT_EQ(notice->primaryLabel()->text(), "This app does not have access to your contacts.");
  EXPECT_EQ(notice->secondaryLabel()->text(), "You can enable access in Privacy Settings.");
  const ui::Rect root = locked->view()->bounds();
  EXPECT_EQ(notice->frame(), ui::Rect(0, 0, root.width, root.height));
  EXPECT_TRUE(ui::testing::isOnScreen(*notice->primaryLabel()));
  // The main sentence stands above the hint, both inside the notice.
  EXPECT_LT(notice->primaryLabel()->frame().maxY(), notice->secondaryLabel()->frame().y + 0.5);
  // An empty-height label would also pass the order check, so the sentence must really take up
  // room.
  EXPECT_GT(notice->primaryLabel()->frame().height, 0);
  EXPECT_LE(notice->secondaryLabel()->frame().maxY(), root.height);

  const std::string path = outputFile("locked_notice.png");
  ASSERT_TRUE(window->writeSnapshot(path));
  EXPECT_TRUE(base::files::exists(path));
}

// A missing text must end as an empty string in both labels, not as some text left over from the
// layout.
TEST_F(LockedNoticeTest, WithoutTextsTheLabelsAreEmpty) {
  auto locked = pushNotice(std::nullopt, std::nullopt);
  ASSERT_TRUE(locked->lockedView());
  EXPECT_EQ(locked->lockedView()->primaryLabel()->text(), "");
  EXPECT_EQ(locked->lockedView()->secondaryLabel()->text(), "");
}

TEST_F(LockedNoticeTest, LayoutWithoutANoticeGivesNoneAndAnEmptyScreen) {
  // Registered under the notice's own layout name, and before the screen is made, so that both the
  // direct call and the screen load a layout holding a label and no notice.
  ui::Nib::registerNib(ORVLockedView::kLayoutName, [](ui::Object*) {
    return std::vector<std::shared_ptr<ui::Object>>{std::make_shared<ui::Label>()};
  });
  EXPECT_EQ(ORVLockedView::initViewWithFrame({0, 0, 100, 100}), nullptr);
  auto locked = pushNotice("no_app_access_rights_for_photos_or_videos",
                           "You can enable access in Privacy Settings.");
  EXPECT_EQ(locked->lockedView(), nullptr);
  EXPECT_TRUE(locked->view()->subviews().empty());
  // The text given to the screen must not turn up elsewhere in the window when there is no notice
  // to carry it.
  EXPECT_FALSE(ui::testing::findViewWithText(*window, "no_app_access_rights_for_photos_or_videos"));
}

TEST_F(LockedNoticeTest, NoticeTakesTheScreensNewSizeWhenItAppearsAgain) {
  auto locked = pushNotice("The app does not have access to your Twitter account.",
                           "You can enable access in Privacy Settings.");
  // Covers the notice's screen, so that the pop below makes it appear a second time.
  nav->pushViewControllerAnimated(std::make_shared<ORVUIViewController>(), false);
  // The covered screen's view changes size (a rotation) while it is away.
  locked->view()->setFrame({0, 0, 568, 256});
  // A wrong size is forced on the notice itself; otherwise plain autoresizing could give the right
  // frame and hide that appearing does not set it.
  locked->lockedView()->setFrame({0, 0, 10, 10});
  nav->popViewControllerAnimated(false);
  // Read after the pop, since the navigation controller may size the view again; the notice has to
  // match whatever size results.
  const ui::Rect root = locked->view()->bounds();
  EXPECT_EQ(locked->lockedView()->frame(), ui::Rect(0, 0, root.width, root.height));
}

TEST_F(LockedNoticeTest, NoticeLaidOverAList) {
  // As the nearby maps list does when offline: the notice over its table.
  auto notice = ORVLockedView::initViewWithFrame({0, 44, 320, 300});
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->frame(), ui::Rect(0, 44, 320, 300));
  notice->primaryLabel()->setText("This feature needs Internet access.");
  notice->secondaryLabel()->setText("");
  // The notice is in no window here, so its layout is asked for directly before the frames are
  // read.
  notice->layoutIfNeeded();
  EXPECT_EQ(notice->secondaryLabel()->frame().height, 0);
  // The label's middle is measured inside the notice, where the 44 of its own y does not count:
  // 300 / 2 = 150. A label 40 high would have to start at about 130.
  EXPECT_NEAR(notice->primaryLabel()->frame().y + notice->primaryLabel()->frame().height / 2, 150,
              1)
      << "a lone sentence is centred";
}

}  // namespace
}  // namespace shelluitest
