#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/ORVFacebookManager.h"
#include "accounts/screens/ORVUserListViewController.h"
#include "platform/device/AccountStore.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"

class ORVSearchBar;
namespace ui {
class ActivityIndicatorView;
}

// "Add Friends": a search of Hub users by name above the ways of finding
// friends among the contacts, Facebook friends and Twitter friends. Its
// search results are a user list of type 0 in the search display
// controller's table; while none show, the screen's table lists the
// sources. Typing alone sends nothing: the keyboard's search key does (and
// showing the screen again with 2 or more characters in the bar). Main
// thread.
class ORVFriendFinderTableViewController : public ORVUserListViewController,
                                           public ui::SearchDisplayDelegate,
                                           public ui::SearchBarDelegate,
                                           public ui::ActionSheetDelegate,
                                           public ORVFacebookSessionListener {
 public:
  static constexpr const char* kNibName = "ORVFriendFinderTableViewController";
  static constexpr const char* kSourceCellIdentifier = "c1";
  // The kinds of the access notice.
  static constexpr int kLockedTwitter = 0;
  static constexpr int kLockedContacts = 1;
  // The platform has no address book.
  static constexpr int kLockedContactsNotAvailable = 2;

  explicit ORVFriendFinderTableViewController(std::string nibName = kNibName);
  ~ORVFriendFinderTableViewController() override;

  // Outlets of the layout.
  const std::shared_ptr<ORVSearchBar>& userSearchBar() const { return userSearchBar_; }
  void setUserSearchBar(std::shared_ptr<ORVSearchBar> bar) { userSearchBar_ = std::move(bar); }
  const std::shared_ptr<ui::View>& overlayView() const { return overlayView_; }
  bool cancelButtonClicked() const { return cancelButtonClicked_; }
  bool userSearching() const { return userSearching_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& footerActivityIndicator() const {
    return footerActivityIndicator_;
  }
  int numberOfRows() const { return numberOfRows_; }
  int emailRow() const { return emailRow_; }
  int facebookRow() const { return facebookRow_; }
  int twitterRow() const { return twitterRow_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  // Search display.
  void searchDisplayControllerWillBeginSearch(ui::SearchDisplayController& c) override;
  bool searchDisplayControllerShouldReloadTableForSearchString(ui::SearchDisplayController& c,
                                                               const std::string& text) override;
  void searchDisplayControllerWillEndSearch(ui::SearchDisplayController& c) override;
  void searchDisplayControllerDidLoadSearchResultsTableView(ui::SearchDisplayController& c,
                                                            ui::TableView& table) override;
  // Search bar.
  void searchBarTextDidChange(ui::SearchBar& bar, const std::string& text) override;
  void searchBarSearchButtonClicked(ui::SearchBar& bar) override;
  void searchBarCancelButtonClicked(ui::SearchBar& bar) override;

  void searchUser();
  void stopActivityIndication();
  void reloadBackgroundTableView();
  void userRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override;
  // The footer spinner of the search results table (the user list's own
  // footer is not used here).
  void showTableFooterActivityIndicator();
  void hideTableFooterActivityIndicator();
  void userImageDidLoad(const ui::IndexPath& indexPath) override;

  // Table: user rows while there are users, else the source rows.
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

  // Sources.
  void setUpTableViewStructure();
  void getABEmailAddresses();
  void getEmailAdresses();
  void getFBToken();
  void didLogin();
  void getTwitterScreenName();
  void showTwitterAccountActionSheet();
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;
  void openTwitterFriendList(const std::optional<std::string>& userName);
  void showLockedScreen(int kind);
  void openFriendListWithType(std::int32_t type,
                              const std::optional<std::vector<std::string>>& contactEmails,
                              const std::optional<std::string>& twitterName,
                              const std::optional<std::string>& facebookToken);
  // Login object of the Facebook manager.
  void fbDidLogin() override;
  void fbDidNotLogin(bool cancelled) override;

 private:
  void deselectSelectedRow();
  bool isTablet() const;
  void setSeparatorGrey();
  std::shared_ptr<ui::TableView> resultsTable() const;
  // The key of the pending spinner hiding.
  std::string stopIndicationKey() const;

  std::shared_ptr<ORVSearchBar> userSearchBar_;
  std::shared_ptr<ui::View> overlayView_;
  bool cancelButtonClicked_ = false;
  bool userSearching_ = false;
  std::shared_ptr<ui::ActivityIndicatorView> footerActivityIndicator_;
  int numberOfRows_ = 1;
  int emailRow_ = 0;
  int facebookRow_ = 0;
  int twitterRow_ = 0;
  std::vector<device::DeviceAccount> twitterAccounts_;
};
