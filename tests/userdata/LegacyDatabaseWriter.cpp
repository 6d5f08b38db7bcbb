/*
 * Builds a small SQLite file from JSON so that import tests can state old data as readable rows.
 * The text form parses and hands over to the JSON form, which replaces the file, creates each
 * table of a fixed list and inserts the rows given for it. Column names come from that list and
 * values are bound, so the JSON decides only values and whether the marker column exists. The
 * first failure ends the writing, and a file left behind then is incomplete.
 */
#include "userdata/LegacyDatabaseWriter.h"

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Database.h"
#include "platform/base/Files.h"

namespace legacydb {
namespace {

// The column list must name the columns of the create statement, because the insert is built from
// it.
struct LegacyTable {
  const char* name;
  const char* create;
  std::vector<const char*> columns;
};

const std::vector<LegacyTable>& legacyTables() {
  static const std::vector<LegacyTable> tables = {
      {"ORVStoredEntry",
       "CREATE TABLE ORVStoredEntry (orvane_id INTEGER, bookmarked INTEGER, pinned INTEGER, "
       "latitude REAL, longitude REAL)",
       {"orvane_id", "bookmarked", "pinned", "latitude", "longitude"}},
      {"ORVUserPin",
       "CREATE TABLE ORVUserPin (mm_object_id INTEGER PRIMARY KEY, object_name TEXT, bookmarked "
       "INTEGER, pinned INTEGER, latitude REAL, longitude REAL)",
       {"mm_object_id", "object_name", "bookmarked", "pinned", "latitude", "longitude"}},
  };
  return tables;
}

// Whole numbers are tested first, as is_number() is true for them too and would turn an id into a
// double. Whatever is neither number nor text, such as null or true, becomes NULL.
base::SqlValue sqlValue(const nlohmann::json& value) {
  if (value.is_number_integer()) return base::SqlValue(value.get<std::int64_t>());
  if (value.is_number()) return base::SqlValue(value.get<double>());
  if (value.is_string()) return base::SqlValue(value.get<std::string>());
  return base::SqlValue();
}

}  // namespace

base::Status writeLegacyDatabase(const nlohmann::json& table, const std::string& path) {
  if (!table.is_object()) return base::Status::failure("the legacy table is not a JSON object");
  // The result is not checked: usually there is no file to remove.
  std::remove(path.c_str());
  base::Database db;
  if (!db.open(path)) return base::Status::failure("cannot write " + path);
  for (const LegacyTable& legacy : legacyTables()) {
    // Done before the rows are looked up, so a table that the JSON does not mention still exists,
    // empty.
    if (!db.execute(legacy.create)) return base::Status::failure(db.lastErrorMessage());
    const auto rows = table.find(legacy.name);
    if (rows == table.end()) continue;
    if (!rows->is_array()) {
      return base::Status::failure(std::string(legacy.name) + " is not an array of rows");
    }
    bool marked = false;
    // One row with the key is enough to add the column for the whole table, even if its value is
    // null; rows without the key then hold NULL there.
    for (const auto& row : *rows) marked = marked || (row.is_object() && row.contains("IMPORTROW"));
    std::vector<const char*> columns = legacy.columns;
    if (marked) {
      db.execute(std::string("ALTER TABLE ") + legacy.name + " ADD COLUMN IMPORTROW INTEGER");
      columns.push_back("IMPORTROW");
    }
    std::string names;
    std::string marks;
    // For two columns a and b this gives the names "a, b" and the marks "?, ?", in the order in
    // which the values are bound below.
    for (const char* column : columns) {
      names += (names.empty() ? "" : ", ") + std::string(column);
      marks += marks.empty() ? "?" : ", ?";
    }
    const std::string insert =
        std::string("INSERT INTO ") + legacy.name + " (" + names + ") VALUES (" + marks + ")";
    for (const auto& row : *rows) {
      if (!row.is_object()) return base::Status::failure("a row is not a JSON object");
      base::SqlArgs values;
      // Goes by the table's columns and not by the row's keys, so a misspelt key is ignored and
      // its column becomes NULL.
      for (const char* column : columns) {
        const auto found = row.find(column);
        values.push_back(found == row.end() ? base::SqlValue() : sqlValue(*found));
      }
      if (!db.update(insert, values)) return base::Status::failure(db.lastErrorMessage());
    }
  }
  db.close();
  return {};
}

base::Status writeLegacyDatabaseFromText(const std::string& text, const std::string& path) {
  // The arguments switch off exceptions and allow comments in the JSON; a syntax error gives a
  // discarded value, which the next line turns into a failure.
  const auto table = nlohmann::json::parse(text, nullptr, false, true);
  if (table.is_discarded()) return base::Status::failure("the legacy table is not JSON");
  return writeLegacyDatabase(table, path);
}

}  // namespace legacydb
