#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/device/Location.h"

class ORVMap;

// The tours partner's links: the partner's country site by the device's
// locale, tours around a city map (a search at its centre on a tablet),
// the page of a place the partner sells tickets for, and the tracking value
// that tells the partner where a visitor came from. The partner's host stem
// ("www.example" without scheme and country ending) and partner id are
// settings of the information file; while either is unset no link is made.
// The places the partner has pages for come from the resource file
// "tours_partner_places.json" ({"<unique id>": "<location id>", ...}), read
// once per resources directory. Class operations, any thread.
class ORVGetYourGuideLinks {
 public:
  ORVGetYourGuideLinks() = delete;

  static constexpr const char* kHostStemKey = "TOURS_PARTNER_HOST_STEM";
  static constexpr const char* kPartnerIdKey = "TOURS_PARTNER_ID";
  static constexpr const char* kPlacesResource = "tours_partner_places";

  // The domain ending for a locale identifier ("de_DE" -> ".de", any other
  // -> ".com"), and for the current one (ICU's default locale).
  static std::string gygDomainForLocale(const std::string& localeIdentifier);
  static std::string gygDomainForCurrentLocale();

  // Whether the partner's links can be made: its host stem and partner id
  // are set. Rows and buttons that only open the partner's pages are not
  // shown otherwise.
  static bool hasPartner();

  // The link for a city map; `referrer` names the screen that asks ("" for
  // none).
  static std::optional<std::string> gygURLForMapWithReferringViewIdent(
      ORVMap& map, const std::optional<std::string>& referrer);
  // The same from the map's centre and the size of its mercator rectangle.
  static std::optional<std::string> gygURLForCenterMercatorSizeReferringViewIdent(
      const device::Coordinate& center, double width, double height,
      const std::optional<std::string>& referrer);

  // The page of the place of this unique id; nothing when the partner has
  // none for it.
  static std::optional<std::string> urlForPOI(std::optional<std::int64_t> uniqueId);
  static bool hasGYGURLForPOI(std::optional<std::int64_t> uniqueId);
  // The partner's location id of a place, by its unique id as a number or a
  // text of digits.
  static std::optional<std::string> getYourGuideIDForPOIUniqueId(std::int64_t uniqueId);
  static std::optional<std::string> getYourGuideIDForPOIUniqueIdText(const std::string& uniqueId);

  // "<device>-<application name>-<version>-<referral ident>".
  static std::string trackingParametersForGYGURLWithReferralIdent(const std::string& ident);
  static std::string trackingParametersForGYGURLWithReferringViewIdent(const std::string& ident);
  static std::string trackingParametersForGYGURLWithMapObjectUniqueID(std::int64_t uniqueId);
};
