// The list screen with a bottom banner: its two states, the table it finds
// in its layout, unloading and editing, and a snapshot.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellUiTestSupport.h"
#include "platform/base/Files.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVTableViewControllerWithBottomCell.h"
#include "shell/ui/ORVUINavigationController.h"

namespace shelluitest {
namespace {

// A list screen without a layout: it makes its table (from `tableTop`
// down) inside its plain root view.
class PlacesScreen : public ORVTableViewControllerWithBottomCell,
                     public ui::TableViewDataSource,
                     public ui::TableViewDelegate {
 public:
  explicit PlacesScreen(double tableTop = 0, std::string nibName = {})
      : ORVTableViewControllerWithBottomCell(std::move(nibName)), tableTop_(tableTop) {}

  // The base does its own loading work first. Without a layout name the screen then makes the
  // table, becomes its data source and delegate, adds it to the root view and hands it to the
  // base, which needs it to fit the table to a banner and to pass on editing.
  void viewDidLoad() override {
    ORVTableViewControllerWithBottomCell::viewDidLoad();
    // A named layout brings its own views, so a second table must not be laid over them.
    if (!nibName().empty()) return;
    const ui::Rect root = view()->bounds();
    // The height is what is left below the top: in a root view 460 points high, a top of 44 gives
    // 416, so the table ends at the root's lower edge.
    auto table = std::make_shared<ui::TableView>(
        ui::Rect(0, tableTop_, root.width, root.height - tableTop_));
    // Width and height are flexible and the margins are not, so the table keeps its distance to
    // the root's edges when the root changes size.
    table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
    // The data source interface is a base class separate from Object, so the pointer has to be
    // cast across at run time.
    table->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(self<Object>()));
    table->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(self<Object>()));
    view()->addSubview(table);
    setTableView(table);
  }

  int tableViewNumberOfRowsInSection(ui::TableView&, int) override {
    return static_cast<int>(places.size());
  }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& table, const ui::IndexPath& ip) override {
    // Rows share one identifier, so a cell that has scrolled away can serve another row; a new one
    // is made only when none is free.
    auto cell = table.dequeueReusableCellWithIdentifier("place");
    if (!cell)
      cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, "place");
    // Both labels are set on each call, because a reused cell still carries the texts of its
    // former row.
    cell->textLabel()->setText(places[ip.row].first);
    cell->detailTextLabel()->setText(places[ip.row].second);
    return cell;
  }

  // The row count and the cell texts both come from this list, so an index below the count is a
  // valid index here.
  std::vector<std::pair<std::string, std::string>> places = {
      {"St. Stephen's Cathedral", "Cathedral, 120 m"},
      {"Hofburg", "Palace, 450 m"},
      {"Albertina", "Museum, 600 m"},
      {"Naschmarkt", "Market, 1.2 km"},
      {"Belvedere", "Palace, 2.1 km"},
      {"Prater", "Park, 3.4 km"},
      {"Schönbrunn Palace", "Palace, 5.8 km"},
      {"Danube Tower", "Tower, 6.9 km"},
      {"Karlskirche", "Church, 1.1 km"},
      {"Museumsquartier", "Museums, 900 m"}};

 private:
  double tableTop_;
};

// The y of 0 is only a start value: showing the banner moves it to the bottom of the root view,
// while x, width and height stay as given here.
std::shared_ptr<ui::View> makeBanner(double x, double width, double height) {
  auto banner = std::make_shared<ui::View>(ui::Rect(x, 0, width, height));
  banner->setBackgroundColor(ui::Color::rgb255(0, 122, 255));
  return banner;
}

class BottomBannerTest : public ShellUiTest {
 protected:
  // The sizes are read after the screen is in its window, so the expected frames are worked out
  // from the size it is really shown at.
  void build(double tableTop) {
    screen = std::make_shared<PlacesScreen>(tableTop);
    window = showInWindow(screen);
    rootHeight = screen->view()->bounds().height;
    width = screen->view()->bounds().width;
  }
  // Compares addresses and adds 0 or 1 for each subview, so a banner added twice would give 2.
  std::size_t countInRoot(const ui::View* v) const {
    std::size_t n = 0;
    for (const auto& sub : screen->view()->subviews()) n += sub.get() == v;
    return n;
  }

