// The in-map search of the map screen's base on phone and tablet, with the
// search thread over fake place engines on a virtual clock: what reaches
// the thread, the phone's four states, the tablet's kept or reset term, the
// results with the show-on-map button and the bottom inset, and the choice
// of a place with its event.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MapScreenTestSupport.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVViewControllerWithSearchBar.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVSearchThread.h"
#include "places/SearchThreadFakes.h"
#include "places/ui/ORVSearchTableController.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"

namespace mapscreentest {
namespace {

using placestest::FakePlace;

// The map screen as far as the search needs it: it records the places it
// was asked to show.
class SearchScreen : public ORVViewControllerWithSearchBar {
 public:
  std::vector<std::shared_ptr<ORVGenericMapObject>> shown;
  void showMapObjectOnMap(const std::shared_ptr<ORVGenericMapObject>& place) override {
    shown.push_back(place);
  }
};

std::shared_ptr<ORVMapObject> place(const std::string& name, std::int64_t id) {
  auto p = FakePlace::make(name);
  p->setUniqueId(id);
  return p;
}

class InMapSearchTest : public MapSearchTest {
 protected:
  void TearDown() override {
    screen_.reset();
    MapSearchTest::TearDown();
  }

  void show() {
    screen_ = ORVViewControllerWithSearchBar::create<SearchScreen>();
    screen_->setUsageRecordSinkForTesting(
        [this](std::shared_ptr<ORVDataCollectionMapObject> record) { records_.push_back(record); });
    present(screen_);
  }

  // Searches for two places and checks that no result row carries the
  // detail button (the (i) at the row's end): a tapped row shows its place
  // on the map, and nothing else would answer that button.
  void expectResultRowsWithoutDetailButton(const std::string& picture) {
    engines_.search->answer("ribeira", {place("Cais da Ribeira", 1), place("Praça da Ribeira", 2)});
    ASSERT_TRUE(ui::testing::typeText(displayBar(), "Ribeira"));
    settle();
    ASSERT_EQ(screen_->searchTableController()->orvTableDataSet().size(), 2u);
    EXPECT_TRUE(screen_->searchTableController()->doNotShowAccessoryDetailDisclosureButton());
    const auto cells = resultTable().visibleCells();
    ASSERT_EQ(cells.size(), 2u);
    for (const auto& cell : cells) {
      SCOPED_TRACE(cell->accessibilityLabel());
      EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::None);
      EXPECT_FALSE(cell->accessoryButton() && ui::testing::isOnScreen(*cell->accessoryButton()));
    }
    snapshot(*window_, picture);
  }

  bool barSpinnerShows() {
    return !ui::testing::findViews<ui::ActivityIndicatorView>(displayBar()).empty();
  }

  // The search answered with nothing, and the result list says so.
  void expectNoResults(const std::string& picture) {
    EXPECT_TRUE(screen_->searchTableController()->orvTableDataSet().empty());
    window_->layoutIfNeeded();
    auto label = screen_->mySearchController()->noResultsLabel();
    ASSERT_TRUE(label) << "an empty list without a word";
    EXPECT_EQ(label->text(), "No Results");
    EXPECT_TRUE(ui::testing::isOnScreen(*label));
    snapshot(*window_, picture);
  }

