/*
 * Drives the search bar and the result table inside a window of the view kit, with taps, scrolling
 * and typed text simulated. A small screen stacks the two as on a phone, and tests fill the table
 * with rows made from places and guide nodes. A fake node hands out its hits page by page and
 * notes which pages the table asks for, while a recording delegate turns the table's callbacks
 * into strings. The last test writes pictures of both views.
 */
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "ShellUiTestSupport.h"
#include "guide/ORVGuideStructure.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ui/ORVSearchBar.h"
#include "places/ui/ORVSearchTableController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "support/PackageResources.h"
#include "support/TempDir.h"

namespace {

// The view kit's screens with the package's images.
class SearchViewsTest : public shelluitest::ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    // Links the images only if the directory has none yet, so an existing link or folder is not
    // made a second time.
    if (!std::filesystem::exists(resourcesDir() + "/images")) {
      orvtest::linkPackageImages(resourcesDir());
    }
    // Images cached by an earlier test in this process are dropped, so each test loads them from
    // the current resources directory.
    ui::clearImageCache();
  }
};

std::shared_ptr<ORVMapObject> place(const std::string& name, const std::string& district = {}) {
  auto p = std::make_shared<ORVMapObject>(name, std::nullopt, 41.14, -8.61);
  // Without a district the location description stays unset rather than becoming an empty text.
  if (!district.empty()) p->setLocationDescription(district);
  return p;
}

// A guide node whose query has `total` hits, 100 a page; the first page is
// loaded when it is made.
class PagedNode : public ORVGuideStructure {
 public:
  PagedNode(std::string name, std::int64_t total) : total_(total) {
    setName(std::move(name));
    // Calls load directly and not loadMapObjectsAtPage, so the first page is missing from
    // pagesAsked, which then holds only what the table itself requested.
    load(0);
  }
  std::shared_ptr<ORVMapObjectFactoryReturnObject> mapObjectFactoryObj() override {
    return result_;
  }
  void loadMapObjectsAtPage(std::int64_t page) override {
    pagesAsked.push_back(page);
    load(page);
  }
  std::vector<std::int64_t> pagesAsked;

 private:
  // Appends one page to the shared result, so earlier hits stay in place. With 150 hits, page 1
  // starts at 100 and ends at min(150, 200) = 150, adding "Café 101" to "Café 150"; a page past
  // the end adds nothing.
  void load(std::int64_t page) {
    const std::int64_t first = page * ORVMapObjectFactoryReturnObject::kHitsPerPage;
    const std::int64_t end =
        std::min(total_, first + ORVMapObjectFactoryReturnObject::kHitsPerPage);
    for (std::int64_t i = first; i < end; ++i) {
      result_->mapObjects().push_back(place("Café " + std::to_string(i + 1)));
    }
    // Reports the page just loaded and the total of all hits, not the number loaded so far, so
    // that the result can tell whether more pages remain.
    result_->setPagingFromQueryPageTotalHits(nullptr, page, static_cast<std::uint64_t>(total_));
  }
  std::int64_t total_;
  std::shared_ptr<ORVMapObjectFactoryReturnObject> result_ =
      std::make_shared<ORVMapObjectFactoryReturnObject>();
};

// Writes every callback into one list, so a test can check the order across different callbacks
// and also that no extra one came.
class RecordingTableDelegate : public ORVSearchTableControllerDelegate {
 public:
  void didSelectObject(const std::shared_ptr<ORVGenericMapObject>& object) override {
    calls.push_back("object " + object->name().value_or("?"));
  }
  void sortOrderSegmentedControllChanged(ui::SegmentedControl*) override {
    calls.push_back("sort");
  }
  void didSelectPOICategory(const std::shared_ptr<ORVGuideStructure>& category) override {
    calls.push_back("category " + category->name());
  }
  void reloadSearchTableView() override { calls.push_back("reload"); }
  std::vector<std::string> calls;
};

