#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A named entry of a list that is not a place (an offline article); it
// answers the naming operations that places answer too.
class ORVGenericDataEntry {
 public:
  explicit ORVGenericDataEntry(std::optional<std::string> name) : name_(std::move(name)) {}
  virtual ~ORVGenericDataEntry() = default;
  ORVGenericDataEntry(const ORVGenericDataEntry&) = delete;
  ORVGenericDataEntry& operator=(const ORVGenericDataEntry&) = delete;

  const std::optional<std::string>& name() const { return name_; }
  // The name; nameOrder1 and title too.
  std::optional<std::string> nameLocalized() const { return name_; }
  std::optional<std::string> nameOrder1() const { return nameLocalized(); }
  std::optional<std::string> nameOrder2() const { return std::nullopt; }
  std::optional<std::string> title() const { return nameLocalized(); }
  std::optional<std::string> subtitle() const { return std::nullopt; }
  // -1, logged: every concrete entry gives its own.
  virtual std::int64_t sortOrder() const;

 private:
  std::optional<std::string> name_;
};
