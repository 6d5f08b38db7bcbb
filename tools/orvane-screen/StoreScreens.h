#pragma once

#include <string>

struct ORVLaunchOptions;
namespace base {
class CommandLine;
}

namespace orvscreen {

// The map store's screens over the storage's catalogue and maps list:
// "catalogue" (the downloadable maps' root level in its navigation
// controller; each --open NAME taps the row of that name on the screen on
// top - a country, state, map type, "Nearby Maps" or a map, whose detail then
// opens - and every level opened is written: OUT, OUT-2, ...), "nearby" (the
// nearby maps, asking the Hub of --hub-url for the maps around the position
// of --location, or the notice shown without a position or answer) and
// "map-detail" (the detail of catalogue map --map ID, with the installed
// copy when the maps list holds it, and its recommended users from the Hub).
// Prints each screen's title and rows. Exit code 0; 1 for an unknown map,
// a row not found or a picture that cannot be written; 2 for bad arguments.
bool isStoreScreen(const std::string& name);
int runStoreScreen(const std::string& name, const base::CommandLine& args,
                   const ORVLaunchOptions& options, const std::string& out);

}  // namespace orvscreen
