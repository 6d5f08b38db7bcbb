/*
 * Runs the form in which the active user's name, picture, gender, about text, contact data and
 * newsletter choice are edited. Once loaded, it copies the ORVHubUser into the controls through
 * updateUserInfo, and a "profileChange" notification repeats that through reloadView. The bits in
 * edited_ mark touched inputs, which these refreshes leave alone. Save and the login label both
 * pass formPassesChecks and then saveUser, which writes the controls back, persists the user, asks
 * for a push and posts the notification. Contact rows shift with lastLogin, so the row count,
 * cell, selection and focus methods must agree on their order.
 */
#include "accounts/own/ORVEditUserProfileTableViewController.h"

#include <utility>

#include "accounts/ORVHubAuthController.h"
#include "accounts/own/ORVChangeEmailTableViewController.h"
#include "accounts/own/ORVChangePasswordTableViewController.h"
#include "accounts/own/ORVEditUserProfileLayouts.h"
#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "accounts/screens/ORVAccountScreenSupport.h"
#include "accounts/screens/ORVLoginTableViewController.h"
#include "guide/ORVGuideServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/Action.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextUtf16.h"
#include "platform/ui/Toolbar.h"
#include "shell/ORVInputTextUtil.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

using accountscreens::inNavigationStack;
using accountscreens::showOkAlert;
using accountscreens::tr;
using accountscreens::trackPageView;

// Stands for "no gap" in the header and footer heights: too small to see, yet not zero.
constexpr double kEditNoHeight = 0.000001;
constexpr double kEditRowHeight = 44;
// Holds the text view of 84 and the remaining-characters label of 18 below it, with 3 to spare.
constexpr double kEditAboutRowHeight = 105;
constexpr double kEditSectionGap = 15;
// As high as the gender view in the layout; the control inside it is 40 high.
constexpr double kEditGenderHeaderHeight = 44;
constexpr const char* kEditFocusKey = "editProfileFocus";

ui::Color editLoginBlue() {
  return ui::Color::rgb(0, 122.0 / 255, 1);
}

// An absent value and an empty string count as the same: nothing to show.
bool editNonEmpty(const std::optional<std::string>& value) {
  return value && !value->empty();
}

// A missing field reads as empty text, so the checks and saveUser need no null tests of their own.
std::string editText(const std::shared_ptr<ui::TextField>& field) {
  return field ? field->text() : std::string();
}

}  // namespace

ORVEditUserProfileTableViewController::ORVEditUserProfileTableViewController()
    : ORVUITableViewController(ui::TableViewStyle::Grouped, kNibName) {
  // Runs after the base constructor has taken the nib name, so the layout is in place for what
  // follows construction, such as loading the view.
  ORVEditUserProfileLayouts::registerLayoutsOnce();
}

// The observer goes with its token; the authentication controller holds the
// verification delegate weakly.
ORVEditUserProfileTableViewController::~ORVEditUserProfileTableViewController() {
  // Detaches the screen from a running download, so that a picture that arrives late is not
  // reported to a screen that is going away.
  if (imgDownload_) imgDownload_->setDelegate({});
}

std::shared_ptr<ORVHubUser> ORVEditUserProfileTableViewController::activeUser() const {
  auto facade = ORVHubObjectController::sharedInstance();
  // Looked up on each call and not kept, so a change of the active user is noticed. The result can
  // be null, and callers have to allow for that.
  return facade ? facade->activeUser() : nullptr;
}

int ORVEditUserProfileTableViewController::genderSegmentFor(std::int32_t gender) {
  switch (gender) {
    // The segments are built as Male, Female, so gender 1 is segment 0 and gender 2 is segment 1.
    // Other values select nothing. This must stay the inverse of genderForSegment and follow the
    // order of the titles in viewDidLoad.
    case 1:
      return 0;
    case 2:
      return 1;
    default:
      return ui::SegmentedControl::kNoSegment;
  }
}

std::int32_t ORVEditUserProfileTableViewController::genderForSegment(int segment) {
  switch (segment) {
    case 0:
      return 1;
    case 1:
      return 2;
    // No selection is stored as 0, the value updateUserInfo takes as "no gender given": 0 shows no
    // segment, and no segment saves as 0.
    default:
      return 0;
  }
}

