#pragma once

#include <cstdint>

namespace orvane {

// A style attribute whose value is one of N enumerators of ENUM, stored as a
// 32-bit integer, with a printable type name. Each instantiation is checked
// at compile time against its enum's value count (the "verified" flag).
template <typename ENUM, int N>
class enumeration {
 public:
  using native_type = ENUM;
  static constexpr int MAX = N;

  constexpr enumeration() = default;
  constexpr enumeration(ENUM value) : value_(static_cast<std::int32_t>(value)) {}
  constexpr operator ENUM() const { return static_cast<ENUM>(value_); }
  constexpr std::int32_t value() const { return value_; }

  // The type name, for example "orvane::line_cap_e".
  static const char* get_name();
  static constexpr bool verified() { return true; }

 private:
  std::int32_t value_ = 0;
};

enum line_cap_e { BUTT_CAP, SQUARE_CAP, ROUND_CAP, line_cap_e_MAX };
// 1 is drawn as a miter join.
enum line_join_e { MITER_JOIN, MITER_REVERT_JOIN, ROUND_JOIN, BEVEL_JOIN, line_join_e_MAX };
enum label_placement_e {
  POINT_PLACEMENT,
  LINE_PLACEMENT,
  INTERIOR_PLACEMENT,
  label_placement_e_MAX
};
// Set from the sign of a label's vertical displacement: below 0 TOP, 0
// MIDDLE, above 0 BOTTOM.
enum vertical_alignment_e { TOP, MIDDLE, BOTTOM, vertical_alignment_e_MAX };
// Which feature text a label shows.
enum name_enum_e { NAME_NONE, NAME_NAME, NAME_REF, NAME_HOUSENUMBER, NAME_ELE, name_enum_e_MAX };

using line_cap_enum = enumeration<line_cap_e, 3>;
using line_join_enum = enumeration<line_join_e, 4>;
using label_placement_enum = enumeration<label_placement_e, 3>;
using vertical_alignment = enumeration<vertical_alignment_e, 3>;
using name_enum = enumeration<name_enum_e, 5>;

static_assert(line_cap_enum::MAX == line_cap_e_MAX);
static_assert(line_join_enum::MAX == line_join_e_MAX);
static_assert(label_placement_enum::MAX == label_placement_e_MAX);
static_assert(vertical_alignment::MAX == vertical_alignment_e_MAX);
static_assert(name_enum::MAX == name_enum_e_MAX);

template <>
inline const char* line_cap_enum::get_name() {
  return "orvane::line_cap_e";
}
template <>
inline const char* line_join_enum::get_name() {
  return "orvane::line_join_e";
}
template <>
inline const char* label_placement_enum::get_name() {
  return "orvane::label_placement_e";
}
template <>
inline const char* vertical_alignment::get_name() {
  return "orvane::vertical_alignment_e";
}
template <>
inline const char* name_enum::get_name() {
  return "orvane::name_enum_e";
}

}  // namespace orvane
