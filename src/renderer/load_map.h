#pragma once

#include <string>

#include "renderer/color.h"

class sqlite_datasource;

namespace orvane {

class Map;
class rule;

// Style loading. A style is an SQLite database (".rsdb", the global
// stylesheetPath) in a style directory (stylesheetDirectoryPath) with its
// icons in "icons/<n>x/". The renderer reads these tables (other columns
// and tables may exist):
//   metadata             split_layer_id, background_color_r, _g, _b (0..1);
//                        first row only, the table may be missing
//   rule                 id, max_zoom (the LOWEST zoom the rule applies at,
//                        NULL: 0), min_zoom (the HIGHEST, NULL: any),
//                        layer_id, else_filter
//   rule_has_symbolizer  rule_id, symbolizer_id; a rule's order is the rowid
//   symbolizer           id, type (1 line, 2 point, 3 line pattern, 4
//                        polygon pattern, 5 polygon, 6 shield, 7 text, 8
//                        wiki) and the drawing columns
// and the add-on database's table rule_group (rule_group_id, rule_id).
// Renderer use only (one state per thread, see renderer_globals.h).

// What a style without a metadata row uses.
inline constexpr int default_split_layer = 16;
inline constexpr color default_style_background{0.709804f, 0.815686f, 0.815686f, 1.0f};
// The spatial reference the map frame is given.
inline constexpr const char style_srs[] = "+proj=merc +datum=WGS84 +k=1.0 +units=m +over +no_defs";

// Loads the style into the map frame (background, spatial reference) and the
// globals and caches: splitLayer, every rule into rulesMapCache (an id
// already there keeps its rule), then buildup_ruleGroupCache. The caches are
// not emptied first; the entry functions do that when the map changes. The
// bool is not used. Throws datasource_exception when the style database
// cannot be opened, style_error as buildup_ruleGroupCache does.
void load_map(Map& map, bool = false);

// The style's data source (made on first use from stylesheetPath) with its
// symbolizer statement prepared. Throws datasource_exception when it cannot
// be made.
sqlite_datasource& initOsmDSInstance();

// Fills the rule-group cache: the binary map's rule groups list the cached
// rules themselves; the add-on database's groups list copies of them (rule
// ids the cache lacks are logged and skipped); then every group is sorted by
// RuleLayerSort. Throws style_error, after sorting, when the add-on database
// exists but its feature selection cannot be prepared.
void buildup_ruleGroupCache();

// Appends the rule's symbolizers from the style database to its list (the
// caller marks the rule loaded). Rows of an unknown type, icons that cannot
// be read or have a side of 0, and labels without text_name or face_name add
// nothing.
void load_symbolizer(rule* r);

// The order of rules in a group: descending layer_id, then descending id.
bool RuleLayerSort(const rule* a, const rule* b);

// The path of an icon of the style: the style directory, "/icons/", a
// density n in decimal, "x/" and the file name, for the first n from the
// content scale (rounded, at least 1) down to 1 whose file exists. Sets the
// image scale to content scale / n; when no density has the file, returns
// the density-1 path and sets it to the content scale. A file name that
// would lead out of its icon directory is refused: logged, "" returned.
std::string ensure_relative_to_xmlStr(const std::string& fileName, double* imageScale);

}  // namespace orvane
