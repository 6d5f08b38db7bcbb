#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVHubDatabaseAccess.h"
#include "catalogue/model/ORVMapSearchIndexFactory.h"
#include "catalogue/model/ORVMapsListWriter.h"
#include "citygen/CityDescription.h"
#include "support/TempDir.h"

class ORVMap;

namespace cataloguetest {

constexpr const char* kMultiCityBundleId = "com.orvane.citymaps";
constexpr const char* kGuideBundleId = "com.orvane.viennamap";  // edition 6

// The Vienna corners of the test city: (48.33, 16.18) north-west and
// (48.12, 16.58) south-east, zooms 10 to 18, style "orvane" with time stamp 0.
citygen::MapConfig viennaConfig();

// Each test runs on a fresh shell configuration: its own storage directory
// (the maps directory of the multi-city editions), its own application
// package (the maps directory of the guide editions) holding an Info.json and
// the category database of data/testcity, and its own user defaults. The map
// model's collaborators are removed before and after every test.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Configures the shell again, for another edition or preferred language.
  void configureShell(const std::string& bundleIdentifier,
                      const std::optional<std::string>& firstLanguage = std::nullopt);

  std::string storageDirectory() const;
  std::string resourcesDirectory() const;
  // The maps directory of the configured edition.
  std::string mapsDirectory() const;

  // A record for "<base>.orvdb" in the maps directory, with its map database
  // written from `config` (nothing: MAP_CONFIG without a row).
  std::shared_ptr<ORVMap> writeMap(const std::string& baseName,
                                   const std::optional<citygen::MapConfig>& config,
                                   std::int64_t mapId = 7);
  // Runs SQL on a map database of the maps directory (to add tables).
  void execute(const std::string& fileName, const std::string& sql);
  // Creates an empty file (and its parent directories).
  void touch(const std::string& path);

  orvtest::TempDir temp_;
};

// Records the writes a map makes to the local maps list.
class RecordingMapsListWriter : public ORVMapsListWriter {
 public:
  struct BoundsWrite {
    std::int64_t mapId;
    double lat1, lon1, lat2, lon2, minZoom, maxZoom;
  };
  void saveBoundingCoordinates(const ORVMap& map) override;
  void saveLastSyncDate(const ORVMap& map, std::optional<double> date) override;

  std::vector<BoundsWrite> boundsWrites;
  std::vector<std::optional<double>> syncDateWrites;
};

// Stands in for the search engine: hands out opaque index handles and
// records how they were made.
class RecordingIndexFactory : public ORVMapSearchIndexFactory {
 public:
  struct Made {
    std::string path;
    RecordClass recordClass;
    std::weak_ptr<ORVMap> map;
    std::optional<std::pair<unsigned, unsigned>> approx;
  };
  std::shared_ptr<QXIndex> indexWithFilename(const std::string& path,
                                             const std::weak_ptr<ORVMap>& map,
                                             RecordClass recordClass) override;
  void setMinWordSizeForApprox(QXIndex& index, unsigned nbCharsDist1,
                               unsigned nbCharsDist2) override;

  std::vector<std::shared_ptr<Made>> made;
};

// Runs Hub database blocks on an in-memory database, on the calling thread.
class InMemoryHubDatabase : public ORVHubDatabaseAccess {
 public:
  InMemoryHubDatabase();
  ~InMemoryHubDatabase() override;
  void inHubDatabase(const std::function<void(base::Database&)>& work) override;
  // The schemas attached to the Hub database, with their files.
  std::vector<std::pair<std::string, std::string>> attachedDatabases();
  int calls = 0;

 private:
  std::unique_ptr<base::Database> db_;
};

}  // namespace cataloguetest
