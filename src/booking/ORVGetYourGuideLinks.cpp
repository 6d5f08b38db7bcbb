/*
 * Makes links to the tours partner from two settings, the current locale and a table that maps
 * unique ids to location ids. Each link starts from toursHostAndPartner, which yields nothing
 * unless both settings are present, and ends in a tracking value built on the shared device label.
 * Place links also need a row in the table, which is loaded on first use and kept in
 * function-local statics behind a mutex.
 */
#include "booking/ORVGetYourGuideLinks.h"

#include <charconv>
#include <map>

#include <nlohmann/json.hpp>
#include <unicode/locid.h>

#include "booking/ORVBookingLinkText.h"
#include "catalogue/model/ORVMap.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/ui/Application.h"
#include "shell/ORVApplicationBundle.h"

namespace {

constexpr const char* kToursLog = "booking.tours";

// The path is unset until the first load, so even an empty path differs from it and triggers that
// load.
struct ToursPlaceTable {
  std::optional<std::string> path;
  std::map<std::int64_t, std::string> locations;
};

bool toursAllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<std::int64_t> toursParseId(const std::string& text) {
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be one number that fits 64 bits: "", " 12", "12a" and an overflowing
  // value give nothing, while "-5" and "007" are accepted.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// The place table of the resources directory in force; read again only when
// that directory changes (tests configure several). A missing or damaged
// file is logged and leaves the table empty.
std::map<std::int64_t, std::string> toursReadTable(const std::string& path) {
  std::map<std::int64_t, std::string> locations;
  const auto text = path.empty() ? std::nullopt : base::files::readFile(path);
  if (!text) {
    base::logError(kToursLog) << "no tours partner place table: no place has a tickets page";
    return locations;
  }
  // With exceptions turned off, damaged text gives a discarded value, which is not an object, so
  // the next check covers both bad syntax and a wrong top-level type.
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) {
    base::logError(kToursLog) << path << " is not a JSON object: no place has a tickets page";
    return locations;
  }
  for (const auto& [key, value] : json.items()) {
    const auto id = toursParseId(key);
    // The location id is later put unescaped into the path and the campaign of urlForPOI, so a
    // value with anything but digits is refused here. One bad row does not drop the others.
    if (!id || !value.is_string() || !toursAllDigits(value.get<std::string>())) {
      base::logError(kToursLog) << path << ": the row \"" << key << "\" is skipped";
      continue;
    }
    // Keys that parse to the same id, such as "7" and "07", share one entry, and the row visited
    // later wins.
    locations[*id] = value.get<std::string>();
  }
  return locations;
}

std::optional<std::string> toursLocationFor(std::int64_t uniqueId) {
  static base::Mutex mutex;
  static ToursPlaceTable table;
  const std::string path =
      ORVApplicationBundle::pathForResource(ORVGetYourGuideLinks::kPlacesResource, "json")
          .value_or("");
  // The lock covers the comparison, the load and the lookup, so concurrent callers wait for one
  // load and nobody searches a map that is being replaced. The result is a copy and stays valid
  // after the lock is released.
  base::MutexLock lock(mutex);
  if (table.path != path) {
    table.locations = toursReadTable(path);
    // The path is stored even when the read failed, so a missing file is logged once and not tried
    // again until the path changes.
    table.path = path;
  }
  const auto found = table.locations.find(uniqueId);
  if (found == table.locations.end()) return std::nullopt;
  return found->second;
}

// "<scheme>://<stem><ending>" and the partner id, or nothing while unset.
// The partner's site is reached over https: the links carry the device
// model and where the visitor came from.
std::optional<std::pair<std::string, std::string>> toursHostAndPartner() {
  const auto stem = ORVBookingLinkText::setting(ORVGetYourGuideLinks::kHostStemKey);
  const auto partner = ORVBookingLinkText::setting(ORVGetYourGuideLinks::kPartnerIdKey);
  if (!stem || !partner) return std::nullopt;
  return std::pair<std::string, std::string>(
      "https://" + *stem + ORVGetYourGuideLinks::gygDomainForCurrentLocale(),
      ORVBookingLinkText::escapeString(*partner));
}

}  // namespace

std::string ORVGetYourGuideLinks::gygDomainForLocale(const std::string& localeIdentifier) {
  // The match is on the exact identifier: "de_DE" gives ".de", but "de", "de_LU" or "de_DE"
  // followed by keywords gives ".com".
  static const std::map<std::string, std::string> kDomains = {
      {"de_DE", ".de"},    {"de_AT", ".at"}, {"de_CH", ".ch"}, {"es_ES", ".es"},
      {"en_GB", ".co.uk"}, {"it_IT", ".it"}, {"nl_NL", ".nl"}, {"fr_FR", ".fr"}};
  const auto found = kDomains.find(localeIdentifier);
  return found == kDomains.end() ? ".com" : found->second;
}

