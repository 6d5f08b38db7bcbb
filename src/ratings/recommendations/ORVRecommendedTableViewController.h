#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "guide/screens/ORVMapsPOITableViewController.h"

class ORVHubUser;
class ORVRatingRecord;
namespace ui {
class Button;
class ImageView;
class Label;
class TableViewCell;
}  // namespace ui

// "Ratings": the places of one city map that have ratings the user can see,
// each a section with its ratings as rows, below an expandable section of
// the map's recommended users to follow with one tap, and a banner asking an
// unregistered user with many ratings to sign up. Made for a recommended
// node named "Ratings" over the map, from the layout
// "ORVRecommendedTableViewController". Made by the rated places screen for
// one user's ratings in one city, it lists the rows of that city-ratings
// node and, having no map, no recommended users.
//
// Sections: with the recommended users shown (see
// shouldDisplayRecommendedUserSection) section 0 is theirs, a header row and,
// while expanded, one row per user; then one section per place of
// orvTableDataSet, the place row and one row per rating of the place. With
// no place one section holds the welcome row. A rating row opens the rating
// detail, a place row shows the place on the map (or says that the guide has
// not been downloaded), its detail button opens the place screen. Main
// thread.
class ORVRecommendedTableViewController : public ORVMapsPOITableViewController {
 public:
  static constexpr const char* kRecommendedNibName = "ORVRecommendedTableViewController";
  static constexpr const char* kScreenName = "Ratings";

  // Reuse identifiers.
  static constexpr const char* kUserCellIdentifier = "HubUserCustomCell";
  static constexpr const char* kPlaceCellIdentifier = "c6";
  static constexpr const char* kRatingCellIdentifier = "c5";
  static constexpr const char* kWelcomeCellIdentifier = "c4";

  // Row heights in points.
  static constexpr double kUsersHeaderHeight = 44;
  static constexpr double kUserRowHeight = 52;
  static constexpr double kWelcomeRowHeight = 180;
  static constexpr double kPlaceRowHeight = 55;
  static constexpr double kRatingRowHeight = 55;
  static constexpr double kRatingWithTextRowHeight = 62;

  // The kinds of the header's chevron (ORVCustomAccessory).
  static constexpr int kAccessoryExpanded = 1;
  static constexpr int kAccessoryCollapsed = 2;
  // An unregistered user with this many ratings sees the sign-up banner.
  static constexpr std::int64_t kSignUpBannerRatings = 5;
  // Seconds the follow button takes to change its image.
  static constexpr double kFollowAnimationSeconds = 1.0;

  static constexpr const char* kUsersHeaderText = "Recommended Users";
  static constexpr const char* kWelcomeText =
      "Welcome to the Ratings screen!\n\nFollow recommended users to view their reviews.\n\n"
      "Do you want to become a recommended user? Rate your favorite places and sign-in and we "
      "at Orvane might soon choose YOU as a recommended user.";
  static constexpr const char* kSignUpBannerText =
      "You have rated quite a few places! Sign up to allow friends to follow your tips.";
  static constexpr const char* kGuideNotDownloadedText = "Guide has not yet been downloaded.";

  // What a row of the table shows.
  enum class RowKind { None, UsersHeader, User, Place, Rating, Welcome };
  struct Row {
    RowKind kind = RowKind::None;
    std::shared_ptr<ORVHubUser> user;
    std::shared_ptr<ORVGenericMapObject> place;
    std::shared_ptr<ORVRatingRecord> rating;
  };

  ORVRecommendedTableViewController(std::shared_ptr<ORVGuideStructure> node,
                                    std::shared_ptr<ORVMap> map);
  ~ORVRecommendedTableViewController() override;

  // Set by the rated places screen when it opens one user's ratings in one
  // city: the city's description and the user. Nothing reads them here.
  void setCurrentPlace(std::optional<std::string> place) { currentPlace_ = std::move(place); }
  const std::optional<std::string>& currentPlace() const { return currentPlace_; }
  void setCurrentUser(std::shared_ptr<ORVHubUser> user) { currentUser_ = std::move(user); }
  const std::shared_ptr<ORVHubUser>& currentUser() const { return currentUser_; }

