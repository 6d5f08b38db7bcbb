#pragma once

#include <memory>
#include <optional>
#include <string>

#include "accounts/ORVHubUserImagedownload.h"
#include "guide/ORVPullDownRefreshTableViewController.h"

class ORVHubUser;
class ORVMapViewPresentationDelegate;
class ORVRectButton;

namespace ui {
class Button;
class ImageView;
class Label;
class TableViewCell;
class TapGestureRecognizer;
}  // namespace ui

// The common base of the profile screens: a Hub user's header (picture,
// name, about text, web page, location, e-mail and, for the device's own
// user, the login state) and the statistics cell whose buttons open the
// user's rated places, followed users and followers. The creator sets the
// user and the presentation delegate before the view loads; the subclass's
// layout connects the outlets and the subclass answers the table's rows.
// Main thread.
class ORVUserProfileTableViewController : public ORVPullDownRefreshTableViewController,
                                          public ORVHubUserImagedownloadDelegate {
 public:
  // Tags of the online prompts.
  static constexpr int kRatingsPromptTag = 0;
  static constexpr int kFollowersPromptTag = 2;
  // List types of showUserListWithType.
  static constexpr int kFollowingList = 1;
  static constexpr int kFollowersList = 2;
  // The login-state label and icon, and the detail lines.
  static constexpr double kAboutCut = 418;
  static constexpr double kDetailTop = 100;
  static constexpr double kDetailLine = 23;
  static constexpr double kHeaderExtra = 5;
  static constexpr double kNoHeight = 0.000001;

  explicit ORVUserProfileTableViewController(std::string nibName);
  ~ORVUserProfileTableViewController() override;

  void setHubUser(std::shared_ptr<ORVHubUser> user) { hubUser_ = std::move(user); }
  const std::shared_ptr<ORVHubUser>& hubUser() const { return hubUser_; }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  bool openedModally() const { return openedModally_; }
  void setOpenedModally(bool modally) { openedModally_ = modally; }
  bool userProfileFromSelf() const { return userProfileFromSelf_; }
  bool firstLaunch() const { return firstLaunch_; }
  bool tableDataHasChanged() const { return tableDataHasChanged_; }
  void setTableDataHasChanged(bool changed) { tableDataHasChanged_ = changed; }
  const std::shared_ptr<ORVHubUserImagedownload>& imgDownload() const { return imgDownload_; }

  // Outlets of the layout.
  struct Outlets {
    std::shared_ptr<ui::TableViewCell> userDetailTableViewCell;
    std::shared_ptr<ui::TableViewCell> userStatsTableViewCell;
    std::shared_ptr<ui::Label> userNameLabel;
    std::shared_ptr<ui::Label> aboutTextLabel;
    std::shared_ptr<ui::ImageView> userAvatarImageView;
    std::shared_ptr<ui::Button> signupAndLoginButton;
    std::shared_ptr<ORVRectButton> ratingsButton;
    std::shared_ptr<ORVRectButton> followingButton;
    std::shared_ptr<ORVRectButton> followersButton;
    std::shared_ptr<ui::Label> ratingCountLabel;
    std::shared_ptr<ui::Label> followingCountLabel;
    std::shared_ptr<ui::Label> followersCountLabel;
  };
  void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
  const Outlets& outlets() const { return outlets_; }

  // Views made in code on the header cell (null until made).
  const std::shared_ptr<ui::ImageView>& webpageImageView() const { return webpageImageView_; }
  const std::shared_ptr<ui::Button>& webpageButton() const { return webpageButton_; }
  const std::shared_ptr<ui::ImageView>& locationImageView() const { return locationImageView_; }
  const std::shared_ptr<ui::Label>& locationLabel() const { return locationLabel_; }
  const std::shared_ptr<ui::ImageView>& emailImageView() const { return emailImageView_; }
  const std::shared_ptr<ui::Label>& emailLabel() const { return emailLabel_; }
  const std::shared_ptr<ui::Label>& signupAndLoginLabel() const { return signupAndLoginLabel_; }
  const std::shared_ptr<ui::ImageView>& signUpAndLoginImageView() const {
    return signUpAndLoginImageView_;
  }

  // The login state of `user` by its login method and authentication: the
  // text ("" for none), the icon's name ("" for none) and whether a tap on
  // it leads somewhere.
  struct LoginState {
    std::string text;
    std::string icon;
    bool tappable = false;
  };
  static LoginState loginStateOf(const ORVHubUser& user);
  // The address a web page is opened at: unchanged when it begins with
  // "http://" or "https://", else with "http://" put in front.
  static std::string webpageAddress(const std::string& text);
  // The header row's height for an about label this high: + 23 for each
  // non-empty web page, location and e-mail; + 5 when above 100.
  static double headerRowHeight(double aboutHeight, const ORVHubUser& user);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidUnload() override;
  unsigned supportedInterfaceOrientations() const override;

  // Fills the header and statistics cells from the user.
  void updateUserInfo();
  // Places the web page, location and e-mail lines under the about text.
  void updateUserLabelsPosition();
  // Shows the large picture and starts its download when needed.
  void setUserImage();
  // The web page button's action.
  void openUserWebpage();
  // The three statistics buttons (sender ignored).
  void showRatings(ui::Object* sender);
  void showFollowing(ui::Object* sender);
  void showFollowers(ui::Object* sender);
  void showUserListWithType(int type);
  void showGroupedRatingsList();
  // The Done button: closes the screen.
  void dismissViewController(ui::Object* sender);
  // The login-state label's tap; nothing here (the own profile answers it).
  virtual void signupAndLogin(ui::Object* recognizer);
  // The online prompt: "This feature needs Internet access.", "Cancel",
  // "Go online", tagged with the follow-up.
  void showOnlinePrompt(int tag);

  void userImageLoaded(const std::shared_ptr<ORVLazyLoadUser>& user) override;

  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;

  std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView,
                                                          int section) override;
  std::optional<double> tableViewHeightForFooterInSection(ui::TableView& tableView,
                                                          int section) override;
  std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& tableView,
                                                            int section) override;
  std::shared_ptr<ui::View> tableViewViewForFooterInSection(ui::TableView& tableView,
                                                            int section) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;

 protected:
  void setFirstLaunch(bool first) { firstLaunch_ = first; }
  // The header row's height for the shown user and the about label.
  double userDetailRowHeight() const;
  // Sends the page view.
  static void trackPageView(const std::string& path);

 private:
  void updateLoginState();
  void updateAbout();
  void updateCounts();
  void layoutStatsButtons();

  std::shared_ptr<ORVHubUser> hubUser_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  bool openedModally_ = false;
  bool userProfileFromSelf_ = false;
  bool firstLaunch_ = false;
  bool tableDataHasChanged_ = false;
  std::shared_ptr<ORVHubUserImagedownload> imgDownload_;
  Outlets outlets_;
  std::shared_ptr<ui::ImageView> webpageImageView_;
  std::shared_ptr<ui::Button> webpageButton_;
  std::shared_ptr<ui::ImageView> locationImageView_;
  std::shared_ptr<ui::Label> locationLabel_;
  std::shared_ptr<ui::ImageView> emailImageView_;
  std::shared_ptr<ui::Label> emailLabel_;
  std::shared_ptr<ui::Label> signupAndLoginLabel_;
  std::shared_ptr<ui::ImageView> signUpAndLoginImageView_;
  std::shared_ptr<ui::TapGestureRecognizer> signupAndLoginTap_;
};
