/*
 * Puts the process-wide state behind tile drawing into a known condition around each test. SetUp
 * resets that state, writes an Info.json and then configures the shell on directories under the
 * test's own temp_, while TearDown resets again so that the next test in the process inherits
 * neither maps nor a tile-cache thread. Both go through resetTileRoadState, which a fixture not
 * derived from TileTest can call as well.
 */
#include "mapview/TileTestSupport.h"

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "mapview/tiles/ORVTileCache.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace tiletest {

void resetTileRoadState() {
  ORVTileCacheThread::resetSharedInstanceForTesting();
  ORVTileCache::resetCorruptionReportsForTesting();
  ORVMapDatabasePool::sharedInstance()->resetForTesting();
  ORVMapsList::resetForTesting();
  ORVMapCatalogue::resetForTesting();
  ORVShellSetup::resetCachesForTesting();
}

void configureShellForTiles(const std::string& storage, const std::string& resources,
                            const std::string& userDefaultsPath) {
  ORVLaunchOptions options;
  options.bundleIdentifier = "com.orvane.citymaps";
  options.storage = storage;
  options.resources = resources;
  options.userDefaultsPath = userDefaultsPath;
  const base::Status configured = ORVShellSetup::configure(options);
  ASSERT_TRUE(configured.ok()) << configured.error();
  base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({"en"}));
  // Whatever the shell cached during configure predates the language set above, so the caches are
  // dropped a second time.
  ORVShellSetup::resetCachesForTesting();
}

void TileTest::SetUp() {
  resetTileRoadState();
  base::files::createDirectories(resourcesDirectory());
  // The identifier equals the bundleIdentifier that configureShellForTiles puts in its options.
  base::files::writeFileAtomically(base::files::join(resourcesDirectory(), "Info.json"),
                                   R"({"CFBundleIdentifier": "com.orvane.citymaps",
                                       "CFBundleDisplayName": "Orvane", "CFBundleName": "Orvane",
                                       "CFBundleShortVersionString": "1.0"})");
  configureShellForTiles(storageDirectory(), resourcesDirectory(), temp_.file("defaults.json"));
}

void TileTest::TearDown() {
  resetTileRoadState();
}

std::string TileTest::cachesDirectory() const {
  return base::paths().caches;
}

}  // namespace tiletest
