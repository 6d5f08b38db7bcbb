#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/ui/ORVHelpWebBrowserViewController.h"

namespace ui {
class ViewController;
}

// The one way the program writes mail: the platform's mail sheet filled with
// recipients, subject and body, or, on a device that cannot send mail, the
// desktop's mail program through a "mailto:" address. Each caller makes one
// and keeps it while the sheet is shown. Main thread.
class ORVComposeMailController : public ORVSupportMailComposer,
                                 public std::enable_shared_from_this<ORVComposeMailController> {
 public:
  ORVComposeMailController();
  ~ORVComposeMailController() override;

  // The mail sheet when the device can send mail, else the mail program.
  void showComposeSupportEmail() override;
  void displayComposerSheet();
  void launchMailAppOnDevice();

  // The "mailto:" address that launchMailAppOnDevice opens.
  std::string mailtoAddress() const;

  // The device and application information that support mails carry.
  static std::string deviceAndAppInfoBody();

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
