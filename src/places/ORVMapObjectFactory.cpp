/*
 * Answers place searches from a map's own database and from the Hub database, and attaches the
 * user's ratings and attributes to the places. Map searches hand a condition and its bound values
 * to one core query, which fills an SQL template, reads the main and add-on tables, merges the two
 * lists and then adds the Hub data. User-data searches start from Hub rows instead and group them
 * into places with ratings. Hub rows are tied to places found in a map by equality. The nearby
 * search also keeps its box size from one call to the next.
 */
#include "places/ORVMapObjectFactory.h"

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVHubDatabaseAccess.h"
#include "catalogue/model/ORVMap.h"
#include "places/ORVActiveUser.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVHubPlaceFacade.h"
#include "places/ORVHubSyncPolicy.h"
#include "places/ORVHubUserRecord.h"
#include "places/ORVPersonalList.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVRatingService.h"
#include "places/ORVSearchThread.h"
#include "places/ORVUserContentRecords.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "shell/ORVAppType.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

constexpr const char* kMapObjectFactoryLog = "places";

// The eight marks take, in order: the localized names, the station columns, the distance column,
// the table with its FROM, the language twice, the station join and the condition. The article is
// joined with LEFT JOIN, so places without one stay in the result unless the condition asks for a
// column of w.
constexpr const char* kPlainTemplate =
    "select o.mm_object_id, o.object_name, %@ %@ o.latitude, o.longitude, null as display_name1, "
    "o.obj_type, w.orvane_id as wikipedia_abstract, w.score wikipedia_page, b.BOUNDARY_ID, "
    "b.BOUNDARY_3, b.BOUNDARY_4, b.BOUNDARY_5, b.BOUNDARY_6, b.BOUNDARY_7, b.BOUNDARY_8, "
    "b.BOUNDARY_9, b.BOUNDARY_10, b.BOUNDARY_11, b.BOUNDARY_empty %@  %@ o INNER JOIN "
    "attachedcategorydb.orv_obj_type t ON o.obj_type = t.obj_type_id  INNER JOIN "
    "orv_aggregated_boundaries b ON o.BOUNDARY_ID = b.BOUNDARY_ID  LEFT JOIN wikipedia w ON "
    "o.MM_OBJECT_ID = w.orvane_id and (w.title_%@ is not null or o.object_name_%@ is not null)  "
    "%@  where %@";

// Takes the same eight marks in the same order, but starts from wikipedia and joins the places
// with INNER JOIN, so a place without an article cannot appear. FROM is already written here,
// which is why the table filler must not bring its own.
constexpr const char* kWikiTemplate =
    "select o.mm_object_id, o.object_name, %@ %@ o.latitude, o.longitude, null as display_name1, "
    "o.obj_type, w.orvane_id as wikipedia_abstract, w.score wikipedia_page, b.BOUNDARY_ID, "
    "b.BOUNDARY_3, b.BOUNDARY_4, b.BOUNDARY_5, b.BOUNDARY_6, b.BOUNDARY_7, b.BOUNDARY_8, "
    "b.BOUNDARY_9, b.BOUNDARY_10, b.BOUNDARY_11, b.BOUNDARY_empty %@  from wikipedia w  INNER "
    "JOIN  %@ o  ON o.MM_OBJECT_ID = w.orvane_id and (w.title_%@ is not null or o.object_name_%@ "
    "is not null)  INNER JOIN attachedcategorydb.orv_obj_type t ON o.obj_type = t.obj_type_id  "
    "INNER JOIN orv_aggregated_boundaries b ON o.BOUNDARY_ID = b.BOUNDARY_ID  %@  where %@";

// The names by language, where an article title wins over the place's name.
constexpr const char* kLocalizedNames =
    " coalesce(w.title_en, o.object_name_en) as object_name_en, coalesce(w.title_de, "
    "o.object_name_de) as object_name_de, coalesce(w.title_fr, o.object_name_fr) as "
    "object_name_fr, coalesce(w.title_it, o.object_name_it) as object_name_it, "
    "coalesce(w.title_es, o.object_name_es) as object_name_es, ";
// Usable only together with a station join in the same statement, so the two are passed as a pair
// or both left empty. The trailing comma lets further columns follow, and the alias "station"
// keeps the joined id apart from the place's own mm_object_id.
constexpr const char* kStationColumns =
    " st.name,st.namenormalized,st.mapx,st.mapy, st.station_id, st.MM_OBJECT_ID as station, ";
constexpr const char* kStationJoin =
    " LEFT JOIN metro_station st ON o.MM_OBJECT_ID=st.MM_OBJECT_ID ";
// The same over the map database attached to the Hub database in a guide edition.
constexpr const char* kHubStationJoin =
    " LEFT JOIN stationdb.metro_station st ON st.MM_OBJECT_ID=o.ORVANE_ID ";
// The plain template has no FROM of its own, so its table filler brings the word along.
constexpr const char* kMainTable = " FROM MM_OBJECT";
// For the wiki template, where the text before the mark already ends in INNER JOIN.
constexpr const char* kWikiTable = " MM_OBJECT";
// Begins with a comma because it first extends the column list by two columns of the add-on table
// and only then names the table. It follows the distance column, which begins with a comma for the
// same reason.
constexpr const char* kAddonTable = ", o.ORIG_ID_BEFORE_MATCH, o.OVERLAP_ID FROM addondb.MM_OBJECT";
// A squared distance in degrees, without correction for the latitude.
constexpr const char* kDistanceColumn =
    ", ((ABS(o.LATITUDE - (?) )*ABS(o.LATITUDE - (?) ) + ABS(o.LONGITUDE - (?) )*ABS(o.LONGITUDE "
    "- (?) ))) AS DISTANCE ";
// Places count as listed when neither their type nor its two categories are
// hidden from lists, or when they have an abstract in the content language.
constexpr const char* kListedCondition =
    "((t.do_not_show_in_list != 1 and t.cat1_do_not_show_in_list != 1 and "
    "t.cat2_do_not_show_in_list != 1) or  exists (select 1 from wikipedia where orvane_id = "
    "o.mm_object_id and abstract_%@ is not null) ) ";
// A map's rectangle over the Hub's place table.
constexpr const char* kRectangle =
    " AND o.latitude BETWEEN ? AND ? AND o.longitude BETWEEN ? AND ? ";

// Fills each "%@" of `format` with the next filler.
std::string fill(std::string_view format, std::initializer_list<std::string_view> fillers) {
  // Missing fillers leave their marks empty and surplus ones are ignored, so a wrong count shows
  // up only as wrong SQL. For example, "a %@ b %@" with the single filler "x" gives "a x b ".
  std::string out;
  auto filler = fillers.begin();
  std::size_t from = 0;
  for (std::size_t at = format.find("%@"); at != std::string_view::npos;
       at = format.find("%@", from)) {
    out.append(format.substr(from, at - from));
    if (filler != fillers.end()) out.append(*filler++);
    // The search goes on behind the mark in the format, not in the output, so a "%@" inside a
    // filler is copied as it stands and takes no filler itself.
    from = at + 2;
  }
  out.append(format.substr(from));
  return out;
}

