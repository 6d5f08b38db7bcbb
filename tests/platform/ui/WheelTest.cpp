// The mouse wheel and the drag as the window hands them to the kit: the wheel
// scrolls the table, text or page under the pointer and pinches a view that
// zooms, and never taps; a drag scrolls a web page without following a link.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace uitest {
namespace {

using namespace ui;
namespace t = ui::testing;

// Feeds a table as many rows as it is told and keeps every selection, so a test can see that a
// gesture selected nothing.
class WheelRowsController : public TableViewController {
 public:
  explicit WheelRowsController(int rows) : rows_(rows) {}
  int tableViewNumberOfRowsInSection(TableView&, int) override { return rows_; }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&,
                                                                const IndexPath& ip) override {
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
    cell->textLabel()->setText("Row " + std::to_string(ip.row));
    return cell;
  }
  void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
    selected.push_back(ip);
  }
  std::vector<IndexPath> selected;

 private:
  int rows_;
};

// A screen whose whole view is one content view.
class WheelHostController : public ViewController {
 public:
  explicit WheelHostController(std::shared_ptr<View> content) : content_(std::move(content)) {}
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    // The content view was made before the screen had a view to measure, so it gets its size here.
    content_->setFrame(view()->bounds());
    view()->addSubview(content_);
  }

 private:
  std::shared_ptr<View> content_;
};

// Names the view that the scroll view scales. showZoomable() sets zoomView before the window is
// shown.
struct WheelZoomDelegate : ScrollViewDelegate {
  std::shared_ptr<View> zoomView;
  std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
};

// A page far taller than the window, with a link at its top.
std::string wheelLongPage() {
  std::string html =
      "<html><body style=\"margin:0;font-size:14px\">"
      "<p style=\"margin:0;height:40px\"><a href=\"other.html\" "
      "style=\"display:block;height:40px\">Other page</a></p>";
  // The link's 40 points and 80 lines of 40 make 3240 points. In a view 480 points high that
  // leaves 2760 to scroll.
  for (int i = 0; i < 80; ++i) html += "<p style=\"height:40px;margin:0\">Line</p>";
  return html + "</body></html>";
}

// Notes the URL of each clicked link and refuses the load, so the page under test stays in place
// and other.html need not exist.
struct WheelFollowedLinks : WebViewDelegate {
  std::vector<std::string> asked;
  bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const URLRequest& request,
                                                       WebViewNavigationType type) override {
    if (type == WebViewNavigationType::LinkClicked) asked.push_back(request.url);
    return false;
  }
};

// Each show function builds new content, keeps it in a member for the checks and returns the
// window that shows it. The two delegates are made once and serve every view of their kind within
// a test, so what links_ has noted carries over from one page to the next.
class WheelTest : public UiTest {
 protected:
  std::shared_ptr<Window> showTable(int rows) {
    table_ = std::make_shared<WheelRowsController>(rows);
    return showInWindow(table_);
  }
  std::shared_ptr<Window> showWebPage() {
    web_ = std::make_shared<WebView>();
    // Set before the page is loaded, so that no click can come before the delegate is there.
    web_->setDelegate(links_);
    auto window = showInWindow(std::make_shared<WheelHostController>(web_));
    web_->loadHTMLStringBaseURL(wheelLongPage(), "file:///pages/long.html");
    // The page must be loaded before its height or its link can be used. This is an EXPECT because
    // an ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(t::waitForPage(*web_));
    return window;
  }
  std::shared_ptr<Window> showZoomable() {
    zoomable_ = std::make_shared<ScrollView>();
    zoomDelegate_->zoomView = std::make_shared<View>(Rect(0, 0, 320, 480));
    zoomable_->addSubview(zoomDelegate_->zoomView);
    zoomable_->setContentSize({320, 480});
    zoomable_->setDelegate(zoomDelegate_);
    // The lowest scale is also the one the view starts at, so a wheel turned towards the user has
    // nothing left to shrink.
    zoomable_->setMinimumZoomScale(1);
    zoomable_->setMaximumZoomScale(8);
    return showInWindow(std::make_shared<WheelHostController>(zoomable_));
  }

  std::shared_ptr<WheelRowsController> table_;
  std::shared_ptr<WebView> web_;
  std::shared_ptr<WheelFollowedLinks> links_ = std::make_shared<WheelFollowedLinks>();
  std::shared_ptr<ScrollView> zoomable_;
  std::shared_ptr<WheelZoomDelegate> zoomDelegate_ = std::make_shared<WheelZoomDelegate>();
};

enum class WheelContent { LongTable, ShortTable, WebPage, Zoomable };

// One turn of the wheel over one kind of content, and what must come of it. offsetY is checked for
// tables and pages and zoom for the view that zooms; the other value of a row is not looked at.
struct WheelCase {
  const char* what;
  WheelContent content;
  Point steps;  // y > 0: away from the user
  // What injectWheel() must return. Content that cannot scroll in the asked direction gives false,
  // but a table already at its top, which could scroll the other way, still gives true.
  bool taken;
  double offsetY;  // of a table or page; < 0: the end of the range
  double zoom;     // of the view that zooms
};

