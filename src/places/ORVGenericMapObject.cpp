/*
 * Holds the data of one place and turns it into what lists and the map show: a display name, a
 * colour, a distance text, a sort key. Setters store raw values; readers derive the category node,
 * location, projected point and display names on demand and keep them in mutable members, so const
 * methods write too. The position flows from plain degrees to a location, and from there to the
 * coordinate, the projection and the distances. Title and sort key come from the localized name,
 * subtitle and colour from the category node. Equality looks at ids or object identity, never at
 * names or position.
 */
#include "places/ORVGenericMapObject.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include "places/ORVMapObjectType.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

constexpr const char* kGenericMapObjectLog = "places";
constexpr const char* kShowMilesKey = "showmileskey";
// Feet per metre and metres per mile, as single-precision constants; 1609 m
// already counts as a mile for choosing the unit.
constexpr double kFeetPerMetre = 3.2808399200439453;
constexpr double kMetresPerMile = 1609.343994140625;
constexpr double kMileThreshold = 1609;
constexpr double kFeetPerMile = 5280;

// Runs before the index is cast to size_t, where -1 would become a huge subscript.
bool validLanguage(int language) {
  return language >= 0 && language < ORVGenericMapObject::kLanguageCount;
}

// `value` rounded to single precision, in the decimal style of the current
// locale with at most `maxFractionDigits` decimals.
std::string formatFigure(double value, int maxFractionDigits, bool grouping) {
  // The narrowing shows only when many decimals are asked for: at 15 decimals 0.1 reads
  // 0.100000001490116.
  const double narrowed = static_cast<float>(value);
  UErrorCode status = U_ZERO_ERROR;
  // With no minimum of decimals, trailing zeros drop: in an English locale and with one decimal,
  // 12.0 reads "12" and 12.34 reads "12.3". The clamp turns -1 into 0, since ICU reports an error
  // for a negative count.
  const auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
                             .precision(icu::number::Precision::minMaxFraction(
                                 0, std::clamp(maxFractionDigits, 0, 15)))
                             .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF);
  // Both calls share one status, and ICU functions do nothing once it holds a failure, so the
  // single check below covers both.
  const icu::UnicodeString text = formatter.formatDouble(narrowed, status).toString(status);
  if (U_FAILURE(status)) {
    base::logError(kGenericMapObjectLog) << "cannot format a distance: " << u_errorName(status);
    // Keeps a figure in the text, unlocalized and with six decimals, such as 12.500000; the
    // callers still append their unit.
    return std::to_string(narrowed);
  }
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The cast drops the fraction, so 999.9 gives "999". Callers turn negative values away first and
// pass only figures below one mile or one kilometre, which fit an int.
std::string wholeUnits(double value, const char* unit) {
  return std::to_string(static_cast<int>(value)) + unit;
}

}  // namespace

ORVGenericMapObject::ORVGenericMapObject() = default;

// The position is kept as plain degrees; location() converts it when it is first needed.
ORVGenericMapObject::ORVGenericMapObject(std::optional<std::string> name,
                                         std::optional<std::string> nameEn, double latitude,
                                         double longitude)
    : name_(std::move(name)), latLon_(ORVCLLatLon{latitude, longitude}) {
  // Slot 0 is English; the other four languages stay unset.
  names_[0] = std::move(nameEn);
}

ORVGenericMapObject::~ORVGenericMapObject() = default;

// --- Identities --------------------------------------------------------------

std::optional<std::int64_t> ORVGenericMapObject::hubMapObjectId() const {
  // The stored 0 stays as it is; only the reader hides it, so callers need a single test for a
  // missing id.
  if (hubMapObjectId_ && *hubMapObjectId_ == 0) return std::nullopt;
  return hubMapObjectId_;
}

std::optional<std::string> ORVGenericMapObject::cStr(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  // A number is dumped because get<std::string>() throws on it; 12 gives "12".
  if (value.is_number()) return value.dump();
  return std::nullopt;
}