  std::shared_ptr<SearchScreen> screen_;
  std::vector<std::shared_ptr<ORVDataCollectionMapObject>> records_;
};

TEST_F(InMapSearchTest, OneLetterAndASpaceSendNothingASecondLetterOneRequest) {
  show();
  typeOnPhone("P ");
  settle();
  EXPECT_EQ(screen_->currentTextLength(), 1u);
  EXPECT_EQ(screen_->currentText(), "P");
  EXPECT_TRUE(engines_.search->nameQueries().empty());
  EXPECT_TRUE(screen_->searchTableController()->orvTableDataSet().empty());
  EXPECT_FALSE(barSpinnerShows());

  ASSERT_TRUE(ui::testing::typeText(displayBar(), "o"));
  EXPECT_TRUE(barSpinnerShows()) << "while the request is in flight";
  settle();
  EXPECT_EQ(engines_.search->nameQueries(), std::vector<std::string>{"po"});
  EXPECT_FALSE(barSpinnerShows()) << "hidden when the list arrives";
}

TEST_F(InMapSearchTest, QuickTypingOnAMapWithoutIndexSearchesTheLastTextOnce) {
  show();
  typeOnPhone("Cafe");
  advance(0.3);
  ASSERT_TRUE(ui::testing::typeText(displayBar(), " Sol"));
  settle();
  EXPECT_EQ(engines_.search->nameQueries(), std::vector<std::string>{"cafesol"});
}

TEST_F(InMapSearchTest, ThePhoneGoesThroughItsFourSearchStates) {
  engines_.search->answer("ribeira", {place("Cais da Ribeira", 1), place("Praça da Ribeira", 2)});
  show();
  auto nav = nav_;
  // Idle: the navigation bar with its search bar.
  EXPECT_FALSE(nav->isNavigationBarHidden());
  EXPECT_FALSE(displayBar().superview());

  // Opening: the tap never gives the navigation bar's search bar the
  // keyboard; the display's bar comes in under the status bar.
  ASSERT_TRUE(ui::testing::tap(*screen_->navigationBarSearchBar()));
  EXPECT_FALSE(screen_->navigationBarSearchBar()->isEditingText());
  EXPECT_TRUE(displayBar().isEditingText());
  EXPECT_TRUE(nav->isNavigationBarHidden());
  EXPECT_EQ(displayBar().superview(), screen_->view().get());
  EXPECT_EQ(displayBar().frame(), ui::Rect(0, 20, 320, 44));
  EXPECT_TRUE(screen_->mySearchController()->isActive());

  // Active: the results over the map below the bar, the toolbar with the
  // show-on-map button.
  ASSERT_TRUE(ui::testing::typeText(displayBar(), "Ribeira"));
  settle();
  ASSERT_EQ(screen_->searchTableController()->orvTableDataSet().size(), 2u);
  EXPECT_EQ(resultTable().superview(), screen_->view().get());
  const ui::Rect b = screen_->view()->bounds();
  EXPECT_EQ(resultTable().frame(), ui::Rect(0, 64, b.width, b.height - 64));
  EXPECT_FALSE(nav->isToolbarHidden());
  ASSERT_EQ(screen_->toolbarItems().size(), 1u);
  EXPECT_EQ(screen_->toolbarItems()[0], screen_->showOnMapItem());
  EXPECT_EQ(screen_->showOnMapItem()->actionSelector(), "tappedMapButtonInSearch:");
  EXPECT_EQ(screen_->showOnMapItem()->width(), 34);
  EXPECT_TRUE(ui::testing::findViewWithAccessibilityLabel(resultTable(), "Cais da Ribeira"));
  // The bar is attached to the top: its red reaches up under the status
  // bar, where the map would otherwise show.
  EXPECT_EQ(screen_->positionForBar(displayBar()), ui::BarPosition::TopAttached);
  EXPECT_EQ(displayBar().heightUnderStatusBar(), 20);
  EXPECT_EQ(screen_->navigationBarSearchBar()->heightUnderStatusBar(), 0)
      << "the navigation bar's own search bar is not attached itself";
  snapshot(*window_, "phone_search_results.png");

  // Closing by cancel: the results and the text go, the navigation bar
  // comes back with the (empty) text.
  ASSERT_TRUE(ui::testing::tap(*displayBar().cancelButton()));
  EXPECT_FALSE(screen_->mySearchController()->isActive());
  EXPECT_FALSE(nav->isNavigationBarHidden());
  EXPECT_TRUE(nav->isToolbarHidden());
  EXPECT_FALSE(displayBar().superview());
  EXPECT_FALSE(resultTable().superview());
  EXPECT_TRUE(screen_->toolbarItems().empty());
  EXPECT_TRUE(screen_->searchTableController()->orvTableDataSet().empty());
  EXPECT_EQ(screen_->navigationBarSearchBar()->text(), "");
}

TEST_F(InMapSearchTest, FewResultsGetNoButtonOrABottomInsetThatLetsThemScrollUp) {
  engines_.search->answer("one", {place("One", 1)});
  engines_.search->answer("three", {place("Three A", 1), place("Three B", 2), place("Three C", 3)});
  show();
  typeOnPhone("One");
  settle();
  EXPECT_EQ(screen_->searchTableController()->orvTableDataSet().size(), 1u);
  EXPECT_TRUE(screen_->toolbarItems().empty()) << "no show-on-map button for one place";
  EXPECT_FALSE(resultTable().tableHeaderView());

  ASSERT_TRUE(ui::testing::clearText(*displayBar().searchField()));
  ASSERT_TRUE(ui::testing::typeText(displayBar(), "Three"));
  settle();
  ASSERT_EQ(screen_->searchTableController()->orvTableDataSet().size(), 3u);
  EXPECT_EQ(screen_->toolbarItems().size(), 1u);
  // The view's height less three rows of 44 points (a view 460 high: 328).
  const double height = screen_->view()->bounds().height;
  EXPECT_EQ(resultTable().rowHeight(), 44);
  EXPECT_EQ(resultTable().contentInset(), (ui::EdgeInsets{0, 0, height - 3 * 44, 0}));
}

TEST_F(InMapSearchTest, PhoneResultRowsCarryNoDetailButton) {
  show();
  ASSERT_TRUE(ui::testing::tap(*screen_->navigationBarSearchBar()));
  expectResultRowsWithoutDetailButton("phone_search_results_no_detail_button.png");
}

TEST_F(InMapSearchTest, TabletResultRowsCarryNoDetailButton) {
  useTablet();
  show();
  ASSERT_TRUE(displayBar().becomeFirstResponder());
  ui::testing::pump();
  screen_->toolbar()->setBarTintColor(ui::Color::rgb255(247, 70, 61));
  expectResultRowsWithoutDetailButton("tablet_search_results_no_detail_button.png");
}

TEST_F(InMapSearchTest, ATextThatFindsNothingSaysNoResultsOnAPhone) {
  show();
  typeOnPhone("Nowhere");
  settle();
  expectNoResults("phone_no_results.png");
}

TEST_F(InMapSearchTest, ATextThatFindsNothingSaysNoResultsOnATablet) {
  useTablet();
  show();
  ASSERT_TRUE(displayBar().becomeFirstResponder());
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::typeText(displayBar(), "Nowhere"));
  settle();
  expectNoResults("tablet_no_results.png");
}

