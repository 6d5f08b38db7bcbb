#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVSortableObject.h"
#include "platform/device/Location.h"

class ORVMap;
class ORVMapObjectFactoryReturnObject;
class ORVMapObjectSearchInterface;

// A node of the guide: at once a category of a city's category tree (a
// level-1 or level-2 category or one object type, with its children, icon id
// and place count) and a list source that loads the places it stands for
// through the query engine of its map and caches them, page by page on maps
// searched through their place index. The special lists (nearby, pinned,
// notes, ratings, hotels, top places, articles) are subclasses that load
// their places their own way. Nodes sort among places by the sortable-object
// keys: their sort order, their name, and a distance of 1e8 m, after every
// place whose distance is known.
//
// A node without type ids lists nothing by type. The type ids the node was
// built with are kept apart: the sort and filter bar narrows a node to one
// id and restores them with setMapObjectObjTypeIDs(nothing); no change of the
// ids touches the cached result (callers release it first).
//
// No operation reports an error: a query that answers nothing leaves the
// cache empty and the next read asks again.
//
// Threads: no lock; a node is used by one thread at a time (the list screens
// on the main thread, the search thread with the nearby node it makes for
// typed coordinates). A child holds its parent weakly; a tree lives as long
// as its root.
class ORVGuideStructure : public ORVSortableObject,
                          public std::enable_shared_from_this<ORVGuideStructure> {
 public:
  using TypeIds = std::vector<std::int64_t>;
  using Result = std::shared_ptr<ORVMapObjectFactoryReturnObject>;

  // Special ids (database_id): the nearby list (also its icon id), every
  // "Other" and every "All" node of the category tree, the top places by
  // score (also its icon id) and the level-1 category of hotels.
  static constexpr std::int64_t kNearbyId = 100000;
  static constexpr std::int64_t kOtherId = 100001;
  static constexpr std::int64_t kAllId = 100002;
  static constexpr std::int64_t kTopPlacesForScoresId = 28;
  static constexpr std::int64_t kHotelsCategoryId = 14;
  // The distance every node answers.
  static constexpr double kNodeDistance = 100000000.0;
  // The radius of the reloads around a location, in metres.
  static constexpr std::uint64_t kReloadRadius = 100000000;

  explicit ORVGuideStructure(std::string name = {});
  ~ORVGuideStructure() override;
  ORVGuideStructure(const ORVGuideStructure&) = delete;
  ORVGuideStructure& operator=(const ORVGuideStructure&) = delete;

  // --- Sortable-object keys ---------------------------------------------------

  ORVSortKey nameOrder1() const override { return name_; }
  ORVSortKey nameOrder2() const override { return std::monostate{}; }
  std::int64_t sortOrder() const override { return sortOrder_; }
  void setSortOrder(std::int64_t sortOrder) { sortOrder_ = sortOrder; }
  double distanceFromCurrentLocation() const override { return kNodeDistance; }

  // --- Fields -------------------------------------------------------------------

  std::int64_t database_id() const { return databaseId_; }
  void setDatabase_id(std::int64_t id) { databaseId_ = id; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // Places counted for the node (the category tree adds up its children's).
  std::int64_t subObjectCounts() const { return subObjectCounts_; }
  void setSubObjectCounts(std::int64_t count) { subObjectCounts_ = count; }
  // The id of the node's icon ("mapcat_<id>").
  std::int64_t guideStructureImageID() const { return guideStructureImageID_; }
  void setGuideStructureImageID(std::int64_t id) { guideStructureImageID_ = id; }
  // 0 level-1 category (and every node nobody sets), 1 level-2, 2 object type.
  std::int32_t categoryType() const { return categoryType_; }
  void setCategoryType(std::int32_t type) { categoryType_ = type; }

  // The ids whose places the node lists; nothing for a node that lists
  // nothing by type. Setting nothing restores the original ids.
  const std::optional<TypeIds>& mapObjectObjTypeIDs() const { return typeIds_; }
  void setMapObjectObjTypeIDs(std::optional<TypeIds> ids);
  const std::optional<TypeIds>& originalMapObjectObjTypeIDs() const { return originalTypeIds_; }
  void setOriginalMapObjectObjTypeIDs(std::optional<TypeIds> ids) {
    originalTypeIds_ = std::move(ids);
  }
  // Gives the node `ids` as its current and its original type ids.
  void setBuiltTypeIDs(const TypeIds& ids);

  // The map whose query engine serves the node, and the map a special list
  // restricts its places to (null: all maps, where the query allows it).
  const std::shared_ptr<ORVMap>& guideStructureMap() const { return guideStructureMap_; }
  void setGuideStructureMap(std::shared_ptr<ORVMap> map) { guideStructureMap_ = std::move(map); }
  const std::shared_ptr<ORVMap>& filterToMap() const { return filterToMap_; }
  void setFilterToMap(std::shared_ptr<ORVMap> map) { filterToMap_ = std::move(map); }

  // On the category tree's root: object-type id to place count.
  const std::map<std::int64_t, std::int64_t>& allCategoriesCount() const { return counts_; }
  std::map<std::int64_t, std::int64_t>& allCategoriesCount() { return counts_; }
  void setAllCategoriesCount(std::map<std::int64_t, std::int64_t> counts) {
    counts_ = std::move(counts);
  }

  // --- Tree ---------------------------------------------------------------------

  std::shared_ptr<ORVGuideStructure> parentGuideStructure() const { return parent_.lock(); }
  // The children in display order; empty for a leaf.
  const std::vector<std::shared_ptr<ORVGuideStructure>>& childGuideStructures() const {
    return children_;
  }
  // Makes `child` the last child of this node (this node its parent).
  void addSubStructure(const std::shared_ptr<ORVGuideStructure>& child);
  // Inserts `child` at `index` (clamped to the number of children).
  void insertSubStructureAtIndex(const std::shared_ptr<ORVGuideStructure>& child,
                                 std::size_t index);
  // The children's names joined with ", ", leaving out children named with
  // the localised "All"; nothing when no name is left.
  std::optional<std::string> subCategoryNamesCombinedString() const;
  // The database_id of the topmost ancestor (this node's without a parent).
  std::int64_t rootGuideStructureDbId() const;

  // --- Places -----------------------------------------------------------------

  // The cached result, loading it first when there is none: the places of
  // the node's type ids. Nothing without type ids or when the engine answers
  // nothing. Subclasses load their own way.
  virtual Result mapObjectFactoryObj();
  // Replaces the cache (nothing drops it).
  void setMapObjectFactoryObj(Result result) { mapObjectFactoryObj_ = std::move(result); }
  // Appends the page named by the cached result's lastPage of the stored
  // query (index maps); `page` is not used.
  virtual void loadMapObjectsAtPage(std::int64_t page);
  // Replaces the cached places by the places of the node's types around
  // `location` (index maps).
  virtual void loadMapObjectsForLocation(const device::Location& location);
  // Drops the cached result when the node has type ids.
  virtual void releaseCaches();
  // On index maps, orders the cached places by sort score, highest first
  // (stable); elsewhere, or without a cache, nothing.
  void sortByRelevance();

  // The kind of list for analytics: "poi list" for plain nodes.
  virtual std::string guideStructureScreenDescriptor() const;
  // "<name> <id> objCount: <count>, catType: <type>".
  std::string description() const;

 protected:
  // The cache as it stands, without loading.
  const Result& cachedResult() const { return mapObjectFactoryObj_; }
  // The plain node's lazy load (by type ids), whatever the subclass.
  Result loadByTypeIds();
  // The engine of guideStructureMap.
  std::shared_ptr<ORVMapObjectSearchInterface> engine() const;
  // The type ids as a list (empty for none).
  TypeIds typeIdList() const;
  // The type ids as decimal texts.
  std::vector<std::string> typeIdTexts() const;
  // Reads the cache through the getter, replaces its places by the answer's
  // and takes the answer's lastPage and lastSearchQuery.
  void replaceCachedPlacesWith(const Result& answer);
  // Appends the answer's places to the cache and takes its lastPage and
  // lastSearchQuery.
  void appendToCache(const Result& answer);
  // Sorts the cached places by their distance, nearest first (stable).
  void sortCachedPlacesByDistance();
  // The lazy getter of the special lists: the cache, or else the answer of
  // `query` stored as the cache (nothing stays empty), relevance-sorted when
  // asked.
  Result cachedOr(const std::function<Result()>& query, bool relevanceSort = false);

 private:
  std::int64_t databaseId_ = 0;
  std::int64_t sortOrder_ = 0;
  std::int64_t subObjectCounts_ = 0;
  std::int64_t guideStructureImageID_ = 0;
  std::optional<TypeIds> typeIds_;
  std::optional<TypeIds> originalTypeIds_;
  std::string name_;
  Result mapObjectFactoryObj_;
  std::weak_ptr<ORVGuideStructure> parent_;
  std::vector<std::shared_ptr<ORVGuideStructure>> children_;
  std::map<std::int64_t, std::int64_t> counts_;
  std::shared_ptr<ORVMap> filterToMap_;
  std::int32_t categoryType_ = 0;
  std::shared_ptr<ORVMap> guideStructureMap_;
};
