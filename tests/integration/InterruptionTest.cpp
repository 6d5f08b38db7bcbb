// The download and installation programs killed (SIGKILL, through their
// --test-kill-at seam) or meeting a full disk (--test-fail-writes-at) at each
// named step: afterwards the storage opens, the map that was active is still
// active and draws, and the next start leaves no working folder behind.
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/ZipTestArchive.h"
#include "citygen/MapDatabaseWriter.h"
#include "mapview/TileTestCity.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/net/support/TestHttpServer.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using orvtest::TestHttpServer;
using orvtest::ToolRun;

// Vienna (map 1, active before each case) and Salzburg (map 2, the map the
// programs install), as the catalogue of the application package offers them.
tiletest::TestMap vienna() {
  // The version goes into the archive name the server offers (here vienna.v45.zip), and the two
  // coordinate pairs are the corners from which draws() finds the middle tile.
  return {1, "vienna", {48.235, 16.330}, {48.180, 16.390}, 45};
}
tiletest::TestMap salzburg() {
  // Version 47 has to agree with the --map-version that installSalzburg() passes by hand.
  return {2, "salzburg", {47.835, 13.010}, {47.780, 13.080}, 47};
}

// The order counts: the update test walks this list and treats "map-accepted" and each step after
// it as accepted. Of the eight steps, an update killed at the first five must be undone and one
// killed at the last three must stay.
const char* const kDownloadSteps[] = {"transfer-received", "archive-unpacked", "old-files-kept",
                                      "files-placed",      "map-checked",      "map-accepted",
                                      "map-registered",    "download-finished"};
// Only after the last of these is the new map the active one, so the full-disk test names the
// first two itself instead of walking this list.
const char* const kInstallSteps[] = {"install-checked", "install-registered", "install-activated"};

std::string resources() {
  return std::string(ORV_BUILD_DIR) + "/share/orvane";
}

// The archive of a directory's files below `prefix` (or of the named files).
std::string zipOf(const std::string& root, const std::vector<std::string>& names,
                  const std::string& path) {
  // Entry names are relative to `root`, so a directory given by name keeps that name as the first
  // part of its entries' paths. A file that cannot be read goes in as an empty entry.
  std::vector<cataloguetest::ZipEntry> entries;
  for (const std::string& name : names) {
    const std::string full = base::files::join(root, name);
    if (base::files::isDirectory(full)) {
      for (const auto& item : std::filesystem::recursive_directory_iterator(full)) {
        if (!item.is_regular_file()) continue;
        entries.push_back({std::filesystem::relative(item.path(), root).string(),
                           base::files::readFile(item.path().string()).value_or("")});
      }
    } else {
      entries.push_back({name, base::files::readFile(full).value_or("")});
    }
  }
  // A fatal assertion can stand only in a function returning void, so a failed write is recorded
  // here and the function still returns a value.
  EXPECT_TRUE(cataloguetest::writeZip(path, entries)) << path;
  return base::files::readFile(path).value_or("");
}

