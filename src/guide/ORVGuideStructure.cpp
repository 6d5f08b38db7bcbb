/*
 * Keeps a tree of list nodes and, for each node, one cached result that is filled on first read.
 * Paging, reloading around a location and the two helpers that change the cache all reach it
 * through the virtual getter, so a subclass that loads differently can still reuse them. The sorts
 * and the reload work in place on the shared result, so whoever already holds it sees the change.
 */
#include "guide/ORVGuideStructure.h"

#include <algorithm>
#include <utility>

#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "shell/ORVLocalization.h"

ORVGuideStructure::ORVGuideStructure(std::string name) : name_(std::move(name)) {}

ORVGuideStructure::~ORVGuideStructure() = default;

void ORVGuideStructure::setMapObjectObjTypeIDs(std::optional<TypeIds> ids) {
  typeIds_ = ids ? std::move(ids) : originalTypeIds_;
}

void ORVGuideStructure::setBuiltTypeIDs(const TypeIds& ids) {
  typeIds_ = ids;
  originalTypeIds_ = ids;
}

void ORVGuideStructure::addSubStructure(const std::shared_ptr<ORVGuideStructure>& child) {
  insertSubStructureAtIndex(child, children_.size());
}

void ORVGuideStructure::insertSubStructureAtIndex(const std::shared_ptr<ORVGuideStructure>& child,
                                                  std::size_t index) {
  if (!child) return;
  // The weak link stays empty unless a shared_ptr already owns this node, so children cannot be
  // attached from a constructor. A child that had another parent stays in that node's list too.
  child->parent_ = weak_from_this();
  // Without the clamp an index past the end would give an invalid iterator; with 3 children, index
  // 9 inserts at 3.
  children_.insert(
      children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())), child);
}

std::optional<std::string> ORVGuideStructure::subCategoryNamesCombinedString() const {
  const std::string all = ORVLocalization::localizedString("All");
  std::optional<std::string> joined;
  for (const auto& child : children_) {
    if (!child || child->name() == all) continue;
    if (joined) {
      *joined += ", " + child->name();
    } else {
      joined = child->name();
    }
  }
  return joined;
}

std::int64_t ORVGuideStructure::rootGuideStructureDbId() const {
  const ORVGuideStructure* node = this;
  // Owns the ancestor that node points to, because the parent link is weak and yields only a
  // temporary owner.
  std::shared_ptr<ORVGuideStructure> up;
  while ((up = node->parentGuideStructure())) node = up.get();
  return node->database_id();
}

std::string ORVGuideStructure::guideStructureScreenDescriptor() const {
  return "poi list";
}

std::string ORVGuideStructure::description() const {
  return name_ + " " + std::to_string(databaseId_) +
         " objCount: " + std::to_string(subObjectCounts_) +
         ", catType: " + std::to_string(categoryType_);
}

std::shared_ptr<ORVMapObjectSearchInterface> ORVGuideStructure::engine() const {
  return ORVGuideServices::current().engineForMap(guideStructureMap_);
}

ORVGuideStructure::TypeIds ORVGuideStructure::typeIdList() const {
  return typeIds_.value_or(TypeIds{});
}

std::vector<std::string> ORVGuideStructure::typeIdTexts() const {
  std::vector<std::string> texts;
  texts.reserve(typeIds_ ? typeIds_->size() : 0);
  for (const std::int64_t id : typeIdList()) texts.push_back(std::to_string(id));
  return texts;
}

ORVGuideStructure::Result ORVGuideStructure::loadByTypeIds() {
  if (mapObjectFactoryObj_) return mapObjectFactoryObj_;
  // Absent ids stop here, while a present but empty list still reaches the engine.
  if (!typeIds_) return nullptr;
  const auto queries = engine();
  if (!queries) return nullptr;
  mapObjectFactoryObj_ = queries->mapObjectsWithObjTypesInMap(*typeIds_, guideStructureMap_);
  return mapObjectFactoryObj_;
}

ORVGuideStructure::Result ORVGuideStructure::mapObjectFactoryObj() {
  return loadByTypeIds();
}

void ORVGuideStructure::appendToCache(const Result& answer) {
  const Result cache = mapObjectFactoryObj();
  if (!cache || !answer) return;
  auto& places = cache->mapObjects();
  places.insert(places.end(), answer->mapObjects().begin(), answer->mapObjects().end());
  cache->setLastPage(answer->lastPage());
  cache->setLastSearchQuery(answer->lastSearchQuery());
}

void ORVGuideStructure::replaceCachedPlacesWith(const Result& answer) {
  const Result cache = mapObjectFactoryObj();
  if (!cache) return;
  cache->mapObjects().clear();
  // A null answer has already emptied the list at this point, while lastPage and the stored query
  // keep their old values.
  if (!answer) return;
  cache->mapObjects() = answer->mapObjects();
  cache->setLastPage(answer->lastPage());
  cache->setLastSearchQuery(answer->lastSearchQuery());
}

void ORVGuideStructure::loadMapObjectsAtPage(std::int64_t) {
  const auto queries = engine();
  const Result cache = mapObjectFactoryObj();
  if (!queries || !cache) return;
  const auto query = cache->lastSearchQuery();
  const std::int64_t page = cache->lastPage();
  // With lastPage 2, page 2 is asked for and 3 is stored beforehand. An answer then overwrites the
  // 3 with its own lastPage; after a null answer the 3 stands and the next call asks for page 3.
  cache->setLastPage(page + 1);
  appendToCache(queries->mapObjectsForSearchQueryAtPageInMap(query, page, guideStructureMap_));
}

void ORVGuideStructure::loadMapObjectsForLocation(const device::Location& location) {
  const auto queries = engine();
  if (!queries) return;
  // The radius of 100,000 km is longer than the Earth's circumference, so it shuts out no place.
  const Result answer = queries->mapObjectsWithObjTypesInMapLocationRadiusPage(
      typeIdTexts(), guideStructureMap_, location, kReloadRadius, 0);
  // This goes through the getter, so a node that has no cache yet runs its ordinary query as well.
  replaceCachedPlacesWith(answer);
}

void ORVGuideStructure::releaseCaches() {
  // A plain node without type ids could not load its result again, so one stored by the setter is
  // kept.
  if (typeIds_) mapObjectFactoryObj_.reset();
}

void ORVGuideStructure::sortByRelevance() {
  if (!mapObjectFactoryObj_ || !guideStructureMap_ || !guideStructureMap_->supportsQuarrix()) {
    return;
  }
  auto& places = mapObjectFactoryObj_->mapObjects();
  std::stable_sort(places.begin(), places.end(),
                   [](const auto& a, const auto& b) { return a->sortScore() > b->sortScore(); });
}

void ORVGuideStructure::sortCachedPlacesByDistance() {
  if (!mapObjectFactoryObj_) return;
  auto& places = mapObjectFactoryObj_->mapObjects();
  std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
    return a->distanceFromCurrentLocation() < b->distanceFromCurrentLocation();
  });
}

ORVGuideStructure::Result ORVGuideStructure::cachedOr(const std::function<Result()>& query,
                                                      bool relevanceSort) {
  if (mapObjectFactoryObj_) return mapObjectFactoryObj_;
  mapObjectFactoryObj_ = query();
  // The sort acts on the stored cache, so it must follow the assignment; it runs when the cache is
  // filled, not on later reads.
  if (relevanceSort) sortByRelevance();
  return mapObjectFactoryObj_;
}
