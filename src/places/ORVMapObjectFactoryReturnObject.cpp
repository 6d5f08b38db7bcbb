/*
 * Carries the places of one query answer and derives further views from that list. Root categories
 * and city groups are computed on first read and then cached, so a later change to the list does
 * not show in them until the cache is reset. Sorting by distance reorders the list itself and,
 * when it cuts, rebuilds the authors from the ratings that remain. The paging fields do not depend
 * on the list.
 */
#include "places/ORVMapObjectFactoryReturnObject.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "places/ORVCityFactoryReturnObject.h"
#include "places/ORVHubUserRecord.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectType.h"

namespace {

// Metres from `from` to the place; the largest value without a position.
double distanceTo(ORVMapObject& place, const device::Coordinate& from) {
  const auto& location = place.location();
  if (!location) return std::numeric_limits<double>::infinity();
  return device::distanceBetween(location->coordinate, from);
}

}  // namespace

ORVMapObjectFactoryReturnObject::ORVMapObjectFactoryReturnObject() = default;

ORVMapObjectFactoryReturnObject::ORVMapObjectFactoryReturnObject(
    ORVPlaceList mapObjects, std::optional<ORVHubUserList> authors)
    : mapObjects_(std::move(mapObjects)), authors_(std::move(authors)) {}

ORVMapObjectFactoryReturnObject::~ORVMapObjectFactoryReturnObject() = default;

const std::vector<std::shared_ptr<ORVMapObjectType>>& ORVMapObjectFactoryReturnObject::types() {
  if (!types_) {
    std::vector<std::shared_ptr<ORVMapObjectType>> roots;
    for (const auto& place : mapObjects_) {
      const auto type = place ? place->mapObjectType() : nullptr;
      const auto root = type ? type->rootCategory() : nullptr;
      // Categories are compared by pointer, so places share an entry when they reach the same type
      // object; the linear search keeps first-seen order.
      if (root && std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
    types_ = std::move(roots);
  }
  return *types_;
}

const std::map<std::string, std::shared_ptr<ORVCityFactoryReturnObject>>&
ORVMapObjectFactoryReturnObject::cities() {
  if (!cities_) {
    std::map<std::string, std::shared_ptr<ORVCityFactoryReturnObject>> groups;
    for (const auto& place : mapObjects_) {
      if (!place) continue;
      const auto& city = place->locationDescriptionGlobal();
      if (!city) continue;
      // For a city met for the first time operator[] inserts a null pointer, which the next line
      // turns into a group. Two places of one city with 3 ratings and none give one group of 2
      // places and 3 ratings.
      auto& group = groups[*city];
      if (!group) group = std::make_shared<ORVCityFactoryReturnObject>();
      const auto& ratings = place->recommendations();
      group->setNumberOfRatings(group->numberOfRatings() +
                                static_cast<std::int64_t>(ratings ? ratings->size() : 0));
      group->mapObjects().push_back(place);
    }
    cities_ = std::move(groups);
  }
  return *cities_;
}

void ORVMapObjectFactoryReturnObject::sortMapObjectsUsingLocationAndLimit(
    const device::Location& location, std::size_t limit) {
  std::vector<std::pair<double, std::shared_ptr<ORVMapObject>>> byDistance;
  byDistance.reserve(mapObjects_.size());
  for (auto& place : mapObjects_) {
    // std::move is only a cast here: the pointer is taken when the pair is built, after the
    // distance has been read from the place.
    byDistance.emplace_back(
        place ? distanceTo(*place, location.coordinate) : std::numeric_limits<double>::infinity(),
        std::move(place));
  }
  std::stable_sort(byDistance.begin(), byDistance.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  mapObjects_.clear();
  for (auto& entry : byDistance) mapObjects_.push_back(std::move(entry.second));
  if (limit >= mapObjects_.size()) return;

  mapObjects_.resize(limit);
  types_.reset();
  ORVHubUserList authors;
  std::set<const ORVHubUserRecord*> seen;
  std::set<std::int64_t> seenIds;
  for (const auto& place : mapObjects_) {
    if (!place) continue;
    const auto& ratings = place->recommendations();
    if (!ratings) continue;
    for (const auto& rating : *ratings) {
      const auto author = rating ? rating->author() : nullptr;
      // The pointer check skips a record already met; authors without an id are told apart by
      // pointer alone.
      if (!author || !seen.insert(author.get()).second) continue;
      // Records made apart for one user count once.
      if (const auto id = author->id(); id && !seenIds.insert(*id).second) continue;
      authors.push_back(author);
    }
  }
  // Set even when no author was found: the list is then empty, not nothing.
  authors_ = std::move(authors);
}

void ORVMapObjectFactoryReturnObject::setLastSearchQuery(std::shared_ptr<QXSearchQuery> query) {
  lastSearchQuery_ = std::move(query);
}

void ORVMapObjectFactoryReturnObject::setPagingFromQueryPageTotalHits(
    std::shared_ptr<QXSearchQuery> query, std::int64_t page, std::uint64_t totalHits) {
  lastSearchQuery_ = std::move(query);
  lastPage_ = page + 1;
  nbTotalPages_ = totalPagesForHits(totalHits);
}

std::int64_t ORVMapObjectFactoryReturnObject::totalPagesForHits(std::uint64_t totalHits) {
  const auto perPage = static_cast<std::uint64_t>(kHitsPerPage);
  // Dividing first avoids the wrap that totalHits + 99 would have near the largest 64-bit value.
  return static_cast<std::int64_t>(totalHits / perPage + (totalHits % perPage != 0 ? 1 : 0));
}
