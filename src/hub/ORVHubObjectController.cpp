/*
 * Prepares and runs requests to the Hub server, and turns rows of the local place cache into place
 * objects. Requests formed by the two create functions go through sendRequest, which reports early
 * failures and real replies alike as an ORVHubResponse. On the cache side, the lookups run one
 * bound statement inside the Hub database queue; getMapObjectByResultSet then picks a class by the
 * row's kind and fills the fields the kinds share. The only state held here is the installed HTTP
 * client, so each lookup reads the database afresh.
 */
#include "hub/ORVHubObjectController.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSQLColumns.h"
#include "places/ORVActiveUser.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVHubPlaceFacade.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVPublicUserMapObject.h"
#include "places/ORVStation.h"
#include "places/ORVUserContentRecords.h"
#include "platform/base/Database.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/Zlib.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ReachabilityMonitor.h"
#include "shell/ORVAppType.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

// The function-local static is constructed on first use, so a client can be installed or fetched
// during start-up whatever the initialisation order of other globals.
base::InstalledService<net::HttpClient>& installedClient() {
  static base::InstalledService<net::HttpClient> value;
  return value;
}

net::HttpRequest withUserAgent(net::HttpRequest request) {
  if (const auto agent = ORVDeviceInformationSingleton::UserAgent()) {
    request.headers.emplace_back("User-Agent", *agent);
  }
  // The query holds the access token and a body the user's notes: neither
  // goes to another address than the Hub's.
  request.followRedirects = false;
  return request;
}

}  // namespace

// The body starts empty and the caller assigns plain JSON text; compressBody leaves the
// compression to the client, so a caller must not compress the body itself.
net::HttpRequest ORVHubObjectController::createPostRequest(const std::string& url) {
  net::HttpRequest request = withUserAgent(net::HttpRequest::post(url, {}, kRequestTimeout));
  request.headers.emplace_back("Content-Type", "application/json");
  request.compressBody = true;
  return request;
}

net::HttpRequest ORVHubObjectController::createGetRequest(const std::string& url) {
  return withUserAgent(net::HttpRequest::get(url, kRequestTimeout));
}

ORVHubResponse ORVHubObjectController::sendRequest(const net::HttpRequest& request,
                                                   const ORVHubReplyReading& reading) {
  // Both early exits return the same kind of transport failure, so callers need no separate path
  // for a request that was never sent.
  if (request.url.empty()) {
    return ORVHubResponse::transportFailure("no usable Hub address");
  }
  // A program told it has no network (--network none) sends nothing at all.
  if (net::ReachabilityMonitor::fixedStatus() == net::NetworkStatus::NotReachable) {
    return ORVHubResponse::transportFailure("no network");
  }
  // The query is all that follows the first '?': a URL ending in "list?id=7&n=2" gives "id=7&n=2",
  // and one without '?' gives an empty string. It goes to fromReply together with the reply.
  const auto mark = request.url.find('?');
  const std::string query = mark == std::string::npos ? "" : request.url.substr(mark + 1);
  // Requests from the create functions already have the flag off and skip this branch. One built
  // elsewhere with the flag on is copied, body included, because the caller's request is const and
  // must stay as it was.
  if (request.followRedirects) {
    net::HttpRequest staying = request;
    staying.followRedirects = false;
    return ORVHubResponse::fromReply(httpClient()->send(staying), reading, query);
  }
  return ORVHubResponse::fromReply(httpClient()->send(request), reading, query);
}

// Callers get a shared pointer, so a client that setHttpClient replaces while a request is running
// lives on until that send has returned.
std::shared_ptr<net::HttpClient> ORVHubObjectController::httpClient() {
  if (auto client = installedClient().get()) return client;
  return net::sharedHttpClient();
}

void ORVHubObjectController::setHttpClient(std::shared_ptr<net::HttpClient> client) {
  installedClient().install(std::move(client));
}

// --- The place cache reader ---------------------------------------------------------------

namespace {

constexpr const char* kHubObjectControllerLog = "hub";
constexpr int kHubObjectControllerDeletedState = 2;

// The details a "meta" object gives; empty when there is none.
struct Meta {
  // Starts as an empty object, not as JSON null, and readMeta replaces it only with another
  // object. The getters can therefore search it without a check, and with no details each one
  // gives its default.
  nlohmann::json values = nlohmann::json::object();
  std::optional<std::string> text;  // the inflated text, kept for the push

