#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Status.h"

// Writes the legacy database "LocalDBAttachTavo.sqlite" of older versions
// from a readable table: a JSON object whose members "ORVStoredEntry" and
// "ORVUserPin" are arrays of rows, each row an object of column values
// (numbers, texts or null; a missing column is NULL):
//   {"ORVStoredEntry": [{"orvane_id": 360, "pinned": 1, "bookmarked": 1,
//                        "latitude": 41.1412644, "longitude": -8.6157636}],
//    "ORVUserPin": [{"mm_object_id": 1, "object_name": "Our hotel",
//                    "pinned": 1, "bookmarked": 0, "latitude": 41.14,
//                    "longitude": -8.61}]}
// The tables are made as the older versions had them (without IMPORTROW);
// a row with an "IMPORTROW" value adds that column, as a file an earlier
// import run has seen. A file already at `path` is replaced.
namespace legacydb {

base::Status writeLegacyDatabase(const nlohmann::json& table, const std::string& path);
// The same from the text of a table.
base::Status writeLegacyDatabaseFromText(const std::string& text, const std::string& path);

}  // namespace legacydb