void append(base::SqlArgs& to, const base::SqlArgs& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// "%" + text with "%", "_" and "\" escaped + "%", for "like ? ESCAPE '\'".
std::string containing(std::string_view text) {
  // The text "a_b" becomes "%a\_b%", so the underscore matches just an underscore and not an
  // arbitrary character.
  return "%" + base::Database::escapeLike(text) + "%";
}

// The ids joined by `separator`: integers, safe to write into a statement.
std::string joined(const std::vector<std::int64_t>& ids, std::string_view separator) {
  // The ids 3 and 7 with the separator "," give "3,7"; an empty list gives an empty text.
  std::string out;
  for (const std::int64_t id : ids) {
    if (!out.empty()) out.append(separator);
    out += std::to_string(id);
  }
  return out;
}

// The code is pasted into column names such as title_de and cannot be bound as a value, so it has
// to be a language for which the tables have columns.
std::string contentLanguage() {
  return ORVDeviceInformationSingleton::getSupportedLanguageString();
}

// The rectangle of `map` as bound values: bottom-right latitude, top-left
// latitude, top-left longitude, bottom-right longitude.
base::SqlArgs rectangleArgs(ORVMap& map) {
  if (!map.didReadAdditionalPropertiesFromMapDB()) map.readAdditionalPropertiesFromMapDB();
  const device::Coordinate tl = map.coordinateTL();
  const device::Coordinate br = map.coordinateBR();
  // The order follows the placeholders of kRectangle, lower bound before upper, since BETWEEN
  // matches nothing when its bounds are swapped. A map from 48.3, 11.4 (top left) to 48.0, 11.8
  // (bottom right) gives 48.0, 48.3, 11.4, 11.8.
  return {br.latitude, tl.latitude, tl.longitude, br.longitude};
}

// The parameters of the rating-visibility condition.
base::SqlArgs visibilityArgs(const std::optional<std::int64_t>& ownId) {
  const std::int64_t deleted = ORVMapObjectFactory::kDeletedState;
  // These values belong to the placeholders that sqlStringForRatings() brings into a statement.
  // Both users append that text at the end of their SQL, so these seven values must be appended
  // last too, and a change to the condition has to be repeated here.
  return {ownId, deleted, ownId, ownId, deleted, ownId, deleted};
}

std::optional<std::int64_t> activeUserId() {
  const auto user = ORVPlaceServices::hubFacade()->activeUser();
  return user ? user->id() : std::nullopt;
}

// The callers capture their locals by reference and read the results on the next line, so they
// rely on the work being finished when this returns.
void inHubDatabase(const std::function<void(base::Database&)>& work) {
  ORVPlaceServices::hubDatabase()->inHubDatabase(work);
}

// A place of the kind a Hub row names, carrying the row's ids, to find the
// place of a result the row belongs to: 0 a public place, 3 and 5 a place
// the user created, any other kind a hotel (with its overlap id).
std::shared_ptr<ORVMapObject> probeForRow(const base::ResultSet& row) {
  const std::int64_t kind = row.int64Value("MapOBJ_TYPE");
  const auto localId = row.getInt64("Local_MapObj_ID");
  std::shared_ptr<ORVMapObject> probe;
  if (kind == 0) {
    probe = std::make_shared<ORVPublicMapObject>();
  } else if (kind == 3 || kind == 5) {
    probe =
        std::make_shared<ORVPrivateUserMapObject>(std::nullopt, 0, 0, localId, std::nullopt, kind);
  } else {
    auto hotel = std::make_shared<ORVAddonPublicMapObject>();
    // The overlap id is one of the four ids PlaceLookup searches by, so it is set on the probe as
    // well as the ids common to the three kinds.
    hotel->setOverlappedID(row.getInt64("OVERLAP_ID"));
    probe = hotel;
  }
  probe->setOrvaneId(row.getInt64("Orvane_ID"));
  probe->setUniqueId(row.getInt64("uniqueid"));
  probe->setLocalMapObjectId(localId);
  return probe;
}

// Finds the first place of a list equal to a probe. Every way two places can
// be equal goes through one of their ids (map-database id, unique id, overlap
// id, local id), so only places sharing an id value with the probe are asked.
class PlaceLookup {
 public:
  // Files each place's index under every id it has. Null places are skipped but keep their
  // position, so an index found later still fits the caller's list. The list must neither change
  // nor go away while the lookup is in use.
  explicit PlaceLookup(const ORVPlaceList& places) : places_(places) {
    for (std::size_t i = 0; i < places.size(); ++i) {
      if (!places[i]) continue;
      for (const auto& id : ids(*places[i])) {
        if (id) byId_[*id].push_back(i);
      }
    }
  }

  // The index of the first place equal to `probe`; nothing when none is.
  std::optional<std::size_t> first(const ORVMapObject& probe) const {
    std::optional<std::size_t> found;
    for (const auto& id : ids(probe)) {
      if (!id) continue;
      const auto it = byId_.find(*id);
      if (it == byId_.end()) continue;
      for (const std::size_t i : it->second) {
        // A shared number alone proves nothing, because the four kinds of id live in one table: a
        // local id 12 and a map-database id 12 meet under the same key. isEqual() decides. The
        // index is compared first, which spares that call for places behind the best match so far.
        if ((!found || i < *found) && places_[i]->isEqual(probe)) found = i;
      }
    }
    return found;
  }

 private:
  static std::array<std::optional<std::int64_t>, 4> ids(const ORVMapObject& place) {
    std::optional<std::int64_t> overlap;
    // Only an add-on place has an overlap id; for other places this entry stays empty and both
    // loops over the ids pass it by.
    if (const auto* hotel = dynamic_cast<const ORVAddonPublicMapObject*>(&place)) {
      overlap = hotel->overlappedID();
    }
    return {place.orvaneId(), place.uniqueId(), overlap, place.localMapObjectId()};
  }

  // A reference, not a copy: first() reads the places through it.
  const ORVPlaceList& places_;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> byId_;
};

// The main places with the add-on places that equal them in their stead; the
// add-on places that equal none follow.
ORVPlaceList mergedWithAddonPlaces(const ORVPlaceList& mainPlaces,
                                   const ORVPlaceList& addonPlaces) {
  if (addonPlaces.empty()) return mainPlaces;
  const PlaceLookup lookup(addonPlaces);
  std::vector<bool> placed(addonPlaces.size(), false);
  ORVPlaceList merged;
  merged.reserve(mainPlaces.size() + addonPlaces.size());
  for (const auto& place : mainPlaces) {
    // The main places are dereferenced unchecked, so the list must hold no null; the core query
    // leaves such places out when it reads the rows.
    const auto hotel = lookup.first(*place);
    if (!hotel) {
      merged.push_back(place);
    } else if (!placed[*hotel]) {
      // An add-on place is put in once, at the position of the first main place it equals; further
      // main places equal to it are dropped. With main places A, B, C and add-on places X, Y,
      // where X equals both A and C, the result is X, B, Y.
      placed[*hotel] = true;
      merged.push_back(addonPlaces[*hotel]);
    }
  }
  for (std::size_t i = 0; i < addonPlaces.size(); ++i) {
    if (!placed[i]) merged.push_back(addonPlaces[i]);
  }
  return merged;
}

// Rows of user data turned into places, in the order of their first row,
// with the ratings found for each.
struct PlaceRatings {
  std::shared_ptr<ORVMapObject> place;
  // Gathered while the rows are read and put on the place afterwards by addRatings().
  ORVRatingList ratings;
};

void addRatings(ORVMapObject& place, const ORVRatingList& ratings) {
  // Leaves the place untouched, so that one without ratings keeps "nothing" and does not get an
  // empty list.
  if (ratings.empty()) return;
  // recommendations() can itself load from the Hub database while the place's flag is set, so this
  // function is called after the work in the Hub queue has returned. Ratings already held stay in
  // front of the new ones.
  ORVRatingList all = place.recommendations().value_or(ORVRatingList{});
  all.insert(all.end(), ratings.begin(), ratings.end());
  place.setRecommendations(std::move(all));
}

// The users come out in ascending order of their user id, the order of the map. Null records are
// copied too, so both callers erase them first.
ORVHubUserList valuesOf(const std::map<std::int64_t, std::shared_ptr<ORVHubUserRecord>>& users) {
  ORVHubUserList out;
  for (const auto& [id, user] : users) out.push_back(user);
  return out;
}

// The station parts of user-data statements: in a guide edition whose
// active map has stations, its metro_station (attached to the Hub database).
std::pair<std::string, std::string> hubStationParts() {
  // Gives either both parts or two empty texts, so that callers can paste them in without a test
  // of their own. The columns end in a comma and therefore must stand before another column in the
  // select list.
  if (!ORVAppType::isGuideApp()) return {};
  const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
  if (!active || !active->hasStation()) return {};
  return {kStationColumns, kHubStationJoin};
}

}  // namespace

