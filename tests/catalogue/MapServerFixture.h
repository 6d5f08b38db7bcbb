#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/ListsTestSupport.h"
#include "citygen/CatalogueDescription.h"
#include "citygen/CityDescription.h"
#include "platform/net/support/TestHttpServer.h"

namespace net {
class CurlHttpClient;
}

namespace cataloguetest {

// A city package as the map file server offers it. The files are written by
// citygen's writers and zipped with minizip, so no archive is committed.
struct PackageArchive {
  std::string baseName;
  citygen::MapConfig config = viennaConfig();
  // The place tables (mm_object, ORV_ADDRESSES, ...) that the SQL indexes cover.
  bool placeTables = true;
  // Follows a small whole binary map in the ".orvbin" file, with the base name.
  std::string binaryMap = "binary map of ";
};

// The ".orvbin" file of the package.
std::string binaryMapOf(const PackageArchive& package);

// The zip archive of the package: "<base>.orvdb" and "<base>.orvbin".
// `scratch` is a directory for the files on their way into the archive.
std::string packageArchive(const PackageArchive& package, const std::string& scratch);
// The style-sheet archive: the directory "<name>_<time stamp>" with the
// style database "orvane.rsdb" (the standard style's name) and its icons.
std::string styleSheetArchive(const std::string& name, std::int64_t timeStamp,
                              const std::string& scratch);
// An article archive: "wikipedia_<id>_<lang>/index.html" holding `text`.
std::string articleArchive(std::int64_t mapId, const std::string& language, const std::string& text,
                           const std::string& scratch);
// The bytes of a catalogue database.
std::string catalogueFile(const citygen::CatalogueDescription& catalogue,
                          const std::string& scratch);

// The scripted map file server: a test HTTP server whose three base
// addresses ("/maps", "/indexed" with "/v6/" and "/v5/" below it,
// "/articles") are the program's settings. Each test starts with the local
// maps list open, the sample catalogue plus two maps searched through SQL
// (Linz 5 and Graz 6, version 35) installed as the catalogue, and a catalogue
// refreshed just now (so that no download refreshes it unless a test says so).
class MapServerTest : public ListsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The test catalogue described above.
  static citygen::CatalogueDescription testCatalogue();

  // Serves `bytes` at `path` (with an ETag, so that resuming is allowed).
  void serve(const std::string& path, const std::string& bytes);
  // Serves the package's archive, and returns its bytes.
  std::string serveMap(const std::string& path, const PackageArchive& package);
  // Serves the standard style sheet ("orvane", time stamp 1373637631) below
  // the indexed-map base, "/v6/".
  void serveStyleSheet();
  // Records "lastmapdwnl2" as `secondsAgo` before now.
  void setCatalogueAge(double secondsAgo);

  // A path in the maps directory.
  std::string inMaps(const std::string& name) const;
  // The names in the maps directory (hidden ones too).
  std::vector<std::string> mapsDirectoryEntries() const;
  // Index names of a database in the maps directory (sqlite_master).
  std::vector<std::string> indexNames(const std::string& fileName) const;
  // Rows of TILES in a tile-cache file of the caches directory.
  std::int64_t tileRows(const std::string& cacheFile, const std::string& where = "1") const;
  // Stores a tile row in a tile-cache file of the caches directory.
  void storeTile(const std::string& cacheFile, std::int64_t hash, std::int64_t mapId);

  orvtest::TestHttpServer server;
  std::shared_ptr<net::CurlHttpClient> client;
  std::string scratch;
};

}  // namespace cataloguetest
