/*
 * Makes address hits, a street with a house number, from rows of a search result. The display
 * names are composed before the object's own fields are set, in the order the address position
 * asks for. Street and house number are also kept apart, because sorting goes by street first and
 * then by the number's numeric value. Equality and hash both rest on the orvaneId.
 */
#include "places/ORVAddressMapObject.h"

#include <cctype>
#include <functional>
#include <limits>

#include "platform/base/Database.h"
#include "shell/ORVLocalization.h"

namespace {

// The value of the leading digits of a text (after blanks and a sign), as
// the platform reads a number from a text: 0 when there are none, the
// largest value when there are too many.
std::int64_t leadingInteger(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // The sign is consumed here, so "-12a" gives -12, while "a12" stops at once and gives 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    // Tested before multiplying, since signed overflow is undefined. At 922337203685477580 a next
    // digit 7 still fits exactly, while an 8 returns the limit.
    if (value > (kMax - digit) / 10)
      return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace

// The base is built before the members, so both names are composed from the street and house
// number before these are moved into the fields. The English name stays empty unless localized
// loading is on and an English street exists.
ORVAddressMapObject::ORVAddressMapObject(std::optional<std::string> street,
                                         std::optional<std::string> streetEn,
                                         std::optional<std::string> houseNumber, double latitude,
                                         double longitude, std::optional<std::int64_t> mmObjectId,
                                         std::int64_t addressPosition, bool loadLocalized)
    : ORVGenericMapObject(addressName(street, houseNumber, addressPosition),
                          loadLocalized && streetEn
                              ? addressName(streetEn, houseNumber, addressPosition)
                              : std::nullopt,
                          latitude, longitude),
      streetName_(std::move(street)),
      houseNo_(std::move(houseNumber)) {
  if (mmObjectId) setOrvaneId(mmObjectId);
}

ORVAddressMapObject::~ORVAddressMapObject() = default;

std::shared_ptr<ORVAddressMapObject> ORVAddressMapObject::fromResultSet(
    const base::ResultSet& row, std::int64_t addressPosition,
    const std::optional<std::string>& mapName, bool loadLocalized) {
  auto hit = std::make_shared<ORVAddressMapObject>(
      row.getText("OBJECT_NAME"), row.getText("OBJECT_NAME_EN"), row.getText("ADDRHOUSENO"),
      row.doubleValue("LATITUDE"), row.doubleValue("LONGITUDE"), row.getInt64("ADDRESS_ID"),
      addressPosition, loadLocalized);
  hit->setLocationDescriptionFromResultSetFallbackValue(row, mapName);
  return hit;
}

std::optional<std::string> ORVAddressMapObject::addressName(
    const std::optional<std::string>& street, const std::optional<std::string>& houseNumber,
    std::int64_t addressPosition) {
  // A missing street returns the house number as it is, so the name is absent when both are
  // absent.
  if (!street || street->empty()) return houseNumber;
  if (!houseNumber || houseNumber->empty()) return street;
  // Position 2 gives "Main Street 12"; every other value gives "12 Main Street".
  return addressPosition == 2 ? *street + " " + *houseNumber : *houseNumber + " " + *street;
}

std::optional<std::string> ORVAddressMapObject::mapObjectTypeNameLocalized() const {
  return ORVLocalization::localizedString("Address");
}

ORVSortKey ORVAddressMapObject::nameOrder1() const {
  if (!streetName_) return {};
  return *streetName_;
}

ORVSortKey ORVAddressMapObject::nameOrder2() const {
  if (!houseNo_) return {};
  // Comparing numbers puts "9" before "12a", which text order would reverse; "12a" and "12b" share
  // the key 12.
  return leadingInteger(*houseNo_);
}

bool ORVAddressMapObject::isEqual(const ORVGenericMapObject& other) const {
  if (this == &other) return true;
  const auto* hit = dynamic_cast<const ORVAddressMapObject*>(&other);
  // Two hits without an id are equal only if they are the same object.
  return hit && orvaneId() && hit->orvaneId() == orvaneId();
}

std::size_t ORVAddressMapObject::hash() const {
  // Must agree with isEqual(): equal ids hash alike, and a hit without an id, equal only to
  // itself, can use its address.
  if (orvaneId()) return std::hash<std::int64_t>()(*orvaneId());
  return std::hash<const void*>()(this);
}