// A screen holding a search bar above the result table, as the map screen
// lays them out on a phone.
class SearchScreen : public ui::ViewController {
 public:
  void viewDidLoad() override {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(1));
    const double width = view()->bounds().width;
    // The bar covers y from 20 to 64 and the table starts right at 64, taking the remaining
    // height.
    bar->setFrame(ui::Rect(0, 20, width, 44));
    bar->setPlaceholder("Search places");
    view()->addSubview(bar);
    table->view()->setFrame(ui::Rect(0, 64, width, view()->bounds().height - 64));
    addChildViewController(table);
    view()->addSubview(table->view());
  }
  // Bar and table exist as soon as the screen does, so a test can set the table's delegate before
  // the window loads the view.
  std::shared_ptr<ORVSearchBar> bar = std::make_shared<ORVSearchBar>();
  std::shared_ptr<ORVSearchTableController> table = std::make_shared<ORVSearchTableController>();
};

std::vector<ORVTableRow> rowsOf(const std::vector<std::shared_ptr<ORVMapObject>>& places) {
  std::vector<ORVTableRow> rows;
  // The cast to the generic type makes a place row; a guide node is passed as its own type and
  // becomes a category row.
  for (const auto& p : places) rows.emplace_back(std::shared_ptr<ORVGenericMapObject>(p));
  return rows;
}

TEST_F(SearchViewsTest, TheSearchBarTypesWithoutCorrectionsAndShowsOneSpinner) {
  auto shared = std::make_shared<ORVSearchBar>();
  ORVSearchBar& bar = *shared;
  EXPECT_EQ(bar.autocorrectionType(), ui::TextAutocorrectionType::No);
  EXPECT_EQ(bar.autocapitalizationType(), ui::TextAutocapitalizationType::None);

  const auto spinners = [&bar] {
    return ui::testing::findViews<ui::ActivityIndicatorView>(bar).size();
  };
  bar.setActivityIndicatorVisible(true);
  bar.setActivityIndicatorVisible(true);
  EXPECT_TRUE(bar.getActivityIndicatorVisible());
  EXPECT_EQ(spinners(), 1u) << "showing twice leaves one spinner";
  ASSERT_TRUE(bar.activityIndicatorBackground());
  EXPECT_EQ(bar.activityIndicatorBackground()->superview(), &bar);
  ASSERT_TRUE(bar.activityIndicator());
  EXPECT_TRUE(bar.activityIndicator()->isAnimating());
  EXPECT_EQ(bar.activityIndicatorBackground()->frame(), ui::Rect(12, 12, 20, 20));
  // The spinner is only decoration, so it must not take touches meant for the bar.
  EXPECT_FALSE(bar.activityIndicatorBackground()->isUserInteractionEnabled());

  bar.setActivityIndicatorVisible(false);
  // Hiding an already hidden spinner must do no harm, and afterwards the accessor returns null.
  bar.setActivityIndicatorVisible(false);
  EXPECT_EQ(spinners(), 0u);
  EXPECT_FALSE(bar.activityIndicator());

  // Switched while the spinner is hidden; the next showing then uses x = 5 instead of 12, with y
  // unchanged.
  bar.setFixIOS8iPadPOISearchIndicator(true);
  bar.setActivityIndicatorVisible(true);
  EXPECT_EQ(bar.activityIndicatorBackground()->frame().origin(), ui::Point(5, 12));
}

TEST_F(SearchViewsTest, ATappedCategoryGoesOnlyToTheCategoryCallback) {
  auto screen = std::make_shared<SearchScreen>();
  auto delegate = std::make_shared<RecordingTableDelegate>();
  screen->table->setDelegate(delegate);
  auto window = showInWindow(screen);
  std::vector<ORVTableRow> rows = rowsOf({place("Palácio da Bolsa"), place("Rua da Bolsa")});
  // Comes after the two places, so the category has row index 2 and is the first row tapped below.
  rows.emplace_back(std::make_shared<PagedNode>("Cafés", 3));
  screen->table->setOrvTableDataSet(rows);
  screen->table->tableView()->reloadData();
  ui::testing::pump();

  ASSERT_TRUE(ui::testing::selectRow(*screen->table->tableView(), ui::IndexPath::forRow(2, 0)));
  ASSERT_TRUE(ui::testing::selectRow(*screen->table->tableView(), ui::IndexPath::forRow(0, 0)));
  // Comparing the full list proves that the category tap did not reach the object callback as
  // well.
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"category Cafés", "object Palácio da Bolsa"}));
}

