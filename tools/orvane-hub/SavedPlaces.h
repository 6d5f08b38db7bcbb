#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

class ORVPublicMapObject;

// The saved-places commands of orvane-hub: pins, notes, colours and lists of
// the places of an installed map, changed as the place screen changes them,
// and the push lists the next sync would send.
namespace orvhubtool {

// Whether the words form one of the saved-places commands (pin, unpin, note,
// color, list put|drop|add|rename|delete, pushlists), and whether it needs
// --map.
bool isSavedPlacesCommand(const std::vector<std::string>& words);
bool savedPlacesCommandWellFormed(const std::vector<std::string>& words);
bool needsMap(const std::vector<std::string>& words);

// The place N of the installed map ID as these commands find it (the maps
// opened, that map made active, the place's cache row looked up); null, with
// a line on stderr, when the map or the place is not there.
std::shared_ptr<ORVPublicMapObject> placeOfInstalledMap(std::int64_t mapId, std::int64_t placeId);

// Runs the command on the configured shell's Hub store and prints the rows it
// changed with their states. Exit code: 0 done, 1 the map, place or list is
// not there or the list cannot be deleted (a default list, or one that still
// holds places), 2 a wrong value on the command line.
int runSavedPlacesCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
