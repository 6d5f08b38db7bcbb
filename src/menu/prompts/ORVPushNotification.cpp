/*
 * Decides which prompt the user sees and turns the answers into stored settings and analytics
 * events. trigger() tries the opt-in screen, the usage question and the rating question in that
 * order and stops at the first that shows; the tagged alerts of the last two report back to this
 * object, where the tag picks the answer method. The push pre-ask has its own delegate and
 * counters and ends in the registration for push notifications. The user defaults carry the times,
 * counts and flags from one run to the next, while displayingPreAsk_ keeps further prompts away
 * from an open pre-ask.
 */
#include "menu/prompts/ORVPushNotification.h"

#include <charconv>
#include <functional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/ORVHubSyncPolicyController.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Dates.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/PushService.h"
#include "platform/ui/Application.h"
#include "shell/ORVAppType.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVGuideConfigurationFactory.h"
#include "shell/ORVLocalization.h"
#include "shell/ORVPartialLocalizationController.h"
#include "shell/ui/ORVHelpWebBrowserViewController.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "social/notifications/ORVArventoUtil.h"

namespace {

constexpr const char* kPromptLog = "prompts";

constexpr const char* kUsageQuestion =
    "Contribute and help improve this app by donating information about your usage. Is it ok "
    "that we track your app usage?\n\nYou can always disable tracking in settings.";
constexpr const char* kReviewQuestion1 = "Thanks for using Wendora! Do you like our app?";
constexpr const char* kGuideReviewQuestion1 =
    "Thanks for using the Orvane %@ guide! Do you like our app?";
constexpr const char* kReviewQuestion2NewFan =
    "That\u2019s awesome, thanks! Would you be so kind and take a minute to rate Wendora in the "
    "App Store?";
constexpr const char* kGuideReviewQuestion2NewFan =
    "That\u2019s awesome, thanks! Would you be so kind and take a minute to rate the app in the "
    "App Store?";
constexpr const char* kReviewQuestion2Returning =
    "Thanks for using Wendora! We\u2019d really appreciate a rating in the App Store.";
constexpr const char* kGuideReviewQuestion2Returning =
    "Thanks for using the Orvane %@ guide! We\u2019d really appreciate a rating in the App "
    "Store.";
constexpr const char* kFeedbackQuestion = "not_statisfied_feedback_question";
constexpr const char* kFeedbackSubject = "My feedback and suggestions";
constexpr const char* kFeedbackBodyIntro = "add_here_msg";

constexpr const char* kReviewSelectionProperty = "Review dialog button selection";
constexpr const char* kRatingWebCategory = "rating_notification";

// The pre-ask's texts: [group][count] of the showings on the map screen.
constexpr const char* kPreAskTitles[2][2] = {{"exc_content_title", "up_to_date_title"},
                                             {"up_to_date_title", "exc_content_title"}};
// The two rows mirror each other: group 0 begins with the content text and goes on to the
// up-to-date text, group 1 the other way round. Titles, messages and confirmations are read with
// the same group and count, so a cell changed in one table needs its partners in the other two
// changed as well.
constexpr const char* kPreAskMessages[2][2] = {{"exc_content_message", "up_to_date_message"},
                                               {"up_to_date_message", "exc_content_message"}};
constexpr const char* kPreAskConfirmations[2][2] = {{"Yes, show me tips", "Yes, notify me"},
                                                    {"Yes, notify me", "Yes, show me tips"}};
// The tutorial page's texts of each group: title, message, confirmation.
constexpr const char* kTutorialPreAsk[2][3] = {
    {"attr_exc_content_title", "attr_exc_content_message", "push_ok"},
    {"attr_up_to_date_title", "attr_up_to_date_message", "Yes, notify me"}};

double nowSinceReferenceDate() {
  return base::dates::toReferenceDate(base::dates::now());
}

// A text of the prompts in the user's language: the partial localization,
// and the text itself where it has no entry.
std::string promptText(const std::string& key) {
  return ORVPartialLocalizationController::localizedStringForKey(key).value_or(key);
}

// Puts `value` in place of the first "%@" of `format`.
std::string formatOne(const std::string& format, const std::string& value) {
  std::string text = format;
  // A text without the placeholder comes back unchanged, and a second placeholder would stay in
  // it.
  if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// A guide edition's title with its display name, else the multi-city one.
std::string editionText(const char* multiCity, const char* guide) {
  if (!ORVAppType::isGuideApp()) return promptText(multiCity);
  // The text is looked up with its placeholder still inside, because that form is the key; the
  // guide's name goes in only afterwards.
  return formatOne(promptText(guide), ORVGuideConfigurationFactory::rootTile());
}

// The short version read as a number, narrowed to single precision as the
// stored value is ("2.3.1" reads 2.3).
double shortVersionAsFloat() {
  const std::string version =
      ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
  // Parsing stops at the second point and does not depend on the locale; a text with no leading
  // number leaves the 0. Narrowing turns 2.3 into about 2.29999995, so a comparison with the
  // stored value has to use a number narrowed in the same way.
  double value = 0;
  std::from_chars(version.data(), version.data() + version.size(), value);
  return static_cast<double>(static_cast<float>(value));
}

// An address with a scheme and a host ("https://host/...").
bool formsValidURL(const std::string& address) {
  const auto colon = address.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = address[i];
    // A scheme must begin with a letter; digits, plus, minus and point count only from the second
    // character on.
    const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!schemeChar) return false;
  }
  const std::size_t hostStart = colon + 3;
  const std::size_t hostEnd = address.find_first_of("/?#", hostStart);
  if (hostEnd == hostStart || hostStart >= address.size()) return false;
  return address.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// The pre-ask alert answers through a tap block rather than a tag.
class ORVPushNotification::PreAskAlertDelegate final : public ui::AlertViewDelegate {
 public:
  explicit PreAskAlertDelegate(std::function<void(bool yes)> tapped) : tapped_(std::move(tapped)) {}
  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override {
    // This alert has one button besides the cancel button, so a tap on any index but the cancel
    // one means yes.
    if (tapped_) tapped_(buttonIndex != alert.cancelButtonIndex());
  }

