#pragma once

#include <memory>
#include <string>

class ORVMap;
class QXIndex;

// How a map opens its two search-index files through the offline search
// engine. The engine's object layer and the places model (which own the index
// and its record classes) install the real factory with
// ORVMap::setSearchIndexFactory() at start-up; while none is installed a map
// has no index objects.
class ORVMapSearchIndexFactory {
 public:
  // The record class of the index: ORVMapObjectIndexable for the place index
  // (".idx"), ORVBoundaryIndexable for the boundary index (".bidx").
  enum class RecordClass { MapObject, Boundary };

  virtual ~ORVMapSearchIndexFactory() = default;

  // The index over the file at `path` (the search engine's
  // initWithFilename:delegate:userDataClass:). A missing file still gives an
  // index object, one without a searcher. The delegate it installs passes
  // didSearch:result:query: on unchanged, on the thread it arrives on, to the
  // map's quarrixDelegate(); the index keeps its delegate alive, so the
  // delegate must hold the map weakly. Nothing only when the engine failed.
  virtual std::shared_ptr<QXIndex> indexWithFilename(const std::string& path,
                                                     const std::weak_ptr<ORVMap>& map,
                                                     RecordClass recordClass) = 0;
  // The minimum word lengths from which a query word may match with one and
  // with two typing errors (setMinWordSizeForApprox:nbCharsDist2:).
  virtual void setMinWordSizeForApprox(QXIndex& index, unsigned nbCharsDist1,
                                       unsigned nbCharsDist2) = 0;
};
