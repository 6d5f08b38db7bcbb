// orvane-screen's map store screens over a storage holding the store's test
// catalogue and its local maps, against the Hub peer's table store-tool.json:
// the catalogue walked level by level on a phone down to a map's detail, the
// tablet's root with its search bar and nearby row, the detail of a map
// offered, installed and outdated, the nearby maps with "you are on this
// map!", and the offline and location notices. The pictures go to
// build/test-output/store/.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubPeer.h"
#include "platform/base/Files.h"
#include "shell/ORVDocumentStorage.h"
#include "store/StoreTestSupport.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace storetest {
namespace {

constexpr const char* kStoreToolTable = "store-tool.json";

class StoreToolTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    installLocalMaps();
    auto text = base::files::readFile(hubtest::hubReplyTablePath(kStoreToolTable));
    ASSERT_TRUE(text) << kStoreToolTable;
    auto rows = hubtest::parseHubReplyTable(*text);
    ASSERT_TRUE(rows.ok()) << rows.error();
    peer_ = std::make_unique<hubtest::HubPeer>(rows.value());
    ASSERT_FALSE(peer_->url().empty());
  }

  // orvane-screen SCREEN over the test's storage and the build's package,
  // writing build/test-output/store/<name>.png.
  orvtest::ToolRun screen(const std::string& name, const std::string& picture,
                          std::vector<std::string> words) {
    std::vector<std::string> arguments = {
        name,
        "--bundle-id",
        "com.orvane.citymaps",
        "--storage",
        storageDirectory(),
        "--resources",
        std::string(ORV_BUILD_DIR) + "/share/orvane",
        "--hub-url",
        peer_->url(),
        "-o",
        orvtest::outputDirectory("store") + "/" + picture + ".png"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return orvtest::runProgram("orvane-screen", arguments, toolTemp_.file("out.txt"),
                               orvtest::Captured::OutputAndErrors);
  }

  static void expectLines(const orvtest::ToolRun& run, const std::vector<std::string>& lines) {
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    for (const std::string& line : lines) {
      EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
    }
  }

  orvtest::TempDir toolTemp_;
  std::unique_ptr<hubtest::HubPeer> peer_;
};

TEST_F(StoreToolTest, WritesTheStoreScreens) {
  const std::string written = "written " + orvtest::outputDirectory("store") + "/";
  // The catalogue's levels on a phone, down to a map offered.
  expectLines(screen("catalogue", "tool-catalogue-phone",
                     {"--open", "United States", "--open", "California", "--open", "City maps",
                      "--open", "Monterey"}),
              {"screen \"Download Guides\"", "screen \"United States\"", "screen \"California\"",
               "screen \"Info\"", written + "tool-catalogue-phone-5.png"});
  // The tablet's root with its search bar and the nearby row, and a country.
  expectLines(
      screen("catalogue", "tool-catalogue-tablet", {"--idiom", "tablet", "--open", "Austria"}),
      {"screen \"Download Guides\"", "screen \"Austria\"",
       written + "tool-catalogue-tablet-2.png"});

  // The detail of a map offered, installed and current, and installed at an
  // older version.
  expectLines(screen("map-detail", "tool-detail-offered", {"--map", "9001"}),
              {"map Porto: offered"});
  expectLines(screen("map-detail", "tool-detail-installed", {"--map", "1"}),
              {"map Vienna: installed"});
  expectLines(screen("map-detail", "tool-detail-outdated", {"--map", "2"}),
              {"map Salzburg: installed, outdated"});

  // The nearby maps, nearest first; an answer without a known map reads as
  // offline.
  expectLines(screen("nearby", "tool-nearby", {"--location", "41.1413,-8.6109"}),
              {"screen \"Nearby Maps\"", "  Porto | you are on this map!"});
  expectLines(screen("nearby", "tool-nearby-offline", {"--location", "41.1413,-8.6109"}),
              {"notice \"You are currently offline (no connection to the internet).\" \" You need "
               "to go online to download maps.\""});
  EXPECT_EQ(peer_->failures(), std::vector<std::string>{});
  EXPECT_EQ(peer_->rowsLeft(), 0U);

  // Without a position the location service's error is the notice.
  const auto located = screen("nearby", "tool-nearby-location", {});
  EXPECT_EQ(located.exitStatus, 0) << located.output;
  EXPECT_NE(located.output.find("notice \"Your device cannot determine your location"),
            std::string::npos)
      << located.output;
}

}  // namespace
}  // namespace storetest