  std::shared_ptr<PlacesScreen> screen;
  std::shared_ptr<ui::Window> window;
  double rootHeight = 0;
  double width = 0;
};

TEST_F(BottomBannerTest, BannerStatesKeepTheTableEndingAtTheBannersTop) {
  struct Case {
    const char* name;
    double tableTop;
  };
  // Each case builds its own screen, so no banner or table frame carries over from the case
  // before.
  for (const Case c : {Case{"table at the top", 0}, Case{"table below a 44-point bar", 44}}) {
    SCOPED_TRACE(c.name);
    build(c.tableTop);
    // The same table object is held through all the states below; only its frame may change.
    const auto table = screen->tableView();
    ASSERT_TRUE(table);

    // Hiding without a banner changes nothing.
    const ui::Rect before = table->frame();
    screen->hideBottomBannerViewAnimated(true);
    EXPECT_EQ(table->frame(), before);
    EXPECT_EQ(screen->banner(), nullptr);

    auto first = makeBanner(0, width, 50);
    screen->showBottomBannerViewAnimated(first, true);
    EXPECT_EQ(screen->banner(), first);
    // With a root 460 high the banner's y is 460 - 50 = 410.
    EXPECT_EQ(first->frame(), ui::Rect(0, rootHeight - 50, width, 50));
    EXPECT_EQ(first->autoresizingMask(), ui::kAutoresizingFlexibleTopMargin);
    // For a top of 44 the height is 460 - 50 - 44 = 366, and 44 + 366 = 410 is the banner's y; the
    // table's own top never moves.
    EXPECT_EQ(table->frame(), ui::Rect(0, c.tableTop, width, rootHeight - 50 - c.tableTop));
    EXPECT_EQ(screen->view()->subviews().back(), first) << "the banner lies above the table";

    // A second banner replaces the first; its x and width are its own.
    auto second = makeBanner(10, width - 20, 80);
    screen->showBottomBannerViewAnimated(second, false);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(countInRoot(first.get()), 0u);
    EXPECT_EQ(countInRoot(second.get()), 1u);
    EXPECT_EQ(second->frame(), ui::Rect(10, rootHeight - 80, width - 20, 80));
    // The height is worked out from the full root again: 460 - 80 - 44 = 336. Taking 80 off the
    // already shortened 366 would give 286.
    EXPECT_EQ(table->frame(), ui::Rect(0, c.tableTop, width, rootHeight - 80 - c.tableTop));

    // The same banner again stays shown once, at the same place.
    screen->showBottomBannerViewAnimated(second, false);
    EXPECT_EQ(countInRoot(second.get()), 1u);
    EXPECT_EQ(second->frame(), ui::Rect(10, rootHeight - 80, width - 20, 80));
    // Showing the same banner twice must not shorten the table twice, which would leave 336 - 80 =
    // 256.
    EXPECT_EQ(table->frame(), ui::Rect(0, c.tableTop, width, rootHeight - 80 - c.tableTop));

    screen->hideBottomBannerViewAnimated(false);
    EXPECT_EQ(screen->banner(), nullptr);
    EXPECT_EQ(second->superview(), nullptr);
    // Hiding gives the whole banner height back: 460 - 44 = 416 for the lower table.
    EXPECT_EQ(table->frame(), ui::Rect(0, c.tableTop, width, rootHeight - c.tableTop));
    // Takes this case's screen out of its window before the next build replaces both pointers.
    window->setRootViewController(nullptr);
  }
}

// The flexible top margin takes up the whole change: a root cut from 460 to 360 moves a 50-point
// banner from 410 to 310 and leaves its height alone.
TEST_F(BottomBannerTest, BannerStaysAtTheBottomWhenTheScreenChangesHeight) {
  build(0);
  auto banner = makeBanner(0, width, 50);
  screen->showBottomBannerViewAnimated(banner, false);
  ui::Rect root = screen->view()->frame();
  root.height -= 100;
  screen->view()->setFrame(root);
  EXPECT_EQ(banner->frame().y, root.height - 50);
  EXPECT_EQ(banner->frame().height, 50);
}

