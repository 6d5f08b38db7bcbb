/*
 * Keeps the annotations in insertion order and decides, one tile at a time, which of them are
 * answered themselves and which are folded into an aggregate. A tile query filters by position,
 * splits pinned from unpinned, finds or makes the aggregate and then drops the aggregates that no
 * longer fit. Work on markers and the questions about equality, pinning and colour happen between
 * short holds of the lock, on copied lists that keep the annotations alive.
 */
#include "mapview/view/ORVAnnotationManager.h"

#include <algorithm>

#include "mapview/view/ORVAggregatedAnnotationEntry.h"
#include "mapview/view/ORVCombinedPin.h"
#include "mapview/view/ORVMapAnnotationUtil.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVMarker.h"
#include "places/ORVAnnotation.h"
#include "platform/base/Mutex.h"

namespace {

void removeMarkerOf(const ORVAnnotation& annotation, ORVMapTiledScrollView& mapView,
                    bool keepSelected) {
  const std::shared_ptr<ORVMarker> marker = mapView.markerForAnnotation(annotation);
  if (marker && !(keepSelected && marker->selected())) marker->removeFromSuperview();
}

}  // namespace

ORVAnnotationManager::ORVAnnotationManager() = default;

ORVAnnotationManager::~ORVAnnotationManager() = default;

ui::Rect ORVAnnotationManager::addAnnotation(std::shared_ptr<ORVAnnotation> annotation) {
  // Read before the move below, which leaves the parameter null. The annotation itself must not be
  // null.
  const device::Coordinate c = annotation->coordinate();
  {
    base::LockGuard lock(listsMutex_);
    annotations_.push_back(std::move(annotation));
  }
  return {c.longitude, c.latitude, 0, 0};
}

std::optional<ui::Rect> ORVAnnotationManager::addAnnotations(const Annotations& annotations) {
  std::optional<ui::Rect> bounds;
  for (const auto& annotation : annotations) {
    if (!annotation) continue;
    // Takes the lock itself for each entry, so the loop runs without it and other threads may add
    // entries in between.
    const ui::Rect r = addAnnotation(annotation);
    if (!bounds) {
      bounds = r;
    } else {
      // Rectangles of zero size count: ui::Rect::united would skip them.
      const double left = std::min(bounds->minX(), r.x);
      const double top = std::min(bounds->minY(), r.y);
      // Longitude and latitude (10, 50) followed by (12, 48) give left 10, top 48, width 12 - 10 =
      // 2 and height 50 - 48 = 2.
      bounds = ui::Rect(left, top, std::max(bounds->maxX(), r.x) - left,
                        std::max(bounds->maxY(), r.y) - top);
    }
  }
  base::LockGuard lock(listsMutex_);
  aggregated_.clear();
  return bounds;
}

void ORVAnnotationManager::removeAnnotation(const ORVAnnotation& annotation) {
  Annotations all = this->annotations();
  // Equality may ask the annotations; it runs without the lock.
  std::vector<const ORVAnnotation*> doomed;
  for (const auto& a : all) {
    if (ORVMapAnnotationUtil::isEqual(*a, annotation)) doomed.push_back(a.get());
  }
  if (doomed.empty()) return;
  base::LockGuard lock(listsMutex_);
  // Matches by address: `all` still owns the objects, so no address can have passed to a new
  // annotation. An equal but different annotation added since the copy was made stays.
  std::erase_if(annotations_, [&](const std::shared_ptr<ORVAnnotation>& a) {
    return std::find(doomed.begin(), doomed.end(), a.get()) != doomed.end();
  });
}

void ORVAnnotationManager::removeAllAnnotations() {
  base::LockGuard lock(listsMutex_);
  annotations_.clear();
  aggregated_.clear();
}

ORVAnnotationManager::Annotations ORVAnnotationManager::annotations() const {
  base::LockGuard lock(listsMutex_);
  return annotations_;
}

// Takes the list as it is, so it must hold no null: tile queries dereference the entries.
// Aggregates are left for later tile queries to sort out.
void ORVAnnotationManager::setAnnotations(Annotations annotations) {
  base::LockGuard lock(listsMutex_);
  annotations_ = std::move(annotations);
}

ORVAnnotationManager::Aggregates ORVAnnotationManager::aggregatedAnnotations() const {
  base::LockGuard lock(listsMutex_);
  return aggregated_;
}