// What one pass over user-data rows collects: the places in the order of their first row, and the
// authors by user id, so that several ratings by one user share a single record.
struct ORVMapObjectFactory::UserRows {
  std::vector<PlaceRatings> places;
  std::map<std::int64_t, std::shared_ptr<ORVHubUserRecord>> users;
};

ORVMapObjectFactory::ORVMapObjectFactory() = default;
ORVMapObjectFactory::~ORVMapObjectFactory() = default;

std::shared_ptr<ORVMapObjectFactory> ORVMapObjectFactory::sharedInstance() {
  // Made on the first call; the language guarantees that this happens once even when several
  // threads arrive together. All users of the instance therefore also share the box size of the
  // nearby search.
  static const std::shared_ptr<ORVMapObjectFactory> instance(new ORVMapObjectFactory());
  return instance;
}

// --- Templates ------------------------------------------------------------------------

std::string ORVMapObjectFactory::sqlMMObjectQueryTemplate() {
  return kPlainTemplate;
}

std::string ORVMapObjectFactory::sqlMMObjectQueryTemplateWiki() {
  return kWikiTemplate;
}

std::string ORVMapObjectFactory::sqlMMObjectQueryDistancesqlblockLangHasStationSupport(
    const std::string& condition, const std::string& distancesqlblock, const std::string& lang,
    bool hasStationSupport) {
  // The distance column stands before the condition in the finished text, so its values must be
  // bound before those of the condition. The condition comes last, which lets callers end it with
  // ORDER BY and LIMIT.
  return fill(kPlainTemplate,
              {kLocalizedNames, hasStationSupport ? kStationColumns : "", distancesqlblock,
               kMainTable, lang, lang, hasStationSupport ? kStationJoin : "", condition});
}

std::string ORVMapObjectFactory::sqlMMObjectQueryWikiDistancesqlblockLangHasStationSupport(
    const std::string& condition, const std::string& distancesqlblock, const std::string& lang,
    bool) {
  // The unnamed flag has no effect: both station marks are filled with nothing, since this
  // statement has no station join.
  return fill(kWikiTemplate,
              {kLocalizedNames, "", distancesqlblock, kWikiTable, lang, lang, "", condition});
}

// --- The core query ----------------------------------------------------------------------

ORVMapObjectSearchInterface::Result ORVMapObjectFactory::
    getEntriesWithPartialSQLMapLocationLazyLoadRecommendationOnlyAddOnMapWikiOnlyWithoutBoundaries(
        const Condition& condition, const std::shared_ptr<ORVMap>& map,
        const std::optional<device::Location>& location, bool lazyLoadRecommendation,
        bool onlyAddOnMap, bool wikiOnly, bool) {
  // Gives an empty result object and not null, so that callers such as
  // mapObjectWithOrvaneIdInMap() can read the result without a test.
  if (!map) return std::make_shared<ORVMapObjectFactoryReturnObject>();
  const std::string lang = contentLanguage();
  std::string distance;
  base::SqlArgs args;
  if (location) {
    const double latitude = location->coordinate.latitude;
    const double longitude = location->coordinate.longitude;
    distance = kDistanceColumn;
    // The distance column squares by multiplying, so each coordinate is bound twice. A place 0.003
    // degrees north and 0.004 east gets 0.000009 + 0.000016 = 0.000025, which is good for ordering
    // but is not a length.
    args = {latitude, latitude, longitude, longitude};
  }
  // Copied before the condition's values are added, because the ratings statement repeats the
  // distance column but not the condition.
  const base::SqlArgs distanceArgs = args;
  append(args, condition.args);

  // Read before the connection's lock: these take the class-wide or the
  // catalogue lock.
  const bool station = !wikiOnly && map->hasStation();
  const bool addon = map->hasAddon();
  const bool loadLocalized = map->nonLatinMapForCurrentUserLang();
  const auto db = map->mapDB();

  ORVPlaceList mainPlaces;
  // A map without an open database gives no places from either table, but the call still ends in a
  // result object. With onlyAddOnMap set, the main table is skipped and the list stays empty for
  // the merge.
  if (db && !onlyAddOnMap) {
    const std::string sql = wikiOnly ? sqlMMObjectQueryWikiDistancesqlblockLangHasStationSupport(
                                           condition.sql, distance, lang, false)
                                     : sqlMMObjectQueryDistancesqlblockLangHasStationSupport(
                                           condition.sql, distance, lang, station);
    // Held until the last row is read and released at the end of this block, before the add-on
    // query takes the same mutex.
    base::LockGuard lock(db->mutex());
    auto rows = db->query(sql, args);
    // Rows of one statement carry only their map-database id, so equal places
    // are places of one id.
    std::unordered_set<std::int64_t> ids;
    while (rows.next()) {
      auto place = ORVPublicMapObject::fromResultSet(rows, *map, loadLocalized);
      if (!place) continue;
      // The first row of an id wins. An id can come in several rows, for instance when the station
      // join matches more than once. Rows without an id cannot be compared this way and all stay.
      if (place->orvaneId() && !ids.insert(*place->orvaneId()).second) continue;
      mainPlaces.push_back(std::move(place));
    }
  }

  ORVPlaceList addonPlaces;
  if (db && addon) {
    // The plain template is used here even when wikiOnly is set. It joins wikipedia under the same
    // name w, so a condition on the article still works, and the bound values are the same as for
    // the main table.
    const std::string sql = fill(kPlainTemplate, {kLocalizedNames, "", distance, kAddonTable, lang,
                                                  lang, "", condition.sql});
    base::LockGuard lock(db->mutex());
    auto rows = db->query(sql, args);
    while (rows.next()) {
      auto hotel = ORVAddonPublicMapObject::fromResultSet(rows, *map, loadLocalized);
      if (!hotel) continue;
      // Compared with isEqual() and not by one id, because add-on places can also be equal through
      // their overlap id. Each new place is checked against those already kept, so the cost grows
      // with the square of their number.
      const bool known = std::any_of(addonPlaces.begin(), addonPlaces.end(),
                                     [&](const auto& other) { return other->isEqual(*hotel); });
      if (!known) addonPlaces.push_back(std::move(hotel));
    }
    // The error is only logged; the places read before it stay in the result.
    if (!rows.valid() || rows.failed()) {
      base::logError(kMapObjectFactoryLog) << "SQL DB Error " << db->lastErrorMessage();
    }
  }

  // Merged before the Hub data is attached, so that ratings and attributes go to the add-on places
  // that took over and not to the main places they replaced.
  ORVPlaceList places = mergedWithAddonPlaces(mainPlaces, addonPlaces);
  // Stays without a value when no ratings were read, which a caller can tell apart from an empty
  // list of authors.
  std::optional<ORVHubUserList> authors;
  if (!lazyLoadRecommendation && ORVPlaceServices::syncPolicy()->hubEnabled()) {
    authors = attachRatings(places, distance, distanceArgs);
  }
  fillMapAttributes(places);
  if (!lazyLoadRecommendation) {
    // Set after the ratings are attached, because addRatings() calls recommendations(), which acts
    // on this flag. From then on it matters only for places that hold no ratings: their first read
    // asks the rating cache and then the Hub database.
    for (const auto& place : places) place->setDidNotLoadRecommendations(true);
  }
  return std::make_shared<ORVMapObjectFactoryReturnObject>(std::move(places), std::move(authors));
}

