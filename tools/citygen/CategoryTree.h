#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "citygen/Status.h"

// The readable place-category tree, "categories.json": three levels, the
// last being the object types stored on places. All levels share one id
// space. A level-2 category without types is allowed.
//
//   {
//     "categories": [
//       { "id": 1, "name": "Sights", "sortOrder": 1,
//         "color": [196, 40, 40, 255],          red, green, blue, alpha: 0..255
//         "subcategories": [
//           { "id": 101, "name": "Museums", "sortOrder": 1,
//             "types": [ { "id": 10101, "name": "Art museum", "sortOrder": 1 } ] } ] } ]
//   }
//
// Ids and sort orders are 32-bit integers; an object-type id may appear once.
// A name is either one English text or an object of texts keyed by the five
// content languages ({"en": "Museum", "de": "Museum", "fr": "Musée", ...}),
// in which "en" is required.
namespace citygen {

// A node's name per content language code ("en" always present).
using CategoryNames = std::map<std::string, std::string>;

// The list-mode (plural) name defaults to the name; a node may be forced to
// a guide node of its own whatever its count, or hidden from the guide.
struct ObjectType {
  std::int32_t id = 0;
  std::string name;  // English
  CategoryNames names;
  std::int32_t sortOrder = 0;
  std::string plural;
  bool forceOwnCategory = false;
  bool hidden = false;
};

struct Subcategory {
  std::int32_t id = 0;
  std::string name;
  CategoryNames names;
  std::int32_t sortOrder = 0;
  std::string plural;
  bool forceOwnCategory = false;
  bool hidden = false;
  std::vector<ObjectType> types;
};

struct Category {
  std::int32_t id = 0;
  std::string name;
  CategoryNames names;
  std::int32_t sortOrder = 0;
  std::string plural;
  bool hidden = false;
  std::array<int, 4> color = {0, 0, 0, 255};
  std::vector<Subcategory> subcategories;
};

struct CategoryTree {
  std::vector<Category> categories;
};

std::optional<CategoryTree> parseCategoryTree(const std::string& jsonText, Status& status);
std::optional<CategoryTree> loadCategoryTree(const std::string& path, Status& status);

}  // namespace citygen
