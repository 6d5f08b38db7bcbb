/*
 * Builds usage events, turns their property values into text and moves them to and from the
 * EventName table. The init functions fill an event in memory; persistEvent then hands the event
 * and each of its properties to the persist controller, which leads to
 * persistDeleteModeLastDBCommand for the event's own row. Reading goes the other way through
 * setValuesFromResultSet, with the properties added afterwards by setProperty. An event and its
 * properties are tied together by the event's uuid.
 */
#include "social/events/ORVHubEvent.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUsageRecording.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Dates.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVCLLocation.h"
#include "social/events/ORVHubEventProperty.h"

namespace {

double nowInWholeSeconds() {
  return std::floor(base::clock().now());
}

std::string wholeSecondsText(double seconds) {
  // The cast drops the fraction; std::to_string on the double itself would give
  // "1700000000.000000".
  return std::to_string(static_cast<std::int64_t>(seconds));
}

// Whether SQLite's numeric affinity (ev_name is declared INTEGER) would turn
// the text into a number, so that "1.0" would read back as "1". Errs towards
// yes: such names are then stored as bytes, which read back unchanged.
bool looksNumeric(const std::string& text) {
  bool digit = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E' && c != ' ' && c != '\t' &&
               c != '\n' && c != '\r' && c != '\f' && c != '\v') {
      return false;
    }
  }
  // Without a digit, as in "", "-" or "e", the text cannot be a number. "12a" is already rejected
  // at the "a", while "1-2" passes as numeric and is merely stored as bytes.
  return digit;
}

}  // namespace

ORVHubEventUnsupportedValue::ORVHubEventUnsupportedValue(const std::string& kind)
    : std::invalid_argument("Unsupported: " + kind) {}

ORVHubEvent::ORVHubEvent() = default;

std::optional<std::string> ORVHubEvent::valueText(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return value.get<std::string>();
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "1" : "0";
    case nlohmann::json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: {
      // The shortest text that reads back as the same number.
      std::array<char, 32> buffer{};
      // The shortest form of a double takes at most 24 characters, so 32 are enough and the result
      // needs no error check. 0.5 gives "0.5" and 1.0 gives "1".
      const auto result =
          std::to_chars(buffer.data(), buffer.data() + buffer.size(), value.get<double>());
      return std::string(buffer.data(), result.ptr);
    }
    case nlohmann::json::value_t::null:
      return std::nullopt;
    // Reached by arrays and objects, among others. Thrown inside init, it means that no event is
    // returned.
    default:
      throw ORVHubEventUnsupportedValue(value.type_name());
  }
}

std::shared_ptr<ORVHubEvent> ORVHubEvent::init(const std::string& name,
                                               const nlohmann::json& properties) {
  auto event = std::make_shared<ORVHubEvent>();
  // Built without a change mark or a delayed write: persistEvent writes it.
  event->setPersisted(true);
  event->uuid_ = base::makeUuid();
  event->name_ = name;
  event->createdOn_ = nowInWholeSeconds();
  event->setCurrentState(1);
  if (properties.is_object()) {
    for (const auto& [key, value] : properties.items()) {
      // Each property carries the event's uuid, so the uuid must be set before this loop.
      event->properties_[key] =
          std::make_shared<ORVHubEventProperty>(event->uuid_, key, valueText(value));
    }
  }
  event->setPersisted(false);
  return event;
}

std::shared_ptr<ORVHubEvent> ORVHubEvent::initWithCurrentTimestampProperty(
    const std::string& name) {
  // The double braces make a JSON object with one member. A single pair would be an array of two
  // strings, which init treats as no properties.
  return init(name, {{kTimeProperty, wholeSecondsText(nowInWholeSeconds())}});
}

std::shared_ptr<ORVHubEvent> ORVHubEvent::initWithCurrentLocation() {
  auto& defaults = base::UserDefaults::standard();
  const double now = base::clock().now();
  // Exactly 1800 seconds is still too soon: after an event at 10000, a call at 11800 returns null
  // and one at 11801 goes on.
  if (now - defaults.doubleForKey(kLocationTimeStampKey) <= kLocationInterval) return nullptr;
  const auto position = ORVCLLocation::sharedInstance()->currentLocationWith2DigitsAsString();
  // Returning before the time is stored lets the next call try again at once instead of waiting
  // out the interval.
  if (!position) return nullptr;
  auto event = init(kLocationEvent,
                    {{kLatitudeProperty, position->lat}, {kLongitudeProperty, position->lon}});
  defaults.setDouble(kLocationTimeStampKey, now);
  return event;
}

std::shared_ptr<ORVHubEvent> ORVHubEvent::initWithResultSet(const base::ResultSet& row) {
  auto event = std::make_shared<ORVHubEvent>();
  event->setValuesFromResultSet(row);
  return event;
}

void ORVHubEvent::setProperty(std::shared_ptr<ORVHubEventProperty> property) {
  if (!property) return;
  // A property of the same name is replaced. Reading the name in this statement is fine, because
  // std::move is only a cast and the pointer is emptied by the assignment, after the key was
  // looked up.
  properties_[property->ep_name()] = std::move(property);
}

void ORVHubEvent::persistEvent() {
  auto controller = ORVHubPersistController::sharedInstance();
  controller->persist(*this);
  for (const auto& [name, property] : properties_) controller->persist(*property);
}

void ORVHubEvent::persistEventAsync() {
  // The captured shared pointer keeps the event alive until the block has run. This needs an event
  // owned by a shared_ptr, as the init functions return.
  auto self = std::static_pointer_cast<ORVHubEvent>(shared_from_this());
  base::dispatchGlobal(base::QueuePriority::Default, [self] { self->persistEvent(); });
}

int ORVHubEvent::persistDeleteModeLastDBCommand(base::Database& db, bool, int) {
  // With recording switched off nothing is written, and the caller sees the same result as for a
  // failed write.
  if (!ORVHubUsageRecording::isEnabled()) return kPersistFailed;  // not recorded
  const base::SqlValue name = looksNumeric(name_) ? base::SqlValue::blob(name_) : name_;
  const bool ok = db.update(
      "insert or replace into EventName (ev_uuid, ev_name, ev_created, ev_persistState ) "
      "values (?,?,?,?)",
      {uuid_, name, static_cast<std::int64_t>(createdOn_), currentState()});
  // A replaced row is also reported as inserted.
  return ok ? kPersistInserted : kPersistFailed;
}

void ORVHubEvent::refresh(base::Database& db) {
  if (!id()) return;
  auto rows = db.query("select * from EventName where ev_uuid=?", {uuid_});
  // If the row is gone, the event keeps its present values.
  if (rows.next()) setValuesFromResultSet(rows);
}

void ORVHubEvent::setValuesFromResultSet(const base::ResultSet& row) {
  // The flag is held while the fields are filled, as in init, so that loading a row leaves no
  // change mark and no delayed write.
  setPersisted(true);
  uuid_ = row.textValue("ev_uuid");
  name_ = row.textValue("ev_name");
  createdOn_ = row.doubleValue("ev_created");
  setCurrentState(static_cast<std::int32_t>(row.int64Value("ev_persistState")));
  setPersisted(false);
}