ORVMapObjectSearchInterface::Result
ORVMapObjectFactory::getEntriesWithPartialSQLMapLocationLazyLoadRecommendation(
    const Condition& condition, const std::shared_ptr<ORVMap>& map,
    const std::optional<device::Location>& location, bool lazyLoadRecommendation) {
  return getEntriesWithPartialSQLMapLocationLazyLoadRecommendationOnlyAddOnMapWikiOnlyWithoutBoundaries(
      condition, map, location, lazyLoadRecommendation, false, false, false);
}

ORVHubUserList ORVMapObjectFactory::attachRatings(const ORVPlaceList& places,
                                                  const std::string& distance,
                                                  const base::SqlArgs& distanceArgs) {
  const auto facade = ORVPlaceServices::hubFacade();
  const auto ratingService = ORVPlaceServices::ratingService();
  // The distance text can be reused because mapobject is named o here too and has latitude and
  // longitude columns. Without a location both the text and its values are empty.
  const std::string sql =
      "select o.orvane_id, o.MapOBJ_TYPE, o.overlap_id, o.Local_MapObj_ID, o.Hub_MapObj_ID, r.*, "
      "u.*, ma.* " +
      distance +
      " from mapobject o INNER JOIN recommendation r ON r.mapobj_id = o.Local_MapObj_ID LEFT "
      "JOIN user u ON r.author_id =u.user_id and u.temporary=0 LEFT JOIN mapObjAttribute ma ON "
      "o.Local_MapObj_ID= ma.attr_map_obj_id where r.persistState!=? " +
      facade->sqlStringForRatings() + " ";
  // The values follow the placeholders through the text: first the distance in the select list,
  // then the deleted state, then the visibility condition.
  base::SqlArgs args = distanceArgs;
  args.emplace_back(kDeletedState);
  append(args, visibilityArgs(activeUserId()));

  const PlaceLookup lookup(places);
  // Parallel to the places: entry i collects the ratings for place i, and they are handed over
  // once the Hub work is done.
  std::vector<ORVRatingList> found(places.size());
  std::map<std::int64_t, std::shared_ptr<ORVHubUserRecord>> users;
  // Every visible rating of the Hub database is read, and matched to the
  // places by equality.
  inHubDatabase([&](base::Database& db) {
    auto rows = db.query(sql, args);
    while (rows.next()) {
      const auto index = lookup.first(*probeForRow(rows));
      if (!index) continue;
      std::shared_ptr<ORVHubUserRecord> author;
      // A temporary author joins no user row: the rating keeps no author.
      if (const auto userId = rows.getInt64("user_id")) {
        // The lookup creates a null entry for a new user id, and the next line fills it. If no
        // record can be made the entry stays null, the following row of that user tries again, and
        // what is still null at the end is erased below.
        auto& known = users[*userId];
        if (!known) known = facade->userWithResultSet(rows);
        author = known;
      }
      if (auto rating = ratingService->recommendationWithResultSetAuthor(rows, author)) {
        found[*index].push_back(std::move(rating));
      }
    }
  });
  // Outside the Hub queue, since addRatings() may cause a read of the Hub database.
  for (std::size_t i = 0; i < places.size(); ++i) addRatings(*places[i], found[i]);
  std::erase_if(users, [](const auto& entry) { return !entry.second; });
  return valuesOf(users);
}

void ORVMapObjectFactory::fillMapAttributes(const ORVPlaceList& places) {
  const auto records = ORVPlaceServices::userContentRecords();
  const PlaceLookup lookup(places);
  // Pairs of place index and record, kept until the query is done, so that no place is changed
  // while the rows are read.
  std::vector<std::pair<std::size_t, std::shared_ptr<ORVPlaceAttributesRecord>>> found;
  inHubDatabase([&](base::Database& db) {
    // The statement has no condition, so the whole attribute table is read however few places were
    // passed in. Rows are narrowed down in the loop.
    auto rows = db.query(
        "select o.orvane_id, o.MapOBJ_TYPE, o.overlap_id, o.Local_MapObj_ID, o.Hub_MapObj_ID, ma.* "
        "from mapObjAttribute ma LEFT JOIN mapobject o ON o.Local_MapObj_ID= ma.attr_map_obj_id ");
    while (rows.next()) {
      // A record with only a colour counts too: without it the place would
      // show (and a later note would store) the default colour.
      if (rows.isNull("attr_note") && rows.isNull("attr_color")) continue;
      const auto index = lookup.first(*probeForRow(rows));
      if (!index) continue;
      if (auto record = records->attributesWithResultSet(*places[*index], rows)) {
        found.emplace_back(*index, std::move(record));
      }
    }
  });
  // When two rows match the same place, the record of the later row stays.
  for (auto& [index, record] : found) places[index]->setMapObjectAttributes(std::move(record));
  // Follows the loop above because it passes by a place that has a record already. The other
  // places get an empty record on first access and need no database read for it.
  for (const auto& place : places) place->initEmptyMapObjectAttribute();
}

