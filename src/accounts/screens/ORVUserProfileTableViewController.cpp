/*
 * Shows one Hub user in a grouped table: picture, name, about text, web page, place and e-mail,
 * and three buttons with counts that open the ratings and the user lists. viewDidLoad wires the
 * outlets and makes the detail views; updateUserInfo then copies hubUser_ into them. The about
 * label's height, set by updateAbout, drives both the detail row's height and the position of the
 * lines below it, so those are worked out after it. A downloaded picture arrives later through
 * userImageLoaded, and ratings and followers may first pass through an action sheet.
 */
#include "accounts/screens/ORVUserProfileTableViewController.h"

#include <algorithm>
#include <utility>

#include "accounts/screens/ORVAccountScreenSupport.h"
#include "accounts/screens/ORVRatedPlacesScreenFactory.h"
#include "accounts/screens/ORVUserListViewController.h"
#include "guide/ORVGuideServices.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVRectButton.h"

namespace {

using accountscreens::tr;

constexpr const char* kProfileLog = "accounts";
constexpr double kLineIcon = 17;
constexpr double kLineHeight = 15;
// Text starts at 40, clear of the icon, which spans 15 to 32.
constexpr double kLineX = 40;
constexpr double kIconX = 15;

ui::Color profileBlue() {
  return ui::Color::rgb(0, 122.0 / 255, 1);
}
ui::Color darkGrey() {
  return ui::Color::white(1.0 / 3.0);
}
ui::Color lightGrey() {
  return ui::Color::white(2.0 / 3.0);
}

bool nonEmpty(const std::optional<std::string>& value) {
  return value && !value->empty();
}

void styleStatsButton(ORVRectButton& button, const std::string& word) {
  if (auto label = button.titleLabel()) {
    label->setLineBreakMode(ui::LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::system(13));
  }
  button.setTitleColorForState(profileBlue(), ui::kControlStateNormal);
  // The two empty lines push the word below the count, a separate label that layoutStatsButtons
  // places over the button's upper part. They show only because the label above allows any number
  // of lines.
  button.setTitleForState("\n\n" + tr(word), ui::kControlStateNormal);
  button.setStrokeColor(ui::Color::rgb(0, 0, 0, 0.5));
}

std::shared_ptr<ui::Label> detailLabel() {
  auto label = std::make_shared<ui::Label>();
  label->setFont(ui::Font::boldSystem(13));
  label->setTextColor(darkGrey());
  label->setBackgroundColor(ui::Color::clear());
  return label;
}

std::shared_ptr<ui::ImageView> hiddenIcon(const char* name) {
  auto icon = std::make_shared<ui::ImageView>(ui::imageNamed(name));
  icon->setHidden(true);
  return icon;
}

// One count: the number, enabled, when present and not 0; else "0", disabled.
void showCount(const std::shared_ptr<ui::Label>& label,
               const std::shared_ptr<ORVRectButton>& button, std::optional<std::int64_t> count) {
  const bool some = count && *count != 0;
  if (label) label->setText(some ? std::to_string(*count) : "0");
  if (button) button->setEnabled(some);
}

}  // namespace

ORVUserProfileTableViewController::ORVUserProfileTableViewController(std::string nibName)
    : ORVPullDownRefreshTableViewController(std::move(nibName), ui::TableViewStyle::Grouped) {}

ORVUserProfileTableViewController::~ORVUserProfileTableViewController() {
  // A download may outlive the screen; clearing its delegate keeps it from reporting to an object
  // that is gone.
  if (imgDownload_) imgDownload_->setDelegate({});
}

// The order of the tests matters: no login comes first, then an unknown kind of login, then the
// unverified address. So lastLogin 2 with authenticated 2 gives the unverified text, lastLogin 2
// with authenticated 1 the e-mail text with the check mark, and lastLogin 0 the sign-up text
// whatever authenticated holds.
ORVUserProfileTableViewController::LoginState ORVUserProfileTableViewController::loginStateOf(
    const ORVHubUser& user) {
  const auto lastLogin = user.lastLogin();
  const auto authenticated = user.authenticated().value_or(0);
  if (lastLogin == 0 || authenticated == 0) {
    return {tr("Sign up and share your ratings"), "MeInfoIconOverlay", true};
  }
  const char* text = nullptr;
  switch (lastLogin) {
    case 1:
      text = "Logged in with Facebook";
      break;
    case 2:
      text = "Logged in with Email";
      break;
    case 3:
      text = "Logged in with Twitter";
      break;
    default:
      // An unknown kind of login gives an empty state, even when the address is unverified.
      return {};
  }
  if (authenticated == 2) return {tr("Email address not yet verified"), "MeInfoIconOverlay", true};
  return {tr(text), "signup_and_login_checkmark", false};
}

