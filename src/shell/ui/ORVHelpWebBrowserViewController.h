#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/ui/ORVWebBrowserViewController.h"

// The platform's mail composer as the notifications and sharing module
// offers it: the help browser fills it in and shows it. Main thread.
class ORVSupportMailComposer {
 public:
  virtual ~ORVSupportMailComposer() = default;
  // The screen that presents the composer.
  virtual void setCurrentController(std::weak_ptr<ui::ViewController> controller) = 0;
  virtual void setToRecipients(std::vector<std::string> recipients) = 0;
  virtual void setSubject(std::string subject) = 0;
  virtual void setMessage(std::string message) = 0;
  virtual void setMessageIsHTML(bool html) = 0;
  // Shows the composer (or, without mail on the device, opens the mail
  // program with a "mailto:" link).
  virtual void showComposeSupportEmail() = 0;
};

// Makes the composers and the support mail's body; the notifications and
// sharing module installs it with
// ORVHelpWebBrowserViewController::setMailComposers().
class ORVSupportMailComposers {
 public:
  virtual ~ORVSupportMailComposers() = default;
  virtual std::shared_ptr<ORVSupportMailComposer> makeComposer() = 0;
  // The device and application information text of a support mail.
  virtual std::string deviceAndAppInfoBody() = 0;
};

// The browser of the help pages: a link to the support address (the
// information file's "SUPPORT_EMAIL", in any letter case) opens the support
// mail composer instead of loading. Tracked as "Help Browser". Main thread.
class ORVHelpWebBrowserViewController : public ORVWebBrowserViewController {
 public:
  using ORVWebBrowserViewController::ORVWebBrowserViewController;
  ~ORVHelpWebBrowserViewController() override;

  // The composer while it is shown (kept alive here), or null.
  const std::shared_ptr<ORVSupportMailComposer>& mailController() const { return mailController_; }
  // Records the page view "/settings/help/contactmail", then fills in and
  // shows a composer addressed to the support address, as plain text.
  void openSupportMailComposeView();
  // Shows the status bar again, then closes as the base does.
  void doneButtonPressed() override;

  bool webViewShouldStartLoadWithRequestNavigationType(ui::WebView& webView,
                                                       const ui::URLRequest& request,
                                                       ui::WebViewNavigationType type) override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  // The support address: "SUPPORT_EMAIL" of the information file, or "".
  static std::string supportEmailAddress();
  // Installed once at start-up; without it support links load as pages.
  static void setMailComposers(std::shared_ptr<ORVSupportMailComposers> composers);
  // The installed composers (null: none); the feedback mail uses them too.
  static std::shared_ptr<ORVSupportMailComposers> mailComposers();

 private:
  std::shared_ptr<ORVSupportMailComposer> mailController_;
};