std::optional<std::int64_t> ORVGenericMapObject::cNumber(const nlohmann::json& value) {
  // The nlohmann parser stores non-negative integers as unsigned, so a parsed 5 takes this branch
  // and -5 the next. The order matters because is_number_integer() is true for both kinds. A
  // floating-point 5.0 matches neither and gives nothing.
  if (value.is_number_unsigned()) return static_cast<std::int64_t>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// --- Names -------------------------------------------------------------------

void ORVGenericMapObject::setName(std::optional<std::string> name) {
  name_ = std::move(name);
}

std::optional<std::string> ORVGenericMapObject::nameForLanguage(int language) const {
  return validLanguage(language) ? names_[static_cast<std::size_t>(language)] : std::nullopt;
}

void ORVGenericMapObject::setNameForLanguage(int language, std::optional<std::string> name) {
  // An index outside 0..4 is ignored without a log entry.
  if (validLanguage(language)) names_[static_cast<std::size_t>(language)] = std::move(name);
}

// Asks for the language on each call; as the cache is keyed by language, a switch never returns a
// name cached for the previous one.
std::optional<std::string> ORVGenericMapObject::nameLocalized() const {
  return localizedNameForSupportedLanguage(ORVDeviceInformationSingleton::getSupportedLanguage());
}

std::optional<std::string> ORVGenericMapObject::localizedNameForSupportedLanguage(
    int language) const {
  // The cache comes first, so an entry supplied through setCachedLocalizedNames() wins over the
  // stored names.
  if (const auto it = cachedLocalizedNames_.find(language); it != cachedLocalizedNames_.end()) {
    return it->second;
  }
  if (!validLanguage(language)) return std::nullopt;
  auto text = substituteNameForNameLocalizedName(name_, names_[static_cast<std::size_t>(language)]);
  // A missing result is not cached, so a name set later is still picked up by the next read.
  if (text) cachedLocalizedNames_[language] = *text;
  return text;
}

std::optional<std::string> ORVGenericMapObject::substituteNameForNameLocalizedName(
    const std::optional<std::string>& name, const std::optional<std::string>& localizedName) {
  if (!localizedName || localizedName->empty()) return name;
  // Without a local name the localized one stands alone rather than as
  // "<localized> ()".
  if (!name || name->empty()) return localizedName;
  // The comparison is by bytes and case-sensitive. Local "Roma" with localized "Rome" passes on to
  // "Rome (Roma)"; local "Museo Roma" with localized "Roma" stays "Museo Roma", as the brackets
  // would only repeat a word.
  if (*localizedName == *name || localizedName->find(*name) != std::string::npos ||
      name->find(*localizedName) != std::string::npos) {
    return name;
  }
  return *localizedName + " (" + *name + ")";
}

// --- Category ----------------------------------------------------------------

std::shared_ptr<ORVMapObjectType> ORVGenericMapObject::mapObjectType() const {
  // A failed lookup leaves the pointer null, so the next call asks the factory again. The id comes
  // from the virtual mapObjectTypeId(), so a subclass can decide which node is found.
  if (!mapObjectType_) {
    mapObjectType_ =
        ORVMapObjectTypeFactory::sharedInstance()->categoryByCategoryId(mapObjectTypeId());
  }
  return mapObjectType_;
}

std::int64_t ORVGenericMapObject::mapObjectRootTypeId() const {
  const auto type = mapObjectType();
  // Both the type and its root may be null, and either case ends in 0.
  const auto root = type ? type->rootCategory() : nullptr;
  return root ? root->categoryID() : 0;
}

std::optional<std::string> ORVGenericMapObject::mapObjectTypeNameLocalized() const {
  const auto type = mapObjectType();
  if (!type) return std::nullopt;
  // This is the name of the leaf type itself, whereas defaultColor() climbs to the root category.
  return type->nameLocalized();
}

std::optional<ORVColor> ORVGenericMapObject::defaultColor() const {
  const auto type = mapObjectType();
  const auto root = type ? type->rootCategory() : nullptr;
  if (!root) return std::nullopt;
  return root->color();
}

// --- Position ----------------------------------------------------------------

bool ORVGenericMapObject::hasLocation() const {
  // Tests both forms because only one is filled at a time; it does not trigger the conversion.
  return latLon_.has_value() || location_.has_value();
}

const std::optional<device::Location>& ORVGenericMapObject::location() const {
  // Moves the position from one form to the other. Dropping latLon_ keeps the rule that at most
  // one of the two is set, which both setters also keep. Only the coordinate is filled in; the
  // other fields of the location keep their defaults.
  if (!location_ && latLon_) {
    device::Location location;
    location.coordinate = {latLon_->latitude, latLon_->longitude};
    location_ = location;
    latLon_.reset();
  }
  return location_;
}

void ORVGenericMapObject::setLocation(std::optional<device::Location> location) {
  location_ = std::move(location);
  latLon_.reset();
}

void ORVGenericMapObject::setLatLon(std::optional<ORVCLLatLon> latLon) {
  latLon_ = latLon;
  location_.reset();
}

device::Coordinate ORVGenericMapObject::coordinate() const {
  const auto& place = location();
  // The fallback looks like a real point at (0, 0), so callers that must tell the two apart ask
  // hasLocation() first.
  return place ? place->coordinate : device::Coordinate{};
}

ORVMercatorPoint ORVGenericMapObject::mercatorCoord() const {
  // Northing 0 doubles as the mark for "not projected yet", which is how resetMercatorCoord()
  // forces a new projection without a separate flag.
  if (mercatorCoord_.northing == 0) {
    const device::Coordinate c = coordinate();
    mercatorCoord_ = ORVTileGrid::mercatorFromCoordinate(c.latitude, c.longitude);
  }
  return mercatorCoord_;
}

// --- Location texts ----------------------------------------------------------

std::optional<std::string> ORVGenericMapObject::locationDescriptionForLanguage(int language) const {
  return validLanguage(language) ? locationDescriptions_[static_cast<std::size_t>(language)]
                                 : std::nullopt;
}

void ORVGenericMapObject::setLocationDescriptionForLanguage(int language,
                                                            std::optional<std::string> text) {
  if (validLanguage(language)) {
    locationDescriptions_[static_cast<std::size_t>(language)] = std::move(text);
  }
}

std::optional<std::string> ORVGenericMapObject::locationDescriptionGlobalForLanguage(
    int language) const {
  // These texts have their own array, so setting a district text never touches the
  // city-and-country text of that language.
  return validLanguage(language) ? locationDescriptionsGlobal_[static_cast<std::size_t>(language)]
                                 : std::nullopt;
}

void ORVGenericMapObject::setLocationDescriptionGlobalForLanguage(int language,
                                                                  std::optional<std::string> text) {
  if (validLanguage(language)) {
    locationDescriptionsGlobal_[static_cast<std::size_t>(language)] = std::move(text);
  }
}

// clang-format off
std::optional<std::string> ORVGenericMapObject::locationDescriptionEN() const { return locationDescriptionForLanguage(0); }
std::optional<std::string> ORVGenericMapObject::locationDescriptionDE() const { return locationDescriptionForLanguage(1); }
std::optional<std::string> ORVGenericMapObject::locationDescriptionFR() const { return locationDescriptionForLanguage(2); }
std::optional<std::string> ORVGenericMapObject::locationDescriptionIT() const { return locationDescriptionForLanguage(3); }
std::optional<std::string> ORVGenericMapObject::locationDescriptionES() const { return locationDescriptionForLanguage(4); }
// The literals here must follow the slot order of names_, because the per-language readers and
// setters share one index.
void ORVGenericMapObject::setLocationDescriptionEN(std::optional<std::string> t) { setLocationDescriptionForLanguage(0, std::move(t)); }
void ORVGenericMapObject::setLocationDescriptionDE(std::optional<std::string> t) { setLocationDescriptionForLanguage(1, std::move(t)); }
void ORVGenericMapObject::setLocationDescriptionFR(std::optional<std::string> t) { setLocationDescriptionForLanguage(2, std::move(t)); }
void ORVGenericMapObject::setLocationDescriptionIT(std::optional<std::string> t) { setLocationDescriptionForLanguage(3, std::move(t)); }
void ORVGenericMapObject::setLocationDescriptionES(std::optional<std::string> t) { setLocationDescriptionForLanguage(4, std::move(t)); }
std::optional<std::string> ORVGenericMapObject::locationDescriptionGlobal_EN() const { return locationDescriptionGlobalForLanguage(0); }
std::optional<std::string> ORVGenericMapObject::locationDescriptionGlobal_DE() const { return locationDescriptionGlobalForLanguage(1); }
std::optional<std::string> ORVGenericMapObject::locationDescriptionGlobal_FR() const { return locationDescriptionGlobalForLanguage(2); }
std::optional<std::string> ORVGenericMapObject::locationDescriptionGlobal_IT() const { return locationDescriptionGlobalForLanguage(3); }
std::optional<std::string> ORVGenericMapObject::locationDescriptionGlobal_ES() const { return locationDescriptionGlobalForLanguage(4); }
void ORVGenericMapObject::setLocationDescriptionGlobal_EN(std::optional<std::string> t) { setLocationDescriptionGlobalForLanguage(0, std::move(t)); }
void ORVGenericMapObject::setLocationDescriptionGlobal_DE(std::optional<std::string> t) { setLocationDescriptionGlobalForLanguage(1, std::move(t)); }
void ORVGenericMapObject::setLocationDescriptionGlobal_FR(std::optional<std::string> t) { setLocationDescriptionGlobalForLanguage(2, std::move(t)); }
void ORVGenericMapObject::setLocationDescriptionGlobal_IT(std::optional<std::string> t) { setLocationDescriptionGlobalForLanguage(3, std::move(t)); }
void ORVGenericMapObject::setLocationDescriptionGlobal_ES(std::optional<std::string> t) { setLocationDescriptionGlobalForLanguage(4, std::move(t)); }
// clang-format on

void ORVGenericMapObject::setLocationDescriptionFromResultSetFallbackValue(
    const base::ResultSet& row, const std::optional<std::string>& fallbackValue) {
  const int boundary = row.columnIndex("BOUNDARY_ID");
  // Leaves before the fallback is considered, so a text set earlier survives a row without a
  // boundary.
  if (boundary < 0 || row.isNull(boundary)) return;
  std::array<std::optional<std::string>, 9> levels;
  for (int level = 11; level >= 3; --level) {
    // Level 11 lands in slot 0 and level 3 in slot 8, the most-specific-first order that
    // locationDescriptionFromBoundaryNames() relies on.
    levels[static_cast<std::size_t>(11 - level)] = row.getText("BOUNDARY_" + std::to_string(level));
  }
  const std::string text =
      locationDescriptionFromBoundaryNames(levels, row.getText("BOUNDARY_empty"));
  // The fallback may itself be nothing, which then clears the text.
  locationDescription_ = text.empty() ? fallbackValue : std::optional<std::string>(text);
}

std::string ORVGenericMapObject::locationDescriptionFromBoundaryNames(
    const std::array<std::optional<std::string>, 9>& levelNames,
    const std::optional<std::string>& unlevelledName) {
  std::string text;
  int count = 0;
  for (const auto& name : levelNames) {
    // Absent levels are skipped without counting. With A at level 10, B at level 8 and C at level
    // 4, the text becomes "A, B" and C is passed over.
    if (!name || count >= 2) continue;
    text += count == 1 ? ", " + *name : *name;
    ++count;
  }
  if (unlevelledName && count < 2) {
    // With only A found, an unlevelled U gives "U, A"; with no level found it stands alone as "U".
    text = count == 1 ? *unlevelledName + ", " + text : *unlevelledName;
  }
  return text;
}

std::optional<std::string> ORVGenericMapObject::locationDescriptionGlobalLocalized() const {
  const int language = ORVDeviceInformationSingleton::getSupportedLanguage();
  // Starts at 1, so English takes the default text below even when slot 0 is filled; an index
  // outside the range ends there too.
  if (language >= 1 && language < kLanguageCount) {
    if (auto own = locationDescriptionsGlobal_[static_cast<std::size_t>(language)]) return own;
  }
  return locationDescriptionGlobal_;
}

// --- Distances ---------------------------------------------------------------

double ORVGenericMapObject::distanceFromCurrentLocation() const {
  return distanceFromDeviceLocation(ORVCLLocation::sharedInstance()->currentLocation());
}

double ORVGenericMapObject::distanceFromDeviceLocation(
    const std::optional<device::Location>& device) const {
  const auto& place = location();
  // No two points on Earth are more than about 20,000,000 m apart, so this value sorts behind real
  // distances in ascending order. It is not negative, so distanceFormatter() would print it as
  // "100000 km".
  if (!device || !place) return kUnknownDistance;
  return device::distanceBetween(place->coordinate, device->coordinate);
}

std::optional<std::string> ORVGenericMapObject::getDistanceFormattedFromLocation(
    const std::optional<device::Location>& other) const {
  // Checked here rather than by comparing with kUnknownDistance; a true hasLocation() also
  // guarantees that location() below holds a value.
  if (!hasLocation() || !other) return std::nullopt;
  return distanceFormatter(device::distanceBetween(location()->coordinate, other->coordinate));
}

std::optional<std::string> ORVGenericMapObject::distanceFormatter(double metres) {
  if (metres < 0) return std::nullopt;
  if (base::UserDefaults::standard().boolForKey(kShowMilesKey)) {
    if (metres < kMileThreshold) return wholeUnits(metres * kFeetPerMetre, " ft");
    // The switch falls at 160900 m, which is 99.98 real miles; without decimals that reads "100
    // mi".
    const int digits = metres / kMileThreshold >= 100 ? 0 : 1;
    // Divides by the exact mile, not by the threshold: 1609 m is 0.9998 mi and rounds to "1 mi".
    return formatFigure(metres / kMetresPerMile, digits, false) + " mi";
  }
  if (metres < 1000) return wholeUnits(metres, " m");
  // 12340 m gives "12.3 km" in an English locale, and 123400 m gives "123 km".
  const int digits = metres >= 100000 ? 0 : 1;
  return formatFigure(metres / 1000, digits, false) + " km";
}

std::string ORVGenericMapObject::distanceFormatterReturnMilesWithMaxFractionDigitsDistanceInFeet(
    double distance, bool returnMiles, int maxFractionDigits, bool distanceInFeet) {
  if (distance < 0) return std::string();
  // distanceInFeet matters only together with returnMiles; the metric part at the end reads the
  // distance as metres. For 1609344 m and an English locale this branch gives "1,000 mi".
  if (returnMiles && !distanceInFeet) {
    if (distance < kMileThreshold) return wholeUnits(distance * kFeetPerMetre, " ft");
    return formatFigure(distance / kMetresPerMile, maxFractionDigits, true) + " mi";
  }
  // Only distances in feet get here, so no conversion is needed below a mile: 5279.9 gives "5279
  // ft" and 5280 gives "1 mi".
  if (returnMiles) {
    if (distance < kFeetPerMile) return wholeUnits(distance, " ft");
    return formatFigure(distance / kFeetPerMile, maxFractionDigits, true) + " mi";
  }
  if (distance < 1000) return wholeUnits(distance, " m");
  return formatFigure(distance / 1000, maxFractionDigits, true) + " km";
}

// --- Scores, sorting, annotation -----------------------------------------------

double ORVGenericMapObject::sortScore() const {
  // A custom score can only raise a place: 5 over a score of 3 gives 5, while 2 changes nothing.
  return std::max(customScore_, score_);
}

ORVSortKey ORVGenericMapObject::nameOrder1() const {
  auto name = nameLocalized();
  if (!name) return {};
  // Moves the string out of the local optional instead of copying it; a place without a name gets
  // an empty key.
  return *std::move(name);
}

ORVSortKey ORVGenericMapObject::nameOrder2() const {
  return {};
}

std::int64_t ORVGenericMapObject::sortOrder() const {
  base::logWarning(kGenericMapObjectLog) << "ATTENTION OVERRIDDE THIS METHOD!!!";
  return -1;
}

std::optional<bool> ORVGenericMapObject::pinned() {
  return pinned_;
}

void ORVGenericMapObject::setPinned(std::optional<bool> pinned) {
  pinned_ = pinned;
}

std::optional<std::string> ORVGenericMapObject::title() const {
  return nameLocalized();
}

std::optional<std::string> ORVGenericMapObject::subtitle() const {
  // Goes through a virtual method, so a subclass that overrides the type name changes the subtitle
  // as well.
  return mapObjectTypeNameLocalized();
}

std::optional<ORVColor> ORVGenericMapObject::color() {
  return defaultColor();
}

// --- Equality ----------------------------------------------------------------

bool ORVGenericMapObject::isEqual(const ORVGenericMapObject& other) const {
  if (this == &other) return true;
  // When both sides have a uniqueId it decides alone, even if the orvaneIds match. Places (unique
  // 7, orvane 1) and (unique 8, orvane 1) differ, yet a place with only orvane 1 equals both.
  if (uniqueId_ && other.uniqueId_) return *uniqueId_ == *other.uniqueId_;
  if (orvaneId_ && other.orvaneId_) return *orvaneId_ == *other.orvaneId_;
  // Places that share no kind of id are unequal even with the same name and position; Hub and
  // local ids are not consulted.
  return false;
}

std::size_t ORVGenericMapObject::hash() const {
  // Setting an id later changes the hash, so ids must be final before a place goes into a hashed
  // container.
  if (uniqueId_) return std::hash<std::int64_t>()(*uniqueId_);
  if (orvaneId_) return std::hash<std::int64_t>()(*orvaneId_);
  return std::hash<const void*>()(this);
}
