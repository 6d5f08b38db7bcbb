// The create and edit list screens over the Hub database: the Save button
// follows the field, names are trimmed when created and kept as typed when
// renamed, blank names do nothing, default lists cannot be deleted, and only
// empty lists can.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UserDataTestSupport.h"
#include "platform/gfx/Font.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVShellLayouts.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListService.h"
#include "userdata/screens/ORVCreateListTableViewController.h"
#include "userdata/screens/ORVEditListTableViewController.h"
#include "userdata/screens/ORVListScreenLayouts.h"

namespace {

// Each test puts one screen over an empty root controller and reads "closed" as that screen no
// longer being on top. The pushes_ member counts requests to send changes to the Hub, so tests
// compare it with an earlier reading.
class ListNameScreensTest : public userdatatest::UserDataTest {
 protected:
  // Both clean-ups come before the layouts are registered. In the other order,
  // unregisterAllForTesting would remove the layouts that the screens need to load.
  void SetUp() override {
    UserDataTest::SetUp();
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    ui::Nib::unregisterAllForTesting();
    ORVShellLayouts::registerLayouts();
    ORVListScreenLayouts::registerLayouts();
  }
  // The window goes before the controller it shows, and the base fixture is torn down last, once
  // the screens are gone. The pump runs what closing them left queued on the main loop.
  void TearDown() override {
    window_.reset();
    nav_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    ui::Nib::unregisterAllForTesting();
    ui::clearImageCache();
    UserDataTest::TearDown();
  }