std::string ORVEditUserProfileTableViewController::trimmedUserName(const std::string& text) {
  // Cuts spaces and tabs at both ends only. For a space, a tab, "Anna B" and a space, first is 2
  // and last is 7, so 7 - 2 + 1 = 6 characters remain and the inner space is kept. Text of blanks
  // alone gives an empty string.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

int ORVEditUserProfileTableViewController::rowsInSection(int section, const ORVHubUser& user) {
  // A lastLogin of 2 is the e-mail log-in, as the titles in updateLoginState show. Only then is
  // there a password row, and an e-mail row in the contact section.
  const bool byEmail = user.lastLogin() == 2;
  switch (section) {
    case kNameSection:
    case kAboutSection:
      return 1;
    case kPasswordSection:
      return byEmail ? 1 : 0;
    case kContactSection:
      // E-mail, website, location and phone, or the last three alone. The cell method and
      // locationIndexPath count on this order.
      return byEmail ? 4 : 3;
    case kNewsletterSection:
      // The newsletter row needs a log-in, an address to write to and an authenticated value of 1;
      // an unverified address (2) does not get it.
      return user.lastLogin() != 0 && editNonEmpty(user.email()) &&
                     user.authenticated().value_or(0) == 1
                 ? 1
                 : 0;
    // The gender section ends up here as well: it has no rows and shows its control in the
    // section's header.
    default:
      return 0;
  }
}

// --- The screen's life ---------------------------------------------------------------------

void ORVEditUserProfileTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  setTitle(tr("Edit"));
  const auto me = self<ORVEditUserProfileTableViewController>();
  navigationItem()->setLeftBarButtonItemAnimated(
      ui::BarButtonItem::withSystemItem(
          ui::BarButtonSystemItem::Cancel,
          ui::makeAction(me, &ORVEditUserProfileTableViewController::cancelButtonPressed,
                         "cancelButtonPressed")),
      false);
  navigationItem()->leftBarButtonItem()->setAccessibilityIdentifier("profileEditor.cancel");
  auto save = ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Save,
      ui::makeAction(me, &ORVEditUserProfileTableViewController::saveUserProfile,
                     "saveUserProfile:"));
  save->setStyle(ui::BarButtonItemStyle::Done);
  save->setAccessibilityIdentifier("profileEditor.save");
  navigationItem()->setRightBarButtonItem(save);

  // The handlers below are kept by objects this screen owns, so they hold it weakly; a strong
  // pointer would keep the screen alive through its own members.
  std::weak_ptr<ORVEditUserProfileTableViewController> weak = me;
  profileChangeObserver_ =
      std::make_unique<base::ObserverToken>(base::NotificationCenter::defaultCenter().addObserver(
          "profileChange", nullptr, [weak](const base::Notification&) {
            // The notification only asks for a reload on the main loop, so the controls are not
            // touched on whichever thread posted it.
            if (auto screen = weak.lock()) screen->reloadUIOnMainThread();
          }));

  genderSegmentedControl_ =
      std::make_shared<ui::SegmentedControl>(std::vector<std::string>{tr("Male"), tr("Female")});
  genderSegmentedControl_->addTargetActionForControlEvents(
      ui::makeAction("genderChanged:",
                     [weak](ui::Object*) {
                       // Marks the choice as the user's own, so that a later updateUserInfo does
                       // not put the stored gender back.
                       if (auto screen = weak.lock()) screen->edited_ |= kEditedGender;
                     }),
      ui::kControlEventValueChanged);
  if (outlets_.genderView) outlets_.genderView->addSubview(genderSegmentedControl_);
  if (outlets_.newsletterSwitch) {
    outlets_.newsletterSwitch->addTargetActionForControlEvents(
        ui::makeAction("newsletterChanged:",
                       [weak](ui::Object*) {
                         if (auto screen = weak.lock()) screen->edited_ |= kEditedNewsletter;
                       }),
        ui::kControlEventValueChanged);
  }

  // Comes after the gender control is made, since this call also selects its segment. It runs
  // before the about view gets its delegate, so this first fill cannot reach textViewDidChange and
  // count as an edit.
  updateUserInfo();

  auto hide = std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction(me, &ORVEditUserProfileTableViewController::hideKeyboard, "hideKeyboard"));
  // Lets the tap that hides the keyboard go on to the rows, so selecting the password or e-mail
  // row still works.
  hide->setCancelsTouchesInView(false);
  tableView()->addGestureRecognizer(hide);
  if (const auto& avatar = outlets_.userAvatarImageView) {
    auto tap = std::make_shared<ui::TapGestureRecognizer>(ui::makeAction(
        me, &ORVEditUserProfileTableViewController::ClickEventOnImage, "ClickEventOnImage:"));
    tap->setNumberOfTouchesRequired(1);
    avatar->addGestureRecognizer(tap);
    // The recognizer gets its taps only if the image view accepts touches at all.
    avatar->setUserInteractionEnabled(true);
  }

  if (outlets_.aboutTextView) {
    outlets_.aboutTextView->setFont(ui::Font::system(16));
    outlets_.aboutTextView->setDelegate(weakSelf<ui::TextViewDelegate>());
  }
  if (const auto& placeholder = outlets_.aboutTextPlaceholderLabel) {
    placeholder->setText(tr("About"));
    placeholder->setFont(ui::Font::system(16));
    placeholder->setTextColor(ui::Color::rgb(199.0 / 255, 199.0 / 255, 205.0 / 255));
  }
  toggleAboutTextPlaceholder();
  // The count appears once the user types; textViewShouldChangeTextInRangeReplacementText decides
  // when.
  if (outlets_.aboutTextRemainingCharsLabel) outlets_.aboutTextRemainingCharsLabel->setHidden(true);

  keyboardToolbar_ = ORVUserInterfaceUtil::createPrevNextToolbarWithTarget(me);
  // One toolbar serves the four fields and the about view. The e-mail field is left out because it
  // sits in no row and never takes the cursor.
  for (const auto& field : {outlets_.userNameTextField, outlets_.urlTextField,
                            outlets_.locationTextField, outlets_.phoneNumberTextField}) {
    if (field) field->setInputAccessoryView(keyboardToolbar_);
  }
  if (outlets_.aboutTextView) outlets_.aboutTextView->setInputAccessoryView(keyboardToolbar_);
}

void ORVEditUserProfileTableViewController::viewWillAppear(bool animated) {
  ORVUITableViewController::viewWillAppear(animated);
  if (genderSegmentedControl_) {
    // Set on each appearance because the view's width counts: 10 stays free on each side, so a
    // view 320 wide gives a control of 300.
    genderSegmentedControl_->setFrame({10, 0, view()->bounds().width - 20, 40});
  }
  trackPageView("/me/edit");
}

void ORVEditUserProfileTableViewController::viewDidAppear(bool animated) {
  ORVUITableViewController::viewDidAppear(animated);
  // Waits until the screen has appeared, as scrolling to a row and taking the cursor both need the
  // table on screen.
  applyFocus();
}

void ORVEditUserProfileTableViewController::viewWillDisappear(bool animated) {
  ORVUITableViewController::viewWillDisappear(animated);
  // Tracked only when the screen has left the navigation stack. Covering it with the log-in,
  // password or picker screen does not count as going back.
  if (!inNavigationStack(*this)) trackPageView("/me/edit/back");
}

