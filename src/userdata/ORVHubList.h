#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/ORVHubModelList.h"
#include "hub/ORVHubObject.h"
#include "places/ORVPersonalList.h"

class ORVMapObject;

// A personal list: one row of the Hub table "lists". Its memberships are rows
// of "list_mapobj" (state 1 added, 2 removed, 0 in sync) that the list writes
// directly; a removal stays a row in state 2 until the push has reported it.
// Default lists are told apart by `defaultID`: 1 the bookmark list, 2 the
// second default list.
//
// Any change of name, index or default id makes the state 3 (also for a list
// never pushed) and writes the list after its delay: 0 for create(),
// initWithBookmarkDefaultList() and initWithResultSet(), the base record's
// 10 s for the Hub's initialisers; a list made to be written explicitly sets
// a long delay itself. An explicit insert gives the record its new local id
// and cancels its pending delayed write, so such a list stays one row.
//
// A write returns ORVHubModelPersistence::kPersistFailed when a statement
// fails (the Hub-id update of an acknowledged list reports nothing).
//
// Threads: one thread at a time; membership statements run synchronously in
// the Hub database queue (not on it).
class ORVHubList : public ORVHubObject, public ORVPersonalList {
 public:
  static constexpr std::int32_t kBookmarkListId = 1;
  static constexpr std::int32_t kSecondDefaultListId = 2;

  // A new list (state 1, delay 0); the caller sets name and index.
  static std::shared_ptr<ORVHubList> create();
  // A new record of the bookmark list (state 1, delay 0, default id 1), to be
  // filled by a refresh.
  static std::shared_ptr<ORVHubList> initWithBookmarkDefaultList();
  // A list filled from a row of "lists" (delay 0).
  static std::shared_ptr<ORVHubList> initWithResultSet(const base::ResultSet& row);
  // A list from values received from the Hub, set while loading (nothing is
  // written or pushed); the base record's delay.
  static std::shared_ptr<ORVHubList> initWithValuesNameDefaultIDIndex(
      std::optional<std::int64_t> hubId, std::optional<std::string> name,
      std::optional<std::int32_t> defaultID, std::optional<std::int32_t> index);
  // The Hub's acknowledgement of a list pushed from this device: written in
  // delete mode it records only the Hub id.
  static std::shared_ptr<ORVHubList> initWithHubAndLocalIDLocalID(std::int64_t hubId,
                                                                  std::int64_t localId);

  // --- Fields -------------------------------------------------------------

  const std::optional<std::string>& name() const { return name_; }
  // When it differs: stored, state 3 (written after the delay) and, unless
  // loading, a forced push.
  void setName(std::optional<std::string> name);
  std::optional<std::int32_t> index() const { return index_; }
  // An equal value does nothing; otherwise stored and state 3.
  void setIndex(std::optional<std::int32_t> index);
  std::optional<std::int32_t> defaultID() const { return defaultID_; }
  void setDefaultID(std::optional<std::int32_t> defaultID);
  std::int64_t numberOfItems() const override { return numberOfItems_; }
  void setNumberOfItems(std::int64_t count) override { numberOfItems_ = count; }
  // State 2; the row stays until the deletion has been pushed.
  void deleteList();

  bool isBookmarkList() const override { return defaultID_.value_or(0) == kBookmarkListId; }
  bool isDefaultList() const;
  // The same object; or both with local ids and equal; or another list
  // object only when both have local ids.
  bool isEqual(const ORVHubList& other) const;
  std::string description() const;

  // --- Memberships (synchronously in the Hub database queue) --------------------

  // A place without a local id gets its place-cache row first; then
  // addMapObjectByIDState with its local id.
  void addMapObject(ORVMapObject& place) override;
  // "list_mapobj" row in `state` (1 when absent); nothing without a place id
  // or a list id. Returns whether the row was written.
  bool addMapObjectByIDState(std::optional<std::int64_t> placeId,
                             std::optional<std::int32_t> state);
  // A removal row (state 2), also for a place that was not a member.
  void removeMapObject(ORVMapObject& place) override;
  bool removeMapObjectByID(std::optional<std::int64_t> placeId);
  // Deletes the membership row (a removal the Hub reported).
  bool deleteMapObjectByID(std::optional<std::int64_t> placeId);

  // --- Record -----------------------------------------------------------------