 private:
  std::function<void(bool yes)> tapped_;
};

std::shared_ptr<ORVPushNotification> ORVPushNotification::sharedInstance() {
  // The object has to be owned by a shared pointer: weak_from_this(), which is handed to the
  // alerts as their delegate, would be empty otherwise and no answer would arrive.
  static const auto instance = std::make_shared<ORVPushNotification>();
  return instance;
}

ORVPushNotification::ORVPushNotification() = default;
ORVPushNotification::~ORVPushNotification() = default;

std::shared_ptr<ORVAnalytics> ORVPushNotification::analytics() const {
  // An analytics object set on this instance takes precedence; without one the shared facade is
  // looked up at each call.
  return analytics_ ? analytics_ : ORVAnalytics::sharedInstance();
}

// --- The prompt after a sync ------------------------------------------------------------

void ORVPushNotification::trigger() {
  // An open pre-ask blocks the whole chain. After that each step returns true when it has shown
  // something, which ends the run, so one call puts up at most one prompt.
  if (displayingPreAsk_) return;
  if (showArventoOptInScreen()) return;
  if (trackingNotification()) return;
  if (ratingNotification()) return;
  // Reached only when nothing was shown. The stored time then lies ahead of now by the delay,
  // whereas a rating prompt stores the present time itself.
  base::UserDefaults::standard().setDouble(kLastMessageShownKey,
                                           nowSinceReferenceDate() + kNextMessageDelay);
}

bool ORVPushNotification::isDataTransferAllowed() const {
  return ORVHubSyncPolicyController::sharedInstance()->is3GOrWifiAvailable();
}

bool ORVPushNotification::showArventoOptInScreen() {
  return ORVArventoUtil::showOptInScreenIfRequiredFromSourceWithCustomURLString(
      ORVArventoUtil::kSourceAppStart, std::nullopt);
}

bool ORVPushNotification::trackingNotification() {
  if (ORVAppType::isGuideApp()) return false;
  auto& defaults = base::UserDefaults::standard();
  // Asked once per installation, from the second start on, and not when tracking is already
  // switched on.
  if (defaults.boolForKey(kUsageQuestionShownKey) || defaults.boolForKey(kUsageTrackingKey) ||
      defaults.integerForKey(kAppStartsKey) < 2) {
    return false;
  }
  // The flag is set before the alert appears, so a question left unanswered because the
  // application ended is not asked again.
  defaults.setBool(kUsageQuestionShownKey, true);
  ORVUserInterfaceUtil::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      ORVLocalization::localizedString(kUsageQuestion), "", weak_from_this(), kUsageQuestionTag,
      std::nullopt,
      {ORVLocalization::localizedString("No"), ORVLocalization::localizedString("Yes")});
  return true;
}

