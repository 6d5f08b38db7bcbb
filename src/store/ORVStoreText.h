#pragma once

#include <initializer_list>
#include <string>

// Texts of the map store screens.
class ORVStoreText {
 public:
  ORVStoreText() = delete;
  // `format` with each "%@" replaced by the next value, in order; a value is
  // not searched again, and a "%@" without a value is left as it is.
  static std::string format(const std::string& format, std::initializer_list<std::string> values);
  // A size in megabytes as the store shows it: the current locale's number
  // form with at most one fraction digit ("12.3" in English, "12,3" in German).
  static std::string downloadSize(double megabytes);
  // Where a map lies: "state, country", or the one of the two that has a
  // name when the other has none.
  static std::string stateAndCountry(const std::string& state, const std::string& country);
};
