#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// "discovery" with --map ID.
bool isDiscoveryCommand(const std::vector<std::string>& words);
bool discoveryCommandWellFormed(const std::vector<std::string>& words,
                                const base::CommandLine& args);
// Asks the Hub for the tour of the installed map ID in the user's language
// as the Top Places screen does (the map made active), then prints the
// stored tour of the map: its top photo and its places by order index, each
// with its name, photo id, rating and author. 0 when the Hub answered, 1
// when the map is not installed or the call failed (the stored tour is
// printed all the same).
int runDiscoveryCommand(const base::CommandLine& args);

}  // namespace orvhubtool