bool ORVPushNotification::ratingNotification() {
  if (!isDataTransferAllowed()) return false;
  // Without a store page (an installation with no app store) the dialog's
  // "Yes, sure!" would open nothing, so it is never asked.
  if (ORVGuideConfigurationFactory::ratingURI("Rate-popup").empty()) return false;
  auto& defaults = base::UserDefaults::standard();
  const bool guide = ORVAppType::isGuideApp();
  const double now = nowSinceReferenceDate();
  // The stored time may lie in the future, which makes the waited time negative and holds the
  // question back. A "later" answer uses this: it stores now plus kRatingLaterWait, so the next
  // question comes only after that span and the usual wait have both passed.
  const double waited = now - defaults.doubleForKey(kLastRatingShownKey);
  const std::int64_t starts = defaults.integerForKey(kAppStartsKey);
  // Both limits must be met: more than the wait has passed, and at least the required number of
  // starts was counted. Guide editions have their own pair of limits.
  if (waited <= (guide ? kGuideRatingWait : kRatingWait) ||
      starts < (guide ? kGuideRatingStarts : kRatingStarts)) {
    return false;
  }
  trackEvent("on_screen: review question 1", std::nullopt);
  // Both times are written before an alert is up, so a dialog that gets no answer still starts a
  // new waiting period.
  defaults.setDouble(kLastMessageShownKey, now);
  defaults.setDouble(kLastRatingShownKey, now);
  // This flag is set by a "Yes" to question 1, not by its mere appearance. Users who have said
  // they like the app go straight to question 2, in the wording for returning users.
  if (defaults.boolForKey(kReviewQuestion1AppearedKey)) {
    showReviewQuestionStep2(true);
    return true;
  }
  ORVUserInterfaceUtil::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      editionText(kReviewQuestion1, kGuideReviewQuestion1), "", weak_from_this(),
      kReviewQuestion1Tag, promptText("No"), {promptText("Yes"), promptText("Not sure yet")});
  return true;
}

void ORVPushNotification::showReviewQuestionStep2(bool returningUser) {
  trackEvent("on_screen: review question 2", std::nullopt);
  // The address is fetched when the question is put and kept in the member until
  // answerReviewQuestion2() takes it out again.
  messageURI_ = ORVGuideConfigurationFactory::ratingURI("Rate-popup");
  const std::string title =
      returningUser ? editionText(kReviewQuestion2Returning, kGuideReviewQuestion2Returning)
                    : editionText(kReviewQuestion2NewFan, kGuideReviewQuestion2NewFan);
  ORVUserInterfaceUtil::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      title, "", weak_from_this(), kReviewQuestion2Tag, promptText("No"),
      {promptText("Yes, sure!"), promptText("Maybe later")});
}

