#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "citygen/OsmExtract.h"

namespace citygen::osm {

// A test of an object's tags, as the readable inputs write it: clauses joined
// by '&', all of which must hold. A clause is "key=value", "key=v1|v2" (any
// of the values), "key=*" (the key is present), "key!=value" or "key!=v1|v2"
// (the key is absent or has none of the values) or "key!=*" (absent).
class TagCondition {
 public:
  // Nothing, with `error` saying why, for a malformed text.
  static std::optional<TagCondition> parse(std::string_view text, std::string& error);

  bool matches(const Tags& tags) const;

 private:
  struct Clause {
    std::string key;
    std::vector<std::string> values;  // empty: any value
    bool negated = false;
  };
  std::vector<Clause> clauses_;
};

// Several conditions, of which one must hold; none never matches.
class TagRule {
 public:
  TagRule() = default;
  explicit TagRule(std::vector<TagCondition> conditions) : conditions_(std::move(conditions)) {}

  bool matches(const Tags& tags) const;
  bool empty() const { return conditions_.empty(); }

 private:
  std::vector<TagCondition> conditions_;
};

}  // namespace citygen::osm
