#pragma once

#include <optional>
#include <string>

// Opens a file of a city package with the reader that uses it, so that a
// damaged file is refused before the map is accepted: the map database and
// the add-on database (SQLite's check of every page, and for the add-on the
// renderer's selection), the binary map (its header, rule section, tile
// table and blocks), the place and boundary indexes (their sections and
// every document's record). Class operations only; any thread.
class ORVMapFileCheck {
 public:
  ORVMapFileCheck() = delete;

  // What is wrong with the file at `path`, a city-package file known by its
  // extension (ORVMapFiles::kMapFileExtensions); nothing when its reader
  // takes it whole. A file of another extension is not checked.
  static std::optional<std::string> problemWithFile(const std::string& path);
};
