#pragma once

#include <memory>

#include "renderer/Featureset.h"

class sqlite_resultset;

namespace orvane {
class CoordTransformDouble;
}

// The cursor over the add-on feature selection: each row of the prepared
// statement (columns way, orvane_id, name, ele, ref, rule_group_id,
// housenumber, status, match_overlap_id, level) becomes a feature with
// `kind` -2 unless the row has a level, its names set as UTF-16 at once and
// its geometry in pixels. Rows whose blob is longer than 300000 bytes or
// cannot be decoded are skipped with a logged line. Renderer use only.
class sqlite_featureset : public orvane::Featureset {
 public:
  // `transform` (not owned, may be null) turns geometry into pixels.
  sqlite_featureset(std::shared_ptr<sqlite_resultset> rows,
                    const orvane::CoordTransformDouble* transform);
  ~sqlite_featureset() override;

  std::unique_ptr<orvane::feature> next() override;

 private:
  std::shared_ptr<sqlite_resultset> rows_;
  const orvane::CoordTransformDouble* transform_;
};