// Holds what a suite's cases share, one temporary directory and one server, and the helpers that
// run the programs and inspect a storage. Cases never work on the template itself: each takes a
// copy under its own name, so what one killed run leaves behind cannot reach the next.
class Interruptions : public ::testing::Test {
 protected:
  // GoogleTest calls this once for each derived suite. The server must offer the maps, the style
  // and the map list before the first download, which builds the template that the cases copy.
  static void SetUpTestSuite() {
    dir_ = new orvtest::TempDir();
    server_ = new TestHttpServer();
    const std::string packages = dir_->file("packages");
    ASSERT_TRUE(base::files::createDirectories(packages));
    for (const auto& map : {vienna(), salzburg()}) {
      ASSERT_TRUE(tiletest::writeMapFiles(packages, map).ok());
      // For Vienna this gives vienna.v45.zip, which names the file in the temporary directory, the
      // path below /v6/ and, in quotes, the ETag.
      const std::string archive = map.baseName + ".v" + std::to_string(map.version) + ".zip";
      server_->serveFile(
          "/v6/" + archive,
          TestHttpServer::File(zipOf(packages, {map.baseName + ".orvdb", map.baseName + ".orvbin"},
                                     dir_->file(archive)))
              .withETag("\"" + archive + "\""));
    }
    // The style goes into the same packages directory but is served as an archive of its own, with
    // its folder name kept inside.
    ASSERT_TRUE(tiletest::writeStyle(packages).ok());
    server_->serveFile(
        "/v6/orvane_1373637631.zip",
        TestHttpServer::File(zipOf(packages, {"orvane_1373637631"}, dir_->file("style.zip"))));
    // The served map list is the very file the programs also find in their resources, so both
    // sides know the same maps.
    server_->serveFile(
        "/v6/LumivoDownloadList_60.sqlite",
        TestHttpServer::File(
            base::files::readFile(resources() + "/LumivoDownloadList_60.sqlite").value_or("")));

    // The storage every case starts from: Vienna downloaded and active.
    const ToolRun first = download(templateStorage(), 1);
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    // Most cases later expect map 1 to have stayed active, which would mean nothing if it were not
    // active in the template.
    ASSERT_EQ(activeMap(templateStorage()), 1);
  }
  static void TearDownTestSuite() {
    // The pointers are static members of the base class, so suites run in one process share them
    // in turn: each suite frees its pair here and the next setup allocates a new one.
    delete server_;
    delete dir_;
  }

  static std::string templateStorage() { return dir_->file("template"); }

