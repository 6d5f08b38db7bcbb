/*
 * Builds the catalogue database in one callback run by writeSqliteFile: first the five tables,
 * then their rows, list by list in the order of the description. Values are bound by position, so
 * for each table the column list of the INSERT, the number of placeholders and the order in which
 * arguments are appended must agree. The columns that exist once for each language come from loops
 * over kContentLanguages, which keeps their order the same in all three places. The first
 * statement that fails ends the callback with a status naming the table.
 */
#include "citygen/CatalogueWriter.h"

#include "citygen/SqliteFile.h"
#include "places/ORVSearchThread.h"
#include "platform/base/Database.h"

namespace citygen {

namespace {

// "<prefix>en<suffix> <type>, <prefix>de<suffix> <type>, ..." for a CREATE TABLE.
std::string perLanguageColumns(const std::string& prefix, const std::string& suffix,
                               const std::string& type) {
  // Each column brings its own leading comma, so the result can only follow another column, and
  // text appended after it must start with a comma or close the list. With "name_", "_singular"
  // and "TEXT" it begins ", name_en_singular TEXT, name_de_singular TEXT".
  std::string columns;
  for (const char* language : kContentLanguages) {
    columns += ", " + prefix + language + suffix + " " + type;
  }
  return columns;
}

// The same names in the same order as perLanguageColumns, but without types, for the column list
// of an INSERT.
std::string perLanguageNames(const std::string& prefix, const std::string& suffix) {
  std::string columns;
  for (const char* language : kContentLanguages) columns += ", " + prefix + language + suffix;
  return columns;
}

// Appends exactly one argument for each content language, in the order of the columns. A missing
// language must still take its place with a null, or all later values would move into the wrong
// columns. Keys outside the content languages are ignored.
template <typename T>
void appendPerLanguage(base::SqlArgs& args, const std::map<std::string, T>& values) {
  for (const char* language : kContentLanguages) {
    const auto it = values.find(language);
    if (it == values.end()) {
      args.emplace_back(nullptr);
    } else {
      args.emplace_back(it->second);
    }
  }
}

// The folded names the catalogue search compares typed text with; NULL for
// a language without a name.
void appendFoldedPerLanguage(base::SqlArgs& args, const std::map<std::string, std::string>& names) {
  for (const char* language : kContentLanguages) {
    const auto it = names.find(language);
    if (it == names.end()) {
      args.emplace_back(nullptr);
    } else {
      // Uses the search's own folding rather than a copy of it, so that stored names and typed
      // text are folded alike. After a change to that function, existing catalogues need to be
      // written again.
      args.emplace_back(ORVSearchThread::normalizeSearchText(it->second));
    }
  }
}

// Takes the message from the connection, so call it directly after the failing statement, before
// another one can replace the message.
Status failure(const char* table, base::Database& db) {
  return Status::failure(std::string(table) + ": " + db.lastErrorMessage());
}

}  // namespace

Status CatalogueWriter::write(const std::string& path, const CatalogueDescription& catalogue) {
  return writeSqliteFile(path, [&](base::Database& db) {
    // Both groups of name columns are spelled out here: name_<lang> for display and
    // name_normalized_<lang> for searching. The INSERT for this table further down has to be
    // changed together with this text.
    const std::string createMaps =
        "CREATE TABLE maps (map_id INTEGER PRIMARY KEY" + perLanguageColumns("name_", "", "TEXT") +
        perLanguageColumns("name_normalized_", "", "TEXT") +
        ", state TEXT, country TEXT, category_id INTEGER, r_file_name TEXT, r_version INTEGER, "
        "r_file_size REAL" +
        perLanguageColumns("wiki_file_size_", "", "REAL") +
        perLanguageColumns("wiki_article_", "", "INTEGER") +
        ", map_data_date REAL, updated_to_map_id INTEGER)";
    if (!db.execute(createMaps)) return failure("maps", db);
    if (!db.execute("CREATE TABLE states (state_id TEXT PRIMARY KEY" +
                    perLanguageColumns("name_", "", "TEXT") + ")")) {
      return failure("states", db);
    }
    if (!db.execute("CREATE TABLE categories (category_id INTEGER PRIMARY KEY" +
                    perLanguageColumns("name_", "", "TEXT") +
                    perLanguageColumns("name_", "_singular", "TEXT") + ")")) {
      return failure("categories", db);
    }
    if (!db.execute("CREATE TABLE countries (country_id TEXT PRIMARY KEY" +
                    perLanguageColumns("name_", "", "TEXT") +
                    ", iso_code TEXT, language TEXT, non_latin INTEGER, "
                    "osm_contains_latin INTEGER)")) {
      return failure("countries", db);
    }
    // This table has no primary key, so several formats for the same country can be stored. In the
    // other four a repeated id makes the INSERT fail.
    if (!db.execute("CREATE TABLE ADDRESSFORMAT (COUNTRY TEXT, ADDRESSFORMAT TEXT, "
                    "ADDRESSPOSITION INTEGER)")) {
      return failure("ADDRESSFORMAT", db);
    }

    // 11 placeholders: the id, five names and five singular forms. A further content language
    // would raise this to 13, and the counts below need the same care.
    const std::string insertCategory =
        "INSERT INTO categories (category_id" + perLanguageNames("name_", "") +
        perLanguageNames("name_", "_singular") + ") VALUES (" + placeholders(11) + ")";
    for (const CatalogueCategory& c : catalogue.categories) {
      base::SqlArgs args{c.id};
      appendPerLanguage(args, c.name);
      appendPerLanguage(args, c.singular);
      if (!db.update(insertCategory, args)) return failure("categories", db);
    }

    // 10 placeholders: the id, five names and the four single columns.
    const std::string insertCountry = "INSERT INTO countries (country_id" +
                                      perLanguageNames("name_", "") +
                                      ", iso_code, language, non_latin, osm_contains_latin) "
                                      "VALUES (" +
                                      placeholders(10) + ")";
    for (const CatalogueCountry& c : catalogue.countries) {
      base::SqlArgs args{c.id};
      appendPerLanguage(args, c.name);
      args.emplace_back(c.isoCode);
      args.emplace_back(c.language);
      // The flags are written as the integers 1 and 0 to suit their INTEGER columns.
      args.emplace_back(c.nonLatin ? 1 : 0);
      args.emplace_back(c.osmContainsLatin ? 1 : 0);
      if (!db.update(insertCountry, args)) return failure("countries", db);
    }

    // 6 placeholders: the id and five names.
    const std::string insertState = "INSERT INTO states (state_id" + perLanguageNames("name_", "") +
                                    ") VALUES (" + placeholders(6) + ")";
    for (const CatalogueState& s : catalogue.states) {
      base::SqlArgs args{s.id};
      appendPerLanguage(args, s.name);
      if (!db.update(insertState, args)) return failure("states", db);
    }

    for (const CatalogueAddressFormat& f : catalogue.addressFormats) {
      if (!db.update("INSERT INTO ADDRESSFORMAT (COUNTRY, ADDRESSFORMAT, ADDRESSPOSITION) "
                     "VALUES (?, ?, ?)",
                     {f.country, f.format, f.position})) {
        return failure("ADDRESSFORMAT", db);
      }
    }

    // 29 placeholders: the id, ten names (plain and folded), six single columns from state to
    // r_file_size, ten article columns (sizes and counts), and the last two.
    const std::string insertMap =
        "INSERT INTO maps (map_id" + perLanguageNames("name_", "") +
        perLanguageNames("name_normalized_", "") +
        ", state, country, category_id, r_file_name, r_version, r_file_size" +
        perLanguageNames("wiki_file_size_", "") + perLanguageNames("wiki_article_", "") +
        ", map_data_date, updated_to_map_id) VALUES (" + placeholders(29) + ")";
    for (const CatalogueMap& m : catalogue.maps) {
      base::SqlArgs args{m.id};
      appendPerLanguage(args, m.name);
      // The folded names are derived from the same map as the plain ones, so a language has either
      // both or neither.
      appendFoldedPerLanguage(args, m.name);
      // State goes before country, the reverse of the order in CatalogueMap. Both columns are
      // TEXT, so swapping them would raise no error and would only show up in wrong query results.
      args.emplace_back(m.state);
      args.emplace_back(m.country);
      args.emplace_back(m.category);
      args.emplace_back(m.fileName);
      args.emplace_back(m.version);
      args.emplace_back(m.fileSize);
      appendPerLanguage(args, m.wikiFileSize);
      appendPerLanguage(args, m.wikiArticles);
      args.emplace_back(m.dataDate);
      args.emplace_back(m.updatedTo);
      if (!db.update(insertMap, args)) return failure("maps", db);
    }
    // Reached only when every statement has succeeded; this default status is what marks the
    // callback as successful.
    return Status();
  });
}

}  // namespace citygen
