#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "accounts/ORVHubAuthDelegate.h"
#include "accounts/ORVHubUserImagedownload.h"
#include "accounts/own/ORVPredefinedImagePickerViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "ratings/screens/ORVImageImportController.h"
#include "shell/ui/ORVUIKeyBoardToolBarDelegate.h"
#include "shell/ui/ORVUITableViewController.h"

class ORVHubUser;
class ORVMapViewPresentationDelegate;
class ORVOwnUserProfileTableViewController;

namespace base {
class ObserverToken;
}
namespace ui {
class Button;
class ImageView;
class Label;
class SegmentedControl;
class Switch;
class TableViewCell;
class TapGestureRecognizer;
class Toolbar;
class View;
}  // namespace ui

// "Edit": the form in which the user edits the own Hub profile (name,
// gender, about text, website, location, phone, newsletter, avatar), shows
// how he is logged in and leads to log-in, e-mail verification and the
// password and e-mail changes. Save writes the active user as changed and
// asks for a push. While the form is open, "profileChange" refreshes the
// login state, the rows and every field the user has not edited; typed text
// stays. A tap on the login state first runs Save's checks. The avatar is
// chosen from the predefined ones, a camera or library photo cut square, or
// the Facebook photo (ORVEditUserProfileAvatar.cpp); the last choice wins.
// From the layout "ORVEditUserProfileTableViewController". Main thread,
// except the verification answer and the Facebook reply (their view work
// goes to the main run loop).
class ORVEditUserProfileTableViewController : public ORVUITableViewController,
                                              public ui::TextFieldDelegate,
                                              public ui::TextViewDelegate,
                                              public ui::AlertViewDelegate,
                                              public ui::ActionSheetDelegate,
                                              public ORVHubEmailVerification,
                                              public ORVHubUserImagedownloadDelegate,
                                              public ORVUIKeyBoardToolBarDelegate,
                                              public ORVPredefinedImagePickerViewControllerDelegate,
                                              public ORVImageImportControllerDelegate {
 public:
  static constexpr const char* kNibName = "ORVEditUserProfileTableViewController";
  static constexpr const char* kScreenName = "Edit User Profile";
  // The field that takes the cursor when the screen appears.
  static constexpr std::int32_t kFocusNone = 0;
  static constexpr std::int32_t kFocusUserName = 1;
  static constexpr std::int32_t kFocusAboutText = 2;
  static constexpr std::int32_t kFocusLocation = 4;
  // Sections of the form.
  static constexpr int kNameSection = 0;
  static constexpr int kGenderSection = 1;
  static constexpr int kAboutSection = 2;
  static constexpr int kPasswordSection = 3;
  static constexpr int kContactSection = 4;
  static constexpr int kNewsletterSection = 5;
  // The about text's limit (UTF-16 code units).
  static constexpr std::int64_t kAboutLimit = 500;
  // The website field's tag.
  static constexpr int kWebsiteFieldTag = 101;
  // Tags of the sheets and alerts: the offline sheet names the screen asked
  // for; the avatar choice; the resend alert.
  static constexpr int kOfflineLoginTag = 0;
  static constexpr int kOfflinePasswordTag = 1;
  static constexpr int kOfflineEmailTag = 2;
  static constexpr int kAvatarSheetTag = 3;
  static constexpr int kResendAlertTag = 1;
  // The minimum length of the trimmed user name.
  static constexpr std::size_t kMinimumNameLength = 5;

  ORVEditUserProfileTableViewController();
  ~ORVEditUserProfileTableViewController() override;

  void setUserProfileTableViewController(
      std::shared_ptr<ORVOwnUserProfileTableViewController> own) {
    userProfileTableViewController_ = std::move(own);
  }
  std::shared_ptr<ORVOwnUserProfileTableViewController> userProfileTableViewController() const {
    return userProfileTableViewController_.lock();
  }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  void setFocus(std::int32_t focus) { focus_ = focus; }
  std::int32_t focus() const { return focus_; }

  // Outlets of the layout.
  struct Outlets {
    std::shared_ptr<ui::TableViewCell> userNameTableViewCell;
    std::shared_ptr<ui::TableViewCell> aboutTextTableViewCell;
    std::shared_ptr<ui::TableViewCell> urlTableViewCell;
    std::shared_ptr<ui::TableViewCell> locationTableViewCell;
    std::shared_ptr<ui::TableViewCell> phoneNumberTableViewCell;
    std::shared_ptr<ui::TableViewCell> newsletterTableViewCell;
    std::shared_ptr<ui::TableViewCell> emailTableViewCell;
    std::shared_ptr<ui::TextField> userNameTextField;
    std::shared_ptr<ui::TextView> aboutTextView;
    std::shared_ptr<ui::TextField> emailTextField;
    std::shared_ptr<ui::TextField> urlTextField;
    std::shared_ptr<ui::TextField> locationTextField;
    std::shared_ptr<ui::TextField> phoneNumberTextField;
    std::shared_ptr<ui::Switch> newsletterSwitch;
    std::shared_ptr<ui::Label> aboutTextPlaceholderLabel;
    std::shared_ptr<ui::Label> aboutTextRemainingCharsLabel;
    std::shared_ptr<ui::Label> newsletterCellLabel;
    std::shared_ptr<ui::View> genderView;
    std::shared_ptr<ui::ImageView> userAvatarImageView;
    std::shared_ptr<ui::ImageView> customAvatarFrameImageView;
    std::shared_ptr<ui::Button> signupAndLoginButton;
  };
  void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
  const Outlets& outlets() const { return outlets_; }

  // Made in code (null before the view loads).
  const std::shared_ptr<ui::SegmentedControl>& genderSegmentedControl() const {
    return genderSegmentedControl_;
  }
  const std::shared_ptr<ui::Label>& signupAndLoginLabel() const { return signupAndLoginLabel_; }
  const std::shared_ptr<ui::ImageView>& signupAndLoginImageView() const {
    return signupAndLoginImageView_;
  }
  const std::shared_ptr<ui::Toolbar>& keyboardToolbar() const { return keyboardToolbar_; }
  const std::shared_ptr<ORVHubUserImagedownload>& imgDownload() const { return imgDownload_; }

  // The avatar chosen on this screen.
  std::optional<std::int32_t> selectedAvatarIdx() const { return selectedAvatarIdx_; }
  const ui::Image& selectedCustomImage() const { return selectedCustomImage_; }
  const ui::Image& selectedCustomImageLarge() const { return selectedCustomImageLarge_; }
  const ui::Image& selectedCustomImageOriginal() const { return selectedCustomImageOriginal_; }
  const std::shared_ptr<ORVImageImportController>& imageImportController() const {
    return imageImportController_;
  }

  // The gender control's segment for a user's gender (1 "Male", 2
  // "Female", any other value no segment) and the gender a segment saves.
  static int genderSegmentFor(std::int32_t gender);
  static std::int32_t genderForSegment(int segment);
  // The user name without spaces and tabs at either end.
  static std::string trimmedUserName(const std::string& text);
  // The rows of the form for the active user's login kind and state.
  static int rowsInSection(int section, const ORVHubUser& user);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  // The navigation bar's buttons and the login state's tap.
  void saveUserProfile(ui::Object* sender);
  void cancelButtonPressed();
  void signupAndLogin(ui::Object* sender);

  // Fills the form from the active user (fields the user edited stay).
  void updateUserInfo();
  // "profileChange": the form is filled again and the table reloaded.
  void reloadUIOnMainThread();
  void reloadView();
  // Writes the form into the active user, persists it, asks for a push and
  // posts "profileChange".
  void saveUser();
  // Save's checks on the form (name length, e-mail and URL formats); the
  // failing check shows its alert.
  bool formPassesChecks();
  void toggleAboutTextPlaceholder();

  // --- The avatar choice ---------------------------------------------------------------------

  // A tap on the avatar (the gesture's view): the choice sheet.
  void ClickEventOnImage(ui::Object* recognizer);
  void showAvatarChoice();
  void importImageAsAvatar();
  void shootCameraPhotoAsAvatar();
  void useFacebookPhotoAsAvatar();
  // The Facebook photo's bytes; main thread.
  void facebookImageRetrieved(const std::string& bytes);
  // The 160 × 160 square of a Facebook photo: a portrait photo keeps its upper
  // part, a landscape one its middle. `scale`: the screen's scale.
  static ui::Image squareLargeFacebookProfilePhoto(const ui::Image& image, double scale);
  // Where squareLargeFacebookProfilePhoto scales a photo of `size` (points)
  // and where it starts its cut.
  struct FacebookSquare {
    ui::Size scaledSize;
    ui::Point cutOrigin;
  };
  static FacebookSquare facebookSquareFor(const ui::Size& size);
  static ui::Image imageWithImageScaledToSize(const ui::Image& image, const ui::Size& size,
                                              double scale);
  static ui::Image cropAndIm(const ui::Image& image, const ui::Rect& rect, double scale);
  // Makes the small and large custom pictures of the square for the main
  // screen's scale and shows the large one.
  void setSelectedImages(const ui::Image& square);

  void avatarSelectedWithIndex(std::int32_t avatarNumber) override;
  bool imageImportControllerFinishedWithScaledImage(const ui::Image& image) override;
  bool imageImportControllerDidCancel() override;

  // --- Delegates -----------------------------------------------------------------------------

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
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
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;
  void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

  bool textFieldShouldReturn(ui::TextField& field) override;
  bool textFieldShouldChangeCharactersInRangeReplacementString(
      ui::TextField& field, const ui::Range& range, const std::string& replacement) override;
  bool textViewShouldChangeTextInRangeReplacementText(ui::TextView& view, const ui::Range& range,
                                                      const std::string& text) override;
  void textViewDidChange(ui::TextView& view) override;

  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;

  void primaryEmailVerified(const ORVHubResponse& response) override;
  void userImageLoaded(const std::shared_ptr<ORVLazyLoadUser>& user) override;

  void gotToPreviousTextField() override;
  void goToNextTextField() override;
  void hideKeyboard() override;

 private:
  // The form's inputs the user changed since the screen opened.
  enum Edited : unsigned {
    kEditedName = 1u << 0,
    kEditedAbout = 1u << 1,
    kEditedWebsite = 1u << 2,
    kEditedLocation = 1u << 3,
    kEditedPhone = 1u << 4,
    kEditedGender = 1u << 5,
    kEditedNewsletter = 1u << 6,
  };
  void updateLoginState(const ORVHubUser& user);
  void updateAvatar(const std::shared_ptr<ORVHubUser>& user);
  void initTextField(ui::TextField& field);
  void showOfflineSheet(int tag);
  // Pushes the login (0), change-password (1) or change-e-mail (2) screen.
  void pushScreenForTag(int tag);
  void showAlertViewWithMsg(const std::string& message);
  void moveCellToVisbleArea(const ui::IndexPath& indexPath);
  // The focus request of the appearing screen.
  void applyFocus();
  ui::IndexPath locationIndexPath() const;
  std::shared_ptr<ORVHubUser> activeUser() const;

  // The profile that opened the editor (it outlives the editor on its stack;
  // a strong reference would keep both once the profile is closed).
  std::weak_ptr<ORVOwnUserProfileTableViewController> userProfileTableViewController_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  std::int32_t focus_ = kFocusNone;
  // The focus waiting for the end of the row's scroll animation (phone).
  std::int32_t pendingScrollFocus_ = kFocusNone;
  unsigned edited_ = 0;
  Outlets outlets_;
  std::shared_ptr<ui::SegmentedControl> genderSegmentedControl_;
  std::shared_ptr<ui::Label> signupAndLoginLabel_;
  std::shared_ptr<ui::ImageView> signupAndLoginImageView_;
  std::shared_ptr<ui::TapGestureRecognizer> signupAndLoginTap_;
  std::shared_ptr<ui::Toolbar> keyboardToolbar_;
  std::shared_ptr<ORVHubUserImagedownload> imgDownload_;
  std::unique_ptr<base::ObserverToken> profileChangeObserver_;
  std::optional<std::int32_t> selectedAvatarIdx_;
  ui::Image selectedCustomImage_;
  ui::Image selectedCustomImageLarge_;
  ui::Image selectedCustomImageOriginal_;
  std::shared_ptr<ORVImageImportController> imageImportController_;
};
