#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace base {
class ResultSet;
}

// One metro line serving a station, read from the map database's table
// metro_line. It is a plain record: nothing writes it to the Hub database.
class ORVLine {
 public:
  // Fills the fields from a metro_line row (name, namenormalized,
  // namesorting, logo), marked persisted while it does.
  void setValuesFromResultSet(const base::ResultSet& row);

  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> name) { name_ = std::move(name); }
  const std::optional<std::string>& namenormalized() const { return namenormalized_; }
  void setNamenormalized(std::optional<std::string> name) { namenormalized_ = std::move(name); }
  // The line's sort key as the database stores it.
  const std::optional<std::string>& namesorting() const { return namesorting_; }
  void setNamesorting(std::optional<std::string> key) { namesorting_ = std::move(key); }
  // The file name of the line's logo image.
  const std::optional<std::string>& logo() const { return logo_; }
  void setLogo(std::optional<std::string> logo) { logo_ = std::move(logo); }
  // The station for which the line was read.
  const std::optional<std::int64_t>& stationID() const { return stationID_; }
  void setStationID(std::optional<std::int64_t> id) { stationID_ = id; }
  bool persisted() const { return persisted_; }
  void setPersisted(bool persisted) { persisted_ = persisted; }

 private:
  std::optional<std::string> name_;
  std::optional<std::string> namenormalized_;
  std::optional<std::string> namesorting_;
  std::optional<std::string> logo_;
  std::optional<std::int64_t> stationID_;
  bool persisted_ = false;
};

using ORVLineSet = std::vector<std::shared_ptr<ORVLine>>;
