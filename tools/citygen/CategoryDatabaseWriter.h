#pragma once

#include <string>

#include "citygen/CategoryTree.h"
#include "citygen/Status.h"

namespace base {
class Database;
}

namespace citygen {

// The application resource "category_names.sqlite": the table orv_obj_type
// with one row per object type (obj_type_id, cat3, cat3_plural, sort_order,
// force_own_category, do_not_show_in_list) carrying its level-2 (cat2_id,
// cat2, cat2_plural, cat2_sort_order, cat2_force_own_category,
// cat2_do_not_show_in_list) and level-1 category (cat1_id, cat1, cat1_plural,
// cat1_sort_order, cat1_do_not_show_in_list, cat1_red, cat1_green,
// cat1_blue, cat1_alpha). A plural name left empty is the name; the flags
// are 0 or 1, never NULL (the guide's queries compare them with != 1). A
// level-2 category without types gets one row whose obj_type_id, cat3,
// cat3_plural and sort_order are NULL. Rows are written in the tree's order.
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
