#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "hub/ORVHubModelPersistence.h"
#include "hub/ORVHubModelState.h"
#include "hub/ORVHubPersistID.h"
#include "places/ORVHubRecord.h"
#include "platform/base/Mutex.h"

// The base of every record of the local Hub database: the local and Hub ids,
// the persist state with the state before its last change, the loading mark
// and the delayed self-write.
//
// A state change (setCurrentState) marks the local data changed (unless the
// record is loading) and then triggers the write: with a positive delay a
// pending write of this record is replaced by one `delay()` seconds from now,
// performed on the run loop of the calling thread (the main run loop for a
// thread without one), so a burst of changes ends in one write after the
// last; when it fires, the write runs on the background pool. With a delay of
// 0 or less the record is written at once on the calling thread. The write
// goes through the persistence controller (ORVHubPersistController::persist)
// and then marks the local data changed in the sync policy. A pending
// delayed write keeps its record alive until it has run; a record that is not
// held by a std::shared_ptr cannot wait and is written at once (logged).
//
// The base writes and loads nothing: persistDeleteModeLastDBCommand returns
// kPersistFailed, refresh and setValuesFromResultSet do nothing, getIndexable
// is null. Subclasses give their delay and may override setCurrentState,
// ending with triggerPersist().
//
// Threads: a record is changed by one thread at a time; the base's own fields
// may be read by the background write meanwhile and are safe for that.
class ORVHubObject : public ORVHubRecord,
                     public ORVHubModelPersistence,
                     public ORVHubModelState,
                     public ORVHubPersistID,
                     public std::enable_shared_from_this<ORVHubObject> {
 public:
  // The delay of a new record.
  static constexpr double kDefaultDelay = 10.0;

  // No ids, state 0, not loading, kDefaultDelay.
  ORVHubObject();
  ~ORVHubObject() override;
  ORVHubObject(const ORVHubObject&) = delete;
  ORVHubObject& operator=(const ORVHubObject&) = delete;

  // --- Ids ------------------------------------------------------------------

  std::optional<std::int64_t> id() const override;
  void setId(std::optional<std::int64_t> id) override;
  std::optional<std::int64_t> hubID() const override;
  void setHubID(std::optional<std::int64_t> id) override;

  // --- Values of Hub replies and null columns ---------------------------------

  // The value, or nothing for JSON null; nothing also for a value of another
  // kind (a string for cNumber, ...). cStr gives a string's text, cNumber an
  // integer's value (a whole-valued float counts), cDict an object, cData a
  // binary value's bytes.
  //
  // Texts from outside are cut to a length fitting their field (UTF-16 code
  // units, as the screens count; never inside a character) before they reach
  // a record, a screen or the store: a profile name of 5 MB froze the screens
  // that laid it out. Without a field of its own a text keeps kMaxTextLength.
  static constexpr std::size_t kMaxTextLength = 10000;
  static constexpr std::size_t kMaxNameLength = 255;
  static constexpr std::size_t kMaxURLLength = 2048;
  static constexpr std::size_t kMaxAboutLength = 1000;
  static constexpr std::size_t kMaxMessageLength = 4000;
  // The place screen keeps the notes it edits to 400 characters, but a note
  // of the same account may come from another client or an older storage: it
  // is the user's own work, so the Hub's copy is only bounded, never cut to
  // what the screen edits.
  static constexpr std::size_t kMaxNoteLength = kMaxTextLength;
  static constexpr std::size_t kMaxRatingTextLength = 140;
  static std::optional<std::string> cStr(const nlohmann::json& value,
                                         std::size_t maxLength = kMaxTextLength);
  // The first `maxLength` UTF-16 code units of a UTF-8 text.
  static std::string cutToLength(std::string text, std::size_t maxLength);
  // A whole number that fits a signed 64-bit integer; nothing for any other value.
  static std::optional<std::int64_t> cNumber(const nlohmann::json& value);
  // A Hub id: a whole number from 1 to 2^63 - 1. Zero, negative, fractional
  // or larger numbers, texts (digits too) and empty values are no ids.
  static std::optional<std::int64_t> cHubId(const nlohmann::json& value);
  // A value refused as an id, for a log line: its JSON text, at most 40 bytes.
  static std::string refusedIdText(const nlohmann::json& value);
  static std::optional<nlohmann::json> cDict(const nlohmann::json& value);
  static std::optional<std::string> cData(const nlohmann::json& value);

  // --- State and the delayed write ----------------------------------------------

  std::int32_t currentState() const override { return currentState_.load(); }
  // When `state` differs: oldState takes the current state, the state
  // changes and, unless loading, the local data is marked changed. In every
  // case the write is then triggered (triggerPersist).
  void setCurrentState(std::int32_t state) override;
  std::int32_t oldState() const { return oldState_.load(); }
  void setOldState(std::int32_t state) { oldState_.store(state); }

  bool persisted() const override { return persisted_.load(); }
  void setPersisted(bool persisted) override { persisted_.store(persisted); }
  double delay() const override { return delay_.load(); }
  void setDelay(double seconds) override { delay_.store(seconds); }

  // Unless loading: schedules the write after delay(), or writes at once
  // when the delay is not positive (see the class comment).
  void triggerPersist();
  // Makes a pending delayed write of this record do nothing when it comes
  // due (a record that was written explicitly meanwhile), and removes it
  // from the main run loop. Any thread.
  void cancelDelayedPersist();
  // Unless loading: runs storeChangedDataInBackground on the background pool.
  void storeChangedData();
  // Unless loading: writes the record now through the persistence controller
  // and marks the local data changed. Any thread but the Hub database queue's.
  void storeChangedDataInBackground();

  // The store generation this record belongs to, once set (nothing before):
  // set on the active user, whose local id names another user in the store a
  // log-out makes, so that a late write of the old account's copy (a delayed
  // write, a sync's adoption) cannot overwrite the new one. Any thread.
  std::optional<std::uint64_t> storeGeneration() const override;
  void setStoreGeneration(std::uint64_t generation) { storeGeneration_.store(generation); }

  // --- What subclasses give -------------------------------------------------------

  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  void refresh(base::Database& db) override;
  void setValuesFromResultSet(const base::ResultSet& row) override;
  std::shared_ptr<QXIndexable> getIndexable() override;

 protected:
  // The key of this record's pending delayed write on a run loop.
  const std::string& storeKey() const { return storeKey_; }
  // Sets the state field alone: no old state, no changed-data mark, no write
  // (for subclasses with a state rule of their own).
  void storeCurrentState(std::int32_t state) { currentState_.store(state); }

 private:
  mutable base::Mutex idMutex_;
  std::optional<std::int64_t> id_ ORV_GUARDED_BY(idMutex_);
  std::optional<std::int64_t> hubID_ ORV_GUARDED_BY(idMutex_);
  std::atomic<std::int32_t> currentState_{0};
  std::atomic<std::int32_t> oldState_{0};
  std::atomic<bool> persisted_{false};
  std::atomic<double> delay_{kDefaultDelay};
  // Counts cancellations: a delayed write made before the last one does nothing.
  std::atomic<std::uint64_t> persistGeneration_{0};
  static constexpr std::uint64_t kNoStoreGeneration = ~std::uint64_t{0};
  std::atomic<std::uint64_t> storeGeneration_{kNoStoreGeneration};
  const std::string storeKey_;
};

// Runs `work` at once when called on the main thread; otherwise runs it on
// the main run loop and waits for it. Must not be called from a task of the
// main run loop running on another thread.
void runOnMainQueueWithoutDeadlocking(const std::function<void()>& work);
