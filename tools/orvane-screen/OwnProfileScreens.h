#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// The own profile and the screens it opens, over the active user of the
// storage directory (--hub-url: the Hub the screens ask), written as a PNG:
//  - "ownprofile": the own profile as the user button opens it, in its
//    navigation controller (on a tablet with the Done button); prints the
//    name, the login state and whether the logout row shows;
//  - "edit-profile [--focus N]": the profile editor pushed from it (N: 1 the
//    name, 2 the about text, 4 the location take the cursor);
//  - "avatars": the predefined avatars' grid pushed from the editor;
//  - "change-password", "change-email": the credential screens pushed from
//    the editor.
// Exit code 0; 1 when the picture cannot be written; 2 for a bad option.
// Main thread, after the start-up set-up.
bool isOwnProfileScreen(const std::string& screenName);
int runOwnProfileScreen(const std::string& screenName, const base::CommandLine& args,
                        const std::string& out);

}  // namespace orvscreen
