/*
 * Shows the settings detail above the settings, prints what it holds and writes its picture. A
 * --hub choice goes into the user defaults before any screen is built, so the screen is created
 * with the new value already stored. The printout follows the table's own section order, with the
 * sync policy printed before the sections and the distance units after them.
 */
#include "SettingsDetailScreen.h"

#include <cstdio>
#include <memory>

#include "AccountScreens.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "menu/settings/ORVChangeSettingsViewController.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace orvscreen {

namespace {

// "Name: on|off" of a row with a switch.
void printSwitchRow(const std::shared_ptr<ui::Label>& label,
                    const std::shared_ptr<ui::Switch>& control) {
  // A row whose label or switch is missing prints nothing at all, rather than half a line.
  if (!label || !control) return;
  std::printf("  %s: %s\n", label->text().c_str(), control->isOn() ? "on" : "off");
}

// "name: A [B] C" with the selected segment in brackets.
void printSegments(const char* name, const std::shared_ptr<ui::SegmentedControl>& control) {
  if (!control) return;
  std::printf("%s:", name);
  for (int i = 0; i < control->numberOfSegments(); ++i) {
    const std::string title = control->titleForSegmentAtIndex(i);
    // A selected index that matches no segment leaves every title without brackets.
    if (i == control->selectedSegmentIndex()) {
      std::printf(" [%s]", title.c_str());
    } else {
      std::printf(" %s", title.c_str());
    }
  }
  std::printf("\n");
}

}  // namespace

bool isSettingsDetailScreen(const std::string& screenName) {
  return screenName == "settings-detail";
}

int runSettingsDetailScreen(const base::CommandLine& args, const std::string& out) {
  if (const auto hub = args.value("hub")) {
    // Checked before the store is written, so a wrong word leaves the saved setting as it was.
    if (*hub != "on" && *hub != "off") {
      std::fprintf(stderr, "orvane-screen: --hub takes on or off\n");
      return 1;
    }
    base::UserDefaults::standard().setBool(ORVHubSyncPolicyController::kHubSyncEnabledKey,
                                           *hub == "on");
  }
  setUpDeviceScreen();
  auto screen = ORVChangeSettingsViewController::create();
  auto window = showAboveSettings(screen);

  std::printf("%s\n", screen->title().c_str());
  printSegments("sync policy", screen->hubSyncPolicySegmentedControl());
  const auto& o = screen->outlets();
  auto table = screen->tableView();
  // The screen itself says which number each section has, so the lines come out in the order
  // shown. A section that matches none of the four prints nothing.
  for (int section = 0; section < table->numberOfSections(); ++section) {
    if (section == screen->notificationSection()) {
      std::printf("  Notifications >\n");
    } else if (section == screen->hubActivatedSection()) {
      printSwitchRow(o.hubActivatedCellLabel, o.hubActivated);
    } else if (section == screen->locationAtStartSection()) {
      printSwitchRow(o.locationAtStartCellLabel, o.locationAtStart);
    } else if (section == screen->userTrackingSection()) {
      printSwitchRow(o.usageTrackingCellLabel, o.usageTracking);
    }
  }
  printSegments("distance units", screen->distanceUnitsSegmentedControl());
  // Work still waiting on the main queue runs first, so that its effects are in the picture.
  ui::testing::pump();
  if (!window->writeSnapshot(out)) {
    std::fprintf(stderr, "orvane-screen: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("written %s\n", out.c_str());
  return 0;
}

}  // namespace orvscreen
