#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVPersonalListService.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubSmartList.h"
#include "userdata/ORVUserDataServices.h"

// The user's lists as screens and places ask them: the cached lists with
// their member counts, making and deleting lists, removing a place from every
// list, the last list the place screen's save button adds to (kept across
// launches under "lastListID") and the notes list.
//
// The cache is dropped whenever a list or a membership changes anywhere
// ("listMapObjChange", "listChange", "bookmsChange", on the posting thread)
// and loaded again by the next question; "mapObjAttrChange" makes the notes
// list count again. The cached array is read and replaced as a whole under
// mutex_; a caller may go on using an array that was dropped meanwhile.
// Any thread but the Hub database queue's.
class ORVHubListService final : public ORVPersonalListService, public ORVHubListCache {
 public:
  static constexpr const char* kLastListIDKey = "lastListID";

  // Made once; its cache starts absent.
  static std::shared_ptr<ORVHubListService> sharedInstance();
  static void resetSharedInstanceForTesting();

  // The cached lists (every list not deleted, with its count of memberships
  // not deleted), loaded first when absent; loading also settles the last list.
  std::vector<std::shared_ptr<ORVHubList>> allLists();
  // The cached list equal to `list` (same local id), or null.
  std::shared_ptr<ORVHubList> listForList(const ORVHubList& list) override;
  // Makes and stores a list named `name` at the end of the lists, and drops
  // the cache; the new list (with its local id), or null when it could not
  // be stored.
  std::shared_ptr<ORVHubList> addlist(const std::string& name);
  // Marks the list deleted (state 2, written; its memberships stay), drops
  // the cache and forgets the last list.
  void deleteList(ORVHubList& list);
  // A removal membership of the place in every cached list, member or not.
  void removeFromAllList(ORVMapObject& place) override;
  void resetLists();

  // The last list: the stored "lastListID" when its list exists (a stored id
  // without a list is removed), else the bookmark list.
  std::shared_ptr<ORVHubList> lastList();
  // Remembers the list (and stores its local id under "lastListID").
  void updateLastList(std::shared_ptr<ORVHubList> list);
  void resetLastList();
  // The notes list, made on first use.
  std::shared_ptr<ORVHubSmartList> smartList();
  void resetSmartList();

  std::optional<std::vector<std::shared_ptr<ORVHubList>>> lists() const;
  void setLists(std::optional<std::vector<std::shared_ptr<ORVHubList>>> lists);
  void setLastList(std::shared_ptr<ORVHubList> list);

  ORVHubListService() = default;
  ORVHubListService(const ORVHubListService&) = delete;
  ORVHubListService& operator=(const ORVHubListService&) = delete;

 private:
  void observe(const std::shared_ptr<ORVHubListService>& self);

  mutable base::Mutex mutex_;
  std::shared_ptr<ORVHubSmartList> smartList_ ORV_GUARDED_BY(mutex_);
  std::optional<std::vector<std::shared_ptr<ORVHubList>>> lists_ ORV_GUARDED_BY(mutex_);
  std::shared_ptr<ORVHubList> lastList_ ORV_GUARDED_BY(mutex_);
  std::vector<base::ObserverToken> observers_;
};
