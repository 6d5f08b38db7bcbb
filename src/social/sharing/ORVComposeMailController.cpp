/*
 * Collects a mail's recipients, subject and body through setters and hands them over in one of two
 * ways: as a draft to the platform's mail sheet or as an encoded "mailto:" address to the system.
 * Both ways read the fields at the moment of showing, so the setters have to run first. The sheet
 * reports back through a callback that records a page view and dismisses it, while the address
 * route ends once the system has been asked to open it. The factory class at the end gives other
 * modules fresh composers and the device information text.
 */
#include "social/sharing/ORVComposeMailController.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Log.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/MailComposer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

constexpr const char* kComposeMailLog = "mail";

// Without an analytics instance the page view is dropped and the mail goes on as usual.
void trackMailPageView(const std::string& page) {
  if (const auto analytics = ORVAnalytics::sharedInstance()) analytics->trackPageView(page);
}

}  // namespace

ORVComposeMailController::ORVComposeMailController() = default;
ORVComposeMailController::~ORVComposeMailController() = default;

void ORVComposeMailController::showComposeSupportEmail() {
  // The choice is made anew at each call, and displayComposerSheet() does not repeat the test.
  if (device::MailComposer::installed()->canSendMail()) {
    displayComposerSheet();
  } else {
    launchMailAppOnDevice();
  }
}

gfx::Color ORVComposeMailController::sheetBarTintColor() {
  return ui::isPad() ? gfx::Color::rgb255(247, 70, 61) : gfx::Color::white(1);
}

void ORVComposeMailController::displayComposerSheet() {
  // The screen is held weakly, so a screen that was never set and one that has since been
  // destroyed both give null here.
  const auto presenter = currentController();
  if (!presenter) {
    base::logWarning(kComposeMailLog) << "the mail sheet is not shown: no screen presents it";
    return;
  }
  device::MailDraft draft;
  // Recipients never set become an empty list, while an unset subject stays unset in the draft.
  draft.toRecipients = toRecipients_.value_or(std::vector<std::string>{});
  draft.subject = subject_;
  draft.body = message_;
  draft.bodyIsHTML = messageIsHTML_;
  draft.barTintColor = sheetBarTintColor();
  const auto composer = device::MailComposer::installed();
  // The callback must not keep this object alive, so it holds it weakly but the composer strongly:
  // the sheet can still be dismissed when the owner has let go. An object not owned by a
  // shared_ptr would give an empty pointer here, and its result would go unrecorded.
  const std::weak_ptr<ORVComposeMailController> weak = weak_from_this();
  composer->presentDraft(draft, true, [weak, composer](std::int32_t result) {
    if (const auto self = weak.lock()) {
      self->mailComposeControllerDidFinishWithResult(result);
    } else {
      // Nobody keeps this sheet's controller any more: the sheet still goes.
      composer->dismissSheet(true);
    }
  });
}

std::optional<std::string> ORVComposeMailController::pageViewForResult(std::int32_t result) {
  switch (result) {
    case device::MailComposer::kResultCancelled:
      return std::string("/mailcompose/cancelled");
    case device::MailComposer::kResultSaved:
      return std::string("/mailcompose/saved");
    case device::MailComposer::kResultSent:
      return std::string("/mailcompose/sent");
    case device::MailComposer::kResultFailed:
      return std::string("/mailcompose/failed");
    default:
      return std::nullopt;
  }
}

void ORVComposeMailController::mailComposeControllerDidFinishWithResult(std::int32_t result) {
  // A result without a page still reaches the dismissal below, so no value leaves the sheet open.
  if (const auto page = pageViewForResult(result)) trackMailPageView(*page);
  device::MailComposer::installed()->dismissSheet(true);
}

void ORVComposeMailController::launchMailAppOnDevice() {
  // Recorded before the attempt, so it counts also when openURL returns false.
  trackMailPageView("/mailcompose/emailappopened");
  const std::string address = mailtoAddress();
  if (!ui::Application::sharedApplication().openURL(address)) {
    base::logWarning(kComposeMailLog) << "no mail program took the mail";
  }
}