  static ToolRun run(const std::string& tool, const std::string& storage,
                     std::vector<std::string> arguments) {
    // The options common to the tools come first and the caller's follow. The log path is the
    // storage path with ".log" added, so it lies beside the storage and is neither copied with it
    // nor seen by workingFolders().
    std::vector<std::string> all = {"--storage", storage, "--resources", resources()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return orvtest::runProgram(tool, all, storage + ".log", orvtest::Captured::OutputAndErrors);
  }
  static ToolRun download(const std::string& storage, std::int64_t mapId,
                          std::vector<std::string> seam = {}) {
    // `seam` carries the test options, for example {"--test-kill-at", "files-placed"}; left empty,
    // the download runs undisturbed.
    std::vector<std::string> arguments = {"--server", server_->url(""), "--map",
                                          std::to_string(mapId)};
    arguments.insert(arguments.end(), seam.begin(), seam.end());
    return run("orvane-download", storage, arguments);
  }
  static ToolRun install(const std::string& storage, std::vector<std::string> arguments) {
    std::vector<std::string> all = {"--headless", "--install"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return run("orvane", storage, all);
  }
  static ToolRun installSalzburg(const std::string& storage, std::vector<std::string> seam = {}) {
    // The database is named without a directory, so callers first write Salzburg's files into the
    // storage's Documents folder.
    std::vector<std::string> arguments = {
        "salzburg.orvdb", "--map-id", "2", "--map-name", "Salzburg", "--country", "AT",
        "--map-version",  "47"};
    arguments.insert(arguments.end(), seam.begin(), seam.end());
    return install(storage, arguments);
  }

  // A fresh copy of the template storage.
  std::string storageFromTemplate(const std::string& name) {
    const std::string storage = dir_->file(name);
    // std::filesystem::copy throws when a target file already exists and no overwrite option is
    // given, so whatever has this name is removed first.
    base::files::removeAll(storage);
    std::filesystem::copy(templateStorage(), storage, std::filesystem::copy_options::recursive);
    return storage;
  }

  static std::string documents(const std::string& storage) {
    return base::files::join(storage, "Documents");
  }

  static std::optional<std::int64_t> activeMap(const std::string& storage) {
    // The list is opened read-only, so that looking at it after a killed run does not alter the
    // state being judged.
    base::Database list;
    if (!list.open(base::files::join(documents(storage), "Lumivo.sqlite"),
                   base::OpenMode::ReadOnly)) {
      // An empty optional equals no map id, so a list that does not open fails the caller's
      // comparison.
      return std::nullopt;
    }
    // An aggregate without grouping returns one row even when no map is active; its value is then
    // NULL.
    return list.queryInt64("select group_concat(MAP_ID) from MAPS where ACTIVE = 1");
  }

  static bool listIsWhole(const std::string& storage) {
    // SQLite answers integrity_check with the single text "ok" when it finds no damage. A list
    // that does not open counts as not whole.
    base::Database list;
    return list.open(base::files::join(documents(storage), "Lumivo.sqlite"),
                     base::OpenMode::ReadOnly) &&
           list.queryText("PRAGMA integrity_check") == "ok";
  }

  // Whether the map's middle tile is drawn from its files (the tile caches removed first).
  static bool draws(const std::string& storage, const tiletest::TestMap& map) {
    // A tile kept from an earlier run could otherwise be handed out although the map's files are
    // damaged or gone.
    base::files::removeAll(base::files::join(storage, "Caches"));
    const auto tile = tiletest::tileAt(tiletest::centreOf(map), 14);
    const ToolRun drawn = run("orvane-tile", storage,
                              {"--tile", std::to_string(tile.x), std::to_string(tile.y), "14"});
    EXPECT_EQ(drawn.exitStatus, 0) << drawn.output;
    // Exit status 0 alone is not enough: the tool must also report the tile as "rendered". The
    // expectation above only adds the tool's output to the failure message.
    return drawn.exitStatus == 0 && drawn.output.find("rendered") != std::string::npos;
  }

  // An older Vienna (other corners, so other bytes) installed as the active map.
  static void installOlderVienna(const std::string& storage) {
    // Each corner is moved by 0.001 degrees and the version is 44, one below the served 45, so
    // downloading map 1 afterwards is a real update.
    const tiletest::TestMap older{1, "vienna", {48.236, 16.331}, {48.181, 16.391}, 44};
    // The files replace the copied Vienna in place; the install that follows then records version
    // 44 for them.
    ASSERT_TRUE(tiletest::writeMapFiles(documents(storage), older).ok());
    const ToolRun installed =
        install(storage, {"vienna.orvdb", "--map-id", "1", "--map-name", "Vienna", "--country",
                          "AT", "--map-version", "44"});
    ASSERT_EQ(installed.exitStatus, 0) << installed.output;
    ASSERT_EQ(activeMap(storage), 1);
  }

  static std::vector<std::string> workingFolders(const std::string& storage) {
    std::vector<std::string> found;
    for (const std::string& name : base::files::listDirectory(documents(storage))) {
      // rfind with position 0 can match only at the start of the name, so it tests for a prefix.
      // The three prefixes exclude each other, so a folder is listed once at most.
      for (const char* prefix : {".unpacking-", ".replaced-", ".removed-"}) {
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
      }
    }
    return found;
  }

  // Set by SetUpTestSuite() and valid until TearDownTestSuite(); the static helpers rely on both.
  static orvtest::TempDir* dir_;
  static TestHttpServer* server_;
};

orvtest::TempDir* Interruptions::dir_ = nullptr;
TestHttpServer* Interruptions::server_ = nullptr;

// One suite for downloads, one for updates of the active map, one for
// installs: each sets the server and the template storage up for itself, so
// that the suites can run side by side as programs of their own.
class DownloadInterruptions : public Interruptions {};
class UpdateInterruptions : public Interruptions {};
class InstallInterruptions : public Interruptions {};

// Each step gets two runs on one storage: the first is killed and must leave Vienna usable, the
// second runs undisturbed and must finish the job and clear up.
TEST_F(DownloadInterruptions, ADownloadKilledAtAnyStepLeavesTheActiveMapWorking) {
  for (const char* step : kDownloadSteps) {
    SCOPED_TRACE(step);
    const std::string storage = storageFromTemplate(std::string("killed-") + step);
    const ToolRun killed = download(storage, 2, {"--test-kill-at", step});
    // This proves that the kill took place. With a step name the program never reaches, the
    // download would end by itself and the checks below would say nothing about an interruption.
    ASSERT_EQ(killed.signal, SIGKILL) << "the step was not reached:\n" << killed.output;

    EXPECT_TRUE(listIsWhole(storage));
    // This holds even for "map-registered" and "download-finished": Salzburg becomes active only
    // when a run gets past the last named step, as the second download does.
    EXPECT_EQ(activeMap(storage), 1);
    EXPECT_TRUE(draws(storage, vienna()));

    const ToolRun next = download(storage, 2);
    EXPECT_EQ(next.exitStatus, 0) << next.output;
    EXPECT_EQ(activeMap(storage), 2);
    EXPECT_TRUE(draws(storage, salzburg()));
    EXPECT_EQ(workingFolders(storage), std::vector<std::string>{});
  }
}

TEST_F(UpdateInterruptions, AnUpdateOfTheActiveMapKilledAtAnyStepIsUndoneOrKeptWhole) {
  const auto newBinaryMap = base::files::readFile(dir_->file("packages/vienna.orvbin"));
  // Declared outside the loop because it stays true once set: false for "transfer-received" up to
  // "map-checked", true for "map-accepted", "map-registered" and "download-finished".
  bool accepted = false;  // from "map-accepted" on, the new files are the map's
  for (const char* step : kDownloadSteps) {
    SCOPED_TRACE(step);
    accepted = accepted || std::string(step) == "map-accepted";
    const std::string storage = storageFromTemplate(std::string("update-") + step);
    installOlderVienna(storage);
    const std::string binaryMap = base::files::join(documents(storage), "vienna.orvbin");
    const auto oldBinaryMap = base::files::readFile(binaryMap);
    // The check after the sweep tells old from new by these bytes alone, so they must differ. Two
    // failed reads would compare equal and stop the test here too.
    ASSERT_FALSE(oldBinaryMap == newBinaryMap);

    const ToolRun killed = download(storage, 1, {"--test-kill-at", step});
    ASSERT_EQ(killed.signal, SIGKILL) << "the step was not reached:\n" << killed.output;
    EXPECT_TRUE(listIsWhole(storage));
    // The old or the new version is active, never none.
    EXPECT_EQ(activeMap(storage), 1);

    // The next start of a download sweeps: an update that was not accepted is undone.
    const ToolRun next = download(storage, 2);
    EXPECT_EQ(next.exitStatus, 0) << next.output;
    // The run before this fetched map 2 on purpose: downloading map 1 again would put the new file
    // in place and hide whether the interrupted update had been undone.
    EXPECT_TRUE(base::files::readFile(binaryMap) == (accepted ? newBinaryMap : oldBinaryMap))
        << (accepted ? "the accepted update stays" : "the old map is back");
    EXPECT_TRUE(draws(storage, vienna()));
    EXPECT_EQ(workingFolders(storage), std::vector<std::string>{});
  }
}

// The exit status is left open here, unlike in the download of a second map. What must hold at
// each step is that the program ends by itself, map 1 stays active and draws, and the message fits
// that state.
TEST_F(UpdateInterruptions, AnUpdateOfTheActiveMapMeetingAFullDiskKeepsItActiveAndSaysWhatIsTrue) {
  for (const char* step : kDownloadSteps) {
    SCOPED_TRACE(step);
    const std::string storage = storageFromTemplate(std::string("update-full-") + step);
    installOlderVienna(storage);
    const ToolRun ended = download(storage, 1, {"--test-fail-writes-at", step});
    EXPECT_EQ(ended.signal, 0) << ended.output;
    EXPECT_TRUE(listIsWhole(storage));
    EXPECT_EQ(activeMap(storage), 1);
    EXPECT_TRUE(draws(storage, vienna()));
    // Not every step has to lead to this message, but a run that prints it must also say which map
    // remains active.
    if (ended.output.find("cannot be made the active map") != std::string::npos) {
      EXPECT_NE(ended.output.find("map 1 stays the active map"), std::string::npos) << ended.output;
    }
  }
}

TEST_F(DownloadInterruptions, ADownloadMeetingAFullDiskAtAnyStepFailsAndLeavesTheActiveMap) {
  for (const char* step : kDownloadSteps) {
    SCOPED_TRACE(step);
    const std::string storage = storageFromTemplate(std::string("full-") + step);
    const ToolRun failed = download(storage, 2, {"--test-fail-writes-at", step});
    // Signal 0 means the program ended by itself: a failed write has to be handled and reported
    // through the exit status, not end in a crash.
    EXPECT_EQ(failed.signal, 0) << failed.output;
    EXPECT_NE(failed.exitStatus, 0) << failed.output;
    if (failed.output.find("cannot be made the active map") != std::string::npos) {
      EXPECT_NE(failed.output.find("map 1 stays the active map"), std::string::npos)
          << failed.output;
    }

    EXPECT_TRUE(listIsWhole(storage));
    EXPECT_EQ(activeMap(storage), 1);
    EXPECT_TRUE(draws(storage, vienna()));
    // The same storage is used again without the write failure, which shows that the failed
    // attempt does not block a later one and that its working folders get swept.
    const ToolRun next = download(storage, 2);
    EXPECT_EQ(next.exitStatus, 0) << next.output;
    EXPECT_EQ(workingFolders(storage), std::vector<std::string>{});
  }
}

TEST_F(InstallInterruptions, AnInstallKilledAtAnyStepChangesTheActiveMapWholeOrNotAtAll) {
  for (const char* step : kInstallSteps) {
    SCOPED_TRACE(step);
    const std::string storage = storageFromTemplate(std::string("install-") + step);
    // An install takes files that already lie in Documents, so they are put there by hand; the
    // template holds only Vienna's.
    ASSERT_TRUE(tiletest::writeMapFiles(documents(storage), salzburg()).ok());
    const ToolRun killed = installSalzburg(storage, {"--test-kill-at", step});
    ASSERT_EQ(killed.signal, SIGKILL) << "the step was not reached:\n" << killed.output;

    EXPECT_TRUE(listIsWhole(storage));
    // "install-checked" and "install-registered" must leave map 1 active, "install-activated" must
    // leave map 2. The drawn tile is chosen to match, so the active map is also shown to be
    // usable.
    const bool activated = std::string(step) == "install-activated";
    EXPECT_EQ(activeMap(storage), activated ? 2 : 1);
    EXPECT_TRUE(draws(storage, activated ? salzburg() : vienna()));

    // After a kill at the last step the map is already registered and active, so this also
    // requires that installing the same map again succeeds.
    const ToolRun next = installSalzburg(storage);
    EXPECT_EQ(next.exitStatus, 0) << next.output;
    EXPECT_EQ(activeMap(storage), 2);
  }
}

TEST_F(InstallInterruptions, AnInstallMeetingAFullDiskLeavesTheActiveMap) {
  // "install-activated" is left out because by then map 2 is the active one, and the claim that
  // the active map stays could not hold.
  for (const char* step : {"install-checked", "install-registered"}) {
    SCOPED_TRACE(step);
    const std::string storage = storageFromTemplate(std::string("install-full-") + step);
    ASSERT_TRUE(tiletest::writeMapFiles(documents(storage), salzburg()).ok());
    const ToolRun failed = installSalzburg(storage, {"--test-fail-writes-at", step});
    EXPECT_EQ(failed.signal, 0) << failed.output;
    // Status 1 is a refused or failed install; a wrong command line gives 2, as the negative map
    // id in the next test does.
    EXPECT_EQ(failed.exitStatus, 1) << failed.output;
    EXPECT_NE(failed.output.find("the active map stays as it was"), std::string::npos)
        << failed.output;
    EXPECT_TRUE(listIsWhole(storage));
    EXPECT_EQ(activeMap(storage), 1);
    EXPECT_TRUE(draws(storage, vienna()));
  }
}

// One storage collects a set of map files, each with a single defect, and the installs are then
// tried on it one after another.
TEST_F(InstallInterruptions, AFailedInstallKeepsTheActiveMapAndNamesTheCause) {
  const std::string storage = storageFromTemplate("refused");
  const std::string maps = documents(storage);
  // A SQLite file starts with a fixed header text, so 8192 bytes of "x" make SQLite report "file
  // is not a database".
  ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(maps, "broken.orvdb"),
                                               std::string(8192, 'x')));
  {
    // The inner scope closes the database before the program opens it. The table makes it a real,
    // readable database that merely lacks a map configuration.
    base::Database empty;
    ASSERT_TRUE(empty.open(base::files::join(maps, "empty.orvdb")));
    ASSERT_TRUE(empty.execute("CREATE TABLE t (x)"));
  }
  citygen::MapConfig winter;
  // Name and creation time together form the style's name, winter_1400000000, which the expected
  // message repeats. No such style is written to the maps directory.
  winter.stylesheetName = "winter";
  winter.stylesheetCreatedAt = 1400000000;
  ASSERT_TRUE(
      citygen::MapDatabaseWriter::write(base::files::join(maps, "winter.orvdb"), winter).ok());
  ASSERT_TRUE(tiletest::writeMapFiles(maps, salzburg()).ok());
  // Salzburg's database beside a damaged file of each other kind.
  const auto salzburgBinaryMap = base::files::readFile(base::files::join(maps, "salzburg.orvbin"));
  ASSERT_TRUE(salzburgBinaryMap);
  const std::pair<const char*, std::string> damagedFiles[] = {
      {"cutbin.orvbin", salzburgBinaryMap->substr(0, salzburgBinaryMap->size() / 2)},
      {"badaddon.orvdbAddon", std::string(4096, 'a')},
      {"badindex.idx", "not an index"}};
  for (const auto& [name, bytes] : damagedFiles) {
    // The stem ties the files together: "badaddon.orvdbAddon" gives "badaddon", so a sound copy of
    // Salzburg's database becomes badaddon.orvdb and the add-on is the only bad file of that map.
    const std::string stem = std::filesystem::path(name).stem().string();
    std::filesystem::copy_file(base::files::join(maps, "salzburg.orvdb"),
                               base::files::join(maps, stem + ".orvdb"));
    ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(maps, name), bytes));
    // A map is installed only with its binary map, so the others carry
    // Salzburg's whole one.
    if (stem != "cutbin") {
      ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(maps, stem + ".orvbin"),
                                                   *salzburgBinaryMap));
    }
  }
  // Without a binary map, the install could be refused for that instead of for the missing style
  // sheet.
  ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(maps, "winter.orvbin"),
                                               *salzburgBinaryMap));
  // `message` is a part of the output, not the whole, so a text may break off where the wording is
  // left open. Most cases use the free map id 7, so that they are not refused over an id already
  // in use.
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string message;
  } cases[] = {
      {"another map's files",
       {"vienna.orvdb", "--map-id", "7", "--map-name", "V", "--country", "AT"},
       1,
       "the map files \"vienna\" belong to the installed map 1"},
      {"a cut-off binary map",
       {"cutbin.orvdb", "--map-id", "7", "--map-name", "C", "--country", "AT"},
       1,
       "cutbin.orvbin is refused: it is damaged"},
      {"a damaged add-on database",
       {"badaddon.orvdb", "--map-id", "7", "--map-name", "A", "--country", "AT"},
       1,
       "badaddon.orvdbAddon is refused: it "},
      {"a damaged place index",
       {"badindex.orvdb", "--map-id", "7", "--map-name", "I", "--country", "AT"},
       1,
       "badindex.idx is refused: it is damaged"},
      {"a database that does not open",
       {"broken.orvdb", "--map-id", "7", "--map-name", "B", "--country", "AT"},
       1,
       "does not open: file is not a database"},
      {"a database without a map configuration",
       {"empty.orvdb", "--map-id", "7", "--map-name", "E", "--country", "AT"},
       1,
       "has no map configuration"},
      {"a missing style sheet",
       {"winter.orvdb", "--map-id", "7", "--map-name", "W", "--country", "AT"},
       1,
       "the style sheet winter_1400000000 of the map is not in the maps directory"},
      {"a map searched through its database, without place tables",
       {"salzburg.orvdb", "--map-id", "2", "--map-name", "S", "--country", "AT", "--map-version",
        "35"},
       1,
       "cannot be indexed: no such table: main.MM_OBJECT"},
      {"a negative map id",
       {"salzburg.orvdb", "--map-id", "-1", "--map-name", "S", "--country", "AT"},
       2,
       "usage: orvane"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ToolRun refused = install(storage, c.arguments);
    EXPECT_EQ(refused.exitStatus, c.exitStatus) << refused.output;
    EXPECT_NE(refused.output.find(c.message), std::string::npos) << refused.output;
    // Checked after every refusal, because the cases share the storage and a later one would
    // otherwise start from a changed active map.
    EXPECT_EQ(activeMap(storage), 1);
  }
  EXPECT_TRUE(draws(storage, vienna()));
}