std::string ORVUserProfileTableViewController::webpageAddress(const std::string& text) {
  if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0) return text;
  return "http://" + text;
}

// Adds up the same pieces that updateUserLabelsPosition steps through, so the two have to change
// together. An about height of 40 with a website and an e-mail gives 40 + kDetailTop + 2 *
// kDetailLine + kHeaderExtra.
double ORVUserProfileTableViewController::headerRowHeight(double aboutHeight,
                                                          const ORVHubUser& user) {
  double height = aboutHeight + kDetailTop;
  for (const auto& value : {user.website(), user.location(), user.email()}) {
    if (nonEmpty(value)) height += kDetailLine;
  }
  // A height still equal to kDetailTop means no about text and no detail lines, and then no extra
  // space is added.
  if (height > kDetailTop) height += kHeaderExtra;
  return height;
}

// Reads the height that updateAbout gave the label, so it fits the current user only after
// updateUserInfo has run. Without a user the bare kDetailTop remains.
double ORVUserProfileTableViewController::userDetailRowHeight() const {
  const double about = outlets_.aboutTextLabel ? outlets_.aboutTextLabel->frame().height : 0;
  return hubUser_ ? headerRowHeight(about, *hubUser_) : kDetailTop;
}

void ORVUserProfileTableViewController::trackPageView(const std::string& path) {
  accountscreens::trackPageView(path);
}

unsigned ORVUserProfileTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

void ORVUserProfileTableViewController::viewDidLoad() {
  ORVPullDownRefreshTableViewController::viewDidLoad();
  // Read once here, so openedModally_ has to be set before the view loads for the Done button to
  // appear.
  if (openedModally_) {
    auto done = ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::Done,
        ui::makeAction(self<ORVUserProfileTableViewController>(),
                       &ORVUserProfileTableViewController::dismissViewController,
                       "dismissViewController:"));
    done->setStyle(ui::BarButtonItemStyle::Done);
    done->setAccessibilityIdentifier("user.done");
    navigationItem()->setRightBarButtonItem(done);
  }
  const auto me = self<ORVUserProfileTableViewController>();
  struct Stat {
    // Refers to the outlet itself without taking a share in it: these entries live only for the
    // loop, and outlets_ outlives them.
    const std::shared_ptr<ORVRectButton>& button;
    const char* word;
    void (ORVUserProfileTableViewController::*action)(ui::Object*);
    const char* selector;
    const char* id;
  };
  for (const auto& stat : {
           Stat{outlets_.ratingsButton, "Ratings", &ORVUserProfileTableViewController::showRatings,
                "showRatings:", "profile.ratings"},
           Stat{outlets_.followingButton, "Following",
                &ORVUserProfileTableViewController::showFollowing,
                "showFollowing:", "profile.following"},
           Stat{outlets_.followersButton, "Followers",
                &ORVUserProfileTableViewController::showFollowers,
                "showFollowers:", "profile.followers"},
       }) {
    if (!stat.button) continue;
    stat.button->setAccessibilityIdentifier(stat.id);
    styleStatsButton(*stat.button, stat.word);
    stat.button->addTargetActionForControlEvents(ui::makeAction(me, stat.action, stat.selector),
                                                 ui::kControlEventTouchUpInside);
  }
  // Ratings: rounded on the left only; following: square; followers: square
  // on the left.
  if (outlets_.ratingsButton) outlets_.ratingsButton->setRightSideRectangular(true);
  if (outlets_.followingButton) {
    outlets_.followingButton->setLeftSideRectangular(true);
    outlets_.followingButton->setRightSideRectangular(true);
  }
  if (outlets_.followersButton) outlets_.followersButton->setLeftSideRectangular(true);
  for (const auto& label :
       {outlets_.ratingCountLabel, outlets_.followingCountLabel, outlets_.followersCountLabel}) {
    if (label) label->setFont(ui::Font::system(25));
  }

  // The detail views are made before updateUserInfo fills them at the end of this method and
  // before updateUserLabelsPosition gives them their frames. Without a detail cell they still
  // exist but are shown nowhere.
  webpageImageView_ = hiddenIcon("web_icon");
  webpageButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  webpageButton_->addTargetActionForControlEvents(
      ui::makeAction(me, &ORVUserProfileTableViewController::openUserWebpage, "openUserWebpage"),
      ui::kControlEventTouchUpInside);
  if (auto label = webpageButton_->titleLabel()) label->setFont(ui::Font::boldSystem(13));
  webpageButton_->setTitleColorForState(profileBlue(), ui::kControlStateNormal);
  webpageButton_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
  locationImageView_ = hiddenIcon("location_icon");
  locationLabel_ = detailLabel();
  emailImageView_ = hiddenIcon("mail_icon");
  emailLabel_ = detailLabel();
  if (const auto& cell = outlets_.userDetailTableViewCell) {
    for (const std::shared_ptr<ui::View>& view :
         {std::static_pointer_cast<ui::View>(webpageImageView_),
          std::static_pointer_cast<ui::View>(webpageButton_),
          std::static_pointer_cast<ui::View>(locationImageView_),
          std::static_pointer_cast<ui::View>(locationLabel_),
          std::static_pointer_cast<ui::View>(emailImageView_),
          std::static_pointer_cast<ui::View>(emailLabel_)}) {
      cell->addSubview(view);
    }
  }
  updateUserInfo();
}

