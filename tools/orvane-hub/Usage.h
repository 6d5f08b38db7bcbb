#pragma once

#include <string>
#include <vector>

namespace orvhubtool {

// "usage", "usage active" and "usage hotel".
bool isUsageCommand(const std::vector<std::string>& words);
bool usageCommandWellFormed(const std::vector<std::string>& words);
// active: counts usage as the application does when it becomes active (the
// one-time repairs of older usage tables run first); hotel: counts one
// opening of the hotel search. Then prints the daily usage rows, oldest
// first, and whether an older usage table is left. 0 done, 1 the rows could
// not be read.
int runUsageCommand(const std::vector<std::string>& words);

}  // namespace orvhubtool
