#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/ORVLazyUserImageLoadViewController.h"
#include "hub/ORVHubUserRequestDelegate.h"

class ORVHubUser;
class ORVMapScreen;
class ORVMapViewPresentationDelegate;
namespace ui {
class ActivityIndicatorView;
class SearchDisplayController;
class View;
}  // namespace ui

// A table of Hub users: the followers of a user, the users a user follows,
// or (list type 0, in the Add Friends screen) the users a name search found.
// The creator sets the list type, the user and the presentation delegate
// before the view loads.
//
// The first page shows a progress overlay and locks the navigation stack
// (Back stays usable) and, on the tablet, the map screen. Further pages are
// asked for as rows near the end come on screen, one at a time, while the
// Hub reports remaining users; the table's footer shows a spinner meanwhile.
// A list of fewer than 50 rows asks for no further page. A failed page puts
// an error view over the table, keeps the rows received and ends the paging
// (asking again at once would repeat the failure without end). Rows of users
// with a confirmed account carry a follow button that follows or unfollows
// at once; a row opens that user's profile. Pictures load lazily. A screen
// that is popped detaches itself from the facade, so later replies go
// nowhere. Main thread.
class ORVUserListViewController : public ORVLazyUserImageLoadViewController,
                                  public ORVHubUserRequestDelegate {
 public:
  static constexpr const char* kNibName = "ORVUserListViewController";
  // What the list shows.
  static constexpr std::int32_t kSearchResults = 0;
  static constexpr std::int32_t kFollowing = 1;
  static constexpr std::int32_t kFollowers = 2;
  static constexpr double kRowHeight = 52;
  // Rows from the end at which the next page is asked for.
  static constexpr std::uint32_t kPageLookAhead = 50;
  static constexpr const char* kUserCellIdentifier = "HubUserCustomCell";
  static constexpr const char* kPlainCellIdentifier = "Cell";

  explicit ORVUserListViewController(std::string nibName = kNibName);
  ~ORVUserListViewController() override;

  // --- Set by the creator ----------------------------------------------------------------
  void setUserListType(std::int32_t type) { userListType_ = type; }
  std::int32_t userListType() const { return userListType_; }
  void setCurrentUser(std::shared_ptr<ORVHubUser> user) { currentUser_ = std::move(user); }
  const std::shared_ptr<ORVHubUser>& currentUser() const { return currentUser_; }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  // The presentation delegate when it is the main map screen, else null.
  std::shared_ptr<ORVMapScreen> mapViewControllerDelegate() const;
  // The search whose results this list shows (list type 0), or null.
  virtual std::shared_ptr<ui::SearchDisplayController> searchDisplayController() const {
    return searchDisplayController_;
  }
  void setSearchDisplayController(std::shared_ptr<ui::SearchDisplayController> controller) {
    searchDisplayController_ = std::move(controller);
  }

  // --- State -----------------------------------------------------------------------------
  // The rows, in the order received.
  const std::vector<std::shared_ptr<ORVHubUser>>& users() const { return users_; }
  // A further page was asked for and has not been answered.
  bool loadingInProgress() const { return loadingInProgress_; }
  // The footer's spinner while more rows may follow, else null.
  const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const {
    return activityIndicator_;
  }
  // The error view over the table after a failed page, else null.
  const std::shared_ptr<ui::View>& errorView() const { return errorView_; }
  // Which detail text the rows show (see ORVAuthenticatedUserTableViewCell).
  virtual std::int32_t detailTextType() const { return 0; }

  // --- Loading ---------------------------------------------------------------------------
  // The overlay, then the first page.
  void getFollowers();
  void getFollowing();
  // The next page of the list.
  void getMoreFollowers();
  void getMoreFollowing();
  void getMoreUserSearchResults();
  // Marks a page as loading and asks for the next one of the list's type.
  void startLoadingMoreUsers();

  // --- Replies ---------------------------------------------------------------------------
  void followersRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override;
  void followingRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override;
  void followingRetrievedFromDB(const std::vector<std::shared_ptr<ORVHubUser>>& users) override;

  // --- Display and actions ---------------------------------------------------------------
  void displayErrorMessageWithCode(std::int32_t code);
  void showActivityIndicator();
  void showTableFooterActivityIndicator();
  void hideTableFooterActivityIndicator();
  // The follow button of a row was tapped (`sender` is the button).
  void followShortcutButtonPressed(ui::Object* sender);
  void loadImagesForOnscreenRows() override;
  void userImageDidLoad(const ui::IndexPath& indexPath) override;

  // --- Screen ----------------------------------------------------------------------------
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  // --- Table -----------------------------------------------------------------------------
  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

 protected:
  std::vector<std::shared_ptr<ORVHubUser>>& mutableUsers() { return users_; }
  void setLoadingInProgress(bool loading) { loadingInProgress_ = loading; }
  // A failed page ends the paging: no further page is asked for (the error
  // view covers the list until the screen closes) until this is cleared, as
  // a new search does.
  bool pagingFailed() const { return pagingFailed_; }
  void setPagingFailed(bool failed) { pagingFailed_ = failed; }
  // Lets go of the overlay and unlocks the navigation stack and the map.
  void unlockScreens();
  // "/me/<page>..." for the device's own user, else "/otheruser/<page>...".
  std::string pageViewPath(const std::string& page) const;

 private:
  void listRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode,
                     const std::string& page);
  void setMapScreenTakesTouches(bool enabled);

  std::int32_t userListType_ = kSearchResults;
  std::shared_ptr<ORVHubUser> currentUser_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  std::shared_ptr<ui::SearchDisplayController> searchDisplayController_;
  std::vector<std::shared_ptr<ORVHubUser>> users_;
  bool loadingInProgress_ = false;
  bool pagingFailed_ = false;
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
  std::shared_ptr<ui::View> errorView_;
};