void ORVPushNotification::showFeedbackMail() {
  const auto composers = ORVHelpWebBrowserViewController::mailComposers();
  if (!composers) {
    base::logInfo(kPromptLog) << "no mail composer is installed: the feedback mail is not shown";
    return;
  }
  // The feedback address comes first and the support address stands in when it is missing or
  // empty; with neither, no mail is shown.
  std::string address =
      ORVApplicationBundle::stringForInfoDictionaryKey(kFeedbackEmailKey).value_or("");
  if (address.empty()) {
    address = ORVApplicationBundle::stringForInfoDictionaryKey(kSupportEmailKey).value_or("");
  }
  if (address.empty()) {
    base::logInfo(kPromptLog) << "no feedback address is set (" << kFeedbackEmailKey << ", "
                              << kSupportEmailKey << "): the feedback mail is not shown";
    return;
  }
  auto composer = composers->makeComposer();
  if (!composer) return;
  // The member keeps the composer alive after this method returns, while the user is still
  // writing.
  mailController_ = composer;
  composer->setCurrentController(mapViewControllerDelegate_);
  composer->setToRecipients({address});
  composer->setSubject(kFeedbackSubject);
  composer->setMessage(promptText(kFeedbackBodyIntro) + "\n\n\n\n\n\n" +
                       promptText(composers->deviceAndAppInfoBody()));
  composer->setMessageIsHTML(false);
  composer->showComposeSupportEmail();
}

void ORVPushNotification::trackLastReviewDialogAnswer(int code) {
  auto& defaults = base::UserDefaults::standard();
  // Code, time and version are written together, so the three always describe the same answer.
  defaults.setInteger(kLastReviewAnswerKey, code);
  defaults.setDouble(kLastReviewAnswerDateKey, nowSinceReferenceDate());
  defaults.setDouble(kLastReviewVersionKey, shortVersionAsFloat());
}

// --- Answers ----------------------------------------------------------------------------

void ORVPushNotification::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
  // Each question of this object carries its own tag, and the button index means something
  // different under each. The pre-ask never arrives here, as it has a delegate of its own.
  switch (alert.tag()) {
    case kUsageQuestionTag:
      answerUsageQuestion(buttonIndex);
      break;
    case kReviewQuestion1Tag:
      answerReviewQuestion1(buttonIndex);
      break;
    case kReviewQuestion2Tag:
      answerReviewQuestion2(buttonIndex);
      break;
    case kFeedbackQuestionTag:
      answerFeedbackQuestion(buttonIndex);
      break;
    default:
      break;
  }
}

void ORVPushNotification::answerUsageQuestion(int buttonIndex) {
  // This alert is built without a cancel button, so "No" is index 0 and "Yes" index 1. In the
  // review dialogs "No" is the cancel button, with "Yes" after it at 1.
  base::UserDefaults::standard().setBool(kUsageTrackingKey, buttonIndex == 1);
}

void ORVPushNotification::answerReviewQuestion1(int buttonIndex) {
  constexpr const char* kEvent = "tap: button in review dialog 1";
  // A "No" stores no answer code yet: answerFeedbackQuestion() does that once the follow-up is
  // answered. The time written by ratingNotification() stays as it is and the flag for question 1
  // stays unset, so question 1 can return after the usual wait.
  if (buttonIndex == 0) {
    trackEvent(kEvent, "No");
    trackEvent("on_screen: not sadisfied feedback dialog", std::nullopt);
    ORVUserInterfaceUtil::
        showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
            promptText(kFeedbackQuestion), "", weak_from_this(), kFeedbackQuestionTag,
            promptText("No"), {promptText("Yes")});
  } else if (buttonIndex == 1) {
    trackEvent(kEvent, "Yes");
    // The user has just answered, so the wording for new fans is used; the flag below makes later
    // rounds start with the returning wording.
    showReviewQuestionStep2(false);
    base::UserDefaults::standard().setBool(kReviewQuestion1AppearedKey, true);
  } else if (buttonIndex == 2) {
    trackEvent(kEvent, "Maybe later");
    trackRatingWebEvent("later");
    // Overwrites the time that ratingNotification() stored when it showed the question, moving it
    // into the future to lengthen the wait.
    base::UserDefaults::standard().setDouble(kLastRatingShownKey,
                                             nowSinceReferenceDate() + kRatingLaterWait);
    trackLastReviewDialogAnswer(kAnswerNotSureYet);
  }
}

