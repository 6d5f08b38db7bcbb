#pragma once

#include <memory>
#include <string>

#include "platform/base/CommandLine.h"

namespace ui {
class ViewController;
class Window;
}  // namespace ui

namespace orvscreen {

// "login", "emaillogin", "signup": the login overview, the e-mail login and
// the e-mail sign-up screen, each in a navigation stack as the saved places
// open them, written as a PNG. Exit code 0, or 1 when the picture is missing.
// Main thread, after the start-up set-up.
bool isAccountScreen(const std::string& screenName);
int runAccountScreen(const std::string& screenName, const base::CommandLine& args,
                     const std::string& out);

// Points the Hub client at --hub-url when one is given. False, changing
// nothing, when that address is neither https nor a loopback host.
bool useHubUrl(const base::CommandLine& args);

// The application's idiom and scale as the device's, and the program's look
// of its bars. Main thread.
void setUpDeviceScreen();

// Shows `screen` pushed above a plain "Settings" root, as the settings open
// it, in a window of its own, and returns the window. Main thread.
std::shared_ptr<ui::Window> showAboveSettings(const std::shared_ptr<ui::ViewController>& screen);

}  // namespace orvscreen
