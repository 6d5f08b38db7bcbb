#pragma once

#include <string>

// What the analytics facade asks of the Hub's active user: whether there is
// one and it has a string feature the Hub assigned. The accounts subsystem
// installs it with ORVAnalytics::setHubUser(); until then there is no active
// user. Called on the analytics thread.
class ORVAnalyticsHubUser {
 public:
  virtual ~ORVAnalyticsHubUser() = default;
  virtual bool activeUserHasUserStringFeature(const std::string& feature) = 0;
};
