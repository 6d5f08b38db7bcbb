/*
 * Runs the Add Friends screen, which searches users by name and finds friends through contacts,
 * Facebook or Twitter. One table delegate serves the main table and the search results: with users
 * in the list both show users, otherwise the main table shows the source rows. A search sends a
 * request whose answer arrives in userRetrieved, which fills the list and reveals the results. A
 * source row first obtains access and its data, then pushes a friend list or an access notice.
 * Callbacks from other threads go through the main loop and hold the screen weakly.
 */
#include "accounts/screens/ORVFriendFinderTableViewController.h"

#include <cstdint>
#include <functional>
#include <utility>

#include "accounts/ORVHubAuthController.h"
#include "accounts/screens/ORVAccountScreenSupport.h"
#include "accounts/screens/ORVFriendFinderLayouts.h"
#include "accounts/screens/ORVHubFriendListTableViewController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "places/ui/ORVSearchBar.h"
#include "platform/base/RunLoop.h"
#include "platform/device/AddressBook.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ui/ORVLockedViewController.h"
#include "shell/ui/ORVTableViewCellWithCenteredImage.h"

namespace {

using accountscreens::tr;
using accountscreens::trackPageView;

// Hides the bar's spinner a moment after a reply, so that a quick reply
// still shows it.
constexpr double kStopIndicationDelay = 0.1;
// The overlay begins just below the search bar, which the layout makes 44 points high, so the bar
// stays usable.
constexpr double kOverlayTop = 44;
constexpr double kOverlayHeight = 1000;
constexpr double kFooterHeight = 50;

ui::Color separatorGrey() {
  return ui::Color::white(224.0 / 255.0);
}

// The number of characters (code points) of UTF-8 text.
std::size_t ffCharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Bytes of the form 10xxxxxx continue a character and are skipped: "é" is the bytes C3 A9, of
    // which only C3 counts, giving 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

ORVFriendFinderTableViewController::ORVFriendFinderTableViewController(std::string nibName)
    : ORVUserListViewController(std::move(nibName)) {
  // Done on construction, so that the nib name is known before the view is loaded.
  ORVFriendFinderLayouts::registerLayoutsOnce();
}

// The Facebook manager holds its listener weakly: a screen that is gone is
// no longer its login delegate.
ORVFriendFinderTableViewController::~ORVFriendFinderTableViewController() {
  // The key is built from this object's address, so a pending call must go before another screen
  // can get the same address.
  base::RunLoop::main().cancelPerforms(stopIndicationKey());
}

bool ORVFriendFinderTableViewController::isTablet() const {
  return ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
}

void ORVFriendFinderTableViewController::viewDidLoad() {
  ORVUserListViewController::viewDidLoad();
  userSearching_ = false;
  cancelButtonClicked_ = false;
  setTitle(tr("Add Friends"));
  if (userSearchBar_) {
    userSearchBar_->setPlaceholder(tr("Search friends on Orvane"));
    // The bar and the results controller are given weak references to the screen as their
    // listener, so these do not keep it alive.
    userSearchBar_->setDelegate(weakSelf<ORVFriendFinderTableViewController>());
    auto search = std::make_shared<ui::SearchDisplayController>(
        userSearchBar_, self<ORVFriendFinderTableViewController>());
    search->attach();
    search->setDelegate(weakSelf<ORVFriendFinderTableViewController>());
    search->setSearchResultsDataSource(weakSelf<ORVFriendFinderTableViewController>());
    search->setSearchResultsDelegate(weakSelf<ORVFriendFinderTableViewController>());
    setSearchDisplayController(std::move(search));
  }
  // Made here without a size; viewWillAppear gives it its frame, when the view's width is current.
  overlayView_ = std::make_shared<ui::View>();
  if (isTablet()) {
    overlayView_->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.5));
    setEdgesForExtendedLayout(ui::kRectEdgeNone);
    tableView()->setBackgroundColor(ui::Color::white(1));
  } else {
    overlayView_->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.8));
    setAutomaticallyAdjustsScrollViewInsets(true);
  }
  // The source rows are worked out once the view exists and before the table is reloaded in
  // viewWillAppear.
  setUpTableViewStructure();
}

