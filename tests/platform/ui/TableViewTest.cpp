// Table views: rows in sections, geometry, cell reuse, selection through
// touches and the delegate, updates, editing and deletion.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/base/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace uitest {
namespace {

using namespace ui;
namespace t = ui::testing;

// A table controller over a list of sections that records what it is asked.
class ListController : public TableViewController {
 public:
  explicit ListController(std::vector<std::vector<std::string>> sections,
                          TableViewStyle style = TableViewStyle::Plain)
      : TableViewController(style), rows(std::move(sections)) {}

  int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(rows.size()); }
  int tableViewNumberOfRowsInSection(TableView&, int s) override {
    return static_cast<int>(rows[static_cast<std::size_t>(s)].size());
  }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table,
                                                                const IndexPath& ip) override {
    // Cells built from scratch are asked minus reused; the reuse test relies on that difference.
    ++asked;
    // The identifier has to match the one given to the constructor below, or a cell that leaves
    // the view would never be found here again.
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (cell)
      ++reused;
    else
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "row");
    // Set on both paths, because a cell from the queue still carries the text of the row it served
    // before.
    cell->textLabel()->setText(
        rows[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)]);
    // One accessory applies to every row, so a reused cell needs no resetting. A test that changes
    // it after the table is shown has to reload.
    if (accessory) cell->setAccessoryType(*accessory);
    return cell;
  }
  std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int s) override {
    // Without a title the section gets no header, which keeps the row geometry of the simpler
    // tests at plain multiples of 44.
    if (titled) return "Section " + std::to_string(s);
    return std::nullopt;
  }
  std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
    // Other rows return nothing and fall back to the table's standard height of 44.
    if (tallRow && ip == *tallRow) return 100;
    return std::nullopt;
  }
  std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&,
                                                             const IndexPath& ip) override {
    // Recorded before the veto, so a refused tap leaves "willSelect" without a "didSelect". The
    // veto compares the row alone and applies in whichever section it is.
    events.push_back("willSelect " + std::to_string(ip.row));
    if (vetoRow && ip.row == *vetoRow) return std::nullopt;
    return ip;
  }
  void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
    events.push_back("didSelect " + std::to_string(ip.row));
  }
  void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath& ip) override {
    events.push_back("didDeselect " + std::to_string(ip.row));
  }
  void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath& ip) override {
    events.push_back("accessory " + std::to_string(ip.row));
  }
  void tableViewWillDisplayCellForRowAtIndexPath(TableView&, TableViewCell&,
                                                 const IndexPath& ip) override {
    displayed.push_back(ip);
  }
  std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
      TableView&, const IndexPath&) override {
    return "Remove";
  }
  void tableViewWillBeginEditingRowAtIndexPath(TableView&, const IndexPath& ip) override {
    events.push_back("willBeginEditing " + std::to_string(ip.row));
  }
  void tableViewDidEndEditingRowAtIndexPath(TableView&, const IndexPath& ip) override {
    events.push_back("didEndEditing " + std::to_string(ip.row));
  }
  void tableViewCommitEditingStyleForRowAtIndexPath(TableView& table,
                                                    TableViewCellEditingStyle style,
                                                    const IndexPath& ip) override {
    // Deletions are the only edits handled; other styles leave the rows and the events alone.
    if (style != TableViewCellEditingStyle::Delete) return;
    events.push_back("commit " + std::to_string(ip.row));
    // The row leaves the data before the table hears of it. The table compares its own count with
    // the data source's, and the other order would make them disagree and end in a reload.
    auto& section = rows[static_cast<std::size_t>(ip.section)];
    section.erase(section.begin() + ip.row);
    table.deleteRowsAtIndexPathsWithRowAnimation({ip}, TableViewRowAnimation::Fade);
  }

  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> events;
  std::vector<IndexPath> displayed;
  std::optional<IndexPath> tallRow;
  std::optional<int> vetoRow;
  std::optional<TableViewCellAccessoryType> accessory;
  bool titled = false;
  int asked = 0;
  int reused = 0;
};

