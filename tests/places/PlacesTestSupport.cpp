#include "places/PlacesTestSupport.h"

#include <nlohmann/json.hpp>

#include "citygen/JsonReading.h"
#include "citygen/OsmCategories.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "platform/base/Files.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace placestest {

void writeCategoryDatabase(const std::string& path, const std::string& categoriesJson) {
  citygen::Status status;
  const auto categories = citygen::OsmCategories::parse(categoriesJson, status);
  ASSERT_TRUE(categories) << status.error();
  status = categories->writeDatabase(path);
  ASSERT_TRUE(status.ok()) << status.error();
}

std::string osmCategoriesJson() {
  citygen::Status status;
  const auto text =
      citygen::json::readFile(std::string(ORV_SOURCE_DIR) + "/data/osm/categories.json", status);
  EXPECT_TRUE(text) << status.error();
  return text.value_or("");
}

void PlacesTest::SetUp() {
  ORVMapObjectTypeFactory::resetSharedInstanceForTesting();
  ASSERT_TRUE(base::files::createDirectories(resourcesDirectory()));
  ASSERT_TRUE(base::files::writeFileAtomically(
      base::files::join(resourcesDirectory(), "Info.json"),
      R"({"CFBundleIdentifier": "com.orvane.citymaps", "CFBundleDisplayName": "Orvane",
          "CFBundleName": "Orvane", "CFBundleShortVersionString": "1.0"})"));
  writeCategoryDatabase(base::files::join(resourcesDirectory(), "category_names.sqlite"),
                        osmCategoriesJson());
  ORVLaunchOptions options;
  options.storage = storageDirectory();
  options.resources = resourcesDirectory();
  options.userDefaultsPath = temp_.file("defaults.json");
  options.networkInterface = "";
  std::string error;
  ASSERT_TRUE(ORVShellSetup::configure(options, error)) << error;
  setLanguage("en");
}

void PlacesTest::TearDown() {
  ORVMapObjectTypeFactory::resetSharedInstanceForTesting();
  ORVShellSetup::resetCachesForTesting();
  ORVApplicationBundle::resetForTesting();
}

void PlacesTest::setLanguage(const std::string& code) {
  base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({code}));
  ORVShellSetup::resetCachesForTesting();
}

}  // namespace placestest
