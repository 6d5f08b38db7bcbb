#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Clock.h"
#include "support/TempDir.h"

namespace base {
class Database;
}

namespace hubtest {

// Each test runs on a fresh shell (its own storage directory, user defaults
// and application package of the multi-city edition, or `bundleIdentifier`)
// and fresh Hub singletons, which it drops again at the end.
class HubTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets the shell up again with another bundle identifier (the edition) and
  // drops the Hub singletons.
  void configureShell(const std::string& bundleIdentifier);
  // Writes the application package's Info.json with `extraKeys` (JSON members
  // without braces, or empty) and configures the shell again.
  void writeInfo(const std::string& bundleIdentifier, const std::string& extraKeys);
  static void resetHubSingletons();

  std::string storageDirectory() const { return temp_.file("storage"); }
  std::string documentsDirectory() const;
  std::string hubDatabasePath() const;
  // A connection of its own to "hub.sqlite", to look at what was written.
  std::unique_ptr<base::Database> openHubDatabase() const;

  // Moves the virtual clock in small steps, running the main loop's due work.
  static void advance(base::VirtualClock& clock, double seconds);

  orvtest::TempDir temp_;
};

// The names of the tables (without SQLite's own) or indexes of a database, sorted.
std::vector<std::string> schemaNames(base::Database& db, const std::string& type);
// Every object's SQL and every row of every table, as one text.
std::string dump(base::Database& db);

}  // namespace hubtest
