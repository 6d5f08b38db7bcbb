#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AlertView.h"

namespace ui {
class ViewController;
}
class ORVAnalytics;
class ORVSupportMailComposer;

// The prompts the map screen shows: at most one after a finished Hub sync
// (the opt-in page, the usage-tracking question or the rating dialog with
// its feedback mail), and the push pre-ask with its A/B schedule. Every
// schedule lives in the standard user defaults; times are seconds since the
// 2001 reference date, stored as doubles. Events go to the analytics facade.
//
// Where the system has no push service, the pre-ask is never shown (one
// logged line says why). Main thread, but for the registration result,
// which is sent 15 s after a registration on a global queue.
class ORVPushNotification : public ui::AlertViewDelegate,
                            public std::enable_shared_from_this<ORVPushNotification> {
 public:
  // User defaults.
  static constexpr const char* kAppStartsKey = "noappstarts";
  static constexpr const char* kLastMessageShownKey = "lastnotifmsgdispl";
  static constexpr const char* kLastRatingShownKey = "lastratingmsgdisplay";
  static constexpr const char* kReviewQuestion1AppearedKey = "reviewquestion1appeared";
  static constexpr const char* kUsageQuestionShownKey = "usagetrmsgnew";
  static constexpr const char* kUsageTrackingKey = "usagetrnew";
  static constexpr const char* kLastReviewAnswerKey = "lastreviewdialoganswer";
  static constexpr const char* kLastReviewAnswerDateKey = "dateoflastreviewdialoganswer";
  static constexpr const char* kLastReviewVersionKey = "versionoflastappreview";
  static constexpr const char* kLastAppReviewDateKey = "dateoflastappreview";
  static constexpr const char* kPreAskTestGroupKey = "PushNotificationPreAskTestGroup";
  static constexpr const char* kPreAskDisplayCountKey = "PushPreAskDisplayCount";
  static constexpr const char* kLastPreAskStartKey = "LastSeenPushPreAskAppStart";
  static constexpr const char* kPushRequestShownKey = "activatepushnotificationshown";
  // The pre-ask's test groups (no group stored: the control group).
  static constexpr const char* kPreAskGroupA = "PushNotifPreAskTestGroup_ExclusiveContent_UpToDate";
  static constexpr const char* kPreAskGroupB = "PushNotifPreAskTestGroup_UpToDate_ExclusiveContent";
  // Settings of the information file: the maker's feedback address, else
  // the support address; without either the feedback mail is not shown.
  static constexpr const char* kFeedbackEmailKey = "FEEDBACK_EMAIL";
  static constexpr const char* kSupportEmailKey = "SUPPORT_EMAIL";

  // Alert tags.
  static constexpr int kUsageQuestionTag = 2;
  static constexpr int kReviewQuestion1Tag = 3;
  static constexpr int kReviewQuestion2Tag = 4;
  static constexpr int kFeedbackQuestionTag = 5;

  // Codes stored in "lastreviewdialoganswer".
  static constexpr int kAnswerNotSureYet = 1;
  static constexpr int kAnswerRated = 2;
  static constexpr int kAnswerNeverAgain = 3;
  static constexpr int kAnswerMaybeLater = 4;
  static constexpr int kAnswerFeedbackYes = 5;
  static constexpr int kAnswerFeedbackNo = 6;

  // Seconds: the next in-app message after a trigger that showed nothing,
  // the rating dialog's waits, and the registration result's delay.
  static constexpr double kNextMessageDelay = 43200;
  static constexpr double kRatingWait = 432000;
  static constexpr double kGuideRatingWait = 259200;
  static constexpr double kRatingLaterWait = 604800;
  static constexpr double kRegistrationResultDelay = 15;
  // The platform's distant future, in seconds since the reference date.
  static constexpr double kDistantFuture = 63113904000.0;
  static constexpr std::int64_t kRatingStarts = 7;
  static constexpr std::int64_t kGuideRatingStarts = 4;

  // The one instance, made on the first call. Any thread.
  static std::shared_ptr<ORVPushNotification> sharedInstance();

  ORVPushNotification();
  ~ORVPushNotification() override;
  ORVPushNotification(const ORVPushNotification&) = delete;
  ORVPushNotification& operator=(const ORVPushNotification&) = delete;

  // The screen that presents the feedback mail (not kept).
  void setMapViewControllerDelegate(std::weak_ptr<ui::ViewController> delegate) {
    mapViewControllerDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ui::ViewController> mapViewControllerDelegate() const {
    return mapViewControllerDelegate_.lock();
  }
  // The facade that receives the events (the shared one unless set).
  void setAnalytics(std::shared_ptr<ORVAnalytics> analytics) { analytics_ = std::move(analytics); }
  std::shared_ptr<ORVAnalytics> analytics() const;

  // The store's rating address while the second rating step is on screen.
  const std::optional<std::string>& messageURI() const { return messageURI_; }
  // The feedback mail last shown (kept alive here), or null.
  const std::shared_ptr<ORVSupportMailComposer>& mailController() const { return mailController_; }
  bool isDisplayingPushPreAskAlertView() const { return displayingPreAsk_; }

  // Shows at most one due prompt: the opt-in page (start source), the
  // usage question, the rating dialog. Nothing while the pre-ask is on
  // screen; without a due prompt the next in-app message waits 12 hours.
  void trigger();
  // The push pre-ask (or the last-resort request) when it is due.
  void showPushNotificationPreAskIfNecessary();

  // Mobile data or Wi-Fi is available.
  bool isDataTransferAllowed() const;
  // Each shows its prompt when it is due; true when it did.
  bool showArventoOptInScreen();
  bool trackingNotification();
  bool ratingNotification();
  // The second rating step, for a returning user (who said "Yes" before)
  // or a new fan.
  void showReviewQuestionStep2(bool returningUser);
  // The feedback mail through the installed mail composers, presented from
  // the map screen; without composers or address one logged line.
  void showFeedbackMail();
  // Stores the answer code, its time and the version.
  void trackLastReviewDialogAnswer(int code);

  // Shows the pre-ask alert of count 0 or 1 (nothing without its texts).
  void showPushNotificationPreAskForPreAskCount(int count);
  // The event of a pre-ask answer from a screen ("map", "Tutorial").
  void trackPreAskSelectionFromScreenNamedWithPreAskCount(bool yes, const std::string& screenName,
                                                          int count);
  // Asks the system for push notifications, marks the request made and
  // reports its result 15 s later (by the process clock).
  void registerForRemoteNotificationsAndTrackResult();

  // The texts of the pre-ask for the stored group: keys of the string
  // table; nothing without a group (or for a count other than 0 and 1).
  std::optional<std::string> localizedTitleKeyForPreAskInTutorial() const;
  std::optional<std::string> localizedMessageKeyForPreAskInTutorial() const;
  std::optional<std::string> localizedConfirmationButtonTitleKeyForPreAskInTutorial() const;
  std::optional<std::string> localizedTitleKeyForPreAskForPreAskCount(int count) const;
  std::optional<std::string> localizedMessageKeyForPreAskForPreAskCount(int count) const;
  std::optional<std::string> localizedConfirmationButtonTitleKeyForPreAskCount(int count) const;
  // "No thanks" for every count.
  std::string localizedNoButtonTitleKeyForPreAskCount(int count) const;

  // The answers of the prompts, told apart by their tags 2 to 5.
  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

  // The key under which the registration result waits on the main loop.
  static constexpr const char* kRegistrationResultPerformKey =
      "ORVPushNotification.registrationResult";

 private:
  class PreAskAlertDelegate;

  void answerUsageQuestion(int buttonIndex);
  void answerReviewQuestion1(int buttonIndex);
  void answerReviewQuestion2(int buttonIndex);
  void answerFeedbackQuestion(int buttonIndex);
  void answerPreAsk(int count, bool yes);
  // 0 for group A, 1 for group B, nothing for the control group.
  std::optional<int> preAskGroup() const;
  void trackEvent(const std::string& name, const std::optional<std::string>& selection);
  void trackRatingWebEvent(const std::string& action);

  std::weak_ptr<ui::ViewController> mapViewControllerDelegate_;
  std::shared_ptr<ORVAnalytics> analytics_;
  std::optional<std::string> messageURI_;
  std::shared_ptr<ORVSupportMailComposer> mailController_;
  std::shared_ptr<PreAskAlertDelegate> preAskDelegate_;
  bool displayingPreAsk_ = false;
  bool loggedNoPushService_ = false;
};
