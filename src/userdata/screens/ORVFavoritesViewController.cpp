/*
 * Shows the user's saved places, or the places of one list, and lets the user remove them. The
 * class of the guide node decides which of the two it is, and with it the titles, the placeholder
 * and what a removal changes. A removal drops the row on the main thread, writes to the records on
 * a background queue, then returns to the main thread to read the rows again. Two flags,
 * cellUpdateInProgress_ and removalInProgress_, hold off the reloads that notifications would
 * otherwise cause in the meantime.
 */
#include "userdata/screens/ORVFavoritesViewController.h"

#include <algorithm>
#include <optional>

#include <unicode/unistr.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideStructureBookmarked.h"
#include "guide/ORVGuideStructurePinned.h"
#include "guide/ORVMapObjectTableViewCell.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "menu/navigation/ORVDrawerNavigationItem.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVPersonalList.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/Action.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "userdata/ORVMapObjectSingleton.h"

namespace {

template <class T>
bool nodeIs(const std::shared_ptr<ORVGuideStructure>& node) {
  return dynamic_cast<T*>(node.get()) != nullptr;
}

// Chooses the way refreshAfterRemoval reads its rows; with no active map the answer is false.
bool activeMapIsIndexed() {
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  return map && map->supportsQuarrix();
}

// ICU maps whole characters by Unicode rules, which a byte-wise toupper cannot do with UTF-8. The
// result may be longer than the input: "Gießen" becomes "GIESSEN".
std::string upperCased(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toUpper().toUTF8String(out);
  return out;
}

// The place rows' right-hand button and the editing state of every row in
// view.
void forEachVisiblePlaceRow(ui::TableView& table,
                            const std::function<void(ORVMapObjectTableViewCell&)>& body) {
  for (const auto& cell : table.visibleCells()) {
    if (auto* row = dynamic_cast<ORVMapObjectTableViewCell*>(cell.get())) body(*row);
  }
}

}  // namespace

ORVFavoritesViewController::ORVFavoritesViewController(std::shared_ptr<ORVGuideStructure> node,
                                                       std::shared_ptr<ORVMap> map)
    : ORVMapsPOITableViewController(std::move(node), std::move(map)) {}

ORVFavoritesViewController::~ORVFavoritesViewController() = default;

bool ORVFavoritesViewController::isSavedPlaces() const {
  // A missing node makes the cast give null, so a screen without a node is neither the saved
  // places nor one list.
  return nodeIs<ORVGuideStructurePinned>(guideStructure());
}

bool ORVFavoritesViewController::isOneList() const {
  return nodeIs<ORVGuideStructureBookmarked>(guideStructure());
}

std::optional<std::string> ORVFavoritesViewController::orv_nameForScreenTracking() const {
  const auto& node = guideStructure();
  return node && node->filterToMap() ? "Local Saved Places" : "Global Saved Places";
}

// --- Lifecycle -------------------------------------------------------------------------------

void ORVFavoritesViewController::viewDidLoad() {
  ORVMapsPOITableViewController::viewDidLoad();
  view()->setAccessibilityIdentifier("savedPlaces");
  if (const auto& table = tableView()) table->setAccessibilityIdentifier("savedPlaces.list");
  // Observed from here: the handlers need the screen's shared owner.
  const auto reload = [](ORVPullDownRefreshTableViewController& screen) {
    // The cast relies on the callback getting the screen that registered it, which is of this
    // class.
    static_cast<ORVFavoritesViewController&>(screen).viewNeedsReload();
  };
  observe("listMapObjChange", reload);
  observe("pinnedChange", reload);

  // The menu button belongs to the saved places on a phone when they are the root of their
  // navigation stack; pushed screens keep their back button. On the map screen the navigation item
  // is left as it is, and elsewhere the right-hand button is removed.
  const bool onMapScreen =
      std::dynamic_pointer_cast<ORVMapScreen>(mapViewPresentationDelegate()) != nullptr;
  auto* navigation = navigationController();
  const bool firstOfStack = navigation && !navigation->viewControllers().empty() &&
                            navigation->viewControllers().front().get() == this;
  if (isSavedPlaces() && !ui::isPad() && !onMapScreen && firstOfStack) {
    menuObservers_ =
        ORVDrawerNavigationItem::configureMenuNavigationItem(self<ui::ViewController>());
    navigationItem()->setRightBarButtonItem(nullptr);
  } else if (!onMapScreen) {
    navigationItem()->setRightBarButtonItem(nullptr);
  }

  // The placeholder of an empty list of saved places, over the table.
  ui::Nib::load(kNibName, this);
  // Hidden until showPlaceholderIfRequired has looked at the rows, so it does not flash up over a
  // list that has some.
  if (noSavesYetView_) {
    noSavesYetView_->setFrame(view()->bounds());
    noSavesYetView_->setHidden(true);
    view()->addSubview(noSavesYetView_);
  }
  // The show-on-map item shows every row without the list's own event.
  if (const auto& item = showOnMapItem()) {
    item->setAction(ui::makeAction(self<ORVFavoritesViewController>(),
                                   &ORVFavoritesViewController::tappedMapButton,
                                   "tappedMapButton:"));
  }
}

