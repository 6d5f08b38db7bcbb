/*
 * A station's own fields come from a station row, while its lines wait until someone asks and are
 * then read from the active map's database and kept in the object. The station id ties the two
 * together: it must be filled before the first read of the lines, because the query selects by it.
 */
#include "places/ORVStation.h"

#include <mutex>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "platform/base/Database.h"
#include "platform/base/Mutex.h"

ORVStation::ORVStation(std::optional<std::string> name, std::optional<std::string> nameEn,
                       double latitude, double longitude) {
  ORVGenericMapObject::setName(std::move(name));
  setNameEN(std::move(nameEn));
  setLatLon(ORVCLLatLon{latitude, longitude});
}

ORVStation::~ORVStation() = default;

void ORVStation::setValuesFromResultSet(const base::ResultSet& row) {
  persisted_ = true;
  stationid_ = row.getInt64("station_id");
  setName(row.getText("name"));
  namenormalized_ = row.getText("namenormalized");
  mapx_ = row.getDouble("mapx");
  // Read as a real like mapx: an integer reading would cut the coordinate.
  mapy_ = row.getDouble("mapy");
  persisted_ = false;
}

const ORVLineSet& ORVStation::lines() {
  // Handed out by reference when there is no database, which leaves lines_ unset.
  static const ORVLineSet kNone;
  if (lines_) return *lines_;
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  const auto db = map ? map->mapDB() : nullptr;
  if (!db) return kNone;
  ORVLineSet found;
  {
    // Held until the last row is read, since stepping through the rows still uses the connection.
    base::LockGuard lock(db->mutex());
    auto rows = db->query(
        "select l.* from metro_line l INNER JOIN metro_line_station ls ON ls.line_id=l.line_id "
        "where ls.station_id=? ",
        {stationid_});
    while (rows.next()) {
      auto line = std::make_shared<ORVLine>();
      line->setValuesFromResultSet(rows);
      // The query selects only the columns of metro_line, so the row cannot supply the station id.
      line->setStationID(stationid_);
      found.push_back(std::move(line));
    }
  }
  lines_ = std::move(found);
  return *lines_;
}

ORVSortKey ORVStation::nameOrder1() const {
  if (!name()) return {};
  return *name();
}
