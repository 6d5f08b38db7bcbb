/*
 * Opens the settings in a navigation controller, prints their rows and, for the legal and help
 * screens, pushes one more screen on that controller before the picture is written. The steps
 * depend on their order: the arguments are checked first, then the Hub setting is stored, then the
 * device is set up and the screens are built. On a tablet the controller is presented over a blank
 * screen, on a phone it is the window's root; the rest is the same for both.
 */
#include "SettingsScreens.h"

#include <cstdio>
#include <memory>

#include "AccountScreens.h"
#include "menu/settings/ORVHelpViewController.h"
#include "menu/settings/ORVLegalViewController.h"
#include "menu/settings/ORVSettingsScreenFactory.h"
#include "menu/settings/ORVSettingsViewController.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVLocalization.h"

namespace orvscreen {

namespace {

// Longest wait for a help page to load; when it runs out the run ends with exit code 1.
constexpr double kSettingsPageSeconds = 20;

int settingsFail(const std::string& problem) {
  std::fprintf(stderr, "orvane-screen: %s\n", problem.c_str());
  return 1;
}

// Asks the settings controller for each cell directly, so the listing does not depend on which
// cells the table holds at the moment.
void printSettingsRows(ORVSettingsViewController& settings) {
  auto table = settings.myTableView();
  std::printf("%s\n", ui::isPad() ? settings.title().c_str() : "(logo)");
  for (int section = 0; section < table->numberOfSections(); ++section) {
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
      auto cell = settings.tableViewCellForRowAtIndexPath(*table, {section, row});
      // A missing cell still gets its line, with an empty text, so the section and row numbers
      // stay complete.
      const std::string text = cell ? cell->textLabel()->text() : "";
      std::printf("  %d.%d %s\n", section, row,
                  section == ORVSettingsViewController::kGuidesBannerSection ? "(guides banner)"
                                                                             : text.c_str());
    }
  }
}

}  // namespace

bool isSettingsScreen(const std::string& screenName) {
  return screenName == "settings" || screenName == "legal" || screenName == "help";
}

int runSettingsScreen(const std::string& screenName, const std::vector<std::string>& words,
                      const base::CommandLine& args, const std::string& out) {
  // Exactly one word is required here, which is what allows words.front() to be read in the help
  // branch.
  if (screenName == "help" && words.size() != 1) {
    std::fprintf(stderr,
                 "orvane-screen: say which help page: help TermsAndConditions|PrivacyPolicy\n");
    return 2;
  }
  // Every value but "off" is stored as on; without --hub the stored setting stays.
  if (const auto hub = args.value("hub")) {
    base::UserDefaults::standard().setBool("hubSyncEnabled", *hub != "off");
  }
  setUpDeviceScreen();
  auto settings = std::dynamic_pointer_cast<ORVSettingsViewController>(
      ORVSettingsScreenFactory::settingsOverview({}));
  auto nav = std::make_shared<ui::NavigationController>(settings);
  std::shared_ptr<ui::Window> window;
  if (ui::isPad()) {
    // As the map screen's settings button shows them: a sheet over the map.
    auto map = std::make_shared<ui::ViewController>();
    window = ui::testing::showInWindow(map);
    map->view()->setBackgroundColor(ui::Color::rgb255(222, 226, 216));
    nav->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    // Presented without animation, so the sheet need not be waited for before the picture.
    map->presentViewControllerAnimatedCompletion(nav, false, nullptr);
  } else {
    window = ui::testing::showInWindow(nav);
  }
  ui::testing::pump();
  printSettingsRows(*settings);

  if (screenName == "legal") {
    auto legal = std::make_shared<ORVLegalViewController>();
    nav->pushViewControllerAnimated(legal, false);
    ui::testing::pump();
    const std::string& text = legal->copyrightText();
    // Only the first line is printed: "One\nTwo" gives "One". Without a line break find() returns
    // npos and substr() takes the whole text.
    std::printf("%s\n  %s\n", legal->title().c_str(), text.substr(0, text.find('\n')).c_str());
  } else if (screenName == "help") {
    const std::string& page = words.front();
    auto help = std::make_shared<ORVHelpViewController>();
    help->setHelpHTMLFile(page);
    help->setTitle(ORVLocalization::localizedString(
        page == "PrivacyPolicy" ? "Privacy Policy" : "Terms and Conditions"));
    nav->pushViewControllerAnimated(help, false);
    ui::testing::pump();
    // Tested after the push and the pump, once the screen has had its chance to build the web
    // view. A missing web view and a page that runs out of time end with the same message.
    if (!help->webView() || !ui::testing::waitForPage(*help->webView(), kSettingsPageSeconds)) {
      return settingsFail("the help page " + page + " did not load");
    }
    std::printf("%s\n", help->title().c_str());
  }
  ui::testing::pump();
  if (!window->writeSnapshot(out)) return settingsFail("cannot write " + out);
  std::printf("written %s\n", out.c_str());
  return 0;
}

}  // namespace orvscreen