std::optional<std::string> ORVEditUserProfileTableViewController::orv_nameForScreenTracking()
    const {
  return std::string(kScreenName);
}

ui::IndexPath ORVEditUserProfileTableViewController::locationIndexPath() const {
  const auto user = activeUser();
  // After an e-mail log-in the rows are e-mail 0, website 1, location 2; otherwise website 0,
  // location 1. Callers reach the website with row - 1 and the phone with row + 1, so the three
  // must stay neighbours.
  const int row = user && user->lastLogin() == 2 ? 2 : 1;
  return {kContactSection, row};
}

// A tablet takes the cursor on the next turn of the main loop; a phone first
// scrolls the row to the top and gives the cursor when the scroll ends.
void ORVEditUserProfileTableViewController::applyFocus() {
  const std::int32_t focus = focus_;
  // Only these three focus values are handled; anything else, kFocusNone included, leaves the
  // screen as it is.
  if (focus != kFocusUserName && focus != kFocusAboutText && focus != kFocusLocation) return;
  std::weak_ptr<ORVEditUserProfileTableViewController> weak =
      weakSelf<ORVEditUserProfileTableViewController>();
  const auto focusOnNextTurn = [weak](int which) {
    // The screen may be gone by the time this runs, hence the weak pointer; the outlets are read
    // at that moment, not when the task is posted.
    base::RunLoop::main().post([weak, which] {
      auto screen = weak.lock();
      if (!screen) return;
      const auto& o = screen->outlets_;
      if (which == kFocusUserName && o.userNameTextField) {
        o.userNameTextField->becomeFirstResponder();
      } else if (which == kFocusAboutText && o.aboutTextView) {
        o.aboutTextView->becomeFirstResponder();
      } else if (which == kFocusLocation && o.locationTextField) {
        o.locationTextField->becomeFirstResponder();
      }
    });
  };
  // The user name goes this way on a phone too, without scrolling. The request is cleared at once,
  // so coming back from a pushed screen does not take the cursor again.
  if (focus == kFocusUserName || ui::isPad()) {
    focusOnNextTurn(focus);
    focus_ = kFocusNone;
    return;
  }
  // Tells scrollViewDidEndScrollingAnimation which input to activate. On this path focus_ stays
  // set until that method clears it.
  pendingScrollFocus_ = focus;
  if (focus == kFocusAboutText) {
    if (const auto& about = outlets_.aboutTextView) {
      // Puts the cursor behind the last character. Ranges count UTF-16 units, so the length must
      // be taken in the same units and not in bytes.
      about->setSelectedRange({ui::utf16Length(about->text()), 0});
    }
    tableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(
        {kAboutSection, 0}, ui::TableViewScrollPosition::Top, true);
  } else {
    tableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(
        locationIndexPath(), ui::TableViewScrollPosition::Top, true);
  }
}

void ORVEditUserProfileTableViewController::scrollViewDidEndScrollingAnimation(ui::ScrollView&) {
  // Taken and cleared in one go, because this is also called for other animated scrolls, such as
  // those of moveCellToVisbleArea. With nothing pending, those give no input the cursor.
  const std::int32_t focus = pendingScrollFocus_;
  pendingScrollFocus_ = kFocusNone;
  if (focus == kFocusAboutText) {
    std::weak_ptr<ORVEditUserProfileTableViewController> weak =
        weakSelf<ORVEditUserProfileTableViewController>();
    // The about view gets the cursor after a short delay and not in the callback itself; by then
    // the screen may have gone, so it is held weakly.
    base::RunLoop::main().performAfter(kEditFocusKey, 0.1, [weak] {
      auto screen = weak.lock();
      if (screen && screen->outlets_.aboutTextView) {
        screen->outlets_.aboutTextView->becomeFirstResponder();
      }
    });
    focus_ = kFocusNone;
  } else if (focus == kFocusLocation) {
    const auto& location = outlets_.locationTextField;
    if (location && !location->isFirstResponder()) location->becomeFirstResponder();
    focus_ = kFocusNone;
  }
}

// --- Filling the form ----------------------------------------------------------------------

void ORVEditUserProfileTableViewController::updateUserInfo() {
  const auto user = activeUser();
  if (!user) return;
  // Comes before the fields are filled, but is independent of the edited_ bits: the log-in state
  // is shown, never edited here.
  updateLoginState(*user);
  struct Input {
    std::shared_ptr<ui::TextField> field;
    std::optional<std::string> value;
    unsigned edited;
  };
  for (const auto& input : {Input{outlets_.userNameTextField, user->name(), kEditedName},
                            Input{outlets_.urlTextField, user->website(), kEditedWebsite},
                            Input{outlets_.locationTextField, user->location(), kEditedLocation},
                            Input{outlets_.emailTextField, user->email(), 0},
                            Input{outlets_.phoneNumberTextField, user->phone(), kEditedPhone}}) {
    // An empty value leaves the field's text as it is. If the user has typed a website, a refresh
    // still updates name and phone but skips the website, as its bit is set.
    if (input.field && editNonEmpty(input.value) && !(edited_ & input.edited)) {
      input.field->setText(*input.value);
    }
  }
  if (const auto about = user->about();
      outlets_.aboutTextView && editNonEmpty(about) && !(edited_ & kEditedAbout)) {
    outlets_.aboutTextView->setText(*about);
    // Text set from code needs the placeholder updated by hand here; it would otherwise stay over
    // the text.
    toggleAboutTextPlaceholder();
  }
  // A gender of 0 leaves the control unselected or as it was.
  if (genderSegmentedControl_ && !(edited_ & kEditedGender) && user->gender() != 0) {
    genderSegmentedControl_->setSelectedSegmentIndex(genderSegmentFor(user->gender()));
  }
  if (outlets_.newsletterSwitch && !(edited_ & kEditedNewsletter)) {
    outlets_.newsletterSwitch->setOn(user->newsLetter());
  }
  updateAvatar(user);
}