void ORVFavoritesViewController::viewWillAppear(bool animated) {
  ORVMapsPOITableViewController::viewWillAppear(animated);
  // Checked on each appearance, as the rows and the user's sign-up state may have changed while
  // the screen was away.
  showPlaceholderIfRequired();
  showSignUpBannerIfRequired();
}

void ORVFavoritesViewController::showPlaceholderIfRequired() {
  if (!noSavesYetView_) return;
  // An empty single list shows no placeholder, because its texts speak of saved places in general.
  const bool show = orvTableDataSet().empty() && isSavedPlaces();
  noSavesYetView_->setHidden(!show);
  if (!show) return;
  view()->bringSubviewToFront(noSavesYetView_.get());
  const auto& node = guideStructure();
  if (node && node->filterToMap()) {
    if (primaryLabel_) {
      primaryLabel_->setText(ORVLocalization::localizedString("There are no saved places in"));
    }
    // The second line names the active map in capitals; without an active map, or without a name,
    // it is blank.
    const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
    if (secondaryLabel_) {
      secondaryLabel_->setText(active ? upperCased(active->name_localized().value_or("")) : "");
    }
  } else {
    if (primaryLabel_) {
      primaryLabel_->setText(ORVLocalization::localizedString("There are no saved places"));
    }
    if (secondaryLabel_) secondaryLabel_->setText("");
  }
  if (descriptionLabel_) {
    descriptionLabel_->setText(ORVLocalization::localizedString(
        "Tap on a place of interest, enter the detail screen and tap on the Save button"));
  }
}

void ORVFavoritesViewController::showSignUpBannerIfRequired() {
  if (!ui::isPad()) return;
  const auto hubEnabled = ORVGuideServices::current().hubEnabled;
  // hubEnabled is a callable that may be unset, so it is tested before it is called; unset counts
  // as disabled.
  if (!hubEnabled || !hubEnabled()) return;
  // Signed up is enough: an account whose address is not confirmed yet (2)
  // has nothing left to sign up for.
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  const auto authenticated = user ? user->authenticated() : std::nullopt;
  // An empty optional equals neither number, so a missing user or an unknown state goes on to show
  // the banner. The return also keeps a signed-up user from getting a new banner once the old one
  // is hidden.
  if (authenticated == 1 || authenticated == 2) {
    if (banner()) hideBottomBannerViewAnimated(false);
    return;
  }
  const ui::Image image = ui::imageNamed("TableViewBottomInfoBanner");
  const ui::Size size = image.size();
  auto banner = std::make_shared<ui::ImageView>(image);
  banner->setFrame({0, 0, size.width, size.height});
  // The banner must take touches for the tap recognizer added below to fire.
  banner->setUserInteractionEnabled(true);
  banner->setAccessibilityIdentifier("savedPlaces.signUpBanner");
  // The label is inset from the image: on an image of 320 by 50 it is 260 by 44, which leaves 35
  // points on the left, 25 on the right, 4 above and 2 below.
  auto label = std::make_shared<ui::Label>(ui::Rect(35, 4, size.width - 60, size.height - 6));
  label->setBackgroundColor(std::nullopt);
  label->setOpaque(false);
  // The text names no one kind of device: the user may sync with any.
  label->setText(ORVLocalization::localizedString(
      "Sign up and sync your bookmarks and pins with your devices."));
  label->setFont(ui::Font::boldSystem(12));
  label->setTextColor(ui::Color::white(1));
  label->setNumberOfLines(2);
  banner->addSubview(label);
  // The screen shows the banner and the banner owns the recognizer, so a strong reference in the
  // action could form a cycle that keeps the screen alive.
  std::weak_ptr<ORVFavoritesViewController> weak = weakSelf<ORVFavoritesViewController>();
  banner->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction("loginBannerTapped", [weak](ui::Object*) {
        if (auto screen = weak.lock()) screen->loginBannerTapped();
      })));
  showBottomBannerViewAnimated(banner, false);
}

