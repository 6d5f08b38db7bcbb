/*
 * Holds the helpers the account screens share: alerts, localised messages, small checks, the cover
 * for a list that failed to open, and a worker for one background job at a time. A job runs on the
 * worker's thread and returns a task, which is posted to the main loop and run there. The worker
 * and its thread share only a flag, so the thread can outlive the worker.
 */
#include "accounts/screens/ORVAccountScreenSupport.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "hub/ORVHubResponse.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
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
  // The name is put in after localisation, so a translation may place the mark anywhere; a
  // translation without the mark is used unchanged.
  if (const auto mark = text.find("%@"); mark != std::string::npos) {
    text.replace(mark, 2, "Orvane Hub");
  }
  return text;
}

std::string withSupportAddress(const std::string& text) {
  // Only the text is a localisation key. The address is appended afterwards as it stands, and an
  // empty setting counts as none.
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
  // Compares identities, so another screen of the same class in the stack does not count.
  return std::any_of(stack.begin(), stack.end(),
                     [&](const auto& controller) { return controller.get() == &screen; });
}

bool isEmpty(const std::shared_ptr<ui::TextField>& field) {
  return !field || field->text().empty();
}

// The cover becomes a subview of the table and is also returned, so that the caller can take it
// away again.
std::shared_ptr<ui::View> showListErrorCover(ui::TableView& table, std::int32_t code) {
  const auto frame = table.frame();
  // Leaves 20 points on either side: a table 320 points wide gets a label of 280.
  auto label = std::make_shared<ui::Label>(ui::Rect(20, 50, frame.width - 40, 100));
  label->setBackgroundColor(ui::Color::clear());
  label->setFont(ui::Font::system(17));
  label->setTextColor(ui::Color::white(1.0 / 3));
  label->setLineBreakMode(ui::LineBreakMode::WordWrap);
  label->setNumberOfLines(3);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setShadowColor(ui::Color::white(1));
  label->setShadowOffset({0, 1});
  if (code == ORVHubResponse::kTransportErrorCode) {
    label->setText(connectionErrorText());
  } else if (code == ORVHubResponse::kDatabaseErrorCode) {
    label->setText(tr("Orvane Hub Database connection error."));
  } else {
    label->setText(withSupportAddress("An error occurred while opening the list. Please contact"));
  }
  auto cover = std::make_shared<ui::View>(frame);
  cover->setBackgroundColor(ui::Color::rgb(245 / 255.0, 245 / 255.0, 250 / 255.0));
  cover->setOpaque(true);
  cover->addSubview(label);
  table.addSubview(cover);
  return cover;
}

void setWindowsTakeTouches(bool enabled) {
  for (ui::Window* window : ui::Application::sharedApplication().windows()) {
    if (window) window->setUserInteractionEnabled(enabled);
  }
}

Worker::~Worker() {
  if (!thread_.joinable()) return;
  // A thread cannot join itself, and a running job may take long, so both are detached. One of the
  // two must happen, because destroying a joinable std::thread ends the program.
  if (thread_.get_id() == std::this_thread::get_id() || busy()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool Worker::start(std::function<std::function<void()>()> job) {
  if (busy()) return false;
  // The previous job's outcome has been handled, so its thread is at its end and the join is
  // short. Assigning over a joinable std::thread would end the program.
  if (thread_.joinable()) thread_.join();
  // Each job gets a flag of its own, shared with its thread and its posted task, which therefore
  // never touch the worker itself.
  running_ = std::make_shared<std::atomic<bool>>(true);
  thread_ = std::thread([running = running_, job = std::move(job)] {
    std::function<void()> outcome;
    try {
      // After an exception the outcome stays empty, but the task is still posted, so the worker
      // becomes free again.
      outcome = job();
    } catch (const std::exception& e) {
      base::logError("accounts") << "account screen worker: " << e.what();
    }
    // The job counts as running until its outcome is handled on the main
    // loop, so that the outcome sees a free worker and nothing sees one
    // before it.
    base::RunLoop::main().post([running, outcome = std::move(outcome)] {
      running->store(false);
      if (outcome) outcome();
    });
  });
  return true;
}

}  // namespace accountscreens