// Gives "Row 0" to "Row n-1", or an empty list for n = 0. The number in the text is the original
// index, so a test can tell which row a cell shows after rows have moved.
std::vector<std::string> numbered(int n, const std::string& prefix = "Row ") {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

class TableViewTest : public UiTest {
 protected:
  // For tests that need no settings before the table first loads. Those with titles, a tall row or
  // an accessory mostly build the controller by hand and set it up before showInWindow().
  std::shared_ptr<ListController> show(std::vector<std::vector<std::string>> rows,
                                       TableViewStyle style = TableViewStyle::Plain) {
    auto c = std::make_shared<ListController>(std::move(rows), style);
    window = showInWindow(c);
    return c;
  }
  std::shared_ptr<Window> window;
};

TEST_F(TableViewTest, OnlyRowsInViewGetCellsAndLeavingRowsAreReused) {
  auto c = show({numbered(100)});
  auto table = c->tableView();
  EXPECT_EQ(table->numberOfRowsInSection(0), 100);
  EXPECT_EQ(table->contentSize().height, 100 * 44);
  const auto visible = table->indexPathsForVisibleRows();
  ASSERT_EQ(visible.size(), 13u) << "568 points of 44-point rows: 13 rows, the last in part";
  EXPECT_EQ(visible.front(), (IndexPath{0, 0}));
  // The queue is empty at the start, so each of the 13 visible rows got a new cell.
  EXPECT_EQ(c->asked, 13);
  EXPECT_EQ(c->reused, 0);

  // Holding on to the cell allows comparing by identity later, to see whether this very object
  // comes back for another row.
  auto first = table->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(first);
  // 880 points down, exactly the top of row 20, so none of the first 13 rows stays in view.
  table->setContentOffset({0, 44 * 20});
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})) << "row 0 left the view";
  EXPECT_EQ(table->indexPathsForVisibleRows().front(), (IndexPath{0, 20}));
  // The first 13 requests were the ones that built cells; every later request has to be a reuse.
  EXPECT_EQ(c->reused, c->asked - 13) << "every new row took a cell from the queue";
  bool firstCameBack = false;
  for (auto& cell : table->visibleCells()) {
    EXPECT_EQ(cell->reuseIdentifier(), "row");
    firstCameBack = firstCameBack || cell == first;
  }
  EXPECT_TRUE(firstCameBack) << "the cell of row 0 serves another row";
  EXPECT_EQ(first->textLabel()->text().substr(0, 4), "Row ");
  // The delegate heard of a cell about to be displayed exactly as often as a cell was requested.
  EXPECT_EQ(c->displayed.size(), static_cast<std::size_t>(c->asked));
}

TEST_F(TableViewTest, GeometryFollowsHeightsAndSectionTitles) {
  // Built by hand instead of through show(), because the titles and the tall row must be set
  // before the table asks for them.
  auto c = std::make_shared<ListController>(
      std::vector<std::vector<std::string>>{numbered(3), numbered(2)});
  c->titled = true;
  c->tallRow = IndexPath{1, 0};
  window = showInWindow(c);
  auto table = c->tableView();
  // Plain style: titled headers of 22 points.
  EXPECT_EQ(table->rectForHeaderInSection(0), Rect(0, 0, 320, 22));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), Rect(0, 22 + 88, 320, 44));
  // Section 0 ends at 22 + 3 * 44 = 154. The next header takes it to 176, where the tall row
  // starts.
  EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), Rect(0, 22 + 132 + 22, 320, 100));
  // The last term is section 1's rows, 100 + 44, for a total of 320.
  EXPECT_EQ(table->contentSize().height, 22 + 132 + 22 + 144);
  // y is 275, one point above the tall row's lower edge at 276. With the standard height of 44
  // this point would already belong to the next row.
  EXPECT_EQ(table->indexPathForRowAtPoint({10, 22 + 132 + 22 + 99}), (IndexPath{1, 0}));
  EXPECT_FALSE(table->indexPathForRowAtPoint({10, 5})) << "a header is no row";
  auto header = table->headerViewForSection(1);
  ASSERT_TRUE(header);
  EXPECT_TRUE(t::findViewWithText(*header, "Section 1"));
}

