#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

// The members of one entry, for many lookups of keys that are mostly absent
// (a place's entry is read by some forty keys and holds a dozen): the entry
// is walked once into a small array and a signature of its keys; a lookup
// that the signature rules out ends there, any other scans the array
// instead of the entry's tree. An entry that is not an object has no
// members; one with more members than the array holds is looked up in its
// tree. Keeps a reference to the entry, which must outlive it.
class ORVHubEntryMembers {
 public:
  explicit ORVHubEntryMembers(const nlohmann::json& entry);
  // The value of `key`, nothing when it is absent or null.
  const nlohmann::json* find(std::string_view key) const;

 private:
  static constexpr std::size_t kMaxMembers = 32;
  const nlohmann::json& entry_;
  // In the entry's order; null values stored as nullptr.
  std::array<std::pair<std::string_view, const nlohmann::json*>, kMaxMembers> members_;
  std::size_t count_ = 0;
  // One bit of each member's key (see signatureBit in the source).
  std::uint64_t signature_ = 0;
  bool inArray_ = false;
};

// Checks one entry of a Hub reply's "return" before anything of it is
// stored, so that a damaged or mistyped entry cannot become a junk record
// (a place at 0,0, a number used as a name, a note under id 0).
//
//   id       a whole number above 0
//   text     a JSON string
//   number   a JSON number
//   integer  a whole JSON number
//   flag     a JSON Boolean or a number
//   position two finite numbers, latitude -90..90, longitude -180..180
//
// A required key must be present and not null; an optional one may also be
// absent or JSON null. The checks are chained; the first problem found is
// kept and the others are not looked at:
//
//   if (auto bad = ORVHubEntryCheck(entry).id("listID").optionalFlag("deleted").problem())
//
// A problem names the key and what is wrong with it, never a value, so that
// it may go into a log line. A plain value; any thread.
class ORVHubEntryCheck {
 public:
  using Keys = std::initializer_list<std::string_view>;

  // An entry that is not a JSON object has that problem.
  explicit ORVHubEntryCheck(const nlohmann::json& entry);

  ORVHubEntryCheck& id(std::string_view key);
  ORVHubEntryCheck& optionalId(std::string_view key);
  ORVHubEntryCheck& optionalText(Keys keys);
  ORVHubEntryCheck& optionalNumber(Keys keys);
  ORVHubEntryCheck& optionalInteger(Keys keys);
  // An optional whole number within [low, high].
  ORVHubEntryCheck& optionalIntegerIn(std::string_view key, std::int64_t low, std::int64_t high);
  ORVHubEntryCheck& optionalFlag(Keys keys);
  ORVHubEntryCheck& position(std::string_view latitudeKey, std::string_view longitudeKey);

  // The first problem found; nothing for a usable entry.
  const std::optional<std::string>& problem() const { return problem_; }

  // The value of `key`, nothing when it is absent or null.
  static const nlohmann::json* member(const nlohmann::json& entry, const char* key);

 private:
  // The value to check, or null when the entry already has a problem or the
  // optional key is absent or null (a required one then is a problem).
  const nlohmann::json* value(std::string_view key, bool required);
  void fail(std::string_view key, const char* what);

  ORVHubEntryMembers members_;
  std::optional<std::string> problem_;
};
