/*
 * Connects maps to the search engine: once install() has run, the maps' index factory is the one
 * defined here, and it opens an index file with the record factory for the requested class. The
 * delegate given to each index looks up its map again for every result, so answers follow whatever
 * delegate the map has at that moment.
 */
#include "places/ORVQuarrixIndexFactory.h"

#include "catalogue/model/ORVMap.h"
#include "places/ORVBoundaryIndexable.h"
#include "places/ORVMapObjectIndexable.h"
#include "platform/base/Log.h"
#include "searchindex/objects/QXException.h"
#include "searchindex/objects/QXIndex.h"
#include "searchindex/objects/QXIndexDelegate.h"

namespace {

// Passes the searches of a map's index on to the map's search delegate.
class MapIndexDelegate final : public QXIndexDelegate {
 public:
  explicit MapIndexDelegate(std::weak_ptr<ORVMap> map) : map_(std::move(map)) {}

  void didSearchResultQuery(QXIndex* index, const std::shared_ptr<QXSearchResult>& result,
                            const std::shared_ptr<QXSearchQuery>& query) override {
    // The locked pointer keeps the map alive until the call below returns; results for a map
    // already gone are dropped.
    const auto map = map_.lock();
    if (!map) return;
    // Read per result, since name searches set the map's delegate before searching and clear it
    // afterwards.
    if (const auto delegate = map->quarrixDelegate()) {
      delegate->didSearchResultQuery(index, result, query);
    }
  }

 private:
  std::weak_ptr<ORVMap> map_;
};

}  // namespace

void ORVQuarrixIndexFactory::install() {
  ORVMap::setSearchIndexFactory(std::make_shared<ORVQuarrixIndexFactory>());
}

std::shared_ptr<QXIndex> ORVQuarrixIndexFactory::indexWithFilename(const std::string& path,
                                                                   const std::weak_ptr<ORVMap>& map,
                                                                   RecordClass recordClass) {
  // Any class other than MapObject gets boundary records.
  const QXRecordFactory records = recordClass == RecordClass::MapObject
                                      ? ORVMapObjectIndexable::factory()
                                      : ORVBoundaryIndexable::factory();
  try {
    return QXIndex::createWithFilename(path, std::make_shared<MapIndexDelegate>(map), records);
  } catch (const std::exception& error) {
    base::logError("places") << "cannot open the search index " << path << ": " << error.what();
    // Callers must check for null: engine exceptions derived from std::exception end here.
    return nullptr;
  }
}

void ORVQuarrixIndexFactory::setMinWordSizeForApprox(QXIndex& index, unsigned nbCharsDist1,
                                                     unsigned nbCharsDist2) {
  index.setMinWordSizeForApproxNbCharsDist2(nbCharsDist1, nbCharsDist2);
}
