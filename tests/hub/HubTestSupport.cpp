/*
 * Builds the surroundings a Hub test runs in and the probes it reads results with. SetUp goes
 * through writeInfo to configureShell, which drops the Hub singletons and points the shell at
 * paths inside temp_. Much of what the helpers install (the peer's address, PinRecord, a location
 * provider, a commit hook) is held by shared objects, so it outlives the call that set it and has
 * to be taken back by TearDown or a destructor. Helpers that touch the documents directory or the
 * store need the shell configured first.
 */
#include "hub/HubTestSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubIndexRecords.h"
#include "hub/ORVHubNotificationSetting.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUsageRecording.h"
#include "hub/ORVImageSingleton.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/Status.h"
#include "platform/device/TestLocationProvider.h"
#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXSerializer.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "support/PackageResources.h"

namespace hubtest {

void HubTest::SetUp() {
  // writeInfo ends by configuring the shell, so no second call is needed. A failed ASSERT inside
  // it returns from writeInfo alone, but GoogleTest then skips the test body because SetUp failed
  // fatally.
  writeInfo("com.orvane.citymaps", "");
}

void HubTest::TearDown() {
  // Queued work may still use the singletons, so it runs out before they are dropped.
  base::drainGlobalQueues();
  resetHubSingletons();
  // The record factories and the photo index have setters of their own apart from
  // resetHubSingletons, which also runs in mid-test through configureShell. They are taken back
  // here, at the end of the test.
  ORVHubPersistController::setIndexRecords({});
  ORVHubPersistController::setPhotoIndex(nullptr);
  ORVPlaceServices::resetForTesting();
  ORVShellSetup::resetCachesForTesting();
  ORVApplicationBundle::resetForTesting();
}

void HubTest::resetHubSingletons() {
  // The facade first: its worker may still use the store.
  ORVHubObjectController::resetSharedInstanceForTesting();
  ORVHubAccountServices::install(nullptr);
  ORVHubAlertPresenter::install(nullptr);
  ORVHubNotificationSetting::resetSharedInstanceForTesting();
  OrvHubCommunicationModel::resetSharedInstanceForTesting();
  ORVHubPersistController::resetSharedInstanceForTesting();
  ORVHubSyncPolicyController::resetSharedInstanceForTesting();
  ORVImageSingleton::resetSharedInstanceForTesting();
  // A process-wide switch, not an instance to drop: it is put back on so that a test that turned
  // it off does not affect the next.
  ORVHubUsageRecording::setEnabled(true);
}

void HubTest::writeInfo(const std::string& bundleIdentifier, const std::string& extraKeys) {
  const std::string resources = temp_.file("resources");
  ASSERT_TRUE(base::files::createDirectories(resources));
  // The pieces are pasted in without escaping, so both arguments must already be valid JSON text.
  // With `extraKeys` of "A": 1 the text ends in "1.0", "A": 1}.
  std::string info = "{\"CFBundleIdentifier\": \"" + bundleIdentifier +
                     "\", \"CFBundleDisplayName\": \"Orvane\", \"CFBundleName\": \"Orvane\", "
                     "\"CFBundleShortVersionString\": \"1.0\"";
  if (!extraKeys.empty()) info += ", " + extraKeys;
  info += "}";
  ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(resources, "Info.json"), info));
  // Info.json has to be in place before the shell is configured on its directory.
  configureShell(bundleIdentifier);
}

void HubTest::linkPackageImagesAndStrings() {
  orvtest::linkPackageImages(resourcesDirectory());
  orvtest::linkPackageStrings(resourcesDirectory());
}

void HubTest::configureShell(const std::string& bundleIdentifier) {
  resetHubSingletons();
  // The paths are the same on each call, so files a test stored before a second configuration are
  // still there after it. machine_ is read here: a test that sets it must configure the shell
  // again afterwards.
  ORVLaunchOptions options;
  options.storage = storageDirectory();
  options.resources = temp_.file("resources");
  options.userDefaultsPath = temp_.file("defaults.json");
  options.networkInterface = "";
  options.bundleIdentifier = bundleIdentifier;
  options.machine = machine_;
  const base::Status configured = ORVShellSetup::configure(options);
  ASSERT_TRUE(configured.ok()) << configured.error();
}

std::string HubTest::documentsDirectory() const {
  return base::paths().documents;
}

