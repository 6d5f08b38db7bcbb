#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "tutorial": the first-run tutorial on the device's idiom (--idiom tablet),
// as a first start shows it (also when it has run on this storage), with
// --pre-ask as for a user of the pre-ask's first test group (its page takes
// the last page's place). Pages on with the next button and writes each
// page as DIR/page-1.png, page-2.png, ...; prints each page's title.
bool isTutorialScreen(const std::string& screenName);
int runTutorialScreen(const base::CommandLine& args, const std::string& outDirectory);

}  // namespace orvscreen
