#include "social/sharing/ORVComposeMailController.h"

ORVComposeMailController::ORVComposeMailController() = default;
ORVComposeMailController::~ORVComposeMailController() = default;

void ORVComposeMailController::showComposeSupportEmail() {}
void ORVComposeMailController::displayComposerSheet() {}
void ORVComposeMailController::launchMailAppOnDevice() {}
std::string ORVComposeMailController::mailtoAddress() const { return "mailto:?"; }
std::string ORVComposeMailController::deviceAndAppInfoBody() { return ""; }

void ORVComposeMailController::setCurrentController(std::weak_ptr<ui::ViewController> controller) {
  currentController_ = std::move(controller);
}
void ORVComposeMailController::setToRecipients(std::vector<std::string> recipients) {
  toRecipients_ = std::move(recipients);
}
void ORVComposeMailController::setSubject(std::string subject) { subject_ = std::move(subject); }
void ORVComposeMailController::setMessage(std::string message) { message_ = std::move(message); }
void ORVComposeMailController::setMessageIsHTML(bool html) { messageIsHTML_ = html; }
std::shared_ptr<ui::ViewController> ORVComposeMailController::currentController() const {
  return currentController_.lock();
}

std::shared_ptr<ORVSupportMailComposer> ORVComposeMailComposers::makeComposer() {
  return std::make_shared<ORVComposeMailController>();
}
std::string ORVComposeMailComposers::deviceAndAppInfoBody() {
  return ORVComposeMailController::deviceAndAppInfoBody();
}