std::string HubTest::hubDatabasePath() const {
  return base::files::join(documentsDirectory(), "hub.sqlite");
}

std::unique_ptr<base::Database> HubTest::openHubDatabase() const {
  auto db = std::make_unique<base::Database>();
  // EXPECT, because ASSERT needs a function returning void. After a failure the caller still gets
  // an object, though not an open one.
  EXPECT_TRUE(db->open(hubDatabasePath(), base::OpenMode::ReadWrite));
  return db;
}

// Pumps after each step of 0.05 s, so work that one step schedules can come due in a later one.
// For 0.12 s from 0 the clock stops at 0.05, 0.10 and then 0.12.
void HubTest::advance(base::VirtualClock& clock, double seconds) {
  const double end = clock.now() + seconds;
  while (clock.now() + 0.05 < end) {
    clock.advance(0.05);
    base::RunLoop::main().pump();
  }
  // Setting the end outright removes the rounding that repeated steps of 0.05 add up. Zero seconds
  // still pumps once.
  clock.setNow(end);
  base::RunLoop::main().pump();
}

orvtest::ToolRun HubToolRunTest::hub(const std::vector<std::string>& command,
                                     orvtest::Captured captured) {
  std::vector<std::string> arguments = {"--resources", resourcesDirectory(), "--storage",
                                        toolStorage()};
  arguments.insert(arguments.end(), command.begin(), command.end());
  return orvtest::runProgram("orvane-hub", arguments, temp_.file("out.txt"), captured);
}

std::string HubToolRunTest::databasePath(const std::string& output) {
  // For "15 indexes in /s/hub.sqlite" the last " in " is found and its 4 characters are skipped.
  // Without a newline `end` is npos and substr takes the rest; without " in " the result is empty.
  const auto at = output.rfind(" in ");
  const auto end = output.find('\n', at);
  return at == std::string::npos ? "" : output.substr(at + 4, end - at - 4);
}

void HubToolRunTest::expectIn(const orvtest::ToolRun& run, const std::string& text) {
  EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
}

TestPosition::TestPosition() : provider_(std::make_shared<device::TestLocationProvider>()) {
  // The provider is switched before the service is dropped, so that the next instance starts with
  // this one in place. The destructor keeps the same order.
  ORVShellSetup::setLocationProviderForTesting(provider_);
  ORVCLLocation::resetSharedInstanceForTesting();
}

TestPosition::~TestPosition() {
  ORVShellSetup::setLocationProviderForTesting(nullptr);
  ORVCLLocation::resetSharedInstanceForTesting();
}

void TestPosition::locate(double latitude, double longitude) {
  device::Location where;
  where.coordinate = {latitude, longitude};
  where.horizontalAccuracy = 10;
  locate(where);
}

void TestPosition::locate(const device::Location& where) {
  ORVCLLocation::sharedInstance()->startUpdatingLocation();
  provider_->deliverLocation(where);
}

void PinRecord::serialize(QXSerializer& serializer) const {
  // The two strings carry no tags, so deserializeClassVersion must read them in this same order.
  serializer.writeString(uid_);
  serializer.writeString(name_);
}

void PinRecord::deserializeClassVersion(QXDeserializer& deserializer, std::uint64_t) {
  uid_ = deserializer.readString().value_or("");
  name_ = deserializer.readString().value_or("");
}

std::optional<std::vector<std::string>> PinRecord::textToIndex() const {
  return std::vector<std::string>{name_};
}

void installPinRecords() {
  ORVHubIndexRecords records;
  // The class factories give blank records; pinEntry gives filled ones. Local id 12 named "Bolsa"
  // becomes uid "pin-12", and a pin without a name gets an empty one.
  records.categoryRecordClass = [] { return std::make_shared<PinRecord>(); };
  records.hubDataRecordClass = [] { return std::make_shared<PinRecord>(); };
  records.pinEntry = [](const ORVHubPinEntry& pin) {
    return std::make_shared<PinRecord>("pin-" + std::to_string(pin.localMapObjectId),
                                       pin.name.value_or(""));
  };
  ORVHubPersistController::setIndexRecords(records);
}

std::vector<std::string> schemaNames(base::Database& db, const std::string& type) {
  std::vector<std::string> names;
  auto rows = db.query(
      "select name from sqlite_master where type = ? and name not like 'sqlite_%' order by name",
      {type});
  while (rows.next()) names.push_back(rows.textValue("name"));
  return names;
}

