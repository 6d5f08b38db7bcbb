/*
 * Checks one JSON entry from the Hub field by field and keeps a description of the first problem
 * found. The members are indexed once at construction, and the checks look them up there through
 * value(). Checks return the object itself so that they can be chained; after a problem is
 * recorded, the later ones find nothing and pass through. A JSON null counts as an absent member
 * throughout.
 */
#include "hub/ORVHubEntryCheck.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "hub/ORVHubObject.h"

namespace {

// A bit of the members' signature: most keys looked up are absent, and most
// of those have no member that shares their bit.
std::uint64_t signatureBit(std::string_view key) {
  // For "id" the sum is 2 * 131 + 105 + 7 * 100 = 1067, and 1067 % 64 gives bit 43. The casts keep
  // bytes above 127 from turning negative, and the empty key is handled apart because front() and
  // back() need a character.
  const std::size_t mix =
      key.size() * 131 + (key.empty() ? 0
                                      : static_cast<unsigned char>(key.front()) +
                                            7 * static_cast<unsigned char>(key.back()));
  return std::uint64_t{1} << (mix % 64);
}

}  // namespace

// Stores pointers into the entry, which therefore has to outlive this object and stay unchanged.
// An entry that is no object or has too many members leaves before inArray_ is set, and find()
// then asks the JSON itself.
ORVHubEntryMembers::ORVHubEntryMembers(const nlohmann::json& entry) : entry_(entry) {
  if (!entry.is_object() || entry.size() > kMaxMembers) return;
  for (const auto& [key, value] : entry.get_ref<const nlohmann::json::object_t&>()) {
    members_[count_++] = {key, value.is_null() ? nullptr : &value};
    signature_ |= signatureBit(key);
  }
  inArray_ = true;
}

const nlohmann::json* ORVHubEntryMembers::find(std::string_view key) const {
  if (!inArray_) {
    if (!entry_.is_object()) return nullptr;
    const auto found = entry_.find(key);
    return found == entry_.end() || found->is_null() ? nullptr : &*found;
  }
  // A clear bit proves the key absent. A set bit may come from another key, so the names are still
  // compared.
  if (!(signature_ & signatureBit(key))) return nullptr;
  for (std::size_t i = 0; i < count_; ++i) {
    if (members_[i].first == key) return members_[i].second;
  }
  return nullptr;
}

ORVHubEntryCheck::ORVHubEntryCheck(const nlohmann::json& entry) : members_(entry) {
  if (!entry.is_object()) problem_ = "it is not an object";
}

const nlohmann::json* ORVHubEntryCheck::member(const nlohmann::json& entry, const char* key) {
  if (!entry.is_object()) return nullptr;
  const auto found = entry.find(key);
  return found == entry.end() || found->is_null() ? nullptr : &*found;
}

// Returning null once a problem exists keeps the first message from being overwritten, also by
// later keys in the loops below.
const nlohmann::json* ORVHubEntryCheck::value(std::string_view key, bool required) {
  if (problem_) return nullptr;
  const nlohmann::json* found = members_.find(key);
  if (!found && required) fail(key, "is missing");
  return found;
}

void ORVHubEntryCheck::fail(std::string_view key, const char* what) {
  problem_ = "\"" + std::string(key) + "\" " + what;
}

ORVHubEntryCheck& ORVHubEntryCheck::id(std::string_view key) {
  if (const nlohmann::json* found = value(key, true)) {
    const auto number = ORVHubObject::cNumber(*found);
    if (!number || *number <= 0) fail(key, "is not an id");
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::optionalId(std::string_view key) {
  if (const nlohmann::json* found = value(key, false)) {
    const auto number = ORVHubObject::cNumber(*found);
    if (!number || *number <= 0) fail(key, "is not an id");
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::optionalText(Keys keys) {
  for (const std::string_view key : keys) {
    if (const nlohmann::json* found = value(key, false); found && !found->is_string()) {
      fail(key, "is not text");
    }
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::optionalNumber(Keys keys) {
  for (const std::string_view key : keys) {
    const nlohmann::json* found = value(key, false);
    if (found && !(found->is_number() && std::isfinite(found->get<double>()))) {
      fail(key, "is not a number");
    }
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::optionalInteger(Keys keys) {
  for (const std::string_view key : keys) {
    if (const nlohmann::json* found = value(key, false); found && !ORVHubObject::cNumber(*found)) {
      fail(key, "is not a whole number");
    }
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::optionalIntegerIn(std::string_view key, std::int64_t low,
                                                      std::int64_t high) {
  if (const nlohmann::json* found = value(key, false)) {
    const auto number = ORVHubObject::cNumber(*found);
    // Both bounds belong to the range: with 0 and 5, the values 0 and 5 pass and 6 fails.
    if (!number || *number < low || *number > high) fail(key, "is not a whole number in range");
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::optionalFlag(Keys keys) {
  for (const std::string_view key : keys) {
    const nlohmann::json* found = value(key, false);
    // A number of whatever value is accepted, not just 0 and 1.
    if (found && !found->is_boolean() && !found->is_number()) fail(key, "is not a flag");
  }
  return *this;
}

ORVHubEntryCheck& ORVHubEntryCheck::position(std::string_view latitudeKey,
                                             std::string_view longitudeKey) {
  // Both coordinates are required, and the limits themselves pass: latitude -90 is accepted, 90.5
  // is out of range. A bad latitude leaves the longitude unchecked.
  const auto check = [this](std::string_view key, double limit) {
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