void ORVUserProfileTableViewController::viewWillAppear(bool animated) {
  ORVPullDownRefreshTableViewController::viewWillAppear(animated);
  // Placed again on each appearance, when the view's width and the about label's height may differ
  // from those at load time.
  updateUserLabelsPosition();
}

void ORVUserProfileTableViewController::viewDidUnload() {
  if (imgDownload_) imgDownload_->setDelegate({});
  ORVPullDownRefreshTableViewController::viewDidUnload();
}

void ORVUserProfileTableViewController::updateUserInfo() {
  if (!hubUser_) return;
  auto& user = *hubUser_;
  // Set before the rest, because updateAbout and the page views choose by it.
  userProfileFromSelf_ = user.mainUser();
  if (userProfileFromSelf_) updateLoginState();
  if (const auto& name = outlets_.userNameLabel) {
    const auto value = user.name();
    if (nonEmpty(value)) {
      name->setText(*value);
      name->setTextColor(ui::Color::black());
    } else {
      name->setText(tr("Your Name"));
      name->setTextColor(lightGrey());
    }
  }
  setUserImage();
  updateAbout();
  struct Line {
    std::optional<std::string> value;
    // Held by the base type so that one loop serves the web page button and both labels; the casts
    // below pick title or text.
    std::shared_ptr<ui::View> view;
    const std::shared_ptr<ui::ImageView>& icon;
  };
  for (const auto& line : {Line{user.website(), webpageButton_, webpageImageView_},
                           Line{user.location(), locationLabel_, locationImageView_},
                           Line{user.email(), emailLabel_, emailImageView_}}) {
    const bool shown = nonEmpty(line.value);
    // A missing value clears the text as well as hiding the view, because openUserWebpage reads
    // the address back from the button's title.
    const std::string text = shown ? *line.value : std::string();
    if (auto button = std::dynamic_pointer_cast<ui::Button>(line.view)) {
      button->setTitleForState(text, ui::kControlStateNormal);
    } else if (auto label = std::dynamic_pointer_cast<ui::Label>(line.view)) {
      label->setText(text);
    }
    if (line.view) line.view->setHidden(!shown);
    if (line.icon) line.icon->setHidden(!shown);
  }
  updateCounts();
}

