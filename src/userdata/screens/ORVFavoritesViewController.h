#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guide/screens/ORVMapsPOITableViewController.h"
#include "platform/base/NotificationCenter.h"

namespace ui {
class Button;
class GestureRecognizer;
class Label;
class View;
}  // namespace ui

// The saved places (over a pinned node) or the places of one personal list
// (over a bookmarked node): the guide list screen with an empty-state
// placeholder (saved places only), a sign-up banner on tablets while the Hub
// is on and nobody is signed in, and removal of rows. The row's right-hand
// button (or a swipe) opens a red confirmation button; removing a row
// unpins the place and takes it out of every list (saved places) or takes it
// out of the shown list (one list), then reads the rows again once. With any
// other node a removal only drops the row from the screen. Content changes
// ("listMapObjChange", "pinnedChange") reload it at once in view, else on
// its next appearance. Main thread.
class ORVFavoritesViewController : public ORVMapsPOITableViewController {
 public:
  static constexpr const char* kNibName = "ORVFavoritesViewController_iPhone";
  static constexpr double kDeleteButtonWidth = 82;
  static constexpr double kRemovalAnimationDuration = 0.3;

  ORVFavoritesViewController(std::shared_ptr<ORVGuideStructure> node, std::shared_ptr<ORVMap> map);
  ~ORVFavoritesViewController() override;

  bool cellUpdateInProgress() const { return cellUpdateInProgress_; }
  // The placeholder's outlets (connected by the layout when the view loads).
  const std::shared_ptr<ui::View>& noSavesYetView() const { return noSavesYetView_; }
  void setNoSavesYetView(std::shared_ptr<ui::View> view) { noSavesYetView_ = std::move(view); }
  const std::shared_ptr<ui::Label>& noSavesYetPrimaryLabel() const { return primaryLabel_; }
  void setNoSavesYetPrimaryLabel(std::shared_ptr<ui::Label> label) {
    primaryLabel_ = std::move(label);
  }
  const std::shared_ptr<ui::Label>& noSavesYetSecondaryLabel() const { return secondaryLabel_; }
  void setNoSavesYetSecondaryLabel(std::shared_ptr<ui::Label> label) {
    secondaryLabel_ = std::move(label);
  }
  const std::shared_ptr<ui::Label>& noSavesYetDescriptionLabel() const { return descriptionLabel_; }
  void setNoSavesYetDescriptionLabel(std::shared_ptr<ui::Label> label) {
    descriptionLabel_ = std::move(label);
  }

  std::optional<std::string> orv_nameForScreenTracking() const override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The base's page view on appearing is not sent by this screen.
  void trackViewLoad() override {}
  void viewNeedsReload() override;

  void showMapObjectOnMap(const std::shared_ptr<ORVGenericMapObject>& place) override;
  // Every row on the map, fitted.
  void tappedMapButton();
  void dismissFavoritesTableViewController();
  void rightSidedButtonPressed(ui::Button& button) override;
  // The confirmation button was tapped: removes its row.
  void deleteRowAction(ui::View& confirmation);
  // Closes every open confirmation.
  void tableViewTappedAction();
  // Removes the row and updates its place (in the background), then reads
  // the rows again.
  void deleteListEntryAction(const ui::IndexPath& indexPath);
  void showPlaceholderIfRequired();
  std::string unpinButtonText() const;
  void filterSegmentedControlChanged(ui::SegmentedControl& control);

  void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView& tableView,
                                                    ui::TableViewCellEditingStyle style,
                                                    const ui::IndexPath& indexPath) override;
  std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void tableViewWillBeginEditingRowAtIndexPath(ui::TableView& tableView,
                                               const ui::IndexPath& indexPath) override;
  void tableViewDidEndEditingRowAtIndexPath(ui::TableView& tableView,
                                            const ui::IndexPath& indexPath) override;

 private:
  bool isSavedPlaces() const;
  bool isOneList() const;
  // Every visible row leaves editing and shows its right-hand button.
  void closeConfirmations();
  void showSignUpBannerIfRequired();
  // Reads the rows again from the node after a removal.
  void refreshAfterRemoval();

  bool cellUpdateInProgress_ = false;
  // From a removal until its rows are read again: the content notifications
  // its own changes post are answered by that one reading.
  bool removalInProgress_ = false;
  std::shared_ptr<ui::View> noSavesYetView_;
  std::shared_ptr<ui::Label> primaryLabel_;
  std::shared_ptr<ui::Label> secondaryLabel_;
  std::shared_ptr<ui::Label> descriptionLabel_;
  std::shared_ptr<ui::GestureRecognizer> tableTap_;
  std::vector<base::ObserverToken> menuObservers_;
};