ORVMapObjectSearchInterface::Result
ORVMapObjectFactory::mergeMapEntriesBothDirectionsWithAddonEntries(
    const ORVMapObjectFactoryReturnObject& first, const ORVMapObjectFactoryReturnObject& second) {
  // Works on copies of the two lists, so the results passed in keep their places.
  ORVPlaceList a = first.mapObjects();
  ORVPlaceList b = second.mapObjects();
  // Takes out of one list the places that add-on places of the other list stand in for. If the
  // first list has an add-on place that replaces id 77, the place with map-database id 77 leaves
  // the second list. At most one place goes for each add-on place.
  const auto removeReplaced = [](const ORVPlaceList& by, ORVPlaceList& from) {
    for (const auto& place : by) {
      const auto* hotel = dynamic_cast<const ORVAddonPublicMapObject*>(place.get());
      if (!hotel || !hotel->replacesID()) continue;
      const auto it = std::find_if(from.begin(), from.end(), [&](const auto& other) {
        return other->orvaneId() == hotel->replacesID();
      });
      if (it != from.end()) from.erase(it);
    }
  };
  removeReplaced(a, b);
  // Works on the second list as the first pass left it: an add-on place just removed from there no
  // longer removes anything from the first list.
  removeReplaced(b, a);
  // The places of the second result come first, followed by those of the first. Nothing else is
  // compared, so a place found in both lists stays in both.
  ORVPlaceList merged = std::move(b);
  merged.insert(merged.end(), a.begin(), a.end());

  // Keeps no value when neither result has authors, as in the core query.
  std::optional<ORVHubUserList> authors;
  for (const auto* result : {&first, &second}) {
    if (!result->authors()) continue;
    if (!authors) authors.emplace();
    for (const auto& author : *result->authors()) {
      // Compares pointers, so an author is left out only when it is the very same record, not
      // another record of the same user.
      if (std::find(authors->begin(), authors->end(), author) == authors->end()) {
        authors->push_back(author);
      }
    }
  }
  return std::make_shared<ORVMapObjectFactoryReturnObject>(std::move(merged), std::move(authors));
}

// --- User data ---------------------------------------------------------------------------

void ORVMapObjectFactory::createMapObjectUserAndRecommendationFromResultSet(base::ResultSet& rows,
                                                                            UserRows& out) {
  const auto facade = ORVPlaceServices::hubFacade();
  const auto ratingService = ORVPlaceServices::ratingService();
  // Maps a local id to its position in the output. An entry without a position marks an id whose
  // row gave no place, so that its further rows are skipped without another attempt or another log
  // line.
  std::map<std::int64_t, std::optional<std::size_t>> byLocalId;
  std::vector<std::size_t> withoutLocalId;
  while (rows.next()) {
    const auto localId = rows.getInt64("Local_MapObj_ID");
    std::optional<std::size_t> index;
    // A row without a local id cannot be grouped; it takes the path of an unknown id and makes a
    // place of its own.
    const auto known = localId ? byLocalId.find(*localId) : byLocalId.end();
    if (known != byLocalId.end()) {
      index = known->second;
    } else {
      if (auto place = facade->getMapObjectByResultSet(rows)) {
        // The position the place will have, so it must be read before the push.
        index = out.places.size();
        out.places.push_back({std::move(place), {}});
      } else {
        base::logWarning(kMapObjectFactoryLog)
            << "a Hub place row gives no place (local id "
            << (localId ? std::to_string(*localId) : "none") << "); it is left out";
      }
      if (localId) byLocalId.emplace(*localId, index);
    }
    if (!index) continue;
    // The list and note statements select the rating's persistState under this name and join the
    // ratings with LEFT JOIN. A row can therefore carry a deleted rating or none. Its place is
    // still kept; only the rating is passed over.
    const auto state = rows.getInt64("pBookmarkState");
    const bool ratingRow = (!state || *state != kDeletedState) &&
                           (!rows.isNull("rating") || !rows.isNull("recommendationID"));
    if (!ratingRow) continue;
    std::shared_ptr<ORVHubUserRecord> author;
    if (const auto userId = rows.getInt64("user_id")) {
      auto& user = out.users[*userId];
      if (!user) user = facade->userWithResultSet(rows);
      author = user;
    }
    if (auto rating = ratingService->recommendationWithResultSetAuthor(rows, author)) {
      out.places[*index].ratings.push_back(std::move(rating));
    }
  }
}

// Runs a user-data statement in the Hub queue and completes the places after it. The statement
// must give the columns of mapobject, recommendation and user, because one row is read as a place,
// a rating and an author together.
ORVMapObjectSearchInterface::Result ORVMapObjectFactory::userPlaces(const std::string& sql,
                                                                    const base::SqlArgs& args,
                                                                    bool analyze) {
  UserRows found;
  inHubDatabase([&](base::Database& db) {
    if (analyze) {
      // Renews the table statistics by which the database plans its joins. It is done before the
      // query, as part of the same work, and only when the caller asks for it.
      for (const char* table : {"mapobject", "recommendation", "user", "mapObjAttribute"}) {
        db.execute(std::string("ANALYZE ") + table + ";");
      }
    }
    auto rows = db.query(sql, args);
    createMapObjectUserAndRecommendationFromResultSet(rows, found);
  });
  ORVPlaceList places;
  for (auto& entry : found.places) {
    addRatings(*entry.place, entry.ratings);
    places.push_back(std::move(entry.place));
  }
  // Enters the Hub queue itself, so it is called after the block above has returned. The loop has
  // moved the places out of the collected rows, so the new list now holds them.
  fillMapAttributes(places);
  std::erase_if(found.users, [](const auto& entry) { return !entry.second; });
  // Authors are given here in every case, as an empty list when no row had one.
  return std::make_shared<ORVMapObjectFactoryReturnObject>(std::move(places),
                                                           valuesOf(found.users));
}

// The extra condition continues an existing WHERE, so it must be empty or begin with AND, as
// kRectangle does. Its values are bound behind the deleted state, which belongs to the inner
// select.
ORVPlaceList ORVMapObjectFactory::pinnedMapObjectsUsers(const std::string& extraCondition,
                                                        const base::SqlArgs& extraArgs) {
  const auto facade = ORVPlaceServices::hubFacade();
  base::SqlArgs args{kDeletedState};
  append(args, extraArgs);
  std::optional<ORVPlaceList> places;
  inHubDatabase([&](base::Database& db) {
    auto rows = db.query(
        "select * from mapobject o where o. Local_MapObj_ID in (select anno_mapobj_id from "
        "annotation where pinned =1 and persistState!=?) " +
            extraCondition + " ",
        args);
    places = facade->getMapObjectsFromCacheByResultSet(rows);
  });
  ORVPlaceList out;
  for (auto& place : places.value_or(ORVPlaceList{})) {
    if (!place) continue;
    // No ratings are read here; with the flag set, a place loads them when they are first asked
    // for.
    place->setDidNotLoadRecommendations(true);
    out.push_back(std::move(place));
  }
  return out;
}

std::optional<ORVPlaceList> ORVMapObjectFactory::pinnedMapObjects() {
  return pinnedMapObjectsUsers("", {});
}

