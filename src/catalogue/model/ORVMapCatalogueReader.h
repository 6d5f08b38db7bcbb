#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ORVMap;

// The values a map record reads from the downloadable-maps catalogue on first
// use: its country's address format, its non-Latin place-name language, the
// map that replaces it and its archive's file name. The catalogue installs
// the real reader with ORVMap::setCatalogueReader() when it is initialised;
// while none is installed a map makes no catalogue read.
//
// Any thread. The reader takes the catalogue lock itself; callers follow the
// lock order stated in ORVMapCatalogue.h.
class ORVMapCatalogueReader {
 public:
  // The address pattern of a country without one: street name, blanks, digits.
  static constexpr const char* kDefaultAddressRegex = "(.+)\\s+(\\d+)";
  static constexpr std::int64_t kDefaultAddressPosition = 2;

  // The language of the map's place names when its country's names are not in
  // Latin script. `read` is false when the catalogue has no such row (the
  // caller asks again next time); with a row it is true and `language` is
  // empty when the map data also carries Latin names.
  struct NonLatinLanguage {
    bool read = false;
    std::optional<std::string> language;
  };
  // The address pattern and house-number group of a country.
  struct AddressFormat {
    std::string regex;
    std::int64_t position = kDefaultAddressPosition;
  };

  virtual ~ORVMapCatalogueReader() = default;

  // The address format of `country` (the last row wins); kDefaultAddressRegex
  // and 2 without a row.
  virtual AddressFormat readAddressFormat(const std::optional<std::string>& country) = 0;
  virtual NonLatinLanguage readNonLatinMapLanguage(std::int64_t mapId) = 0;
  // The catalogue record of the map that replaces `mapId`, or nothing.
  virtual std::shared_ptr<ORVMap> readUpdatedToMap(std::int64_t mapId) = 0;
  // The archive's file name of the map's row, or nothing.
  virtual std::optional<std::string> fileNameForDownload(std::int64_t mapId) = 0;
};