void ORVPushNotification::answerReviewQuestion2(int buttonIndex) {
  constexpr const char* kEvent = "tap: button in review dialog 2";
  auto& defaults = base::UserDefaults::standard();
  // The address is taken out whichever button was tapped, so it serves one answer only and a later
  // question has to set it anew.
  const std::optional<std::string> address = std::exchange(messageURI_, std::nullopt);
  if (buttonIndex == 0) {
    trackEvent(kEvent, "No");
    trackRatingWebEvent("never_again");
    // With a time this far ahead the waited time in ratingNotification() stays negative, so the
    // rating question does not come back. A "Yes" below ends it in the same way.
    defaults.setDouble(kLastRatingShownKey, kDistantFuture);
    trackLastReviewDialogAnswer(kAnswerNeverAgain);
  } else if (buttonIndex == 1) {
    // Without an address there is nothing to open, so the method leaves before it tracks or stores
    // anything and the question can come again.
    if (!address) return;
    trackEvent(kEvent, "Yes");
    trackRatingWebEvent("rate");
    defaults.setDouble(kLastRatingShownKey, kDistantFuture);
    if (formsValidURL(*address)) {
      ui::Application::sharedApplication().openURL(*address);
    } else {
      base::logInfo(kPromptLog) << "the rating address is not a valid URL: not opened";
    }
    defaults.setDouble(kLastAppReviewDateKey, nowSinceReferenceDate());
    defaults.setDouble(kLastReviewVersionKey, shortVersionAsFloat());
    trackLastReviewDialogAnswer(kAnswerRated);
  } else if (buttonIndex == 2) {
    trackEvent(kEvent, "Maybe later");
    trackRatingWebEvent("later");
    defaults.setDouble(kLastRatingShownKey, nowSinceReferenceDate() + kRatingLaterWait);
    trackLastReviewDialogAnswer(kAnswerMaybeLater);
  }
}

void ORVPushNotification::answerFeedbackQuestion(int buttonIndex) {
  constexpr const char* kEvent = "tap: button in not sadisfied feedback question";
  if (buttonIndex == 0) {
    trackEvent(kEvent, "No");
    trackLastReviewDialogAnswer(kAnswerFeedbackNo);
  } else if (buttonIndex == 1) {
    trackEvent(kEvent, "Yes");
    // The answer is recorded whether or not a mail could be shown, since showFeedbackMail() may
    // return early without a composer or an address.
    showFeedbackMail();
    trackLastReviewDialogAnswer(kAnswerFeedbackYes);
  }
}

void ORVPushNotification::trackEvent(const std::string& name,
                                     const std::optional<std::string>& selection) {
  // The property object is created even without a selection, so the facade receives an empty
  // object rather than a null pointer.
  nlohmann::json properties = nlohmann::json::object();
  if (selection) properties[kReviewSelectionProperty] = *selection;
  analytics()->trackEventProperties(name, &properties);
}

void ORVPushNotification::trackRatingWebEvent(const std::string& action) {
  analytics()->trackWebEventActionLabelValue(kRatingWebCategory, action, std::nullopt, -1);
}

// --- The push pre-ask -------------------------------------------------------------------