TEST_F(TableViewTest, GroupedTablesTreatAnExplicitZeroHeaderAsTheDefault) {
  struct Zero : ListController {
    using ListController::ListController;
    std::optional<double> tableViewHeightForHeaderInSection(TableView&, int s) override {
      // A tiny positive height is taken literally, while 0 means "use the default" in a grouped
      // table. A screen that wants no visible header therefore has to return something like 0.001.
      return s == 0 ? 0.001 : 0.0;
    }
  };
  auto c = std::make_shared<Zero>(std::vector<std::vector<std::string>>{numbered(1), numbered(1)},
                                  TableViewStyle::Grouped);
  window = showInWindow(c);
  auto table = c->tableView();
  EXPECT_NEAR(table->rectForHeaderInSection(0).height, 0.001, 1e-12);
  EXPECT_GT(table->rectForHeaderInSection(1).height, 1) << "0 asks for the default";
}

TEST_F(TableViewTest, ATapSelectsThroughTheDelegateWhichMayRefuse) {
  auto c = show({numbered(5)});
  auto table = c->tableView();
  ASSERT_TRUE(t::selectRow(*table, {0, 1}));
  EXPECT_EQ(c->events, (std::vector<std::string>{"willSelect 1", "didSelect 1"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
  c->events.clear();
  ASSERT_TRUE(t::selectRow(*table, {0, 3}));
  // The delegate is asked about the new row first, and the old row is given up only after it
  // agreed. That order is what lets a refusal leave the selection alone.
  EXPECT_EQ(c->events, (std::vector<std::string>{"willSelect 3", "didDeselect 1", "didSelect 3"}));
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());
  c->events.clear();
  c->vetoRow = 4;
  // The helper returns true because the tap was delivered, even though the delegate refuses the
  // row; it says nothing about a selection.
  ASSERT_TRUE(t::selectRow(*table, {0, 4}));
  EXPECT_EQ(c->events, (std::vector<std::string>{"willSelect 4"}));
  // Row 3 stays selected and gets no "didDeselect".
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 3}));
  // Selection by the program asks nobody.
  c->events.clear();
  table->selectRowAtIndexPathAnimatedScrollPosition(IndexPath{0, 0}, false,
                                                    TableViewScrollPosition::None);
  EXPECT_TRUE(c->events.empty());
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 0}}));
  table->setAllowsSelection(false);
  // The tap still reaches the table, but with selection off the delegate is not even asked.
  ASSERT_TRUE(t::selectRow(*table, {0, 2}));
  EXPECT_TRUE(c->events.empty());
}

TEST_F(TableViewTest, ATapRecognizerOnTheTableBlocksRowsUnlessItLetsTouchesThrough) {
  auto c = show({numbered(5)});
  auto table = c->tableView();
  int hides = 0;
  auto tapper =
      std::make_shared<TapGestureRecognizer>(makeAction("hideKeyboard", [&](Object*) { ++hides; }));
  table->addGestureRecognizer(tapper);
  // By default a recogniser cancels the touches of the view it sits on once it recognises a tap,
  // so the row underneath never sees the end of this one.
  ASSERT_TRUE(t::selectRow(*table, {0, 2}));
  EXPECT_EQ(hides, 1);
  EXPECT_TRUE(c->events.empty()) << "the recogniser took the tap";
  // Now the recogniser and the row both act on the same tap: the counter goes up and the row is
  // selected.
  tapper->setCancelsTouchesInView(false);
  ASSERT_TRUE(t::selectRow(*table, {0, 2}));
  EXPECT_EQ(hides, 2);
  EXPECT_EQ(c->events, (std::vector<std::string>{"willSelect 2", "didSelect 2"}));
}

