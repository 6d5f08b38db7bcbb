#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"

// The membership cache: the local ids of the member places of every personal
// list (memberships not deleted), by list local id. A reload builds a new
// table and swaps it in under tableMutex_, so a reader sees the old members
// or the new ones, never a table being filled. It observes "listMapObjChange"
// (reload, then a full reload of the place cache), on the posting thread. Any
// thread; never on the Hub database queue.
class ORVListMapObjectSingelton {
 public:
  // Made once, loaded at once (without cascade).
  static std::shared_ptr<ORVListMapObjectSingelton> sharedInstance();
  static void resetSharedInstanceForTesting();

  // reloadMapObjForListCascadingReloadToMapObjectSingleton(true).
  void reloadMapObjForList();
  // Reads every membership not in state 2; with `cascade` the place cache
  // then reloads whole. A failed query is logged and gives an empty table.
  void reloadMapObjForListCascadingReloadToMapObjectSingleton(bool cascade);
  // The member place ids of the list; nothing for no id or a list without members.
  std::optional<std::vector<std::int64_t>> getListMapObjectForListId(
      std::optional<std::int64_t> listId) const;
  // The member arrays of every list.
  std::vector<std::vector<std::int64_t>> getAllListMapObjects() const;

  ORVListMapObjectSingelton() = default;
  ORVListMapObjectSingelton(const ORVListMapObjectSingelton&) = delete;
  ORVListMapObjectSingelton& operator=(const ORVListMapObjectSingelton&) = delete;

 private:
  using Table = std::unordered_map<std::int64_t, std::vector<std::int64_t>>;
  mutable base::Mutex tableMutex_;
  Table mapObjectsForListID_ ORV_GUARDED_BY(tableMutex_);
  base::ObserverToken observer_;
};
