/*
 * Tests how the shell turns launch options into storage paths, settings, device facts, network
 * status and an edition. Most tests build options from the ShellTest fixture, configure the shell
 * and then query its process-wide singletons. Answers such as the storage path are kept after the
 * first query, so a test that wants a different one has to configure again. The command line tests
 * need no fixture, as they only parse arguments into options.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "ShellTestSupport.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/DeviceFacts.h"
#include "platform/net/ReachabilityMonitor.h"
#include "shell/ORVAppType.h"
#include "shell/ORVConfigurationError.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

using shelltest::ShellTest;

class StorageTest : public ShellTest {
 protected:
  // Configures anew with only the system version changed. Info.json is written on the first call
  // and reused afterwards.
  void configureVersion(const std::string& version) {
    ORVLaunchOptions o = options();
    o.systemVersion = version;
    configure(o);
  }
};

TEST_F(StorageTest, StorageDirectoryByBackupAttributeAvailability) {
  struct Case {
    const char* version;
    // The boundary lies between 5.0 and 5.0.1: "5.0" has no backup attribute, while "5.0.1" and
    // "5.1" do. A bare "5" counts as available although "5.0" does not, so the two spellings are
    // not interchangeable.
    bool available;
  } cases[] = {{"8.0", true},  {"5.0.1", true}, {"5.1", true}, {"5.0", false},
               {"4.3", false}, {"", false},     {"5", true}};
  for (const auto& c : cases) {
    // The loop relies on configure() dropping the kept storage path; otherwise every case would
    // see the answer for "8.0".
    configureVersion(c.version);
    EXPECT_EQ(ORVDocumentStorage::isBackupXAttributeAvailable(), c.available) << c.version;
    EXPECT_EQ(ORVDocumentStorage::storagePath(),
              c.available ? base::paths().documents : base::paths().caches)
        << c.version;
    // The flag is read after storagePath() has been called, and it must be true exactly when the
    // caches directory was chosen.
    EXPECT_EQ(base::UserDefaults::standard().boolForKey("PSLegacyStoragePathUsed"), !c.available)
        << c.version;
    // All cases share one settings file, so a flag left by an older version could otherwise be
    // read as the result of the next case.
    base::UserDefaults::standard().removeObjectForKey("PSLegacyStoragePathUsed");
  }
  EXPECT_EQ(ORVDocumentStorage::legacyStoragePath(), base::paths().caches);
}

TEST_F(StorageTest, ThePathIsKeptForTheProcess) {
  configureVersion("8.0");
  std::string first = ORVDocumentStorage::storagePath();
  EXPECT_EQ(first, storageDir() + "/Documents");
  device::DeviceFacts changed = device::facts();
  // Version 5.0 would select the caches directory in a fresh configuration, as the case table
  // above shows. Here the facts change without a new configuration, so both answers must stay as
  // they were. Files already stored would be out of reach if the path moved while the process
  // runs.
  changed.systemVersion = "5.0";
  device::setFacts(changed);
  EXPECT_EQ(ORVDocumentStorage::storagePath(), first);
  EXPECT_TRUE(ORVDocumentStorage::isBackupXAttributeAvailable());
}

TEST_F(StorageTest, BackupMarkOnFiles) {
  configure(options());
  std::string file = base::files::join(ORVDocumentStorage::storagePath(), "Lumivo.sqlite");
  ASSERT_TRUE(base::files::writeFileAtomically(file, "x"));
  // A probe with an unrelated attribute separates a file system without extended attributes, where
  // the test is skipped, from a real failure to set the mark.
  if (::setxattr(file.c_str(), "user.probe", "1", 1, 0) != 0) {
    GTEST_SKIP() << "this file system refuses extended attributes";
  }
  ORVDocumentStorage::addSkipBackupAttributeToFile(file);
  EXPECT_TRUE(base::files::isExcludedFromBackup(file, "com.apple.MobileBackup"));
  char value = 0;
  // getxattr() returns the number of bytes read, so 1 means that the mark exists and is a single
  // byte long. That byte is the number 1, not the character '1'. The name on disk carries the
  // "user." prefix that Linux requires for ordinary attributes, while isExcludedFromBackup() takes
  // the name without it.
  ASSERT_EQ(::getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1), 1);
  EXPECT_EQ(value, 1);
  ORVDocumentStorage::removeSkipBackupAttributeToFile(file);
  EXPECT_FALSE(base::files::isExcludedFromBackup(file, "com.apple.MobileBackup"));
  ORVDocumentStorage::removeSkipBackupAttributeToFile(file);  // without the mark: unchanged
  EXPECT_EQ(base::files::readFile(file), "x");
}

TEST_F(StorageTest, MarkingAMissingFileDoesNothingAndReportsNothing) {
  configure(options());
  int lines = 0;
  // The capture starts after configure(), so lines logged during configuration are not counted.
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string&) { ++lines; });
  std::string missing = base::files::join(ORVDocumentStorage::storagePath(), "missing.sqlite");
  ORVDocumentStorage::addSkipBackupAttributeToFile(missing);
  ORVDocumentStorage::removeSkipBackupAttributeToFile(missing);
  EXPECT_FALSE(base::files::exists(missing));
  EXPECT_EQ(lines, 0);
}

// args is taken by value because argv needs pointers to writable characters. They point into these
// strings, which live until the options have been parsed and returned.
base::Result<ORVLaunchOptions> parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  base::CommandLine cl(static_cast<int>(argv.size()), argv.data());
  return ORVLaunchOptions::fromCommandLine(cl);
}

TEST(LaunchOptions, CommandLineValues) {
  auto o = parse({"prog",
                  "--bundle-id",
                  "com.orvane.portomap",
                  "--storage",
                  "/tmp/s",
                  "--resources",
                  "/tmp/r",
                  "--idiom",
                  "tablet",
                  "--scale",
                  "3",
                  "--location",
                  "41.1496,-8.611",
                  "--machine",
                  "iPad4,1",
                  "--system-version",
                  "7.1",
                  "--interface",
                  "eth9",
                  "--network",
                  "cellular",
                  "--photos",
                  "/tmp/p"});
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->bundleIdentifier, "com.orvane.portomap");
  EXPECT_EQ(o->storage, "/tmp/s");
  EXPECT_EQ(o->resources, "/tmp/r");
  EXPECT_EQ(o->idiom, "tablet");
  EXPECT_EQ(o->scale, 3.0);
  EXPECT_EQ(o->location, (device::Coordinate{41.1496, -8.611}));
  EXPECT_EQ(o->machine, "iPad4,1");
  EXPECT_EQ(o->systemVersion, "7.1");
  EXPECT_EQ(o->networkInterface, "eth9");
  EXPECT_EQ(o->network, net::NetworkStatus::ReachableViaWWAN);
  EXPECT_EQ(o->photos, "/tmp/p");

  auto plain = parse({"prog"});
  ASSERT_TRUE(plain);
  // Options that were not given stay empty instead of taking a default value, so later code can
  // tell the two apart.
  EXPECT_FALSE(plain->bundleIdentifier);
  EXPECT_FALSE(plain->location);
  EXPECT_FALSE(plain->networkInterface);
  EXPECT_FALSE(plain->network);
  EXPECT_FALSE(plain->photos);
  for (const auto& [name, status] : {std::pair{"wifi", net::NetworkStatus::ReachableViaWiFi},
                                     std::pair{"cellular", net::NetworkStatus::ReachableViaWWAN},
                                     std::pair{"none", net::NetworkStatus::NotReachable}}) {
    auto fixed = parse({"prog", "--network", name});
    ASSERT_TRUE(fixed) << name;
    EXPECT_EQ(fixed->network, status) << name;
  }

  // Each entry holds one bad option and the text its error message must contain. "2x" shows that
  // trailing characters spoil a number, 91 exceeds the latitude limit of 90, "48.2" lacks a
  // longitude, and "WiFi" shows that network names are case-sensitive.
  struct Bad {
    std::vector<std::string> args;
    const char* mentions;
  } bad[] = {
      {{"prog", "--idiom", "watch"}, "--idiom"},
      {{"prog", "--scale", "0"}, "--scale"},
      {{"prog", "--scale", "2x"}, "--scale"},
      {{"prog", "--location", "91,0"}, "--location"},
      {{"prog", "--location", "48.2"}, "--location"},
      {{"prog", "--bundle-id", ""}, "--bundle-id"},
      {{"prog", "--network", "5g"}, "--network"},
      {{"prog", "--network", "WiFi"}, "--network"},
      {{"prog", "--photos", ""}, "--photos"},
  };
  for (const auto& b : bad) {
    const auto refused = parse(b.args);
    // args[1] is the option under test, as args[0] is the program name.
    EXPECT_FALSE(refused) << b.args[1];
    EXPECT_NE(refused.error().find(b.mentions), std::string::npos) << refused.error();
  }
}

class SetupTest : public ShellTest {};

TEST_F(SetupTest, ConfigurePlacesEverythingBelowTheStorageDirectory) {
  ORVLaunchOptions o = options();
  o.bundleIdentifier = "com.orvane.portomapbeta";
  o.idiom = "tablet";
  o.scale = 3;
  o.machine = "iPad4,4";
  configure(o);
  EXPECT_EQ(base::paths().documents, storageDir() + "/Documents");
  EXPECT_EQ(base::paths().caches, storageDir() + "/Caches");
  EXPECT_EQ(base::paths().temporary, storageDir() + "/tmp");
  EXPECT_EQ(base::paths().resources, resourcesDir());
  EXPECT_TRUE(base::files::isDirectory(base::paths().caches));
  // The settings file is named after the bundle identifier, so two editions with the same storage
  // directory don't share settings.
  EXPECT_EQ(base::UserDefaults::standard().path(),
            storageDir() + "/Preferences/com.orvane.portomapbeta.json");
  EXPECT_EQ(device::facts().idiom, device::Idiom::Tablet);
  EXPECT_EQ(device::facts().scale, 3.0);
  EXPECT_EQ(device::facts().machine, "iPad4,4");
  EXPECT_EQ(ORVAppType::appType(), 19);

  // Editions keep their settings apart; a path-like identifier stays inside.
  o.bundleIdentifier = "../../evil/citymaps";
  configure(o);
  // Each slash becomes an underscore and the dots stay: "../../evil/citymaps" turns into
  // ".._.._evil_citymaps". Without slashes the name is a single path component and can't climb out
  // of Preferences.
  EXPECT_EQ(base::UserDefaults::standard().path(),
            storageDir() + "/Preferences/.._.._evil_citymaps.json");
}

TEST_F(SetupTest, TheNetworkOptionFixesTheMonitorsStatusUntilTheNextConfiguration) {
  ORVLaunchOptions o = options();
  for (auto status : {net::NetworkStatus::ReachableViaWWAN, net::NetworkStatus::NotReachable,
                      net::NetworkStatus::ReachableViaWiFi}) {
    // No reset is needed between the passes, as each configuration replaces the status fixed by
    // the one before.
    o.network = status;
    configure(o);
    EXPECT_EQ(
        net::ReachabilityMonitor::reachabilityForInternetConnection()->currentReachabilityStatus(),
        status);
  }
  // Without the option the status is the live one, which is never cellular.
  o.network = net::NetworkStatus::ReachableViaWWAN;
  // Cellular is fixed first because the live status never has that value. A fixed status that
  // survived the next configuration would therefore show up in the last check.
  configure(o);
  o.network.reset();
  configure(o);
  EXPECT_NE(
      net::ReachabilityMonitor::reachabilityForInternetConnection()->currentReachabilityStatus(),
      net::NetworkStatus::ReachableViaWWAN);
}

TEST_F(SetupTest, AMissingInformationFileStopsAtTheFirstEditionQuery) {
  std::vector<std::string> lines;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  ORVLaunchOptions o = options();
  o.resources = temp_.file("no-package");
  // This calls ORVShellSetup directly, as the fixture's configure() would first write a valid
  // Info.json. Configuration itself succeeds without the file; the error is thrown only when the
  // edition is asked for.
  base::Status configured = ORVShellSetup::configure(o);
  ASSERT_TRUE(configured.ok()) << configured.error();
  EXPECT_THROW(ORVAppType::appType(), ORVConfigurationError);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("Info.json"), std::string::npos) << lines[0];

  // Now the file exists but can't be parsed. The shell is configured again so that the next query
  // reads this file, and the log is cleared so that lines[0] belongs to the second attempt.
  writeResource("Info.json", "{ not json");
  lines.clear();
  configured = ORVShellSetup::configure(options());
  ASSERT_TRUE(configured.ok()) << configured.error();
  EXPECT_THROW(ORVAppType::appType(), ORVConfigurationError);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("not a JSON object"), std::string::npos) << lines[0];
}

TEST_F(SetupTest, AStorageDirectoryThatCannotBeMadeFailsConfiguration) {
  std::string blocker = temp_.file("file");
  ASSERT_TRUE(base::files::writeFileAtomically(blocker, "x"));
  ORVLaunchOptions o = options();
  // The parent of this path is a regular file, so no directory can be created below it, whatever
  // permissions the test runs with.
  o.storage = blocker + "/below";
  base::LogCapture capture([](base::LogLevel, const std::string&, const std::string&) {});
  const base::Status configured = ORVShellSetup::configure(o);
  EXPECT_FALSE(configured.ok());
  EXPECT_NE(configured.error().find(blocker), std::string::npos) << configured.error();
}

}  // namespace

namespace {

// Several threads make the first queries after a configuration at once, and each must get the same
// answers. Nothing is queried between configuring and starting the threads, because that would
// fill the kept values early and leave no race to test.
TEST_F(SetupTest, FirstCallsFromSeveralThreadsAgree) {
  setEnv("LANG", "fr_FR.UTF-8");
  configureWithBundleId("com.orvane.viennamapbeta");
  constexpr int kThreads = 8;
  // The vector has its full size before any thread starts, and each thread writes only its own
  // element, so no lock is needed. The elements are read after all threads have been joined.
  std::vector<std::string> answers(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&answers, i] {
      answers[i] = std::to_string(ORVAppType::appType()) + " " +
                   ORVAppType::getAppNameCleaned().value_or("-") + " " +
                   ORVDeviceInformationSingleton::getSupportedLanguageString() + " " +
                   std::to_string(ORVDeviceInformationSingleton::getSupportedLanguage()) + " " +
                   ORVDeviceInformationSingleton::UserAgent().value_or("-") + " " +
                   ORVDocumentStorage::storagePath() + " " +
                   ORVDeviceInformationSingleton::unqiuetDeviceDistinctID().value_or("-");
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& answer : answers) EXPECT_EQ(answer, answers[0]);
  // Only the start is compared with fixed text, since the storage path further on lies in a
  // temporary directory that differs between runs. "Orvane 2.4.1" matches the name and version in
  // the default Info.json, and "fr" follows from LANG.
  EXPECT_TRUE(answers[0].starts_with("6 viennamap fr 2 Orvane 2.4.1 ")) << answers[0];
}

}  // namespace
