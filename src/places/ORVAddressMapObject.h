#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "places/ORVGenericMapObject.h"

namespace base {
class ResultSet;
}

// One house number of one street, as a place of its own: found when the user
// types a street and a number, or asks for the house numbers of a road. It is
// named by the street and the number, in the order the map's address position
// gives (2: street first, any other value: number first), and is of the
// address type. Its orvaneId is the id of its address row (for a hit made
// from an index road, the road's orvaneId, which index roads lack); it never
// carries a uniqueId.
class ORVAddressMapObject : public ORVGenericMapObject {
 public:
  // The object type of address hits.
  static constexpr std::int64_t kAddressTypeId = 15;

  // `street` and `houseNumber` form the name; with `loadLocalized` the English
  // street name and the number form the English name (none without an English
  // street name). A hit without a street is named by its number alone.
  ORVAddressMapObject(std::optional<std::string> street, std::optional<std::string> streetEn,
                      std::optional<std::string> houseNumber, double latitude, double longitude,
                      std::optional<std::int64_t> mmObjectId, std::int64_t addressPosition,
                      bool loadLocalized);
  ~ORVAddressMapObject() override;

  // A hit from a row of a street joined with its house numbers: OBJECT_NAME
  // (the street), OBJECT_NAME_EN, ADDRHOUSENO, LATITUDE, LONGITUDE,
  // ADDRESS_ID and the district columns (the district text falls back to
  // `mapName`).
  static std::shared_ptr<ORVAddressMapObject> fromResultSet(
      const base::ResultSet& row, std::int64_t addressPosition,
      const std::optional<std::string>& mapName, bool loadLocalized);

  // "<street> <number>" (position 2) or "<number> <street>"; a missing part is
  // left out, nothing when both are missing.
  static std::optional<std::string> addressName(const std::optional<std::string>& street,
                                                const std::optional<std::string>& houseNumber,
                                                std::int64_t addressPosition);

  const std::optional<std::string>& streetName() const { return streetName_; }
  void setStreetName(std::optional<std::string> name) { streetName_ = std::move(name); }
  const std::optional<std::string>& houseNo() const { return houseNo_; }
  void setHouseNo(std::optional<std::string> number) { houseNo_ = std::move(number); }

  std::int64_t objType() const { return kAddressTypeId; }
  std::int64_t mapObjectTypeId() const override { return kAddressTypeId; }
  // The localized text of "Address".
  std::optional<std::string> mapObjectTypeNameLocalized() const override;
  // Address hits follow the places (0) of a list.
  std::int64_t sortOrder() const override { return 1; }
  // The street name, then the house number's value: its leading digits as a
  // whole number ("12a" sorts as 12, a number without digits as 0).
  ORVSortKey nameOrder1() const override;
  ORVSortKey nameOrder2() const override;

  // Equal to itself and to another address hit with the same orvaneId (an
  // address row id, not comparable with the ids of other places); hash from
  // the same id.
  bool isEqual(const ORVGenericMapObject& other) const override;
  std::size_t hash() const override;

 private:
  std::optional<std::string> streetName_;
  std::optional<std::string> houseNo_;
};
