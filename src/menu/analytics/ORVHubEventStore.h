#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

// Where the analytics facade sends its Hub events: the Hub store keeps each
// one as an event row with its property rows in the Hub database, from where
// the usage statistics upload takes it. The Hub module installs its store
// with ORVAnalytics::setHubEventStore().
class ORVHubEventStore {
 public:
  virtual ~ORVHubEventStore() = default;
  // Stores the event `name` with `properties` (an object whose values are
  // strings, numbers, booleans or nulls) off the calling thread and returns
  // at once; a failed write is the store's to log. Any thread.
  virtual void persistEventAsync(const std::string& name, const nlohmann::json& properties) = 0;
};
