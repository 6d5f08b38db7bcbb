/*
 * Runs the invitation from the online check to the chosen channel. startInviteFriendsDialog leads
 * to either the offline sheet or the choice alert, whose buttons come back through the alert
 * callbacks and start one of the channel methods. Each of these asks textsWithLink for the texts
 * at that moment, so the promotion window is checked when the channel opens, not when the dialog
 * does, and stops when no link is set. Facebook and Twitter are handed to their own classes, while
 * the mail controller is configured and kept here.
 */
#include "social/sharing/ORVInviteFriendsController.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPromoWindow.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Dates.h"
#include "platform/base/Log.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVLocalization.h"
#include "shell/ORVPackageAddress.h"
#include "shell/ORVPartialLocalizationController.h"
#include "social/sharing/ORVComposeMailController.h"
#include "social/sharing/ORVKitFacebookManager.h"
#include "social/sharing/ORVTwitter.h"

namespace {

constexpr const char* kInviteLog = "social.invite";
constexpr const char* kFacebookAppAddress = "fb://";

std::string inviteText(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// Texts of the promotion come from the partial localization, which also
// covers the languages the main tables lack.
std::string promotionText(const std::string& key) {
  // A key the tables lack is shown as the key itself.
  return ORVPartialLocalizationController::localizedStringForKey(key).value_or(key);
}

// Fills the "%@" of `format` in order with `values`; a "%@" without value
// stays empty.
std::string fillInviteFormat(std::string format, const std::vector<std::string>& values) {
  std::size_t next = 0;
  for (std::size_t at = format.find("%@"); at != std::string::npos; at = format.find("%@", at)) {
    const std::string value = next < values.size() ? values[next] : std::string();
    ++next;
    format.replace(at, 2, value);
    // "%@ and %@" with the one value "a" first becomes "a and %@", then "a and ". Going on behind
    // the inserted value keeps a "%@" inside a name from being filled in turn.
    at += value.size();
  }
  return format;
}

std::optional<std::string> inviteSetting(const char* key) {
  auto value = ORVApplicationBundle::stringForInfoDictionaryKey(key);
  // An empty setting counts as unset, so the callers have one case to test.
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// "http://HOST" of the resource server (a host given with its scheme keeps
// it).
std::optional<std::string> resourceServer() {
  auto host = inviteSetting(ORVInviteFriendsController::kResourceServerHostKey);
  if (!host) return std::nullopt;
  while (!host->empty() && host->back() == '/') host->pop_back();
  if (host->find("://") == std::string::npos) return "http://" + *host;
  return host;
}

// The system version as a number ("5.1.1" is 5.1).
double systemVersionNumber() {
  // strtod stops at the second dot, and text without a leading number gives 0, which
  // isFacebookOffered treats as an old system.
  return std::strtod(device::facts().systemVersion.c_str(), nullptr);
}

// The promotion's start in the platform's plain text form of a date.
std::string promotionStartText() {
  // A promotion without a start time is written as time 0.
  const auto start = ORVHubFreeAppADay::sharedInstance()->values().startTime.value_or(0);
  // The "+0000" is fixed text; it holds because formatUtc writes UTC.
  return base::dates::formatUtc(static_cast<double>(start), "%Y-%m-%d %H:%M:%S +0000");
}

}  // namespace

ORVInviteFriendsController::ORVInviteFriendsController()
    : trackPageView_(
          [](const std::string& page) { ORVAnalytics::sharedInstance()->trackPageView(page); }) {}

ORVInviteFriendsController::~ORVInviteFriendsController() = default;

void ORVInviteFriendsController::pageView(const std::string& page) const {
  // An empty tracker turns page views off; calling an empty std::function would throw.
  if (trackPageView_) trackPageView_(page);
}

bool ORVInviteFriendsController::checkIfPromoTime() {
  return ORVHubFreeAppADay::sharedInstance()->isPromoTime();
}

bool ORVInviteFriendsController::isFacebookOffered() {
  const bool appInstalled = ui::Application::sharedApplication().canOpenURL(kFacebookAppAddress);
  // Below version 6 only the installed app counts and the compose sheet is not asked for: 5.1 with
  // the app is offered Facebook, 5.1 without it is not.
  if (systemVersionNumber() < 6) return appInstalled;
  return ORVKitFacebookManager::isSystemComposeSheetAvailable() || appInstalled;
}

std::optional<std::string> ORVInviteFriendsController::forwardingPageURL() {
  const auto server = resourceServer();
  if (!server) return std::nullopt;
  return *server + "/wendoraforward.html";
}

std::optional<std::string> ORVInviteFriendsController::promotionPictureURL() {
  const auto server = resourceServer();
  if (!server) return std::nullopt;
  return *server + "/promo/freeappaday_" +
         ORVDeviceInformationSingleton::getSupportedLanguageString() + ".png";
}

std::optional<std::string> ORVInviteFriendsController::standardPictureURL() {
  const auto server = resourceServer();
  if (!server) return std::nullopt;
  return *server + "/promo/f_" + ORVDeviceInformationSingleton::getSupportedLanguageString() +
         ".png";
}

std::optional<std::string> ORVInviteFriendsController::standardInvitationLink() {
  return ORVPackageAddress::addressForInfoDictionaryKey(kInvitationLinkKey);
}

// --- The dialog ----------------------------------------------------------------------------

void ORVInviteFriendsController::startInviteFriendsDialog() {
  checkInternetAccess();
  // Counted after either outcome, so the offline sheet is in the number too.
  pageView("/invitefriendssheet");
}

void ORVInviteFriendsController::checkInternetAccess() {
  if (ORVHubSyncPolicyController::sharedInstance()->syncAllowed()) {
    showInviteOptionsWithUIAlert();
    return;
  }
  // weak_from_this() is empty unless a shared_ptr owns this controller, and then no button press
  // would come back.
  auto sheet = std::make_shared<ui::ActionSheet>(inviteText("This feature needs Internet access."),
                                                 weak_from_this(), inviteText("Cancel"),
                                                 inviteText("Go online"));
  sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackOpaque);
  sheet->setTag(kOfflineSheetTag);
  showActionSheet(sheet);
}

void ORVInviteFriendsController::showActionSheet(const std::shared_ptr<ui::ActionSheet>& sheet) {
  if (!sheet || !actionSheetShowFromElement_) return;
  if (const auto toolbar = std::dynamic_pointer_cast<ui::Toolbar>(actionSheetShowFromElement_)) {
    sheet->showFromToolbar(*toolbar);
  } else {
    sheet->showInView(*actionSheetShowFromElement_);
  }
}

void ORVInviteFriendsController::showInviteOptionsWithUIAlert() {
  auto alert = std::make_shared<ui::AlertView>(inviteText("Choose your prefered invite method."),
                                               "", weak_from_this(), inviteText("Cancel"));
  alert->setTag(kChoiceAlertTag);
  // Buttons are added only for usable channels, so a channel's index varies; the callbacks
  // therefore compare titles built from these same keys.
  if (isFacebookOffered()) alert->addButtonWithTitle(inviteText("Facebook"));
  if (ORVTwitter::isTwitterAllowed()) alert->addButtonWithTitle(inviteText("Twitter"));
  alert->addButtonWithTitle(inviteText("Email"));
  alert->show();
}

void ORVInviteFriendsController::alertViewClickedButtonAtIndex(ui::AlertView& alert,
                                                               int buttonIndex) {
  if (alert.tag() != kChoiceAlertTag) return;
  const std::string title = alert.buttonTitleAtIndex(buttonIndex);
  // Facebook has no branch here, because its page view and its screen wait for the dismissal
  // callback.
  if (title == inviteText("Twitter")) {
    pageView("/invitefriendssheet/twitter");
    showTwitterInvite();
  } else if (title == inviteText("Email")) {
    pageView("/invitefriendssheet/email");
    showEmailInvite();
  } else if (title == inviteText("Cancel")) {
    pageView("/invitefriendssheet/cancel");
  }
  // Reached for Facebook too, so the row is released whichever button was pressed.
  deselectTableViewRowIfAvailable();
}

void ORVInviteFriendsController::alertViewDidDismissWithButtonIndex(ui::AlertView& alert,
                                                                    int buttonIndex) {
  if (alert.tag() != kChoiceAlertTag) return;
  // The Facebook screens come once the alert has gone.
  if (alert.buttonTitleAtIndex(buttonIndex) == inviteText("Facebook")) {
    pageView("/invitefriendssheet/facebook");
    showFacebookInvite();
  }
}

void ORVInviteFriendsController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                                 int buttonIndex) {
  // The offline sheet only tells the user; neither of its buttons does more
  // than close it.
  (void)sheet;
  (void)buttonIndex;
}

