#pragma once

#include <string>
#include <vector>

// The legacy-import command of orvane-hub: the one-time import of the saved
// places of older versions, as the sync thread runs it at its first check.
namespace orvhubtool {

bool isLegacyImportCommand(const std::vector<std::string>& words);
// Imports the legacy database of the configured storage's documents
// directory into the Hub store, with the installed maps open and the caches
// of user content loaded as the program has them, then prints the legacy
// file before and after, the saved places with their flags, the lists with
// their places and whether the Hub database changed. 0 done, 1 the maps
// could not be opened.
int runLegacyImportCommand();

}  // namespace orvhubtool
