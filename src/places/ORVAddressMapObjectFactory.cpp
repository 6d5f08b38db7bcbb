/*
 * Answers house-number queries with one joined statement over streets, their addresses and the
 * boundary table. The two query methods differ in the condition and bound values they hand to the
 * local hits(), which reads the map's name and script, locks its database and runs the statement.
 * The static row converter then turns the rows into hits. The joins are inner ones, so an address
 * whose street has no matching boundary row yields no hit.
 */
#include "places/ORVAddressMapObjectFactory.h"

#include <mutex>

#include "catalogue/model/ORVMap.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Mutex.h"

namespace {

// The statement of both queries, less its condition.
constexpr const char* kSelect =
    "select a.rowid as address_id, o.mm_object_id, o.object_name,  o.object_name_en, "
    "o.object_name_de, o.object_name_fr,o.object_name_it, o.object_name_es,  a.addrhouseno,  "
    "a.latitude, a.longitude, b.BOUNDARY_ID, b.BOUNDARY_3, b.BOUNDARY_4, b.BOUNDARY_5, "
    "b.BOUNDARY_6,  b.BOUNDARY_7, b.BOUNDARY_8, b.BOUNDARY_9, b.BOUNDARY_10, b.BOUNDARY_11, "
    "b.BOUNDARY_empty  from MM_OBJECT o INNER JOIN ORV_ADDRESSES a ON o.MM_OBJECT_ID = "
    "a.MM_OBJECT_ID  INNER JOIN orv_aggregated_boundaries b ON o.BOUNDARY_ID = b.BOUNDARY_ID ";

ORVAddressMapObjectSearchInterface::Hits hits(ORVMap& map, const std::string& condition,
                                              const base::SqlArgs& args,
                                              std::int64_t addressPosition) {
  // Read before the connection's lock: the script takes the catalogue lock.
  const auto mapName = map.name_localized();
  const bool loadLocalized = map.nonLatinMapForCurrentUserLang();
  const auto db = map.mapDB();
  if (!db) return {};
  // Declared before the rows, so it is released after they are destroyed; the converter below
  // steps through them and still needs the connection.
  base::LockGuard lock(db->mutex());
  auto rows = db->query(kSelect + condition, args);
  return ORVAddressMapObjectFactory::getEntriesFromResultSetAddressPositionMapNameLoadLocalized(
      rows, addressPosition, mapName, loadLocalized);
}

}  // namespace

std::shared_ptr<ORVAddressMapObjectFactory> ORVAddressMapObjectFactory::sharedInstance() {
  static const auto instance = std::make_shared<ORVAddressMapObjectFactory>();
  return instance;
}

ORVAddressMapObjectSearchInterface::Hits
ORVAddressMapObjectFactory::getAddressEntriesForMapEntryIDMapAddressPosition(
    ORVMapObject& street, const std::shared_ptr<ORVMap>& map, std::int64_t addressPosition) {
  // The road's orvaneId is what gets bound as mm_object_id, so a road without one has nothing to
  // look up.
  if (!map || !street.orvaneId()) return {};
  return hits(*map, " WHERE o.mm_object_id = ? ", {*street.orvaneId()}, addressPosition);
}

ORVAddressMapObjectSearchInterface::Hits ORVAddressMapObjectFactory::
    getAddressEntriesForMapEntrySearchStringAddrSearchStringMapAddressPositionSortCriteria(
        const std::string& street, const std::string& houseNumber,
        const std::shared_ptr<ORVMap>& map, std::int64_t addressPosition, std::int64_t) {
  if (!map) return {};
  // Street "haupt" with number "12" binds "%haupt%" and "12%": numbers 12, 12a and 120 match, 112
  // does not. LIKE has no escape character by default in SQLite, so each pattern needs its own
  // ESCAPE clause.
  return hits(*map,
              " WHERE o.searchtextnorm like ? ESCAPE '\\'  and a.addrhouseno like ? ESCAPE '\\' ",
              {"%" + base::Database::escapeLike(street) + "%",
               base::Database::escapeLike(houseNumber) + "%"},
              addressPosition);
}

ORVAddressMapObjectSearchInterface::Hits
ORVAddressMapObjectFactory::getEntriesFromResultSetAddressPositionMapNameLoadLocalized(
    base::ResultSet& rows, std::int64_t addressPosition, const std::optional<std::string>& mapName,
    bool loadLocalized) {
  Hits out;
  while (rows.next()) {
    // A row that yields no hit is skipped, which keeps null pointers out of the list.
    if (auto hit =
            ORVAddressMapObject::fromResultSet(rows, addressPosition, mapName, loadLocalized)) {
      out.push_back(std::move(hit));
    }
  }
  return out;
}
