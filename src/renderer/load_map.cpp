/*
 * Turns the style database into the rules and symbolizers that tiles are drawn with. load_map()
 * sets the map's background and spatial reference, fills the shared rule cache and then has
 * buildup_ruleGroupCache() collect add-on rules into groups and sort the groups. Symbolizers are
 * not read at that point: load_symbolizer() fetches them for one rule at a time and hands each row
 * to appendSymbolizer(). Stroke widths, font sizes, displacements and icon sides are multiplied by
 * the content scale here, so the symbolizers already hold scaled values.
 */
#include "renderer/load_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "renderer/DSSingelton.h"
#include "renderer/Map.h"
#include "renderer/OrvImage.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/renderer_caches.h"
#include "renderer/renderer_globals.h"
#include "renderer/rule.h"
#include "renderer/sqlite_connection.h"
#include "renderer/sqlite_datasource.h"
#include "renderer/sqlite_resultset.h"
#include "renderer/stroke.h"
#include "renderer/style_error.h"
#include "renderer/symb_Obj.h"

namespace orvane {
namespace {

// Columns of the symbolizer query.
enum symbolizer_column : int {
  // These values are the column positions handed to the result set, so their order must follow the
  // select list of the symbolizer query. A column inserted in the middle shifts every one after
  // it.
  COL_ID = 0,
  COL_TYPE,
  COL_STROKE_R,
  COL_STROKE_G,
  COL_STROKE_B,
  COL_STROKE_OPACITY,
  COL_STROKE_WIDTH,
  COL_STROKE_LINECAP,
  COL_STROKE_LINEJOIN,
  COL_STROKE_DASHARRAY,
  COL_FILENAME,
  COL_ALLOW_OVERLAP,
  COL_FILL_R,
  COL_FILL_G,
  COL_FILL_B,
  COL_FILL_OPACITY,
  COL_TEXT_NAME,
  COL_FACE_NAME,
  COL_FONT_SIZE,
  COL_WRAP_WIDTH,
  COL_SPACING,
  COL_HALO_RADIUS,
  COL_DX,
  COL_DY,
  COL_MIN_DISTANCE,
  COL_PLACEMENT,
  COL_VERTICAL_ALIGNMENT
};

constexpr const char kNoStyleSource[] = "ds for OSM DOES NOT exists ";

// A size in points times the content scale, truncated toward zero, as an
// unsigned pixel count (negative values give 0).
std::uint32_t scaledUnsigned(double points) {
  // For example, 7.3 points at scale 1.5 make 10.95, which becomes 10.
  const double v = std::trunc(points * mapContentScaleFactor);
  // The negated comparison also catches NaN. Converting a NaN, or a value outside the target's
  // range, to an integer is undefined behaviour, which is why both ends are handled before the
  // cast.
  if (!(v > 0)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(v);
}

// A displacement in points times the content scale, truncated toward zero.
int scaledInteger(double points) {
  const double v = std::trunc(points * mapContentScaleFactor);
  // NaN is the only value that differs from itself. The clamp below would let it through to the
  // cast.
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

// Drops the fraction of a scaled icon side: 37.5 gives 37. Anything below 1, and NaN, gives 0,
// which makes resolveIcon() refuse the icon.
std::uint32_t truncatedSide(double pixels) {
  if (!(pixels >= 1)) return 0;
  if (pixels >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(pixels);
}

// NULL and empty texts both give a zero character, which lands in the default case of lineCap()
// and lineJoin().
char firstLetter(const std::optional<std::string>& text) {
  return text && !text->empty() ? (*text)[0] : '\0';
}

line_cap_enum lineCap(const std::optional<std::string>& text) {
  switch (firstLetter(text)) {
    case 's':
      return SQUARE_CAP;
    case 'r':
      return ROUND_CAP;
    default:
      return BUTT_CAP;
  }
}

line_join_enum lineJoin(const std::optional<std::string>& text) {
  switch (firstLetter(text)) {
    case 'r':
      return ROUND_JOIN;
    case 'b':
      return BEVEL_JOIN;
    default:
      return MITER_JOIN;
  }
}

// The test for a missing text has to come first, because the comparisons dereference the optional.
label_placement_enum labelPlacement(const std::optional<std::string>& text) {
  if (!text || *text == "interior") return POINT_PLACEMENT;
  if (*text == "line") return LINE_PLACEMENT;
  return INTERIOR_PLACEMENT;
}

float component(const sqlite_resultset& row, int column) {
  return static_cast<float>(row.column_double(column));
}

// An opacity of 0 (or NULL) means opaque.
float opacity(const sqlite_resultset& row, int column) {
  const float value = component(row, column);
  return value == 0.0f ? 1.0f : value;
}

// The icon of an image-bearing symbolizer: its resolved path and drawing
// size, or nothing when the file name is missing, the PNG size cannot be
// read or a side would be 0.
struct icon {
  std::string path;
  std::uint32_t width;
  std::uint32_t height;
};

// The image scale corrects for the density directory the file was found in. At content scale 3,
// with only a 2x file of 40 pixels, the factor is 3 / 2 = 1.5 and the icon is drawn 60 pixels
// wide.
std::optional<icon> resolveIcon(const sqlite_resultset& row) {
  const std::optional<std::string> name = row.column_text(COL_FILENAME);
  if (!name || name->empty()) return std::nullopt;
  double imageScale = 1.0;
  std::string path = ensure_relative_to_xmlStr(*name, &imageScale);
  // An empty path means that the file name led out of the icon directory.
  if (path.empty()) return std::nullopt;
  int width = 0;
  int height = 0;
  if (!get_png_dimensions(path.c_str(), width, height) || width <= 0 || height <= 0) {
    return std::nullopt;
  }
  const icon result{std::move(path), truncatedSide(width * imageScale),
                    truncatedSide(height * imageScale)};
  if (result.width == 0 || result.height == 0) return std::nullopt;
  return result;
}

// The two texts a label needs; nothing (logged) when either is NULL.
bool labelTexts(const sqlite_resultset& row, const rule& r, std::string& textName,
                std::string& faceName) {
  const auto name = row.column_text(COL_TEXT_NAME);
  const auto face = row.column_text(COL_FACE_NAME);
  if (!name || !face) {
    base::logError("renderer") << "symbolizer " << row.column_integer(COL_ID) << " of rule "
                               << r.id() << " has no text_name or face_name; skipped";
    return false;
  }
  textName = *name;
  faceName = *face;
  return true;
}

// Builds the symbolizer of one row and appends it to the rule.
void appendSymbolizer(rule& r, const sqlite_resultset& row) {
  const int id = row.column_integer(COL_ID);
  const int type = row.column_integer(COL_TYPE);
  switch (type) {
    case LINE_SYMBOLIZER: {
      // A width of 0 (or NULL) becomes exactly 1, without the content scale. Any other width is
      // scaled: 1.5 at scale 2 gives 3.
      const double width = row.column_double(COL_STROKE_WIDTH);
      stroke line(component(row, COL_STROKE_R), component(row, COL_STROKE_G),
                  component(row, COL_STROKE_B), opacity(row, COL_STROKE_OPACITY),
                  lineJoin(row.column_text(COL_STROKE_LINEJOIN)),
                  lineCap(row.column_text(COL_STROKE_LINECAP)),
                  width == 0 ? 1.0f : static_cast<float>(width * mapContentScaleFactor));
      if (const auto dashes = row.column_text(COL_STROKE_DASHARRAY)) {
        line.add_dashes(parse_dash_array(*dashes, mapContentScaleFactor));
      }
      r.append(std::make_shared<const symb_Obj>(std::move(line), id));
      return;
    }
    case POINT_SYMBOLIZER:
    case LINE_PATTERN_SYMBOLIZER:
    case POLYGON_PATTERN_SYMBOLIZER:
    case WIKI_SYMBOLIZER: {
      const std::optional<icon> image = resolveIcon(row);
      // Only this symbolizer is left out; load_symbolizer() goes on with the next row.
      if (!image) return;
      // The value starts as a point symbolizer and is replaced below for the three other types
      // that share this case.
      symb_Obj::symbolizer sym = point_symbolizer(image->path, image->width, image->height);
      if (type == LINE_PATTERN_SYMBOLIZER) {
        sym = line_pattern_symbolizer(image->path, image->width, image->height);
      } else if (type == POLYGON_PATTERN_SYMBOLIZER) {
        sym = polygon_pattern_symbolizer(image->path, image->width, image->height);
      } else if (type == WIKI_SYMBOLIZER) {
        sym = wiki_symbolizer(image->path, image->width, image->height);
      }
      r.append(std::make_shared<const symb_Obj>(std::move(sym), id));
      return;
    }
    case POLYGON_SYMBOLIZER: {
      const float alpha = opacity(row, COL_FILL_OPACITY);
      const color fill{component(row, COL_FILL_R), component(row, COL_FILL_G),
                       component(row, COL_FILL_B), alpha};
      r.append(std::make_shared<const symb_Obj>(polygon_symbolizer(fill, alpha), id));
      return;
    }
    case SHIELD_SYMBOLIZER: {
      std::string textName;
      std::string faceName;
      // The texts are checked before the icon, so a row without them is logged and dropped before
      // an image file is looked for.
      if (!labelTexts(row, r, textName, faceName)) return;
      const std::optional<icon> image = resolveIcon(row);
      if (!image) return;
      // The fill opacity column is not read for shields; their fill colour is opaque.
      const color fill{component(row, COL_FILL_R), component(row, COL_FILL_G),
                       component(row, COL_FILL_B), 1.0f};
      shield_symbolizer shield(textName, faceName, scaledUnsigned(row.column_double(COL_FONT_SIZE)),
                               fill, image->path, image->width, image->height);
      // Shields follow lines whatever the placement column holds.
      shield.set_label_placement(LINE_PLACEMENT);
      shield.set_halo_radius(scaledUnsigned(row.column_double(COL_HALO_RADIUS)));
      // Passed on as stored, without the content scale, as the text case below does too.
      shield.set_minimum_distance(row.column_double(COL_MIN_DISTANCE));
      shield.set_label_spacing(scaledUnsigned(row.column_double(COL_SPACING)));
      r.append(shield, SHIELD_SYMBOLIZER, id);
      return;
    }
    case TEXT_SYMBOLIZER: {
      std::string textName;
      std::string faceName;
      if (!labelTexts(row, r, textName, faceName)) return;
      const int dx = scaledInteger(row.column_double(COL_DX));
      const int dy = scaledInteger(row.column_double(COL_DY));
      // The sign is taken after scaling and truncation: a displacement of 0.4 at scale 2 becomes
      // 0.8, then 0, and the text is aligned to the middle. A dy of 3 gives BOTTOM and -3 gives
      // TOP.
      const vertical_alignment alignment = dy > 0 ? BOTTOM : (dy < 0 ? TOP : MIDDLE);
      text_symbolizer text(textName, faceName, scaledUnsigned(row.column_double(COL_FONT_SIZE)),
                           alignment, labelPlacement(row.column_text(COL_PLACEMENT)),
                           scaledUnsigned(row.column_double(COL_HALO_RADIUS)),
                           scaledUnsigned(row.column_double(COL_SPACING)),
                           component(row, COL_FILL_R), component(row, COL_FILL_G),
                           component(row, COL_FILL_B), dx, dy, row.column_double(COL_MIN_DISTANCE));
      r.append(std::make_shared<const symb_Obj>(std::move(text), id));
      return;
    }
    // Rows of an unknown type are skipped without a message, and the rule's other symbolizers
    // still load.
    default:
      return;
  }
}

}  // namespace

// Prepares the symbolizer statement that load_symbolizer() runs later. The returned data source
// belongs to the singleton, so callers must not keep the reference after the data sources are
// closed.
sqlite_datasource& initOsmDSInstance() {
  DSSingelton* holder = DSSingelton::OsmDSInstance();
  if (!holder) {
    base::logError("renderer") << kNoStyleSource;
    throw style_error(kNoStyleSource);
  }
  holder->ds().prepareSymbSelection();
  return holder->ds();
}

// Fills the caches in a fixed order: rules first, then groups. The second argument is unused. A
// missing or unreadable style ends in a style_error, and by then the global split layer and the
// map's background may already have been set.
void load_map(Map& map, bool) {
  sqlite_datasource& ds = initOsmDSInstance();
  splitLayer = ds.getSplitLayerID();
  map.set_background(ds.backgroundColor().value_or(default_style_background));
  map.set_srs(style_srs);

  auto& rules = rulesMapCache();
  auto rows = ds.loadRules();
  // A style whose rules cannot be read would draw tiles of bare background.
  if (!rows->is_valid()) throw style_error("the style " + stylesheetPath + " cannot be read");
  while (rows->step_next()) {
    const int id = rows->column_integer(0);
    // A NULL limit leaves that side open: no upper bound becomes the largest double, no lower
    // bound 0. Column 1 is the lower limit and column 2 the upper, while the rule's constructor
    // takes the upper one first.
    const double upper =
        rows->column_isnull(2) ? std::numeric_limits<double>::max() : rows->column_double(2);
    const double lower = rows->column_isnull(1) ? 0.0 : rows->column_double(1);
    // emplace() keeps an entry that already exists, so for a repeated id the first rule stays and
    // the later row has no effect.
    rules.emplace(id, std::make_shared<rule>(id, rows->column_integer(3), upper, lower,
                                             rows->column_integer(4) != 0));
  }
  // Must follow the loop above, since add-on groups find their rules by id in the cache it fills.
  buildup_ruleGroupCache();
}

void buildup_ruleGroupCache() {
  if (dbFeatureSet) dbFeatureSet->readRulesAndRuleGroup();

  auto& rules = rulesMapCache();
  auto& groups = ruleGroupCache();
  // The failure is remembered instead of thrown here, so that the groups already in the cache are
  // still sorted before the function ends with an error.
  bool addOnUnprepared = false;
  if (DSSingelton* addon = DSSingelton::AddOnDSInstance()) {
    if (!addon->ds().connection()->has_map_query()) {
      addOnUnprepared = true;
    } else {
      auto rows = addon->ds().loadRuleGroups();
      while (rows->step_next()) {
        const int groupId = rows->column_integer(0);
        const int ruleId = rows->column_integer(1);
        const auto it = rules.find(ruleId);
        if (it == rules.end()) {
          base::logError("renderer") << "rule in load_map::buildup_layer not found. " << ruleId;
          continue;
        }
        // The group gets its own copy of the rule object instead of sharing the one in the cache.
        groups[groupId].push_back(std::make_shared<rule>(*it->second));
      }
    }
  }
  // Sorts every group in the cache, not only those that the add-on rows touched. Rules that
  // compare equal keep the order in which they were added.
  for (auto& [id, list] : groups) {
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return RuleLayerSort(a.get(), b.get()); });
  }
  if (addOnUnprepared) throw style_error("Error sql prepare map does not work.");
}

// Orders by descending layer, then descending id: layer 5 id 2 comes before layer 3 id 9, which
// comes before layer 3 id 7. Equal rules give false both ways, as the standard sort requires.
bool RuleLayerSort(const rule* a, const rule* b) {
  if (a->layer_id() != b->layer_id()) return a->layer_id() > b->layer_id();
  return a->id() > b->id();
}

// Appends the symbolizers in the order the query returns them. Nothing here checks whether the
// rule was filled before, so the caller must see to it that each rule object is loaded once. The
// rule must not be null.
void load_symbolizer(rule* r) {
  DSSingelton* holder = DSSingelton::OsmDSInstance();
  if (!holder) {
    base::logError("renderer") << kNoStyleSource;
    throw style_error(kNoStyleSource);
  }
  sqlite_datasource& ds = holder->ds();
  // A holder made again after the data sources were closed has no
  // statement yet; without one the rule would silently stay empty.
  if (!ds.connection()->has_symb_query()) ds.prepareSymbSelection();
  auto rows = ds.loadSymbolizer(r->id());
  while (rows->step_next()) appendSymbolizer(*r, *rows);
}

// Picks the icon file whose density comes closest to the content scale from below or by rounding,
// and reports the factor that brings its pixels to drawing size. At scale 2.6 the search starts at
// 3x; if only 2x exists, the factor is 2.6 / 2 = 1.3.
std::string ensure_relative_to_xmlStr(const std::string& fileName, double* imageScale) {
  const double scale = mapContentScaleFactor;
  // Densities beyond any screen are not probed.
  const int densest = scale >= 1 ? static_cast<int>(std::round(std::min(scale, 16.0))) : 1;
  auto pathFor = [&](int density) {
    return stylesheetDirectoryPath + "/icons/" + std::to_string(density) + "x/" + fileName;
  };
  const std::string first = pathFor(1);
  // Checked before any file is probed. On refusal the image scale keeps the caller's value and the
  // empty result tells resolveIcon() to give up.
  if (!base::files::isInside(first, stylesheetDirectoryPath + "/icons/1x")) {
    base::logError("renderer") << "icon file name '" << fileName
                               << "' leads out of the style's icon directory; refused";
    return "";
  }
  // Going downwards makes the densest existing file win, so an icon is enlarged only when no
  // denser one within the limit is present.
  for (int density = densest; density >= 1; --density) {
    std::string path = pathFor(density);
    if (base::files::exists(path)) {
      if (imageScale) *imageScale = scale / density;
      return path;
    }
  }
  // With no file found, the 1x path is still returned, with the factor that belongs to density 1.
  // The caller learns of the missing file when it tries to read it.
  if (imageScale) *imageScale = scale;
  return first;
}

}  // namespace orvane
