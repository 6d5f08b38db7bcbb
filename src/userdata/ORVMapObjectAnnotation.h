#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "hub/ORVHubModelList.h"
#include "hub/ORVHubObject.h"
#include "places/ORVColor.h"
#include "places/ORVPlaceAnnotationRecord.h"

class ORVMapObject;

// The user's mark on one place: pinned and bookmarked (a member of the
// bookmark list). One row of the Hub table "Annotation", keyed by the place's
// local id; the note and colour columns are always written NULL (the place's
// note and colour are ORVHubMapObjAttributes).
//
// Every change is written at once (delay 0) on the calling thread, through
// the Hub database queue: a place without a local id gets its place-cache row
// first, then the annotation row. Pinning or unpinning then posts
// "pinnedChange" on the calling thread, with the record (as an
// ORVPlaceAnnotationRecord) as sender, and both flags ask for a forced push.
//
// State rule (setCurrentState): a record that never reached the Hub (state 1)
// stays 1 unless it is deleted; 2 is set directly; any other change is the
// base record's. A record neither pinned nor bookmarked is a deletion (2):
// its row stays until the push has reported it. A write in delete mode (data
// from the Hub) of a deleted record removes its row, except for the
// annotation of a user-created private place.
//
// A write returns ORVHubModelPersistence::kPersistFailed when any of its
// statements fails; the record keeps its values and state, so the next change
// writes again.
//
// Threads: a record is changed by one thread at a time (normally the main
// thread); it holds its place weakly.
class ORVMapObjectAnnotation final : public ORVHubObject, public ORVPlaceAnnotationRecord {
 public:
  // A new record (state 1, delay 0) with nothing loaded.
  static std::shared_ptr<ORVMapObjectAnnotation> create();
  // An empty record in `state`, delay 0 (the apply of pulled bookmarks).
  static std::shared_ptr<ORVMapObjectAnnotation> initFromHubWithState(std::int32_t state);
  // The annotation of `place`, loaded inside the Hub database queue by the
  // place's first identity (local id, else unique id, else catalogue id); a
  // place without a row gets a new record (state 1, not bookmarked, pinned as
  // given; nothing written). The colour is not stored. Not on the queue.
  static std::shared_ptr<ORVMapObjectAnnotation> initWithMapObjAndPinColorPinned(
      ORVMapObject& place, std::optional<ORVColor> pinColor, bool pinned);
  // A new record (state 1) of `place`, neither pinned nor bookmarked;
  // nothing read or written.
  static std::shared_ptr<ORVMapObjectAnnotation> emptyForMapObject(ORVMapObject& place);
  // The record of `place` from a place-cache row joined with its annotation:
  // the annotation's columns, its time from "anno_lastUpdated" and its state
  // as stored in "anno_persistState". Writes nothing; on the thread that
  // holds the row.
  static std::shared_ptr<ORVMapObjectAnnotation> initWithJoinedResultSet(
      ORVMapObject& place, const base::ResultSet& row);
  static std::shared_ptr<ORVMapObjectAnnotation> initWithMapObjAndPinColor(
      ORVMapObject& place, std::optional<ORVColor> pinColor) {
    return initWithMapObjAndPinColorPinned(place, pinColor, false);
  }

  // --- Flags ---------------------------------------------------------------

  std::optional<bool> pinned() const override { return pinned_; }
  // Nothing for an equal value; otherwise the new state (3 while either
  // flag is set, else 2) is applied and the record written; unless loading,
  // "pinnedChange" is posted and a push asked for.
  void setPinned(std::optional<bool> pinned) override;
  std::optional<bool> bookmarked() const { return bookmarked_; }
  // The same, without a notification.
  void setBookmarkedValue(std::optional<bool> bookmarked);
  void setBookmarked(bool bookmarked) override { setBookmarkedValue(bookmarked); }

  // --- Fields -------------------------------------------------------------

  std::optional<std::int64_t> lastUpdated() const override { return lastUpdated_; }
  void setLastUpdated(std::optional<std::int64_t> seconds) override { lastUpdated_ = seconds; }
  // The place's local id; in records of the push list its Hub id.
  std::optional<std::int64_t> mapObjId() const { return mapObjId_; }
  void setMapObjId(std::optional<std::int64_t> id) { mapObjId_ = id; }
  std::shared_ptr<ORVMapObject> mapObj() const override { return mapObj_.lock(); }
  void setMapObj(const std::shared_ptr<ORVMapObject>& place) { mapObj_ = place; }
  bool isSyncedOnHub() const { return isSyncedOnHub_; }
  void setIsSyncedOnHub(bool synced) { isSyncedOnHub_ = synced; }
  // mapObjId holds a Hub id: it becomes the local id of that place (the data
  // facade's lookup; nothing when unknown) and the record counts as synced.
  void changeHubIDToLocalID();

  // --- State ----------------------------------------------------------------

  std::int32_t currentState() const override { return ORVHubObject::currentState(); }
  void setCurrentState(std::int32_t state) override;
  void setPersisted(bool persisted) override { ORVHubObject::setPersisted(persisted); }

  // --- Persistence (on the Hub database queue) -----------------------------------

  // Returns kPersistUpdated, kPersistDeleted, kPersistInserted or kPersistFailed.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // By anno_id, else by the place id, else the row inserted last.
  void refresh(base::Database& db) override;
  void setValuesFromResultSet(const base::ResultSet& row) override;

  ORVMapObjectAnnotation();

 private:
  // The state a flag change gives: 3 while a flag is set, else 2.
  std::int32_t stateForFlags() const;
  // The values of one stored row, as a load reads them (a flag is set when
  // its column holds 1).
  struct StoredRow {
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> mapObjId;
    bool pinned = false;
    bool bookmarked = false;
    std::optional<std::int64_t> lastUpdated;
    std::int32_t state = 0;
    bool onHub = false;
  };
  // Takes a row's values as a load does: the setters run while loading, the
  // state is the stored one.
  void setStoredValues(const StoredRow& row);

  std::optional<bool> pinned_;
  std::optional<bool> bookmarked_;
  std::optional<std::int64_t> lastUpdated_;
  std::optional<std::int64_t> mapObjId_;
  std::weak_ptr<ORVMapObject> mapObj_;
  bool isSyncedOnHub_ = false;
};

// The push list of annotations: every row in a state above 0 whose place is
// known to the Hub, as records whose mapObjId is the place's Hub id. Rows of
// places without a Hub id wait for a later push (the sync pushes new places
// first). Writes nothing.
class ORVMapObjectAnnotationList final : public ORVHubModelPersistence, public ORVHubModelList {
 public:
  // Fills `result` on the Hub database queue.
  void refresh(base::Database& db) override;
  const std::vector<std::shared_ptr<ORVMapObjectAnnotation>>& annotations() const {
    return annotations_;
  }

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
  std::vector<std::shared_ptr<ORVMapObjectAnnotation>> annotations_;
  Records result_;
  bool persisted_ = false;
  double delay_ = 0;
};
