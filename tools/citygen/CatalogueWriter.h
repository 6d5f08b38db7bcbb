#pragma once

#include <string>

#include "citygen/CatalogueDescription.h"
#include "citygen/Status.h"

namespace citygen {

// The downloadable-maps catalogue database ("LumivoDownloadList_60.sqlite",
// "RevedEzoraderOdir_60.irizuz"), with the columns the program's catalogue
// queries read:
//   maps (map_id, name_<lang>, state, country, category_id, r_file_name,
//         r_version, r_file_size, wiki_file_size_<lang>, wiki_article_<lang>,
//         map_data_date, updated_to_map_id)
//   states (state_id, name_<lang>)
//   categories (category_id, name_<lang>, name_<lang>_singular)
//   countries (country_id, name_<lang>, iso_code, language, non_latin,
//              osm_contains_latin)
//   ADDRESSFORMAT (COUNTRY, ADDRESSFORMAT, ADDRESSPOSITION)
// for the five content languages en, de, fr, it, es.
class CatalogueWriter {
 public:
  // Writes (replacing) the database at `path` as a whole; a failure leaves an
  // earlier file unchanged.
  static Status write(const std::string& path, const CatalogueDescription& catalogue);
};

}  // namespace citygen
