#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// "sync" with --push or --manual: one sync call of the Hub sync controller.
bool isSyncCommand(const std::vector<std::string>& words);
// Prints each request with its outcome, the rows put in sync per table and
// the stored server time stamp; 0 when the sync went through, else 1.
int runSyncCommand(const base::CommandLine& args);

}  // namespace orvhubtool
