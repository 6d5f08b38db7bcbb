// The saved places, one list and the notes as place lists over the Hub
// database: rows, the empty-state placeholder, the delete confirmation, and
// removals that unpin and take places out of lists before reading the rows
// again once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ListScreensTestSupport.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructureBookmarked.h"
#include "guide/ORVGuideStructureNotes.h"
#include "guide/ORVGuideStructurePinned.h"
#include "guide/ORVMapObjectTableViewCell.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListService.h"
#include "userdata/screens/ORVFavoritesViewController.h"
#include "userdata/screens/ORVNotesListTableViewController.h"

namespace userdatatest {
namespace {

// Counts the times the rows are read again from the database.
class CountingFavorites : public ORVFavoritesViewController {
 public:
  using ORVFavoritesViewController::ORVFavoritesViewController;
  // Tests set this back to 0 after showing the screen, so that the reads made while opening it
  // don't count.
  int reloads = 0;
  void reloadRecommendationDataFromDB() override {
    ++reloads;
    ORVFavoritesViewController::reloadRecommendationDataFromDB();
  }
};

class FavoritesScreenTest : public ListScreensTest {
 protected:
  // The map is set on the node in both cases, while the filter alone decides between the places of
  // Porto and those of every map. The screen's tracking name follows it: "Local Saved Places" with
  // the filter, "Global Saved Places" without.
  std::shared_ptr<CountingFavorites> savedPlaces(bool filtered) {
    auto node = std::make_shared<ORVGuideStructurePinned>("Saved Places");
    node->setGuideStructureMap(porto_);
    if (filtered) node->setFilterToMap(porto_);
    return configured(std::make_shared<CountingFavorites>(node, porto_));
  }
  // The list is handed over twice, to the node and to the screen as its current list. A list
  // without a name gives an empty title.
  std::shared_ptr<CountingFavorites> oneList(const std::shared_ptr<ORVHubList>& list) {
    auto node = std::make_shared<ORVGuideStructureBookmarked>(list->name().value_or(""));
    node->setGuideStructureMap(porto_);
    node->setFilterToMap(porto_);
    node->setList(list);
    auto screen = configured(std::make_shared<CountingFavorites>(node, porto_));
    screen->setCurrentList(list);
    return screen;
  }
  // Shared by both kinds of screen so that they differ only in node and list. The right sided
  // button must be on, because confirm() opens the confirmation by tapping it.
  static std::shared_ptr<CountingFavorites> configured(std::shared_ptr<CountingFavorites> screen) {
    screen->setRefreshHeaderActivated(true);
    screen->setDoNotShowAccessoryDetailDisclosureButton(true);
    screen->setShowRightSidedButton(true);
    return screen;
  }
  // Sorted, so that expectations don't depend on the order the screen chooses. Rows that are no
  // places are skipped, and a place without a name appears as "-".
  std::vector<std::string> rowNames(const ORVFavoritesViewController& screen) {
    std::vector<std::string> names;
    for (const auto& row : screen.orvTableDataSet()) {
      if (const auto* p = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row)) {
        names.push_back((*p)->name().value_or("-"));
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Null when the cell is of another type. The shared pointer is released on return, so the result
  // is good only as long as the table itself keeps the cell; fetch it again after a reload.
  ORVMapObjectTableViewCell* row(ORVFavoritesViewController& screen, int index) {
    return dynamic_cast<ORVMapObjectTableViewCell*>(
        screen.tableView()->cellForRowAtIndexPath({0, index}).get());
  }
  // Opens the confirmation of the row; its red button.
  std::shared_ptr<ui::Button> confirm(ORVFavoritesViewController& screen, int index) {
    // Uses EXPECT and a null result because ASSERT can't be used in a function that returns a
    // value; callers assert on the button. Null also comes back when the accessory view is no
    // button.
    auto* cell = row(screen, index);
    EXPECT_TRUE(cell && cell->rightSidedButton() && !cell->rightSidedButton()->isHidden());
    if (!cell || !cell->rightSidedButton()) return nullptr;
    EXPECT_TRUE(ui::testing::tap(*cell->rightSidedButton()));
    ui::testing::pump();
    return std::dynamic_pointer_cast<ui::Button>(cell->editingAccessoryView());
  }
  // Gives -1 when no place row has exactly this name. The index counts all rows, also those that
  // are no places, so it fits the table's row numbers.
  int indexOf(ORVFavoritesViewController& screen, const std::string& name) {
    const auto& rows = screen.orvTableDataSet();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto* p = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&rows[i]);
      if (p && (*p)->name() == name) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST_F(FavoritesScreenTest, RemovingASavedPlaceUnpinsItTakesItOutOfEveryListAndReloadsOnce) {
  // The order matters to all tests that use it: 0 is Palácio da Bolsa, 1 is Torre dos Clérigos and
  // 2 is Sé do Porto.
  const auto places = pinThreePlaces();
  auto tapas = addList("Tapas bars");
  auto art = addList("Art");
  // Two memberships, so that a removal which stops after the first list is noticed.
  places[0]->addToList(*tapas);
  places[0]->addToList(*art);
  settle();
  // Checked beforehand, as the later check that the place has left the list would otherwise pass
  // even if it had never been in it.
  ASSERT_TRUE(isMember(*places[0], *tapas));

  auto screen = savedPlaces(true);
  show(screen);
  EXPECT_EQ(screen->title(), "Saved Places");
  EXPECT_EQ(screen->orv_nameForScreenTracking(), "Local Saved Places");
  EXPECT_EQ(rowNames(*screen),
            (std::vector<std::string>{"Palácio da Bolsa", "Sé do Porto", "Torre dos Clérigos"}));
  EXPECT_TRUE(screen->noSavesYetView()->isHidden());
  EXPECT_TRUE(pageViews_.empty()) << "the list's own page view is not sent";
  snapshot("saved_places_phone.png");

  // The row is looked up by name because the order of the rows is not part of the test.
  const int bolsa = indexOf(*screen, "Palácio da Bolsa");
  auto button = confirm(*screen, bolsa);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->titleForState(ui::kControlStateNormal), "Delete");
  EXPECT_EQ(button->backgroundColor(), ui::Color::rgb255(255, 59, 48));
  EXPECT_DOUBLE_EQ(button->frame().width, ORVFavoritesViewController::kDeleteButtonWidth);
  EXPECT_TRUE(row(*screen, bolsa)->isEditing());
  EXPECT_TRUE(row(*screen, bolsa)->rightSidedButton()->isHidden());
  snapshot("saved_places_delete_confirmation.png");

  // Set back right before the tap, so that only reads caused by the removal are counted.
  screen->reloads = 0;
  ASSERT_TRUE(ui::testing::tap(*button));
  // Lets the notifications arrive before counting. One unpinning and two list removals happen
  // here, yet the rows may be read only once.
  settle();
  EXPECT_FALSE(isPinned(*places[0]));
  EXPECT_FALSE(isMember(*places[0], *tapas));
  EXPECT_FALSE(isMember(*places[0], *art));
  EXPECT_TRUE(isPinned(*places[1]));
  EXPECT_EQ(screen->reloads, 1) << "the notifications of the removal wait for its own reload";
  EXPECT_EQ(rowNames(*screen), (std::vector<std::string>{"Sé do Porto", "Torre dos Clérigos"}));
}

TEST_F(FavoritesScreenTest, AnOpenConfirmationClosesOnATapElsewhereAndKeepsTheRow) {
  pinThreePlaces();
  auto screen = savedPlaces(true);
  show(screen);
  // Row 0 is opened first and row 1 second, with no tap in between that would close the first, so
  // the closing must come from opening the second.
  ASSERT_TRUE(confirm(*screen, 0));
  ASSERT_TRUE(confirm(*screen, 1)) << "a second confirmation closes the first";
  EXPECT_FALSE(row(*screen, 0)->isEditing());
  EXPECT_FALSE(row(*screen, 0)->rightSidedButton()->isHidden());
  screen->tableViewTappedAction();
  EXPECT_FALSE(row(*screen, 1)->isEditing());
  // Closing a confirmation is no removal: the three places are still there.
  EXPECT_EQ(screen->orvTableDataSet().size(), 3u);
}

TEST_F(FavoritesScreenTest, APinRemovedElsewhereGetsAnUntitledButtonAndStillLeavesEveryList) {
  const auto places = pinThreePlaces();
  auto tapas = addList("Tapas bars");
  places[1]->addToList(*tapas);
  settle();
  // Without the map filter, which also covers the "Global" tracking name.
  auto screen = savedPlaces(false);
  EXPECT_EQ(screen->orv_nameForScreenTracking(), "Global Saved Places");
  show(screen);
  const int torre = indexOf(*screen, "Torre dos Clérigos");
  // The pin goes while the row stays (before the screen reloads).
  auto* shown = std::get_if<std::shared_ptr<ORVGenericMapObject>>(
      &screen->orvTableDataSet()[static_cast<std::size_t>(torre)]);
  ASSERT_TRUE(shown);
  // Unpins through the very object the row holds, so the screen sees the place as unpinned while
  // still showing it.
  std::dynamic_pointer_cast<ORVMapObject>(*shown)->mapObjectAnnotation()->setPinned(false);
  auto* cell = row(*screen, torre);
  ASSERT_TRUE(cell);
  // Calls the handler directly and not through confirm(): that one pumps the event loop, which
  // could let the screen reload and drop the row before its button is looked at.
  screen->rightSidedButtonPressed(*cell->rightSidedButton());
  auto button = std::dynamic_pointer_cast<ui::Button>(cell->editingAccessoryView());
  ASSERT_TRUE(button);
  // The title depends on the pin at the moment of pressing: "Delete" for a pinned place, empty for
  // this one.
  EXPECT_EQ(button->titleForState(ui::kControlStateNormal), "");
  screen->deleteRowAction(*button);
  settle();
  // The pin was gone already, but the list membership must still be removed by the same action.
  EXPECT_FALSE(isMember(*places[1], *tapas));
  EXPECT_EQ(rowNames(*screen), (std::vector<std::string>{"Palácio da Bolsa", "Sé do Porto"}));
}

TEST_F(FavoritesScreenTest, RemovingFromOneListKeepsThePinAndTheOtherLists) {
  const auto places = pinThreePlaces();
  auto tapas = addList("Tapas bars");
  auto art = addList("Art");
  // Places 0 and 2 form the list under test; place 0 is also in a second list, which has to
  // survive the removal.
  places[0]->addToList(*tapas);
  places[2]->addToList(*tapas);
  places[0]->addToList(*art);
  settle();
  // With a current list set, the same Delete button takes the place out of this list only; on the
  // saved places it unpins and clears all lists.
  auto screen = oneList(tapas);
  show(screen);
  EXPECT_EQ(rowNames(*screen), (std::vector<std::string>{"Palácio da Bolsa", "Sé do Porto"}));
  snapshot("one_list_phone.png");
  auto button = confirm(*screen, indexOf(*screen, "Palácio da Bolsa"));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->titleForState(ui::kControlStateNormal), "Delete");
  ASSERT_TRUE(ui::testing::tap(*button));
  settle();
  EXPECT_FALSE(isMember(*places[0], *tapas));
  EXPECT_TRUE(isMember(*places[0], *art));
  EXPECT_TRUE(isPinned(*places[0]));
  EXPECT_EQ(rowNames(*screen), (std::vector<std::string>{"Sé do Porto"}));
  // One place is left in the list, so there is no reason for a placeholder.
  EXPECT_TRUE(screen->noSavesYetView()->isHidden());
}

TEST_F(FavoritesScreenTest, ThePlaceholderShowsOnlyForEmptySavedPlaces) {
  // The two texts are compared only where the placeholder is expected, so they stay empty for the
  // plain list.
  struct Case {
    const char* what;
    bool savedPlaces;
    bool filtered;
    bool shown;
    const char* primary;
    const char* secondary;
  };
  const Case cases[] = {
      {"saved places of Porto", true, true, true, "There are no saved places in", "PORTO"},
      {"saved places of every map", true, false, true, "There are no saved places", ""},
      {"an empty list", false, true, false, "", ""},
  };
  auto empty = addList("Empty");
  // Each case gets a screen of its own, so the visibility of one placeholder can't leak into the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto screen = c.savedPlaces ? savedPlaces(c.filtered) : oneList(empty);
    show(screen);
    EXPECT_TRUE(screen->orvTableDataSet().empty());
    EXPECT_EQ(!screen->noSavesYetView()->isHidden(), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(screen->noSavesYetPrimaryLabel()->text(), c.primary);
    // Only the filtered screen names its map, in capitals on the second line; for every map the
    // line is empty.
    EXPECT_EQ(screen->noSavesYetSecondaryLabel()->text(), c.secondary);
    EXPECT_EQ(screen->noSavesYetDescriptionLabel()->text(),
              "Tap on a place of interest, enter the detail screen and tap on the Save button");
    // Of the two cases that get this far only the filtered one is written, so the second can't
    // overwrite the picture.
    if (c.filtered) snapshot("saved_places_empty_phone.png");
  }
}

TEST_F(FavoritesScreenTest, InATabletPopoverThePlaceholderTextsAreCentredWithinIt) {
  useTablet();
  auto screen = savedPlaces(false);
  // An empty screen that fills the window and serves as the view the popover points at.
  auto root = std::make_shared<ui::ViewController>();
  window_ = ui::testing::showInWindow(root);
  // As the lists button shows it: in a navigation stack in a popover 320
  // points wide, the screen's view made at the popover's size.
  nav_ = std::make_shared<ui::NavigationController>(screen);
  auto popover = std::make_shared<ui::PopoverController>(nav_);
  popover->setPopoverContentSize({320, 600});
  popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
      {380, 20, 10, 10}, *root->view(), ui::kPopoverArrowDirectionUp, false);
  settle();
  // Layout has to be done before the frames are read, otherwise the labels could be measured at an
  // earlier size.
  window_->layoutIfNeeded();
  const auto& placeholder = *screen->noSavesYetView();
  ASSERT_FALSE(placeholder.isHidden());
  // Bounds and not the frame, so that the labels are compared within the placeholder's own
  // coordinates.
  const ui::Rect area = placeholder.bounds();
  EXPECT_EQ(area.width, screen->view()->bounds().width);
  for (const auto& label :
       {screen->noSavesYetPrimaryLabel(), screen->noSavesYetDescriptionLabel()}) {
    SCOPED_TRACE(label->text());
    const ui::Rect f = label->frame();
    EXPECT_GE(f.x, 0);
    EXPECT_LE(f.maxX(), area.maxX()) << "the text runs out of the popover";
    // In an area 320 wide the middle is 160, and a label centred between 159.5 and 160.5 passes.
    // The half point leaves room for rounding to pixels.
    EXPECT_NEAR(f.midX(), area.midX(), 0.5) << "the text is not centred";
  }
  snapshot("saved_places_empty_tablet_popover.png");
  popover->dismissPopoverAnimated(false);
}

TEST_F(FavoritesScreenTest, RemovingTheLastSavedPlaceShowsThePlaceholder) {
  // The only pinned place, so that removing it empties the screen.
  auto only = portoPlace(11, "Palácio da Bolsa", 41.1413, -8.6155);
  only->setPinned(true);
  settle();
  auto screen = savedPlaces(true);
  show(screen);
  EXPECT_TRUE(screen->noSavesYetView()->isHidden());
  // Skips the confirmation. The placeholder is checked twice: at once after the removal, and again
  // after settling, since a later reload must not hide it.
  screen->deleteListEntryAction({0, 0});
  EXPECT_FALSE(screen->noSavesYetView()->isHidden());
  settle();
  EXPECT_FALSE(isPinned(*only));
  EXPECT_FALSE(screen->noSavesYetView()->isHidden());
  EXPECT_EQ(screen->noSavesYetSecondaryLabel()->text(), "PORTO");
}

TEST_F(FavoritesScreenTest, ChangesReloadAtOnceInViewAndOnTheNextAppearanceOffScreen) {
  const auto places = pinThreePlaces();
  auto screen = savedPlaces(true);
  show(screen);
  // Leaves out the reads made while the screen was opening.
  screen->reloads = 0;
  base::NotificationCenter::defaultCenter().post("pinnedChange");
  settle();
  EXPECT_EQ(screen->reloads, 1);

  // Covered by another screen: nothing until it shows again.
  nav_->pushViewControllerAnimated(std::make_shared<ui::ViewController>(), false);
  settle();
  screen->reloads = 0;
  // Two changes come while the screen is covered, a removed pin and a list change. Neither may
  // read the rows now, and one reload on return has to serve both.
  places[2]->setPinned(false);
  base::NotificationCenter::defaultCenter().post("listMapObjChange");
  settle();
  EXPECT_EQ(screen->reloads, 0);
  nav_->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(screen->reloads, 1);
  // The reload on return is a real one: Sé do Porto, unpinned while the screen was covered, is
  // gone.
  EXPECT_EQ(rowNames(*screen),
            (std::vector<std::string>{"Palácio da Bolsa", "Torre dos Clérigos"}));
}

TEST_F(FavoritesScreenTest, NotesListTheNotesWithoutPlaceholderOrDoneButton) {
  auto bolsa = portoPlace(11, "Palácio da Bolsa", 41.1413, -8.6155);
  // The place has a note but is not pinned here, so its row can only come from the note.
  bolsa->setNote("Guided tour at 10, book the Arab Room");
  settle();
  auto node = std::make_shared<ORVGuideStructureNotes>("Notes");
  node->setGuideStructureMap(porto_);
  node->setFilterToMap(porto_);
  auto screen = std::make_shared<ORVNotesListTableViewController>(node, porto_);
  show(screen);
  EXPECT_EQ(screen->orv_nameForScreenTracking(), "Notes List");
  EXPECT_EQ(screen->orvTableDataSet().size(), 1u);
  EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem())
      << "no map screen owns the stack: no Done";
  snapshot("notes_phone.png");
}

TEST_F(FavoritesScreenTest, OpenedByTheSideMenuItShowsTheMenuButtonAndNoDone) {
  pinThreePlaces();
  auto screen = savedPlaces(true);
  show(screen);
  // The two sides are checked apart: a menu button on the left must not bring a Done button on the
  // right.
  EXPECT_FALSE(screen->navigationItem()->leftBarButtonItems().empty());
  EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
}

TEST_F(FavoritesScreenTest, TheTabletBannerShowsOnlyWhileTheHubIsOn) {
  useTablet();
  pinThreePlaces();
  // The switch is set before the screen is made, and each pass builds a new screen, so the banner
  // of one pass can't be left over in the other.
  for (const bool hub : {false, true}) {
    SCOPED_TRACE(hub ? "Hub on" : "Hub off");
    hubEnabled_ = hub;
    auto screen = savedPlaces(true);
    show(screen);
    EXPECT_EQ(screen->banner() != nullptr, hub);
    // Without the Hub there is no banner, and everything below dereferences it.
    if (!hub) continue;
    EXPECT_TRUE(ui::testing::findViewWithText(
        *screen->banner(), "Sign up and sync your bookmarks and pins with your devices."));
    // The banner lies along the bottom of the visible screen, above the
    // toolbar and outside the table's scrolling content; the table ends at
    // its top.
    const auto& banner = *screen->banner();
    const auto& table = *screen->tableView();
    // Screen, banner, table and toolbar have different parents, so their rectangles are all
    // converted to window coordinates before they are compared.
    const ui::Rect visible = screen->view()->convertRectToView(screen->view()->bounds(), nullptr);
    const ui::Rect bannerRect = banner.convertRectToView(banner.bounds(), nullptr);
    const ui::Rect tableRect = table.convertRectToView(table.bounds(), nullptr);
    EXPECT_FALSE(banner.isDescendantOfView(&table));
    EXPECT_GT(bannerRect.height, 0);
    // Bottom edges must meet exactly, and the table must end where the banner begins. If the
    // visible area ended at 700 and the banner were 60 high, the table would end at 640.
    EXPECT_DOUBLE_EQ(bannerRect.maxY(), visible.maxY());
    EXPECT_GE(bannerRect.minY(), visible.minY());
    const auto& toolbar = *nav_->toolbar();
    ASSERT_FALSE(toolbar.isHidden());
    EXPECT_FALSE(bannerRect.intersects(toolbar.convertRectToView(toolbar.bounds(), nullptr)));
    EXPECT_DOUBLE_EQ(tableRect.maxY(), bannerRect.minY());
    snapshot("saved_places_tablet.png");
  }
}

TEST_F(FavoritesScreenTest, TheTabletBannerAsksToSignUpOnlyWithoutAnAccount) {
  useTablet();
  pinThreePlaces();
  hubEnabled_ = true;
  const auto me = ORVHubObjectController::sharedInstance()->activeUser();
  ASSERT_TRUE(me);
  struct Case {
    std::optional<std::int64_t> authenticated;
    bool banner;
  };
  // 2: signed up, the address not confirmed yet.
  for (const Case c : {Case{std::nullopt, true}, Case{0, true}, Case{2, false}, Case{1, false}}) {
    SCOPED_TRACE(c.authenticated ? std::to_string(*c.authenticated) : "none");
    me->setPersisted(true);
    // The active user is one shared record, so each pass overwrites the value of the last one and
    // must do so before its screen is made.
    me->setAuthenticated(c.authenticated);
    me->setPersisted(false);
    auto screen = savedPlaces(true);
    show(screen);
    EXPECT_EQ(screen->banner() != nullptr, c.banner);
  }
}

}  // namespace
}  // namespace userdatatest
