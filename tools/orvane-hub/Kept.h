#pragma once

#include <string>
#include <vector>

namespace orvhubtool {

// "kept".
bool isKeptCommand(const std::vector<std::string>& words);
// Lists the Hub databases that forced log-outs kept aside in the storage
// directory, oldest first: each with the Hub user it belongs to and its
// unsent rows per table and in total. 0 done (also for none).
int runKeptCommand();

}  // namespace orvhubtool
