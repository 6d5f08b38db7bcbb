#pragma once

#include <string>
#include <vector>

// The place-cache commands of orvane-hub: the caches of user content as the
// program loads them at start, and the pull of the Hub places of the
// installed maps.
namespace orvhubtool {

// Whether the words form one of these commands (cache, pull-places).
bool isPlaceCacheCommand(const std::vector<std::string>& words);

// Runs the command on the configured shell's Hub store and installed maps.
// cache: every cached place with its pinned and bookmarked flags, note and
// colour, the lists with their counts, and the notes count. pull-places: the
// request body, the Hub's answer and every place-cache row the reply wrote.
// Exit code: 0 done, 1 the maps could not be opened or the pull failed.
int runPlaceCacheCommand(const std::vector<std::string>& words);

}  // namespace orvhubtool
