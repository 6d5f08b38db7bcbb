#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "places/ORVLine.h"
#include "places/ORVPublicMapObject.h"

// A metro station as a place: the Hub layer builds it from a row of its
// place cache joined with the map's station table (metro_station: station_id,
// name, namenormalized, mapx, mapy, MM_OBJECT_ID); the index engine knows
// stations by their class. Its lines come from the map database's tables
// metro_line and metro_line_station on first read. A station cannot be moved
// and is never written to the Hub database.
class ORVStation : public ORVPublicMapObject {
 public:
  // The root's name, English name and position.
  ORVStation(std::optional<std::string> name, std::optional<std::string> nameEn, double latitude,
             double longitude);
  ~ORVStation() override;

  // Fills the station fields from a station row (station_id, name,
  // namenormalized, mapx, mapy, each read as the column's real value),
  // marked persisted while it does.
  void setValuesFromResultSet(const base::ResultSet& row);

  // The lines serving the station, read once from the active map's database
  // under its connection's lock: an empty set when no line serves it (not
  // read again). Without an active map or database nothing is kept and the
  // next read asks again.
  const ORVLineSet& lines();
  void setLines(std::optional<ORVLineSet> lines) { lines_ = std::move(lines); }

  // The local name.
  std::optional<std::string> title() const override { return name(); }
  ORVSortKey nameOrder1() const override;
  ORVSortKey nameOrder2() const override { return {}; }
  // Stations stay where they are.
  void setCoordinate(const device::Coordinate&) override {}

  bool persisted() const { return persisted_; }
  void setPersisted(bool persisted) { persisted_ = persisted; }
  const std::optional<std::string>& namenormalized() const { return namenormalized_; }
  void setNamenormalized(std::optional<std::string> name) { namenormalized_ = std::move(name); }
  // The station table's mapx and mapy (longitude and latitude in imported
  // maps; nothing here reads them further).
  const std::optional<double>& mapx() const { return mapx_; }
  void setMapx(std::optional<double> value) { mapx_ = value; }
  const std::optional<double>& mapy() const { return mapy_; }
  void setMapy(std::optional<double> value) { mapy_ = value; }
  const std::optional<std::int64_t>& stationid() const { return stationid_; }
  void setStationid(std::optional<std::int64_t> id) { stationid_ = id; }

 private:
  bool persisted_ = false;
  std::optional<std::string> namenormalized_;
  std::optional<double> mapx_;
  std::optional<double> mapy_;
  std::optional<ORVLineSet> lines_;
  std::optional<std::int64_t> stationid_;
};