TEST_F(InMapSearchTest, ALateListForATextShortenedToOneLetterIsDropped) {
  engines_.search->answer("ab", {place("Abadia", 1), place("Abrigo", 2)});
  show();
  typeOnPhone("Ab");
  advance(ORVSearchThread::kSqlSearchDelay);
  // The list is on its way; the user deletes a letter.
  ASSERT_TRUE(displayBar().searchField()->deleteBackward());
  advance(ORVSearchThread::kSqlDeliveryDelay);
  EXPECT_EQ(screen_->currentTextLength(), 1u);
  EXPECT_TRUE(screen_->searchTableController()->orvTableDataSet().empty());
}

// A place that notes the thread it was freed on.
class NotingPlace : public FakePlace {
 public:
  explicit NotingPlace(std::string name) : FakePlace(std::move(name), false) {}
  ~NotingPlace() override {
    std::lock_guard lock(mutex());
    freedOn()[name().value_or("")] = std::this_thread::get_id();
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::map<std::string, std::thread::id>& freedOn() {
    static std::map<std::string, std::thread::id> threads;
    return threads;
  }
  static std::optional<std::thread::id> threadThatFreed(const std::string& name) {
    std::lock_guard lock(mutex());
    const auto it = freedOn().find(name);
    return it == freedOn().end() ? std::nullopt : std::optional(it->second);
  }
};

// The search thread makes the places of a list; the rows a newer list
// replaces, and those dropped when the search is cancelled, go back to it
// and are freed there, not on the main thread that shows them.
TEST_F(InMapSearchTest, ReplacedAndDroppedResultsAreFreedOnTheSearchThread) {
  engines_.search->answer("ribeira", {std::make_shared<NotingPlace>("Cais da Ribeira"),
                                      std::make_shared<NotingPlace>("Praça da Ribeira")});
  engines_.search->answer("bolhao", {std::make_shared<NotingPlace>("Mercado do Bolhão")});
  std::thread::id searchThread;
  thread_->loop().postAndWait([&searchThread] { searchThread = std::this_thread::get_id(); });
  show();
  typeOnPhone("Ribeira");
  settle();
  ASSERT_EQ(resultTable().visibleCells().size(), 2u) << "the rows were shown";
  engines_.search->answer("ribeira", {});

  ASSERT_TRUE(ui::testing::clearText(*displayBar().searchField()));
  ASSERT_TRUE(ui::testing::typeText(displayBar(), "Bolhao"));
  settle();
  ASSERT_EQ(screen_->searchTableController()->orvTableDataSet().size(), 1u);
  EXPECT_EQ(NotingPlace::threadThatFreed("Cais da Ribeira"), searchThread);
  EXPECT_EQ(NotingPlace::threadThatFreed("Praça da Ribeira"), searchThread);

  engines_.search->answer("bolhao", {});
  ASSERT_TRUE(ui::testing::tap(*displayBar().cancelButton()));
  EXPECT_TRUE(screen_->searchTableController()->orvTableDataSet().empty());
  thread_->setActiveMap(thread_->activeMap());
  thread_->settleForTesting();
  EXPECT_EQ(NotingPlace::threadThatFreed("Mercado do Bolhão"), searchThread)
      << "the list dropped when the search was cancelled";
}

TEST_F(InMapSearchTest, AChosenPlaceIsShownOnTheMapAndReported) {
  const auto cais = place("Cais da Ribeira", 41);
  engines_.search->answer("ribeira", {place("Praça da Ribeira", 40), cais});
  show();
  typeOnPhone("Ribeira");
  settle();
  ASSERT_EQ(screen_->searchTableController()->orvTableDataSet().size(), 2u);
  const auto rows = placesOf(screen_->searchTableController()->orvTableDataSet());
  const auto index = std::find(rows.begin(), rows.end(), cais) - rows.begin();
  ASSERT_LT(index, 2) << index;
  // A tap on the row's middle (the result table's cells take it).
  const ui::Rect rect = resultTable().rectForRowAtIndexPath(ui::IndexPath::forRow(index, 0));
  ASSERT_TRUE(ui::testing::tapAtPoint(
      *window_, resultTable().convertPointToView({rect.midX(), rect.midY()}, nullptr)));

  EXPECT_FALSE(screen_->mySearchController()->isActive());
  ASSERT_EQ(screen_->shown.size(), 1u);
  EXPECT_EQ(screen_->shown[0], cais);
  const auto queued = events_->queue();
  const auto event = std::find_if(queued.begin(), queued.end(), [](const auto& e) {
    return e.name == "tap: mapobj in mapobj list";
  });
  ASSERT_NE(event, queued.end());
  const nlohmann::json& p = event->properties;
  EXPECT_EQ(p.value("Orvane uniqueID", 0), 41);
  EXPECT_EQ(p.value("Orvane search query", ""), "Ribeira");
  EXPECT_EQ(p.value("Orvane did tap detail disclosure in cell", true), false);
  EXPECT_EQ(p.value("Orvane number results in mapobj list", 0), 2);
  EXPECT_EQ(p.value("Orvane position in mapobj list", -1), index);
  EXPECT_EQ(p.value("Orvane screen type", ""), "search");
  EXPECT_TRUE(p.contains("Orvane mapobj root category id"));
  EXPECT_TRUE(p.contains("Orvane mapobj category id"));
  EXPECT_FALSE(p.contains("Orvane mapID")) << "no installed map holds the fake place";

  // The usage record of the choice.
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0]->uniqueID(), 41);
  EXPECT_EQ(records_[0]->searchTerm(), "Ribeira");
  EXPECT_EQ(records_[0]->listPosition(), index);
  EXPECT_EQ(records_[0]->type(), 4);
}

