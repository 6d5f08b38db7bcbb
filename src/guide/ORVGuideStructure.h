#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ORVMapObjectFactoryReturnObject;

// A node of the guide: a category of places, or a list of special places,
// with its children; also a list source that loads its places page by page
// through the query interface (and a category suggestion row of the search
// result table). Here the fields that the search result list and its sort
// and filter bar read, and the paging the result table asks for; the guide's
// list screens will add the node kinds with their queries. Main thread only.
class ORVGuideStructure : public std::enable_shared_from_this<ORVGuideStructure> {
 public:
  virtual ~ORVGuideStructure() = default;

  // The ids of the "nearby" node and of the special lists, which the filter
  // bar never offers.
  static constexpr std::int64_t kNearbyId = 100001;
  static constexpr std::int64_t kSpecialListId = 100002;

  std::int64_t database_id() const { return databaseId_; }
  void setDatabase_id(std::int64_t id) { databaseId_ = id; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // Children in their order; adding one makes this node its parent.
  const std::vector<std::shared_ptr<ORVGuideStructure>>& childGuideStructures() const {
    return children_;
  }
  void addChildGuideStructure(const std::shared_ptr<ORVGuideStructure>& child);
  std::shared_ptr<ORVGuideStructure> parentGuideStructure() const { return parent_.lock(); }
  // Category id to the number of places of that category below this node.
  const std::map<std::int64_t, std::int64_t>& allCategoriesCount() const { return counts_; }
  void setAllCategoriesCount(std::map<std::int64_t, std::int64_t> counts) {
    counts_ = std::move(counts);
  }
  // The category ids of a leaf; nothing for a node with children.
  const std::optional<std::vector<std::int64_t>>& mapObjectObjTypeIDs() const { return typeIds_; }
  void setMapObjectObjTypeIDs(std::optional<std::vector<std::int64_t>> ids) {
    typeIds_ = std::move(ids);
  }
  // The number of places below this node.
  std::int64_t subObjectCounts() const { return subObjectCounts_; }
  void setSubObjectCounts(std::int64_t count) { subObjectCounts_ = count; }
  // The node's current result (places, next page, page count); null before
  // anything was loaded.
  virtual std::shared_ptr<ORVMapObjectFactoryReturnObject> mapObjectFactoryObj() {
    return mapObjectFactoryObj_;
  }
  void setMapObjectFactoryObj(std::shared_ptr<ORVMapObjectFactoryReturnObject> result) {
    mapObjectFactoryObj_ = std::move(result);
  }
  // Loads that page through the query interface and appends its places to
  // the current result; the node kinds that query implement it (a plain node
  // loads nothing).
  virtual void loadMapObjectsAtPage(std::int64_t page) { (void)page; }

 private:
  std::int64_t databaseId_ = 0;
  std::string name_;
  std::vector<std::shared_ptr<ORVGuideStructure>> children_;
  std::weak_ptr<ORVGuideStructure> parent_;
  std::map<std::int64_t, std::int64_t> counts_;
  std::optional<std::vector<std::int64_t>> typeIds_;
  std::int64_t subObjectCounts_ = 0;
  std::shared_ptr<ORVMapObjectFactoryReturnObject> mapObjectFactoryObj_;
};
