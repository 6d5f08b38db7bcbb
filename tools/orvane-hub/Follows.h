/*
 * Recognises, checks and runs the follow, unfollow and features commands, in that order, because
 * the check expects a recognised first word.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// "follow HUBID", "unfollow HUBID", "features".
bool isFollowsCommand(const std::vector<std::string>& words);
bool followsCommandWellFormed(const std::vector<std::string>& words, const base::CommandLine& args);
int runFollowsCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