void ORVEditUserProfileTableViewController::updateLoginState(const ORVHubUser& user) {
  const auto lastLogin = user.lastLogin();
  const auto authenticated = user.authenticated().value_or(0);
  std::string text;
  std::string icon;
  bool tappable = true;
  // There are three states: not logged in, logged in with an unverified address (2), and logged
  // in. The first two leave the label tappable, since signupAndLogin has something to offer for
  // them.
  if (lastLogin == 0 || authenticated == 0) {
    text = tr(
        "Sign in to share your ratings, save your bookmarks and use Orvane on multiple devices.");
    icon = "MeInfoIconOverlay";
  } else if (authenticated == 2) {
    text = tr("Email address not yet verified");
    icon = "MeInfoIconOverlay";
  } else {
    tappable = false;
    const char* kinds[] = {"Logged in with Facebook", "Logged in with Email",
                           "Logged in with Twitter"};
    // The titles start at lastLogin 1, hence the - 1: a lastLogin of 2 with authenticated 1 reads
    // kinds[1], "Logged in with Email". A value outside 1 to 3 would index past the array and so
    // shows neither text nor icon.
    if (lastLogin >= 1 && lastLogin <= 3) {
      text = tr(kinds[lastLogin - 1]);
      icon = "signup_and_login_checkmark";
    }
  }
  // The header normally carries the label and icon; without one they go straight into the table.
  const std::shared_ptr<ui::View> host =
      tableView()->tableHeaderView() ? tableView()->tableHeaderView() : tableView();
  // Label, recognizer and icon are made once and reused. This method runs on each refresh, and
  // making them anew would pile up views on the host.
  if (!signupAndLoginLabel_) {
    signupAndLoginLabel_ = std::make_shared<ui::Label>();
    signupAndLoginLabel_->setNumberOfLines(4);
    signupAndLoginLabel_->setFont(ui::Font::system(12));
    signupAndLoginLabel_->setBackgroundColor(ui::Color::clear());
    signupAndLoginTap_ = std::make_shared<ui::TapGestureRecognizer>(
        ui::makeAction(self<ORVEditUserProfileTableViewController>(),
                       &ORVEditUserProfileTableViewController::signupAndLogin, "signupAndLogin:"));
    signupAndLoginLabel_->addGestureRecognizer(signupAndLoginTap_);
    host->addSubview(signupAndLoginLabel_);
    signupAndLoginImageView_ = std::make_shared<ui::ImageView>();
    host->addSubview(signupAndLoginImageView_);
  }
  signupAndLoginLabel_->setText(text);
  signupAndLoginLabel_->setUserInteractionEnabled(tappable);
  signupAndLoginLabel_->setTextColor(tappable ? editLoginBlue() : ui::Color::white(0.5));
  // The longer tappable texts get the hidden button's whole area for up to four lines; the short
  // status line gets a low strip beside the icon.
  signupAndLoginLabel_->setFrame(tappable ? ui::Rect(118, 15, 198, 69)
                                          : ui::Rect(120, 37, 190, 25));
  const ui::Image image = icon.empty() ? ui::Image() : ui::imageNamed(icon);
  // Without an icon an empty image is set, which clears one left from an earlier state.
  signupAndLoginImageView_->setImage(image);
  signupAndLoginImageView_->setFrame({95, 40, image.size().width, image.size().height});
  if (outlets_.signupAndLoginButton) outlets_.signupAndLoginButton->setHidden(true);
}

void ORVEditUserProfileTableViewController::updateAvatar(const std::shared_ptr<ORVHubUser>& user) {
  const auto& avatar = outlets_.userAvatarImageView;
  if (!avatar) return;
  // A predefined avatar picked here wins over both a picked photo and the stored picture, in the
  // same order as in saveUser. It needs no custom-picture frame.
  if (selectedAvatarIdx_) {
    avatar->setImage(ui::imageNamed("avatar_" + std::to_string(*selectedAvatarIdx_) + "_large"));
    if (outlets_.customAvatarFrameImageView) outlets_.customAvatarFrameImageView->setHidden(true);
    return;
  }
  // A photo chosen here stays until the form is saved.
  if (selectedCustomImageLarge_) return;
  if (user->needUserImageDownload()) {
    std::weak_ptr<ORVEditUserProfileTableViewController> weak =
        weakSelf<ORVEditUserProfileTableViewController>();
    // The user is captured by value, which keeps it alive until the download has started on a
    // later turn of the loop.
    base::RunLoop::main().post([weak, user] {
      auto screen = weak.lock();
      if (!screen) return;
      // An earlier download may still be running; without its delegate it can no longer set its
      // picture over the newer one.
      if (screen->imgDownload_) screen->imgDownload_->setDelegate({});
      screen->imgDownload_ = std::make_shared<ORVHubUserImagedownload>(
          user, ui::IndexPath{},
          std::weak_ptr<ORVHubUserImagedownloadDelegate>(
              screen->weakSelf<ORVEditUserProfileTableViewController>()),
          0);
      screen->imgDownload_->startDownload(0);
    });
  } else {
    avatar->setImage(user->userImageLarge());
  }
  if (outlets_.customAvatarFrameImageView) {
    // Set even while the download is still running, so the frame can appear before the picture
    // does.
    outlets_.customAvatarFrameImageView->setHidden(!user->hasCustomPicture());
  }
}

