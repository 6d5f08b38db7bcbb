#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "shell/ui/ORVHelpWebBrowserViewController.h"

namespace ui {
class ViewController;
}

// The one way the program writes mail: the platform's mail sheet
// (device::MailComposer) filled with recipients, subject and body, or, on a
// device that cannot send mail (Linux), the desktop's mail program through a
// "mailto:" address with the same recipients, subject and body. Each caller makes one with
// std::make_shared and keeps it while the sheet is shown; the screen that
// presents the sheet is held weakly. Page views: "/mailcompose/cancelled",
// "/mailcompose/saved", "/mailcompose/sent", "/mailcompose/failed" by the
// sheet's result, "/mailcompose/emailappopened" for the mail program. Main
// thread.
class ORVComposeMailController : public ORVSupportMailComposer,
                                 public std::enable_shared_from_this<ORVComposeMailController> {
 public:
  ORVComposeMailController();
  ~ORVComposeMailController() override;

  // The mail sheet when the device can send mail, else the mail program.
  void showComposeSupportEmail() override;
  // Presents the sheet from the current controller (nothing, with a logged
  // line, without one): the recipients, the subject when set, the body with
  // its HTML flag, the bar tinted by sheetBarTintColor().
  void displayComposerSheet();
  // The sheet ended: the page view of its result (none for an unknown
  // value), then the sheet is dismissed.
  void mailComposeControllerDidFinishWithResult(std::int32_t result);
  // Page view "/mailcompose/emailappopened", then mailtoAddress() goes to
  // the system (ui::Application::openURL).
  void launchMailAppOnDevice();

  // The "mailto:" address that launchMailAppOnDevice opens.
  std::string mailtoAddress() const;
  // "mailto:", the recipients joined by ",", "?&subject=" with the subject
  // (empty without one), "&body=" with the body, all percent-encoded in UTF-8
  // down to the unreserved characters (an address keeps its "@").
  static std::string mailtoAddressFor(const std::vector<std::string>& recipients,
                                      const std::optional<std::string>& subject,
                                      const std::string& body);
  // The page view of a sheet's result; nothing for an unknown value.
  static std::optional<std::string> pageViewForResult(std::int32_t result);
  // White on a phone, RGB 247/70/61 on a tablet.
  static gfx::Color sheetBarTintColor();

  // The device and application information that support mails carry: the
  // display name, the short version, the system version, the device string
  // and the active Hub user's id (0 without user or id).
  static std::string deviceAndAppInfoBody();
  // The same text from given values.
  static std::string deviceAndAppInfoBodyFor(const std::string& appName, const std::string& version,
                                             const std::string& systemVersion,
                                             const std::string& deviceString,
                                             std::int64_t hubUserId);

  void setCurrentController(std::weak_ptr<ui::ViewController> controller) override;
  void setToRecipients(std::vector<std::string> recipients) override;
  void setSubject(std::string subject) override;
  void setMessage(std::string message) override;
  void setMessageIsHTML(bool html) override;
  std::shared_ptr<ui::ViewController> currentController() const;
  const std::optional<std::vector<std::string>>& toRecipients() const { return toRecipients_; }
  const std::optional<std::string>& subject() const { return subject_; }
  const std::string& message() const { return message_; }
  bool messageIsHTML() const { return messageIsHTML_; }

 private:
  std::weak_ptr<ui::ViewController> currentController_;
  std::optional<std::vector<std::string>> toRecipients_;
  std::optional<std::string> subject_;
  std::string message_;
  bool messageIsHTML_ = false;
};

// What the help browser and the rating prompt's feedback mail use: composers
// of the class above. Installed at start-up.
class ORVComposeMailComposers final : public ORVSupportMailComposers {
 public:
  std::shared_ptr<ORVSupportMailComposer> makeComposer() override;
  std::string deviceAndAppInfoBody() override;
};