std::string ORVComposeMailController::mailtoAddress() const {
  return mailtoAddressFor(toRecipients_.value_or(std::vector<std::string>{}), subject_, message_);
}

std::string ORVComposeMailController::mailtoAddressFor(const std::vector<std::string>& recipients,
                                                       const std::optional<std::string>& subject,
                                                       const std::string& body) {
  // Recipients, subject and body are escaped down to the unreserved
  // characters, so that "&", "=", "#", "?", ",", "+" and "%" in them reach
  // the mail program unchanged and cannot start another field or recipient;
  // only an address's "@" stays as it is.
  std::string to;
  for (const std::string& recipient : recipients) {
    // Skipped so that no stray comma appears: "", "a", "b" gives "a,b". If nothing is left, the
    // address starts "mailto:?&subject=".
    if (recipient.empty()) continue;
    std::string encoded = OrvHubCommunicationModel::percentEncode(recipient);
    // Turns only an encoded "@" back. A "%40" typed literally in a recipient was encoded to
    // "%2540", which does not contain "%40" and so stays escaped. The search resumes just after
    // the "@" put in.
    for (std::size_t at = encoded.find("%40"); at != std::string::npos;
         at = encoded.find("%40", at + 1)) {
      encoded.replace(at, 3, "@");
    }
    to += (to.empty() ? "" : ",") + encoded;
  }
  return "mailto:" + to +
         "?&subject=" + OrvHubCommunicationModel::percentEncode(subject.value_or("")) +
         "&body=" + OrvHubCommunicationModel::percentEncode(body);
}

std::string ORVComposeMailController::deviceAndAppInfoBody() {
  // Stays 0 if the controller, the active user or the id is absent, so the last line of the text
  // always has a number.
  std::int64_t hubId = 0;
  if (const auto controller = ORVHubObjectController::sharedInstance()) {
    if (const auto user = controller->activeUser()) hubId = user->hubID().value_or(0);
  }
  return deviceAndAppInfoBodyFor(
      ORVDeviceInformationSingleton::getAppName().value_or(""),
      ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleShortVersionString").value_or(""),
      device::facts().systemVersion,
      ORVDeviceInformationSingleton::getDeviceInformation().deviceString, hubId);
}

std::string ORVComposeMailController::deviceAndAppInfoBodyFor(const std::string& appName,
                                                              const std::string& version,
                                                              const std::string& systemVersion,
                                                              const std::string& deviceString,
                                                              std::int64_t hubUserId) {
  // The text begins with four line breaks, which leave blank lines above the block. An empty value
  // keeps its label, and a user id of 0 ends the text with "HubUserID: 0".
  return "\n\n\n\nApp Name: " + appName + " \nVersion: " + version +
         "  \niOS Version: " + systemVersion + " \nDevice: " + deviceString +
         " \nHubUserID: " + std::to_string(hubUserId);
}

void ORVComposeMailController::setCurrentController(std::weak_ptr<ui::ViewController> controller) {
  currentController_ = std::move(controller);
}
// Replaces the whole list; an empty list then acts like one never set.
void ORVComposeMailController::setToRecipients(std::vector<std::string> recipients) {
  toRecipients_ = std::move(recipients);
}
void ORVComposeMailController::setSubject(std::string subject) {
  subject_ = std::move(subject);
}
void ORVComposeMailController::setMessage(std::string message) {
  message_ = std::move(message);
}
void ORVComposeMailController::setMessageIsHTML(bool html) {
  messageIsHTML_ = html;
}
std::shared_ptr<ui::ViewController> ORVComposeMailController::currentController() const {
  return currentController_.lock();
}

// A new composer for each call, so no fields carry over from an earlier mail. It must be owned by
// a shared_ptr for the sheet's callback to find it again, and the caller has to keep it until the
// sheet ends.
std::shared_ptr<ORVSupportMailComposer> ORVComposeMailComposers::makeComposer() {
  return std::make_shared<ORVComposeMailController>();
}
std::string ORVComposeMailComposers::deviceAndAppInfoBody() {
  return ORVComposeMailController::deviceAndAppInfoBody();
}
