#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "settings-detail": the settings detail pushed above the settings, with
// the Hub switched on or off first by --hub on|off (else as stored),
// printing its sections, switches, sync policy and distance units, and
// written as a PNG. Exit code 0, or 1 when the picture is missing or --hub
// is neither on nor off. Main thread, after the start-up set-up.
bool isSettingsDetailScreen(const std::string& screenName);
int runSettingsDetailScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