void ORVInviteFriendsController::deselectTableViewRowIfAvailable() {
  // A screen that is gone, or that is no table controller, gives a null pointer here and nothing
  // happens.
  const auto table = std::dynamic_pointer_cast<ui::TableViewController>(viewControllerDelegate());
  if (!table || !table->tableView()) return;
  if (const auto selected = table->tableView()->indexPathForSelectedRow()) {
    table->tableView()->deselectRowAtIndexPathAnimated(*selected, true);
  }
}

// --- The channels ----------------------------------------------------------------------------

ORVInviteTexts ORVInviteFriendsController::inviteTexts() {
  ORVInviteTexts texts;
  // Read once and kept in the result, so that textsWithLink names the setting of the branch taken
  // even if the window closes in between.
  texts.promotion = checkIfPromoTime();
  if (texts.promotion) {
    texts.link = forwardingPageURL();
    // A missing picture leaves the text empty and stops nothing, unlike a missing link.
    texts.imageURL = promotionPictureURL().value_or("");
    const std::string link = texts.link.value_or("");
    texts.facebookCaption = promotionText("FBInviteCaptionFreeAppADay");
    texts.facebookName = promotionText("FBInviteNameFreeAppADay");
    texts.facebookMessage = promotionText("FBInviteMsgFreeAppADay");
    // The promotion's tweet takes the start date, not the link, which showTwitterInvite passes
    // separately.
    texts.tweet =
        fillInviteFormat(promotionText("TwitterInviteMsgFreeAppADay"), {promotionStartText()});
    texts.mailSubject = promotionText("EmailInviteSubjectFreeAppADay");
    // The link is given twice for a body with two places; a body with one just leaves the second
    // value unused.
    texts.mailBody = fillInviteFormat(promotionText("EmailInviteMsgFreeAppADay"), {link, link});
    return texts;
  }
  texts.link = standardInvitationLink();
  texts.imageURL = standardPictureURL().value_or("");
  // Without an active user or a name, the message's place for it is filled with nothing.
  std::string name;
  if (const auto user = ORVHubObjectController::sharedInstance()->activeUser()) {
    name = user->name().value_or("");
  }
  texts.facebookCaption = inviteText("FBInviteCaption");
  texts.facebookName = inviteText("FBInviteName");
  texts.facebookMessage = fillInviteFormat(inviteText("FBInviteMsg"), {name});
  texts.tweet = inviteText("TwitterInviteMsg");
  texts.mailSubject = inviteText("EmailInviteSubject");
  texts.mailBody = fillInviteFormat(inviteText("EmailInviteMsg"), {texts.link.value_or("")});
  return texts;
}

