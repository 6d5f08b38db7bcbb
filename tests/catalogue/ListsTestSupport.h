#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/CatalogueTestSupport.h"
#include "catalogue/lists/ORVActiveMapFollower.h"
#include "citygen/CatalogueDescription.h"
#include "citygen/CityDescription.h"

class ORVMap;

namespace cataloguetest {

// The sample catalogue of data/catalogue/catalogue.json: Austria (Vienna 1,
// Salzburg 2, Grossglockner 3 of the hiking maps), Germany with the states
// Bavaria (BY) and Berlin (BE) and the state id NW without a states row
// (Munich 10, Berlin 11 replaced by Berlin 12, Cologne 13, Bavarian Alps 14),
// Japan, whose place names are not in Latin script (Tokyo 20, Kyoto 21),
// France, whose addresses put the house number first (Lyon 40), and
// Portugal, whose addresses may have a comma before the number (Porto 9001).
citygen::CatalogueDescription sampleCatalogue();

// A catalogue map with names in English (and German when given).
citygen::CatalogueMap catalogueMap(std::int64_t id, const std::string& nameEn,
                                   const std::string& country, std::int64_t category,
                                   std::optional<std::int64_t> version,
                                   std::optional<std::string> state = std::nullopt);

// Each test starts with none of the lists open, an empty pool and no
// catalogue; the lists are closed again afterwards.
class ListsTest : public CatalogueTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // "<storage>/Lumivo.sqlite" and "<storage>/LumivoDownloadList_60.sqlite".
  std::string mapsListPath() const;
  std::string cataloguePath() const;

  // Writes the catalogue into the storage directory (replacing it) and points
  // the catalogue connection at it.
  void useCatalogue(const citygen::CatalogueDescription& catalogue);
  // Opens the local maps list as start-up does and gives the pool its path.
  void openMapsList();
  // Writes the map database "<base>.orvdb" (Vienna's MAP_CONFIG with the
  // given style sheet) and, when `withStyleSheet`, the style-sheet directory
  // into the maps directory; then a record for it with id, names and version.
  std::shared_ptr<ORVMap> mapFiles(const std::string& baseName, std::int64_t mapId,
                                   std::int64_t version, const std::string& name,
                                   bool withStyleSheet = true,
                                   std::optional<citygen::MapConfig> config = std::nullopt);
  // mapFiles(), then registered in the local maps list.
  std::shared_ptr<ORVMap> installMap(const std::string& baseName, std::int64_t mapId,
                                     std::int64_t version, const std::string& name,
                                     bool withStyleSheet = true);

  // Runs SQL on the local maps list through a connection of its own.
  void executeOnMapsList(const std::string& sql);
  std::optional<std::int64_t> integerFromMapsList(const std::string& sql);
  std::optional<std::string> textFromMapsList(const std::string& sql);
  std::optional<double> doubleFromMapsList(const std::string& sql);
};

// Records which maps the pool's active map followers were given.
class RecordingFollower : public ORVActiveMapFollower {
 public:
  explicit RecordingFollower(std::vector<std::string>* log, std::string name)
      : log_(log), name_(std::move(name)) {}
  void followActiveMap(const std::shared_ptr<ORVMap>& map) override;

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

}  // namespace cataloguetest
