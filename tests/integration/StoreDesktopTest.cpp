// The map store as a user meets it on a phone: on a fresh storage, with no
// map installed, `orvane`'s window opens on the catalogue of downloadable
// maps; clicks walk to Portugal and to Porto's detail, whose "Download"
// fetches Porto from a loopback map server (named by the package's
// "MAP_BASE_URL" and "INDEXED_MAP_BASE_URL") and installs it; "No" to
// another download shows the map screen. Screenshots in
// build/test-output/desktop/store/.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "StoreTestSupport.h"
#include "catalogue/MapServerFixture.h"
#include "catalogue/model/ORVMap.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/net/support/TestHttpServer.h"
#include "support/DesktopProgram.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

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
  maps.serveFile("/indexed/v6/porto.v44.zip",
                 orvtest::TestHttpServer::File(
                     cataloguetest::packageArchive(storetest::portoPackage(), scratch))
                     .withETag("\"1\""));
  maps.serveFile("/indexed/v6/orvane_1373637631.zip",
                 orvtest::TestHttpServer::File(
                     cataloguetest::styleSheetArchive(
                         "orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp, scratch))
                     .withETag("\"1\""));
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
  const gfx::Image map = program->captureWhenSteady();
  ASSERT_FALSE(map.isNull());
  orvtest::saveScreenshot(map, "store/phone-5-porto-map");
  program->close();
  EXPECT_EQ(program->waitForExit(), 0) << program->log();
}

}  // namespace