// Here success has two sides: the map is registered and its database indexed, yet the active map
// in the list remains Vienna.
TEST_F(InstallInterruptions,
       AMapSearchedThroughItsDatabaseIsInstalledWithoutBecomingTheStoredActiveMap) {
  const std::string storage = storageFromTemplate("database-search");
  const std::string maps = documents(storage);
  ASSERT_TRUE(tiletest::writeMapFiles(maps, salzburg()).ok());
  {
    base::Database db;
    ASSERT_TRUE(db.open(base::files::join(maps, "salzburg.orvdb")));
    // The tables stay empty, since the install needs only their presence and columns to build its
    // indexes. Without them the same command is refused with "no such table: main.MM_OBJECT".
    ASSERT_TRUE(
        db.execute("CREATE TABLE MM_OBJECT (MM_OBJECT_ID INTEGER PRIMARY KEY, OBJECT_NAME TEXT, "
                   "LATITUDE REAL, LONGITUDE REAL, OBJ_TYPE INTEGER, BOUNDARY_ID INTEGER);"
                   "CREATE TABLE ORV_ADDRESSES (MM_OBJECT_ID INTEGER, addrhouseno TEXT)"));
  }
  // Version 35 brings about the search through the database; installSalzburg() passes 47 and
  // succeeds without these tables.
  const ToolRun installed =
      install(storage, {"salzburg.orvdb", "--map-id", "2", "--map-name", "Salzburg", "--country",
                        "AT", "--map-version", "35"});
  ASSERT_EQ(installed.exitStatus, 0) << installed.output;
  EXPECT_NE(installed.output.find("searched through its database"), std::string::npos)
      << installed.output;
  // Start-up would not restore it as the active map: the stored one stays.
  EXPECT_EQ(activeMap(storage), 1);
  base::Database list;
  ASSERT_TRUE(list.open(base::files::join(maps, "Lumivo.sqlite"), base::OpenMode::ReadOnly));
  // The new row must be in the list with its version although the map is not marked active.
  EXPECT_EQ(list.queryInt64("select VERSION from MAPS where MAP_ID = 2"), 35);
  base::Database map;
  ASSERT_TRUE(map.open(base::files::join(maps, "salzburg.orvdb"), base::OpenMode::ReadOnly));
  // The statements above create no index, and SQLite makes none for an INTEGER PRIMARY KEY, so
  // finding all six names shows that the install added them.
  EXPECT_EQ(map.queryInt64("select count(*) from sqlite_master where type = 'index' and name in "
                           "('ix6', 'ix7lat', 'ix7lon', 'ix8', 'ix9', 'ix10')"),
            6);
  EXPECT_TRUE(draws(storage, vienna()));
}

}  // namespace
