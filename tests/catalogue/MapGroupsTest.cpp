/*
 * Checks how the group records (map, country, state and type) derive the section key they are
 * filed under, and what their constructors, defaults and setters leave in the fields. The key
 * starts from the first character of the localised name, which a text normalizer folds before it
 * is upper-cased. That normalizer is static state shared by the records, so a test that depends on
 * it sets or clears it before asking for a key.
 */
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "catalogue/model/ORVGenericMapGroup.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapLoading.h"
#include "catalogue/model/ORVMapState.h"
#include "catalogue/model/ORVMapType.h"

namespace {

// A stand-in for the search thread's fold, for the characters these tests use.
std::string foldForTest(const std::string& character) {
  // The loop below lowers ASCII letters only, so accented letters need an entry here. "ä" folds to
  // two letters and "(" to none, which makes the key code handle folds that are longer or shorter
  // than one character.
  static const std::map<std::string, std::string> folds = {
      {"Á", "a"},  {"á", "a"},  {"é", "e"}, {"É", "e"}, {"ä", "ae"},
      {"Ä", "ae"}, {"ü", "ue"}, {"(", ""},  {" ", ""},  {"-", ""}};
  const auto it = folds.find(character);
  if (it != folds.end()) return it->second;
  std::string lowered = character;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

class SectionKeyTest : public ::testing::Test {
 protected:
  // The normalizer outlives the records, so a fold left installed would change the keys seen by
  // later tests in the same process.
  void TearDown() override { ORVGenericMapGroup::setSearchTextNormalizer(nullptr); }
};

TEST_F(SectionKeyTest, KeysFromTheFirstCharacterOfTheLocalisedName) {
  ORVGenericMapGroup::setSearchTextNormalizer(foldForTest);
  struct Case {
    const char* name;
    const char* key;
  } cases[] = {{"Ávila", "A"},      {"Zürich", "Z"},       {"écija", "E"},
               {"10 Islands", "1"}, {"äußere Stadt", "A"}, {"vienna", "V"},
               {"(Old town)", "("}, {"Москва", "М"},       {"東京", "東"}};
  for (const auto& c : cases) {
    auto map = std::make_shared<ORVMap>();
    map->setName_localized(std::string(c.name));
    EXPECT_EQ(map->dictKey(), std::optional<std::string>(c.key)) << c.name;
  }
}

TEST_F(SectionKeyTest, WithoutTheSearchThreadsFoldACharacterIsOnlyUpperCased) {
  ORVMapCountry country;
  country.setName_localized(std::string("écija"));
  EXPECT_EQ(country.dictKey(), std::optional<std::string>("É"));
}

TEST_F(SectionKeyTest, TheKeyIsKeptOnceFoundAndMissingWithoutALocalisedName) {
  ORVMapCountry country(std::string("Austria"));
  EXPECT_EQ(country.dictKey(), std::nullopt) << "only the localised name counts";
  // An empty name gives no key, and that result is not kept: the next name still produces one.
  country.setName_localized(std::string(""));
  EXPECT_EQ(country.dictKey(), std::nullopt);
  country.setName_localized(std::string("Österreich"));
  ASSERT_TRUE(country.dictKey());
  const std::string key = *country.dictKey();
  // "Austria" alone would give "A", so an equal key proves that the first one was kept and not
  // derived again.
  country.setName_localized(std::string("Austria"));
  EXPECT_EQ(country.dictKey(), key);
}

TEST(MapGroupTest, StateRecordsFromTheirIdAndNames) {
  ORVGenericMapGroup::setSearchTextNormalizer(nullptr);
  // With both names absent, the id fills both of them, and the key "B" follows from it. Once a
  // plain name is given, as in the next record, the localised name stays empty and there is no
  // key.
  ORVMapState unnamed(std::string("BY"), std::nullopt, std::nullopt);
  EXPECT_EQ(unnamed.stateid(), std::optional<std::string>("BY"));
  EXPECT_EQ(unnamed.name(), std::optional<std::string>("BY"));
  EXPECT_EQ(unnamed.name_localized(), std::optional<std::string>("BY"));
  EXPECT_EQ(unnamed.dictKey(), std::optional<std::string>("B"));
  EXPECT_FALSE(unnamed.isWildcard());

  ORVMapState named(std::string("BY"), std::string("Bavaria"), std::nullopt);
  EXPECT_EQ(named.name(), std::optional<std::string>("Bavaria"));
  EXPECT_EQ(named.name_localized(), std::nullopt);
  EXPECT_EQ(named.dictKey(), std::nullopt);

  ORVMapState localised(std::string("BY"), std::string("Bavaria"), std::string("Bayern"));
  EXPECT_EQ(localised.name_localized(), std::optional<std::string>("Bayern"));
  localised.setIsWildcard(true);
  EXPECT_TRUE(localised.isWildcard());
}

TEST(MapGroupTest, CountryTypeAndPlaceholderFields) {
  ORVMapCountry country(std::string("Austria"));
  EXPECT_EQ(country.name(), std::optional<std::string>("Austria"));
  EXPECT_EQ(country.isocode(), std::nullopt);
  EXPECT_EQ(country.countryID(), std::nullopt);
  country.setIsocode(std::string("AT"));
  country.setCountryID(std::string("12"));
  EXPECT_EQ(country.isocode(), std::optional<std::string>("AT"));
  EXPECT_EQ(country.countryID(), std::optional<std::string>("12"));

  ORVMapType type;
  EXPECT_EQ(type.database_id(), 0);
  EXPECT_EQ(type.mapcount(), 0);
  EXPECT_FALSE(type.isWildcard());
  type.setDatabase_id(4);
  type.setMapcount(11);
  type.setIsWildcard(true);
  type.setName(std::string("City maps"));
  type.setName_localized(std::string("Stadtpläne"));
  EXPECT_EQ(type.database_id(), 4);
  EXPECT_EQ(type.mapcount(), 11);
  EXPECT_TRUE(type.isWildcard());
  // "S" comes from "Stadtpläne"; the plain name "City maps" would have given "C".
  EXPECT_EQ(type.dictKey(), std::optional<std::string>("S"));

  ORVMapLoading loading;
  EXPECT_EQ(loading.text(), std::nullopt);
  loading.setText(std::string("Searching…"));
  EXPECT_EQ(loading.text(), std::optional<std::string>("Searching…"));
}

}  // namespace
