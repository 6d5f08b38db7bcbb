#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class ORVMapObject;

// A personal list of places; the saved-places subsystem implements it.
class ORVPersonalList {
 public:
  virtual ~ORVPersonalList() = default;

  // The list's local id; nothing for a list that is not stored yet.
  virtual std::optional<std::int64_t> id() const = 0;
  virtual void addMapObject(ORVMapObject& place) = 0;
  virtual void removeMapObject(ORVMapObject& place) = 0;
  virtual std::int64_t numberOfItems() const = 0;
  virtual void setNumberOfItems(std::int64_t count) = 0;
  // Whether this is the list of saved places (bookmarks).
  virtual bool isBookmarkList() const = 0;
};

// Personal lists by list id.
using ORVPersonalListsById = std::map<std::int64_t, std::shared_ptr<ORVPersonalList>>;
