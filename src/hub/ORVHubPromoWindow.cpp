/*
 * Keeps one promotion window per kind, both in a database table and in memory, and answers whether
 * it is open now. A Hub reply is parsed into a plain window by fromJson, handed to the record with
 * setValues and written to its table by persistDeleteModeLastDBCommand; refresh reads it back when
 * the shared record is first made. The two kinds differ in their table and column names and in
 * whether they have a type. Since removeEntries also clears the values in memory, and the write
 * takes its row from those values, the order is remove, set, then write.
 */
#include "hub/ORVHubPromoWindow.h"

#include <string>

#include <nlohmann/json.hpp>

#include "hub/ORVHubPersistController.h"
#include "platform/base/Database.h"
#include "platform/base/Dates.h"
#include "platform/base/InstalledService.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVAppType.h"

// Only the presence of "startTime" decides here. A start that cannot be read as a number still
// gives a window, but one without a start, which isWindowOpen treats as closed.
std::optional<ORVFreeAppADay> ORVFreeAppADay::fromJson(const nlohmann::json& value) {
  if (!value.is_object() || !value.contains("startTime")) return std::nullopt;
  ORVFreeAppADay window;
  window.startTime = ORVHubObject::cNumber(value["startTime"]);
  if (value.contains("endTime")) window.endTime = ORVHubObject::cNumber(value["endTime"]);
  if (value.contains("startTimeInstDate")) {
    window.startTimeInstallationDate = ORVHubObject::cNumber(value["startTimeInstDate"]);
  }
  if (value.contains("endTimeInstDate")) {
    window.endTimeInstallationDate = ORVHubObject::cNumber(value["endTimeInstDate"]);
  }
  return window;
}

// The base parse decides whether there is a promotion at all; a missing or unreadable "type" only
// leaves the kind at 0.
std::optional<ORVThirdPartyPromo> ORVThirdPartyPromo::fromJson(const nlohmann::json& value) {
  const auto window = ORVFreeAppADay::fromJson(value);
  if (!window) return std::nullopt;
  ORVThirdPartyPromo promo;
  static_cast<ORVFreeAppADay&>(promo) = *window;
  if (value.contains("type")) {
    promo.promotype = static_cast<std::int32_t>(ORVHubObject::cNumber(value["type"]).value_or(0));
  }
  return promo;
}

namespace {

// The one record of a kind, created and read back from its table on first
// use; `reset` drops it (tests).
template <class Record>
std::shared_ptr<Record> sharedRecord(bool reset) {
  // Each instantiation of the template has its own static, so the two kinds never share a record.
  static base::InstalledService<Record> record;
  if (reset) {
    record.reset();
    return nullptr;
  }
  // The record is filled from its table before it is handed out, so the first caller already sees
  // the stored window.
  return record.getOrInstall([] {
    auto made = std::make_shared<Record>();
    ORVHubPersistController::sharedInstance()->refresh(*made);
    return made;
  });
}

}  // namespace

ORVHubPromoWindow::ORVHubPromoWindow(Columns columns) : columns_(columns) {}

// Returns a copy, so a caller works on one consistent set of dates while another thread may
// replace them.
ORVThirdPartyPromo ORVHubPromoWindow::values() const {
  base::LockGuard lock(valuesMutex_);
  return values_;
}

void ORVHubPromoWindow::setValues(const ORVThirdPartyPromo& values) {
  base::LockGuard lock(valuesMutex_);
  values_ = values;
}

void ORVHubPromoWindow::removeEntries() {
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      std::string("Delete from ") + columns_.table, {});
  // The lock is taken only after the database call, so no reader of the values waits on the Hub
  // queue.
  setValues({});
}

