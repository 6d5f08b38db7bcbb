#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "catalogue/model/ORVTileGeometry.h"
#include "mapview/tiles/ORVOpenStreetMapProjection.h"
#include "platform/base/Mutex.h"
#include "platform/ui/Types.h"

class ORVAggregatedAnnotationEntry;
class ORVAnnotation;
class ORVMapTiledScrollView;

// The annotations the map shows, handed to the map view tile by tile. Where
// six or more unpinned annotations crowd one tile at zoom 15 or below, the
// tile answers one aggregate (ORVAggregatedAnnotationEntry) in their stead;
// pinned annotations are never folded into one.
//
// A point belongs to the tile whose west and north edges hold it (the east
// and south edges belong to the neighbours), as the tile grid assigns points,
// so an annotation on a border is shown by exactly one tile.
//
// Threads: the lists may be changed from any thread; the manager's lock
// guards the two lists only and is never held while calling into an
// annotation or a view. annotationsForTileCoordMapView() touches markers and
// runs on the main thread only.
class ORVAnnotationManager {
 public:
  using Annotations = std::vector<std::shared_ptr<ORVAnnotation>>;
  using Aggregates = std::vector<std::shared_ptr<ORVAggregatedAnnotationEntry>>;

  // Tiles of this zoom or below aggregate ...
  static constexpr int kMaxAggregatingZoom = 15;
  // ... this many unpinned annotations or more.
  static constexpr long kMinAggregatedCount = 6;

  ORVAnnotationManager();
  ~ORVAnnotationManager();
  ORVAnnotationManager(const ORVAnnotationManager&) = delete;
  ORVAnnotationManager& operator=(const ORVAnnotationManager&) = delete;

  // Appends the annotation (duplicates are kept). Answers the rectangle of
  // zero size at (longitude, latitude).
  ui::Rect addAnnotation(std::shared_ptr<ORVAnnotation> annotation);
  // Appends them in order and forgets every aggregate (the next tile
  // queries build them again). Answers the bounding box of their
  // coordinates in degrees (x longitude, y latitude), nothing for none.
  std::optional<ui::Rect> addAnnotations(const Annotations& annotations);
  // Removes every entry equal to it (ORVMapAnnotationUtil::isEqual);
  // aggregates stay.
  void removeAnnotation(const ORVAnnotation& annotation);
  // Empties both lists.
  void removeAllAnnotations();
  // A copy of the list, in insertion order.
  Annotations annotations() const;
  void setAnnotations(Annotations annotations);
  // A copy of the aggregates shown.
  Aggregates aggregatedAnnotations() const;

  // The annotations whose markers belong to `tile`: those in the tile; or,
  // when the tile aggregates, the pinned ones and a new aggregate for the
  // others (the markers of its unpinned, unselected annotations are removed
  // from the map), or the pinned ones alone when an equal aggregate is shown
  // already (its count and marker are brought up to date; an aggregate shown
  // without a marker on the map is answered again). Aggregates shown in the
  // tile that the answer does not stand for are dropped with their markers.
  // Main thread.
  Annotations annotationsForTileCoordMapView(const ORVTileCoord& tile,
                                             ORVMapTiledScrollView& mapView);

 private:
  mutable base::Mutex listsMutex_;
  Annotations annotations_ ORV_GUARDED_BY(listsMutex_);
  Aggregates aggregated_ ORV_GUARDED_BY(listsMutex_);
  const ORVOpenStreetMapProjection projection_{};
};