TEST_F(BottomBannerTest, TableComesFromTheLayoutOrFromTheScreen) {
  // The layout's single object becomes the screen's root view. The fixture's TearDown unregisters
  // it, so the name does not reach other tests.
  ui::Nib::registerNib("ListWithTableRoot", [](ui::Object*) {
    return std::vector<std::shared_ptr<ui::Object>>{
        std::make_shared<ui::TableView>(ui::Rect(0, 0, 320, 480))};
  });
  ui::Nib::registerNib("ListWithPlainRoot", [](ui::Object*) {
    return std::vector<std::shared_ptr<ui::Object>>{
        std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480))};
  });

  // A layout without a table outlet: the root view is the table.
  auto fromLayout = std::make_shared<ORVTableViewControllerWithBottomCell>("ListWithTableRoot");
  EXPECT_EQ(fromLayout->tableView(), nullptr) << "not before the view loads";
  // Asking for the view is what loads the layout, so the table can be found only from here on.
  const auto root = fromLayout->view();
  EXPECT_EQ(fromLayout->tableView(), root);

  // A root view that is no table is not taken for one.
  auto plain = std::make_shared<ORVTableViewControllerWithBottomCell>("ListWithPlainRoot");
  plain->view();
  EXPECT_EQ(plain->tableView(), nullptr);

  // Without a layout the screen has no table until it sets one.
  auto bare = std::make_shared<ORVTableViewControllerWithBottomCell>();
  bare->view();
  EXPECT_EQ(bare->tableView(), nullptr);
  bare->showBottomBannerViewAnimated(makeBanner(0, 320, 50), false);
  EXPECT_TRUE(bare->banner()) << "a banner without a table is still shown";
}

// Editing is checked first, because the unloading that follows takes the table away.
TEST_F(BottomBannerTest, UnloadingDropsTableAndBannerAndEditingReachesTheTable) {
  build(0);
  screen->showBottomBannerViewAnimated(makeBanner(0, width, 50), false);

  screen->setEditingAnimated(true, true);
  EXPECT_TRUE(screen->tableView()->isEditing());
  EXPECT_TRUE(screen->isEditing());
  screen->setEditingAnimated(false, false);
  EXPECT_FALSE(screen->tableView()->isEditing());

  // The view leaves the window before the memory warning, which then unloads it. The fixture's own
  // pointer keeps the screen alive for the checks.
  window->setRootViewController(nullptr);
  screen->didReceiveMemoryWarning();
  EXPECT_FALSE(screen->isViewLoaded());
  EXPECT_EQ(screen->tableView(), nullptr);
  EXPECT_EQ(screen->banner(), nullptr);
}

TEST_F(BottomBannerTest, SnapshotOfAListWithABanner) {
  auto list = std::make_shared<PlacesScreen>(0);
  list->setTitle("Vienna");
  auto nav = std::make_shared<ORVUINavigationController>(list);
  window = showInWindow(nav);

  // The list is already in the window, so this width is the one it is shown at.
  auto banner = std::make_shared<ui::View>(ui::Rect(0, 0, list->view()->bounds().width, 56));
  banner->setBackgroundColor(ui::Color::rgb255(34, 96, 160));
  // Leaves 12 points free on either side: in a banner 320 wide the label is 296 wide and ends at
  // 308.
  auto text = std::make_shared<ui::Label>(ui::Rect(12, 0, banner->bounds().width - 24, 56));
  text->setText("Get the offline guide to Vienna");
  text->setTextColor(ui::Color::white(1));
  text->setFont(ui::Font::boldSystem(16));
  text->setTextAlignment(ui::TextAlignment::Center);
  banner->addSubview(text);
  list->showBottomBannerViewAnimated(banner, true);
  // The banner was shown with animation, so the UI is pumped before the picture is taken.
  ui::testing::pump();

  const std::string path = outputFile("table_with_bottom_banner.png");
  ASSERT_TRUE(window->writeSnapshot(path));
  EXPECT_TRUE(base::files::exists(path));
  // The last rows end above the banner.
  const auto table = list->tableView();
  // The table's bounds are in its own coordinates; converted to the root view's, their lower edge
  // can be compared with the banner's y.
  EXPECT_EQ(table->convertRectToView(table->bounds(), list->view().get()).maxY(),
            banner->frame().y);
}

}  // namespace
}  // namespace shelluitest
