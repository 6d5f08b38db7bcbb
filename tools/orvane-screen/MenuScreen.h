#pragma once

#include <string>

namespace base {
class CommandLine;
}

namespace orvscreen {

// "menu": the phone's root as the program builds it over the storage (the
// drawer around the first centre, the side menu on its left), the drawer
// opened: OUT/menu.png. Prints the root, the notification button with its
// badge (the storage's unread notifications), the table header and each
// section with its rows. Each --tap TEXT taps the menu's row showing TEXT,
// waits for the centre and writes OUT/tap-N.png, printing the root; the
// drawer is opened again before the next tap. With --logged-in the
// storage's Hub user counts as logged in by e-mail (named "Traveller" when
// it has no name). Exit code 0; 1 when the screen cannot be shown, a row is
// not found or a picture cannot be written; 2 for bad arguments.
bool isMenuScreen(const std::string& name);
int runMenuScreen(const base::CommandLine& args, const std::string& outDir);

}  // namespace orvscreen