void ORVFriendFinderTableViewController::setSeparatorGrey() {
  tableView()->setSeparatorColor(separatorGrey());
}

void ORVFriendFinderTableViewController::viewWillAppear(bool animated) {
  // The screen returns with the search closed, so the source rows or the users of the main table
  // are in view.
  if (const auto search = searchDisplayController()) search->setActiveAnimated(false, true);
  setSeparatorGrey();
  tableView()->reloadData();
  ORVUserListViewController::viewWillAppear(animated);
  overlayView_->setFrame({0, kOverlayTop, view()->frame().width, kOverlayHeight});
  trackPageView("/me/usersearch");
}

void ORVFriendFinderTableViewController::viewDidAppear(bool animated) {
  ORVUserListViewController::viewDidAppear(animated);
  // Text still in the bar is searched again, so that the results are fresh on return. The length
  // is counted in characters, not bytes: a single "é" takes two bytes but does not start a search.
  if (userSearchBar_ && ffCharacterCount(userSearchBar_->text()) >= 2) searchUser();
}

unsigned ORVFriendFinderTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

bool ORVFriendFinderTableViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return orientation == ui::InterfaceOrientation::Portrait;
}

std::optional<std::string> ORVFriendFinderTableViewController::orv_nameForScreenTracking() const {
  return std::string("Add Friends");
}

// Null when there is no results controller, for instance when the layout supplied no search bar;
// the callers test for it.
std::shared_ptr<ui::TableView> ORVFriendFinderTableViewController::resultsTable() const {
  const auto search = searchDisplayController();
  return search ? search->searchResultsTableView() : nullptr;
}