TEST_F(TableViewTest, UpdatesMoveCellsAndSelectionWithTheirRows) {
  auto c = show({numbered(5), numbered(2, "Other ")});
  auto table = c->tableView();
  AnimationRecorder recorder;
  // Kept to check by identity that the cell moves along with its row instead of being replaced.
  auto row3 = table->cellForRowAtIndexPath({0, 3});
  table->selectRowAtIndexPathAnimatedScrollPosition(IndexPath{0, 3}, false,
                                                    TableViewScrollPosition::None);
  // Delete row 1 and insert two rows at the top, in one update.
  c->rows[0].erase(c->rows[0].begin() + 1);
  c->rows[0].insert(c->rows[0].begin(), {"New A", "New B"});
  // The data is already in its final state here: New A, New B, Row 0, Row 2, Row 3, Row 4. Within
  // the update, the deleted index refers to the rows before it and the inserted indices to the
  // rows after it, so {0, 1} can appear in both lists.
  table->beginUpdates();
  table->deleteRowsAtIndexPathsWithRowAnimation({{0, 1}}, TableViewRowAnimation::Fade);
  table->insertRowsAtIndexPathsWithRowAnimation({{0, 0}, {0, 1}}, TableViewRowAnimation::Top);
  table->endUpdates();
  EXPECT_EQ(table->numberOfRowsInSection(0), 6);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 4}), row3) << "old row 3 is now row 4";
  // The selection went from 3 to 4 with its row: one deletion above it and two insertions.
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 4}));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "New A");
  // The three row changes run as a single animation, because they were grouped between
  // beginUpdates and endUpdates.
  ASSERT_EQ(recorder.named("updates").size(), 1u);

  // Sections: remove the first one.
  c->rows.erase(c->rows.begin());
  table->deleteSectionsWithRowAnimation({0}, TableViewRowAnimation::Fade);
  EXPECT_EQ(table->numberOfSections(), 1);
  // The former section 1 has become section 0.
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "Other 1");
  // The selected row was in the removed section, so the selection goes with it instead of passing
  // to a row that took its index.
  EXPECT_FALSE(table->indexPathForSelectedRow());
  EXPECT_EQ(recorder.named("deleteSectionsWithRowAnimation").front().rowAnimation,
            static_cast<int>(TableViewRowAnimation::Fade));
}

TEST_F(TableViewTest, AnUpdateThatDisagreesWithTheDataSourceReloadsInsteadOfFailing) {
  auto c = show({numbered(5)});
  auto table = c->tableView();
  std::vector<std::string> errors;
  // Collects the error lines logged while capture is in scope, which is the rest of the test.
  base::LogCapture capture([&](base::LogLevel level, const std::string&, const std::string& line) {
    if (level == base::LogLevel::Error) errors.push_back(line);
  });
  // The rows did not change, but a deletion is announced.
  table->deleteRowsAtIndexPathsWithRowAnimation({{0, 2}}, TableViewRowAnimation::Fade);
  // Five rows minus the announced deletion would be four, but the data source still says five. The
  // table logs that once and loads everything anew.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors.front().find("inconsistent table update"), std::string::npos);
  EXPECT_EQ(table->numberOfRowsInSection(0), 5);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->textLabel()->text(), "Row 2");
  // A deletion beyond the end is refused the same way.
  c->rows[0].pop_back();
  // This time the counts agree, 5 - 1 = 4, after the row was taken from the data. Only the index
  // is wrong, as row 9 never existed, so a check of the counts alone would not notice.
  table->deleteRowsAtIndexPathsWithRowAnimation({{0, 9}}, TableViewRowAnimation::Fade);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(table->numberOfRowsInSection(0), 4);
}