// --- Reloading -------------------------------------------------------------------------------

void ORVFavoritesViewController::viewNeedsReload() {
  std::weak_ptr<ORVFavoritesViewController> weak = weakSelf<ORVFavoritesViewController>();
  // The notification may arrive on another thread, and views belong to the main one. The state is
  // therefore read when the posted block runs, not when the request is made.
  base::RunLoop::main().post([weak] {
    auto screen = weak.lock();
    if (!screen) return;
    // Being loaded is not enough, since a covered screen keeps its view but has no window. The
    // other branch names the base class in its call: a plain virtual call would land in this
    // override again and keep posting for as long as the screen is away.
    if (screen->isViewLoaded() && screen->view()->window()) {
      // A confirmation being built keeps its row, and a removal reads the
      // rows once when its changes are stored: the request is dropped.
      if (!screen->cellUpdateInProgress_ && !screen->removalInProgress_) {
        screen->reloadRecommendationDataFromDB();
      }
    } else {
      // Off screen: the list's own rule marks it for the next appearance.
      screen->ORVMapsPOITableViewController::viewNeedsReload();
    }
  });
}

void ORVFavoritesViewController::filterSegmentedControlChanged(ui::SegmentedControl& control) {
  ORVMapsPOITableViewController::filterSegmentedControlChanged(control);
  // Another filter may empty the rows or fill them, so the placeholder is decided again after the
  // base class has applied it.
  showPlaceholderIfRequired();
}

// --- Map -----------------------------------------------------------------------------------

void ORVFavoritesViewController::showMapObjectOnMap(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  // The list's own behaviour brings the map to the front, centres it on the
  // place and shows its marker with the label.
  ORVMapsPOITableViewController::showMapObjectOnMap(place);
  if (const auto& table = tableView()) {
    // Without this the row would still be highlighted when the user comes back from the map.
    if (const auto selected = table->indexPathForSelectedRow()) {
      table->deselectRowAtIndexPathAnimated(*selected, true);
    }
  }
}

void ORVFavoritesViewController::tappedMapButton() {
  showRowsOnMap();
}

void ORVFavoritesViewController::dismissFavoritesTableViewController() {
  if (const auto delegate = mapViewPresentationDelegate()) {
    delegate->dismissViewControllerUsingCurrentPresentationContextWithAnimation(*this, true);
  }
}

// --- Removing rows -------------------------------------------------------------------------

std::string ORVFavoritesViewController::unpinButtonText() const {
  return ORVLocalization::localizedString("Delete");
}

void ORVFavoritesViewController::closeConfirmations() {
  const auto& table = tableView();
  if (!table) return;
  // Goes over the visible rows instead of remembering which one is open, so it can be called at
  // any time, also when no confirmation is showing.
  forEachVisiblePlaceRow(*table, [](ORVMapObjectTableViewCell& row) {
    row.setEditingAnimated(false, false);
    if (row.rightSidedButton()) row.rightSidedButton()->setHidden(false);
  });
}

