#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"

class ORVComposeMailController;

namespace ui {
class View;
class ViewController;
}  // namespace ui

// What each channel of an invitation sends: the promotion's texts and the
// forwarding page while the free-app promotion window is open, else the
// standard texts and the invitation link. Without the link's setting
// `link` is empty and no channel sends anything.
struct ORVInviteTexts {
  bool promotion = false;
  std::optional<std::string> link;
  std::string imageURL;  // empty without the resource server's setting
  std::string facebookCaption;
  std::string facebookName;
  std::string facebookMessage;
  std::string tweet;
  std::string mailSubject;
  std::string mailBody;  // HTML
};

// The invitation dialog: when the program may go online, the user chooses
// Facebook, Twitter or e-mail (each only when this device can use it) and
// the chosen channel gets a prepared text with a link; offline, a sheet says
// that the feature needs the Internet. While the free-app promotion window
// is open, the texts are the promotion's and every link is the forwarding
// page on the resource server.
//
// The caller makes one, sets the presenting screen (and the sheet's anchor)
// and keeps it while the dialog runs: the alerts and sheets hold it weakly.
// The links come from the settings "RESOURCE_SERVER_HOST" (forwarding page
// and pictures) and "INVITATION_LINK" (outside the window; a value without a
// scheme is a page of the application package, linked as a file: address);
// a channel whose link is not set does nothing but log a line. Main thread.
class ORVInviteFriendsController final
    : public ui::AlertViewDelegate,
      public ui::ActionSheetDelegate,
      public std::enable_shared_from_this<ORVInviteFriendsController> {
 public:
  static constexpr const char* kResourceServerHostKey = "RESOURCE_SERVER_HOST";
  static constexpr const char* kInvitationLinkKey = "INVITATION_LINK";
  static constexpr int kOfflineSheetTag = 1;
  static constexpr int kChoiceAlertTag = 2;

  ORVInviteFriendsController();
  ~ORVInviteFriendsController() override;

  // The screen that presents the dialog's sheets (not kept).
  void setViewControllerDelegate(const std::shared_ptr<ui::ViewController>& controller) {
    viewControllerDelegate_ = controller;
  }
  std::shared_ptr<ui::ViewController> viewControllerDelegate() const {
    return viewControllerDelegate_.lock();
  }
  // The anchor of the offline sheet: a toolbar, or a view to show it in.
  void setActionSheetShowFromElement(std::shared_ptr<ui::View> element) {
    actionSheetShowFromElement_ = std::move(element);
  }
  // The mail of the e-mail invitation, kept while it is shown.
  const std::shared_ptr<ORVComposeMailController>& mailController() const {
    return mailController_;
  }

  // Where page views go (the analytics facade by default).
  using PageViewTracker = std::function<void(const std::string& page)>;
  void setPageViewTracker(PageViewTracker tracker) { trackPageView_ = std::move(tracker); }

  // checkInternetAccess, then the page view "/invitefriendssheet".
  void startInviteFriendsDialog();
  // The channel choice when the sync policy lets the program go online,
  // else the offline sheet.
  void checkInternetAccess();
  // Shows the sheet from the anchor; without an anchor nothing shows.
  void showActionSheet(const std::shared_ptr<ui::ActionSheet>& sheet);
  // The alert offering the usable channels, "Email" always.
  void showInviteOptionsWithUIAlert();
  // Deselects the selected row of the presenting screen's table, if any.
  void deselectTableViewRowIfAvailable();
  void showFacebookInvite();
  void showTwitterInvite();
  void showEmailInvite();
  void inviteFriends() {}

  // Whether the free-app promotion window is open now.
  static bool checkIfPromoTime();
  // The texts and links of an invitation now.
  static ORVInviteTexts inviteTexts();
  // Whether this device offers the Facebook channel.
  static bool isFacebookOffered();

  // The links, each nothing when its setting is unset.
  static std::optional<std::string> forwardingPageURL();
  static std::optional<std::string> promotionPictureURL();
  static std::optional<std::string> standardPictureURL();
  static std::optional<std::string> standardInvitationLink();

  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
  void alertViewDidDismissWithButtonIndex(ui::AlertView& alert, int buttonIndex) override;
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;

 private:
  void pageView(const std::string& page) const;

  std::weak_ptr<ui::ViewController> viewControllerDelegate_;
  std::shared_ptr<ui::View> actionSheetShowFromElement_;
  std::shared_ptr<ORVComposeMailController> mailController_;
  PageViewTracker trackPageView_;
};