  std::optional<std::int64_t> id() const override { return ORVHubObject::id(); }
  std::int32_t currentState() const override { return ORVHubObject::currentState(); }
  // Returns kPersistUpdated, kPersistDeleted, kPersistInserted,
  // kPersistHubIdOnly or kPersistFailed.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // By local id, else default id, else Hub id.
  void refresh(base::Database& db) override;
  void setValuesFromResultSet(const base::ResultSet& row) override;

  ORVHubList();

 private:
  std::optional<std::string> name_;
  std::optional<std::int32_t> index_;
  std::optional<std::int32_t> defaultID_;
  std::int64_t numberOfItems_ = 0;
};

// One membership as read for the push or for a place's lists. The list is
// found once, through the list service's cache.
class ORVHubListMapObj {
 public:
  void setValuesFromResultSet(const base::ResultSet& row);
  std::shared_ptr<ORVHubList> list();

  std::optional<std::int64_t> listID() const { return listID_; }
  void setListID(std::optional<std::int64_t> id) { listID_ = id; }
  std::optional<std::int64_t> mapObjID() const { return mapObjID_; }
  void setMapObjID(std::optional<std::int64_t> id) { mapObjID_ = id; }
  std::int32_t currentState() const { return currentState_; }
  void setCurrentState(std::int32_t state) { currentState_ = state; }
  // The list's Hub id, 0 when it has none.
  std::int64_t listHubID() const { return listHubID_; }
  void setListHubID(std::int64_t id) { listHubID_ = id; }
  std::optional<std::int64_t> hubMapObjID() const { return hubMapObjID_; }
  void setHubMapObjID(std::optional<std::int64_t> id) { hubMapObjID_ = id; }

 private:
  std::optional<std::int64_t> listID_;
  std::optional<std::int64_t> mapObjID_;
  std::int32_t currentState_ = 0;
  bool listLoaded_ = false;
  std::shared_ptr<ORVHubList> list_;
  std::int64_t listHubID_ = 0;
  std::optional<std::int64_t> hubMapObjID_;
};

// The push list of lists: with onlyNewList the lists in state 1 or without a
// Hub id (pushed first, alone), else every list in a state above 0.
class ORVHubListList final : public ORVHubModelPersistence, public ORVHubModelList {
 public:
  void setOnlyNewList(bool onlyNew) { onlyNewList_ = onlyNew; }
  bool onlyNewList() const { return onlyNewList_; }
  bool hasNewList() const { return hasNewList_; }
  void refresh(base::Database& db) override;
  const std::vector<std::shared_ptr<ORVHubList>>& lists() const { return lists_; }

  const Records& result() const override { return result_; }
  void setResult(Records records) override;
  int persistDeleteModeLastDBCommand(base::Database&, bool, int) override { return 0; }
  void setValuesFromResultSet(const base::ResultSet&) override {}
  std::shared_ptr<QXIndexable> getIndexable() override { return nullptr; }
  bool persisted() const override { return persisted_; }
  void setPersisted(bool persisted) override { persisted_ = persisted; }
  double delay() const override { return delay_; }
  void setDelay(double seconds) override { delay_ = seconds; }

 private:
  bool onlyNewList_ = false;
  bool hasNewList_ = false;
  std::vector<std::shared_ptr<ORVHubList>> lists_;
  Records result_;
  bool persisted_ = false;
  double delay_ = 0;
};

// The push list of memberships: every row in a state above 0 whose place and
// list are known to the Hub; the others wait (the sync pushes new places and
// lists first).
class ORVHubListListMapObj final : public ORVHubModelPersistence {
 public:
  void refresh(base::Database& db) override;
  const std::vector<std::shared_ptr<ORVHubListMapObj>>& result() const { return result_; }

  int persistDeleteModeLastDBCommand(base::Database&, bool, int) override { return 0; }
  void setValuesFromResultSet(const base::ResultSet&) override {}
  std::shared_ptr<QXIndexable> getIndexable() override { return nullptr; }
  bool persisted() const override { return persisted_; }
  void setPersisted(bool persisted) override { persisted_ = persisted; }
  double delay() const override { return delay_; }
  void setDelay(double seconds) override { delay_ = seconds; }

 private:
  std::vector<std::shared_ptr<ORVHubListMapObj>> result_;
  bool persisted_ = false;
  double delay_ = 0;
};