std::string ORVFriendFinderTableViewController::stopIndicationKey() const {
  // The object's address sets apart two screens of this class, so neither cancels the other's
  // delayed call.
  return "ORVFriendFinder.stopActivityIndication." +
         std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

// --- Typing ----------------------------------------------------------------------

void ORVFriendFinderTableViewController::reloadBackgroundTableView() {
  auto table = tableView();
  // Hides the row lines behind the overlay during a search; setSeparatorGrey brings them back when
  // the search ends or is cancelled.
  table->setSeparatorColor(ui::Color::clear());
  mutableUsers().clear();
  table->reloadData();
}

void ORVFriendFinderTableViewController::searchDisplayControllerWillBeginSearch(
    ui::SearchDisplayController& c) {
  reloadBackgroundTableView();
  // The results table stays invisible until userRetrieved has an answer to show, so it does not
  // say "No Results" while the user is still typing.
  c.searchResultsTableView()->setAlpha(0);
}

// Typing only dims the screen and hides old results; no request goes out until the search button
// is tapped.
bool ORVFriendFinderTableViewController::searchDisplayControllerShouldReloadTableForSearchString(
    ui::SearchDisplayController& c, const std::string& text) {
  if (!text.empty()) {
    view()->addSubview(overlayView_);
  } else {
    overlayView_->removeFromSuperview();
  }
  c.searchResultsTableView()->setAlpha(0);
  return true;
}

void ORVFriendFinderTableViewController::searchDisplayControllerWillEndSearch(
    ui::SearchDisplayController&) {
  overlayView_->removeFromSuperview();
  // Undoes reloadBackgroundTableView, which made the separators clear when the search began.
  setSeparatorGrey();
  tableView()->reloadData();
}

void ORVFriendFinderTableViewController::searchDisplayControllerDidLoadSearchResultsTableView(
    ui::SearchDisplayController&, ui::TableView& table) {
  if (isTablet()) table.setBackgroundColor(ui::Color::white(1));
}

void ORVFriendFinderTableViewController::searchBarTextDidChange(ui::SearchBar&,
                                                                const std::string& text) {
  // The first text change after a cancel is skipped, since cancelling has already emptied the
  // list. The flag is cleared at once, so the next change counts again.
  if (cancelButtonClicked_) {
    cancelButtonClicked_ = false;
    return;
  }
  // The results controller hides its table for an empty bar without asking
  // whether to reload, so the overlay goes here as well.
  if (text.empty() && overlayView_) overlayView_->removeFromSuperview();
  // The found users belong to the earlier text, so any edit drops them.
  mutableUsers().clear();
}

// --- Searching ----------------------------------------------------------------------

void ORVFriendFinderTableViewController::searchBarSearchButtonClicked(ui::SearchBar&) {
  // A new search must start from the beginning and not from the offset a previous one reached, so
  // this comes before the request.
  ORVHubObjectController::sharedInstance()->setLastOffset(0);
  searchUser();
}

void ORVFriendFinderTableViewController::searchUser() {
  if (!userSearchBar_) return;
  // While this is set and no users are listed, the main table reports no rows, which keeps the
  // source rows from showing behind the search.
  userSearching_ = true;
  // Emptied before the request, so that the answer starts a new list instead of being appended to
  // the old one.
  mutableUsers().clear();
  userSearchBar_->setActivityIndicatorVisible(true);
  ORVHubObjectController::sharedInstance()->findUserByAsync(
      userSearchBar_->text(), self<ORVFriendFinderTableViewController>());
}

void ORVFriendFinderTableViewController::stopActivityIndication() {
  if (userSearchBar_) userSearchBar_->setActivityIndicatorVisible(false);
}

// Handles both a first answer and a further page. A failure resets the search and shows the error;
// a success adds the users, adjusts the paging footer, stops the bar's spinner and reveals the
// results.
void ORVFriendFinderTableViewController::userRetrieved(const ORVHubUsers& users, bool success,
                                                       std::int32_t errorCode) {
  // Cleared before success is examined, so that a page can be requested again after a failed one.
  setLoadingInProgress(false);
  if (!success) {
    trackPageView("/me/usersearch/error");
    if (const auto search = searchDisplayController(); search && search->searchBar()) {
      // Uses the cancel path to clear the list, the footer, the offset and the search state, then
      // closes the search before the error is shown.
      searchBarCancelButtonClicked(*search->searchBar());
      search->setActiveAnimated(false, true);
    }
    displayErrorMessageWithCode(errorCode);
    return;
  }
  if (users && !users->empty()) {
    trackPageView("/me/usersearch/foundusers");
    auto& rows = mutableUsers();
    // Further pages are appended in the order received: 20 listed users and a page of 10 make 30,
    // with the new ones at positions 20 to 29. An empty list takes a copy of the answer.
    if (rows.empty()) {
      rows = *users;
    } else {
      rows.insert(rows.end(), users->begin(), users->end());
    }
    // A rest of 0 means that no further page is left, so the spinner under the list goes.
    if (ORVHubObjectController::sharedInstance()->lastRest() == 0) {
      hideTableFooterActivityIndicator();
    } else {
      showTableFooterActivityIndicator();
    }
  } else {
    trackPageView("/me/usersearch/notfoundusers");
    // No rows, so no further page: a spinner left by an earlier search
    // must not turn under "No Results".
    hideTableFooterActivityIndicator();
  }
  // Reloaded while userSearching_ is still set, so after an empty answer the main table has no
  // rows to show behind the results.
  tableView()->reloadData();
  std::weak_ptr<ORVFriendFinderTableViewController> weak =
      weakSelf<ORVFriendFinderTableViewController>();
  // The weak reference covers a screen that goes away during the delay; the key lets the
  // destructor withdraw the call.
  base::RunLoop::main().performAfter(stopIndicationKey(), kStopIndicationDelay, [weak] {
    if (auto screen = weak.lock()) screen->stopActivityIndication();
  });
  if (auto results = resultsTable()) {
    // Counterpart of the alpha of 0 set while typing; without it the loaded rows would stay
    // invisible.
    results->setAlpha(1);
    results->reloadData();
  }
  if (overlayView_) overlayView_->removeFromSuperview();
  userSearching_ = false;
}

// Also called by userRetrieved after a failure, so it must leave the state of a screen that has
// never searched.
void ORVFriendFinderTableViewController::searchBarCancelButtonClicked(ui::SearchBar& bar) {
  ORVHubObjectController::sharedInstance()->setLastOffset(0);
  // Only this class of bar has a spinner; any other bar is left alone.
  if (auto* orvBar = dynamic_cast<ORVSearchBar*>(&bar)) orvBar->setActivityIndicatorVisible(false);
  mutableUsers().clear();
  hideTableFooterActivityIndicator();
  setSeparatorGrey();
  // Makes searchBarTextDidChange ignore the next change of the text.
  cancelButtonClicked_ = true;
  userSearching_ = false;
}

void ORVFriendFinderTableViewController::showTableFooterActivityIndicator() {
  // An existing footer is kept, so repeated calls neither stack spinners nor restart the
  // animation, and without a further page none is made.
  if (footerActivityIndicator_ || ORVHubObjectController::sharedInstance()->lastRest() == 0) return;
  auto results = resultsTable();
  if (!results) return;
  const double width = tableView()->frame().width;
  auto footer = std::make_shared<ui::View>(ui::Rect{0, 0, width, kFooterHeight});
  footerActivityIndicator_ =
      std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
  // Centred in the footer: for a table 320 points wide the point is (160, 25).
  footerActivityIndicator_->setCenter({width / 2, kFooterHeight / 2});
  footerActivityIndicator_->setHidesWhenStopped(true);
  footerActivityIndicator_->startAnimating();
  footer->addSubview(footerActivityIndicator_);
  results->setTableFooterView(footer);
}

void ORVFriendFinderTableViewController::hideTableFooterActivityIndicator() {
  if (!footerActivityIndicator_) return;
  footerActivityIndicator_->stopAnimating();
  // An empty view takes the place of the footer, which frees the 50 points the spinner used.
  if (auto results = resultsTable()) results->setTableFooterView(std::make_shared<ui::View>());
  // The pointer doubles as the mark that a footer is shown, so clearing it lets the next call make
  // a new one.
  footerActivityIndicator_.reset();
}

void ORVFriendFinderTableViewController::userImageDidLoad(const ui::IndexPath& indexPath) {
  auto results = resultsTable();
  // A picture may arrive after the list has been shortened or emptied, and reloading a row that no
  // longer exists would fail.
  if (!results || indexPath.row >= static_cast<int>(users().size())) return;
  // Rows without a cell on screen need no reload; they take the picture when they are next shown.
  if (results->cellForRowAtIndexPath(indexPath)) {
    results->reloadRowsAtIndexPathsWithRowAnimation({indexPath}, ui::TableViewRowAnimation::None);
  }
}

// --- Table ---------------------------------------------------------------------------

int ORVFriendFinderTableViewController::tableViewNumberOfRowsInSection(ui::TableView& tableView,
                                                                       int section) {
  // Users take precedence in both tables; only an empty list leads to the source rows.
  if (!users().empty()) return static_cast<int>(users().size());
  // The results table lists found users only, so that an empty answer
  // shows its "No Results".
  if (&tableView != this->tableView().get()) return 0;
  (void)section;
  return userSearching_ ? 0 : numberOfRows_;
}

std::shared_ptr<ui::TableViewCell>
ORVFriendFinderTableViewController::tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                                   const ui::IndexPath& indexPath) {
  // This must make the same choice as the row count: users if there are any, otherwise a source
  // row.
  if (!users().empty()) {
    return ORVUserListViewController::tableViewCellForRowAtIndexPath(tableView, indexPath);
  }
  // A reused cell may come from another source row, so each branch below sets the title, the
  // detail and the picture.
  auto cell = tableView.dequeueReusableCellWithIdentifier(kSourceCellIdentifier);
  if (!cell) {
    cell = std::make_shared<ORVTableViewCellWithCenteredImage>(ui::TableViewCellStyle::Subtitle,
                                                               kSourceCellIdentifier);
  }
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  cell->detailTextLabel()->setTextColor(ui::Color::white(0.5));
  const int row = indexPath.row;
  // Tested first because a source that is not offered keeps index 0. With Facebook absent,
  // facebookRow_ is 0 as well, and row 0 must still be the contacts.
  if (row == emailRow_) {
    cell->textLabel()->setText(tr("Contacts"));
    cell->detailTextLabel()->setText(tr("Search phone contacts for friends"));
    cell->imageView()->setImage(ui::imageNamed("contacts_icon"));
  } else if (row == facebookRow_) {
    cell->textLabel()->setText(tr("Facebook"));
    cell->detailTextLabel()->setText(tr("Search Facebook for friends"));
    cell->imageView()->setImage(ui::imageNamed("SocialFacebookIcon"));
  } else if (row == twitterRow_) {
    cell->textLabel()->setText(tr("Twitter"));
    cell->detailTextLabel()->setText(tr("Search Twitter for friends"));
    cell->imageView()->setImage(ui::imageNamed("SocialTwitterIcon"));
  }
  return cell;
}