void ORVEditUserProfileTableViewController::userImageLoaded(
    const std::shared_ptr<ORVLazyLoadUser>& user) {
  auto hubUser = std::dynamic_pointer_cast<ORVHubUser>(user);
  // The user may have picked an avatar or photo while the download ran; the loaded picture must
  // not replace that choice.
  if (!hubUser || selectedAvatarIdx_ || selectedCustomImageLarge_) return;
  if (outlets_.userAvatarImageView)
    outlets_.userAvatarImageView->setImage(hubUser->userImageLarge());
  if (outlets_.customAvatarFrameImageView) outlets_.customAvatarFrameImageView->setHidden(false);
}

void ORVEditUserProfileTableViewController::reloadUIOnMainThread() {
  std::weak_ptr<ORVEditUserProfileTableViewController> weak =
      weakSelf<ORVEditUserProfileTableViewController>();
  // Each refresh goes through the main loop. When saveUser posts the notification, the form is
  // therefore refilled on a later turn and not in the middle of saving.
  base::RunLoop::main().post([weak] {
    if (auto screen = weak.lock()) screen->reloadView();
  });
}

void ORVEditUserProfileTableViewController::reloadView() {
  // A notification can arrive before the view exists; filling the form then has no use, as
  // viewDidLoad does it anyway.
  if (!isViewLoaded()) return;
  updateUserInfo();
  if (view()->window()) {
    // The input cells are the same outlet objects on each reload, so the text inside them survives
    // it.
    tableView()->reloadData();
  } else {
    view()->setNeedsDisplay();
  }
}

void ORVEditUserProfileTableViewController::toggleAboutTextPlaceholder() {
  const auto& placeholder = outlets_.aboutTextPlaceholderLabel;
  const auto& about = outlets_.aboutTextView;
  if (!placeholder) return;
  if (about && !about->text().empty()) {
    // The label is taken out of the cell rather than hidden, and added again once the text is
    // empty. This must follow each change of the about text, by the user or by code.
    placeholder->removeFromSuperview();
  } else if (outlets_.aboutTextTableViewCell) {
    placeholder->setFrame({10, 0, 310, 34});
    outlets_.aboutTextTableViewCell->contentView()->addSubview(placeholder);
  }
}

// --- Saving --------------------------------------------------------------------------------

bool ORVEditUserProfileTableViewController::formPassesChecks() {
  const std::string name = trimmedUserName(editText(outlets_.userNameTextField));
  // Measured after trimming, so blanks around a short name cannot make up the minimum length. The
  // unit is UTF-16, not bytes: an accented letter stored as two bytes counts once.
  if (ui::utf16Length(name) < static_cast<std::int64_t>(kMinimumNameLength)) {
    showOkAlert(tr("Please enter a user name with a minimum length of 5 characters."));
    return false;
  }
  const std::string email = editText(outlets_.emailTextField);
  // E-mail and website are optional: only text that was entered has to pass the format check. The
  // first failed check ends the method, so later ones are not run.
  if (!email.empty() && !ORVInputTextUtil::checkEmailFormat(email)) return false;
  const std::string website = editText(outlets_.urlTextField);
  if (!website.empty() && !ORVInputTextUtil::checkURLFormat(website)) return false;
  return true;
}

void ORVEditUserProfileTableViewController::saveUserProfile(ui::Object*) {
  // If a check fails, nothing is stored and the form stays open with its input.
  if (!formPassesChecks()) return;
  saveUser();
  // The profile screen below is told before the pop, so it knows of the change when it comes back.
  // It is held weakly and may be gone.
  if (auto own = userProfileTableViewController_.lock()) own->setTableDataHasChanged(true);
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ORVEditUserProfileTableViewController::cancelButtonPressed() {
  // Edits live in the controls until saveUser copies them to the user, so leaving without that
  // call drops them.
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ORVEditUserProfileTableViewController::saveUser() {
  trackPageView("/me/edit/save");
  const auto user = activeUser();
  // Without an active user there is nowhere to write, so nothing is persisted, pushed or
  // announced.
  if (!user) return;
  // The predefined avatar is stored by its number. A photo is stored as PNG data, with
  // kCustomPicture set in place of a number. If neither was picked, the user's picture is left
  // alone.
  if (selectedAvatarIdx_) {
    user->setStandardPicture(*selectedAvatarIdx_);
  } else if (selectedCustomImage_ && selectedCustomImageLarge_) {
    user->setPicture(gfx::encodePng(selectedCustomImage_));
    user->setPictureLarge(gfx::encodePng(selectedCustomImageLarge_));
    user->setPictureOriginal(gfx::encodePng(selectedCustomImageOriginal_));
    user->setStandardPicture(ORVHubUser::kCustomPicture);
  }
  user->setName(trimmedUserName(editText(outlets_.userNameTextField)));
  // Missing controls save as neutral values: no gender control gives 0, no switch gives false and
  // no field gives empty text.
  user->setGender(genderForSegment(genderSegmentedControl_
                                       ? genderSegmentedControl_->selectedSegmentIndex()
                                       : ui::SegmentedControl::kNoSegment));
  user->setAbout(outlets_.aboutTextView ? outlets_.aboutTextView->text() : std::string());
  // Writes back what updateUserInfo put into the field, which the user cannot type into on this
  // screen.
  user->setEmail(editText(outlets_.emailTextField));
  user->setWebsite(editText(outlets_.urlTextField));
  user->setLocation(editText(outlets_.locationTextField));
  user->setPhone(editText(outlets_.phoneNumberTextField));
  user->setNewsLetter(outlets_.newsletterSwitch && outlets_.newsletterSwitch->isOn());
  user->setCurrentState(3);
  // Order matters here: all values are set before the user is persisted, and the notification
  // comes last, so listeners, this screen among them, find the new values.
  ORVHubPersistController::sharedInstance()->persist(*user);
  ORVHubSyncPolicyController::forcedAsyncPushToHub();
  base::NotificationCenter::defaultCenter().post("profileChange", this);
}

// --- Log-in and verification ---------------------------------------------------------------

// The form is saved first, once it passes Save's checks.
void ORVEditUserProfileTableViewController::signupAndLogin(ui::Object*) {
  if (!formPassesChecks()) return;
  saveUser();
  // Read after saving. A value of 2 means the log-in exists and only the address is unverified, so
  // the user is offered another mail and not the log-in screen.
  const auto user = activeUser();
  if (user && user->authenticated().value_or(0) == 2) {
    ORVUserInterfaceUtil::
        showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
            tr("Verify your email address"),
            tr("To verify your email address, please click on the verification link in the email "
               "we "
               "sent you after signup. ") +
                "\n\n" + tr("Resend verification email?"),
            weakSelf<ui::AlertViewDelegate>(), kResendAlertTag, tr("No"), {tr("Yes")});
    return;
  }
  if (ORVGuideServices::current().syncAllowed()) {
    // The offline tag doubles as the name of the target screen: it either opens that screen now or
    // travels with the sheet until "Go online" is tapped.
    pushScreenForTag(kOfflineLoginTag);
  } else {
    showOfflineSheet(kOfflineLoginTag);
  }
}

void ORVEditUserProfileTableViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert,
                                                                          int buttonIndex) {
  // Button 0 is the cancel title "No", so only 1, "Yes", goes on. The tag keeps answers to other
  // alerts out.
  if (alert.tag() != kResendAlertTag || buttonIndex != 1) return;
  auto controller = ORVHubAuthController::sharedInstance();
  // The delegate is set before the request starts, so that the answer finds it in place.
  controller->setEmailVerifyDelegate(self<ORVEditUserProfileTableViewController>());
  controller->verifyPrimaryEmailAsync();
}