TEST_F(TableViewTest, SwipeToDeleteAsksAndCommitsThroughTheDataSource) {
  auto c = show({numbered(4)});
  auto table = c->tableView();
  // Opens the row's delete button but removes nothing yet; the data source commits only when the
  // button is pressed.
  ASSERT_TRUE(table->userSwipedToDeleteRow({0, 1}));
  auto cell = table->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(cell->deleteConfirmationButton());
  EXPECT_EQ(cell->deleteConfirmationButton()->currentTitle(), "Remove");
  // A tap elsewhere closes the delete button without selecting.
  ASSERT_TRUE(t::selectRow(*table, {0, 3}));
  EXPECT_FALSE(cell->showingDeleteConfirmation());
  // No "willSelect 3" here: the tap was used up by closing the button.
  EXPECT_EQ(c->events, (std::vector<std::string>{"willBeginEditing 1", "didEndEditing 1"}));

  c->events.clear();
  // The helper goes through the swipe and the button. The commit falls between the begin and end
  // calls, so the row is already gone when "didEndEditing" arrives.
  ASSERT_TRUE(t::deleteRow(*table, {0, 1}));
  EXPECT_EQ(c->events,
            (std::vector<std::string>{"willBeginEditing 1", "commit 1", "didEndEditing 1"}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 3);
  // "Row 2" moved up into the place of the deleted "Row 1".
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "Row 2");

  // While editing, the editing control shows the delete button.
  c->events.clear();
  c->setEditingAnimated(true, false);
  EXPECT_TRUE(table->isEditing());
  ASSERT_TRUE(table->cellForRowAtIndexPath({0, 0})->editingControl());
  ASSERT_TRUE(t::deleteRow(*table, {0, 0}));
  // In editing mode the row sends no begin and end calls of its own, which frame only a swipe.
  EXPECT_EQ(c->events, (std::vector<std::string>{"commit 0"}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 2);
}

TEST_F(TableViewTest, DetailButtonAndScrollingToARow) {
  auto c = std::make_shared<ListController>(std::vector<std::vector<std::string>>{numbered(40)});
  // Set before the window is shown, so the cells get the detail button when they are first made.
  c->accessory = TableViewCellAccessoryType::DetailDisclosureButton;
  window = showInWindow(c);
  auto table = c->tableView();
  // Row 30 starts at 30 * 44 = 1320, far below the 568 visible points, so the helper has to scroll
  // before it can tap.
  ASSERT_TRUE(t::tapAccessoryButton(*table, {0, 30}));
  EXPECT_EQ(c->events, (std::vector<std::string>{"accessory 30"}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 30})) << "scrolled into view";
  table->scrollToRowAtIndexPathAtScrollPositionAnimated({0, 10}, TableViewScrollPosition::Top,
                                                        false);
  // Row 10 starts at 10 * 44 = 440, which fits within the scrolling range.
  EXPECT_EQ(table->contentOffset().y, 440);
  table->scrollToRowAtIndexPathAtScrollPositionAnimated({0, 39}, TableViewScrollPosition::Top,
                                                        false);
  // Row 39 starts at 1716, but 1760 points of content in a view of 568 end at offset 1192. The row
  // therefore comes into view without reaching the top.
  EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y) << "kept within the content";
}

// Rows whose content is opaque (the place rows paint their own white
// background) still show the line under them across the row from the
// table's inset, not only under the accessory; a table without separators
// shows none.
TEST_F(TableViewTest, TheSeparatorRunsTheRowsWidthFromTheInsetAboveAnOpaqueContent) {
  auto c = show({numbered(3)});
  c->accessory = TableViewCellAccessoryType::DisclosureIndicator;
  auto table = c->tableView();
  // show() had already loaded the cells without an accessory, so they are asked for again.
  table->reloadData();
  t::pump();
  for (const auto& cell : table->visibleCells()) {
    // Painted after the reload, on the cells that are really on screen; an opaque white content
    // view would hide a line drawn beneath it.
    cell->contentView()->setBackgroundColor(Color::white(1));
  }
  t::pump();
  const auto cell = table->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(cell);
  // In window coordinates, since the snapshot is taken of the window and not of the table.
  const Rect row = cell->convertRectToView(cell->bounds(), window.get());
  const gfx::Rgba8 separator{200, 199, 204, 255};
  // Turns points into pixels, with yBelowRow counted upwards from the row's lower edge. The - 1 is
  // there because maxY is already the first pixel of the next row: at scale 2 and a lower edge at
  // 44, a value of 0 reads pixel row 87 and a value of 1 reads row 85.
  const auto lineAt = [&](const Image& shot, double x, double yBelowRow) {
    const double scale = shot.scale();
    return shot.pixel(static_cast<int>(std::lround(x * scale)),
                      static_cast<int>(std::lround(row.maxY() * scale)) - 1 -
                          static_cast<int>(std::lround(yBelowRow * scale)));
  };
  const Image shot = window->snapshot();
  // Just right of the inset, in the middle, and 60 points short of the right edge, so a line that
  // showed only beneath the accessory would fail.
  for (const double x : {row.x + 20, row.midX(), row.maxX() - 60}) {
    EXPECT_EQ(lineAt(shot, x, 0), separator) << "at x " << x;
  }
  // With the check at 20 above, this places the start of the line between 5 and 20 points from the
  // row's left edge.
  EXPECT_NE(lineAt(shot, row.x + 5, 0), separator) << "left of the inset";
  EXPECT_NE(lineAt(shot, row.midX(), 1), separator) << "the line is one pixel high";

  table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
  // The change has to be laid out and drawn first, and the check then takes a new snapshot because
  // shot still shows the old state.
  t::pump();
  EXPECT_NE(lineAt(window->snapshot(), row.midX(), 0), separator) << "no separators";
}

}  // namespace
}  // namespace uitest