void ORVPushNotification::showPushNotificationPreAskIfNecessary() {
  // A second call while the alert is up (the tablet configures maps again)
  // would stack a second alert.
  if (displayingPreAsk_) return;
  auto& defaults = base::UserDefaults::standard();
  // Nothing is asked when push is already enabled, when the user belongs to neither test group, or
  // when the registration was requested before. The last flag is what ends the series for good.
  if (ORVPlatformExtensions::pushNotificationsEnabled() || !preAskGroup() ||
      defaults.boolForKey(kPushRequestShownKey)) {
    return;
  }
  if (!device::PushService::installed()->available()) {
    // This method can run many times in one session; the flag limits the message to one per
    // object.
    if (!loggedNoPushService_) {
      loggedNoPushService_ = true;
      base::logInfo(kPromptLog)
          << "this system has no push service: the push notification pre-ask is not shown";
    }
    return;
  }
  const std::int64_t count = defaults.integerForKey(kPreAskDisplayCountKey);
  const std::int64_t last = defaults.integerForKey(kLastPreAskStartKey);
  const std::int64_t starts = defaults.integerForKey(kAppStartsKey);
  // The count is the number of answered pre-asks. The first comes at once; later steps need two
  // more starts, so an answer given at start 5 allows the next step from start 7.
  if (count == 0) {
    showPushNotificationPreAskForPreAskCount(0);
  } else if (count == 1 && starts >= last + 2) {
    showPushNotificationPreAskForPreAskCount(1);
  } else if (count >= 2 && starts >= last + 2) {
    analytics()->trackEventOnlyOnHubAtLocationProperties(
        "last resort push notification request event", std::nullopt, nullptr);
    // After two answers without a registration no alert of our own is shown and the registration
    // is requested directly. It sets the flag tested at the top, so this branch is not reached
    // again.
    registerForRemoteNotificationsAndTrackResult();
    defaults.setInteger(kPreAskDisplayCountKey, count + 1);
    defaults.setInteger(kLastPreAskStartKey, starts);
    defaults.synchronize();
  }
}

void ORVPushNotification::showPushNotificationPreAskForPreAskCount(int count) {
  const auto title = localizedTitleKeyForPreAskForPreAskCount(count);
  const auto message = localizedMessageKeyForPreAskForPreAskCount(count);
  const auto confirmation = localizedConfirmationButtonTitleKeyForPreAskCount(count);
  // Checked before the flag is set: returning with displayingPreAsk_ on and no alert up would
  // block trigger() and further pre-asks, because only an answer clears it.
  if (!title || !message || !confirmation) return;
  displayingPreAsk_ = true;
  std::weak_ptr<ORVPushNotification> weak = weak_from_this();
  // This object owns the delegate and the delegate owns the block, so a strong pointer to this
  // object would close a cycle. The count is copied in because the answer arrives after this
  // method has returned.
  preAskDelegate_ = std::make_shared<PreAskAlertDelegate>([weak, count](bool yes) {
    if (auto self = weak.lock()) self->answerPreAsk(count, yes);
  });
  auto alert = std::make_shared<ui::AlertView>(
      ORVLocalization::localizedString(*title), ORVLocalization::localizedString(*message),
      preAskDelegate_,
      ORVLocalization::localizedString(localizedNoButtonTitleKeyForPreAskCount(count)),
      std::vector<std::string>{ORVLocalization::localizedString(*confirmation)});
  alert->show();
}

void ORVPushNotification::answerPreAsk(int count, bool yes) {
  displayingPreAsk_ = false;
  auto& defaults = base::UserDefaults::standard();
  // The counters move on when the user answers, not when the alert appears; a pre-ask cut off by
  // the end of the application is therefore shown again with the same texts.
  defaults.setInteger(kPreAskDisplayCountKey, count + 1);
  defaults.setInteger(kLastPreAskStartKey, defaults.integerForKey(kAppStartsKey));
  trackPreAskSelectionFromScreenNamedWithPreAskCount(yes, "map", count);
  // The selection is tracked first, so its event precedes the registration. A "No" leaves the
  // request flag unset, which keeps the next step of the series open.
  if (yes) registerForRemoteNotificationsAndTrackResult();
  defaults.synchronize();
}

