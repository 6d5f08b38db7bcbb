// The sample screens driven end to end through ui::testing, the way a later
// screen's tests will drive it.
#include <gtest/gtest.h>

#include "SampleScreens.h"
#include "UiTestSupport.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BarItemView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace uitest {
namespace {

using namespace ui;
namespace t = ui::testing;

// Each test calls build() itself instead of having SetUp do it, which leaves the tablet tests room
// to call useTablet() before the window exists.
class SampleScreensTest : public UiTest {
 protected:
  void build() {
    log = std::make_shared<EventLog>();
    list = std::make_shared<PlaceListController>(log);
    nav = std::make_shared<NavigationController>(list);
    // The info item sits in the toolbar, so the toolbar has to be showing before a test can tap
    // that item.
    nav->setToolbarHidden(false);
    window = showInWindow(nav);
  }
  // Returns the entries since the last call. The log is emptied in place because the controllers
  // hold the same EventLog; giving the fixture a new one would leave them writing to the old.
  std::vector<std::string> takeLog() {
    auto out = *log;
    log->clear();
    return out;
  }

  std::shared_ptr<EventLog> log;
  std::shared_ptr<PlaceListController> list;
  std::shared_ptr<NavigationController> nav;
  std::shared_ptr<Window> window;
};

TEST_F(SampleScreensTest, ListPushesDetailAndPopsBackWithAppearanceInOrder) {
  build();
  EXPECT_EQ(takeLog(), (EventLog{"List.viewDidLoad", "List.viewWillAppear", "List.viewDidAppear"}));

  auto table = list->tableView();
  // Row 2 of section 0 is "Old Bridge". The push happens within the tap, so the detail screen can
  // be fetched on the next line.
  ASSERT_TRUE(t::selectRow(*table, {0, 2}));
  auto detail = list->lastDetail();
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->place(), "Old Bridge");
  EXPECT_EQ(nav->topViewController(), detail);
  // The new view loads first, then both "will" calls come before both "did" calls, with the
  // leaving screen ahead of the arriving one in each pair. The pop below keeps the same order with
  // the roles swapped.
  EXPECT_EQ(takeLog(),
            (EventLog{"Detail.viewDidLoad", "List.viewWillDisappear", "Detail.viewWillAppear",
                      "List.viewDidDisappear", "Detail.viewDidAppear"}));
  // The bar shows the place's title and a back button named after the list.
  EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "Old Bridge");
  ASSERT_TRUE(nav->navigationBar()->backButtonView());
  EXPECT_EQ(nav->navigationBar()->backButtonView()->currentTitle(), "Places");
  EXPECT_FALSE(table->window()) << "the covered list leaves the window";

  ASSERT_TRUE(t::tapBackButton(*nav));
  EXPECT_EQ(nav->topViewController(), list);
  EXPECT_EQ(takeLog(), (EventLog{"Detail.viewWillDisappear", "List.viewWillAppear",
                                 "Detail.viewDidDisappear", "List.viewDidAppear"}));
  EXPECT_FALSE(table->indexPathForSelectedRow()) << "the list deselected its row";
}

TEST_F(SampleScreensTest, AlertWithTagDeletesAndPops) {
  build();
  ASSERT_TRUE(t::selectRow(*list->tableView(), {1, 0}));
  auto detail = list->lastDetail();
  // Drops the entries of loading and pushing, so that the comparison at the end starts with the
  // first alert button.
  takeLog();

  ASSERT_TRUE(t::tap(*detail->deleteButton()));
  auto alert = t::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), PlaceDetailController::kDeleteAlertTag);
  EXPECT_EQ(alert->title(), "Delete Cafe Central?");
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "No");
  // The alert is modal: the place screen's switch cannot be reached.
  EXPECT_FALSE(t::tap(*detail->pinSwitch()));

  ASSERT_TRUE(t::pressAlertButton(*alert, "No"));
  EXPECT_FALSE(detail->deleted());
  EXPECT_TRUE(t::visibleAlerts().empty());
  // The same switch refused a tap while the alert was up. That it works now shows the alert was
  // the obstacle, not the switch.
  EXPECT_TRUE(t::toggleSwitch(*detail->pinSwitch()));
  EXPECT_TRUE(detail->pinSwitch()->isOn());

  ASSERT_TRUE(t::tap(*detail->deleteButton()));
  ASSERT_TRUE(t::pressAlertButton(*t::topAlert(), "Yes"));
  EXPECT_TRUE(detail->deleted());
  EXPECT_EQ(nav->topViewController(), list);
  // One log covers both rounds: "alert0" from No, "pinned" from the switch, "alert1" from Yes, and
  // then the four calls of the pop that Yes causes.
  EXPECT_EQ(takeLog(),
            (EventLog{"Detail.alert0", "Detail.pinned", "Detail.alert1", "Detail.viewWillDisappear",
                      "List.viewWillAppear", "Detail.viewDidDisappear", "List.viewDidAppear"}));
}