std::optional<double> ORVFriendFinderTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  if (!users().empty()) {
    return ORVUserListViewController::tableViewHeightForRowAtIndexPath(tableView, indexPath);
  }
  // No height is given for the source rows, unlike the user rows above.
  return std::nullopt;
}

void ORVFriendFinderTableViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) {
  (void)tableView, (void)cell;
  // Source rows have no pages, so paging concerns only a list of users.
  if (users().empty()) return;
  // The user list's paging, with the footer of the search results table.
  if (ORVHubObjectController::sharedInstance()->lastRest() == 0) {
    hideTableFooterActivityIndicator();
    return;
  }
  const auto count = static_cast<std::uint32_t>(users().size());
  // Loading starts before the last row is reached. The progress flag, which userRetrieved clears,
  // holds back a second request while one is under way.
  if (!loadingInProgress() && static_cast<std::uint32_t>(indexPath.row) > count - kPageLookAhead) {
    startLoadingMoreUsers();
  }
}

void ORVFriendFinderTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // As long as users are listed, a tapped row is a user and its index says nothing about a source.
  if (!users().empty()) {
    ORVUserListViewController::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
    return;
  }
  // The contacts row is tested first: an absent source keeps index 0.
  if (indexPath.row == emailRow_) {
    getABEmailAddresses();
  } else if (indexPath.row == facebookRow_) {
    getFBToken();
  } else if (indexPath.row == twitterRow_) {
    getTwitterScreenName();
  }
}

