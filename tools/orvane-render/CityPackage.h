#pragma once

#include <optional>
#include <string>

// Writing a whole city package from its readable inputs, for the image tests
// and the benchmark of the renderer.
namespace orvrender {

// Where a written package's files are.
struct CityPackage {
  std::string mapPath;         // the map database; binary map and add-on beside it
  std::string styleDirectory;  // the style-sheet directory
};

// Writes the city described in `dataDirectory` ("city.json" with the
// renderer's inputs "map.json", "style.json" and, when present,
// "addon.json") into `mapsDirectory`, as citygen's package, binarymap,
// style and addon commands do. Nothing, with `error` set, when an input is
// missing or wrong or a file cannot be written.
std::optional<CityPackage> writeCityPackage(const std::string& dataDirectory,
                                            const std::string& mapsDirectory, std::string& error);

}  // namespace orvrender
