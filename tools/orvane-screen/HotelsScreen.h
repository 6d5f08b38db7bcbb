#pragma once

#include <string>

struct ORVLaunchOptions;
namespace base {
class CommandLine;
}

namespace orvscreen {

// "hotels": the hotel search of installed map --map ID, pushed above the
// map's guide list as its Hotels row opens it: the availability form above
// the city's hotels, written to `out`. With --search, "Check Availability"
// is then tapped (the Hub of --hub-url answers) and, once the result and its
// row photos are in, the results with their chips are written to `out` with
// "-2" before its extension. Prints the form's values and the rows, sort
// fields and chips shown. The shell is configured and the maps are open.
// Exit code 0; 1 for an unknown map, a map without hotels, a failed search
// or a picture that cannot be written; 2 for bad arguments.
int runHotelsScreen(const base::CommandLine& args, const ORVLaunchOptions& options,
                    const std::string& out);

}  // namespace orvscreen
