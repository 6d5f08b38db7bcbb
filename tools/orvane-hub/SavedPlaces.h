#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

// The saved-places commands of orvane-hub: pins, notes, colours and lists of
// the places of an installed map, changed as the place screen changes them,
// and the push lists the next sync would send.
namespace orvhubtool {

// Whether the words form one of the saved-places commands (pin, unpin, note,
// color, list, pushlists), and whether it needs --map.
bool isSavedPlacesCommand(const std::vector<std::string>& words);
bool savedPlacesCommandWellFormed(const std::vector<std::string>& words);
bool needsMap(const std::vector<std::string>& words);

// Runs the command on the configured shell's Hub store and prints the rows it
// changed with their states. Exit code: 0 done, 1 the map, place or list is
// not there, 2 a wrong value on the command line.
int runSavedPlacesCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