void ORVFavoritesViewController::rightSidedButtonPressed(ui::Button& button) {
  const auto& table = tableView();
  if (!table) return;
  // Makes viewNeedsReload drop its requests while the row is looked up and changed. Each way out
  // from here has to clear it again, or the screen would stop reloading.
  cellUpdateInProgress_ = true;
  const auto indexPath = ORVPlatformExtensions::indexPathForCellWithSubview(*table, button);
  const auto& rows = orvTableDataSet();
  // The button's cell may no longer match the data, so the index is checked against the rows: with
  // 3 rows, row 3 is refused.
  if (!indexPath || indexPath->section != 0 || indexPath->row < 0 ||
      static_cast<std::size_t>(indexPath->row) >= rows.size()) {
    cellUpdateInProgress_ = false;
    return;
  }
  // A table row can hold something other than a place; get_if and the cast then give null instead
  // of failing.
  const auto* row = std::get_if<std::shared_ptr<ORVGenericMapObject>>(
      &rows[static_cast<std::size_t>(indexPath->row)]);
  auto* place = row ? dynamic_cast<ORVMapObject*>(row->get()) : nullptr;
  std::string title;
  if (isOneList()) {
    title = ORVLocalization::localizedString("Delete");
  } else if (isSavedPlaces() && place && place->pinned().value_or(false)) {
    title = unpinButtonText();
  }
  // The cell may be null when the row is out of view; the button then gets height 0 and is not
  // attached below.
  auto cell = table->cellForRowAtIndexPath(*indexPath);
  const double height = cell ? cell->bounds().height : 0;
  auto confirmation = ui::Button::buttonWithType(ui::ButtonType::Custom);
  confirmation->setTitleForState(title, ui::kControlStateNormal);
  confirmation->setTitleColorForState(ui::Color::white(1), ui::kControlStateNormal);
  confirmation->setBackgroundColor(ui::Color::rgb255(255, 59, 48));
  confirmation->setOpaque(true);
  confirmation->setFrame({0, 0, kDeleteButtonWidth, height});

  std::weak_ptr<ORVFavoritesViewController> weak = weakSelf<ORVFavoritesViewController>();
  // At most one tap recognizer sits on the table. The one left from an earlier confirmation is
  // taken off before its pointer is overwritten, as it could not be removed afterwards.
  if (tableTap_) table->removeGestureRecognizer(tableTap_.get());
  tableTap_ = std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction("tableViewTappedAction:", [weak](ui::Object*) {
        if (auto screen = weak.lock()) screen->tableViewTappedAction();
      }));
  table->addGestureRecognizer(tableTap_);
  auto confirm = std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction("deleteGestureDetected:", [weak](ui::Object* sender) {
        // The view is taken from the recognizer and not captured: the button owns the recognizer,
        // so capturing the button would make a cycle.
        auto screen = weak.lock();
        auto* recognizer = dynamic_cast<ui::GestureRecognizer*>(sender);
        if (screen && recognizer && recognizer->view()) {
          screen->deleteRowAction(*recognizer->view());
        }
      }));
  confirm->setCancelsTouchesInView(false);
  confirmation->addGestureRecognizer(confirm);

  // Must come before this row is opened, because it closes the visible rows without exception and
  // would close the new confirmation too.
  closeConfirmations();
  if (auto* row = dynamic_cast<ORVMapObjectTableViewCell*>(cell.get())) {
    row->setEditingAccessoryView(confirmation);
    row->setEditingAnimated(true, true);
    if (row->rightSidedButton()) row->rightSidedButton()->setHidden(true);
  }
  cellUpdateInProgress_ = false;
}

void ORVFavoritesViewController::deleteRowAction(ui::View& confirmation) {
  const auto& table = tableView();
  if (!table) return;
  // Looked up before the confirmation is closed: the search goes from the button to its cell, and
  // closing may take the button out of the cell.
  const auto indexPath = ORVPlatformExtensions::indexPathForCellWithSubview(*table, confirmation);
  tableViewTappedAction();
  if (indexPath) deleteListEntryAction(*indexPath);
}

// Also runs for a tap elsewhere on the table, which so cancels the removal. A second call finds no
// recognizer and just closes the rows again.
void ORVFavoritesViewController::tableViewTappedAction() {
  closeConfirmations();
  if (tableTap_ && tableView()) tableView()->removeGestureRecognizer(tableTap_.get());
  tableTap_.reset();
}

