#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "searchindex/objects/QXIndexable.h"

// The base of the program's search-index records: a ranking score. The
// records are read from index files made when a city package is built; the
// program reads them and never indexes them itself, so they answer no texts
// (the package builder wraps them with their texts and tags).
class ORVIndexable : public QXIndexable {
 public:
  // Values of parsed data: nothing for JSON null, the value otherwise (see
  // ORVGenericMapObject::cStr and cNumber).
  static std::optional<std::string> cStr(const nlohmann::json& value);
  static std::optional<std::int64_t> cNumber(const nlohmann::json& value);

  double customScore() const { return customScore_; }
  void setCustomScore(double score) { customScore_ = score; }

  std::optional<std::vector<std::string>> textToIndex() const override { return std::nullopt; }

 private:
  double customScore_ = 0;
};
