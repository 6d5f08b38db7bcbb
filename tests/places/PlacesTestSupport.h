#pragma once

#include <string>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace placestest {

// Writes a category database at `path` from a categories description (the
// JSON of data/osm/categories.json) through the city generator's writer.
void writeCategoryDatabase(const std::string& path, const std::string& categoriesJson);
// The text of data/osm/categories.json.
std::string osmCategoriesJson();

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
