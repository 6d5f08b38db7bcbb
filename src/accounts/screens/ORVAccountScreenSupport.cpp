#include "accounts/screens/ORVAccountScreenSupport.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace accountscreens {

void showOkAlert(const std::string& title, const std::string& message) {
  ORVUserInterfaceUtil::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      title, message, {}, 0, ORVLocalization::localizedString("Ok"), {});
}

std::string connectionErrorText() {
  std::string text = ORVLocalization::localizedString(
      "Could not connect to %@. Please check your Internet connection.");
  if (const auto mark = text.find("%@"); mark != std::string::npos) {
    text.replace(mark, 2, "Orvane Hub");
  }
  return text;
}

std::string withSupportAddress(const std::string& text) {
  std::string result = ORVLocalization::localizedString(text);
  const auto address = ORVApplicationBundle::stringForInfoDictionaryKey("SUPPORT_EMAIL");
  if (address && !address->empty()) result += " " + *address;
  return result;
}

std::string tr(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

void trackPageView(const std::string& path) {
  ORVAnalytics::sharedInstance()->trackPageView(path);
}

bool inNavigationStack(ui::ViewController& screen) {
  auto* nav = screen.navigationController();
  if (!nav) return false;
  const auto stack = nav->viewControllers();
  return std::any_of(stack.begin(), stack.end(),
                     [&](const auto& controller) { return controller.get() == &screen; });
}

bool isEmpty(const std::shared_ptr<ui::TextField>& field) {
  return !field || field->text().empty();
}

void setWindowsTakeTouches(bool enabled) {
  for (ui::Window* window : ui::Application::sharedApplication().windows()) {
    if (window) window->setUserInteractionEnabled(enabled);
  }
}

Worker::~Worker() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id() || busy()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool Worker::start(std::function<void()> job) {
  if (busy()) return false;
  if (thread_.joinable()) thread_.join();
  running_ = std::make_shared<std::atomic<bool>>(true);
  thread_ = std::thread([running = running_, job = std::move(job)] {
    try {
      job();
    } catch (const std::exception& e) {
      base::logError("accounts") << "account screen worker: " << e.what();
    }
    running->store(false);
  });
  return true;
}

}  // namespace accountscreens
