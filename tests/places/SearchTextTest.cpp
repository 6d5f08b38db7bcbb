/*
 * Pins down how search text is folded: to lower case, with accents reduced, ö and ß spelled out as
 * "oe" and "ss", and spaces, hyphens, brackets and apostrophes dropped, while tabs, no-break
 * spaces, % and _ stay. The keys of the map lists' sections build on the same folding.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVMapCountry.h"
#include "places/ORVSearchThread.h"

namespace {

TEST(SearchText, FoldsLikeTheMapDatabasesFoldedColumns) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Sankt-Peters Straße (Nord)", "sanktpetersstrassenord"},
      {"Café d'Orsay", "cafedorsay"},
      {"Kraków", "krakow"},
      {"Göteborg", "goeteborg"},
      {"Ærø", "aero"},
      {"İzmir", "i\u0307zmir"},
      {"Route 66", "route66"},
      {"Łódź", "lodz"},
      {"WROCŁAW", "wroclaw"},
      {"Praça da Ribeira", "pracadaribeira"},
      {"Œuvre Ñandú Şişli Ťrnava Ýpsilon Ÿ", "oeuvrenandusislitrnavaypsilony"},
      {"Ðakovo đ", "ðakovođ"},
      {"Москва", "москва"},
      {"tab\tand\u00a0no-break", "tab\tand\u00a0nobreak"},
      {"100% _bio_; \"x\" \\", "100%_bio_;\"x\"\\"},
      {"", ""},
  };
  for (const auto& [text, folded] : cases) {
    EXPECT_EQ(ORVSearchThread::normalizeSearchText(text), folded) << text;
  }
}

TEST(SearchText, SectionKeysOfTheMapListsFoldWithIt) {
  ORVGenericMapGroup::setSearchTextNormalizer(&ORVSearchThread::normalizeSearchText);
  // The key is the folded name's first character in upper case: "Österreich" folds to
  // "oesterreich" and gives "O".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Österreich", "O"}, {"Łotwa", "L"},  {"Ærø", "A"},
      {"İzmir", "I"},      {"Москва", "М"}, {"1000 Inseln", "1"},
  };
  for (const auto& [name, key] : cases) {
    ORVMapCountry country(name);
    country.setName_localized(name);
    EXPECT_EQ(country.dictKey(), key) << name;
  }
  // The normalizer is shared by all groups, so it is taken out again for later tests.
  ORVGenericMapGroup::setSearchTextNormalizer(nullptr);
}

}  // namespace
