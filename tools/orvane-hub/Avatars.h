/*
 * Recognises, checks and runs the avatar command; the run dereferences the parsed ID, so the check
 * must pass first.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// "avatar ID -o PNG".
bool isAvatarsCommand(const std::vector<std::string>& words);
bool avatarsCommandWellFormed(const std::vector<std::string>& words, const base::CommandLine& args);
int runAvatarsCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