void ORVUserProfileTableViewController::updateLoginState() {
  const auto state = loginStateOf(*hubUser_);
  const auto& cell = outlets_.userDetailTableViewCell;
  // Label and tap are made on the first call only; later calls reuse them, or labels would pile up
  // in the cell.
  if (!signupAndLoginLabel_) {
    signupAndLoginLabel_ = std::make_shared<ui::Label>(ui::Rect(125, 55, 190, 22));
    signupAndLoginLabel_->setNumberOfLines(2);
    signupAndLoginLabel_->setFont(ui::Font::system(12));
    signupAndLoginLabel_->setBackgroundColor(ui::Color::clear());
    signupAndLoginLabel_->setAccessibilityIdentifier("profile.loginState");
    signupAndLoginTap_ = std::make_shared<ui::TapGestureRecognizer>(
        ui::makeAction(self<ORVUserProfileTableViewController>(),
                       &ORVUserProfileTableViewController::signupAndLogin, "signupAndLogin:"));
    signupAndLoginLabel_->addGestureRecognizer(signupAndLoginTap_);
    if (cell) cell->addSubview(signupAndLoginLabel_);
  }
  // The recognizer stays attached; switching the label's interaction is what turns the tap on and
  // off.
  signupAndLoginLabel_->setUserInteractionEnabled(state.tappable);
  signupAndLoginLabel_->setTextColor(state.tappable ? profileBlue() : ui::Color::white(0.5));
  signupAndLoginLabel_->setText(state.text);
  if (!signUpAndLoginImageView_) {
    signUpAndLoginImageView_ = std::make_shared<ui::ImageView>();
    if (cell) cell->addSubview(signUpAndLoginImageView_);
  }
  const auto icon = state.icon.empty() ? ui::Image() : ui::imageNamed(state.icon);
  signUpAndLoginImageView_->setImage(icon);
  // The frame takes its size from the picture, so it is set anew with each icon.
  signUpAndLoginImageView_->setFrame({100, 56, icon.size().width, icon.size().height});
  if (outlets_.signupAndLoginButton) outlets_.signupAndLoginButton->setHidden(true);
}