  // No conversion takes place: a phone number stored as a JSON number instead of a string gives
  // nothing.
  std::optional<std::string> string(const char* key) const {
    const auto found = values.find(key);
    if (found == values.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  }
  // A missing or non-numeric value gives 0.0, which callers cannot tell from a stored 0.
  double real(const char* key) const {
    const auto found = values.find(key);
    return found != values.end() && found->is_number() ? found->get<double>() : 0.0;
  }
  // A fractional number is cut towards zero, so a price of 89.9 becomes 89. The string "89" is not
  // a number and gives 0.
  std::int64_t integer(const char* key) const {
    const auto found = values.find(key);
    if (found == values.end() || !found->is_number()) return 0;
    if (found->is_number_float()) return static_cast<std::int64_t>(found->get<double>());
    return found->get<std::int64_t>();
  }
  // Stricter than integer(): 12.0 or a missing key gives no id instead of a number, because a 0 or
  // a rounded value could be taken for the id of some place.
  std::optional<std::int64_t> id(const char* key) const {
    const auto found = values.find(key);
    if (found == values.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<std::int64_t>();
  }
};

// Fills either values or text, never both. A NULL, empty or non-inflating blob gives an empty Meta
// without a log entry; only text that inflates but is not a JSON object is logged.
Meta readMeta(const base::ResultSet& row, bool keepMeta) {
  Meta meta;
  const auto blob = row.getBlob(kHUB_SQL_COL_META);
  if (!blob || blob->empty()) return meta;
  // The limit applies to the inflated size, since a small compressed blob can expand to a very
  // large text.
  const auto inflated = base::zlib::inflate(*blob, ORVHubObjectController::kMaxMetaBytes);
  if (!inflated) return meta;
  if (keepMeta) {
    meta.text = *inflated;
    return meta;
  }
  auto values =
      base::parseJson(*inflated, {ORVHubObjectController::kMaxMetaBytes, base::kJsonMaxDepth},
                      "the details of a cached place");
  if (values && values->is_object()) {
    meta.values = std::move(*values);
  } else {
    base::logWarning(kHubObjectControllerLog)
        << "the details of cached place " << row.getInt64(kHUB_SQL_COL_LOCAL_MAPOBJ_ID).value_or(0)
        << " are not a JSON object; read without them";
  }
  return meta;
}

// Name and position come from the row's columns, the rest from the meta. When the meta was kept as
// text, its values are empty, so prices, rating and review figures are 0 and the currency, link
// and overlap id are absent.
ORVAddonPublicMapObject::HotelValues hotelValues(const base::ResultSet& row, const Meta& meta) {
  ORVAddonPublicMapObject::HotelValues values;
  values.name = row.getText(kHUB_SQL_COL_OBJECT_NAME);
  values.nameEn = row.getText(kHUB_SQL_COL_OBJECT_NAME_EN);
  values.latitude = row.doubleValue(kHUB_SQL_COL_LATITUDE);
  values.longitude = row.doubleValue(kHUB_SQL_COL_LONGITUDE);
  values.rating = meta.real("RATING");
  values.priceCurrency = meta.string("CURRENCY");
  values.overlappedID = meta.id("OVERLAP_ID");
  values.priceFrom = meta.integer("PRICE_MIN");
  values.priceTo = meta.integer("PRICE_MAX");
  values.bookingUri = meta.string("URL");
  values.reviewsScore = meta.real("REVIEWS_SCORE");
  values.reviewsNumber = meta.integer("REVIEWS_NUMBER");
  return values;
}

// The edition is checked first, so other editions never ask for the active map. No active map
// counts as no stations.
bool stationsApply() {
  if (!ORVAppType::isGuideApp()) return false;
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  return map && map->hasStation();
}

void setExportDate(ORVPublicMapObject& place, const base::ResultSet& row) {
  place.setOsmExportDate(row.getDouble(kHUB_SQL_COL_OSMEXPORTDATE));
}

std::shared_ptr<ORVMapObject> publicPlace(const base::ResultSet& row,
                                          const std::optional<std::int64_t>& catalogueId,
                                          const std::optional<std::int64_t>& uniqueId,
                                          const std::optional<std::int64_t>& localId) {
  std::shared_ptr<ORVPublicMapObject> place;
  const auto name = row.getText(kHUB_SQL_COL_OBJECT_NAME);
  const auto nameEn = row.getText(kHUB_SQL_COL_OBJECT_NAME_EN);
  const double latitude = row.doubleValue(kHUB_SQL_COL_LATITUDE);
  const double longitude = row.doubleValue(kHUB_SQL_COL_LONGITUDE);
  // The station check asks the active map last: it reads the map database once.
  if ((catalogueId || uniqueId) && !row.isNull("station") && stationsApply()) {
    auto station = std::make_shared<ORVStation>(name, nameEn, latitude, longitude);
    station->setValuesFromResultSet(row);
    place = station;
  } else {
    // Only the position is set here. The names read above serve the station constructor; a plain
    // place gets its names later in getMapObjectByResultSet.
    place = std::make_shared<ORVPublicMapObject>();
    place->setLatLon(ORVCLLatLon{latitude, longitude});
  }
  setExportDate(*place, row);
  place->setLocalMapObjectId(localId);
  place->setWikiAvailabilityEn(row.intValue(kHUB_SQL_COL_WIKI_AVAIL_EN));
  place->setWikiAvailabilityDe(row.intValue(kHUB_SQL_COL_WIKI_AVAIL_DE));
  place->setWikiAvailabilityFr(row.intValue(kHUB_SQL_COL_WIKI_AVAIL_FR));
  place->setWikiAvailabilityEs(row.intValue(kHUB_SQL_COL_WIKI_AVAIL_ES));
  place->setWikiAvailabilityIt(row.intValue(kHUB_SQL_COL_WIKI_AVAIL_IT));
  return place;
}

// Empty both when there is no active user and when that user has no Hub id yet.
std::optional<std::int64_t> activeUserHubId() {
  const auto user = ORVPlaceServices::hubFacade()->activeUser();
  return user ? user->hubID() : std::nullopt;
}

// The annotation of the place from the row's joined annotation columns, when
// the query joined them.
void attachAnnotation(ORVMapObject& place, const std::shared_ptr<ORVMapObject>& shared,
                      const base::ResultSet& row) {
  // Separates "not joined" from "joined without a match". In the first case the place's annotation
  // is left untouched, in the second it becomes an empty one; a NULL test alone could not tell
  // them apart.
  if (row.columnIndex(kHUB_SQL_COL_ANNO_MAPOBJ_ID) < 0) return;
  const auto records = ORVPlaceServices::userContentRecords();
  const auto state = row.getInt64("anno_persistState");
  // The test for a missing state must stand before the comparison that dereferences it. A joined
  // row with state 0 is read, while state 2, a NULL state or a NULL id gives the empty annotation.
  if (row.isNull(kHUB_SQL_COL_ANNO_MAPOBJ_ID) || !state ||
      *state == kHubObjectControllerDeletedState) {
    place.setMapObjectAnnotation(records->emptyAnnotationForMapObject(*shared));
  } else {
    place.setMapObjectAnnotation(records->annotationWithJoinedResultSet(*shared, row));
  }
}

}  // namespace

std::shared_ptr<ORVMapObject> ORVHubObjectController::getMapObjectByResultSet(
    const base::ResultSet& row, bool keepMeta) {
  // Kept optional on purpose: a NULL kind equals none of the numbers below and ends in the null
  // result, whereas a default of 0 would make it a public place.
  const auto kind = row.getInt64(kHUB_SQL_COL_MAPOBJ_TYPE);
  const auto catalogueId = row.getInt64(kHUB_SQL_COL_ORVANE_ID);
  const auto uniqueId = row.getInt64(kHUB_SQL_COL_UNIQUEID);
  const auto localId = row.getInt64(kHUB_SQL_COL_LOCAL_MAPOBJ_ID);
  const auto persistState = static_cast<std::int32_t>(row.int64Value(kHUB_SQL_COL_PERSISTSTATE));

  std::shared_ptr<ORVMapObject> place;
  std::shared_ptr<ORVPrivateUserMapObject> privatePlace;
  Meta meta;
  if (kind == 0) {
    place = publicPlace(row, catalogueId, uniqueId, localId);
  } else if (kind == 1 || kind == 2) {
    meta = readMeta(row, keepMeta);
    std::shared_ptr<ORVAddonPublicMapObject> addon;
    if (kind == 2) {
      // Only a stored 1 means deleted; NULL and other values count as not deleted.
      const bool deleted = row.getInt64(kHUB_SQL_COL_OSMDELETED) == 1;
      auto user = std::make_shared<ORVPublicUserMapObject>(
          hotelValues(row, meta), localId, row.getInt64(kHUB_SQL_COL_PRIVATEAUTHOR), deleted);
      // The place model's initialiser does not keep the flag.
      user->setOsmDeleted(deleted);
      user->setCurrentState(persistState);
      addon = user;
    } else {
      addon = std::make_shared<ORVAddonPublicMapObject>(hotelValues(row, meta));
      // A non-NULL column takes precedence over the OVERLAP_ID from the meta: with 12 in the
      // column and 9 in the meta, 12 is set. With a NULL column nothing is set here, and the
      // meta's id handed to the constructor stands.
      if (const auto overlap = row.getInt64(kHUB_SQL_COL_OVERLAP_ID)) {
        addon->setOverlappedID(overlap);
      }
    }
    setExportDate(*addon, row);
    addon->setLocalMapObjectId(localId);
    addon->setMeta(meta.text);
    place = addon;
  } else if (kind == 3 || kind == 5) {
    const auto author = row.getInt64(kHUB_SQL_COL_PRIVATEAUTHOR);
    const auto name = row.getText(kHUB_SQL_COL_OBJECT_NAME);
    const double latitude = row.doubleValue(kHUB_SQL_COL_LATITUDE);
    const double longitude = row.doubleValue(kHUB_SQL_COL_LONGITUDE);
    // The first test on author matters: two empty optionals compare equal, so without it a kind 5
    // row without an author would count as the user's own whenever no Hub id is known. With an
    // author but no known Hub id, the row becomes a rating place.
    if (kind == 3 || (author && author == activeUserHubId())) {
      privatePlace = std::make_shared<ORVPrivateUserMapObject>(name, latitude, longitude, localId,
                                                               author, *kind);
    } else {
      privatePlace = std::make_shared<ORVPrivateUserRatingMapObject>(name, latitude, longitude,
                                                                     localId, author, *kind);
    }
    privatePlace->setObjType(*kind);
    // While it is filled the place neither stores nor pushes itself.
    privatePlace->setPersisted(true);
    privatePlace->setCurrentState(persistState);
    place = privatePlace;
  } else {
    return nullptr;
  }

  // privatePlace is set only for kinds 3 and 5 and so serves as the marker for them here and at
  // the end of the function.
  place->setOrvaneId(privatePlace ? std::nullopt : catalogueId);
  place->setUniqueId(privatePlace ? std::nullopt : uniqueId);
  if (const auto hubId = row.getInt64(kHUB_SQL_COL_HUB_MAPOBJ_ID)) place->setHubMapObjectId(hubId);
  place->setLocationDescription(row.getText(kHUB_SQL_COL_LOCATIONDESCRIPTION));
  place->setLocationDescriptionEN(row.getText(kHUB_SQL_COL_LOCATIONDESCRIPTION_EN));
  place->setLocationDescriptionDE(row.getText(kHUB_SQL_COL_LOCATIONDESCRIPTION_DE));
  place->setLocationDescriptionFR(row.getText(kHUB_SQL_COL_LOCATIONDESCRIPTION_FR));
  place->setLocationDescriptionES(row.getText(kHUB_SQL_COL_LOCATIONDESCRIPTION_ES));
  place->setLocationDescriptionIT(row.getText(kHUB_SQL_COL_LOCATIONDESCRIPTION_IT));
  place->setLocationDescriptionGlobal(row.getText(kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL));
  place->setLocationDescriptionGlobal_EN(row.getText(kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_EN));
  place->setLocationDescriptionGlobal_DE(row.getText(kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_DE));
  place->setLocationDescriptionGlobal_FR(row.getText(kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_FR));
  place->setLocationDescriptionGlobal_ES(row.getText(kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_ES));
  place->setLocationDescriptionGlobal_IT(row.getText(kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_IT));
  place->setScore(row.doubleValue(kHUB_SQL_COL_WIKI_SCORE));
  // The columns are applied for every kind, including those whose constructor was already given a
  // name, so a name set here replaces the constructor's.
  place->setName(row.getText(kHUB_SQL_COL_OBJECT_NAME));
  place->setNameEN(row.getText(kHUB_SQL_COL_OBJECT_NAME_EN));
  place->setNameDE(row.getText(kHUB_SQL_COL_OBJECT_NAME_DE));
  place->setNameFR(row.getText(kHUB_SQL_COL_OBJECT_NAME_FR));
  place->setNameES(row.getText(kHUB_SQL_COL_OBJECT_NAME_ES));
  place->setNameIT(row.getText(kHUB_SQL_COL_OBJECT_NAME_IT));
  place->setMapObjectTypeId(row.int64Value(kHUB_SQL_COL_OBJ_TYPE));
  // A NULL column leaves the place's own default, so that "no custom score" is not turned into a
  // score of 0.
  if (const auto customScore = row.getDouble(kHUB_SQL_COL_CUSTOMSCORE)) {
    place->setCustomScore(*customScore);
  }
  // With keepMeta the JSON was not parsed, and these setters would only write empty values. Kinds
  // 0, 3 and 5 never read a meta, so for them each setter receives nothing.
  if (!keepMeta) {
    place->setCuisine(meta.string("CUISINE"));
    place->setDenomination(meta.string("DENOMINATION"));
    place->setOperatorName(meta.string("OPERATOR"));
    place->setPhone(meta.string("PHONE"));
    place->setWebsite(meta.string("WEBSITE"));
    place->setOpening_hours(meta.string("OPENING_HOURS"));
    place->setAddress_1(meta.string("ADDRSTREET"));
  }
  attachAnnotation(*place, place, row);
  // Ends the fill begun with setPersisted(true). It has to stay behind the last setter and the
  // annotation, or a half-filled place could store or push itself.
  if (privatePlace) privatePlace->setPersisted(false);
  return place;
}

std::optional<ORVHubObjectController::Places>
ORVHubObjectController::getMapObjectsFromCacheByResultSet(base::ResultSet& rows, bool keepMeta) {
  if (!rows.valid()) return std::nullopt;
  Places places;
  // next() runs before the first read, so a row the caller has already stepped onto is not
  // included. Rows of an unknown kind are dropped, which can make the list shorter than the
  // result.
  while (rows.next()) {
    if (auto place = getMapObjectByResultSet(rows, keepMeta)) places.push_back(std::move(place));
  }
  return places;
}

namespace {

// The lambda writes to a local by reference, which works because inDatabase waits for it to
// finish. The places are built while the result set is still open on the queue. A failed query
// leaves the list empty, just like a query without rows.
ORVHubObjectController::Places placesOfQuery(const std::string& sql, std::int64_t value) {
  ORVHubObjectController::Places places;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(sql, {value});
    if (auto found = ORVHubObjectController::getMapObjectsFromCacheByResultSet(rows)) {
      places = std::move(*found);
    }
  });
  return places;
}

// Reads the first row only. The statement has to select the local id, which is fetched by column
// name; a NULL there gives nothing, as does no row.
std::optional<std::int64_t> localIdOfQuery(const std::string& sql, std::int64_t value) {
  std::optional<std::int64_t> localId;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(sql, {value});
    if (rows.next()) localId = rows.getInt64(kHUB_SQL_COL_LOCAL_MAPOBJ_ID);
  });
  return localId;
}

}  // namespace

