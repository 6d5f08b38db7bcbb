/*
 * Stores and restores the area names belonging to one boundary id, and orders such records.
 * Writing and reading are mirror images that share a fixed field order, so a change to one needs
 * the same change in the other.
 */
#include "places/ORVBoundaryIndexable.h"

#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXSerializer.h"

QXRecordFactory ORVBoundaryIndexable::factory() {
  return [] { return std::make_shared<ORVBoundaryIndexable>(); };
}

std::optional<std::string> ORVBoundaryIndexable::getUID() const {
  // The id as the 32-bit signed integer the ids of place records give.
  return std::to_string(static_cast<std::int32_t>(boundaryID_));
}

void ORVBoundaryIndexable::serialize(QXSerializer& out) const {
  out.writeUnsignedInteger(boundaryID_);
  for (int level = 1; level <= 11; ++level) out.writeString(boundaryForLevel(level));
  out.writeString(boundaryEmpty_);
}

void ORVBoundaryIndexable::deserializeClassVersion(QXDeserializer& in, uint64_t) {
  boundaryID_ = static_cast<std::uint32_t>(in.readUnsignedInteger());
  for (int level = 1; level <= 11; ++level) setBoundaryForLevel(level, in.readString());
  // Level 12 is not among the stored strings; without this reset an object that is filled a second
  // time would keep its old name there.
  levels_[kLevels - 1].reset();
  boundaryEmpty_ = in.readString();
}

std::optional<int> ORVBoundaryIndexable::compare(const QXIndexable& other) const {
  // Ids 7 and 3 compare as -1, which puts 7 first. A record of another type counts as id 0, so it
  // ties with id 0 and follows the rest.
  const auto* that = dynamic_cast<const ORVBoundaryIndexable*>(&other);
  const std::uint32_t theirs = that ? that->boundaryID_ : 0;
  if (boundaryID_ > theirs) return -1;
  if (boundaryID_ < theirs) return 1;
  return 0;
}

std::string ORVBoundaryIndexable::description() const {
  std::string out = std::to_string(static_cast<std::int32_t>(boundaryID_));
  for (const auto& name : levels_) out += " " + name.value_or("(null)");
  return out;
}

std::optional<std::string> ORVBoundaryIndexable::boundaryForLevel(int level) const {
  if (level < 1 || level > kLevels) return std::nullopt;
  return levels_[static_cast<std::size_t>(level - 1)];
}

void ORVBoundaryIndexable::setBoundaryForLevel(int level, std::optional<std::string> name) {
  if (level >= 1 && level <= kLevels)
    levels_[static_cast<std::size_t>(level - 1)] = std::move(name);
}
