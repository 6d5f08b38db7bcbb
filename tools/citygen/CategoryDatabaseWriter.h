#pragma once

#include <string>

#include "citygen/CategoryTree.h"
#include "citygen/Status.h"

namespace base {
class Database;
}

namespace citygen {

// The application resource "category_names.sqlite": the table orv_obj_type
// with one row per object type (obj_type_id, cat3, sort_order) carrying its
// level-2 (cat2_id, cat2, cat2_sort_order) and level-1 category (cat1_id,
// cat1, cat1_sort_order, cat1_red, cat1_green, cat1_blue, cat1_alpha). A
// level-2 category without types gets one row whose obj_type_id, cat3 and
// sort_order are NULL. Rows are written in the tree's order.
class CategoryDatabaseWriter {
 public:
  static constexpr const char* kFileName = "category_names.sqlite";

  // Writes (replacing) the database at `path`.
  static Status write(const std::string& path, const CategoryTree& tree);
  // Creates orv_obj_type in an open database and writes its rows; a writer
  // of more columns adds them to the same table.
  static Status writeTable(base::Database& db, const CategoryTree& tree);
};

}  // namespace citygen
