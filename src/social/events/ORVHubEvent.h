#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "hub/ORVHubObject.h"

class ORVHubEventProperty;

// A property value that is neither a string, a number, a boolean nor null:
// a programming error of the event's creator. name() is "Not supported ",
// what() "Unsupported: " and the value's kind ("array", "object", ...).
class ORVHubEventUnsupportedValue : public std::invalid_argument {
 public:
  explicit ORVHubEventUnsupportedValue(const std::string& kind);
  static const char* name() { return "Not supported "; }
};

// A tracked usage event that travels to the Hub with the usage statistics: a
// name, a creation time and named text properties. It is a row of the Hub
// table EventName (keyed by its uuid) with one EventProperties row per
// property; it is written once (state 1), read by the usage upload's event
// list and deleted by the sync after the upload. It has no local id and no
// entry in the user-content index.
//
// Creators: the application delegate (start and stop of use), the Hub data
// facade (location events) and the analytics facade (its events and the
// screens' appearance events).
//
// Threads: built on the creator's thread, then written on a global queue
// through the Hub database queue; not changed after it was built.
class ORVHubEvent : public ORVHubObject {
 public:
  using Properties = std::map<std::string, std::shared_ptr<ORVHubEventProperty>>;

  static constexpr const char* kAppStartEvent = "HUB_USER_USAGE_EVENT_APP_START";
  static constexpr const char* kAppStopEvent = "HUB_USER_USAGE_EVENT_APP_STOP";
  static constexpr const char* kLocationEvent = "HUB_USER_USAGE_EVENT_LOCATION";
  static constexpr const char* kTimeProperty = "HUB_USER_USAGE_EVENT_ATTR_TIME";
  static constexpr const char* kLatitudeProperty = "HUB_USER_USAGE_EVENT_ATTR_LAT";
  static constexpr const char* kLongitudeProperty = "HUB_USER_USAGE_EVENT_ATTR_LON";
  // User default: seconds since 1970 of the last location event (0 absent).
  static constexpr const char* kLocationTimeStampKey = "event_LocationTimeStamp";
  // Seconds between two location events.
  static constexpr double kLocationInterval = 1800;

  // A new event in state 1: a new upper-case uuid, `name`, now in whole
  // seconds since 1970, and one property per member of `properties` (an
  // object; another value counts as none). Values become text: a string as
  // it stands, a number in its decimal form (true "1", false "0"), null no
  // value. Throws ORVHubEventUnsupportedValue for any other value.
  static std::shared_ptr<ORVHubEvent> init(const std::string& name,
                                           const nlohmann::json& properties);
  // An event `name` with the property kTimeProperty = now in whole seconds.
  static std::shared_ptr<ORVHubEvent> initWithCurrentTimestampProperty(const std::string& name);
  // A location event with the position's latitude and longitude to two
  // decimals, when more than kLocationInterval seconds passed since the last
  // one and the location service has a position; the time is then stored in
  // kLocationTimeStampKey. Otherwise null, and the time stays. Main thread
  // (the location service lives there).
  static std::shared_ptr<ORVHubEvent> initWithCurrentLocation();
  // An event with no properties, filled from the row.
  static std::shared_ptr<ORVHubEvent> initWithResultSet(const base::ResultSet& row);

  ORVHubEvent();

  // A value's text as stored (see init); throws ORVHubEventUnsupportedValue.
  static std::optional<std::string> valueText(const nlohmann::json& value);

  const std::string& uuid() const { return uuid_; }
  const std::string& name() const { return name_; }
  double createdOn() const { return createdOn_; }
  const Properties& properties() const { return properties_; }
  // Puts a property (read with this event) under its name.
  void setProperty(std::shared_ptr<ORVHubEventProperty> property);

  // Writes the event row, then each property row, each in its own block of
  // the Hub database queue. Not on that queue.
  void persistEvent();
  // persistEvent() on a global queue; returns at once. Any thread.
  void persistEventAsync();

  // "insert or replace" of the EventName row; kPersistInserted or
  // kPersistFailed. The name is stored so that it reads back as the same
  // text (see the .cpp).
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // Reloads the row when the record has a local id; events never get one.
  void refresh(base::Database& db) override;
  // Reads ev_uuid, ev_name, ev_created and ev_persistState.
  void setValuesFromResultSet(const base::ResultSet& row) override;

 private:
  std::string uuid_;
  std::string name_;
  double createdOn_ = 0;
  Properties properties_;
};
