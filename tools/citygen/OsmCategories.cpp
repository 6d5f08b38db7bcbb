/*
 * Turns the category JSON of an imported city into lookup tables and writes the list-mode names
 * and flags into the category database. parse() first has parseCategoryTree() build the tree, then
 * walks the same document again beside it to gather flags, lineages, tag matchers and name words
 * under the ids the tree holds. An error ends the walk and discards the partly filled result. The
 * lookups only read these tables, and writeDatabase() joins the flags to the tree's nodes by id.
 */
#include "citygen/OsmCategories.h"

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "citygen/CategoryDatabaseWriter.h"
#include "citygen/JsonReading.h"
#include "citygen/SqliteFile.h"
#include "platform/base/Database.h"
#include "platform/base/Json.h"

namespace citygen {

namespace {

// A missing member and one of the wrong type both give false, but only the wrong type sets
// `error`. An error already there is kept, so of two bad flags in one node the first is reported.
bool flag(const nlohmann::json& node, const char* key, const std::string& where,
          std::string& error) {
  const auto* value = json::member(node, key);
  if (!value) return false;
  if (!value->is_boolean()) {
    if (error.empty()) error = where + ": \"" + key + "\" must be true or false";
    return false;
  }
  return value->get<bool>();
}

std::string pluralOf(const nlohmann::json& node, const std::string& name, const std::string& where,
                     std::string& error) {
  if (!json::member(node, "plural")) return name;
  return json::text(node, "plural", where, error).value_or(name);
}

}  // namespace

std::optional<OsmCategories> OsmCategories::parse(const std::string& jsonText, Status& status) {
  auto tree = parseCategoryTree(jsonText, status);
  if (!tree) return std::nullopt;
  // The tree parsed, so the document and its lists are well formed.
  const nlohmann::json document = *base::parseJson(jsonText);
  const nlohmann::json& categories = document["categories"];
  OsmCategories result;
  std::string error;
  for (std::size_t i = 0; i < categories.size() && error.empty(); ++i) {
    const nlohmann::json& c = categories[i];
    // Nodes are paired by position: element i of the JSON must be entry i of the tree, and
    // likewise for subcategories and types below. If the tree parser skipped or reordered nodes,
    // flags and conditions would land on the wrong ids.
    const Category& category = tree->categories[i];
    const std::string where = "categories[" + std::to_string(i) + "]";
    result.flags_[category.id] = {pluralOf(c, category.name, where, error),
                                  flag(c, "ownCategory", where, error),
                                  flag(c, "hidden", where, error)};
    const nlohmann::json& subs = c["subcategories"];
    for (std::size_t j = 0; j < subs.size() && error.empty(); ++j) {
      const nlohmann::json& s = subs[j];
      const Subcategory& sub = category.subcategories[j];
      const std::string subWhere = where + ".subcategories[" + std::to_string(j) + "]";
      result.flags_[sub.id] = {pluralOf(s, sub.name, subWhere, error),
                               flag(s, "ownCategory", subWhere, error),
                               flag(s, "hidden", subWhere, error)};
      // "types" may be absent; the null pointer then ends the loop before its first pass.
      const nlohmann::json* types = json::member(s, "types");
      for (std::size_t k = 0; types && k < types->size() && error.empty(); ++k) {
        const nlohmann::json& t = (*types)[k];
        const ObjectType& type = sub.types[k];
        const std::string typeWhere = subWhere + ".types[" + std::to_string(k) + "]";
        result.flags_[type.id] = {pluralOf(t, type.name, typeWhere, error),
                                  flag(t, "ownCategory", typeWhere, error),
                                  flag(t, "hidden", typeWhere, error)};
        result.lineages_[type.id] = {type.id, sub.id, category.id};
        std::vector<osm::TagCondition> conditions;
        if (const auto* osm = json::member(t, "osm")) {
          if (!osm->is_array()) {
            error = typeWhere + ": \"osm\" must be a list of conditions";
            // Leaves only the loop over types; the two outer loops stop because their conditions
            // also test `error`.
            break;
          }
          for (const auto& text : *osm) {
            if (!text.is_string()) {
              error = typeWhere + ": \"osm\" must be a list of conditions";
              break;
            }
            std::string conditionError;
            auto condition = osm::TagCondition::parse(text.get<std::string>(), conditionError);
            if (!condition) {
              error = typeWhere + ": " + conditionError;
              break;
            }
            conditions.push_back(std::move(*condition));
          }
        }
        // A type with no "osm" or an empty list gets no matcher, so objectTypeFor() cannot return
        // it, though lineage() still knows it.
        if (!conditions.empty()) {
          result.matchers_.push_back({type.id, osm::TagRule(std::move(conditions))});
        }
        if (const auto* words = json::member(t, "nameWords")) {
          // Empty words are refused because the city builder reads the first character of each
          // square word to look for "-". An empty list passes and adds no entry, so nameWords()
          // returns its shared empty list.
          const bool texts =
              words->is_array() && std::all_of(words->begin(), words->end(), [](const auto& w) {
                return w.is_string() && !w.template get<std::string>().empty();
              });
          if (!texts) {
            error = typeWhere + ": \"nameWords\" must be a list of words";
            break;
          }
          for (const auto& word : *words) {
            result.nameWords_[type.id].push_back(word.get<std::string>());
          }
        }
      }
    }
  }
  if (!error.empty()) {
    status = Status::failure(error);
    return std::nullopt;
  }
  // Moved only after the walk, which reads the tree through references.
  result.tree_ = std::move(*tree);
  status = Status();
  return result;
}

std::optional<OsmCategories> OsmCategories::load(const std::string& path, Status& status) {
  return json::loadFile(path, status, OsmCategories::parse);
}

// Scans in file order, so the order of types decides ties: if a type with "tourism=museum"
// precedes one with "historic=castle", an object with both tags gets the museum type.
std::optional<std::int32_t> OsmCategories::objectTypeFor(const osm::Tags& tags) const {
  if (tags.empty()) return std::nullopt;
  for (const Matcher& m : matchers_) {
    if (m.rule.matches(tags)) return m.type;
  }
  return std::nullopt;
}

std::optional<OsmCategories::Lineage> OsmCategories::lineage(std::int32_t type) const {
  const auto it = lineages_.find(type);
  if (it == lineages_.end()) return std::nullopt;
  return it->second;
}

const std::vector<std::string>& OsmCategories::nameWords(std::int32_t type) const {
  // Static, so that the reference returned for a type without words stays valid after the call.
  static const std::vector<std::string> kNone;
  const auto it = nameWords_.find(type);
  return it == nameWords_.end() ? kNone : it->second;
}

Status OsmCategories::writeDatabase(const std::string& path) const {
  return writeSqliteFile(path, [&](base::Database& db) {
    // The rows must exist first: the statements below only update them.
    Status status = CategoryDatabaseWriter::writeTable(db, tree_);
    if (!status.ok()) return status;
    const auto flagsOf = [&](std::int32_t id) {
      const auto it = flags_.find(id);
      return it == flags_.end() ? Flags{} : it->second;
    };
    bool ok = true;
    for (const Category& c : tree_.categories) {
      const Flags f1 = flagsOf(c.id);
      for (const Subcategory& s : c.subcategories) {
        const Flags f2 = flagsOf(s.id);
        // This covers all rows of the subcategory and resets the two type-level flags to 0, so it
        // must run before the updates per type, which would otherwise lose their values. Two
        // subcategories of three types each take 2 + 6 = 8 updates. After a failure `ok` skips the
        // remaining updates, so the message read at the end is still that of the failed one.
        ok =
            ok && db.update(
                      "UPDATE orv_obj_type SET cat1_plural = ?, cat1_do_not_show_in_list = ?, "
                      "cat2_plural = ?, cat2_force_own_category = ?, cat2_do_not_show_in_list = ?, "
                      "force_own_category = 0, do_not_show_in_list = 0 "
                      "WHERE cat1_id = ? AND cat2_id = ?",
                      {f1.plural, f1.hidden, f2.plural, f2.ownCategory, f2.hidden, c.id, s.id});
        for (const ObjectType& t : s.types) {
          const Flags f3 = flagsOf(t.id);
          ok = ok && db.update(
                         "UPDATE orv_obj_type SET cat3_plural = ?, force_own_category = ?, "
                         "do_not_show_in_list = ? WHERE obj_type_id = ?",
                         {f3.plural, f3.ownCategory, f3.hidden, t.id});
        }
      }
    }
    return ok ? Status() : Status::failure(path + ": " + db.lastErrorMessage());
  });
}

}  // namespace citygen
