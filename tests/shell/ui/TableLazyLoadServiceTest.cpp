/*
 * Checks when the lazy-loading service answers a row with a stored picture, when with a default
 * one, and when it also starts a download. The service reaches its downloads through a factory set
 * for the whole class, which the fixture replaces with a fake. The fake writes an entry to a
 * shared log for each download made, and the download later marks that entry as started or
 * cancelled. Tests ask the service for a picture, run the pending work where needed, and then read
 * the returned image, the log and the service's map of downloads in progress.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellUiTestSupport.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVTableLazyLoadService.h"

namespace {

using shelluitest::ShellUiTest;

// The two answers are independent of each other, so a user can have a stored picture and still
// need a download.
class FakeUser : public ORVLazyLoadUser {
 public:
  FakeUser(bool needsDownload, ui::Image stored) : needs_(needsDownload), stored_(stored) {}
  bool needUserImageDownload() const override { return needs_; }
  ui::Image userImage() const override { return stored_; }

 private:
  bool needs_;
  ui::Image stored_;
};

// Whether there is a picture follows from the stored image itself, so a null image means "none"
// and the two answers cannot contradict each other.
class FakeNotification : public ORVLazyLoadNotification {
 public:
  FakeNotification(int type, std::optional<std::string> url, ui::Image stored)
      : type_(type), url_(std::move(url)), stored_(stored) {}
  int type() const override { return type_; }
  std::optional<std::string> pictureURL() const override { return url_; }
  bool hasPicture() const override { return !stored_.isNull(); }
  ui::Image image() const override { return stored_; }

 private:
  int type_;
  std::optional<std::string> url_;
  ui::Image stored_;
};

// Records every download made and started, and what happened to it.
struct DownloadLog {
  struct Entry {
    std::string kind;  // "user" or "notification"
    ui::IndexPath indexPath;
    // Stays at -1 for notification downloads, whose factory method has no size parameter.
    int pictureSize = -1;
    bool started = false;
    bool cancelled = false;
  };
  std::vector<Entry> entries;
};

// Refers to its log entry by index, not by pointer or reference, because adding entries can move
// the vector's contents. The index is valid only until the log is cleared.
class FakeDownload : public ORVLazyImageDownload {
 public:
  FakeDownload(DownloadLog& log, std::size_t entry) : log_(log), entry_(entry) {}
  ui::IndexPath indexPathInTableView() const override { return log_.entries[entry_].indexPath; }
  void start() override { log_.entries[entry_].started = true; }
  void cancelDownload() override { log_.entries[entry_].cancelled = true; }

 private:
  DownloadLog& log_;
  std::size_t entry_;
};

class FakeFactory : public ORVLazyImageDownloadFactory {
 public:
  explicit FakeFactory(DownloadLog& log) : log_(log) {}
  std::shared_ptr<ORVLazyImageDownload> makeUserImageDownload(
      std::shared_ptr<ORVLazyLoadUser>, const ui::IndexPath& indexPath,
      std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, int pictureSize) override {
    // The delegate arrives as a weak pointer, so this fails if the service passes none or if the
    // screen is already gone.
    EXPECT_FALSE(delegate.expired()) << "the screen is handed to the download";
    log_.entries.push_back({"user", indexPath, pictureSize});
    // The entry has just been appended, so its index is the size less one: the first download gets
    // 0.
    return std::make_shared<FakeDownload>(log_, log_.entries.size() - 1);
  }
  std::shared_ptr<ORVLazyImageDownload> makeNotificationImageDownload(
      std::shared_ptr<ORVLazyLoadNotification>, const ui::IndexPath& indexPath,
      std::weak_ptr<ORVLazyImageDownloadDelegate> delegate) override {
    EXPECT_FALSE(delegate.expired());
    log_.entries.push_back({"notification", indexPath});
    return std::make_shared<FakeDownload>(log_, log_.entries.size() - 1);
  }

 private:
  DownloadLog& log_;
};

// The picture widths serve as marks: 25 for the default avatar, 26 for the default notification
// picture and 30 for a stored one. The tests can thus tell from a returned image where it came
// from.
class TableLazyLoadServiceTest : public ShellUiTest {
 protected:
  void SetUp() override {
    // The base class has to go first, since it prepares the package that the two pictures are
    // written to.
    ShellUiTest::SetUp();
    writeImage("avatar_255.png", {25, 25}, ui::Color::rgb(0, 0, 1));
    writeImage("notification_list.png", {26, 26}, ui::Color::rgb(1, 0, 0));
    ORVTableLazyLoadService::setDownloadFactory(std::make_shared<FakeFactory>(log_));
    table_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, 320, 400));
    // The content is five times as high as the table, which leaves room to scroll.
    table_->setContentSize({320, 2000});
  }
  void TearDown() override {
    // The factory is static and refers to this fixture's log, so it must be taken out before the
    // fixture is destroyed; otherwise the next test could write to a log that no longer exists.
    ORVTableLazyLoadService::setDownloadFactory(nullptr);
    ShellUiTest::TearDown();
  }

  static bool isDefaultAvatar(const ui::Image& image) { return image.width() == 25; }
  static bool isDefaultNotification(const ui::Image& image) { return image.width() == 26; }
  std::size_t started() const {
    std::size_t n = 0;
    for (const auto& e : log_.entries) n += e.started ? 1 : 0;
    return n;
  }

  DownloadLog log_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<ORVLazyImageDownloadDelegate> screen_ =
      std::make_shared<ORVLazyImageDownloadDelegate>();
  const ui::Image stored_ = ui::imageWithColor(ui::Color::rgb(0, 1, 0), {30, 30}, 1);
};

TEST_F(TableLazyLoadServiceTest, UserPictures) {
  struct Case {
    const char* what;
    const char* service;  // "table", "without scrolling", "no table"
    bool dragging;
    bool needsDownload;
    // Kept apart from the download flag because the two can differ: during a drag the row shows
    // the default picture although no download begins.
    bool expectDefault;
    bool expectDownload;
  } const cases[] = {
      {"a current stored picture", "table", false, false, false, false},
      {"at rest", "table", false, true, true, true},
      {"while dragged", "table", true, true, true, false},
      {"while dragged, without scrolling checks", "without scrolling", true, true, true, true},
      {"without a table", "no table", true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Entries start from zero for every case. This is possible because each service is local to
    // one pass of the loop, so no download of an earlier case is used again.
    log_.entries.clear();
    std::shared_ptr<ORVTableLazyLoadService> service;
    // The conversion to std::string makes this a comparison of characters; two plain pointers
    // would be compared by address.
    if (std::string(c.service) == "table") {
      service = ORVTableLazyLoadService::initService(table_, screen_);
    } else if (std::string(c.service) == "without scrolling") {
      service = ORVTableLazyLoadService::initServiceWithoutScrolling(table_, screen_);
    } else {
      service = ORVTableLazyLoadService::initWithDelegate(screen_);
    }
    if (c.dragging) {
      ASSERT_TRUE(table_->beginDragging());
    }
    const auto user = std::make_shared<FakeUser>(c.needsDownload, stored_);
    const ui::Image image = service->userImageIndexPath(user, ui::IndexPath::forRow(3, 0));
    // The drag ends before the pending work runs, and yet no download is expected for the table
    // service. What counts is therefore the state at the time of the request, not that of a later
    // pass.
    if (c.dragging) table_->endDragging(false);
    ui::testing::pump();
    EXPECT_EQ(isDefaultAvatar(image), c.expectDefault);
    if (!c.expectDefault) {
      EXPECT_TRUE(image.samePixels(stored_));
    }
    // Stops the test on a wrong count, so that entries[0] is read only when it exists.
    ASSERT_EQ(log_.entries.size(), c.expectDownload ? 1u : 0u);
    if (c.expectDownload) {
      EXPECT_EQ(log_.entries[0].kind, "user");
      EXPECT_TRUE(log_.entries[0].started);
      EXPECT_EQ(log_.entries[0].pictureSize, ORVLazyImageDownloadFactory::kSmallPicture);
      EXPECT_EQ(service->imageDownloadsInProgress().count(ui::IndexPath::forRow(3, 0)), 1u);
    }
  }
}

TEST_F(TableLazyLoadServiceTest, OneDownloadPerRowUntilTheScreenRemovesIt) {
  auto service = ORVTableLazyLoadService::initService(table_, screen_);
  const auto user = std::make_shared<FakeUser>(true, ui::Image());
  const auto row = ui::IndexPath::forRow(1, 0);
  service->userImageIndexPath(user, row);
  ui::testing::pump();
  // The row is asked for again in both ways, through the picture request and by starting the
  // download directly. Neither may start a second one while the first is in the map.
  service->userImageIndexPath(user, row);
  service->startIconDownloadForIndexPath(user, row);
  ui::testing::pump();
  EXPECT_EQ(started(), 1u) << "the recorded download is the row's";

  service->userImageIndexPath(user, ui::IndexPath::forRow(2, 0));
  ui::testing::pump();
  EXPECT_EQ(started(), 2u) << "another row gets its own";

  // Done: the screen removes the entry, and the row may start again.
  service->imageDownloadsInProgress().erase(row);
  service->userImageIndexPath(user, row);
  ui::testing::pump();
  EXPECT_EQ(started(), 3u);
}

TEST_F(TableLazyLoadServiceTest, AMemoryWarningCancelsAndForgetsTheDownloads) {
  auto service = ORVTableLazyLoadService::initService(table_, screen_);
  const auto user = std::make_shared<FakeUser>(true, ui::Image());
  // Type 7 with a URL and no stored picture is the combination for which a notification starts a
  // download, so both kinds are in progress when the warning comes.
  const auto promotion = std::make_shared<FakeNotification>(7, "http://hub/p.png", ui::Image());
  service->userImageIndexPath(user, ui::IndexPath::forRow(0, 0));
  service->notificationImageIndexPath(promotion, ui::IndexPath::forRow(1, 0));
  ui::testing::pump();
  ASSERT_EQ(service->imageDownloadsInProgress().size(), 2u);

  service->didReceiveMemoryWarning();
  EXPECT_TRUE(service->imageDownloadsInProgress().empty());
  // Checked before the rows are asked for again, because the downloads made then are not
  // cancelled.
  for (const auto& e : log_.entries) EXPECT_TRUE(e.cancelled) << e.kind;

  // Asked again, the rows start anew.
  service->userImageIndexPath(user, ui::IndexPath::forRow(0, 0));
  service->notificationImageIndexPath(promotion, ui::IndexPath::forRow(1, 0));
  ui::testing::pump();
  // The log is not cleared in this test, so the two downloads from before the warning count as
  // well: two and two make four.
  EXPECT_EQ(started(), 4u);
}

TEST_F(TableLazyLoadServiceTest, NotificationPictures) {
  struct Case {
    const char* what;
    int type;
    std::optional<std::string> url;
    bool stored;
    bool dragging;
    // True when the notification's own stored picture is expected, false for the default one. In
    // the last case a picture and a URL are both present and neither is used, so the type is
    // decisive.
    bool expectOwn;
    bool expectDownload;
  } const cases[] = {
      {"a promotion with its picture stored", 7, "http://hub/p.png", true, false, true, false},
      {"a promotion at rest", 7, "http://hub/p.png", false, false, false, true},
      {"a promotion while dragged", 7, "http://hub/p.png", false, true, false, false},
      {"a promotion without a picture URL", 7, std::nullopt, false, false, false, false},
      {"another type", 3, "http://hub/p.png", true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_.entries.clear();
    // Scrolling checks apply to notification pictures even so.
    auto service = ORVTableLazyLoadService::initServiceWithoutScrolling(table_, screen_);
    const auto notification =
        std::make_shared<FakeNotification>(c.type, c.url, c.stored ? stored_ : ui::Image());
    if (c.dragging) {
      ASSERT_TRUE(table_->beginDragging());
    }
    const ui::Image image =
        service->notificationImageIndexPath(notification, ui::IndexPath::forRow(5, 1));
    // Started at once, not on a later pass.
    EXPECT_EQ(log_.entries.size(), c.expectDownload ? 1u : 0u);
    // Comes after the count above, so the download is judged while the drag is still going on.
    if (c.dragging) table_->endDragging(false);
    EXPECT_EQ(!isDefaultNotification(image), c.expectOwn);
    if (c.expectDownload) {
      EXPECT_EQ(log_.entries[0].kind, "notification");
      EXPECT_TRUE(log_.entries[0].started);
      // Row 5 in section 1 has two different numbers, neither of them zero, so a swapped or
      // dropped section would be noticed.
      EXPECT_EQ(log_.entries[0].indexPath, ui::IndexPath::forRow(5, 1));
    }
  }
}

}  // namespace