  // The recommended users listed (never the main user).
  const std::vector<std::shared_ptr<ORVHubUser>>& recommendedUsers() const {
    return recommendedUsers_;
  }
  // The expanded sections: only section 0, while the users show.
  const std::set<int>& expandedSections() const { return expandedSections_; }

  // Outlets of the layout: the sign-up banner and its text.
  const std::shared_ptr<ui::ImageView>& signUpBanner() const { return signUpBanner_; }
  void setSignUpBanner(std::shared_ptr<ui::ImageView> banner) { signUpBanner_ = std::move(banner); }
  const std::shared_ptr<ui::Label>& signUpBannerLabel() const { return signUpBannerLabel_; }
  void setSignUpBannerLabel(std::shared_ptr<ui::Label> label) {
    signUpBannerLabel_ = std::move(label);
  }

  // --- Screen ---------------------------------------------------------------------------
  // The layout's root view with the table inside it.
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  std::optional<std::string> orv_nameForScreenTracking() const override { return kScreenName; }
  // "/userprofile/ratings" as the only screen of its stack, else "/ratings".
  void trackViewLoad() override;
  void reloadRecommendationDataFromDB() override;
  bool shouldDisplaySortAndFilterBar() override;
  std::optional<std::vector<std::shared_ptr<ORVGuideUser>>> horizontalScrollBarGetFriends()
      override;
  bool horizontalScrollBarShouldAddAllFriendsCell() override { return false; }
  void loadImagesForOnscreenRows() override;
  void userImageDidLoad(const ui::IndexPath& indexPath) override;

  // --- Table ----------------------------------------------------------------------------
  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;
  void tableViewAccessoryButtonTappedForRowWithIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;
  // Only section 0 while there are recommended users.
  bool tableViewCanCollapseSection(ui::TableView& tableView, int section) const;

  // --- Own operations -------------------------------------------------------------------
  // The users recommended for the active map, without the main user; none
  // for a screen without a map.
  void updateRecommendedUsers();
  // There are recommended users, the node is filtered to a map and the
  // screen is alone on its stack (with the guide start screen below it in a
  // single-city guide edition).
  bool shouldDisplayRecommendedUserSection() const;
  // The place of a section, or null.
  std::shared_ptr<ORVGenericMapObject> mapObjectFromOrvTableDataSetForSection(int section) const;
  // What the row at that index path shows.
  Row rowAtIndexPath(const ui::IndexPath& indexPath) const;
  // The follow button of a user row: follows the row's user, or stops
  // following a followed one, and changes the button's image.
  void followShortcutButtonPressed(ui::Object* sender);
  void followShortcutButtonAction(ui::Button& button);

 private:
  std::shared_ptr<ui::TableViewCell> usersHeaderCell();
  std::shared_ptr<ui::TableViewCell> userCell(ui::TableView& tableView,
                                              const std::shared_ptr<ORVHubUser>& user,
                                              const ui::IndexPath& indexPath);
  std::shared_ptr<ui::TableViewCell> placeCell(ui::TableView& tableView,
                                               ORVGenericMapObject& place);
  std::shared_ptr<ui::TableViewCell> ratingCell(ui::TableView& tableView,
                                                const std::shared_ptr<ORVRatingRecord>& rating,
                                                const ui::IndexPath& indexPath);
  std::shared_ptr<ui::TableViewCell> welcomeCell(ui::TableView& tableView);
  void toggleRecommendedUsers(ui::TableView& tableView);
  void selectPlace(const std::shared_ptr<ORVGenericMapObject>& place);
  void openRating(const std::shared_ptr<ORVRatingRecord>& rating,
                  const std::shared_ptr<ORVGenericMapObject>& place);
  void showSignUpBannerIfRequired();
  std::size_t placeCount() const;

  std::optional<std::string> currentPlace_;
  std::shared_ptr<ORVHubUser> currentUser_;
  std::vector<std::shared_ptr<ORVHubUser>> recommendedUsers_;
  std::set<int> expandedSections_;
  std::shared_ptr<ui::ImageView> signUpBanner_;
  std::shared_ptr<ui::Label> signUpBannerLabel_;
};
