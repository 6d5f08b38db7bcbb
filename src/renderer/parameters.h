#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace orvane {

// The parameter set a data source is built from: string keys with an int, a
// double or a string value each.
class parameters {
 public:
  using value_holder = std::variant<int, double, std::string>;

  void set(const std::string& key, value_holder value);
  // The value as text: absent when the key is missing; a string unchanged,
  // an int in decimal, a double as its shortest decimal text.
  std::optional<std::string> get(const std::string& key) const;
  bool contains(const std::string& key) const { return values_.count(key) != 0; }

 private:
  std::map<std::string, value_holder> values_;
};

}  // namespace orvane