ORVAnnotationManager::Annotations ORVAnnotationManager::annotationsForTileCoordMapView(
    const ORVTileCoord& tile, ORVMapTiledScrollView& mapView) {
  const ORVMercatorRect rect = projection_.tileToRect(tile);
  Annotations inTile;
  {
    base::LockGuard lock(listsMutex_);
    for (const auto& a : annotations_) {
      if (ORVOpenStreetMapProjection::tileRectContainsPoint(rect, a->mercatorCoord())) {
        inTile.push_back(a);
      }
    }
  }

  // The pinned flag and the colour are read without the lock: a place may
  // make its annotation record on first read.
  std::vector<const ORVAnnotation*> unpinned;
  Annotations pinned;
  std::vector<ORVColor> colors;
  for (const auto& a : inTile) {
    if (ORVMapAnnotationUtil::isPinned(*a)) {
      pinned.push_back(a);
      continue;
    }
    // A raw pointer will do, since inTile owns the annotation until the method returns.
    unpinned.push_back(a.get());
    if (const auto color = a->color();
        color && std::find(colors.begin(), colors.end(), *color) == colors.end()) {
      colors.push_back(*color);
    }
  }
  const long k = static_cast<long>(unpinned.size());

  std::shared_ptr<ORVAggregatedAnnotationEntry> aggregate;
  Annotations answer;
  // At zoom 14, 6 unpinned and 3 pinned annotations aggregate with k = 6; 5 unpinned and 3 pinned
  // do not, and neither does any number at zoom 16.
  if (tile.zoom <= kMaxAggregatingZoom && k >= kMinAggregatedCount) {
    // The last annotation in the tile, pinned or not, lends its coordinate; inTile cannot be empty
    // here, as k is at least 6. When a newer annotation elsewhere in the tile becomes the last,
    // the coordinate changes, so the old aggregate no longer compares equal and is dropped below.
    aggregate = std::make_shared<ORVAggregatedAnnotationEntry>(inTile.back()->coordinate(), k,
                                                               std::move(colors));
    for (const ORVAnnotation* a : unpinned) removeMarkerOf(*a, mapView, true);
    std::shared_ptr<ORVAggregatedAnnotationEntry> shown;
    {
      base::LockGuard lock(listsMutex_);
      for (const auto& existing : aggregated_) {
        if (existing->isEqual(*aggregate)) {
          shown = existing;
          break;
        }
      }
      if (shown) {
        shown->setNumberOfAggregatedPins(k);
      } else {
        aggregated_.push_back(aggregate);
      }
    }
    if (shown) {
      aggregate = shown;
      const std::shared_ptr<ORVMarker> marker = mapView.markerForAnnotation(*shown);
      // The cast also yields null when there is no marker at all.
      if (auto combined = std::dynamic_pointer_cast<ORVCombinedPin>(marker)) {
        combined->updatePinCount();
      }
      // A shown aggregate whose marker left the map (a new layer view
      // removes every marker) is answered again, so that it gets one.
      if (!marker) answer.push_back(aggregate);
    } else {
      answer.push_back(aggregate);
    }
  }

  Aggregates dropped;
  {
    base::LockGuard lock(listsMutex_);
    // This also clears aggregates left from other zooms: a zoom 14 tile drops those made by the
    // zoom 15 tiles inside it, unless one has the coordinate of its own aggregate. When this tile
    // has no aggregate, every one in the rectangle goes.
    std::erase_if(aggregated_, [&](const std::shared_ptr<ORVAggregatedAnnotationEntry>& entry) {
      const bool drop =
          ORVOpenStreetMapProjection::tileRectContainsPoint(rect, entry->mercatorCoord()) &&
          !(aggregate && entry->isEqual(*aggregate));
      if (drop) dropped.push_back(entry);
      return drop;
    });
  }
  // Runs after the lock is released, because it calls into the view. Here a selected marker is
  // removed too.
  for (const auto& entry : dropped) removeMarkerOf(*entry, mapView, false);

  if (!aggregate) return inTile;
  // The pinned annotations are never folded into the aggregate: they are
  // answered beside it, so that they get their markers like those of any
  // other tile (else a pin would vanish wherever unpinned places crowd it).
  answer.insert(answer.end(), pinned.begin(), pinned.end());
  // Empty when the aggregate already has its marker and nothing in the tile is pinned.
  return answer;
}