void ORVUserProfileTableViewController::updateAbout() {
  const auto& label = outlets_.aboutTextLabel;
  if (!label) return;
  const auto about = hubUser_->about();
  const auto origin = label->frame().origin();
  const double width = view()->bounds().width - 30;
  if (nonEmpty(about)) {
    label->setText(*about);
    label->setTextColor(darkGrey());
    // A height of 0 with unlimited lines lets sizeToFit work out the height for this width, 290
    // points in a view 320 wide. The origin stays where the layout put it.
    label->setFrame({origin.x, origin.y, width, 0});
    label->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    label->setNumberOfLines(0);
    label->sizeToFit();
    auto frame = label->frame();
    // The row height and the lines below follow this label, so a long text is cut at kAboutCut and
    // its last visible line is truncated at the end.
    if (frame.height > kAboutCut) {
      frame.height = kAboutCut;
      label->setFrame(frame);
    }
  } else if (userProfileFromSelf_) {
    // Only the own profile shows the grey placeholder. It has a height like real text, so the
    // lines below move down for it too.
    label->setText(tr("About"));
    label->setTextColor(lightGrey());
    label->setFrame({origin.x, origin.y, width, 0});
    label->setLineBreakMode(ui::LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    label->sizeToFit();
  } else {
    label->setText("");
    label->setFrame({origin.x, origin.y, 0, 0});
    label->sizeToFit();
  }
}

void ORVUserProfileTableViewController::updateCounts() {
  auto& user = *hubUser_;
  // The counts are read once the user's statistics are loaded.
  if (!user.statsLoaded()) user.prepareStats();
  // A count of 0 also disables its button, so an empty list cannot be opened from here.
  showCount(outlets_.ratingCountLabel, outlets_.ratingsButton, user.numberRatingsValue());
  showCount(outlets_.followingCountLabel, outlets_.followingButton, user.followingCount());
  showCount(outlets_.followersCountLabel, outlets_.followersButton, user.followersCount());
}

void ORVUserProfileTableViewController::updateUserLabelsPosition() {
  if (!hubUser_ || !isViewLoaded()) return;
  // Text starts at 40 and leaves 15 points at the right: in a view 320 wide the lines are 265 wide
  // and end at 305.
  const double width = view()->bounds().width - 55;
  // Moves down only past lines that are shown, so an e-mail without website and location takes the
  // first slot. Start and step match headerRowHeight.
  double y = (outlets_.aboutTextLabel ? outlets_.aboutTextLabel->frame().height : 0) + kDetailTop;
  if (nonEmpty(hubUser_->website())) {
    webpageImageView_->setFrame({kIconX, y, kLineIcon, kLineIcon});
    webpageButton_->setFrame({kLineX, y + 1, width, kLineHeight});
    y += kDetailLine;
  }
  if (nonEmpty(hubUser_->location())) {
    locationImageView_->setFrame({kIconX, y - 1, kLineIcon, kLineIcon});
    locationLabel_->setFrame({kLineX, y + 1, width, kLineHeight});
    y += kDetailLine;
  }
  if (nonEmpty(hubUser_->email())) {
    emailImageView_->setFrame({kIconX, y, kLineIcon, kLineIcon});
    emailLabel_->setFrame({kLineX, y + 1, width, kLineHeight});
  }
}

void ORVUserProfileTableViewController::setUserImage() {
  if (!hubUser_) return;
  if (hubUser_->hasCustomPicture() && hubUser_->needUserLargeImageDownload()) {
    // The download starts on a later turn of the main run loop. The weak pointer lets a screen
    // closed in the meantime go instead of keeping it alive, and hubUser_ is read then, not now.
    std::weak_ptr<ORVUserProfileTableViewController> weak =
        self<ORVUserProfileTableViewController>();
    base::RunLoop::main().post([weak] {
      auto screen = weak.lock();
      if (!screen) return;
      // Kept in the member so that the destructor and viewDidUnload can detach it.
      screen->imgDownload_ = std::make_shared<ORVHubUserImagedownload>(
          screen->hubUser_, ui::IndexPath{},
          std::weak_ptr<ORVHubUserImagedownloadDelegate>(
              screen->self<ORVUserProfileTableViewController>()),
          1);
      screen->imgDownload_->startDownload(1);
    });
  }
  // The picture at hand is shown at once; userImageLoaded sets it again when the download reports
  // back.
  if (outlets_.userAvatarImageView)
    outlets_.userAvatarImageView->setImage(hubUser_->userImageLarge());
}

void ORVUserProfileTableViewController::userImageLoaded(
    const std::shared_ptr<ORVLazyLoadUser>& user) {
  auto hubUser = std::dynamic_pointer_cast<ORVHubUser>(user);
  if (hubUser && outlets_.userAvatarImageView) {
    outlets_.userAvatarImageView->setImage(hubUser->userImageLarge());
  }
}

void ORVUserProfileTableViewController::openUserWebpage() {
  if (!webpageButton_) return;
  // The title holds the web page as updateUserInfo wrote it, and is empty when the user has none.
  const auto title = webpageButton_->titleForState(ui::kControlStateNormal).value_or("");
  if (title.empty()) return;
  ui::Application::sharedApplication().openURL(webpageAddress(title));
}

void ORVUserProfileTableViewController::showRatings(ui::Object*) {
  // Counted before the sync check, so a tap that ends at the prompt is counted too.
  trackPageView(userProfileFromSelf_ ? "/me/ratings" : "/otheruser/ratings");
  if (ORVGuideServices::current().syncAllowed()) {
    showGroupedRatingsList();
  } else {
    showOnlinePrompt(kRatingsPromptTag);
  }
}

void ORVUserProfileTableViewController::showFollowers(ui::Object*) {
  trackPageView(userProfileFromSelf_ ? "/me/followers" : "/otheruser/followers");
  if (ORVGuideServices::current().syncAllowed()) {
    showUserListWithType(kFollowersList);
  } else {
    showOnlinePrompt(kFollowersPromptTag);
  }
}

void ORVUserProfileTableViewController::showFollowing(ui::Object*) {
  trackPageView(userProfileFromSelf_ ? "/me/following" : "/otheruser/following");
  // The following list opens without the sync check that ratings and followers go through.
  showUserListWithType(kFollowingList);
}

void ORVUserProfileTableViewController::showOnlinePrompt(int tag) {
  auto sheet = std::make_shared<ui::ActionSheet>(tr("This feature needs Internet access."),
                                                 weakSelf<ui::ActionSheetDelegate>(), tr("Cancel"),
                                                 tr("Go online"));
  sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackTranslucent);
  // The tag alone tells actionSheetClickedButtonAtIndex later which list was wanted; no member
  // remembers it.
  sheet->setTag(tag);
  sheet->showInView(*view());
}

void ORVUserProfileTableViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                                        int buttonIndex) {
  if (buttonIndex == 0) {
    if (sheet.tag() == kRatingsPromptTag) {
      showGroupedRatingsList();
    } else if (sheet.tag() == kFollowersPromptTag) {
      showUserListWithType(kFollowersList);
    }
  }
  ORVPullDownRefreshTableViewController::actionSheetClickedButtonAtIndex(sheet, buttonIndex);
}

