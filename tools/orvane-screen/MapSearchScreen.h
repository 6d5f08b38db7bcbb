#pragma once

#include <string>

namespace base {
class CommandLine;
}

namespace orvscreen {

// "map-search": the phone's catalogue search as the side menu opens it, the
// keyboard up, with --text typed into its bar key by key; once the maps by
// name and, from the Hub of --hub-url, the maps holding a place of that name
// are in, the screen is written to OUT. Each --open NAME then taps the row of
// that name (a map opens its detail, a place hit the question whether to
// download its map), and the screen is written again: OUT-2, OUT-3, ...
// Prints the rows and the question's title and buttons. Exit code 0; 1 for a
// storage without catalogue, a row not found or a picture that cannot be
// written; 2 for bad arguments.
bool isMapSearchScreen(const std::string& name);
int runMapSearchScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