void ORVFriendFinderTableViewController::deselectSelectedRow() {
  // A Facebook or action sheet answer can come when the view is not loaded; asking for the table
  // then would load it just to clear a selection.
  if (!isViewLoaded()) return;
  auto table = tableView();
  if (const auto selected = table->indexPathForSelectedRow()) {
    table->deselectRowAtIndexPathAnimated(*selected, true);
  }
}

// --- Sources ---------------------------------------------------------------------------

void ORVFriendFinderTableViewController::setUpTableViewStructure() {
  int rows = 1;
  emailRow_ = 0;
  facebookRow_ = 0;
  twitterRow_ = 0;
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  // Facebook is offered only to an active user whose lastLogin is 1 and whose authenticated value
  // is set and not 0; a missing value counts as 0.
  if (user && user->lastLogin() == 1 && user->authenticated().value_or(0) != 0) {
    facebookRow_ = rows++;
  }
  if (ORVFacebookManager::sharedInstance()->isTwitterAllowed()) twitterRow_ = rows++;
  numberOfRows_ = rows;
}

// Opens the list at once when access has been granted, asks when it has not been decided yet, and
// shows a notice in the remaining cases.
void ORVFriendFinderTableViewController::getABEmailAddresses() {
  auto book = device::AddressBook::installed();
  // Tested before the authorisation, since a system without contacts has nothing to grant.
  if (!book->available()) {
    showLockedScreen(kLockedContactsNotAvailable);
    return;
  }
  switch (book->authorizationStatus()) {
    case device::AddressBookAuthorization::NotDetermined: {
      std::weak_ptr<ORVFriendFinderTableViewController> weak =
          weakSelf<ORVFriendFinderTableViewController>();
      book->requestAccess([weak](bool granted, std::int32_t errorCode) {
        // On a thread of the address book.
        base::RunLoop::main().post([weak, granted, errorCode] {
          // The user may have left the screen while the system's question was open; then the
          // answer is dropped.
          auto screen = weak.lock();
          if (!screen) return;
          // Access counts only when it is granted and the call reports no error; otherwise the
          // notice appears.
          if (granted && errorCode == 0) {
            screen->getEmailAdresses();
          } else {
            screen->showLockedScreen(kLockedContacts);
          }
        });
      });
      break;
    }
    case device::AddressBookAuthorization::Authorized:
      getEmailAdresses();
      break;
    case device::AddressBookAuthorization::NotAvailable:
      showLockedScreen(kLockedContactsNotAvailable);
      break;
    // Covers the remaining states, in which access is not given and cannot be asked for here.
    default:
      showLockedScreen(kLockedContacts);
      break;
  }
}

