#pragma once

#include <string>
#include <vector>

// The Hub map search commands of orvane-hub: findmap TEXT and nearmap LAT,LON.
namespace orvhubtool {

bool isMapSearchCommand(const std::vector<std::string>& words);

// findmap TEXT: the maps the Hub finds for a place name, by rank. nearmap
// LAT,LON: the maps around that position, nearest first, with "you are here"
// for the maps that hold it; with the Hub switched off nothing is sent. Exit
// code: 0 the Hub answered, 1 it did not (or nothing was sent), 2 a wrong
// position.
int runMapSearchCommand(const std::vector<std::string>& words);

}  // namespace orvhubtool