void ORVEditUserProfileTableViewController::primaryEmailVerified(const ORVHubResponse& response) {
  // Success is silent; only a failure is shown, with the response's own message or, failing that,
  // a general one with the support address.
  if (response.success()) return;
  const std::string message = response.errorUserMsg().value_or(accountscreens::withSupportAddress(
      "An error occurred while sending verification email. Please contact"));
  std::weak_ptr<ORVEditUserProfileTableViewController> weak =
      weakSelf<ORVEditUserProfileTableViewController>();
  // The message is copied into the task, because the response is only a reference and may be gone
  // when the alert is shown.
  base::RunLoop::main().post([weak, message] {
    if (auto screen = weak.lock()) screen->showAlertViewWithMsg(message);
  });
}

void ORVEditUserProfileTableViewController::showAlertViewWithMsg(const std::string& message) {
  showOkAlert("", message);
}

// --- Rows, sheets ---------------------------------------------------------------------------

void ORVEditUserProfileTableViewController::showOfflineSheet(int tag) {
  auto sheet = std::make_shared<ui::ActionSheet>(tr("This feature needs Internet access."),
                                                 weakSelf<ui::ActionSheetDelegate>(), tr("Cancel"),
                                                 tr("Go online"));
  sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackOpaque);
  // The tag is how actionSheetClickedButtonAtIndex learns which screen the user wanted.
  sheet->setTag(tag);
  sheet->showInView(*view());
}

void ORVEditUserProfileTableViewController::pushScreenForTag(int tag) {
  std::shared_ptr<ui::ViewController> screen;
  switch (tag) {
    case kOfflineLoginTag:
      screen = std::make_shared<ORVLoginTableViewController>();
      break;
    case kOfflinePasswordTag:
      screen = std::make_shared<ORVChangePasswordTableViewController>();
      break;
    case kOfflineEmailTag:
      screen = std::make_shared<ORVChangeEmailTableViewController>();
      break;
    // An unknown tag opens nothing; this also keeps a null screen from being pushed.
    default:
      return;
  }
  if (auto* nav = navigationController()) nav->pushViewControllerAnimated(screen, true);
}

void ORVEditUserProfileTableViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                                            int buttonIndex) {
  const int tag = sheet.tag();
  if (tag == kAvatarSheetTag) {
    // The avatar choices are told apart by title, not index, so the sheet may offer fewer of them
    // or another order. The titles compared here must stay the same as those the sheet is built
    // with.
    const std::string title = sheet.buttonTitleAtIndex(buttonIndex);
    if (title == tr("Choose Avatar")) {
      auto picker = std::make_shared<ORVPredefinedImagePickerViewController>();
      picker->setDelegate(weakSelf<ORVPredefinedImagePickerViewControllerDelegate>());
      if (auto* nav = navigationController()) nav->pushViewControllerAnimated(picker, true);
    } else if (title == tr("Take Photo")) {
      shootCameraPhotoAsAvatar();
    } else if (title == tr("Choose Photo")) {
      importImageAsAvatar();
    } else if (title == tr("Use Facebook Photo")) {
      useFacebookPhotoAsAvatar();
    }
    return;
  }
  // The range test relies on the three offline tags being consecutive, with log-in first and
  // e-mail last. Button 0 is "Go online"; it opens the screen without asking syncAllowed again.
  if (tag >= kOfflineLoginTag && tag <= kOfflineEmailTag) {
    if (buttonIndex == 0) pushScreenForTag(tag);
    return;
  }
  if (const auto selected = tableView()->indexPathForSelectedRow()) {
    tableView()->deselectRowAtIndexPathAnimated(*selected, true);
  }
}

int ORVEditUserProfileTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  // Name, about, gender, password, contact and newsletter. The number is fixed; sections that do
  // not apply have no rows.
  return 6;
}

int ORVEditUserProfileTableViewController::tableViewNumberOfRowsInSection(ui::TableView&,
                                                                          int section) {
  const auto user = activeUser();
  // Without an active user each section is empty, but the sections remain.
  return user ? rowsInSection(section, *user) : 0;
}

