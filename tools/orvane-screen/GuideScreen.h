#pragma once

#include <string>

struct ORVLaunchOptions;
namespace base {
class CommandLine;
}

namespace orvscreen {

// orvane-screen guide: the guide list of an installed map (see main.cpp).
// The shell is configured and the maps are open. Returns the exit code.
int runGuide(const base::CommandLine& args, const ORVLaunchOptions& options,
             const std::string& out);

}  // namespace orvscreen