std::string ORVGetYourGuideLinks::gygDomainForCurrentLocale() {
  return gygDomainForLocale(icu::Locale::getDefault().getName());
}

bool ORVGetYourGuideLinks::hasPartner() {
  return toursHostAndPartner().has_value();
}

std::optional<std::string> ORVGetYourGuideLinks::gygURLForMapWithReferringViewIdent(
    ORVMap& map, const std::optional<std::string>& referrer) {
  // The centre first: reading it brings in the bounds of a map that has none
  // yet.
  const auto center = map.center();
  const auto rect = map.mercatorRect();
  return gygURLForCenterMercatorSizeReferringViewIdent(center, rect.size.width, rect.size.height,
                                                       referrer);
}

std::optional<std::string> ORVGetYourGuideLinks::gygURLForCenterMercatorSizeReferringViewIdent(
    const device::Coordinate& center, double width, double height,
    const std::optional<std::string>& referrer) {
  const auto site = toursHostAndPartner();
  if (!site) return std::nullopt;
  const std::string tracking =
      trackingParametersForGYGURLWithReferringViewIdent(referrer.value_or(""));
  const std::string latitude = ORVBookingLinkText::sixDecimals(center.latitude);
  const std::string longitude = ORVBookingLinkText::sixDecimals(center.longitude);
  // The tablet form is a text search for "latitude,longitude", with the comma already escaped as
  // %2C. It carries no radius, so width and height matter only in the other form.
  if (ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad) {
    return site->first + "/?q=" + latitude + "%2C" + longitude + "&partner_id=" + site->second +
           "&cmp=" + tracking;
  }
  return site->first + "/tours_around_me.php?lat=" + latitude + "&lng=" + longitude + "&radius=" +
         std::to_string(ORVBookingLinkText::radiusKilometresForMercatorSize(width, height)) +
         "&partner_id=" + site->second + "&cmp=" + tracking;
}

std::optional<std::string> ORVGetYourGuideLinks::urlForPOI(std::optional<std::int64_t> uniqueId) {
  // The place is looked up before the settings, so an id without a row returns before any link
  // text is made.
  if (!uniqueId) return std::nullopt;
  const auto location = getYourGuideIDForPOIUniqueId(*uniqueId);
  if (!location) return std::nullopt;
  const auto site = toursHostAndPartner();
  if (!site) return std::nullopt;
  // For unique id 42 and location "1234" the path is "/-l1234/", the campaign "zq_loc1234", and
  // the tracking value ends in "-uniq42".
  return site->first + "/-l" + *location +
         "/?utm_source=orvane&utm_medium=partner&utm_campaign=zq_loc" + *location +
         "&partner_id=" + site->second +
         "&cmp=" + trackingParametersForGYGURLWithMapObjectUniqueID(*uniqueId);
}

bool ORVGetYourGuideLinks::hasGYGURLForPOI(std::optional<std::int64_t> uniqueId) {
  // Building the whole link keeps this answer in step with urlForPOI: both the table row and the
  // partner settings must be there.
  return urlForPOI(uniqueId).has_value();
}

std::optional<std::string> ORVGetYourGuideLinks::getYourGuideIDForPOIUniqueId(
    std::int64_t uniqueId) {
  return toursLocationFor(uniqueId);
}

std::optional<std::string> ORVGetYourGuideLinks::getYourGuideIDForPOIUniqueIdText(
    const std::string& uniqueId) {
  const auto id = toursParseId(uniqueId);
  if (!id) return std::nullopt;
  return toursLocationFor(*id);
}

std::string ORVGetYourGuideLinks::trackingParametersForGYGURLWithReferralIdent(
    const std::string& ident) {
  // The label arrives escaped, but ident is appended unchanged, so it must already be fit for a
  // query value.
  return ORVBookingLinkText::deviceAppVersionLabel() + "-" + ident;
}

std::string ORVGetYourGuideLinks::trackingParametersForGYGURLWithReferringViewIdent(
    const std::string& ident) {
  return trackingParametersForGYGURLWithReferralIdent(ident);
}

std::string ORVGetYourGuideLinks::trackingParametersForGYGURLWithMapObjectUniqueID(
    std::int64_t uniqueId) {
  return trackingParametersForGYGURLWithReferralIdent("uniq" + std::to_string(uniqueId));
}