std::shared_ptr<ui::TableViewCell>
ORVEditUserProfileTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  const auto user = activeUser();
  const bool byEmail = user && user->lastLogin() == 2;
  std::shared_ptr<ui::TableViewCell> cell;
  std::shared_ptr<ui::TextField> field;
  std::string placeholder;
  switch (indexPath.section) {
    case kNameSection:
      cell = outlets_.userNameTableViewCell;
      field = outlets_.userNameTextField;
      placeholder = "Name";
      break;
    case kAboutSection:
      cell = outlets_.aboutTextTableViewCell;
      break;
    case kPasswordSection: {
      // The only row built afresh on each call; the others reuse the layout's cells, which hold
      // the inputs and their text.
      cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
      cell->textLabel()->setText(tr("Change Password"));
      cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
      const bool enabled = user && user->lastLogin() != 0;
      cell->setUserInteractionEnabled(enabled);
      cell->textLabel()->setEnabled(enabled);
      break;
    }
    case kContactSection: {
      // Takes the e-mail row out of the count. After an e-mail log-in, rows 0 to 3 become -1 to 2:
      // e-mail, website, location, phone. Otherwise rows 0 to 2 stay as they are and begin with
      // the website.
      const int row = indexPath.row - (byEmail ? 1 : 0);
      if (row < 0) {
        cell = outlets_.emailTableViewCell;
        if (cell) {
          // Shown from the user, not from the e-mail field, which is never part of the cell.
          cell->textLabel()->setText(user ? user->email().value_or("") : std::string());
          cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        }
      } else if (row == 0) {
        cell = outlets_.urlTableViewCell;
        field = outlets_.urlTextField;
        placeholder = "Website";
      } else if (row == 1) {
        cell = outlets_.locationTableViewCell;
        field = outlets_.locationTextField;
        placeholder = "Location";
      } else {
        cell = outlets_.phoneNumberTableViewCell;
        field = outlets_.phoneNumberTextField;
        placeholder = "Phone";
      }
      break;
    }
    case kNewsletterSection:
      cell = outlets_.newsletterTableViewCell;
      if (const auto& label = outlets_.newsletterCellLabel) {
        label->setText(tr("Orvane Newsletter"));
        label->setFont(ui::Font::system(17));
      }
      break;
    default:
      break;
  }
  // Set up here for whichever field the row has; rows without one, such as about and newsletter,
  // skip it.
  if (field) {
    field->setPlaceholder(tr(placeholder));
    initTextField(*field);
    if (field == outlets_.urlTextField) field->setTag(kWebsiteFieldTag);
  }
  // The table always gets a cell, even for an unknown section or a missing outlet.
  return cell ? cell : std::make_shared<ui::TableViewCell>();
}

void ORVEditUserProfileTableViewController::initTextField(ui::TextField& field) {
  // Replaces the layout's fixed width: a view 320 wide gives 300, with 10 free on each side.
  field.setFrame({10, 2, view()->bounds().width - 20, 44});
  field.setFont(ui::Font::system(17));
  field.setBorderStyle(ui::TextBorderStyle::None);
  // Edits are noticed through this delegate, so a field reports them only once its row has been
  // built.
  field.setDelegate(weakSelf<ui::TextFieldDelegate>());
}

std::optional<double> ORVEditUserProfileTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  return indexPath.section == kAboutSection ? kEditAboutRowHeight : kEditRowHeight;
}

std::optional<double> ORVEditUserProfileTableViewController::tableViewHeightForHeaderInSection(
    ui::TableView&, int section) {
  if (section == kGenderSection) return kEditGenderHeaderHeight;
  if (section == kPasswordSection) {
    const auto user = activeUser();
    // With lastLogin 0 the password section has no row, and its gap is closed too so that no
    // double space remains.
    return user && user->lastLogin() == 0 ? kEditNoHeight : kEditSectionGap;
  }
  return kEditSectionGap;
}

std::optional<double> ORVEditUserProfileTableViewController::tableViewHeightForFooterInSection(
    ui::TableView&, int section) {
  return section == kNameSection ? kEditSectionGap : kEditNoHeight;
}

std::shared_ptr<ui::View> ORVEditUserProfileTableViewController::tableViewViewForHeaderInSection(
    ui::TableView&, int section) {
  // The same view is returned each time, so the gender control and its selection survive a reload.
  if (section == kGenderSection && outlets_.genderView) return outlets_.genderView;
  return std::make_shared<ui::View>();
}

std::shared_ptr<ui::View> ORVEditUserProfileTableViewController::tableViewViewForFooterInSection(
    ui::TableView&, int) {
  return std::make_shared<ui::View>();
}

void ORVEditUserProfileTableViewController::tableViewWillDisplayCellForRowAtIndexPath(
    ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  cell.setBackgroundColor(ui::Color::white(1));
}

void ORVEditUserProfileTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  const auto user = activeUser();
  if (!user) return;
  int tag = -1;
  // Row 0 is the e-mail only after an e-mail log-in; otherwise it is the website, which is edited
  // in place. This test must match the row order in the cell method.
  if (indexPath.section == kContactSection && indexPath.row == 0 && user->lastLogin() == 2) {
    tag = kOfflineEmailTag;
  } else if (indexPath.section == kPasswordSection) {
    tag = kOfflinePasswordTag;
  }
  // The tag stays at -1 for rows that are edited in place; a tap on them opens nothing.
  if (tag < 0) return;
  if (ORVGuideServices::current().syncAllowed()) {
    pushScreenForTag(tag);
  } else {
    showOfflineSheet(tag);
  }
}

// --- Inputs ---------------------------------------------------------------------------------

bool ORVEditUserProfileTableViewController::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

bool ORVEditUserProfileTableViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    ui::TextField& field, const ui::Range&, const std::string&) {
  // Fields are told apart by address. The bit is set when the user changes the text, and from then
  // on updateUserInfo leaves that field alone.
  if (&field == outlets_.userNameTextField.get()) {
    edited_ |= kEditedName;
  } else if (&field == outlets_.urlTextField.get()) {
    edited_ |= kEditedWebsite;
  } else if (&field == outlets_.locationTextField.get()) {
    edited_ |= kEditedLocation;
  } else if (&field == outlets_.phoneNumberTextField.get()) {
    edited_ |= kEditedPhone;
  }
  return true;
}

bool ORVEditUserProfileTableViewController::textViewShouldChangeTextInRangeReplacementText(
    ui::TextView& view, const ui::Range& range, const std::string& text) {
  const auto& remaining = outlets_.aboutTextRemainingCharsLabel;
  // Lengths are counted in UTF-16 units like the range, so an emoji outside the basic plane counts
  // as two.
  const std::int64_t inserted = ui::utf16Length(text);
  const std::int64_t length = ui::utf16Length(view.text());
  if (range.length == 0 && inserted == 0) {
    if (remaining) remaining->setHidden(true);
    return true;
  }
  // A change that makes the text shorter is always let through, even if a stored text is longer
  // than the limit. The count is hidden when the whole text is replaced or deleted.
  if (range.length > inserted) {
    if (range.length >= length && remaining) remaining->setHidden(true);
    return true;
  }
  // With nothing selected, an insertion that lands exactly on kAboutLimit still passes; one unit
  // more is refused as a whole and not cut to fit.
  if (length + inserted > kAboutLimit) return false;
  if (remaining) remaining->setHidden(false);
  return true;
}

void ORVEditUserProfileTableViewController::textViewDidChange(ui::TextView& view) {
  edited_ |= kEditedAbout;
  toggleAboutTextPlaceholder();
  if (const auto& remaining = outlets_.aboutTextRemainingCharsLabel) {
    // The check before the change has made the label visible; only now is the new length known. A
    // text of 30 units shows kAboutLimit - 30.
    remaining->setText(std::to_string(kAboutLimit - ui::utf16Length(view.text())));
  }
}

// Name, about, website, location and phone, round.
void ORVEditUserProfileTableViewController::goToNextTextField() {
  const auto& o = outlets_;
  // The else-if chain matters: each branch moves the cursor, so separate tests would find the next
  // field active and run on through the whole form.
  if (o.userNameTextField && o.userNameTextField->isFirstResponder()) {
    if (o.aboutTextView) o.aboutTextView->becomeFirstResponder();
    moveCellToVisbleArea({kAboutSection, 0});
  } else if (o.aboutTextView && o.aboutTextView->isFirstResponder()) {
    if (o.urlTextField) o.urlTextField->becomeFirstResponder();
    // The website is the row above the location: row 1 after an e-mail log-in, row 0 otherwise.
    moveCellToVisbleArea({kContactSection, locationIndexPath().row - 1});
  } else if (o.urlTextField && o.urlTextField->isFirstResponder()) {
    if (o.locationTextField) o.locationTextField->becomeFirstResponder();
    moveCellToVisbleArea(locationIndexPath());
  } else if (o.locationTextField && o.locationTextField->isFirstResponder()) {
    if (o.phoneNumberTextField) o.phoneNumberTextField->becomeFirstResponder();
    // The phone is the row below the location: row 3 after an e-mail log-in, row 2 otherwise.
    moveCellToVisbleArea({kContactSection, locationIndexPath().row + 1});
  } else if (o.phoneNumberTextField && o.phoneNumberTextField->isFirstResponder()) {
    if (o.userNameTextField) o.userNameTextField->becomeFirstResponder();
    moveCellToVisbleArea({kNameSection, 0});
  }
}

// The same ring backwards, from the name round to the phone. A new input has to be added to both
// methods, or the two directions no longer match.
void ORVEditUserProfileTableViewController::gotToPreviousTextField() {
  const auto& o = outlets_;
  if (o.userNameTextField && o.userNameTextField->isFirstResponder()) {
    if (o.phoneNumberTextField) o.phoneNumberTextField->becomeFirstResponder();
    moveCellToVisbleArea({kContactSection, locationIndexPath().row + 1});
  } else if (o.aboutTextView && o.aboutTextView->isFirstResponder()) {
    if (o.userNameTextField) o.userNameTextField->becomeFirstResponder();
    moveCellToVisbleArea({kNameSection, 0});
  } else if (o.urlTextField && o.urlTextField->isFirstResponder()) {
    if (o.aboutTextView) o.aboutTextView->becomeFirstResponder();
    moveCellToVisbleArea({kAboutSection, 0});
  } else if (o.locationTextField && o.locationTextField->isFirstResponder()) {
    if (o.urlTextField) o.urlTextField->becomeFirstResponder();
    moveCellToVisbleArea({kContactSection, locationIndexPath().row - 1});
  } else if (o.phoneNumberTextField && o.phoneNumberTextField->isFirstResponder()) {
    if (o.locationTextField) o.locationTextField->becomeFirstResponder();
    moveCellToVisbleArea(locationIndexPath());
  }
}

void ORVEditUserProfileTableViewController::moveCellToVisbleArea(const ui::IndexPath& indexPath) {
  if (!isViewLoaded()) return;
  // Asks for no particular position, unlike applyFocus, which wants the row at the top. The end of
  // this scroll finds no pending focus, so the cursor stays where it was put.
  tableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(
      indexPath, ui::TableViewScrollPosition::None, true);
}

void ORVEditUserProfileTableViewController::hideKeyboard() {
  // Ends editing for the whole table, so it need not know which input has the cursor.
  if (isViewLoaded()) tableView()->endEditing(true);
}
