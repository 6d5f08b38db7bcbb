#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"

class ORVGenericMapObject;
class ORVHubMapObjAttributes;

// The attribute cache: every row of the Hub table mapObjAttribute (a place's
// note and pin colour, whatever its state) as a record, by the place's local
// id, catalogue id and unique id (a NULL id is entered under 0).
//
// Reloads run only while reloadAllowed is set (the sync thread sets it at
// start; the apply of pulled attributes clears it while it writes). A reload
// builds new tables and swaps them in under tablesMutex_, so readers see the
// old set or the new one. It observes "mapObjAttrChange" and "hubULogOut"
// (reload with cascade), on the posting thread. Any thread; never on the Hub
// database queue.
class ORVMapAttributeSingleton {
 public:
  // Made once; loads nothing.
  static std::shared_ptr<ORVMapAttributeSingleton> sharedInstance();
  static void resetSharedInstanceForTesting();

  // The record of the place's first identity: local id in the local table,
  // else unique id, else catalogue id; null when the place has none or the
  // table has no entry.
  std::shared_ptr<ORVHubMapObjAttributes> getMapAttributes(const ORVGenericMapObject& place) const;
  // Every record (each once).
  std::vector<std::shared_ptr<ORVHubMapObjAttributes>> getAllMapAttributes() const;
  // reloadAttributeListCascadingReloadToMapObjectSingleton(true).
  void reloadAttributeList();
  // Nothing while reloadAllowed is false. Otherwise reads every row into new
  // tables and swaps them in; with `cascade` the place cache then attaches
  // the new records to its places. A failed query is logged and gives empty
  // tables.
  void reloadAttributeListCascadingReloadToMapObjectSingleton(bool cascade);

  bool reloadAllowed() const { return reloadAllowed_.load(); }
  void setReloadAllowed(bool allowed) { reloadAllowed_.store(allowed); }
  // Whether a reload has filled the tables at least once.
  bool hasLoaded() const { return hasLoaded_.load(); }
  // The record entered under that key of the local, catalogue or unique table.
  std::shared_ptr<ORVHubMapObjAttributes> byLocalId(std::int64_t id) const;
  std::shared_ptr<ORVHubMapObjAttributes> byObjId(std::int64_t id) const;
  std::shared_ptr<ORVHubMapObjAttributes> byUniqueId(std::int64_t id) const;

  ORVMapAttributeSingleton() = default;
  ORVMapAttributeSingleton(const ORVMapAttributeSingleton&) = delete;
  ORVMapAttributeSingleton& operator=(const ORVMapAttributeSingleton&) = delete;

 private:
  using Table = std::unordered_map<std::int64_t, std::shared_ptr<ORVHubMapObjAttributes>>;
  struct Tables {
    Table byLocalId;
    Table byObjId;
    Table byUniqueId;
  };
  void observe(const std::shared_ptr<ORVMapAttributeSingleton>& self);
  std::shared_ptr<ORVHubMapObjAttributes> find(const Table Tables::*table, std::int64_t key) const;

  std::atomic<bool> reloadAllowed_{false};
  std::atomic<bool> hasLoaded_{false};
  mutable base::Mutex tablesMutex_;
  Tables tables_ ORV_GUARDED_BY(tablesMutex_);
  std::vector<base::ObserverToken> observers_;
};
