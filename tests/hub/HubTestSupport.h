#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubPeer.h"
#include "platform/base/Clock.h"
#include "searchindex/objects/QXIndexable.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace base {
class Database;
}
namespace device {
class TestLocationProvider;
struct Location;
}  // namespace device

namespace hubtest {

// Each test runs on a fresh shell (its own storage directory, user defaults
// and application package of the multi-city edition, or `bundleIdentifier`)
// and fresh Hub singletons, which it drops again at the end.
class HubTest : public ::testing::Test {
 public:
  // Drops the Hub singletons, the data facade first (its worker may still use
  // the store); the next use makes them afresh.
  static void resetHubSingletons();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets the shell up again with another bundle identifier (the edition) and
  // drops the Hub singletons.
  void configureShell(const std::string& bundleIdentifier);
  // Writes the application package's Info.json with `extraKeys` (JSON members
  // without braces, or empty) and configures the shell again.
  void writeInfo(const std::string& bundleIdentifier, const std::string& extraKeys);
  // Links the build's drawn images and the English strings into the
  // application package, for the tests that show screens.
  void linkPackageImagesAndStrings();

  std::string storageDirectory() const { return temp_.file("storage"); }
  std::string resourcesDirectory() const { return temp_.file("resources"); }
  std::string documentsDirectory() const;
  std::string hubDatabasePath() const;
  // A connection of its own to "hub.sqlite", to look at what was written.
  std::unique_ptr<base::Database> openHubDatabase() const;

  // Moves the virtual clock in small steps, running the main loop's due work.
  static void advance(base::VirtualClock& clock, double seconds);

  orvtest::TempDir temp_;
  // The machine string the shell is configured with (the Hub's "device").
  std::optional<std::string> machine_;
};

// A test that runs orvane-hub on a storage directory of its own.
class HubToolRunTest : public HubTest {
 protected:
  orvtest::ToolRun hub(const std::vector<std::string>& command,
                       orvtest::Captured captured = orvtest::Captured::OutputAndErrors);
  std::string toolStorage() const { return temp_.file("tool-storage"); }
  // The database path the program names on its last line ("... in PATH").
  static std::string databasePath(const std::string& output);
  // Expects `text` in what the run wrote.
  static void expectIn(const orvtest::ToolRun& run, const std::string& text);
};

// A test location provider behind the shared location service while the
// object lives (for records that read the device's position).
class TestPosition {
 public:
  TestPosition();
  ~TestPosition();
  TestPosition(const TestPosition&) = delete;
  TestPosition& operator=(const TestPosition&) = delete;
  // The device is at the coordinate (accuracy 10 m) from now on.
  void locate(double latitude, double longitude);
  void locate(const device::Location& where);

 private:
  std::shared_ptr<device::TestLocationProvider> provider_;
};

// A record of the test indexes: a unique id and a name, both as its text.
class PinRecord : public QXIndexable {
 public:
  PinRecord() = default;
  PinRecord(std::string uid, std::string name) : uid_(std::move(uid)), name_(std::move(name)) {}
  void serialize(QXSerializer& serializer) const override;
  void deserializeClassVersion(QXDeserializer& deserializer, std::uint64_t classVersion) override;
  std::optional<std::string> getUID() const override { return uid_; }
  std::optional<std::vector<std::string>> textToIndex() const override;
  const std::string& name() const { return name_; }

 private:
  std::string uid_;
  std::string name_;
};

// Installs PinRecord as the record class of both indexes, and pins as
// "pin-<local id>" entries named by the place.
void installPinRecords();

// The names of the tables (without SQLite's own) or indexes of a database, sorted.
std::vector<std::string> schemaNames(base::Database& db, const std::string& type);
// Every object's SQL and every row of every table, as one text.
std::string dump(base::Database& db);

// The change counter in the header of the SQLite file at `path`, which
// every commit that writes to the file moves on; nothing when the file does
// not read.
std::optional<std::uint32_t> fileChangeCounter(const std::string& path);

// A change set as the program sends it: every section present and empty,
// the language and the app name, with `sections` put over it.
nlohmann::json changeSetDocument(const nlohmann::json& sections = nlohmann::json::object());

// A Hub peer answering from the reply table `table` (JSON text, see
// HubReplyRow), whose address becomes the Hub's (OrvHubCommunicationModel).
// A table that does not read, or a peer that does not start, fails the test;
// the peer then answers every call as a failure.
std::unique_ptr<HubPeer> startHubPeer(const std::string& table);
// The same from the table file `name` of tests/data/hub.
std::unique_ptr<HubPeer> startHubPeerFromFile(const std::string& name);

// Counts the commits of the Hub store's connection while it lives (an
// SQLite commit hook): a statement outside a transaction commits on its own.
class CommitCounter {
 public:
  CommitCounter();
  ~CommitCounter();
  CommitCounter(const CommitCounter&) = delete;
  CommitCounter& operator=(const CommitCounter&) = delete;
  int commits() const { return commits_.load(); }

 private:
  static int onCommit(void* counter);
  std::atomic<int> commits_{0};
};

// Values a hostile or broken Hub may send where an id belongs, none of them
// an id: zero, negative, past 2^63 - 1 (as an unsigned and as a float),
// fractional, texts (digits too), empty and other kinds.
std::vector<nlohmann::json> oddHubIds();

}  // namespace hubtest
