#include "hub/ORVHubEntryCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "hub/ORVHubObject.h"

// The array is filled in the order of the entry's tree, which must be the
// order of string_view's comparison for the search to find every key.
static_assert(
    std::is_same_v<nlohmann::json::object_t, std::map<std::string, nlohmann::json, std::less<>>>,
    "the members of an entry are kept in key order");

ORVHubEntryMembers::ORVHubEntryMembers(const nlohmann::json& entry) : entry_(entry) {
  if (!entry.is_object() || entry.size() > kMaxMembers) return;
  for (const auto& [key, value] : entry.get_ref<const nlohmann::json::object_t&>()) {
    members_[count_++] = {key, value.is_null() ? nullptr : &value};
  }
  inArray_ = true;
}

const nlohmann::json* ORVHubEntryMembers::find(std::string_view key) const {
  if (!inArray_) {
    if (!entry_.is_object()) return nullptr;
    const auto found = entry_.find(key);
    return found == entry_.end() || found->is_null() ? nullptr : &*found;
  }
  const auto end = members_.begin() + static_cast<std::ptrdiff_t>(count_);
  const auto found = std::lower_bound(
      members_.begin(), end, key,
      [](const auto& member, std::string_view wanted) { return member.first < wanted; });
  return found == end || found->first != key ? nullptr : found->second;
}

ORVHubEntryCheck::ORVHubEntryCheck(const nlohmann::json& entry) : members_(entry) {
  if (!entry.is_object()) problem_ = "it is not an object";
}

const nlohmann::json* ORVHubEntryCheck::member(const nlohmann::json& entry, const char* key) {
  if (!entry.is_object()) return nullptr;
  const auto found = entry.find(key);
  return found == entry.end() || found->is_null() ? nullptr : &*found;
}

const nlohmann::json* ORVHubEntryCheck::value(const char* key, bool required) {
  if (problem_) return nullptr;
  const nlohmann::json* found = members_.find(key);
  if (!found && required) fail(key, "is missing");
  return found;
}

void ORVHubEntryCheck::fail(const char* key, const char* what) {
  problem_ = std::string("\"") + key + "\" " + what;
}

ORVHubEntryCheck& ORVHubEntryCheck::id(const char* key) {
  if (const nlohmann::json* found = value(key, true)) {
    const auto number = ORVHubObject::cNumber(*found);
    if (!number || *number <= 0) fail(key, "is not an id");
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::optionalId(const char* key) {
  if (const nlohmann::json* found = value(key, false)) {
    const auto number = ORVHubObject::cNumber(*found);
    if (!number || *number <= 0) fail(key, "is not an id");
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::optionalText(Keys keys) {
  for (const char* key : keys) {
    if (const nlohmann::json* found = value(key, false); found && !found->is_string()) {
      fail(key, "is not text");
    }
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::optionalNumber(Keys keys) {
  for (const char* key : keys) {
    const nlohmann::json* found = value(key, false);
    if (found && !(found->is_number() && std::isfinite(found->get<double>()))) {
      fail(key, "is not a number");
    }
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::optionalInteger(Keys keys) {
  for (const char* key : keys) {
    if (const nlohmann::json* found = value(key, false); found && !ORVHubObject::cNumber(*found)) {
      fail(key, "is not a whole number");
    }
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::optionalIntegerIn(const char* key, std::int64_t low,
                                                      std::int64_t high) {
  if (const nlohmann::json* found = value(key, false)) {
    const auto number = ORVHubObject::cNumber(*found);
    if (!number || *number < low || *number > high) fail(key, "is not a whole number in range");
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::optionalFlag(Keys keys) {
  for (const char* key : keys) {
    const nlohmann::json* found = value(key, false);
    if (found && !found->is_boolean() && !found->is_number()) fail(key, "is not a flag");
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::position(const char* latitudeKey, const char* longitudeKey) {
  const auto check = [this](const char* key, double limit) {
    const nlohmann::json* found = value(key, true);
    if (!found) return;
    if (!found->is_number() || !std::isfinite(found->get<double>())) {
      fail(key, "is not a number");
    } else if (std::fabs(found->get<double>()) > limit) {
      fail(key, "is out of range");
    }
  };
  check(latitudeKey, 90.0);
  check(longitudeKey, 180.0);
  return *this;
}
