#pragma once

#include <string>

#include <gtest/gtest.h>

#include "support/TempDir.h"

// Every tile test runs on a fresh shell configuration: its own storage
// directory (maps directory, caches under "Caches/") and user defaults, no
// tile-cache thread and re-armed damage reports; the maps list and the pool
// start empty and are emptied again afterwards.
namespace tiletest {

class TileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string storageDirectory() const { return temp_.file("storage"); }
  std::string resourcesDirectory() const { return temp_.file("resources"); }
  // base::paths().caches of the configuration.
  std::string cachesDirectory() const;

  orvtest::TempDir temp_;
};

// Resets the shared state the tile road touches (tile-cache thread, damage
// reports, maps list, pool, catalogue, shell caches).
void resetTileRoadState();

// Configures the shell as every tile test runs: the multi-city edition with
// the given storage and resources directories and user-defaults file, and
// English as the preferred language.
void configureShellForTiles(const std::string& storage, const std::string& resources,
                            const std::string& userDefaultsPath);

}  // namespace tiletest
