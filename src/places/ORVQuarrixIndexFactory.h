#pragma once

#include <memory>
#include <string>

#include "catalogue/model/ORVMapSearchIndexFactory.h"

// Opens a map's place index (records ORVMapObjectIndexable) and boundary
// index (ORVBoundaryIndexable) through the search engine. Each index gets a
// delegate that passes finished searches on to the map's quarrixDelegate(),
// holding the map weakly. A file that is not a readable index gives no index
// (logged). Any thread.
class ORVQuarrixIndexFactory final : public ORVMapSearchIndexFactory {
 public:
  // Installs a factory as the maps' index factory (start-up, main thread).
  static void install();

  std::shared_ptr<QXIndex> indexWithFilename(const std::string& path,
                                             const std::weak_ptr<ORVMap>& map,
                                             RecordClass recordClass) override;
  void setMinWordSizeForApprox(QXIndex& index, unsigned nbCharsDist1,
                               unsigned nbCharsDist2) override;
};
