/*
 * Checks the pull-down header of a list through whole gestures: a simulated drag goes in, and the
 * loading flag, label, insets and count of sync requests come out. Tests show a SyncedList, pull
 * it, then play the sync's part by posting "syncStart" and "syncFinished" or by moving the virtual
 * clock. The fake sync controller starts nothing by itself, so a header stays open until a test
 * ends the sync, cancels the sheet or lets the time limit pass. Its flags must be set before the
 * step that reads them, which is showing the list for a major sync and pulling for a running one.
 */
#include <memory>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "guide/ListScreenTestSupport.h"
#include "guide/ORVPullDownRefreshTableViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/UITesting.h"

namespace guidetest {
namespace {

using Screen = ORVPullDownRefreshTableViewController;

// A list of twelve text rows under the pull-down header.
class SyncedList : public ORVPullDownRefreshTableViewController {
 public:
  int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 12; }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView&, const ui::IndexPath& indexPath) override {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "row");
    // Rows count from 0, so row 0 reads "Saved place 1" and row 11 "Saved place 12".
    cell->textLabel()->setText("Saved place " + std::to_string(indexPath.row + 1));
    return cell;
  }
};

class PullDownHeaderTest : public ListScreenTest {
 protected:
  std::shared_ptr<SyncedList> showList(bool activated = true) {
    auto list = std::make_shared<SyncedList>();
    // Set before show(), because the header is built, or left out, when the list is put on screen.
    list->setRefreshHeaderActivated(activated);
    list->setTitle("Saved places");
    show(list);
    return list;
  }
  // A drag that ends `beyond` points past the managed top inset.
  static void pull(Screen& screen, double beyond) {
    auto& table = *screen.tableView();
    screen.scrollViewWillBeginDragging(table);
    // Pulling down makes the offset negative. On a phone with an inset of 64, a pull of 65 ends at
    // y = -129.
    table.setContentOffset({0, -screen.ios7Offset() - beyond});
    screen.scrollViewDidEndDraggingWillDecelerate(table, true);
  }
  static std::string label(const Screen& screen) {
    return screen.refreshDescriptionLabel()->text();
  }
  void postOnMain(const std::string& name) {
    base::NotificationCenter::defaultCenter().post(name);
    // Pumping lets work that the notification queues on the main loop finish before the caller
    // asserts.
    ui::testing::pump();
  }
};

TEST_F(PullDownHeaderTest, APullStartsTheSyncFrom65PointsOnPhoneAndTablet) {
  struct Case {
    bool tablet;
    double beyond;
    double offset;
    bool starts;
  };
  // 65 and 64.5 sit on either side of the threshold, which shows that exactly 65 already counts.
  // The phone cases come first, so none of them follows a switch to the tablet idiom.
  for (const Case c : {Case{false, 65, 64, true}, Case{false, 64.5, 64, false},
                       Case{true, 65, 0, true}, Case{true, 64.5, 0, false}}) {
    SCOPED_TRACE(std::string(c.tablet ? "tablet " : "phone ") + std::to_string(c.beyond));
    if (c.tablet) {
      ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
    }
    // The fake controller is shared by all four cases, so its count starts again for each.
    sync_->requests = 0;
    const auto list = showList();
    EXPECT_EQ(list->ios7Offset(), c.offset);
    // On a tablet the platform keeps its own inset under the bar.
    if (!c.tablet) {
      EXPECT_EQ(list->tableView()->contentInset().top, c.offset);
    }
    // Read before the pull, since opening the header adds its 50 points: 64 becomes 114 on a
    // phone.
    const double top = list->tableView()->contentInset().top;
    // At y = -50 and 50 high, the header ends where the first row begins, so it stays out of sight
    // until the list is pulled.
    EXPECT_EQ(list->refreshHeaderView()->frame(),
              ui::Rect(0, -50, list->view()->bounds().width, 50));
    pull(*list, c.beyond);
    EXPECT_EQ(list->isLoading(), c.starts);
    EXPECT_EQ(sync_->requests, c.starts ? 1 : 0);
    EXPECT_EQ(label(*list),
              c.starts ? "Syncing with Orvane Hub ..." : "Pull down to sync with Orvane Hub ...");
    if (c.starts) {
      EXPECT_EQ(list->tableView()->contentInset().top, top + 50);
      EXPECT_TRUE(list->refreshImageView()->isHidden());
      EXPECT_FALSE(list->syncActiveImageView()->isHidden());
    }
    window_.reset();
    navigation_.reset();
    ui::testing::resetForTesting();
  }
}

TEST_F(PullDownHeaderTest, TheLabelAndArrowFollowThePullWhileDragging) {
  const auto list = showList();
  auto& table = *list->tableView();
  list->scrollViewWillBeginDragging(table);
  EXPECT_TRUE(list->isPulled());
  // 66 points beyond the inset is past the threshold of 65, so letting go here would start a sync.
  table.setContentOffset({0, -64 - 66});
  EXPECT_EQ(label(*list), "Release to sync with Orvane Hub ...");
  // The first matrix entry of a rotation is the cosine of its angle: -1 for half a turn, 1 for
  // none.
  EXPECT_NEAR(list->refreshImageView()->transform().a, -1, 1e-9) << "turned by pi";
  table.setContentOffset({0, -64 - 30});
  EXPECT_EQ(label(*list), "Pull down to sync with Orvane Hub ...");
  EXPECT_NEAR(list->refreshImageView()->transform().a, 1, 1e-9) << "back at rest";
  // The finger lifts at 30 points, short of the threshold, so the earlier 66 does not count.
  list->scrollViewDidEndDraggingWillDecelerate(table, false);
  EXPECT_FALSE(list->isPulled());
  EXPECT_FALSE(list->isLoading());
}

