#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/ORVHubModelList.h"
#include "hub/ORVHubObject.h"
#include "places/ORVColor.h"
#include "places/ORVPlaceAttributesRecord.h"

class ORVMapObject;

// What the user attaches privately to one place: a note and the pin colour.
// One row of the Hub table "mapObjAttribute", keyed by the place's local id.
// A change of either is written at once (delay 0) on the calling thread
// (a place without a local id gets its place-cache row first), makes the
// state 3 and, unless loading, asks for a forced push. The record posts
// nothing; the place posts "mapObjAttrChange".
//
// A record with a note is the note entry ("n" and the local id) of the
// user-content index "hub.idx"; written without a note it removes that entry,
// so a cleared note is no longer found.
//
// Colour number: R·2^24 + G·2^16 + B·2^8 + A, each part the component times
// 255 truncated (components are taken within 0..1).
//
// A write returns ORVHubModelPersistence::kPersistFailed when any of its
// statements fails; the record keeps its values and state.
//
// Threads: one thread at a time; the place is held weakly.
class ORVHubMapObjAttributes final : public ORVHubObject, public ORVPlaceAttributesRecord {
 public:
  // A new record (state 1, delay 0).
  static std::shared_ptr<ORVHubMapObjAttributes> create();
  // The attributes of `place`, loaded inside the Hub database queue by its
  // local id, else catalogue id, else unique id; a place without a row gets
  // a new record (state 1) with `pinColor` and no note, nothing written. Not
  // on the queue.
  static std::shared_ptr<ORVHubMapObjAttributes> initWithMapObjAndPinColor(
      ORVMapObject& place, std::optional<ORVColor> pinColor);
  // A new record for the place with that colour, without database access.
  static std::shared_ptr<ORVHubMapObjAttributes> initWithMapObjWithoutLoadingAndPinColor(
      ORVMapObject& place, std::optional<ORVColor> pinColor);
  // A record for the place filled from a row with the table's columns.
  static std::shared_ptr<ORVHubMapObjAttributes> initWithResultSetRs(ORVMapObject& place,
                                                                     const base::ResultSet& row);

  // --- Note and colour ----------------------------------------------------------

  std::optional<std::string> note() const override { return note_; }
  // When it differs from the stored note (an empty text differs from none):
  // stored (an empty text as none), state 3, written; unless loading a push
  // is asked for.
  void setNote(std::optional<std::string> note) override;
  std::optional<ORVColor> color() const override { return color_; }
  // The same for the colour.
  void setColor(std::optional<ORVColor> color) override;
  std::optional<std::int64_t> mapObjId() const { return mapObjId_; }
  void setMapObjId(std::optional<std::int64_t> id) { mapObjId_ = id; }
  std::shared_ptr<ORVMapObject> mapobj() const { return mapobj_.lock(); }
  void setMapobj(const std::weak_ptr<ORVMapObject>& place) override { mapobj_ = place; }
  // mapObjId holds a Hub id: it becomes the local id of that place (nothing
  // when unknown).
  void changeHubIDToLocalID();

  // --- Conversions ------------------------------------------------------------------

  static std::optional<std::uint32_t> convertToNumber(std::optional<ORVColor> color);
  std::optional<std::uint32_t> colorAsNumber() const { return convertToNumber(color_); }
  static std::optional<ORVColor> convertToUIColor(std::optional<std::uint32_t> number);
  // Six upper-case hexadecimal digits of red, green and blue; nothing for no
  // colour.
  static std::optional<std::string> convertToHex(std::optional<ORVColor> color);
  std::string description() const;

  // --- State and persistence (on the Hub database queue) ---------------------------

  std::int32_t currentState() const override { return ORVHubObject::currentState(); }
  void setCurrentState(std::int32_t state) override;
  void setPersisted(bool persisted) override { ORVHubObject::setPersisted(persisted); }
  // Returns kPersistUpdated, kPersistDeleted, kPersistInserted or kPersistFailed.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  void refresh(base::Database& db) override;
  void setValuesFromResultSet(const base::ResultSet& row) override;
  // The note entry of "hub.idx" (type 1), or null without a note.
  std::shared_ptr<QXIndexable> getIndexable() override;
  // Without a note: the unique id of the place's note entry.
  std::optional<std::string> staleIndexableUID() override;

  ORVHubMapObjAttributes();

 private:
  // Takes a row's values as a load does: the setters run while loading, the
  // colour comes from its stored number, the state is the stored one.
  void setStoredValues(std::optional<std::int64_t> mapObjId, std::optional<std::string> note,
                       std::optional<std::int64_t> colour, std::int32_t state);

  std::optional<std::string> note_;
  std::optional<ORVColor> color_;
  std::optional<std::int64_t> mapObjId_;
  std::weak_ptr<ORVMapObject> mapobj_;
};

// The push list of attributes: every row in a state above 0 whose place is
// known to the Hub, as records whose mapObjId is the place's Hub id and whose
// id is the place's local id. Writes nothing.
class ORVHubMapObjAttributeList final : public ORVHubModelPersistence, public ORVHubModelList {
 public:
  void refresh(base::Database& db) override;
  const std::vector<std::shared_ptr<ORVHubMapObjAttributes>>& attributes() const {
    return attributes_;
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
  std::vector<std::shared_ptr<ORVHubMapObjAttributes>> attributes_;
  Records result_;
  bool persisted_ = false;
  double delay_ = 0;
};
