#pragma once

#include <string>
#include <vector>

namespace orvhubtool {

// "support-upload".
bool isSupportCommand(const std::vector<std::string>& words);
// Sends the Hub database to the support store as the settings screen does
// and prints the object key and the outcome. 0 uploaded, 1 not set up or
// failed.
int runSupportCommand();

}  // namespace orvhubtool