ORVMapObjectSearchInterface::Result
ORVMapObjectFactory::pinnedMapObjectsWithResultObjectObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds&) {
  // A map limits the pins to its rectangle, and no map means pins everywhere. The type ids are not
  // used.
  auto places =
      map ? pinnedMapObjectsUsers(kRectangle, rectangleArgs(*map)) : pinnedMapObjectsUsers("", {});
  return std::make_shared<ORVMapObjectFactoryReturnObject>(std::move(places), std::nullopt);
}

ORVMapObjectSearchInterface::Result
ORVMapObjectFactory::pinnedAndBookmarkMapObjectsWithResultObjectObjectTypeIDs(
    const std::shared_ptr<ORVMap>&, const TypeIds&) {
  return nullptr;
}

ORVMapObjectSearchInterface::Result
ORVMapObjectFactory::mapObjectsWithRecommendationsInMapObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds&) {
  // Asked for before the Hub queue is entered, as it looks up the active map and its stations.
  const auto [stationColumns, stationJoin] = hubStationParts();
  std::string sql =
      "select o.*, r.*, " + stationColumns +
      " u.* from mapobject o INNER JOIN recommendation r ON r.mapobj_id = o.Local_MapObj_ID "
      "INNER JOIN user u ON r.author_id =u.user_id LEFT JOIN mapObjAttribute ma ON "
      "o.Local_MapObj_ID= ma.attr_map_obj_id  " +
      stationJoin;
  base::SqlArgs args;
  // The rectangle is written out instead of using kRectangle because it opens the WHERE here, and
  // that text begins with AND.
  if (map) {
    sql +=
        " WHERE o.latitude BETWEEN ? AND ? AND o.longitude BETWEEN ? AND ? AND u.temporary=0 and "
        "r.persistState!=? ";
    args = rectangleArgs(*map);
  } else {
    sql += " WHERE u.temporary=0 and r.persistState!=? ";
  }
  // Comes behind the rectangle's four values, when there are any, and before those of the
  // visibility condition, just as the placeholders stand in the text.
  args.emplace_back(kDeletedState);
  sql += ORVPlaceServices::hubFacade()->sqlStringForRatings();
  append(args, visibilityArgs(activeUserId()));
  return userPlaces(sql, args, true);
}

ORVMapObjectSearchInterface::Result
ORVMapObjectFactory::mapObjectsWithRecommendationsForUserLocation(
    const ORVHubUserRecord& user, const std::optional<std::string>& city) {
  const auto [stationColumns, stationJoin] = hubStationParts();
  std::string sql =
      "select o.*, r.*, " + stationColumns +
      " u.* from mapobject o INNER JOIN recommendation r ON r.mapobj_id = o.Local_MapObj_ID "
      "INNER JOIN user u ON r.author_id =u.user_id LEFT JOIN mapObjAttribute ma ON "
      "o.Local_MapObj_ID= ma.attr_map_obj_id  " +
      stationJoin + "  where ";
  base::SqlArgs args;
  // A Hub id is preferred; the local user id serves for a user who has none yet. One placeholder
  // is written and one value added in either case.
  if (const auto hubId = user.hubID()) {
    sql += "u.user_hub_id=? ";
    args.emplace_back(*hubId);
  } else {
    sql += "u.user_id=? ";
    args.emplace_back(user.id());
  }
  // Matches the whole text exactly. The keys of citiesAndRatingCount() come from the same column
  // and can be passed in here.
  if (city) {
    sql += " and o.locationDescriptionGlobal=? ";
    args.emplace_back(*city);
  }
  sql += " and r.persistState!=? ";
  args.emplace_back(kDeletedState);
  return userPlaces(sql, args, false);
}

ORVMapObjectSearchInterface::Result ORVMapObjectFactory::bookmarkedMapObjectsInMapListObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const ORVPersonalList& list, const TypeIds&) {
  const auto [stationColumns, stationJoin] = hubStationParts();
  // The LEFT JOINs keep a listed place that has no rating, author or note. A place with three
  // ratings comes in three rows, which are folded into one place by its local id.
  std::string sql =
      "select o.*, r.*, u.*, ma.*, " + stationColumns +
      " r.persistState as pBookmarkState FROM list_mapobj l left join mapobject o ON "
      "l.list_mapobj_id = o.Local_MapObj_ID LEFT JOIN recommendation r ON o.Local_MapObj_ID = "
      "r.mapobj_id  LEFT JOIN user u ON u.user_id = r.author_id LEFT JOIN mapObjAttribute ma ON "
      "o.Local_MapObj_ID= ma.attr_map_obj_id  " +
      stationJoin + " where  l.list_id = ? and  l.persistState != ?  ";
  // The deleted state is compared with the list entry's own state, so a place taken off the list
  // is not shown even while its other data lives on.
  base::SqlArgs args{list.id(), kDeletedState};
  if (map) {
    sql += kRectangle;
    append(args, rectangleArgs(*map));
  }
  return userPlaces(sql, args, false);
}

ORVMapObjectSearchInterface::Result ORVMapObjectFactory::notesMapObjectsInMapObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds&) {
  const auto [stationColumns, stationJoin] = hubStationParts();
  // A place without a rating has no user row, and its temporary column is then null; the test for
  // null keeps it. A missing note is dropped by the length test as well as an empty one, because
  // the length of null is null and not greater than 0.
  std::string sql =
      "select o.*, r.*, u.*, ma.*, " + stationColumns +
      " r.persistState as pBookmarkState FROM mapobject o LEFT JOIN recommendation r ON "
      "o.Local_MapObj_ID = r.mapobj_id LEFT JOIN user u ON u.user_id = r.author_id LEFT JOIN "
      "mapObjAttribute ma ON o.Local_MapObj_ID= ma.attr_map_obj_id  " +
      stationJoin +
      " where  (u.temporary=0 or u.temporary is null) and length(ma.attr_note)>0 and "
      "ma.persistState!=? and o.persistState!=? ";
  // One value for the attribute record's state and one for the place's own state: a deletion of
  // either hides the note.
  base::SqlArgs args{kDeletedState, kDeletedState};
  if (map) {
    sql += kRectangle;
    append(args, rectangleArgs(*map));
  }
  return userPlaces(sql, args, false);
}

std::map<std::string, std::int64_t> ORVMapObjectFactory::citiesAndRatingCount(
    const ORVHubUserRecord& user) {
  // The local user id is used when there is one and the Hub id otherwise. The same test picks the
  // placeholder's column and the bound value, so the two must be changed together.
  const auto id = user.id();
  const std::string sql =
      std::string(
          "select o.locationDescriptionGlobal, count(*) as c, r.mapobj_id from recommendation r  "
          "INNER JOIN MapObject o ON o.local_mapobj_id=r.mapobj_id  INNER JOIN user u ON "
          "u.user_id=r.author_id and ") +
      (id ? "u.user_id=? " : "u.user_hub_id=? ") +
      " where r.persistState!=? and o.locationDescriptionGlobal is not null  group by "
      "o.locationDescriptionGlobal  order by count(*) desc ";
  const base::SqlArgs args{id ? base::SqlValue(*id) : base::SqlValue(user.hubID()), kDeletedState};
  // Sorted by city name, whatever order the rows arrive in; a caller that wants the cities by
  // count has to sort them.
  std::map<std::string, std::int64_t> counts;
  inHubDatabase([&](base::Database& db) {
    auto rows = db.query(sql, args);
    while (rows.next()) {
      if (auto city = rows.getText("locationDescriptionGlobal")) {
        counts[*city] = rows.int64Value("c");
      }
    }
  });
  return counts;
}