void ORVFavoritesViewController::deleteListEntryAction(const ui::IndexPath& indexPath) {
  // A reference to the live data set, which setOrvTableDataSet replaces below. Neither rows nor
  // row may be used after that; place is a shared pointer of its own and stays valid.
  const auto& rows = orvTableDataSet();
  if (indexPath.section != 0 || indexPath.row < 0 ||
      static_cast<std::size_t>(indexPath.row) >= rows.size()) {
    return;
  }
  const auto* row = std::get_if<std::shared_ptr<ORVGenericMapObject>>(
      &rows[static_cast<std::size_t>(indexPath.row)]);
  const auto place = row ? std::dynamic_pointer_cast<ORVMapObject>(*row) : nullptr;

  std::vector<ORVTableRow> remaining = rows;
  // The rows behind the removed one move up: of 5 rows, removing row 2 leaves 4, and the former
  // row 3 is now row 2.
  remaining.erase(remaining.begin() + indexPath.row);
  const bool empty = remaining.empty();
  if (empty && guideStructure()) guideStructure()->setMapObjectObjTypeIDs(std::nullopt);
  // The data must shrink before the table deletes its row, since a table view expects the row
  // count after a deletion to agree with its data source.
  setOrvTableDataSet(std::move(remaining));

  enum class Mode { kSavedPlaces, kOneList, kOther };
  // Mode and list are settled here on the main thread and captured by value, so the background
  // work needs nothing from the screen and cannot be affected by a later change of node.
  const Mode mode = isSavedPlaces() ? Mode::kSavedPlaces
                    : isOneList()   ? Mode::kOneList
                                    : Mode::kOther;
  const auto list = currentList();
  std::weak_ptr<ORVFavoritesViewController> weak = weakSelf<ORVFavoritesViewController>();
  const auto table = tableView();
  // Set just when the completion will get as far as refreshAfterRemoval, which clears it. In the
  // other cases nothing would clear it, and viewNeedsReload would drop its requests from then on.
  if (mode != Mode::kOther && place) removalInProgress_ = true;
  ui::View::animateWithDurationAnimationsCompletion(
      kRemovalAnimationDuration,
      [table, indexPath] {
        if (table) {
          table->deleteRowsAtIndexPathsWithRowAnimation({indexPath},
                                                        ui::TableViewRowAnimation::Right);
        }
      },
      [weak, place, mode, list](bool) {
        if (mode == Mode::kOther || !place) return;
        // The records write through the Hub database's queue: off the main
        // thread, then the screen reads its rows again on the main thread.
        base::dispatchGlobal(base::QueuePriority::Background, [weak, place, mode, list] {
          // In one list the place leaves that list alone and keeps its pin and its other lists.
          // Among the saved places it loses both the pin and its membership in every list, since
          // either could bring it back.
          if (mode == Mode::kOneList) {
            if (list) place->removeFromList(*list);
          } else {
            if (const auto annotation = place->mapObjectAnnotation();
                annotation && annotation->pinned().value_or(false)) {
              annotation->setPinned(false);
            }
            place->removeFromAllLists();
          }
          // Comes after the record changes, so that the place cache handles the place in its new
          // state.
          ORVMapObjectSingleton::sharedInstance()->handleMapObject(place);
          base::RunLoop::main().post([weak] {
            // The block owns the place but not the screen: if the user has left by now, the
            // removal is stored all the same and just the refresh is skipped.
            if (auto screen = weak.lock()) screen->refreshAfterRemoval();
          });
        });
      });
  // Runs at once, without waiting for the animation or the stored changes, so the placeholder
  // appears as the last row leaves.
  showPlaceholderIfRequired();
}

void ORVFavoritesViewController::refreshAfterRemoval() {
  // Cleared before the check of the node, so that an early return does not leave reloads blocked.
  removalInProgress_ = false;
  const auto& node = guideStructure();
  if (!node) return;
  // The node must let go of what it has cached first, or the reads below could bring the removed
  // place back.
  node->releaseCaches();
  if (activeMapIsIndexed()) {
    node->setMapObjectObjTypeIDs(std::nullopt);
    // The rows come straight from the node's fresh result; a null result counts as no rows.
    const auto result = node->mapObjectFactoryObj();
    setOrvTableDataSet(result ? rowsOf(result->mapObjects()) : std::vector<ORVTableRow>{});
    // Forgets the bar's types and friends and shows the fresh rows.
    ORVRootTableViewController::reloadDataFromDB();
    showPlaceholderIfRequired();
    return;
  }
  // Drops the result held from before the removal, so that the filter bar and the rows are not
  // built from it again.
  mapObjectFactoryObj_.reset();
  if (scrollAndFilterBar()) scrollAndFilterBar()->reloadData();
  insertFilterBarToTableHeader();
  reloadRecommendationDataFromDB();
  showPlaceholderIfRequired();
}

// --- Table editing ---------------------------------------------------------------------------

void ORVFavoritesViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    ui::TableView&, ui::TableViewCellEditingStyle style, const ui::IndexPath& indexPath) {
  // A swipe ends in the same removal as the confirmation button, so both share its checks and its
  // background work.
  if (style == ui::TableViewCellEditingStyle::Delete) deleteListEntryAction(indexPath);
}

std::optional<std::string>
ORVFavoritesViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  if (isOneList()) return ORVLocalization::localizedString("Delete");
  if (isSavedPlaces()) return unpinButtonText();
  return std::nullopt;
}

void ORVFavoritesViewController::tableViewWillBeginEditingRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath) {
  // A confirmation opened by a row's button is closed first, so that no two rows offer a deletion
  // at once.
  closeConfirmations();
  if (auto* row =
          dynamic_cast<ORVMapObjectTableViewCell*>(table.cellForRowAtIndexPath(indexPath).get())) {
    if (row->rightSidedButton()) row->rightSidedButton()->setHidden(true);
  }
}

void ORVFavoritesViewController::tableViewDidEndEditingRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath) {
  // After a deletion, or once the row has scrolled away, there may be no cell at this path; the
  // cast then gives null and nothing is restored.
  if (auto* row =
          dynamic_cast<ORVMapObjectTableViewCell*>(table.cellForRowAtIndexPath(indexPath).get())) {
    if (row->rightSidedButton()) row->rightSidedButton()->setHidden(false);
  }
}
