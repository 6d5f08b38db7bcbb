#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "catalogue/model/ORVTileGeometry.h"
#include "places/ORVAnnotation.h"
#include "places/ORVColor.h"
#include "places/ORVSortableObject.h"
#include "platform/device/Location.h"
#include "shell/ORVCLLatLon.h"

namespace base {
class ResultSet;
}
class ORVMapObjectType;
class ORVQxHit;

// The root of the place model: everything shown as a place on the map, in a
// list or on a place screen. It carries the four identities of a place, its
// names in the five content languages, its category, its position, its
// district and city-and-country texts, and its scores.
//
// Identities: `orvaneId` (the row in the city's map database), `uniqueId`
// (the global id, also the id of the place's search-index record),
// `hubMapObjectId` (the Hub server's id) and `localMapObjectId` (the row in
// the local Hub database). Places built from the map database carry only
// orvaneId, places built from an index only uniqueId.
//
// Content languages: index 0 en, 1 de, 2 fr, 3 it, 4 es.
//
// Places live in std::shared_ptr. Derived values (the category node, the
// location, the mercator position, the display names) are computed on first
// read and cached without locking: a place is used by one thread at a time
// (made on a search thread, handed to the main thread, and back to be freed).
class ORVGenericMapObject : public ORVAnnotation,
                            public ORVSortableObject,
                            public std::enable_shared_from_this<ORVGenericMapObject> {
 public:
  static constexpr int kLanguageCount = 5;
  // The distance reported when the position or the place's location is unknown.
  static constexpr double kUnknownDistance = 100000000.0;

  ORVGenericMapObject();
  // Stores the local and English names and the position in degrees.
  ORVGenericMapObject(std::optional<std::string> name, std::optional<std::string> nameEn,
                      double latitude, double longitude);
  ~ORVGenericMapObject() override;
  ORVGenericMapObject(const ORVGenericMapObject&) = delete;
  ORVGenericMapObject& operator=(const ORVGenericMapObject&) = delete;

  // --- Identities ----------------------------------------------------------

  const std::optional<std::int64_t>& uniqueId() const { return uniqueId_; }
  void setUniqueId(std::optional<std::int64_t> id) { uniqueId_ = id; }
  const std::optional<std::int64_t>& orvaneId() const { return orvaneId_; }
  void setOrvaneId(std::optional<std::int64_t> id) { orvaneId_ = id; }
  // Nothing when unset or 0 (0 is no Hub id).
  std::optional<std::int64_t> hubMapObjectId() const;
  void setHubMapObjectId(std::optional<std::int64_t> id) { hubMapObjectId_ = id; }
  const std::optional<std::int64_t>& localMapObjectId() const { return localMapObjectId_; }
  void setLocalMapObjectId(std::optional<std::int64_t> id) { localMapObjectId_ = id; }
  // The persist state of a place the user made: 0 in sync, 1 new, 2 deleted
  // locally, 3 changed locally.
  std::int32_t currentState() const { return currentState_; }
  void setCurrentState(std::int32_t state) { currentState_ = state; }

  // Values of parsed database rows and Hub replies: nothing for JSON null,
  // the text of a string (a number gives its decimal text), the value of an
  // integer number; nothing for anything else.
  static std::optional<std::string> cStr(const nlohmann::json& value);
  static std::optional<std::int64_t> cNumber(const nlohmann::json& value);

  // --- Names ---------------------------------------------------------------

  // The name in the city's own language.
  const std::optional<std::string>& name() const { return name_; }
  virtual void setName(std::optional<std::string> name);
  // The name of a content language (0..4); nothing outside.
  std::optional<std::string> nameForLanguage(int language) const;
  void setNameForLanguage(int language, std::optional<std::string> name);
  std::optional<std::string> nameEN() const { return nameForLanguage(0); }
  std::optional<std::string> nameDE() const { return nameForLanguage(1); }
  std::optional<std::string> nameFR() const { return nameForLanguage(2); }
  std::optional<std::string> nameIT() const { return nameForLanguage(3); }
  std::optional<std::string> nameES() const { return nameForLanguage(4); }
  void setNameEN(std::optional<std::string> n) { setNameForLanguage(0, std::move(n)); }
  void setNameDE(std::optional<std::string> n) { setNameForLanguage(1, std::move(n)); }
  void setNameFR(std::optional<std::string> n) { setNameForLanguage(2, std::move(n)); }
  void setNameIT(std::optional<std::string> n) { setNameForLanguage(3, std::move(n)); }
  void setNameES(std::optional<std::string> n) { setNameForLanguage(4, std::move(n)); }

  // The display name in the current content language.
  std::optional<std::string> nameLocalized() const;
  // The display name in a content language (0..4), cached per language once
  // computed: substituteNameForNameLocalizedName() of the local name and that
  // language's name. Nothing (and nothing cached) for another index.
  std::optional<std::string> localizedNameForSupportedLanguage(int language) const;
  // The local name alone when the localized name is absent, equal to it,
  // contains it or is contained in it; otherwise "<localized> (<local>)". An
  // absent or empty local name gives the localized name.
  static std::optional<std::string> substituteNameForNameLocalizedName(
      const std::optional<std::string>& name, const std::optional<std::string>& localizedName);
  // Display names by language, filled by localizedNameForSupportedLanguage().
  const std::map<int, std::string>& cachedLocalizedNames() const { return cachedLocalizedNames_; }
  void setCachedLocalizedNames(std::map<int, std::string> names) {
    cachedLocalizedNames_ = std::move(names);
  }

  // --- Category ------------------------------------------------------------

  // The leaf category (object type) id of the place.
  virtual std::int64_t mapObjectTypeId() const { return mapObjectTypeId_; }
  void setMapObjectTypeId(std::int64_t id) { mapObjectTypeId_ = id; }
  // The category node of mapObjectTypeId() in the category tree; null when
  // the tree has none. Looked up once found, then kept.
  std::shared_ptr<ORVMapObjectType> mapObjectType() const;
  // The id of the level-1 category above the type; 0 without a type.
  std::int64_t mapObjectRootTypeId() const;
  virtual std::optional<std::string> mapObjectTypeNameLocalized() const;
  // The colour of the level-1 category above the type; nothing without a type.
  virtual std::optional<ORVColor> defaultColor() const;

  // --- Position ------------------------------------------------------------

  bool hasLocation() const;
  // The location, built from latLon() on first read (latLon() is then
  // dropped); nothing without a position.
  const std::optional<device::Location>& location() const;
  // Replaces the position (and drops latLon()).
  void setLocation(std::optional<device::Location> location);
  // The position in degrees until location() is first read.
  const std::optional<ORVCLLatLon>& latLon() const { return latLon_; }
  // Replaces the position (and drops location()).
  void setLatLon(std::optional<ORVCLLatLon> latLon);

  // --- Location texts (district, city and country) -------------------------

  const std::optional<std::string>& locationDescription() const { return locationDescription_; }
  void setLocationDescription(std::optional<std::string> text) {
    locationDescription_ = std::move(text);
  }
  // Per-language district texts, filled only from the Hub.
  std::optional<std::string> locationDescriptionForLanguage(int language) const;
  void setLocationDescriptionForLanguage(int language, std::optional<std::string> text);
  std::optional<std::string> locationDescriptionEN() const;
  std::optional<std::string> locationDescriptionDE() const;
  std::optional<std::string> locationDescriptionFR() const;
  std::optional<std::string> locationDescriptionIT() const;
  std::optional<std::string> locationDescriptionES() const;
  void setLocationDescriptionEN(std::optional<std::string> text);
  void setLocationDescriptionDE(std::optional<std::string> text);
  void setLocationDescriptionFR(std::optional<std::string> text);
  void setLocationDescriptionIT(std::optional<std::string> text);
  void setLocationDescriptionES(std::optional<std::string> text);
  // "<map name>, <country>" in the map's default naming.
  const std::optional<std::string>& locationDescriptionGlobal() const {
    return locationDescriptionGlobal_;
  }
  void setLocationDescriptionGlobal(std::optional<std::string> text) {
    locationDescriptionGlobal_ = std::move(text);
  }
  // The same with the localized map and country names, per language.
  std::optional<std::string> locationDescriptionGlobalForLanguage(int language) const;
  void setLocationDescriptionGlobalForLanguage(int language, std::optional<std::string> text);
  std::optional<std::string> locationDescriptionGlobal_EN() const;
  std::optional<std::string> locationDescriptionGlobal_DE() const;
  std::optional<std::string> locationDescriptionGlobal_FR() const;
  std::optional<std::string> locationDescriptionGlobal_IT() const;
  std::optional<std::string> locationDescriptionGlobal_ES() const;
  void setLocationDescriptionGlobal_EN(std::optional<std::string> text);
  void setLocationDescriptionGlobal_DE(std::optional<std::string> text);
  void setLocationDescriptionGlobal_FR(std::optional<std::string> text);
  void setLocationDescriptionGlobal_IT(std::optional<std::string> text);
  void setLocationDescriptionGlobal_ES(std::optional<std::string> text);

  // The district text of a map-database row: when the row has a BOUNDARY_ID
  // that is not NULL, locationDescription becomes
  // locationDescriptionFromBoundaryNames() of its BOUNDARY_11 .. BOUNDARY_3 and
  // BOUNDARY_empty columns, or `fallbackValue` when that text is empty.
  // Without the column, or with NULL in it, nothing changes.
  void setLocationDescriptionFromResultSetFallbackValue(
      const base::ResultSet& row, const std::optional<std::string>& fallbackValue);
  // The district text: the names of the two most specific levels present
  // (levels 11 down to 3, `levelNames[0]` is level 11), the more specific
  // first and joined by ", "; the unlevelled name goes in front when fewer
  // than two levels were found. Empty when no name is present.
  static std::string locationDescriptionFromBoundaryNames(
      const std::array<std::optional<std::string>, 9>& levelNames,
      const std::optional<std::string>& unlevelledName);
  // The city-and-country text of the current content language: its own field
  // for de, fr, it and es when set, otherwise locationDescriptionGlobal.
  std::optional<std::string> locationDescriptionGlobalLocalized() const;

  // --- Distances -------------------------------------------------------------

  // Metres to the device's current position (ORVCLLocation); kUnknownDistance
  // without a position or without a location of the place. Main thread.
  double distanceFromCurrentLocation() const override;
  // Metres to the device position `device` (a copy of the current position
  // taken by the caller, ORVCLLocation::currentLocationCopy()); kUnknownDistance
  // without it or without a location of the place. Any thread that uses the
  // place.
  double distanceFromDeviceLocation(const std::optional<device::Location>& device) const;
  // The distance text to `location` (distanceFormatter()); nothing when the
  // place has no position or no location is given.
  std::optional<std::string> getDistanceFormattedFromLocation(
      const std::optional<device::Location>& location) const;
  // The distance text of `metres` in the unit the user prefers (the user
  // default "showmileskey": feet and miles, else metres and kilometres):
  // below 1609 m "<n> ft" (feet truncated), else the miles to one decimal (none
  // from 100 mi) with " mi"; metric below 1000 m "<n> m", else the kilometres
  // to one decimal (none from 100 km) with " km". The figures are rounded to
  // single precision and formatted in the current locale without grouping.
  // Nothing for a negative distance.
  static std::optional<std::string> distanceFormatter(double metres);
  // The distance text of the map legend, with the unit chosen by the caller:
  // `distance` in metres, or in feet when `distanceInFeet`; miles below 1609 m
  // (5280 ft) as "<n> ft", else the miles; kilometres below 1000 m as "<n> m".
  // Figures have at most `maxFractionDigits` decimals and grouping separators.
  // The empty text for a negative distance.
  static std::string distanceFormatterReturnMilesWithMaxFractionDigitsDistanceInFeet(
      double distance, bool returnMiles, int maxFractionDigits, bool distanceInFeet);

  // --- Scores and sorting -----------------------------------------------------

  double score() const { return score_; }
  void setScore(double score) { score_ = score; }
  double customScore() const { return customScore_; }
  void setCustomScore(double score) { customScore_ = score; }
  // The larger of customScore and score.
  virtual double sortScore() const;
  // nameLocalized and nothing.
  ORVSortKey nameOrder1() const override;
  ORVSortKey nameOrder2() const override;
  // -1, logged: every concrete class gives its own.
  std::int64_t sortOrder() const override;

  virtual bool isRoad() { return false; }
  virtual bool hasWikipediaAbstract() { return false; }
  virtual bool hasWikipediaPage() { return false; }

  // The index hit that produced the place, when an index search found it.
  const std::shared_ptr<ORVQxHit>& orvHit() const { return orvHit_; }
  void setOrvHit(std::shared_ptr<ORVQxHit> hit) { orvHit_ = std::move(hit); }

  // The stored pinned flag (places with user content read their annotation).
  virtual std::optional<bool> pinned();
  virtual void setPinned(std::optional<bool> pinned);

  // --- ORVAnnotation ---------------------------------------------------------

  // nameLocalized and mapObjectTypeNameLocalized.
  std::optional<std::string> title() const override;
  std::optional<std::string> subtitle() const override;
  // The coordinate of location(); (0, 0) without one.
  device::Coordinate coordinate() const override;
  // Cached once computed; a northing of exactly 0 is computed again.
  ORVMercatorPoint mercatorCoord() const override;
  std::shared_ptr<ORVAnnotationMarker> annotationView() const override {
    return annotationView_.lock();
  }
  void setAnnotationView(const std::weak_ptr<ORVAnnotationMarker>& view) override {
    annotationView_ = view;
  }
  // The stored annotation record (this class never makes one).
  std::shared_ptr<ORVPlaceAnnotationRecord> mapObjectAnnotation() override {
    return mapObjectAnnotation_;
  }
  // defaultColor(); the colour given to setColor() is kept but not shown here.
  std::optional<ORVColor> color() override;
  virtual void setColor(std::optional<ORVColor> color) { color_ = color; }

  // --- Equality --------------------------------------------------------------

  // The same object; else, when both have a uniqueId, whether those are
  // equal; else, when both have an orvaneId, whether those are equal; else
  // not equal. Not transitive across places of mixed origin (one with both
  // ids, one with only orvaneId), so containers that drop duplicates compare
  // with isEqual rather than rely on hash().
  virtual bool isEqual(const ORVGenericMapObject& other) const;
  // From the key isEqual uses: uniqueId when set, else orvaneId, else the
  // object's address. Agrees with isEqual for places that carry the same
  // kind of ids.
  virtual std::size_t hash() const;

 protected:
  // Forgets the cached mercator position (the next read projects again).
  void resetMercatorCoord() { mercatorCoord_ = ORVMercatorPoint{}; }

  std::shared_ptr<ORVPlaceAnnotationRecord> mapObjectAnnotation_;
  std::optional<ORVColor> color_;

 private:
  std::optional<std::int64_t> uniqueId_;
  std::optional<std::int64_t> orvaneId_;
  std::optional<std::int64_t> hubMapObjectId_;
  std::optional<std::int64_t> localMapObjectId_;
  std::int32_t currentState_ = 0;
  std::optional<std::string> name_;
  std::int64_t mapObjectTypeId_ = 0;
  std::array<std::optional<std::string>, kLanguageCount> names_;
  std::optional<std::string> locationDescription_;
  std::array<std::optional<std::string>, kLanguageCount> locationDescriptions_;
  std::optional<std::string> locationDescriptionGlobal_;
  std::array<std::optional<std::string>, kLanguageCount> locationDescriptionsGlobal_;
  double score_ = 0;
  double customScore_ = 0;
  std::shared_ptr<ORVQxHit> orvHit_;
  std::optional<bool> pinned_;
  std::weak_ptr<ORVAnnotationMarker> annotationView_;

  // Caches filled on first read (see the class comment on threads).
  mutable std::shared_ptr<ORVMapObjectType> mapObjectType_;
  mutable std::optional<device::Location> location_;
  mutable std::optional<ORVCLLatLon> latLon_;
  mutable ORVMercatorPoint mercatorCoord_;
  mutable std::map<int, std::string> cachedLocalizedNames_;
};