bool ORVHubPromoWindow::isWindowOpen(const ORVFreeAppADay& window, double installed, double now) {
  if (!window.startTime || !window.endTime) return false;
  const auto start = static_cast<double>(*window.startTime);
  const auto end = static_cast<double>(*window.endTime);
  const double lower = window.startTimeInstallationDate
                           ? static_cast<double>(*window.startTimeInstallationDate)
                           : installed;
  const double upper = window.endTimeInstallationDate
                           ? static_cast<double>(*window.endTimeInstallationDate)
                           : installed;
  // Example without installation dates: start 100, end 200, now 160. Installed at 150 it is open
  // (100 < 150 < 200); installed at 50 it is closed, since 100 < 50 fails.
  return start < lower && upper < end && start < now && now < end;
}

bool ORVHubPromoWindow::isPromoTime() const {
  if (ORVAppType::appType() != 0) return false;
  const double installed = base::UserDefaults::standard().dateForKey(kInstallDateKey).value_or(0);
  return isWindowOpen(values(), installed, base::dates::now());
}

int ORVHubPromoWindow::persistDeleteModeLastDBCommand(base::Database& db, bool, int) {
  const auto window = values();
  std::string sql = std::string("insert or replace into ") + columns_.table + " (" +
                    columns_.start + "," + columns_.end + ",";
  base::SqlArgs args{window.startTime, window.endTime};
  // The type stands third in both the column list and the arguments; the two orders must stay the
  // same, as the values are bound by position.
  if (columns_.type) {
    sql += std::string(columns_.type) + ",";
    args.emplace_back(window.promotype);
  }
  sql += std::string(columns_.installStart) + "," + columns_.installEnd + ") values (?,?,?,?" +
         (columns_.type ? ",?)" : ")");
  args.emplace_back(window.startTimeInstallationDate);
  args.emplace_back(window.endTimeInstallationDate);
  // A refused row (no start or end) is reported, not counted as stored.
  return db.update(sql, args) ? kPersistInserted : kPersistFailed;
}

void ORVHubPromoWindow::refresh(base::Database& db) {
  // With no row the record keeps the values it holds; they are not cleared.
  auto rows = db.query(std::string("select * from ") + columns_.table + " limit 1");
  if (rows.next()) setValuesFromResultSet(rows);
}

void ORVHubPromoWindow::setValuesFromResultSet(const base::ResultSet& row) {
  setPersisted(true);
  {
    base::LockGuard lock(valuesMutex_);
    // Start and end are overwritten even by NULL, unlike the installation dates below.
    values_.startTime = row.getInt64(columns_.start);
    values_.endTime = row.getInt64(columns_.end);
    if (columns_.type)
      values_.promotype = static_cast<std::int32_t>(row.getInt64(columns_.type).value_or(0));
    if (const auto date = row.getInt64(columns_.installStart))
      values_.startTimeInstallationDate = date;
    if (const auto date = row.getInt64(columns_.installEnd)) values_.endTimeInstallationDate = date;
  }
  setPersisted(false);
}

// The null last entry drops the type from both the insert and the reading.
ORVHubFreeAppADay::ORVHubFreeAppADay()
    : ORVHubPromoWindow({"freeAppADay", "startTime", "endTime", "startinstallationDate",
                         "endInstallationDate", nullptr}) {}

std::shared_ptr<ORVHubFreeAppADay> ORVHubFreeAppADay::sharedInstance() {
  return sharedRecord<ORVHubFreeAppADay>(false);
}

void ORVHubFreeAppADay::resetSharedInstanceForTesting() {
  sharedRecord<ORVHubFreeAppADay>(true);
}

// The column names differ from the keys of the Hub's JSON, so fromJson cannot be used on a row.
ORVHubThirdPartyPromo::ORVHubThirdPartyPromo()
    : ORVHubPromoWindow({"thirdPartyPromo", "promostartTime", "promoendTime",
                         "promostartInstallationDate", "promoendInstallationDate", "promotype"}) {}

std::shared_ptr<ORVHubThirdPartyPromo> ORVHubThirdPartyPromo::sharedInstance() {
  return sharedRecord<ORVHubThirdPartyPromo>(false);
}

void ORVHubThirdPartyPromo::resetSharedInstanceForTesting() {
  sharedRecord<ORVHubThirdPartyPromo>(true);
}
