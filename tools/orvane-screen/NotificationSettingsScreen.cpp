/*
 * Puts the notification settings screen above a settings screen and prints its table section by
 * section, then writes the window as a picture. The screen controller is asked for each header and
 * cell, and a switch's state is read from the image its button shows. What is printed is therefore
 * what the user would see, not the stored record itself.
 */
#include "NotificationSettingsScreen.h"

#include <cstdio>
#include <memory>

#include "AccountScreens.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVTableViewCellWithTwoRightSidedButtons.h"
#include "social/notifications/ORVNotificationSettingsTableViewController.h"

namespace orvscreen {

namespace {

// Whether the button shows that image.
bool notificationSwitchShows(const std::shared_ptr<ui::Button>& button, const char* image) {
  // A missing button counts as not showing the image. The comparison is by pixels, so it does not
  // depend on both sides sharing one image object.
  return button && button->imageForState(ui::kControlStateNormal).samePixels(ui::imageNamed(image));
}

}  // namespace

bool isNotificationSettingsScreen(const std::string& screenName) {
  return screenName == "notification-settings";
}

int runNotificationSettingsScreen(const base::CommandLine&, const std::string& out) {
  setUpDeviceScreen();
  auto screen = ORVNotificationSettingsTableViewController::create();
  auto window = showAboveSettings(screen);

  auto table = screen->tableView();
  std::printf("%s\n", screen->title().c_str());
  for (int section = 0; section < table->numberOfSections(); ++section) {
    auto header = screen->tableViewViewForHeaderInSection(*table, section);
    auto title = header ? ui::testing::findView<ui::Label>(*header) : nullptr;
    std::printf("%s\n", title ? title->text().c_str() : "");
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
      auto cell = std::dynamic_pointer_cast<ORVTableViewCellWithTwoRightSidedButtons>(
          screen->tableViewCellForRowAtIndexPath(*table, {section, row}));
      // Cells of another class have no pair of switches and are left out of the output.
      if (!cell) continue;
      const auto& phone = cell->innerRightSidedButton();
      const auto& email = cell->outerRightSidedButton();
      // The phone switch has three outcomes: "-" when it is absent or hidden, otherwise "on" or
      // "off". The e-mail switch is printed as "on" or "off" only.
      const char* phoneState = !phone || phone->isHidden()                   ? "-"
                               : notificationSwitchShows(phone, "mobile_on") ? "on"
                                                                             : "off";
      std::printf("  %s: phone %s, e-mail %s\n",
                  cell->notificationSettingDescriptionLabel()->text().c_str(), phoneState,
                  notificationSwitchShows(email, "email_on") ? "on" : "off");
    }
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
