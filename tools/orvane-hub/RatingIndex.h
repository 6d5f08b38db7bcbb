/*
 * Recognises, checks and runs the command that lists a place's ratings.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// "ratings N" with --map ID.
bool isRatingIndexCommand(const std::vector<std::string>& words);
bool ratingIndexCommandWellFormed(const std::vector<std::string>& words,
                                  const base::CommandLine& args);
// Returns 0 when printed, 1 without the place, 2 for a bad id.
int runRatingIndexCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