TEST_F(WheelTest, TheWheelScrollsWhatIsUnderThePointerOrZoomsAndNeverTaps) {
  const double step = Window::kWheelStepDistance;
  // A negative y moves the content on, so {0, -3} ends at 3 * step. The rows with 1000 steps ask
  // for far more than there is and must stop at the end of the range, which is written as -1
  // because it is known only after layout.
  const WheelCase cases[] = {
      {"a notch towards the user", WheelContent::LongTable, {0, -1}, true, step, 1},
      {"three notches", WheelContent::LongTable, {0, -3}, true, 3 * step, 1},
      {"away from the user at the top", WheelContent::LongTable, {0, 2}, true, 0, 1},
      {"far past the end", WheelContent::LongTable, {0, -1000}, true, -1, 1},
      {"sideways over a table that only scrolls down",
       WheelContent::LongTable,
       {3, 0},
       false,
       0,
       1},
      {"a table that fits", WheelContent::ShortTable, {0, -2}, false, 0, 1},
      {"a long web page", WheelContent::WebPage, {0, -2}, true, 2 * step, 1},
      {"a web page past its end", WheelContent::WebPage, {0, -1000}, true, -1, 1},
      {"a view that zooms, away from the user",
       WheelContent::Zoomable,
       {0, 1},
       true,
       0,
       Window::kWheelStepScale},
      {"a view that zooms, towards the user", WheelContent::Zoomable, {0, -1}, true, 0, 1},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts anew, since the windows of all cases are shown within one test.
    t::resetForTesting();
    std::shared_ptr<Window> window;
    switch (c.content) {
      case WheelContent::LongTable:
        window = showTable(100);
        break;
      case WheelContent::ShortTable:
        window = showTable(3);
        break;
      case WheelContent::WebPage:
        window = showWebPage();
        break;
      case WheelContent::Zoomable:
        window = showZoomable();
        break;
    }
    // Rows and page get their places in layout; the pointer is tested against those places.
    window->layoutIfNeeded();
    // Over the second row of a table, near the top of the page.
    const Point pointer{160, 70};
    EXPECT_EQ(window->injectWheel(pointer, c.steps, 1.0), c.taken);
    // Anything the gestures have put off must run before the checks, or a late tap would go unseen
    // and the test would pass too early.
    window->flushPendingGestures();
    t::pump();
    EXPECT_FALSE(window->isTrackingTouches());
    switch (c.content) {
      case WheelContent::LongTable:
      case WheelContent::ShortTable: {
        TableView& tv = *table_->tableView();
        const double end = tv.maximumContentOffset().y;
        EXPECT_DOUBLE_EQ(tv.contentOffset().y, c.offsetY < 0 ? end : c.offsetY);
        EXPECT_DOUBLE_EQ(tv.contentOffset().x, 0);
        EXPECT_TRUE(table_->selected.empty()) << "the wheel selected a row";
        EXPECT_FALSE(tv.indexPathForSelectedRow().has_value());
        break;
      }
      case WheelContent::WebPage: {
        const double end = web_->contentSize().height - web_->bounds().height;
        // Without a long range the checks below would say little: two steps could already be
        // stopped at the end of a short page.
        ASSERT_GT(end, 1000);
        EXPECT_DOUBLE_EQ(web_->contentOffset().y, c.offsetY < 0 ? end : c.offsetY);
        EXPECT_TRUE(links_->asked.empty()) << "the wheel followed a link";
        break;
      }
      case WheelContent::Zoomable:
        EXPECT_NEAR(zoomable_->zoomScale(), c.zoom, 1e-6);
        break;
    }
  }
}

TEST_F(WheelTest, ADragScrollsAWebPageAndATapStillFollowsALink) {
  auto window = showWebPage();
  window->layoutIfNeeded();
  // Moves one finger in ten equal parts, 0.02 apart: from 20 to 320 it passes 50, 80 and so on.
  // The last move is at 1.2 and the finger lifts at 1.3.
  auto drag = [&](double fromY, double toY) {
    // A failed ASSERT leaves only this lambda; the test itself goes on to its next line.
    ASSERT_TRUE(window->injectTouchesBegan({{160, fromY}}, 1.0));
    for (int i = 1; i <= 10; ++i) {
      window->injectTouchesMoved({{160, fromY + (toY - fromY) * i / 10}}, 1.0 + i * 0.02);
    }
    window->injectTouchesEnded(1.3);
    window->flushPendingGestures();
    t::pump();
  };
  // A drag that starts on the link follows nothing (the page is at its top
  // and stays there).
  drag(20, 320);
  // The link fills the top 40 points, so y = 20 lies on it, and a finger moving down cannot scroll
  // a page that is already at its top.
  EXPECT_TRUE(links_->asked.empty()) << "a drag followed the link";
  EXPECT_DOUBLE_EQ(web_->contentOffset().y, 0);
  // Up by 300 points: the page moves with the finger.
  drag(400, 100);
  // 400 - 100 = 300: the whole way of the finger counts, with nothing lost at the start of the
  // drag and no glide after it.
  EXPECT_DOUBLE_EQ(web_->contentOffset().y, 300);
  EXPECT_DOUBLE_EQ(web_->contentOffset().x, 0) << "the page is as wide as the view";
  // Back down, well past the top: clamped there.
  ASSERT_TRUE(t::pan(*web_, {0, 900}));
  EXPECT_DOUBLE_EQ(web_->contentOffset().y, 0);

  // A tap on the link still follows it.
  ASSERT_TRUE(t::followLink(*web_, "Other page"));
  t::pump();
  // Exactly one: the drags before added nothing and the tap added its own link.
  ASSERT_EQ(links_->asked.size(), 1u);
  EXPECT_TRUE(links_->asked.front().ends_with("/pages/other.html")) << links_->asked.front();
}

}  // namespace
}  // namespace uitest