void ORVUserProfileTableViewController::showUserListWithType(int type) {
  auto list = std::make_shared<ORVUserListViewController>(ORVUserListViewController::kNibName);
  list->setMapViewPresentationDelegate(mapViewPresentationDelegate_);
  list->setCurrentUser(hubUser_);
  // Passed on unchanged, so kFollowersList and kFollowingList have to equal that class's
  // kFollowers (2) and kFollowing (1). The list's viewDidLoad chooses title and request by it,
  // hence before the push.
  list->setUserListType(type);
  if (auto* nav = navigationController()) nav->pushViewControllerAnimated(list, true);
}

void ORVUserProfileTableViewController::showGroupedRatingsList() {
  const auto factory = ORVRatedPlacesScreenFactory::shared();
  // A missing factory and a factory that returns no screen are treated alike: a log line, and
  // nothing is pushed.
  auto screen =
      factory ? factory->ratedPlacesScreen(hubUser_, mapViewPresentationDelegate_) : nullptr;
  if (!screen) {
    base::logInfo(kProfileLog) << "the rated places screen is not built; the ratings stay closed";
    return;
  }
  auto* nav = navigationController();
  if (!nav) return;
  nav->pushViewControllerAnimated(screen, true);
  // Done after the push, so a button the screen sets on itself while being pushed is removed as
  // well.
  screen->navigationItem()->setRightBarButtonItem(nullptr);
}

void ORVUserProfileTableViewController::dismissViewController(ui::Object*) {
  // On the tablet the presentation delegate closes the screen, if it still exists. Otherwise a
  // modal screen is dismissed and a pushed one popped; at most one of the three happens per call.
  if (ui::isPad()) {
    if (auto delegate = mapViewPresentationDelegate()) {
      delegate->dismissViewControllerUsingCurrentPresentationContextWithAnimation(*this, true);
      return;
    }
  }
  if (openedModally_) {
    dismissViewControllerAnimatedCompletion(true, nullptr);
  } else if (auto* nav = navigationController()) {
    nav->popViewControllerAnimated(true);
  }
}

void ORVUserProfileTableViewController::signupAndLogin(ui::Object*) {}

std::optional<double> ORVUserProfileTableViewController::tableViewHeightForHeaderInSection(
    ui::TableView&, int) {
  return 15.0;
}

std::optional<double> ORVUserProfileTableViewController::tableViewHeightForFooterInSection(
    ui::TableView&, int) {
  return kNoHeight;
}

std::shared_ptr<ui::View> ORVUserProfileTableViewController::tableViewViewForHeaderInSection(
    ui::TableView&, int) {
  return std::make_shared<ui::View>();
}

std::shared_ptr<ui::View> ORVUserProfileTableViewController::tableViewViewForFooterInSection(
    ui::TableView&, int) {
  return std::make_shared<ui::View>();
}

void ORVUserProfileTableViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  cell.setBackgroundColor(ui::Color::white(1));
  // Compared by address, as the outlet is the very cell the table shows. The buttons are laid out
  // each time the cell is about to appear, from the width it has then.
  if (&cell == outlets_.userStatsTableViewCell.get()) layoutStatsButtons();
}

// The three buttons share the statistics cell's width, each count above its
// word.
void ORVUserProfileTableViewController::layoutStatsButtons() {
  const auto& cell = outlets_.userStatsTableViewCell;
  if (!cell) return;
  const double width = cell->contentView()->bounds().width;
  // Rounded down so that the columns start on whole points; the last one takes what is left. A
  // width of 320 gives x = 0, 106 and 212 with widths 106, 106 and 108.
  const double third = std::floor(width / 3);
  const std::shared_ptr<ORVRectButton> buttons[] = {
      outlets_.ratingsButton, outlets_.followingButton, outlets_.followersButton};
  const std::shared_ptr<ui::Label> labels[] = {
      outlets_.ratingCountLabel, outlets_.followingCountLabel, outlets_.followersCountLabel};
  for (int i = 0; i < 3; ++i) {
    const double x = third * i;
    const double w = i == 2 ? width - x : third;
    if (buttons[i]) buttons[i]->setFrame({x, 0, w, 60});
    // The count covers 6 to 34 of the button's 60 points, over the blank lines that
    // styleStatsButton puts before the word.
    if (labels[i]) labels[i]->setFrame({x, 6, w, 28});
  }
}
