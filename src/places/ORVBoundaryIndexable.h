#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "searchindex/objects/QXIndexable.h"

// The record of one boundary id in a map's boundary index: the names of the
// administrative areas around the places that carry the id. Its bytes (see
// QXSerializer.h): boundaryID as an unsigned integer (32-bit), the strings
// boundary_1 .. boundary_11, then boundary_empty (the name of an area
// without a level). boundary_12 is not stored and always absent. A short
// record raises QXException while it is read.
class ORVBoundaryIndexable : public QXIndexable {
 public:
  static constexpr int kLevels = 12;
  static QXRecordFactory factory();

  // The id as decimal text.
  std::optional<std::string> getUID() const override;
  std::optional<std::vector<std::string>> textToIndex() const override { return std::nullopt; }
  void serialize(QXSerializer& serializer) const override;
  void deserializeClassVersion(QXDeserializer& deserializer, uint64_t classVersion) override;
  // The higher id first.
  std::optional<int> compare(const QXIndexable& other) const override;
  // "<id> <boundary_1> ... <boundary_12>".
  std::string description() const override;

  std::uint32_t boundaryID() const { return boundaryID_; }
  void setBoundaryID(std::uint32_t id) { boundaryID_ = id; }
  // The name at an administrative level (1..12); nothing outside.
  std::optional<std::string> boundaryForLevel(int level) const;
  void setBoundaryForLevel(int level, std::optional<std::string> name);
  const std::optional<std::string>& boundary_empty() const { return boundaryEmpty_; }
  void setBoundary_empty(std::optional<std::string> name) { boundaryEmpty_ = std::move(name); }

 private:
  std::uint32_t boundaryID_ = 0;
  std::array<std::optional<std::string>, kLevels> levels_;  // index 0: level 1
  std::optional<std::string> boundaryEmpty_;
};
