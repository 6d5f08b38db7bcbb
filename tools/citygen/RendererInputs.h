#pragma once

#include <optional>
#include <string>

#include "citygen/AddonFeatureWriter.h"
#include "citygen/OrvbinWriter.h"
#include "citygen/Status.h"
#include "citygen/StyleDatabaseWriter.h"

// The readable inputs of the renderer's files, as JSON. Coordinates are
// spherical-mercator metres [x, y] (x east, y north); a run is a list of
// them. Unknown keys are ignored.
//
// Binary map:
//   {"version": 32, "coordinateUnit": 0.01, "minZoom": 10, "maxZoom": 18,
//    "tiles": {"firstColumn": c, "firstRow": r, "lastColumn": c, "lastRow": r},  optional
//    "margin": 0,                                                              optional
//    "ruleGroups": [{"id": 1, "rules": [10, 11]}],
//    "features": [{"fid": 7, "ruleGroup": 1, "kind": 3, "minZoom": 13,        minZoom optional
//                  "everySubTile": false,                                      optional
//                  "name": "...", "names": {"en": "...", "de", "fr", "es", "it"},
//                  "ref": "...", "houseNumber": "...",                         all optional
//                  one of "point": [x, y], "line": run, "lines": [run, ...],
//                         "polygon": [ring, ...]}]}
// Style:
//   {"metadata": {"splitLayer": 16, "background": [r, g, b]},  optional (no table without)
//    "rules": [{"id": 1, "fromZoom": 12, "toZoom": 18,         zooms optional (NULL)
//               "layer": 10, "elseFilter": false, "symbolizers": [ids]}],
//    "symbolizers": [{"id": 1, "type": "line" | "point" | "linePattern" |
//                     "polygonPattern" | "polygon" | "shield" | "text" | "wiki" | number,
//                     optional: "stroke": [r, g, b], "strokeOpacity", "strokeWidth",
//                     "linecap", "linejoin", "dasharray", "file", "allowOverlap",
//                     "fill": [r, g, b], "fillOpacity", "textName", "faceName",
//                     "fontSize", "wrapWidth", "spacing", "haloRadius", "dx", "dy",
//                     "minDistance", "placement", "verticalAlignment"}],
//    "icons": [{"file": "cafe.png", "size": [w, h], "shape": "circle" | "square" | "hatch",
//               "color": [r, g, b, a] (0..255), "densities": [1, 2, 3]}]}
// Add-on:
//   {"ruleGroups": [[group, rule], ...],
//    "features": [{"orvaneId": 1, "name": "...", "ruleGroup": 1, "status": 0,
//                  "matchOverlapId": 7, "level": 3, "indexTile": [c, r], "fid": 1,  all optional
//                  but orvaneId one of "point": [x, y], "line": run, "polygon": [ring, ...],
//                         "multipoint": run, "multiline": [run, ...],
//                         "multipolygon": [[ring, ...], ...]}]}
namespace citygen {

std::optional<BinaryMapInput> parseBinaryMapInput(const std::string& jsonText, Status& status);
std::optional<StyleDescription> parseStyleDescription(const std::string& jsonText, Status& status);
std::optional<AddonContents> parseAddonContents(const std::string& jsonText, Status& status);

// The same, read from a file.
std::optional<BinaryMapInput> loadBinaryMapInput(const std::string& path, Status& status);
std::optional<StyleDescription> loadStyleDescription(const std::string& path, Status& status);
std::optional<AddonContents> loadAddonContents(const std::string& path, Status& status);

}  // namespace citygen