std::shared_ptr<ORVMapObject> ORVHubObjectController::getMapObjectFromHubMapObjectID(
    std::optional<std::int64_t> hubId) {
  if (!hubId) return nullptr;
  // Should several rows carry the same Hub id, all of them are built and the first is returned;
  // the statement asks for no order.
  auto places = placesOfQuery("select * from MapObject where Hub_MapObj_ID=?", *hubId);
  return places.empty() ? nullptr : places.front();
}

std::optional<std::int64_t> ORVHubObjectController::getLocalMapIDFromOrvaneID(
    std::optional<std::int64_t> orvaneId) {
  if (!orvaneId) return std::nullopt;
  return localIdOfQuery("select local_mapobj_id from MapObject where Orvane_ID=?", *orvaneId);
}

std::optional<std::int64_t> ORVHubObjectController::getLocalMapIDFromUniqueID(
    std::optional<std::int64_t> uniqueId) {
  if (!uniqueId) return std::nullopt;
  return localIdOfQuery("select local_mapobj_id from MapObject where uniqueID=?", *uniqueId);
}

std::shared_ptr<ORVMapObject> ORVHubObjectController::getMapObjectForLocalMapObjectID(
    std::optional<std::int64_t> localId) {
  if (!localId) return nullptr;
  // The LEFT JOIN keeps a place that has no station, with "station" NULL. That alias is the column
  // publicPlace tests, so the two must be renamed together. publicPlace asks stationsApply again;
  // if the active map changed in between, the result is just a plain public place.
  const std::string sql =
      stationsApply()
          ? "select  st.name,st.namenormalized,st.mapx,st.mapy, st.station_id, st.MM_OBJECT_ID as "
            "station,  o.* from MapObject o LEFT JOIN stationdb.metro_station st ON "
            "(o.uniqueid=st.MM_OBJECT_ID or o.Orvane_id=st.MM_OBJECT_ID) where Local_MapObj_ID=?"
          : "select * from MapObject where Local_MapObj_ID=?";
  // The join can give one place twice: with unique id 7 and catalogue id 9 both present as
  // stations, two rows come back, and the first is used.
  auto places = placesOfQuery(sql, *localId);
  if (places.empty()) return nullptr;
  // Only this lookup sets the two flags; getMapObjectFromHubMapObjectID returns the place just as
  // the row reader made it.
  places.front()->setDidNotLoadRecommendations(true);
  places.front()->setDownloadeddetaildata(false);
  return places.front();
}