void ORVFriendFinderTableViewController::getEmailAdresses() {
  // The addresses go only into the request: never into a log line.
  auto emails = device::AddressBook::installed()->allEmailAddresses();
  openFriendListWithType(0, std::move(emails), std::nullopt, std::nullopt);
}

void ORVFriendFinderTableViewController::getFBToken() {
  auto manager = ORVFacebookManager::sharedInstance();
  // The listener is set before the session is used, so that an answer to the permission request
  // below finds this screen.
  manager->setSessionListener(self<ORVFriendFinderTableViewController>());
  // A valid session with a token needs no new login, so its result is handled directly.
  if (manager->isSessionValid() && manager->accessToken()) {
    didLogin();
    return;
  }
  // The flow continues later, in fbDidLogin after a success or in fbDidNotLogin otherwise.
  manager->extendedPermissions();
}

void ORVFriendFinderTableViewController::didLogin() {
  auto manager = ORVFacebookManager::sharedInstance();
  auto token = manager->accessToken();
  if (!token) {
    // When the manager has no token, the one kept in the secret store is used instead.
    token = ORVHubPersistController::sharedInstance()->secretStore().item(
        ORVHubAuthController::kFBAccessTokenKey);
  }
  openFriendListWithType(1, std::nullopt, std::nullopt, token);
  // The listener has done its work; left in place, a later login event could push a second list.
  manager->setSessionListener(nullptr);
}

void ORVFriendFinderTableViewController::fbDidLogin() {
  didLogin();
}

void ORVFriendFinderTableViewController::fbDidNotLogin(bool) {
  // No list is opened, so the tapped Facebook row must not stay selected.
  deselectSelectedRow();
}

void ORVFriendFinderTableViewController::getTwitterScreenName() {
  auto store = device::AccountStore::installed();
  std::weak_ptr<ORVFriendFinderTableViewController> weak =
      weakSelf<ORVFriendFinderTableViewController>();
  // The callback owns the store, because it still reads the accounts from it, but holds the screen
  // only weakly.
  store->requestAccessToAccountsWithType(
      device::AccountType::Twitter, {}, [weak, store](bool granted, std::int32_t) {
        // On a thread of the store.
        if (!granted) {
          base::RunLoop::main().post([weak] {
            if (auto screen = weak.lock()) screen->showLockedScreen(kLockedTwitter);
          });
          return;
        }
        auto accounts = store->accountsWithAccountType(device::AccountType::Twitter)
                            .value_or(std::vector<device::DeviceAccount>{});
        if (accounts.size() == 1) {
          // The name is copied into the task, since the account list is gone by the time the main
          // loop runs it.
          base::RunLoop::main().post([weak, name = accounts.front().userName] {
            if (auto screen = weak.lock()) screen->openTwitterFriendList(name);
          });
        } else if (accounts.size() > 1) {
          base::RunLoop::main().post([weak, accounts = std::move(accounts)] {
            auto screen = weak.lock();
            if (!screen) return;
            // Kept on the screen because the sheet only reports a button index, which is looked up
            // in this list after the tap.
            screen->twitterAccounts_ = accounts;
            screen->showTwitterAccountActionSheet();
          });
        }
      });
}

