#pragma once

#include <string>

namespace base {
class CommandLine;
}

namespace orvscreen {

// "my-maps": the tablet's map screen over the storage's active map, with its
// "My Maps" button tapped: the installed maps in the map chooser's popover
// (or, with nothing installed, the catalogue it opens by itself). With
// --tap NAME the row of that map is tapped (an outdated map asks whether to
// update it; that picture is OUT-2). Prints the list's title, its rows and
// the outdated maps. Exit code 0; 1 when the screen cannot be shown, a row
// is not found or a picture cannot be written; 2 for bad arguments.
bool isMyMapsScreen(const std::string& name);
int runMyMapsScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