// --- Places of the map database -----------------------------------------------------------

ORVMapObjectSearchInterface::Result
ORVMapObjectFactory::mapObjectsWithNameInMapLocationSortCriteria(
    const std::string& text, const std::shared_ptr<ORVMap>& map,
    const std::optional<device::Location>&, std::int64_t) {
  // Null here, unlike the empty result object the core query gives for a missing map. The location
  // and the sort criteria are not used.
  if (!map) return nullptr;
  const bool nonLatin = map->nonLatinMapForCurrentUserLang();
  const std::string lang = contentLanguage();
  // The text is compared as it comes with columns holding normalized names. It is not put through
  // normalizeSearchText() here.
  const std::string pattern = containing(text);

  // Exact matches have a query of their own without a limit, so that a large number of partial
  // matches cannot push them out of the limited one below.
  const Condition exact =
      nonLatin ? Condition{"(o.SEARCHTEXTNORM = ? or o.SEARCHTEXTNORM_EN = ?) ;", {text, text}}
               : Condition{"o.SEARCHTEXTNORM = ?;", {text}};
  const std::string limit = " LIMIT " + std::to_string(kNamePatternLimit) + ";";
  // The inequality keeps a column's exact matches out of the partial ones: for "dom", a name
  // stored as "dom" fails it while "domplatz" passes. On a non-Latin map the second column is the
  // English one, otherwise that of the content language.
  const Condition patterned =
      nonLatin ? Condition{"((o.SEARCHTEXTNORM like ? ESCAPE '\\' AND o.SEARCHTEXTNORM != ?) or "
                           "(o.SEARCHTEXTNORM_EN like ? ESCAPE '\\' AND o.SEARCHTEXTNORM_EN != ?)) " +
                               limit,
                           {pattern, text, pattern, text}}
               : Condition{"((o.SEARCHTEXTNORM like ? ESCAPE '\\' AND o.SEARCHTEXTNORM != ?)or "
                           "(o.SEARCHTEXTNORM_" +
                               lang + " like ? ESCAPE '\\' AND o.SEARCHTEXTNORM_" + lang +
                               " != ?) ) " + limit,
                           {pattern, text, pattern, text}};
  const auto exactResult =
      getEntriesWithPartialSQLMapLocationLazyLoadRecommendation(exact, map, std::nullopt, false);
  const auto patternResult = getEntriesWithPartialSQLMapLocationLazyLoadRecommendation(
      patterned, map, std::nullopt, false);
  return mergeMapEntriesBothDirectionsWithAddonEntries(*exactResult, *patternResult);
}

std::string ORVMapObjectFactory::normalizeSearchText(const std::string& text) {
  return ORVSearchThread::normalizeSearchText(text);
}

std::shared_ptr<ORVPublicMapObject> ORVMapObjectFactory::mapObjectWithOrvaneIdInMap(
    std::int64_t orvaneId, const std::shared_ptr<ORVMap>& map) {
  const auto result = getEntriesWithPartialSQLMapLocationLazyLoadRecommendation(
      {" o.mm_object_id = ? ", {orvaneId}}, map, std::nullopt, false);
  // Anything but a single place counts as not found, which also covers a missing map. A main place
  // and the add-on place equal to it have been merged by now and count as one. The cast gives null
  // when the place is of another kind.
  if (result->mapObjects().size() != 1) return nullptr;
  return std::dynamic_pointer_cast<ORVPublicMapObject>(result->mapObjects().front());
}

ORVMapObjectSearchInterface::Result ORVMapObjectFactory::mapObjectInAddOnDBWithOrvaneIdsInMap(
    const std::vector<std::int64_t>& ids, const std::shared_ptr<ORVMap>& map) {
  // Skips the main table, so an id found only there gives nothing.
  return getEntriesWithPartialSQLMapLocationLazyLoadRecommendationOnlyAddOnMapWikiOnlyWithoutBoundaries(
      {" o.mm_object_id  in (" + joined(ids, ",") + ") ", {}}, map, std::nullopt, false, true,
      false, false);
}

ORVMapObjectSearchInterface::Result ORVMapObjectFactory::mapObjectsWithWikiPlusInMapObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds&) {
  // The score of a place without an article is null and fails the comparison, so the plain
  // template's LEFT JOIN lets no such place through.
  return getEntriesWithPartialSQLMapLocationLazyLoadRecommendation(
      {" w.score >= ? ", {kArticleScore}}, map, std::nullopt, false);
}

ORVMapObjectSearchInterface::Result ORVMapObjectFactory::mapObjectsWithObjTypesInMap(
    const TypeIds& objectTypeIDs, const std::shared_ptr<ORVMap>& map) {
  // Without ids there is nothing to select, so no statement is built from an empty list.
  if (objectTypeIDs.empty()) return nullptr;
  const std::string ids = joined(objectTypeIDs, ", ");
  // An id matches as the type itself or as either of its two categories. The limit holds for each
  // statement, so with an add-on table the merged result can be longer than kTypeLimit.
  return getEntriesWithPartialSQLMapLocationLazyLoadRecommendation(
      {" ( t.obj_type_id in (" + ids + ") or t.cat2_id in (" + ids + ") or t.cat1_id in (" + ids +
           ") ) limit " + std::to_string(kTypeLimit),
       {}},
      map, std::nullopt, false);
}