void ORVFriendFinderTableViewController::showTwitterAccountActionSheet() {
  auto sheet = std::make_shared<ui::ActionSheet>(tr("Choose one of your Twitter accounts."),
                                                 weakSelf<ORVFriendFinderTableViewController>(),
                                                 std::nullopt, std::nullopt);
  // The buttons are added in list order, so a button's index is also the index of its account.
  for (const auto& account : twitterAccounts_) sheet->addButtonWithTitle("@" + account.userName);
  // Cancel comes last so that it does not shift the accounts: with two accounts they are buttons 0
  // and 1, and Cancel is 2.
  sheet->setCancelButtonIndex(sheet->addButtonWithTitle(tr("Cancel")));
  sheet->showInView(*view());
}

void ORVFriendFinderTableViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                                         int buttonIndex) {
  if (buttonIndex == sheet.cancelButtonIndex()) {
    deselectSelectedRow();
    return;
  }
  // An index that belongs to no account opens nothing.
  if (buttonIndex >= 0 && buttonIndex < static_cast<int>(twitterAccounts_.size())) {
    openTwitterFriendList(twitterAccounts_[static_cast<std::size_t>(buttonIndex)].userName);
  }
}

void ORVFriendFinderTableViewController::openTwitterFriendList(
    const std::optional<std::string>& userName) {
  // An account without a name cannot be searched for, so no list is pushed.
  if (!userName) return;
  openFriendListWithType(2, std::nullopt, userName, std::nullopt);
}

void ORVFriendFinderTableViewController::showLockedScreen(int kind) {
  auto locked = std::make_shared<ORVLockedViewController>();
  switch (kind) {
    case kLockedTwitter:
      locked->setPrimaryText(tr("The app does not have access to your Twitter account."));
      locked->setSecondaryText(tr("You can enable access in Privacy Settings."));
      break;
    case kLockedContacts:
      locked->setPrimaryText(tr("This app does not have access to your contacts."));
      locked->setSecondaryText(tr("You can enable access in Privacy Settings."));
      break;
    // The hint at the Privacy Settings is left out here, since a setting cannot supply contacts
    // that the system does not have.
    case kLockedContactsNotAvailable:
      locked->setPrimaryText(tr("Contacts are not available on this system."));
      break;
    default:
      break;
  }
  if (auto* nav = navigationController()) nav->pushViewControllerAnimated(locked, true);
}

// The type goes with the argument that carries its data: 0 with the contact addresses, 1 with the
// Facebook token, 2 with the Twitter name. The callers pass nothing for the others.
void ORVFriendFinderTableViewController::openFriendListWithType(
    std::int32_t type, const std::optional<std::vector<std::string>>& contactEmails,
    const std::optional<std::string>& twitterName,
    const std::optional<std::string>& facebookToken) {
  auto list = std::make_shared<ORVHubFriendListTableViewController>();
  list->setMapViewPresentationDelegate(mapViewPresentationDelegate());
  // Without addresses the list gets an empty array, as its setter is not given an optional here.
  list->setContactEmailsArray(contactEmails.value_or(std::vector<std::string>{}));
  list->setFriendFinderType(type);
  list->setTwitterScreenName(twitterName);
  list->setFbUserToken(facebookToken);
  switch (type) {
    case 2:
      list->setTitle(tr("Twitter Friends"));
      break;
    case 1:
      list->setTitle(tr("Facebook Friends"));
      break;
    case 0:
      list->setTitle(tr("Contacts"));
      break;
    default:
      break;
  }
  // Pushed last, so that the list has its type, data and title before it appears. Without a
  // navigation controller it is dropped.
  if (auto* nav = navigationController()) nav->pushViewControllerAnimated(list, true);
}