TEST_F(SampleScreensTest, ModalFormSavesANewRow) {
  build();
  takeLog();
  ASSERT_TRUE(t::tapBarItem(*list->addItem()));
  auto form = list->lastForm();
  ASSERT_TRUE(form);
  // The form is not presented bare but as the first child of a container, whose bar shows the
  // form's Save item.
  EXPECT_EQ(nav->presentedViewController()->childViewControllers().front(), form);
  // On a phone the form covers the list, which disappears.
  EXPECT_EQ(takeLog(),
            (EventLog{"Form.viewDidLoad", "List.viewWillDisappear", "Form.viewWillAppear",
                      "List.viewDidDisappear", "Form.viewDidAppear"}));

  ASSERT_TRUE(t::typeText(*form->nameField(), "Harbour"));
  EXPECT_EQ(form->nameField()->text(), "Harbour");
  auto save = form->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(t::tapBarItem(*save));
  EXPECT_FALSE(nav->presentedViewController());
  EXPECT_EQ(takeLog(), (EventLog{"Form.viewWillDisappear", "List.viewWillAppear",
                                 "Form.viewDidDisappear", "List.viewDidAppear"}));
  auto table = list->tableView();
  // Section 0 starts with eight places, so the saved name is appended as the ninth, at row 8.
  EXPECT_EQ(table->numberOfRowsInSection(0), 9);
  // A table returns a cell only for rows in view, so the new last row has to be scrolled in before
  // its text can be read. Without animation it is there at once.
  table->scrollToRowAtIndexPathAtScrollPositionAnimated({0, 8}, TableViewScrollPosition::Middle,
                                                        false);
  ASSERT_TRUE(table->cellForRowAtIndexPath({0, 8}));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 8})->textLabel()->text(), "Harbour");
}

TEST_F(SampleScreensTest, TabletShowsInfoInAPopoverThatATapOutsideCloses) {
  // Has to come before build(), which creates the window and lays the screens out for the device.
  useTablet();
  build();
  takeLog();
  ASSERT_TRUE(t::tapBarItem(*list->infoItem()));
  auto popover = list->popover();
  ASSERT_TRUE(popover);
  EXPECT_TRUE(popover->isPopoverVisible());
  EXPECT_EQ(takeLog(), (EventLog{"Info.viewDidLoad", "Info.viewWillAppear", "Info.viewDidAppear"}))
      << "the list stays on screen under a popover";
  ASSERT_TRUE(t::findViewWithText(
      *window, "Twelve places in the old town, with opening hours and ratings."));

  // A tap outside closes the popover and does not reach the list below.
  ASSERT_TRUE(t::tapOutsidePopover());
  EXPECT_FALSE(popover->isPopoverVisible());
  EXPECT_EQ(takeLog(), (EventLog{"Info.viewWillDisappear", "Info.viewDidDisappear"}));
  EXPECT_EQ(nav->topViewController(), list);
}

TEST_F(SampleScreensTest, ListReusesCellsOfOneIdentifierWhileScrolling) {
  build();
  auto table = list->tableView();
  // The cells for the first screenful, which have to be constructed because no row has left the
  // view yet.
  const int madeAtStart = list->cellsMade();
  EXPECT_GT(madeAtStart, 0);
  // Four drags of 200 points make 800 each way, more than the 624 points of all twelve rows.
  // Without reuse, the rows coming back into view would each cost a new cell and break the limit
  // below.
  for (int step = 0; step < 4; ++step) ASSERT_TRUE(t::dragScrollView(*table, {0, -200}));
  for (int step = 0; step < 4; ++step) ASSERT_TRUE(t::dragScrollView(*table, {0, 200}));
  // Twelve rows of 52 points in a screen of 568: scrolling reuses cells.
  EXPECT_LE(list->cellsMade(), madeAtStart + 3);
  for (auto& cell : table->visibleCells()) EXPECT_EQ(cell->reuseIdentifier(), "place");
}

TEST_F(SampleScreensTest, SnapshotsOfTheSampleScreensArePlainMobileScreens) {
  build();
  ASSERT_TRUE(window->writeSnapshot(outputFile("sample-list-phone.png")));
  const Image listShot = window->snapshot();
  ASSERT_FALSE(listShot.isNull());
  // The phone's 320 x 568 points at scale 2.
  EXPECT_EQ(listShot.width(), 640);
  EXPECT_EQ(listShot.height(), 1136);
  // The navigation bar is light grey, the rows white with dark text.
  const auto bar = listShot.pixel(20, 70);
  EXPECT_NEAR(bar.r, 247, 3);
  EXPECT_NEAR(bar.b, 247, 3);

  ASSERT_TRUE(t::selectRow(*list->tableView(), {0, 0}));
  ASSERT_TRUE(t::toggleSwitch(*list->lastDetail()->pinSwitch()));
  ASSERT_TRUE(window->writeSnapshot(outputFile("sample-detail-phone.png")));
  ASSERT_TRUE(t::tap(*list->lastDetail()->deleteButton()));
  ASSERT_TRUE(window->writeSnapshot(outputFile("sample-detail-alert-phone.png")));
  // The alert is modal, so the back button cannot be reached until the alert is gone.
  t::pressAlertButton(*t::topAlert(), "No");
  ASSERT_TRUE(t::tapBackButton(*nav));

  ASSERT_TRUE(t::tapBarItem(*list->addItem()));
  ASSERT_TRUE(t::typeText(*list->lastForm()->nameField(), "Harbour"));
  ASSERT_TRUE(window->writeSnapshot(outputFile("sample-form-phone.png")));
}

TEST_F(SampleScreensTest, SnapshotOfTheTabletPopover) {
  useTablet();
  build();
  ASSERT_TRUE(t::tapBarItem(*list->infoItem()));
  ASSERT_TRUE(window->writeSnapshot(outputFile("sample-popover-tablet.png")));
  // Reads the written file back instead of asking the window for a snapshot, so the encoding to
  // disk is checked too. The size differs from the phone's 640 x 1136, which shows that
  // useTablet() took effect.
  const auto shot = gfx::readImageFile(outputFile("sample-popover-tablet.png"));
  EXPECT_EQ(shot.width(), 1536);
  EXPECT_EQ(shot.height(), 2048);
}

}  // namespace
}  // namespace uitest
