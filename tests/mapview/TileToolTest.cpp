// orvane-tile, run as the program it is on a generated map: what it says of
// the tile cache is what the cache holds.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapview/TileTestCity.h"
#include "mapview/TileTestSupport.h"
#include "mapview/tiles/ORVOpenStreetMapProjection.h"
#include "mapview/tiles/ORVTileCache.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"

namespace tiletest {
namespace {

class TileToolTest : public TileTest {
 protected:
  void SetUp() override {
    TileTest::SetUp();
    const citygen::Status status = installMaps({viennaWest()});
    ASSERT_TRUE(status.ok()) << status.error();
    tile_ = tileAt(centreOf(viennaWest()), 16);
  }

  // Each call starts a new process, so successive calls share only what is on disk. The resources
  // come from the build's share directory, not from the fixture's resourcesDirectory().
  std::string said() {
    const orvtest::ToolRun run = orvtest::runProgram(
        "orvane-tile",
        {"--storage", storageDirectory(), "--resources",
         std::string(ORV_BUILD_DIR) + "/share/orvane", "--tile", std::to_string(tile_.x),
         std::to_string(tile_.y), std::to_string(tile_.zoom)},
        temp_.file("tile.log"), orvtest::Captured::OutputAndErrors);
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    return run.output;
  }
  std::string highCache() const {
    return base::files::join(storageDirectory(),
                             "Caches/" + std::string(ORVTileCache::kHighCacheFileName));
  }

  TileXYZ tile_;
};

TEST_F(TileToolTest, ATileWrittenToTheCacheIsServedFromThereNextTime) {
  EXPECT_NE(said().find("rendered, 512 x 512 pixels; written to the tile cache"),
            std::string::npos);
  EXPECT_NE(said().find("from the tile cache"), std::string::npos);
}

TEST_F(TileToolTest, ARowThatDoesNotDecodeIsReplacedByTheDrawnTile) {
  // No tool run has made the TILES table yet and the INSERT below needs it, so the cache is opened
  // through its own class first.
  ORVTileCache::databaseQueueAtPath(highCache());
  {
    base::Database db;
    ASSERT_TRUE(db.open(highCache()));
    const ORVTileCoord tile{tile_.x, tile_.y, static_cast<std::int16_t>(tile_.zoom)};
    // The row carries the hash and coordinates of the tile the tool will ask for, so the lookup
    // meets a blob that is no image.
    ASSERT_TRUE(db.update("INSERT INTO TILES (hash, zoom, x, y, MAP_ID, data) VALUES (?,?,?,?,?,?)",
                          {static_cast<std::int64_t>(ORVOpenStreetMapProjection::tileHash(tile)),
                           tile_.zoom, tile_.x, tile_.y, 1, base::SqlValue::blob("not a png")}));
  }
  EXPECT_NE(said().find("rendered, 512 x 512 pixels; written to the tile cache"),
            std::string::npos);
  // Had the bad row stayed, this run would have to render again instead of reading the cache.
  EXPECT_NE(said().find("from the tile cache"), std::string::npos);
}

TEST_F(TileToolTest, ACacheThatRefusesTheRowIsSaidSo) {
  ASSERT_TRUE(base::files::createDirectories(base::files::join(storageDirectory(), "Caches")));
  // Puts 8192 bytes that are no database at the cache's path, so the tile can be drawn but not
  // stored.
  ASSERT_TRUE(base::files::writeFileAtomically(highCache(), std::string(8192, 'x')));
  // said() also expects exit status 0, so a refused row must not make the tool fail.
  const std::string output = said();
  EXPECT_NE(output.find("rendered, 512 x 512 pixels; not written to the tile cache"),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace tiletest