ORVMapObjectSearchInterface::Result
ORVMapObjectFactory::mapObjectsNearLocationActivePOIListOfMapObjectTypes(
    const device::Location& location, const std::shared_ptr<ORVMap>&, const TypeIds&) {
  const auto pool = ORVMapDatabasePool::sharedInstance();
  // The map is chosen by the coordinate and the one passed in is not used. A point outside the
  // known maps gives null.
  if (!pool->isCoordinateInMaps(location.coordinate)) return nullptr;
  const auto map = pool->mapForCoordinate(location.coordinate);
  const double latitude = location.coordinate.latitude;
  const double longitude = location.coordinate.longitude;
  // DISTANCE exists as a column only when the core query is given a location, so these searches
  // must pass it along. The nearest rows are picked before the limit cuts off.
  const std::string sql = fill(kListedCondition, {contentLanguage()}) +
                          "and o.latitude between ? and ? and o.longitude between ? and ? ORDER "
                          "BY DISTANCE LIMIT " +
                          std::to_string(kNearbyRowLimit) + ";";
  // Half of the side length in degrees: 0.01 around latitude 48.0 covers 47.99 to 48.01. The same
  // number of degrees is used for the longitude.
  const auto box = [&](double halfSize) {
    return Condition{
        sql,
        {latitude - halfSize, latitude + halfSize, longitude - halfSize, longitude + halfSize}};
  };
  const auto adjust = [this](double step) {
    double halfSize = nearbyHalfSize_.load();
    // The factory is shared, so another search may change the size in the meantime. A failed
    // exchange puts the current value into halfSize, and the step is then applied to that one, so
    // no change is lost. The clamp keeps the size between its first and its largest value.
    while (!nearbyHalfSize_.compare_exchange_weak(
        halfSize, std::clamp(halfSize + step, kNearbyFirstHalfSize, kNearbyMaxHalfSize))) {
    }
  };

  auto result = getEntriesWithPartialSQLMapLocationLazyLoadRecommendation(
      box(nearbyHalfSize_.load()), map, location, false);
  // A crowded box makes the next search start smaller. A count equal to kNearbyDenseCount is not
  // yet crowded: the search is then repeated with the fixed sparse box, whose result replaces the
  // first, and the next call starts larger.
  if (result->mapObjects().size() > kNearbyDenseCount) {
    adjust(-kNearbyStep);
  } else {
    result = getEntriesWithPartialSQLMapLocationLazyLoadRecommendation(box(kNearbySparseHalfSize),
                                                                       map, location, false);
    adjust(kNearbyStep);
  }
  // Sorted again because the merge puts add-on places at the end, out of the order of distance
  // that each statement had.
  result->sortMapObjectsUsingLocationAndLimit(location, kNearbyKept);
  return result;
}

ORVMapObjectSearchInterface::Result ORVMapObjectFactory::mapObjectsNearestToLocationInMap(
    const device::Location& location, const std::shared_ptr<ORVMap>& map) {
  const double latitude = location.coordinate.latitude;
  const double longitude = location.coordinate.longitude;
  const double d = kNearestHalfSize;
  // The values follow the four comparisons: upper latitude, left longitude, lower latitude, right
  // longitude. LIMIT 1 holds for each of the two statements, so a main place and an unequal add-on
  // place can both be returned. Ratings are not read.
  return getEntriesWithPartialSQLMapLocationLazyLoadRecommendation(
      {fill(kListedCondition, {contentLanguage()}) +
           "and ? > o.LATITUDE and ? < o.LONGITUDE and ? < o.LATITUDE and ? > o.LONGITUDE  ORDER "
           "BY DISTANCE  LIMIT 1; ",
       {latitude + d, longitude - d, latitude - d, longitude + d}},
      map, location, true);
}

std::shared_ptr<ORVMapObject> ORVMapObjectFactory::mapObjectWithWikiTitleInMap(
    const std::string& title, const std::shared_ptr<ORVMap>& map) {
  const std::string lang = contentLanguage();
  // Places of type kTitleNamedTypeId are found by their own name, those of other types by the
  // title of their article. The type is therefore bound twice, once to exclude it and once to
  // require it.
  const auto result =
      getEntriesWithPartialSQLMapLocationLazyLoadRecommendationOnlyAddOnMapWikiOnlyWithoutBoundaries(
          {" ((w.title_" + lang + " = ? and o.obj_type != ?) or    (o.object_name_" + lang +
               " = ? and o.obj_type = ?)) ",
           {title, kTitleNamedTypeId, title, kTitleNamedTypeId}},
          map, std::nullopt, false, false, true, false);
  if (result->mapObjects().empty()) return nullptr;
  // Takes the last of several matches. Add-on places that replaced no main place stand at the end
  // of the list and so win.
  return result->mapObjects().back();
}

ORVMapObjectSearchInterface::Result ORVMapObjectFactory::cityArticle(
    const std::shared_ptr<ORVMap>& map) {
  // Asks for the article without reading ratings.
  return getEntriesWithPartialSQLMapLocationLazyLoadRecommendationOnlyAddOnMapWikiOnlyWithoutBoundaries(
      {" ( w.score=? ) ", {kCityArticleScore}}, map, std::nullopt, true, false, true, false);
}

std::shared_ptr<ORVPublicMapObject> ORVMapObjectFactory::cityArticleOnlyWithArticle(
    const std::shared_ptr<ORVMap>& map) {
  if (!map) return nullptr;
  // Fetched before the lock on the connection is taken, in the same order as in the core query.
  const std::string lang = contentLanguage();
  const auto db = map->mapDB();
  if (!db) return nullptr;
  base::LockGuard lock(db->mutex());
  auto rows = db->query(
      "select o.MM_OBJECT_ID, o.OBJECT_NAME, o.OBJECT_NAME_EN, o.LATITUDE, o.LONGITUDE, "
      "w.abstract_" +
          lang +
          " as abstract, w.score as wikipedia_page from wikipedia w INNER JOIN mm_object o ON "
          "w.orvane_id=o.mm_object_id where w.score = ?",
      {kCityArticleScore});
  if (!rows.next()) return nullptr;
  // Built by hand with just the names, position, id and score. It does not pass through the core
  // query, so no ratings or attributes are attached.
  auto place = std::make_shared<ORVPublicMapObject>();
  place->setName(rows.getText("OBJECT_NAME"));
  place->setNameEN(rows.getText("OBJECT_NAME_EN"));
  place->setLatLon(ORVCLLatLon{rows.doubleValue("LATITUDE"), rows.doubleValue("LONGITUDE")});
  place->setOrvaneId(rows.getInt64("MM_OBJECT_ID"));
  // The condition admits this score alone, so the constant is used and the column need not be
  // read.
  place->setScore(static_cast<double>(kCityArticleScore));
  return place;
}

std::optional<std::string> ORVMapObjectFactory::cityArticleAbstract(
    const std::shared_ptr<ORVMap>& map) {
  // Nothing is also the answer when the map has no open database, when it has no city article, or
  // when the article has no abstract in the content language.
  if (!map) return std::nullopt;
  const std::string lang = contentLanguage();
  const auto db = map->mapDB();
  if (!db) return std::nullopt;
  base::LockGuard lock(db->mutex());
  auto rows = db->query("select abstract_" + lang + " as abstract from wikipedia where score=?",
                        {kCityArticleScore});
  if (!rows.next()) return std::nullopt;
  return rows.getText("abstract");
}

ORVMapObjectSearchInterface::Result ORVMapObjectFactory::topPlacesObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds&) {
  // Starts from the articles like cityArticle(), but reads the ratings too.
  return getEntriesWithPartialSQLMapLocationLazyLoadRecommendationOnlyAddOnMapWikiOnlyWithoutBoundaries(
      {" ( w.score=? ) ", {kTopPlaceScore}}, map, std::nullopt, false, false, true, false);
}

std::optional<std::vector<std::int64_t>> ORVMapObjectFactory::getObjectTypesForCategory(
    std::int64_t) {
  return std::nullopt;
}

ORVMapObjectSearchInterface::Result
ORVMapObjectFactory::mapObjectsForTopPlacesBasedOnScoreObjectTypeIDsSearchQueryAtPage(
    const std::shared_ptr<ORVMap>&, const TypeIds&, const std::shared_ptr<QXSearchQuery>&,
    std::int64_t) {
  return nullptr;
}
