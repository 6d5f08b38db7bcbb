/*
 * Flattens the three-level category tree into one table in which each row repeats the data of its
 * level-2 and level-1 category, so that a query needs no join. write() supplies a new database
 * file and leaves the content to writeTable(), which also works on a database that another writer
 * has opened. The nested loops follow the tree, so rows come out grouped by category and
 * subcategory. A level-1 category without subcategories leaves no row.
 */
#include "citygen/CategoryDatabaseWriter.h"

#include "citygen/SqliteFile.h"
#include "platform/base/Database.h"

namespace citygen {

Status CategoryDatabaseWriter::write(const std::string& path, const CategoryTree& tree) {
  return writeSqliteFile(path, [&](base::Database& db) { return writeTable(db, tree); });
}

Status CategoryDatabaseWriter::writeTable(base::Database& db, const CategoryTree& tree) {
  // obj_type_id is deliberately a plain column: as an INTEGER PRIMARY KEY, SQLite would replace
  // the NULL of an empty subcategory with a generated number.
  if (!db.execute("CREATE TABLE orv_obj_type (obj_type_id INTEGER, cat3 TEXT, cat3_plural TEXT, "
                  "sort_order INTEGER, force_own_category INTEGER, do_not_show_in_list INTEGER, "
                  "cat2_id INTEGER, cat2 TEXT, cat2_plural TEXT, cat2_sort_order INTEGER, "
                  "cat2_force_own_category INTEGER, cat2_do_not_show_in_list INTEGER, "
                  "cat1_id INTEGER, cat1 TEXT, cat1_plural TEXT, cat1_sort_order INTEGER, "
                  "cat1_do_not_show_in_list INTEGER, cat1_red INTEGER, cat1_green INTEGER, "
                  "cat1_blue INTEGER, cat1_alpha INTEGER)")) {
    return Status::failure("orv_obj_type: " + db.lastErrorMessage());
  }
  const std::string insert =
      "INSERT INTO orv_obj_type (obj_type_id, cat3, cat3_plural, sort_order, force_own_category, "
      "do_not_show_in_list, cat2_id, cat2, cat2_plural, cat2_sort_order, "
      "cat2_force_own_category, cat2_do_not_show_in_list, cat1_id, cat1, cat1_plural, "
      "cat1_sort_order, cat1_do_not_show_in_list, cat1_red, cat1_green, cat1_blue, cat1_alpha) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  // A type named "Museum" with an empty plural gets "Museum" in both columns, so readers need no
  // fallback of their own.
  const auto pluralOf = [](const std::string& plural, const std::string& name) {
    return plural.empty() ? name : plural;
  };
  for (const Category& c : tree.categories) {
    for (const Subcategory& s : c.subcategories) {
      // Takes the six values of the object type and adds the fifteen of the enclosing s and c: six
      // for level 2 and nine for level 1, 21 in all. They are bound by position and must stay in
      // the order of the INSERT. Level 1 has no force flag, hence the shorter run before the
      // colours.
      auto row = [&](base::SqlValue id, base::SqlValue name, base::SqlValue plural,
                     base::SqlValue sortOrder, bool force, bool hidden) {
        return db.update(insert, {std::move(id),
                                  std::move(name),
                                  std::move(plural),
                                  std::move(sortOrder),
                                  force,
                                  hidden,
                                  s.id,
                                  s.name,
                                  pluralOf(s.plural, s.name),
                                  s.sortOrder,
                                  s.forceOwnCategory,
                                  s.hidden,
                                  c.id,
                                  c.name,
                                  pluralOf(c.plural, c.name),
                                  c.sortOrder,
                                  c.hidden,
                                  c.color[0],
                                  c.color[1],
                                  c.color[2],
                                  c.color[3]});
      };
      bool ok = true;
      if (s.types.empty()) {
        // Keeps an empty subcategory visible in the table. The two flags are false rather than
        // null because in SQL NULL != 1 is not true, and a query filtering that way would lose the
        // row.
        ok = row(nullptr, nullptr, nullptr, nullptr, false, false);
      } else {
        for (const ObjectType& t : s.types) {
          // Once a row fails, the && skips the remaining inserts, so the error message read after
          // the loop still belongs to the row that failed.
          ok = ok && row(t.id, t.name, pluralOf(t.plural, t.name), t.sortOrder, t.forceOwnCategory,
                         t.hidden);
        }
      }
      if (!ok) return Status::failure("orv_obj_type: " + db.lastErrorMessage());
    }
  }
  return Status();
}

}  // namespace citygen
