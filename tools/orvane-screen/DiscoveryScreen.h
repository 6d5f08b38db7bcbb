#pragma once

#include <string>

struct ORVLaunchOptions;
namespace base {
class CommandLine;
}

namespace orvscreen {

// "topplaces": the Top Places screen of installed map --map ID, as the map
// screen's browse button opens it: the navigation stack of the discovery
// storyboard of the idiom, given the map's stored tour (its known places by
// order index and the top photo), or with --offline the screen as it opens
// offline without a tour. A phone shows it over the whole window, a tablet
// in a popover. --location LAT,LON is the device's position, --heading D its
// compass heading in degrees; --scroll Y scrolls the list to Y points.
// Prints the header, the rows and their texts.
//
// "discovery": the discovery pager of the map's stored tour, opened from Top
// Places as a tap on the header opens it, paged to page N (from 1) with
// --page N. Prints the page and the texts shown.
//
// Both write the window as a PNG. The shell is configured and the maps are
// open. Exit code 0; 1 for an unknown map, a map without stored tour
// ("discovery") or a picture that cannot be written; 2 for bad arguments.
int runTopPlaces(const base::CommandLine& args, const ORVLaunchOptions& options,
                 const std::string& out);
int runDiscovery(const base::CommandLine& args, const ORVLaunchOptions& options,
                 const std::string& out);

}  // namespace orvscreen
