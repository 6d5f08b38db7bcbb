/*
 * Turns the JSON text of the category tree into a CategoryTree, or into a failure Status that
 * names the faulty place. parseCategoryTree walks categories, subcategories and object types in
 * nested loops, while the helpers read and check one node or one list at a time. They share one
 * `error` string that keeps its first message; once it is filled, the loops stop and the partly
 * built tree is dropped.
 */
#include "citygen/CategoryTree.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "citygen/CatalogueDescription.h"
#include "citygen/JsonReading.h"
#include "platform/base/Json.h"

namespace citygen {

namespace {

std::optional<std::int32_t> int32(const nlohmann::json& object, const char* key,
                                  const std::string& where, std::string& error) {
  const auto value = json::integer(object, key, where, error);
  if (!value) return std::nullopt;
  // The range is checked in the wider type before the cast, so 2147483648 is refused instead of
  // turning into another number.
  if (*value < INT32_MIN || *value > INT32_MAX) {
    if (error.empty()) error = where + ": \"" + key + "\" must fit in 32 bits";
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*value);
}

// "name": one English text, or texts keyed by content language with "en".
std::optional<CategoryNames> names(const nlohmann::json& object, const std::string& where,
                                   std::string& error) {
  const auto* value = json::member(object, "name");
  // A missing name takes this branch too, which leaves the reporting to json::text.
  if (!value || value->is_string()) {
    const auto english = json::text(object, "name", where, error);
    if (!english) return std::nullopt;
    return CategoryNames{{"en", *english}};
  }
  const auto fail = [&](const std::string& what) -> std::optional<CategoryNames> {
    if (error.empty()) error = where + ": \"name\" " + what;
    return std::nullopt;
  };
  if (!value->is_object()) return fail("must be a text or an object keyed by language");
  CategoryNames result;
  for (const auto& [language, text] : value->items()) {
    // A lambda may not capture a structured binding in C++17, hence the plain reference.
    const std::string& key = language;
    const auto* known = std::find_if(std::begin(kContentLanguages), std::end(kContentLanguages),
                                     [&](const char* code) { return key == code; });
    if (known == std::end(kContentLanguages)) {
      // The codes are spelled out by hand, so a change to kContentLanguages needs this text
      // changed as well.
      return fail("has \"" + language + "\", not one of the content languages en, de, fr, it, es");
    }
    if (!text.is_string()) return fail("." + language + " must be a text");
    result[language] = text.get<std::string>();
  }
  // Also catches an empty object, which passes the loop untouched. readNode relies on this check
  // when it calls at("en").
  if (!result.count("en")) return fail("needs the English text \"en\"");
  return result;
}

// Reads id, name and sort order, the members every level has.
template <typename Node>
bool readNode(const nlohmann::json& object, const std::string& where, Node& node,
              std::string& error) {
  if (!object.is_object()) {
    if (error.empty()) error = where + ": must be an object";
    return false;
  }
  // All three are read before any is tested, and `node` stays untouched unless all succeed.
  // Callers merely break on false, so a failure counts only if `error` has been filled by then.
  const auto id = int32(object, "id", where, error);
  auto nodeNames = names(object, where, error);
  const auto sortOrder = int32(object, "sortOrder", where, error);
  if (!id || !nodeNames || !sortOrder) return false;
  node.id = *id;
  // Must come before the next line, which moves the map away.
  node.name = nodeNames->at("en");
  node.names = std::move(*nodeNames);
  node.sortOrder = *sortOrder;
  return true;
}

// Null means either an absent optional list, with `error` left as it was, or a fault, with `error`
// filled. Callers therefore have to look at `error` as well as at the pointer.
const nlohmann::json* list(const nlohmann::json& object, const char* key, bool required,
                           const std::string& where, std::string& error) {
  const auto* value = json::member(object, key);
  if (!value) {
    if (required && error.empty()) error = where + ": \"" + key + "\" is missing";
    return nullptr;
  }
  if (!value->is_array()) {
    if (error.empty()) error = where + ": \"" + key + "\" must be a list";
    return nullptr;
  }
  return value;
}

}  // namespace

std::optional<CategoryTree> parseCategoryTree(const std::string& jsonText, Status& status) {
  const auto document = base::parseJson(jsonText);
  std::string error;
  CategoryTree tree;
  // Declared outside the loops so that it spans the whole tree: type 10101 listed under two
  // subcategories fails at the second one, even in another category.
  std::set<std::int32_t> typeIds;
  const auto* categories =
      document ? list(*document, "categories", true, "categories", error) : nullptr;
  if (!document) error = "the category tree is not JSON";
  if (categories) {
    for (std::size_t i = 0; i < categories->size() && error.empty(); ++i) {
      const std::string where = "categories[" + std::to_string(i) + "]";
      const auto& c = (*categories)[i];
      Category category;
      if (!readNode(c, where, category, error)) break;
      const auto* color = json::member(c, "color");
      if (!color || !color->is_array() || color->size() != 4) {
        error = where + ": \"color\" must be a list of four numbers 0..255";
        break;
      }
      for (int k = 0; k < 4; ++k) {
        const auto& v = (*color)[static_cast<std::size_t>(k)];
        // The type is tested first because get would cut 12.5 to 12 and would throw on a text.
        if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 255) {
          error = where + ": \"color\" must be a list of four numbers 0..255";
          // Leaves only the loop over the four numbers. The filled `error` then keeps the
          // subcategory loop from starting and ends the outer loop, so the incomplete category
          // pushed below is never returned.
          break;
        }
        category.color[static_cast<std::size_t>(k)] = v.get<int>();
      }
      const auto* subs = list(c, "subcategories", true, where, error);
      for (std::size_t j = 0; subs && j < subs->size() && error.empty(); ++j) {
        const std::string subWhere = where + ".subcategories[" + std::to_string(j) + "]";
        Subcategory sub;
        if (!readNode((*subs)[j], subWhere, sub, error)) break;
        // Without "types" this is null and `error` stays empty, so the loop is skipped and the
        // subcategory is kept with no types.
        const auto* types = list((*subs)[j], "types", false, subWhere, error);
        for (std::size_t k = 0; types && k < types->size() && error.empty(); ++k) {
          const std::string typeWhere = subWhere + ".types[" + std::to_string(k) + "]";
          ObjectType type;
          if (!readNode((*types)[k], typeWhere, type, error)) break;
          if (!typeIds.insert(type.id).second) {
            error =
                typeWhere + ": the object type id " + std::to_string(type.id) + " appears twice";
            break;
          }
          sub.types.push_back(std::move(type));
        }
        category.subcategories.push_back(std::move(sub));
      }
      tree.categories.push_back(std::move(category));
    }
  }
  // The breaks above carry no result of their own; `error` alone decides between failure and
  // success.
  if (!error.empty()) {
    status = Status::failure(error);
    return std::nullopt;
  }
  status = Status();
  return tree;
}

std::optional<CategoryTree> loadCategoryTree(const std::string& path, Status& status) {
  return json::loadFile(path, status, parseCategoryTree);
}

}  // namespace citygen
