/*
 * Drives the login, e-mail login and e-mail sign-up screens in a test window and writes the one
 * reached as a picture; its set-up of device, window and Hub address also serves other screen
 * runs. A run starts at the login overview and reaches the other two by tapping its rows, so their
 * pictures depend on the overview's own navigation. Layouts are registered and the idiom and scale
 * set before the view controllers are made. The run loop is pumped between steps so that pushes
 * and alerts take effect before the next one.
 */
#include "AccountScreens.h"

#include <cstdio>
#include <memory>

#include "accounts/screens/ORVAccountScreenLayouts.h"
#include "accounts/screens/ORVLoginTableViewController.h"
#include "accounts/screens/ORVLoginWithEmailTableViewController.h"
#include "accounts/screens/ORVSignUpTableViewController.h"
#include "common/MapScreenRoot.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace orvscreen {

namespace {

constexpr double kStepTimeoutSeconds = 5;

int fail(const std::string& problem) {
  std::fprintf(stderr, "orvane-screen: %s\n", problem.c_str());
  return 1;
}

// A subclass of Screen counts as well, and a missing top controller gives false, since casting a
// null pointer gives null.
template <class Screen>
bool topIs(ui::NavigationController& nav) {
  return std::dynamic_pointer_cast<Screen>(nav.topViewController()) != nullptr;
}

}  // namespace

bool useHubUrl(const base::CommandLine& args) {
  const auto hubUrl = args.value("hub-url");
  // A missing option is no error, so that a caller can take false to mean a bad argument.
  if (!hubUrl) return true;
  if (!OrvHubCommunicationModel::isAllowedServerAddress(*hubUrl)) return false;
  OrvHubCommunicationModel::setServerAddress(*hubUrl);
  return true;
}

void setUpDeviceScreen() {
  ui::Application& app = ui::Application::sharedApplication();
  const device::DeviceFacts facts = device::facts();
  app.setUserInterfaceIdiom(facts.idiom == device::Idiom::Tablet ? ui::UserInterfaceIdiom::Pad
                                                                 : ui::UserInterfaceIdiom::Phone);
  app.setScreenScale(facts.scale);
  orvtools::applyAppearance();
}

std::shared_ptr<ui::Window> showAboveSettings(const std::shared_ptr<ui::ViewController>& screen) {
  auto settings = std::make_shared<ui::ViewController>();
  settings->setTitle("Settings");
  auto nav = std::make_shared<ui::NavigationController>(settings);
  auto window = ui::testing::showInWindow(nav);
  nav->pushViewControllerAnimated(screen, false);
  ui::testing::pump();
  return window;
}

bool isAccountScreen(const std::string& screenName) {
  return screenName == "login" || screenName == "emaillogin" || screenName == "signup";
}

// A name other than "emaillogin" and "signup" stays on the login overview, so unknown names have
// to be refused with isAccountScreen beforehand.
int runAccountScreen(const std::string& screenName, const base::CommandLine&,
                     const std::string& out) {
  ORVAccountScreenLayouts::registerLayouts();
  setUpDeviceScreen();
  // The saved places stand at the root; the overview is pushed above them as
  // their sign-up banner pushes it.
  auto places = std::make_shared<ui::ViewController>();
  places->setTitle("Saved Places");
  auto nav = std::make_shared<ui::NavigationController>(places);
  auto window = ui::testing::showInWindow(nav);
  auto overview = std::make_shared<ORVLoginTableViewController>();
  overview->setHidesBottomBarWhenPushed(true);
  nav->pushViewControllerAnimated(overview, true);
  ui::testing::pump();

  if (screenName == "emaillogin") {
    // Index paths are section, then row: {2, 0} is the first row of the third section. A tap that
    // fails ends the run at once, without waiting out the 5 seconds.
    if (!ui::testing::selectRow(*overview->tableView(), {2, 0}) ||
        !ui::testing::pumpUntil([&] { return topIs<ORVLoginWithEmailTableViewController>(*nav); },
                                kStepTimeoutSeconds)) {
      return fail("the e-mail login did not open");
    }
  } else if (screenName == "signup") {
    // The sign-up row raises a question first. The alert is looked up after a successful tap, so a
    // failed tap and a missing alert both leave terms null and end in the same message.
    auto terms =
        ui::testing::selectRow(*overview->tableView(), {1, 0}) ? ui::testing::topAlert() : nullptr;
    if (!terms || !ui::testing::pressAlertButton(*terms, "Yes") ||
        !ui::testing::pumpUntil([&] { return topIs<ORVSignUpTableViewController>(*nav); },
                                kStepTimeoutSeconds)) {
      return fail("the e-mail sign-up did not open");
    }
  }
  // The focus moves into a field at the next turn of the run loop.
  ui::testing::pump();
  ui::testing::pump();
  std::printf("%s: %s\n", screenName.c_str(), nav->topViewController()->title().c_str());
  if (!window->writeSnapshot(out)) return fail("cannot write " + out);
  std::printf("written %s\n", out.c_str());
  return 0;
}

}  // namespace orvscreen
