#pragma once

#include <string>

// The shell of the place-search benchmarks over the scratch directory
// `root`: the main run loop bound to this thread, the category names and
// category index of data/osm in its application package, the shell
// configured, and the place-index and Hub services installed. What went
// wrong, or empty.
std::string configureIndexScratchShell(const std::string& root);