TEST_F(InMapSearchTest, ATabletKeepsTheTermAfterAChoiceAndResetsOtherwise) {
  engines_.search->answer("ribeira", {place("Cais da Ribeira", 1), place("Praça da Ribeira", 2)});
  useTablet();
  show();
  // The focus first: the bar's space trick ends on the next pass.
  ASSERT_TRUE(displayBar().becomeFirstResponder());
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::typeText(displayBar(), "Ribeira"));
  settle();
  ASSERT_EQ(screen_->searchTableController()->orvTableDataSet().size(), 2u);
  EXPECT_TRUE(screen_->toolbarItems().empty()) << "no show-on-map button on a tablet";
  EXPECT_TRUE(ui::testing::isOnScreen(resultTable()));
  screen_->toolbar()->setBarTintColor(ui::Color::rgb255(247, 70, 61));
  snapshot(*window_, "tablet_search_results.png");
  ASSERT_TRUE(ui::testing::selectRow(resultTable(), ui::IndexPath::forRow(0, 0)));
  EXPECT_FALSE(screen_->mySearchController()->isActive());
  EXPECT_EQ(screen_->navigationBarSearchBarTextiPad(), "Ribeira");
  EXPECT_EQ(displayBar().text(), "Ribeira");
  EXPECT_FALSE(screen_->keepSearchTermAfterSearchDidFinish());
  // The event's query is the text searched (a tablet has no navigation-bar
  // search bar to read it from).
  const auto queued = events_->queue();
  ASSERT_FALSE(queued.empty());
  EXPECT_EQ(queued.back().properties.value("Orvane search query", ""), "Ribeira");
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0]->searchTerm(), "Ribeira");

  // Starting again with a kept text changes nothing; closing without a choice
  // empties the whole search.
  ASSERT_TRUE(displayBar().becomeFirstResponder());
  EXPECT_EQ(displayBar().text(), "Ribeira");
  screen_->mySearchController()->setActive(false);
  EXPECT_EQ(screen_->navigationBarSearchBarTextiPad(), "");
  EXPECT_EQ(displayBar().text(), "");
  EXPECT_TRUE(screen_->searchTableController()->orvTableDataSet().empty());
  EXPECT_FALSE(displayBar().showsSearchResultsButton());
}

TEST_F(InMapSearchTest, ATabletStartingWithoutATextGetsASpaceThenNothing) {
  useTablet();
  show();
  ASSERT_TRUE(displayBar().becomeFirstResponder());
  EXPECT_EQ(displayBar().text(), " ");
  ui::testing::pump();
  EXPECT_EQ(displayBar().text(), "") << "the next run-loop pass";

  // A letter typed before that pass is kept; only the space goes.
  screen_->mySearchController()->setActive(false);
  ASSERT_TRUE(displayBar().becomeFirstResponder());
  ASSERT_TRUE(ui::testing::typeText(displayBar(), "B"));
  ui::testing::pump();
  EXPECT_EQ(displayBar().text(), "B");
}

}  // namespace
}  // namespace mapscreentest
