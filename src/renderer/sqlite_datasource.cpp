/*
 * Finds and opens a SQLite file named by parameters and runs the fixed queries of style and add-on
 * databases over its connection. The symbolizer and add-on feature selections are prepared once
 * and then executed repeatedly, so their prepare methods have to run before loadSymbolizer and
 * featuresAddOn give rows. The other queries are prepared anew at each call. An unusable file
 * makes construction throw, while a bad extent is only logged.
 */
#include "renderer/sqlite_datasource.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/base/Log.h"
#include "renderer/datasource_exception.h"
#include "renderer/fennix.h"
#include "renderer/sqlite_connection.h"
#include "renderer/sqlite_featureset.h"
#include "renderer/sqlite_resultset.h"

namespace {

// The split layer when a style has no metadata row.
constexpr int kDefaultSplitLayer = 16;

constexpr const char kSplitLayerQuery[] = "SELECT split_layer_id FROM metadata LIMIT 1;";
constexpr const char kBackgroundQuery[] =
    "SELECT background_color_r,background_color_g, background_color_b FROM metadata LIMIT 1;";
// The blanks inside these two texts are theirs as they have always been.
constexpr const char kRulesQuery[] =
    "SELECT         id,         max_zoom,         min_zoom,         layer_id,         else_filter  "
    "   FROM         rule     ORDER BY         id;";
// Result sets are read by column position, so moving a column here changes what its reader gets.
// The question mark takes the rule id, and sorting by the rowid of the link table gives the
// symbolizers in the order of their links.
constexpr const char kSymbolizerQuery[] =
    "SELECT         s.id,         s.type,         s.stroke_r,         s.stroke_g,         "
    "s.stroke_b,         s.stroke_opacity,         s.stroke_width,         s.stroke_linecap,       "
    "  s.stroke_linejoin,         s.stroke_dasharray,         s.filename,         s.allow_overlap, "
    "        s.fill_r,         s.fill_g,         s.fill_b,         s.fill_opacity,         "
    "s.text_name,         s.face_name,         s.font_size,         s.wrap_width,         "
    "s.spacing,         s.halo_radius,         s.dx,         s.dy,         s.min_distance,         "
    "s.placement,         s.vertical_alignment     FROM rule_has_symbolizer rs INNER JOIN "
    "symbolizer s ON rs.symbolizer_id = s.id AND rs.rule_id = ? ORDER BY rs.rowid ASC;";
// Sorting keeps the rows of one group together; within a group the query sets no order.
constexpr const char kRuleGroupsQuery[] =
    "SELECT rule_group_id, rule_id from rule_group order by rule_group_id";

// The add-on feature selection: the rows of the base tiles in the drawn
// columns or in the drawn rows, ordered by fid.
const std::string kAddOnSelection =
    std::string(
        "select r.way, r.orvane_id, r.name, null as ele, null as ref, r.rule_group_id, "
        "null as housenumber ") +
    ", status, match_overlap_id, level " + " from renderer r " +
    "where (r.index_tile_x>=? and r.index_tile_x<=?) or (r.index_tile_y>=? and "
    "r.index_tile_y<=?) " +
    " order by r.fid";

// One piece of the extent as a whole number, or nothing when it is not a
// finite number within the range of int.
std::optional<int> extentValue(std::string_view piece) {
  // from_chars ignores the locale and takes no leading blank or plus sign, so "7.9" is read but "
  // 7" is refused.
  double value = 0;
  auto [next, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // The whole piece has to be used up: "12x" stops at the x and is refused. The finite check is
  // needed because from_chars also accepts "inf" and "nan".
  if (error != std::errc() || next != piece.data() + piece.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  const double truncated = std::trunc(value);
  // Casting a double outside the range of int is undefined, so the range is checked before the
  // cast. It is checked after truncation, so 2147483647.9 still passes as 2147483647, and -7.9
  // becomes -7.
  if (truncated < std::numeric_limits<int>::min() || truncated > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(truncated);
}

}  // namespace

sqlite_datasource::sqlite_datasource(const orvane::parameters& params)
    : orvane::datasource(params) {
  std::optional<std::string> file = params.get("file");
  if (!file) {
    base::logError("renderer") << "Excpetion: missing <file> parameter in sqilte_datasource()";
    throw orvane::datasource_exception("missing <file> parameter");
  }
  std::optional<std::string> baseDir = params.get("base");
  // Base "maps" and file "a.db" give "maps/a.db".
  datasetName_ = baseDir ? *baseDir + "/" + *file : *file;
  // Checked before opening, so that a missing file is reported with its path and not with SQLite's
  // general message.
  if (!fennix::file_exists(datasetName_)) {
    base::logError("renderer") << "exception: !fennix::file_exists(" << datasetName_ << ")";
    throw orvane::datasource_exception(datasetName_ + " does not exist");
  }
  connection_ = std::make_unique<sqlite_connection>(datasetName_);
  if (std::optional<std::string> extent = params.get("extent")) readExtent(*extent);
}

// Defined here because deleting the connection needs its complete type, which the header only
// declares.
sqlite_datasource::~sqlite_datasource() = default;

// Takes the first four non-empty pieces and ignores further ones: "10,20,,30.9,40,50" gives 10,
// 20, 30, 40.
void sqlite_datasource::readExtent(const std::string& text) {
  std::vector<std::string_view> pieces;
  std::string_view rest(text);
  // Pieces are separated by ","; empty pieces are skipped.
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    if (!piece.empty()) pieces.push_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (pieces.size() < 4) {
    base::logError("renderer") << "extent '" << text << "' has fewer than four values";
    return;
  }
  // The values are collected first, so a bad piece leaves the extent and its flag untouched.
  int values[4];
  for (int i = 0; i < 4; ++i) {
    std::optional<int> value = extentValue(pieces[i]);
    if (!value) {
      base::logError("renderer") << "bad extent value '" << pieces[i]
                                 << "': not a number within range";
      return;
    }
    values[i] = *value;
  }
  extent_.init(values[0], values[1], values[2], values[3]);
  hasExtent_ = true;
}

int sqlite_datasource::getSplitLayerID() const {
  auto rows = connection_->execute_query(kSplitLayerQuery);
  // The default also applies when the query cannot be prepared, for example without a metadata
  // table. A row whose value is NULL gives 0, not the default.
  return rows->step_next() ? rows->column_integer(0) : kDefaultSplitLayer;
}

std::optional<orvane::color> sqlite_datasource::backgroundColor() const {
  auto rows = connection_->execute_query(kBackgroundQuery);
  if (!rows->step_next()) return std::nullopt;
  return orvane::color{static_cast<float>(rows->column_double(0)),
                       static_cast<float>(rows->column_double(1)),
                       static_cast<float>(rows->column_double(2)), 1.0f};
}

std::shared_ptr<sqlite_resultset> sqlite_datasource::loadRules() const {
  return connection_->execute_query(kRulesQuery);
}

// Returns no result: after a failure, which is logged, loadSymbolizer simply has no rows.
void sqlite_datasource::prepareSymbSelection() {
  connection_->prepare_symb_query(kSymbolizerQuery);
}

// All calls share one statement, so a call ends the result set of the call before. Read one rule's
// rows to the end before asking for the next rule.
std::shared_ptr<sqlite_resultset> sqlite_datasource::loadSymbolizer(int ruleId) {
  return connection_->execute_prepared_symb_query(ruleId);
}

std::shared_ptr<sqlite_resultset> sqlite_datasource::loadRuleGroups() const {
  return connection_->execute_query(kRuleGroupsQuery);
}

bool sqlite_datasource::prepareAddOnFeatureSelection() {
  if (connection_->prepare_map_query(kAddOnSelection)) return true;
  base::logError("renderer") << "Error sql prepare map does not work.";
  return false;
}

// Each call binds the one map statement again, so the cursor of the call before has no more rows.
// The selection is wider than the rectangle: with columns 4 to 6 and rows 10 to 12, a feature at
// column 5, row 99 is included, because its column alone is enough.
std::unique_ptr<sqlite_featureset> sqlite_datasource::featuresAddOn(
    int x0, int y0, int x1, int y1, const orvane::CoordTransformDouble* transform) {
  if (!connection_) return nullptr;
  return std::make_unique<sqlite_featureset>(
      connection_->execute_prepared_addon_map_query(x0, y0, x1, y1), transform);
}