  // The screen pushed above a plain first screen, shown and appeared.
  void push(const std::shared_ptr<ui::ViewController>& screen) {
    // The empty root gives the screen something to return to, so closing it changes the top
    // controller. Each call replaces both members, so a second push in one test starts a new
    // stack.
    nav_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window_ = ui::testing::showInWindow(nav_);
    nav_->pushViewControllerAnimated(screen, false);
    ui::testing::pump();
  }
  // Compares the objects themselves, not their types. Call push() first, because nav_ is null
  // until then.
  bool shown(const std::shared_ptr<ui::ViewController>& screen) const {
    return nav_->topViewController() == screen;
  }
  void snapshot(const std::string& name) {
    ui::testing::pump();
    const std::string path = orvtest::outputDirectory("userdata") + "/" + name;
    // A failed ASSERT leaves only this helper. The calling test goes on, with the failure
    // recorded.
    ASSERT_TRUE(window_->writeSnapshot(path)) << path;
  }
  static std::shared_ptr<ORVHubListService> service() {
    return ORVHubListService::sharedInstance();
  }
  // Names come in the service's order, with "-" for a list without a name, so comparing two
  // results also notices a changed order.
  std::vector<std::string> listNames() {
    std::vector<std::string> out;
    for (const auto& list : service()->allLists()) out.push_back(list->name().value_or("-"));
    return out;
  }

  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(ListNameScreensTest, CreatingTrimsTheNameStoresTheListAndAsksForAPush) {
  userdatatest::NotificationCounter changes("listChange");
  auto screen = std::make_shared<ORVCreateListTableViewController>();
  push(screen);
  auto field = screen->listNameTextField();
  ASSERT_TRUE(field);
  EXPECT_EQ(screen->title(), "Create a List");
  EXPECT_EQ(field->placeholder(), "List Name");
  EXPECT_TRUE(field->isFirstResponder()) << "the field takes the keyboard once shown";
  EXPECT_FALSE(screen->saveButton()->isEnabled());
  snapshot("create_list_save_off.png");

  // Typing enables Save; deleting the last character disables it again.
  ASSERT_TRUE(ui::testing::typeText(*field, "T"));
  EXPECT_TRUE(screen->saveButton()->isEnabled());
  ASSERT_TRUE(ui::testing::clearText(*field));
  EXPECT_FALSE(screen->saveButton()->isEnabled());

  // Blanks only: Save stays on, saving does nothing, the screen stays.
  ASSERT_TRUE(ui::testing::typeText(*field, "   "));
  EXPECT_TRUE(screen->saveButton()->isEnabled());
  ASSERT_TRUE(ui::testing::tapBarItem(*screen->saveButton()));
  ui::testing::pump();
  EXPECT_TRUE(shown(screen));
  // The listChange post comes with a completed save, as the count of 1 further down shows, so zero
  // here means that the blank name was dropped.
  EXPECT_EQ(changes.count(), 0);

  // typeText adds to what the field holds. Without this the text would start with five blanks
  // instead of two.
  ASSERT_TRUE(ui::testing::clearText(*field));
  ASSERT_TRUE(ui::testing::typeText(*field, "  Tapas bars  "));
  snapshot("create_list_save_on.png");
  ASSERT_TRUE(ui::testing::tapBarItem(*screen->saveButton()));
  ui::testing::pump();
  EXPECT_FALSE(shown(screen));
  EXPECT_EQ(changes.count(), 1);
  // Only a lower bound, since one save may ask for more than one push, while listChange must come
  // exactly once.
  EXPECT_GE(pushes_->pushes.load(), 1);
  const auto names = listNames();
  // The search matches whole names, so "  Tapas bars  " stored with its blanks would not be found.
  EXPECT_NE(std::find(names.begin(), names.end(), "Tapas bars"), names.end());
}

TEST_F(ListNameScreensTest, CancelClosesEitherScreenWithoutSaving) {
  // The counter also covers the addlist call below. The zero at the end therefore shows that the
  // service posts no listChange when it makes a list; the screens' own saves are what it counts.
  userdatatest::NotificationCounter changes("listChange");
  auto create = std::make_shared<ORVCreateListTableViewController>();
  push(create);
  ASSERT_TRUE(ui::testing::typeText(*create->listNameTextField(), "Never"));
  ASSERT_TRUE(ui::testing::tapBarItem(*create->navigationItem()->leftBarButtonItem()));
  ui::testing::pump();
  EXPECT_FALSE(shown(create));

  auto list = service()->addlist("Museums");
  const auto before = listNames();
  // Read after addlist, because storing a new list can itself ask for a push. Only requests made
  // by the edit screen would raise the number.
  const int pushes = pushes_->pushes.load();
  auto edit = std::make_shared<ORVEditListTableViewController>();
  edit->setCurrentList(list);
  push(edit);
  // The field now reads "Museums old". Cancel must leave that text behind, so the names read
  // afterwards still equal the ones in before.
  ASSERT_TRUE(ui::testing::typeText(*edit->listNameTextField(), " old"));
  ASSERT_TRUE(ui::testing::tapBarItem(*edit->navigationItem()->leftBarButtonItem()));
  ui::testing::pump();
  EXPECT_FALSE(shown(edit));
  EXPECT_EQ(listNames(), before);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(pushes_->pushes.load(), pushes);
}

TEST_F(ListNameScreensTest, RenamingKeepsTheNameAsTypedAndBlankNamesDoNothing) {
  auto list = service()->addlist("Museums");
  auto screen = std::make_shared<ORVEditListTableViewController>();
  // The list is set before the screen is shown, because the text field and the number of sections
  // are built from it.
  screen->setCurrentList(list);
  push(screen);
  auto field = screen->listNameTextField();
  EXPECT_EQ(screen->title(), "Edit List");
  EXPECT_EQ(field->text(), "Museums");
  EXPECT_TRUE(screen->saveButton()->isEnabled());
  EXPECT_EQ(screen->tableView()->numberOfSections(), 2) << "a personal list can be deleted";

  ASSERT_TRUE(ui::testing::clearText(*field));
  // The refused save leaves these two blanks in the field, and the next step types after them.
  ASSERT_TRUE(ui::testing::typeText(*field, "  "));
  ASSERT_TRUE(ui::testing::tapBarItem(*screen->saveButton()));
  ui::testing::pump();
  EXPECT_TRUE(shown(screen));
  EXPECT_EQ(list->name(), "Museums");

  // Started only now, so that the count of 1 belongs to the successful rename alone.
  userdatatest::NotificationCounter changes("listChange");
  // The two blanks already there plus "Art  " make "  Art  ", with two blanks at each end.
  ASSERT_TRUE(ui::testing::typeText(*field, "Art  "));
  ASSERT_TRUE(ui::testing::tapBarItem(*screen->saveButton()));
  ui::testing::pump();
  EXPECT_FALSE(shown(screen));
  // The create screen would have stored "Art" for the same text. The record passed to the screen
  // is the one that changes, so the test can read the new name from it.
  EXPECT_EQ(list->name(), "  Art  ");
  EXPECT_EQ(changes.count(), 1);
}

TEST_F(ListNameScreensTest, OnlyEmptyListsAreDeletedAndDefaultListsOfferNoDeletion) {
  // A default list: the name row alone.
  auto bookmarks =
      ORVHubList::initWithValuesNameDefaultIDIndex(1, "Bookmarks", ORVHubList::kBookmarkListId, 0);
  // The bookmark list is built in memory and never stored. The default id it carries is enough for
  // the screen to leave out the delete section.
  auto defaultScreen = std::make_shared<ORVEditListTableViewController>();
  defaultScreen->setCurrentList(bookmarks);
  push(defaultScreen);
  EXPECT_EQ(defaultScreen->tableView()->numberOfSections(), 1);
  snapshot("edit_list_default.png");

  // A list with a place: refused with the alert, the list stays.
  auto full = service()->addlist("Dinner");
  // The count is set on the record with no membership row behind it, and the refusal goes by this
  // number.
  full->setNumberOfItems(1);
  const int pushes = pushes_->pushes.load();
  auto screen = std::make_shared<ORVEditListTableViewController>();
  screen->setCurrentList(full);
  push(screen);
  // Section 0 holds the name and section 1 the delete row, so {1, 0} exists only for lists that
  // are not default lists.
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {1, 0}));
  auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Only empty lists can be deleted!");
  EXPECT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
  snapshot("edit_list_not_empty_alert.png");
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Ok"));
  EXPECT_TRUE(shown(screen));
  // The row must not stay selected after the refusal, so that the user can tap it again, as the
  // test does below.
  EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());
  EXPECT_EQ(pushes_->pushes.load(), pushes);

  // An empty list: deleted, the screen closes, a push is asked for.
  userdatatest::NotificationCounter changes("listChange");
  // The screen shares this record and is still open, so changing the count is enough for the
  // second tap to succeed.
  full->setNumberOfItems(0);
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {1, 0}));
  ui::testing::pump();
  EXPECT_FALSE(shown(screen));
  EXPECT_EQ(changes.count(), 1);
  // The refused attempt left the number at pushes, so any growth comes from the deletion.
  EXPECT_GT(pushes_->pushes.load(), pushes);
  const auto names = listNames();
  EXPECT_EQ(std::find(names.begin(), names.end(), "Dinner"), names.end());
}

}  // namespace