TEST_F(PullDownHeaderTest, TheHeaderClosesOnSyncFinishedAndOnCancelOfTheOfflineSheet) {
  // Allowed: the sync is requested, its end closes the header.
  auto list = showList();
  pull(*list, 80);
  ASSERT_TRUE(list->isLoading());
  snapshot("sync-header-loading.png");
  postOnMain("syncStart");
  EXPECT_TRUE(list->isLoading()) << "syncStart changes nothing";
  postOnMain("syncFinished");
  EXPECT_FALSE(list->isLoading());
  EXPECT_FALSE(list->activeAnimation());
  EXPECT_EQ(label(*list), "Pull down to sync with Orvane Hub ...");
  EXPECT_FALSE(list->refreshImageView()->isHidden());
  EXPECT_TRUE(list->syncActiveImageView()->isHidden());
  EXPECT_EQ(list->tableView()->contentInset().top, 64);
  EXPECT_EQ(list->tableView()->contentOffset().y, -64) << "the list is back at its top";

  // Not allowed: the offline sheet; "Go online" asks all the same, Cancel
  // closes the header without asking.
  syncAllowed_ = false;
  installServices();
  // "Go online" leaves the header open, so that pass posts "syncFinished" to close it before the
  // next pull. Cancel closes it by itself.
  for (const char* button : {"Go online", "Cancel"}) {
    SCOPED_TRACE(button);
    sync_->requests = 0;
    pull(*list, 70);
    ASSERT_TRUE(list->isLoading());
    const auto sheet = ui::testing::topActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "This feature needs Internet access.");
    EXPECT_EQ(sheet->tag(), 101);
    ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, button));
    const bool online = std::string(button) == "Go online";
    EXPECT_EQ(sync_->requests, online ? 1 : 0);
    EXPECT_EQ(list->isLoading(), online);
    if (online) postOnMain("syncFinished");
  }
}

TEST_F(PullDownHeaderTest, APullWhileASyncRunsOpensTheHeaderAndStartsNothing) {
  const auto list = showList();
  // Only running is set, and after the list is shown, so it is the pull that opens the header and
  // not the appearance.
  sync_->running = true;
  pull(*list, 70);
  EXPECT_TRUE(list->isLoading());
  EXPECT_EQ(sync_->requests, 0);
  EXPECT_FALSE(ui::testing::topActionSheet());
  // 30 seconds is well past the 10 second limit on a requested sync, so that limit does not apply
  // when a sync was already running.
  advance(30);
  EXPECT_TRUE(list->isLoading()) << "the running sync ends it";
  sync_->running = false;
  postOnMain("syncFinished");
  EXPECT_FALSE(list->isLoading());
}

TEST_F(PullDownHeaderTest, ARequestedSyncThatDoesNotStartClosesTheHeaderAfter10Seconds) {
  const auto list = showList();
  pull(*list, 70);
  ASSERT_EQ(sync_->requests, 1);
  // 9.9 seconds is just inside the limit, and the next 0.1 brings the total to 10.
  advance(9.9);
  EXPECT_TRUE(list->isLoading());
  advance(0.1);
  EXPECT_FALSE(list->isLoading());
  EXPECT_EQ(label(*list), "Pull down to sync with Orvane Hub ...");

  // A pull can start again; a sync that does start keeps the header open
  // until it ends.
  pull(*list, 70);
  // The count was not reset, so the second pull makes it 2.
  ASSERT_EQ(sync_->requests, 2);
  // The start of the sync lifts the time limit, which is why 30 seconds later the header is still
  // open.
  postOnMain("syncStart");
  advance(30);
  EXPECT_TRUE(list->isLoading());
  postOnMain("syncFinished");
  EXPECT_FALSE(list->isLoading());
}

TEST_F(PullDownHeaderTest, AppearingWhileAMajorSyncRunsShowsTheHeaderOpen) {
  // Both flags are set before showList(), since the list looks at them as it appears and no pull
  // follows.
  sync_->major = true;
  sync_->running = true;
  const auto list = showList();
  EXPECT_TRUE(list->isLoading());
  EXPECT_TRUE(list->activeAnimation());
  EXPECT_EQ(label(*list), "Syncing with Orvane Hub ...");
  EXPECT_EQ(list->tableView()->contentInset().top, 64 + 50);
  EXPECT_TRUE(list->refreshImageView()->isHidden());
  EXPECT_FALSE(list->syncActiveImageView()->isHidden());
  EXPECT_EQ(sync_->requests, 0);
}

TEST_F(PullDownHeaderTest, EveryIdleAppearanceScrollsBackToTheTop) {
  const auto list = showList();
  list->tableView()->setContentOffset({0, 300});
  // A second list covers the first, and popping it makes the first appear again. With no sync
  // running, that puts the offset of 300 back to -64.
  push(std::make_shared<SyncedList>());
  navigation_->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_EQ(list->tableView()->contentOffset().y, -64);
}

TEST_F(PullDownHeaderTest, AListWithoutTheHeaderBuildsNoneAndIgnoresPullsAndSyncs) {
  // A major sync would open the header on appearance if the list had one, so a closed state here
  // comes from the missing header.
  sync_->major = true;
  const auto list = showList(false);
  EXPECT_FALSE(list->refreshHeaderView());
  EXPECT_FALSE(list->isLoading());
  pull(*list, 100);
  EXPECT_FALSE(list->isLoading());
  EXPECT_EQ(sync_->requests, 0);
  // The end of a sync must also be harmless to a list that has no header views to update.
  postOnMain("syncFinished");
  EXPECT_FALSE(list->activeAnimation());
}

}  // namespace
}  // namespace guidetest