void ORVPushNotification::trackPreAskSelectionFromScreenNamedWithPreAskCount(
    bool yes, const std::string& screenName, int count) {
  // The count goes out starting from 1: the first pre-ask has count 0 and is reported as 1. An
  // alert needs a group to be shown at all, so here a group other than 0 means the second one.
  nlohmann::json properties = {
      {"Orvane screen type", screenName},
      {"A/B test selection", preAskGroup() == 0 ? "Case A for A/B test" : "Case B for A/B test"},
      {"Push Notification Pre-ask button selection", yes ? "Yes" : "No"},
      {"Push Notification Pre-ask Count", count + 1}};
  analytics()->trackEventAtLocationPropertiesTrackOnHub("tap: push notification pre-ask button",
                                                        std::nullopt, &properties, true);
}

void ORVPushNotification::registerForRemoteNotificationsAndTrackResult() {
  ORVPlatformExtensions::registerForPushNotifications();
  // Set as soon as the request is made, whatever the user then decides, so the pre-ask does not
  // come back after a refusal.
  base::UserDefaults::standard().setBool(kPushRequestShownKey, true);
  // The answer is read on the main thread, where the application keeps it;
  // the event goes out on a global queue.
  base::RunLoop::main().performAfter(
      kRegistrationResultPerformKey, kRegistrationResultDelay, [analytics = analytics()] {
        const bool enabled = ORVPlatformExtensions::pushNotificationsEnabled();
        base::dispatchGlobal(base::QueuePriority::Background, [analytics, enabled] {
          nlohmann::json properties = {{"Push notification registration result",
                                        enabled ? "Push Enabled" : "Push Not Enabled"}};
          analytics->trackEventAtLocationPropertiesTrackOnHub(
              "push notification registration result event", std::nullopt, &properties, true);
        });
      });
}

// --- Pre-ask texts ----------------------------------------------------------------------

std::optional<int> ORVPushNotification::preAskGroup() const {
  // A missing or unknown stored value gives no group. The text methods below then return nothing,
  // which in turn keeps the pre-ask from being shown.
  const auto group = base::UserDefaults::standard().stringForKey(kPreAskTestGroupKey);
  if (group == kPreAskGroupA) return 0;
  if (group == kPreAskGroupB) return 1;
  return std::nullopt;
}

std::optional<std::string> ORVPushNotification::localizedTitleKeyForPreAskInTutorial() const {
  const auto group = preAskGroup();
  if (!group) return std::nullopt;
  // The tutorial has one set of texts per group and no count; the three methods read columns 0, 1
  // and 2 of the same row.
  return kTutorialPreAsk[*group][0];
}

std::optional<std::string> ORVPushNotification::localizedMessageKeyForPreAskInTutorial() const {
  const auto group = preAskGroup();
  if (!group) return std::nullopt;
  return kTutorialPreAsk[*group][1];
}

std::optional<std::string>
ORVPushNotification::localizedConfirmationButtonTitleKeyForPreAskInTutorial() const {
  const auto group = preAskGroup();
  if (!group) return std::nullopt;
  return kTutorialPreAsk[*group][2];
}

std::optional<std::string> ORVPushNotification::localizedTitleKeyForPreAskForPreAskCount(
    int count) const {
  const auto group = preAskGroup();
  // The tables have two columns, so only counts 0 and 1 are valid. The range is checked before the
  // lookup, and a count of 2 or more gives no text instead of reading past the row.
  if (!group || count < 0 || count > 1) return std::nullopt;
  return kPreAskTitles[*group][count];
}

std::optional<std::string> ORVPushNotification::localizedMessageKeyForPreAskForPreAskCount(
    int count) const {
  const auto group = preAskGroup();
  if (!group || count < 0 || count > 1) return std::nullopt;
  return kPreAskMessages[*group][count];
}

std::optional<std::string> ORVPushNotification::localizedConfirmationButtonTitleKeyForPreAskCount(
    int count) const {
  const auto group = preAskGroup();
  if (!group || count < 0 || count > 1) return std::nullopt;
  return kPreAskConfirmations[*group][count];
}

std::string ORVPushNotification::localizedNoButtonTitleKeyForPreAskCount(int) const {
  // One text serves both groups and all counts, which is why this method, unlike its neighbours,
  // always has a result.
  return "No thanks";
}
