// orvane-screen's catalogue search over a storage holding the store's test
// catalogue and its local maps, against the Hub peer's table
// map-search-tool.json: "Porto" typed with the keyboard up finds Porto by
// its name and, through the Hub, the maps holding a place of that name;
// tapping the place in Porto offers its map's download. The pictures go to
// build/test-output/store/.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubPeer.h"
#include "platform/base/Files.h"
#include "store/StoreTestSupport.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace storetest {
namespace {

constexpr const char* kMapSearchToolTable = "map-search-tool.json";

class MapSearchToolTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    installLocalMaps();
    auto text = base::files::readFile(hubtest::hubReplyTablePath(kMapSearchToolTable));
    ASSERT_TRUE(text) << kMapSearchToolTable;
    auto rows = hubtest::parseHubReplyTable(*text);
    ASSERT_TRUE(rows.ok()) << rows.error();
    peer_ = std::make_unique<hubtest::HubPeer>(rows.value());
    ASSERT_FALSE(peer_->url().empty());
  }

  orvtest::TempDir toolTemp_;
  std::unique_ptr<hubtest::HubPeer> peer_;
};

TEST_F(MapSearchToolTest, FindsMapsAndPlacesAndOffersThePlacesMap) {
  const std::string picture = orvtest::outputDirectory("store") + "/tool-map-search.png";
  const auto run = orvtest::runProgram(
      "orvane-screen",
      {"map-search", "--bundle-id", "com.orvane.citymaps", "--storage", storageDirectory(),
       "--resources", std::string(ORV_BUILD_DIR) + "/share/orvane", "--hub-url", peer_->url(),
       "--text", "Porto", "--open", "Porto Cathedral", "-o", picture},
      toolTemp_.file("out.txt"), orvtest::Captured::OutputAndErrors);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  const std::string written = "written " + orvtest::outputDirectory("store") + "/";
  for (const std::string& line :
       std::vector<std::string>{"keyboard up", "screen \"Search Guides\" text \"Porto\"",
                                "section \"By Guide name\"", "section \"Place in map\"",
                                "question \"The \"Porto\" map contains the found place \"Porto "
                                "Cathedral\". \nDownload?\"",
                                "  button \"Download (21 MB)\"", written + "tool-map-search.png",
                                written + "tool-map-search-2.png"}) {
    EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
  }
  // The place rows, Porto's first by the Hub's order, each naming its map.
  const auto cathedral = run.output.find("  Porto Cathedral | Porto, Portugal | on Porto,");
  const auto cafe = run.output.find("  Cafe Porto | Vienna, Austria | on Vienna,");
  EXPECT_NE(cathedral, std::string::npos) << run.output;
  EXPECT_NE(cafe, std::string::npos) << run.output;
  EXPECT_LT(cathedral, cafe);
  EXPECT_EQ(peer_->failures(), std::vector<std::string>{});
  EXPECT_EQ(peer_->rowsLeft(), 0U);
}

}  // namespace
}  // namespace storetest
