#pragma once

#include <memory>
#include <optional>
#include <string>

#include "renderer/color.h"
#include "renderer/datasource.h"
#include "renderer/envelope.h"
#include "renderer/parameters.h"

class sqlite_connection;
class sqlite_featureset;
class sqlite_resultset;

namespace orvane {
class CoordTransformDouble;
}

// A data source over one SQLite file (the style database or the add-on
// database), opened read-only. Not thread-safe (renderer use only).
class sqlite_datasource : public orvane::datasource {
 public:
  static constexpr const char* name_ = "sqlite";

  // Parameters: "file" (required), "base" (a directory joined before the
  // file with "/") and "extent" ("minx,miny,maxx,maxy"). Throws
  // orvane::datasource_exception when "file" is missing ("missing <file>
  // parameter"), when the path does not exist ("<path> does not exist") or
  // when the database does not open. An extent that does not read as four
  // numbers is logged and left out.
  explicit sqlite_datasource(const orvane::parameters& params);
  ~sqlite_datasource() override;

  orvane::Envelope<int> envelope() const override { return extent_; }
  bool has_extent() const { return hasExtent_; }
  // The path of the database file.
  const std::string& file() const { return datasetName_; }
  // The open connection; never null for a constructed data source.
  sqlite_connection* connection() const { return connection_.get(); }

  // Queries of a style database. A query that cannot be prepared is logged
  // and has no rows.
  //
  // split_layer_id of the first metadata row; 16 when there is none.
  int getSplitLayerID() const;
  // The background of the first metadata row (alpha 1), or nothing.
  std::optional<orvane::color> backgroundColor() const;
  // The rules: id, max_zoom, min_zoom, layer_id, else_filter, by id.
  std::shared_ptr<sqlite_resultset> loadRules() const;
  // Prepares the connection's symbolizer statement.
  void prepareSymbSelection();
  // The 27 symbolizer columns of a rule's symbolizers, in the rule's order,
  // over the prepared symbolizer statement (no rows when it is not prepared).
  std::shared_ptr<sqlite_resultset> loadSymbolizer(int ruleId);

  // Queries of an add-on database.
  //
  // rule_group_id, rule_id of table rule_group, by group.
  std::shared_ptr<sqlite_resultset> loadRuleGroups() const;
  // Prepares the connection's map statement with the add-on feature
  // selection; false, with "Error sql prepare map does not work." logged,
  // when it cannot be prepared.
  bool prepareAddOnFeatureSelection();
  // The add-on features whose base tile lies in columns x0..x1 or in rows
  // y0..y1, ordered by fid, with their geometry turned through `transform`
  // (not owned). The cursor must not outlive this data source.
  std::unique_ptr<sqlite_featureset> featuresAddOn(int x0, int y0, int x1, int y1,
                                                   const orvane::CoordTransformDouble* transform);

 private:
  void readExtent(const std::string& text);

  orvane::Envelope<int> extent_;
  bool hasExtent_ = false;
  std::string datasetName_;
  std::unique_ptr<sqlite_connection> connection_;
};
