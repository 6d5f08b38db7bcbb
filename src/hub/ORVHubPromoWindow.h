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

  // Deletes every stored window of this kind. Enters the Hub queue.
  void removeEntries();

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
