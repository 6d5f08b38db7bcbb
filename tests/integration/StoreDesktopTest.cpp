// The map store as a user meets it on a phone: on a fresh storage, with no
// map installed, `orvane`'s window opens on the catalogue of downloadable
// maps; clicks walk to Portugal and to Porto's detail, whose "Download"
// fetches Porto from a loopback map server (named by the package's
// "MAP_BASE_URL" and "INDEXED_MAP_BASE_URL") and installs it; "No" to
// another download shows Porto's streets on the map screen. Screenshots in
// build/test-output/desktop/store/.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/ZipTestArchive.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/net/support/TestHttpServer.h"
#include "support/DesktopProgram.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

// Zips `entries` at `archive` and serves the archive at `path` (with an ETag,
// as the map server does). False when the archive could not be written.
bool serveZip(orvtest::TestHttpServer& server, const std::string& path,
              const std::vector<cataloguetest::ZipEntry>& entries, const std::string& archive) {
  if (!cataloguetest::writeZip(archive, entries)) return false;
  const auto bytes = base::files::readFile(archive);
  if (!bytes) return false;
  server.serveFile(path, orvtest::TestHttpServer::File(*bytes).withETag("\"1\""));
  return true;
}

TEST(StoreDesktopTest, AFreshPhoneStorageOpensOnTheCatalogueAndDownloadsPorto) {
  auto server = orvtest::XvfbServer::start(1400, 1400);
  ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
  orvtest::TempDir dir;
  const std::string storage = dir.file("storage");
  ASSERT_TRUE(base::files::createDirectories(storage + "/Documents"));
  // The package with its map server on the loopback, serving Porto and the
  // standard style sheet.
  orvtest::TestHttpServer maps;
  ASSERT_TRUE(maps.isRunning());
  const std::string scratch = dir.file("scratch");
  ASSERT_TRUE(base::files::createDirectories(scratch));
  // Porto as citygen imports it from the OpenStreetMap extract, zipped as
  // the map server offers a map: database, add-ons, binary map and index.
  const std::string imported = dir.file("porto-import");
  ASSERT_TRUE(base::files::createDirectories(imported));
  ASSERT_EQ(orvtest::importPorto(imported, dir.path()), "");
  std::vector<cataloguetest::ZipEntry> entries;
  for (const char* name :
       {"porto.orvdb", "porto.orvdbAddon", "porto.orvbin", "porto.idx", "porto.bidx"}) {
    const auto bytes = base::files::readFile(imported + "/" + name);
    ASSERT_TRUE(bytes) << name;
    entries.push_back({name, *bytes, false, false});
  }
  ASSERT_TRUE(serveZip(maps, "/indexed/v6/porto.v44.zip", entries, scratch + "/porto.zip"));
  // The style sheet citygen wrote beside the map, zipped as its directory.
  std::vector<cataloguetest::ZipEntry> styleEntries;
  for (const auto& item :
       std::filesystem::recursive_directory_iterator(imported + "/orvane_1373637631")) {
    if (!item.is_regular_file()) continue;
    const auto bytes = base::files::readFile(item.path().string());
    ASSERT_TRUE(bytes) << item.path();
    styleEntries.push_back(
        {std::filesystem::relative(item.path(), imported).string(), *bytes, false, false});
  }
  ASSERT_TRUE(
      serveZip(maps, "/indexed/v6/orvane_1373637631.zip", styleEntries, scratch + "/style.zip"));
  const std::filesystem::path package = orvtest::packageResources();
  const std::string resources = dir.file("resources");
  ASSERT_TRUE(base::files::createDirectories(resources));
  for (const auto& entry : std::filesystem::directory_iterator(package)) {
    if (entry.path().filename() == "Info.json") continue;
    std::error_code error;
    std::filesystem::create_symlink(
        entry.path(), std::filesystem::path(resources) / entry.path().filename(), error);
    ASSERT_FALSE(error) << error.message();
  }
  const auto info = base::files::readFile((package / "Info.json").string());
  ASSERT_TRUE(info);
  auto json = nlohmann::json::parse(*info);
  json["MAP_BASE_URL"] = maps.url("/maps");
  json["INDEXED_MAP_BASE_URL"] = maps.url("/indexed");
  json["ARTICLE_BASE_URL"] = maps.url("/articles");
  ASSERT_TRUE(base::files::writeFileAtomically(resources + "/Info.json", json.dump(2)));

  std::string problem;
  auto program = orvtest::DesktopProgram::start(
      **server, "orvane", {"--storage", storage, "--resources", resources, "--network", "wifi"},
      dir.file("orvane.log"), &problem);
  ASSERT_TRUE(program) << problem;
  ASSERT_TRUE(program->waitForWindow("Orvane")) << program->log();
  const gfx::Image shot = program->captureWhenSteady();
  ASSERT_FALSE(shot.isNull());
  orvtest::saveScreenshot(shot, "store/phone-1-catalogue");
  // Portugal, the fifth country row, opens the country's level.
  ASSERT_TRUE(
      orvtest::clickAndWaitForChange(*program, shot.width() / 3, 524 * shot.height() / 1136));
  const gfx::Image country = program->captureWhenSteady();
  ASSERT_FALSE(country.isNull());
  orvtest::saveScreenshot(country, "store/phone-2-portugal");
  // Porto, its one map, opens the map's detail.
  ASSERT_TRUE(
      orvtest::clickAndWaitForChange(*program, shot.width() / 3, 172 * shot.height() / 1136));
  const gfx::Image detail = program->captureWhenSteady();
  ASSERT_FALSE(detail.isNull());
  orvtest::saveScreenshot(detail, "store/phone-3-porto-detail");
  // "Download" fetches and installs Porto; "No" to another download; the
  // map screen shows Porto.
  ASSERT_TRUE(
      orvtest::clickAndWaitForChange(*program, shot.width() / 2, 434 * shot.height() / 1136));
  gfx::Image question;
  const bool answered = orvtest::answerAlert(*program, 0, 2, 120, &question);
  if (!question.isNull()) orvtest::saveScreenshot(question, "store/phone-4-question");
  ASSERT_TRUE(answered) << program->log();
  EXPECT_NE(program->log().find("installed map 9001 (porto)"), std::string::npos) << program->log();
  // The side menu shows the new map without animation.
  EXPECT_TRUE(orvtest::pollUntil(30, [&] {
    return program->log().find("showing map 9001 (not animated)") != std::string::npos;
  })) << program->log();
  // Porto's streets, not the grey of a map without tiles.
  gfx::Image map;
  EXPECT_TRUE(orvtest::pollUntil(60,
                                 [&] {
                                   map = program->captureWhenSteady();
                                   return !map.isNull() && orvtest::greyMapShare(map) < 0.2;
                                 }))
      << "the map screen stays grey: " << program->log();
  ASSERT_FALSE(map.isNull());
  orvtest::saveScreenshot(map, "store/phone-5-porto-map");
  program->close();
  EXPECT_EQ(program->waitForExit(), 0) << program->log();
}

}  // namespace
