#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace base {
class Database;
}

namespace placestest {

// Writes a category database at `path` from a categories description (the
// JSON of data/osm/categories.json) through the city generator's writer.
void writeCategoryDatabase(const std::string& path, const std::string& categoriesJson);
// The text of data/osm/categories.json.
std::string osmCategoriesJson();

// Records the statements a connection starts while the counter lives, as
// prepared (before values are bound), through SQLite's trace hook. Make and
// drop it on the thread that uses the connection.
class StatementCounter {
 public:
  explicit StatementCounter(base::Database& db);
  ~StatementCounter();
  StatementCounter(const StatementCounter&) = delete;
  StatementCounter& operator=(const StatementCounter&) = delete;

  // The statements started since the last call.
  std::vector<std::string> take();

 private:
  static int trace(unsigned, void* context, void*, void* text);
  base::Database& db_;
  std::vector<std::string> statements_;
};

// Each test runs on a fresh shell: its own storage directory and user
// defaults, an application package holding an Info.json and the category
// database written from data/osm/categories.json, English as the preferred
// language, and a fresh category tree.
class PlacesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes `code` the first preferred language and forgets the cached language.
  void setLanguage(const std::string& code);

  std::string resourcesDirectory() const { return temp_.file("resources"); }
  std::string storageDirectory() const { return temp_.file("storage"); }

  orvtest::TempDir temp_;
};

}  // namespace placestest
