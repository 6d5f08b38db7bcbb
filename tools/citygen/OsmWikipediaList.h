#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "citygen/ArticleSetWriter.h"
#include "citygen/CatalogueDescription.h"
#include "citygen/Status.h"

namespace citygen {

// Texts by content language: en, de, fr, it, es.
using LanguageTexts = std::array<std::optional<std::string>, 5>;

// The Wikipedia data of imported cities beyond what the extract's tags say
// (data/osm/wikipedia.json): per city (the import's name) the place of the
// city article, the top places and further places with articles, each with
// titles and short abstracts by content language:
//
//   {"cities": {"Porto": {
//      "city": {"place": "Porto", "type": 20100, "titles": {"en": "Porto"},
//               "abstracts": {"en": "..."}},
//      "top": [{"place": "Palácio da Bolsa", "titles": {...}, "abstracts": {...}}],
//      "articles": [...]}}}
//
// A place is named by its local name; "type" (an object type id) chooses
// among places of the same name. "titles" and "abstracts" are optional, and
// so are the article page's "sections" and "infobox" rows by language:
//   "sections": {"en": [{"title": "History", "text": "...", "level": 2}]},
//   "infobox": {"en": [["Built", "1842-1910"]]}
// (level 1 when not given).
class OsmWikipediaList {
 public:
  // Article scores of the map database's table wikipedia.
  static constexpr std::int32_t kArticleScore = 2;
  static constexpr std::int32_t kTopPlaceScore = 6;
  static constexpr std::int32_t kCityArticleScore = 7;

  struct Entry {
    std::string place;
    std::optional<std::int32_t> type;
    std::int32_t score = kArticleScore;
    LanguageTexts titles;
    LanguageTexts abstracts;
    // Sections and infobox rows of the article page, by content language.
    std::array<std::vector<ArticleSection>, 5> sections;
    std::array<std::vector<InfoboxRow>, 5> infobox;
  };

  static std::optional<OsmWikipediaList> parse(const std::string& jsonText, Status& status);
  static std::optional<OsmWikipediaList> load(const std::string& path, Status& status);

  // The entries of a city, the city article first, then the top places and
  // the other articles in file order; empty for a city the list does not name.
  const std::vector<Entry>& entries(const std::string& city) const;

 private:
  std::map<std::string, std::vector<Entry>> cities_;
};

}  // namespace citygen