std::optional<std::uint32_t> fileChangeCounter(const std::string& path) {
  // Four bytes, most significant first, at offset 24 of the header.
  const auto head = base::files::readFileHead(path, 28);
  if (!head || head->size() < 28) return std::nullopt;
  std::uint32_t counter = 0;
  for (std::size_t i = 24; i < 28; ++i) {
    // Bytes 00 00 01 02 give 258. The cast keeps a byte of 0x80 or more from being sign-extended
    // over the higher bits.
    counter = (counter << 8) | static_cast<unsigned char>((*head)[i]);
  }
  return counter;
}

// SQLite's own tables are not filtered out here, unlike in schemaNames. Rows come in the order
// SQLite scans them, so two dumps match only if that order does too.
std::string dump(base::Database& db) {
  std::string out;
  std::vector<std::string> tables;
  auto objects = db.query("select type, name, sql from sqlite_master order by type, name");
  while (objects.next()) {
    out += objects.textValue("sql") + ";\n";
    if (objects.textValue("type") == "table") tables.push_back(objects.textValue("name"));
  }
  for (const auto& table : tables) {
    auto rows = db.query("select * from " + base::Database::quoteIdentifier(table));
    while (rows.next()) {
      out += table + ":";
      for (int i = 0; i < rows.columnCount(); ++i) {
        out += " " + rows.getText(i).value_or("NULL");
      }
      out += "\n";
    }
  }
  return out;
}

namespace {

std::unique_ptr<HubPeer> startPeerWith(const base::Result<std::vector<HubReplyRow>>& rows,
                                       const std::string& table) {
  EXPECT_TRUE(rows.ok()) << rows.error() << "\n" << table;
  auto peer = std::make_unique<HubPeer>(rows.ok() ? *rows : std::vector<HubReplyRow>{});
  EXPECT_FALSE(peer->url().empty()) << "the Hub peer did not start";
  OrvHubCommunicationModel::setServerAddress(peer->url());
  return peer;
}

}  // namespace

std::unique_ptr<HubPeer> startHubPeer(const std::string& table) {
  return startPeerWith(parseHubReplyTable(table), table);
}

std::unique_ptr<HubPeer> startHubPeerFromFile(const std::string& name) {
  return startPeerWith(readHubReplyTable(hubReplyTablePath(name)), name);
}

nlohmann::json changeSetDocument(const nlohmann::json& sections) {
  nlohmann::json document = {{"recommendations", nlohmann::json::array()},
                             {"following", nlohmann::json::array()},
                             {"mapobjs", nlohmann::json::array()},
                             {"bookmarks", nlohmann::json::array()},
                             {"lists", nlohmann::json::array()},
                             {"listsMapObjIds", nlohmann::json::array()},
                             {"mapobjattributes", nlohmann::json::array()},
                             {"language", "en"},
                             {"appName", "com.orvane.citymaps"}};
  // Each given section replaces the default whole, with no merging; a key not among the defaults
  // is added.
  for (const auto& [key, value] : sections.items()) document[key] = value;
  return document;
}

std::vector<nlohmann::json> oddHubIds() {
  return {0,
          -5,
          static_cast<std::uint64_t>(1) << 63,
          static_cast<std::uint64_t>(-1),
          9.3e18,
          1.5,
          "77",
          "",
          nullptr,
          true,
          nlohmann::json::array({77}),
          nlohmann::json::object()};
}

CommitCounter::CommitCounter() {
  ORVHubPersistController::sharedInstance()->inDatabase([this](base::Database& db) {
    // SQLite keeps one commit hook per connection, so a second counter would displace the first. A
    // store made afresh later has a connection without this hook, so the counter belongs after the
    // last shell configuration.
    if (db.handle()) sqlite3_commit_hook(db.handle(), &CommitCounter::onCommit, this);
  });
}

CommitCounter::~CommitCounter() {
  ORVHubPersistController::sharedInstance()->inDatabase([](base::Database& db) {
    if (db.handle()) sqlite3_commit_hook(db.handle(), nullptr, nullptr);
  });
}

int CommitCounter::onCommit(void* counter) {
  ++static_cast<CommitCounter*>(counter)->commits_;
  return 0;  // the commit goes on
}

}  // namespace hubtest
