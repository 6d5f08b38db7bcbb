#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "citygen/Status.h"

// The readable description of a downloadable-maps catalogue, "catalogue.json":
//
//   {
//     "categories": [{"id": 1,                          category_id (integer)
//                     "name": {"en": "City maps", ...}, name_<lang>
//                     "singular": {"en": " hiking map"}}],  name_<lang>_singular,
//                                                       appended to map names (optional)
//     "countries":  [{"id": "AT", "iso": "AT",          country_id, iso_code
//                     "name": {"en": "Austria", ...},
//                     "language": "de",                 language of the place names
//                     "nonLatin": false,                non_latin (optional, false)
//                     "osmContainsLatin": false}],      osm_contains_latin (optional, false)
//     "states":     [{"id": "BY", "name": {"en": "Bavaria", ...}}],
//     "addressFormats": [{"country": "DE", "format": "(.+)\\s+(\\d+)", "position": 2}],
//     "maps": [{"id": 10, "name": {"en": "Munich", ...},
//               "country": "DE", "state": "BY",         state is optional
//               "category": 1,                          optional
//               "file": "munich.v46.zip",               r_file_name (optional: not offered)
//               "version": 46,                          r_version (optional)
//               "size": 41.5,                           r_file_size, MB (optional, 0)
//               "wikiSize": {"en": 12.5, ...},          wiki_file_size_<lang>, MB (optional)
//               "wikiArticles": {"en": 3120, ...},      wiki_article_<lang> (optional)
//               "dataDate": 1400000000,                 map_data_date, seconds since 1970
//               "updatedTo": 12}]                       updated_to_map_id (optional)
//   }
//
// Texts are keyed by the five content languages en, de, fr, it, es; a
// language without a text is NULL in the catalogue.
namespace citygen {

inline constexpr const char* kContentLanguages[] = {"en", "de", "fr", "it", "es"};

// A text per content language code; absent languages are NULL.
using LocalizedText = std::map<std::string, std::string>;

struct CatalogueCategory {
  std::int64_t id = 0;
  LocalizedText name;
  LocalizedText singular;
};

struct CatalogueCountry {
  std::string id;
  std::optional<std::string> isoCode;
  LocalizedText name;
  std::optional<std::string> language;
  bool nonLatin = false;
  bool osmContainsLatin = false;
};

struct CatalogueState {
  std::string id;
  LocalizedText name;
};

struct CatalogueAddressFormat {
  std::string country;
  std::string format;
  std::int64_t position = 2;
};

struct CatalogueMap {
  std::int64_t id = 0;
  LocalizedText name;
  std::optional<std::string> country;
  std::optional<std::string> state;
  std::optional<std::int64_t> category;
  std::optional<std::string> fileName;
  std::optional<std::int64_t> version;
  double fileSize = 0;
  std::map<std::string, double> wikiFileSize;
  std::map<std::string, std::int64_t> wikiArticles;
  std::optional<double> dataDate;
  std::optional<std::int64_t> updatedTo;
};

struct CatalogueDescription {
  std::vector<CatalogueCategory> categories;
  std::vector<CatalogueCountry> countries;
  std::vector<CatalogueState> states;
  std::vector<CatalogueAddressFormat> addressFormats;
  std::vector<CatalogueMap> maps;
};

// Reads and checks a description; `status` tells what is wrong and where.
std::optional<CatalogueDescription> parseCatalogueDescription(const std::string& jsonText,
                                                              Status& status);
std::optional<CatalogueDescription> loadCatalogueDescription(const std::string& path,
                                                             Status& status);

}  // namespace citygen
