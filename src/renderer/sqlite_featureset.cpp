/*
 * Turns the rows of the add-on selection into features, one for each call of next(), until a null
 * pointer marks the end. The ids and the geometry come first, and a row with unusable geometry is
 * passed over within the same call. The remaining columns are then applied according to the type
 * stored in the row.
 */
#include "renderer/sqlite_featureset.h"

#include <cstdint>
#include <string>

#include "platform/base/Log.h"
#include "renderer/feature.h"
#include "renderer/orvwbk.h"
#include "renderer/sqlite_resultset.h"

namespace {

// Geometry blobs above this size are skipped.
constexpr std::size_t kMaxBlobSize = 300000;

// Positions in the select list of the add-on query in sqlite_datasource.cpp; the two have to
// change together. Position 3, ele, is not read.
enum column : int {
  WAY = 0,
  ORVANE_ID = 1,
  NAME = 2,
  REF = 4,
  RULE_GROUP_ID = 5,
  HOUSENUMBER = 6,
  STATUS = 7,
  MATCH_OVERLAP_ID = 8,
  LEVEL = 9
};

}  // namespace

sqlite_featureset::sqlite_featureset(std::shared_ptr<sqlite_resultset> rows,
                                     const orvane::CoordTransformDouble* transform)
    : rows_(std::move(rows)), transform_(transform) {}

sqlite_featureset::~sqlite_featureset() = default;

std::unique_ptr<orvane::feature> sqlite_featureset::next() {
  while (rows_ && rows_->step_next()) {
    const std::int64_t id = rows_->column_integer64(ORVANE_ID);
    // Keeps the low 32 bits, so 4294967297 becomes 1; the log lines below print the full id.
    const auto fid = static_cast<std::uint32_t>(id);
    const auto ruleGroupId = static_cast<std::uint32_t>(rows_->column_integer(RULE_GROUP_ID));
    const std::string_view blob = rows_->column_blob(WAY);
    if (blob.size() > kMaxBlobSize) {
      base::logError("renderer") << "add-on feature " << id << ": geometry of " << blob.size()
                                 << " bytes is too large; skipped";
      continue;
    }
    auto f = std::make_unique<orvane::feature>(fid, ruleGroupId, -2);
    // The blob's bytes are valid only until the next step, so they are decoded before the loop can
    // move on.
    const auto decoded = orvane::orvwbk::from_wkb(
        *f, reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size(), transform_);
    if (decoded == orvane::orvwbk::DAMAGED) {
      base::logError("renderer") << "####++++###fID: " << id;
      continue;
    }
    const int columns = rows_->column_count();
    // A NULL column matches neither type, so its setter is not called. The add-on query selects
    // constant nulls for ref and housenumber, which leaves those two unset.
    for (int i = NAME; i < columns; ++i) {
      const int type = rows_->column_type(i);
      if (type == sqlite_resultset::TEXT) {
        const std::string text = rows_->column_text(i).value_or("");
        if (i == NAME) f->setUniName(text.c_str());
        if (i == REF) f->setUniRef(text.c_str());
        if (i == HOUSENUMBER) f->setUniHouseNumber(text.c_str());
      } else if (type == sqlite_resultset::INTEGER) {
        if (i == STATUS) f->setStatus(rows_->column_integer(i));
        if (i == MATCH_OVERLAP_ID) {
          f->setMatchOverlapId(static_cast<std::uint32_t>(rows_->column_integer64(i)));
        }
        if (i == LEVEL) f->setKind(rows_->column_integer(i));
      }
    }
    return f;
  }
  return nullptr;
}
