// The map store as a user meets it on a phone: on a fresh storage, with no
// map installed, `orvane`'s window opens on the catalogue of downloadable
// maps; clicks walk to Portugal and to Porto's detail, whose "Download"
// fetches Porto from a loopback map server (named by the package's
// "MAP_BASE_URL" and "INDEXED_MAP_BASE_URL") and installs it; "No" to
// another download shows Porto's streets on the map screen. Screenshots in
// build/test-output/desktop/store/.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/ZipTestArchive.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/net/support/TestHttpServer.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"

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

// The first row of the map lists on screen ("maps.row.<section>.<row>")
// that shows `text`; nothing when none does. The catalogue has a section
// per initial letter.
std::optional<std::string> rowShowing(orvtest::ControlChannel& control, const std::string& text) {
  for (int section = 0; section < 30; ++section) {
    for (int row = 0; row < 40; ++row) {
      const std::string id = "maps.row." + std::to_string(section) + "." + std::to_string(row);
      if (!control.frame(id)) break;
      const auto texts = control.texts(id);
      if (std::find(texts.begin(), texts.end(), text) != texts.end()) return id;
    }
  }
  return std::nullopt;
}

class StoreDesktopTest : public orvtest::DesktopFixture {
 protected:
  StoreDesktopTest() : DesktopFixture("store") {}
};

TEST_F(StoreDesktopTest, AFreshPhoneStorageOpensOnTheCatalogueAndDownloadsPorto) {
  // The package with its map server on the loopback, serving Porto and the
  // standard style sheet.
  orvtest::TestHttpServer maps;
  ASSERT_TRUE(maps.isRunning());
  const std::string scratch = dir_.file("scratch");
  ASSERT_TRUE(base::files::createDirectories(scratch));
  // Porto as citygen imports it from the OpenStreetMap extract, zipped as
  // the map server offers a map: database, add-ons, binary map and index.
  const std::string imported = dir_.file("porto-import");
  ASSERT_TRUE(base::files::createDirectories(imported));
  ASSERT_EQ(orvtest::importPorto(imported, dir_.path()), "");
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
  const std::string resources = dir_.file("resources");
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

  resources_ = resources;
  network_ = "wifi";
  auto program = startProgram("orvane.log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  // The catalogue: Portugal among its countries opens the country's level.
  ASSERT_TRUE(control.waitForView("maps.row.0.0")) << control.error();
  screenshot(*program, "phone-1-catalogue");
  const auto portugal = rowShowing(control, "Portugal");
  ASSERT_TRUE(portugal) << "no row of Portugal in the catalogue";
  ASSERT_TRUE(control.tap(*portugal)) << control.error();
  // Porto, its one map, opens the map's detail.
  ASSERT_TRUE(control.waitForText("Porto")) << control.error();
  screenshot(*program, "phone-2-portugal");
  const auto porto = rowShowing(control, "Porto");
  ASSERT_TRUE(porto) << "no row of Porto in Portugal";
  ASSERT_TRUE(control.tap(*porto)) << control.error();
  ASSERT_TRUE(control.waitForView("store.download")) << control.error();
  screenshot(*program, "phone-3-porto-detail");
  ASSERT_THAT(control.texts("store.download"),
              ::testing::Contains(::testing::StartsWith("Download")));
  // "Download" fetches and installs Porto; "No" to another download; the
  // map screen shows Porto.
  ASSERT_TRUE(control.tap("store.download")) << control.error();
  // The download's progress shows in an alert of its own ("Cancel
  // download"): the question is the alert whose first button is "No".
  const auto asked = [&] {
    const auto texts = control.texts("alert.button.0");
    return std::find(texts.begin(), texts.end(), "No") != texts.end();
  };
  ASSERT_TRUE(orvtest::pollUntil(120, [&] { return control.waitForIdle() && asked(); }))
      << "no question after the download: " << control.error() << program->log();
  screenshot(*program, "phone-4-question");
  ASSERT_TRUE(control.tap("alert.button.0")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("alert.button.0")) << "the question stayed";
  EXPECT_NE(program->log().find("installed map 9001 (porto)"), std::string::npos) << program->log();
  // The side menu shows the new map without animation.
  EXPECT_TRUE(orvtest::pollUntil(30, [&] {
    return program->log().find("showing map 9001 (not animated)") != std::string::npos;
  })) << program->log();
  // Porto's streets, not the grey of a map without tiles.
  ASSERT_TRUE(control.waitForView("map")) << control.error();
  const gfx::Image map = screenshot(*program, "phone-5-porto-map");
  ASSERT_FALSE(map.isNull());
  EXPECT_LT(orvtest::greyMapShare(map), 0.2) << "the map screen stays grey: " << program->log();
  stopProgram(*program);
}
}  // namespace
