/*
 * Turns the text form of a tag test into clauses and evaluates them against an object's tags.
 * Parsing cuts the text at '&' into clauses and the value side at '|' into alternatives, working
 * on views and copying only what a clause keeps. Matching then needs every clause of a condition,
 * but just one condition of a rule.
 */
#include "citygen/OsmTagCondition.h"

#include <algorithm>

namespace citygen::osm {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Keeps empty parts: "a||b" gives "a", "", "b", and an empty text gives one empty part. The parser
// relies on this to reject stray separators and empty texts.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::optional<TagCondition> TagCondition::parse(std::string_view text, std::string& error) {
  TagCondition condition;
  for (std::string_view part : split(text, '&')) {
    part = trimmed(part);
    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos || equals == 0) {
      error = "\"" + std::string(text) + "\": a clause must be key=value, key!=value or key=*";
      return std::nullopt;
    }
    Clause clause;
    // Position 0 was ruled out above, so there is a character before '='. For "!=x" it is the '!',
    // which leaves an empty key that the check below rejects.
    clause.negated = part[equals - 1] == '!';
    clause.key = std::string(trimmed(part.substr(0, clause.negated ? equals - 1 : equals)));
    const std::string_view values = trimmed(part.substr(equals + 1));
    if (clause.key.empty() || values.empty()) {
      error = "\"" + std::string(text) + "\": a clause needs a key and a value";
      return std::nullopt;
    }
    // '*' leaves the value list empty, which matches() takes as any value.
    if (values != "*") {
      for (std::string_view value : split(values, '|')) {
        value = trimmed(value);
        if (value.empty()) {
          error = "\"" + std::string(text) + "\": an empty value";
          return std::nullopt;
        }
        clause.values.emplace_back(value);
      }
    }
    condition.clauses_.push_back(std::move(clause));
  }
  return condition;
}

bool TagCondition::matches(const Tags& tags) const {
  for (const Clause& clause : clauses_) {
    const std::string* value = tags.get(clause.key);
    const bool hit =
        value && (clause.values.empty() || std::find(clause.values.begin(), clause.values.end(),
                                                     *value) != clause.values.end());
    // An absent key counts as no hit, so it fails "key=v" but passes "key!=v".
    if (hit == clause.negated) return false;
  }
  return true;
}

bool TagRule::matches(const Tags& tags) const {
  return std::any_of(conditions_.begin(), conditions_.end(),
                     [&](const TagCondition& c) { return c.matches(tags); });
}

}  // namespace citygen::osm