namespace {

// The texts of an invitation whose link is set; nothing, with a line, when
// it is not.
std::optional<ORVInviteTexts> textsWithLink(const char* channel) {
  auto texts = ORVInviteFriendsController::inviteTexts();
  if (texts.link) return texts;
  base::logInfo(kInviteLog) << "the " << channel << " invitation needs the setting "
                            << (texts.promotion ? ORVInviteFriendsController::kResourceServerHostKey
                                                : ORVInviteFriendsController::kInvitationLinkKey)
                            << "; nothing is sent";
  return std::nullopt;
}

}  // namespace

void ORVInviteFriendsController::showFacebookInvite() {
  const auto texts = textsWithLink("Facebook");
  if (!texts) return;
  // The manager decides between the system's sheet and the feed dialog; a screen that is gone
  // matters only for the sheet.
  ORVKitFacebookManager::sharedKitInstance()
      ->postSimpleMessageWithCaptionMessageNameMessageUrlImageUrlOnViewController(
          texts->facebookCaption, texts->facebookName, texts->facebookMessage, *texts->link,
          texts->imageURL, viewControllerDelegate());
}

void ORVInviteFriendsController::showTwitterInvite() {
  const auto texts = textsWithLink("Twitter");
  if (!texts) return;
  ORVTwitter::twitterViewControllerUrl(texts->tweet, viewControllerDelegate(), *texts->link);
}

void ORVInviteFriendsController::showEmailInvite() {
  const auto texts = textsWithLink("e-mail");
  if (!texts) return;
  // Each mail gets a new controller; the member keeps it alive after this method returns and lets
  // go of the one before.
  mailController_ = std::make_shared<ORVComposeMailController>();
  mailController_->setCurrentController(viewControllerDelegate_);
  mailController_->setSubject(texts->mailSubject);
  mailController_->setMessage(texts->mailBody);
  mailController_->setMessageIsHTML(true);
  // Comes last, because it takes no arguments and works from what was set above.
  mailController_->showComposeSupportEmail();
}
