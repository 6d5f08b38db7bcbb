#include "PromptScreens.h"

#include <cstdio>
#include <memory>

#include "AccountScreens.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "menu/prompts/ORVPushNotification.h"
#include "platform/base/Dates.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace orvscreen {

namespace {

constexpr double kPromptDaySeconds = 86400;
// The installation date the start-up records (seconds since 1970).
constexpr const char* kPromptFirstStartKey = "frstappstart";

// The defaults of a user at start `starts` who installed the program `days`
// days ago: the start count, the installation date, and the message and
// rating stamps the first start set. What the user answered before (the
// usage question, the rating dialog) stays as the storage has it.
void setPromptUser(std::int64_t starts, std::int64_t days) {
  auto& defaults = base::UserDefaults::standard();
  const double installed = base::dates::now() - static_cast<double>(days) * kPromptDaySeconds;
  defaults.setInteger(ORVPushNotification::kAppStartsKey, starts);
  defaults.setDate(kPromptFirstStartKey, installed);
  defaults.setDouble(ORVPushNotification::kLastMessageShownKey,
                     base::dates::toReferenceDate(installed));
  defaults.setDouble(ORVPushNotification::kLastRatingShownKey,
                     base::dates::toReferenceDate(installed));
  defaults.synchronize();
}

}  // namespace

bool isPromptScreen(const std::string& screenName) {
  return screenName == "prompts";
}

int runPromptScreen(const base::CommandLine& args, const std::string& out) {
  const auto starts = args.wholeNumber("starts");
  const auto days = args.wholeNumber("installed-days");
  if (!starts || *starts < 0 || !days || *days < 0) {
    std::fprintf(stderr,
                 "orvane-screen: prompts: say --starts N and --installed-days D (whole numbers "
                 "from 0)\n");
    return 2;
  }
  setUpDeviceScreen();
  setPromptUser(*starts, *days);
  // The network is reachable, as after a finished sync.
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(ORVHubSyncPolicyController::kNetWifi);

  auto map = std::make_shared<ui::ViewController>();
  map->setTitle("Map");
  map->view()->setBackgroundColor(ui::Color::rgb(0.87, 0.91, 0.84));
  auto nav = std::make_shared<ui::NavigationController>(map);
  auto window = ui::testing::showInWindow(nav);
  ui::testing::pump();

  auto prompts = ORVPushNotification::sharedInstance();
  prompts->setMapViewControllerDelegate(map);
  prompts->trigger();
  ui::testing::pump();

  if (const auto alert = ui::testing::topAlert()) {
    std::printf("prompt: %s\n", alert->title().c_str());
    if (!alert->message().empty()) std::printf("message: %s\n", alert->message().c_str());
    std::string buttons;
    for (int i = 0; i < alert->numberOfButtons(); ++i) {
      buttons += (i ? " | " : "") + alert->buttonTitleAtIndex(i);
    }
    std::printf("buttons: %s\n", buttons.c_str());
  } else if (nav->presentedViewController()) {
    std::printf("prompt: opt-in page\n");
  } else {
    std::printf("no prompt\n");
  }
  ui::testing::pump();
  if (!window->writeSnapshot(out)) {
    std::fprintf(stderr, "orvane-screen: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("written %s\n", out.c_str());
  return 0;
}

}  // namespace orvscreen