TEST_F(SearchViewsTest, AFurtherPageLoadsOnceWhenOneOfTheLast25RowsShows) {
  auto screen = std::make_shared<SearchScreen>();
  auto delegate = std::make_shared<RecordingTableDelegate>();
  screen->table->setDelegate(delegate);
  auto window = showInWindow(screen);
  auto& table = *screen->table;

  // Calls the table's display hook directly with a blank cell, which stands for a row coming into
  // sight without any scrolling.
  const auto display = [&table](int row) {
    ui::TableViewCell cell;
    table.tableViewWillDisplayCellForRowAtIndexPath(*table.tableView(), cell,
                                                    ui::IndexPath::forRow(row, 0));
  };

  // 24 rows never page.
  auto small = std::make_shared<PagedNode>("Small", 24);
  table.setGuideStructure(small);
  table.setOrvTableDataSet(rowsOf(small->mapObjectFactoryObj()->mapObjects()));
  // With only 24 rows each one is near the end, so position alone must not make the table ask for
  // a page.
  for (int row = 0; row < 24; ++row) display(row);
  EXPECT_TRUE(small->pagesAsked.empty());

  // 150 hits: the first 100 shown, then rows scrolled into sight.
  auto node = std::make_shared<PagedNode>("Cafés", 150);
  table.setGuideStructure(node);
  table.setOrvTableDataSet(rowsOf(node->mapObjectFactoryObj()->mapObjects()));
  table.tableView()->reloadData();
  display(75);
  EXPECT_TRUE(node->pagesAsked.empty()) << "row 75 is not among the last 25";
  // A real scroll to the bottom shows several of the last rows in one go. Each could ask for page
  // 1, but only one request may reach the node.
  table.tableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(
      ui::IndexPath::forRow(99, 0), ui::TableViewScrollPosition::Bottom, false);
  ui::testing::pump();
  EXPECT_EQ(node->pagesAsked, std::vector<std::int64_t>{1});
  EXPECT_EQ(table.lastPageLoaded(), 1);
  // The table's own rows must have grown from 100 to 150, not just the node's result, and the
  // delegate is told to reload once.
  EXPECT_EQ(table.orvTableDataSet().size(), 150u);
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"reload"});
  EXPECT_FALSE(table.loadingInProgress());

  // Both pages are in: no row loads again.
  table.tableView()->reloadData();
  table.tableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(
      ui::IndexPath::forRow(149, 0), ui::TableViewScrollPosition::Bottom, false);
  ui::testing::pump();
  // Shows the last row once more by hand; with all 150 hits loaded, even that row must not request
  // page 2.
  display(149);
  EXPECT_EQ(node->pagesAsked, std::vector<std::int64_t>{1});
}

TEST_F(SearchViewsTest, SnapshotsOfTheSearchBarWithItsSpinnerAndTheResultRows) {
  auto screen = std::make_shared<SearchScreen>();
  auto window = showInWindow(screen);
  ui::testing::typeText(*screen->bar, "Bolsa");
  screen->bar->setActivityIndicatorVisible(true);
  // Pumps before the picture is taken, so pending layout and drawing are done. The check covers
  // only that the file could be written; the picture is not compared with another.
  ui::testing::pump();
  EXPECT_TRUE(
      window->writeSnapshot(orvtest::outputDirectory("places_ui") + "/search_bar_spinner.png"));

  screen->bar->setActivityIndicatorVisible(false);
  auto bolsa = place("Palácio da Bolsa", "São Nicolau");
  std::vector<ORVTableRow> rows =
      rowsOf({bolsa, place("Cafetaria da Bolsa", "Vitória"), place("Rua da Bolsa", "São Nicolau"),
              place("Hotel da Bolsa", "São Nicolau")});
  // Puts a category below the four places, so both kinds of row appear in the same picture.
  rows.emplace_back(std::make_shared<PagedNode>("Cafés", 3));
  screen->table->setOrvTableDataSet(rows);
  screen->table->tableView()->reloadData();
  ui::testing::pump();
  EXPECT_TRUE(window->writeSnapshot(orvtest::outputDirectory("places_ui") + "/search_results.png"));
}

}  // namespace
