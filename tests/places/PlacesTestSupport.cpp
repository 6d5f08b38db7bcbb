/*
 * Gives each test a freshly configured shell and clears process-wide state afterwards, with
 * helpers that write the category database and collect a connection's SQL. SetUp fills the
 * resources directory before it configures the shell with it, and sets the language last, because
 * that goes into the user defaults whose path the configuration supplies.
 */
#include "places/PlacesTestSupport.h"

#include <utility>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "citygen/JsonReading.h"
#include "citygen/OsmCategories.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "support/BuildPaths.h"

namespace placestest {

// The ASSERT macros return from this function alone, so a caller that must not go on has to check
// for a fatal failure itself.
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

StatementCounter::StatementCounter(base::Database& db) : db_(db) {
  // SQLite keeps one trace callback per connection, so a second counter on the same connection
  // would replace this one.
  sqlite3_trace_v2(db_.handle(), SQLITE_TRACE_STMT, &StatementCounter::trace, this);
}

StatementCounter::~StatementCounter() {
  // A mask of 0 switches tracing off; otherwise the connection would go on calling back with a
  // pointer to a destroyed counter.
  sqlite3_trace_v2(db_.handle(), 0, nullptr, nullptr);
}

std::vector<std::string> StatementCounter::take() {
  return std::exchange(statements_, {});
}

int StatementCounter::trace(unsigned, void* context, void*, void* text) {
  // For this event the last argument is the SQL text. It is copied, because the buffer belongs to
  // SQLite.
  static_cast<StatementCounter*>(context)->statements_.emplace_back(static_cast<const char*>(text));
  return 0;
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
  const base::Status configured = ORVShellSetup::configure(options);
  ASSERT_TRUE(configured.ok()) << configured.error();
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
