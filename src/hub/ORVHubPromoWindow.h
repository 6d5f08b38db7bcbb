#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "hub/ORVHubObject.h"
#include "platform/base/Mutex.h"

// A promotion window as the Hub sends it: start and end (seconds since
// 1970), optionally limited to installations made between two dates; the
// partner promotion also names its kind ("type").
struct ORVFreeAppADay {
  std::optional<std::int64_t> startTime;
  std::optional<std::int64_t> endTime;
  std::optional<std::int64_t> startTimeInstallationDate;
  std::optional<std::int64_t> endTimeInstallationDate;

  // The window of a reply's "return": an object with "startTime"; nothing
  // otherwise (null, not an object, no start).
  static std::optional<ORVFreeAppADay> fromJson(const nlohmann::json& value);
};

struct ORVThirdPartyPromo : ORVFreeAppADay {
  std::int32_t promotype = 0;

  static std::optional<ORVThirdPartyPromo> fromJson(const nlohmann::json& value);
};

// The one stored promotion window of a kind: the free app of the day (table
// "freeAppADay") or the partner promotion (table "thirdPartyPromo"). The
// table holds the window of the last successful refresh; the record holds it
// in memory, read back from the table when the record is first used.
//
// Threads: any thread; the values are read and set under the record's lock.
// The refresh and the loading enter the Hub database queue.
class ORVHubPromoWindow : public ORVHubObject {
 public:
  ORVThirdPartyPromo values() const;
  void setValues(const ORVThirdPartyPromo& values);

  // Deletes every stored window of this kind and clears the record's values,
  // so that a window the Hub withdrew closes at once. Enters the Hub queue.
  void removeEntries();

  // The promotion rule: whether `window` is open at `now` for an
  // installation made at `installed` (seconds since 1970). The lower bound is
  // the window's first installation date when set, else `installed`; the
  // upper bound its last installation date when set, else `installed`. Open
  // when, each strictly, the start lies before the lower bound, the upper
  // bound before the end, and now between start and end. A window without
  // start or end is never open.
  static bool isWindowOpen(const ORVFreeAppADay& window, double installed, double now);
  // The rule on this record's window for the program: only the multi-city
  // edition promotes; the installation date is the user default
  // "frstappstart" (missing: 1970), now the process clock.
  bool isPromoTime() const;
  static constexpr const char* kInstallDateKey = "frstappstart";

  // Writes the window as a new row (the table has no key: removeEntries
  // first). kPersistInserted, or kPersistFailed when the row was refused (a
  // start, end or type missing).
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // Reads the stored window, when there is one, into the record.
  void refresh(base::Database& db) override;
  // Fills the record from a row; NULL installation dates keep the values
  // held.
  void setValuesFromResultSet(const base::ResultSet& row) override;

 protected:
  struct Columns {
    const char* table;
    const char* start;
    const char* end;
    const char* installStart;
    const char* installEnd;
    const char* type;  // null: the kind has no type
  };
  explicit ORVHubPromoWindow(Columns columns);

 private:
  const Columns columns_;
  mutable base::Mutex valuesMutex_;
  ORVThirdPartyPromo values_ ORV_GUARDED_BY(valuesMutex_);
};

// The free-app-of-the-day window.
class ORVHubFreeAppADay : public ORVHubPromoWindow {
 public:
  ORVHubFreeAppADay();
  // The one record, created on first use. Any thread, not the Hub queue.
  static std::shared_ptr<ORVHubFreeAppADay> sharedInstance();
  static void resetSharedInstanceForTesting();
  void removeFreeAppADayEntries() { removeEntries(); }
};

// The partner-application promotion window with its kind.
class ORVHubThirdPartyPromo : public ORVHubPromoWindow {
 public:
  ORVHubThirdPartyPromo();
  // The one record, created on first use. Any thread, not the Hub queue.
  static std::shared_ptr<ORVHubThirdPartyPromo> sharedInstance();
  static void resetSharedInstanceForTesting();
  void removePromoEntries() { removeEntries(); }
};
