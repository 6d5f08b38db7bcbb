/*
 * Checks how the app picks its edition from its bundle identifier and what follows from that
 * choice. The identifier is cleaned of beta and language markers, then matched against a table of
 * prefixes; the edition found decides the map file, the analytics ids, the store page and the
 * guide data. Tests of the tables alone need no set-up, while the fixture tests set the
 * identifier, and where needed the information file, before they ask. Editions 0 and 1 are the
 * multi-city apps, the others are guide apps.
 */
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ShellTestSupport.h"
#include "platform/base/Log.h"
#include "shell/ORVAppConfigurationFactory.h"
#include "shell/ORVAppType.h"
#include "shell/ORVConfigurationError.h"
#include "shell/ORVGuideConfigurationFactory.h"

namespace {

using shelltest::ShellTest;

// Edition numbers run from 0 to 55 with a gap at 14, so the list has 55 entries in ascending
// order.
std::vector<int> allEditions() {
  std::vector<int> editions;
  for (int e = 0; e <= 55; ++e) {
    if (e != 14) editions.push_back(e);
  }
  return editions;
}

std::string prefixOf(int edition) {
  for (const auto& row : ORVAppType::editionIdentifierTable()) {
    if (row.edition == edition) return row.prefix;
  }
  return {};
}

TEST(EditionTable, RowsAreTriedInTheFixedOrder) {
  // Edition 1 has to come before 0 because the prefix of 0 is also the start of the prefix of 1.
  // Tried first, 0 would claim the identifiers of the lite edition.
  std::vector<int> expected = {1, 0};
  for (int e = 2; e <= 13; ++e) expected.push_back(e);
  for (int e = 15; e <= 43; ++e) expected.push_back(e);
  for (int e : {53, 52, 51, 50, 49, 48, 46, 47, 45, 44, 54, 55}) expected.push_back(e);
  std::vector<int> actual;
  for (const auto& row : ORVAppType::editionIdentifierTable()) actual.push_back(row.edition);
  EXPECT_EQ(actual, expected);
}

TEST(EditionTable, PrefixesShareTheProductPrefixAndOnlyLiteContainsFull) {
  auto table = ORVAppType::editionIdentifierTable();
  std::set<std::string> seen;
  for (const auto& row : table) {
    std::string prefix = row.prefix;
    EXPECT_TRUE(prefix.starts_with("com.orvane.")) << prefix;
    EXPECT_TRUE(seen.insert(prefix).second) << prefix;
    // Cleaning must leave every prefix as it is, or its own identifier could not select it.
    EXPECT_EQ(ORVAppType::cleanupAppName(prefix), prefix) << prefix;
    for (const auto& other : table) {
      if (&other == &row) continue;
      bool isPrefix = std::string(other.prefix).starts_with(prefix);
      // One prefix may start another in a single pair, 0 within 1. A further pair would make the
      // result depend on the order of those rows as well.
      EXPECT_EQ(isPrefix, row.edition == 0 && other.edition == 1)
          << prefix << " / " << other.prefix;
    }
  }
  EXPECT_EQ(prefixOf(1), prefixOf(0) + "lite");
}

TEST(EditionTable, EveryVariantOfAnIdentifierSelectsItsEdition) {
  for (const auto& row : ORVAppType::editionIdentifierTable()) {
    std::string p = row.prefix;
    // The last variant cleans to the prefix plus ".extra", so the look-up must compare the start
    // of the identifier, not the whole of it.
    for (const std::string& id :
         {p, p + "beta", p + "de", p + "FR", p + "It", p + "es", p + "betade", p + "beta.extra"}) {
      auto cleaned = ORVAppType::cleanupAppName(id);
      ASSERT_TRUE(cleaned);
      EXPECT_EQ(ORVAppType::editionForBundleIdentifier(*cleaned), row.edition) << id;
    }
  }
  EXPECT_FALSE(ORVAppType::editionForBundleIdentifier("com.orvane"));
  EXPECT_FALSE(ORVAppType::editionForBundleIdentifier("org.example.citymaps"));
}

// "beta" goes wherever it stands, a language marker just at the end, in upper or lower case. Each
// language gets one turn, and a later one works on what the earlier left: desde becomes des, then
// d.
TEST(EditionTable, CleanupRemovesBetaAndOneTrailingMarkerOfEachLanguage) {
  struct Case {
    std::optional<std::string> in;
    std::optional<std::string> out;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"", ""},
      {"citymapsbeta", "citymaps"},
      {"betacitybetamaps", "citymaps"},
      {"citymapsBeta", "citymapsBeta"},  // "beta" is case-sensitive
      {"citymapsde", "citymaps"},
      {"citymapsDE", "citymaps"},
      {"citymapsfr", "citymaps"},
      {"citymapsIT", "citymaps"},
      {"citymapses", "citymaps"},
      {"guide", "gui"},      // why no identifier may end in a marker
      {"desde", "d"},        // "de" first, then "es"
      {"mapitde", "map"},    // "de", then "it"
      {"mapdefr", "mapde"},  // "fr" comes after "de" in the order
      {"mapbetaes", "map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVAppType::cleanupAppName(c.in), c.out) << c.in.value_or("(nil)");
  }
}

class AppTypeTest : public ShellTest {};

// viennamapbetaDE loses both markers before the look-up and so selects 6. An identifier with
// "lite" selects 1 although it also begins with the prefix of 0.
TEST_F(AppTypeTest, TheRunningEditionComesFromTheConfiguredIdentifier) {
  struct Case {
    const char* id;
    int edition;
  } cases[] = {
      {"com.orvane.citymaps", 0},         {"com.orvane.citymapslite", 1},
      {"com.orvane.citymapslitebeta", 1}, {"com.orvane.citymapsde", 0},
      {"com.orvane.viennamapbetaDE", 6},  {"com.orvane.vallettamap", 55},
  };
  for (const auto& c : cases) {
    configureWithBundleId(c.id);
    EXPECT_EQ(ORVAppType::appType(), c.edition) << c.id;
  }
}

TEST_F(AppTypeTest, PredicatesForEveryEdition) {
  for (int edition : allEditions()) {
    configureWithBundleId(prefixOf(edition));
    // Stops the test when the wrong edition is selected, since the checks below would then
    // describe another edition.
    ASSERT_EQ(ORVAppType::appType(), edition);
    bool multiCity = edition == 0 || edition == 1;
    EXPECT_EQ(ORVAppType::isGuideApp(), !multiCity) << edition;
    EXPECT_EQ(ORVAppType::supportMapDownload(), multiCity) << edition;
    bool metro = edition == 6 || edition == 8 || edition == 9 || edition == 11;
    EXPECT_EQ(ORVAppType::hasMetroCard(), metro) << edition;
    EXPECT_EQ(ORVAppConfigurationFactory::mapListDownloadFile(),
              multiCity ? "LumivoDownloadList_60.sqlite" : "RevedEzoraderOdir_60.irizuz")
        << edition;
  }
}

TEST_F(AppTypeTest, AnUnknownIdentifierRaisesTheConfigurationErrorEveryTime) {
  // Declared before the capture, so it is destroyed after it and the callback never writes to a
  // dead vector.
  std::vector<std::string> lines;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  configureWithBundleId("org.example.otherappbeta");
  // The second attempt shows that a failed look-up is not remembered as an answer: it has to throw
  // and log again, which gives two lines. The error names the cleaned identifier, without "beta".
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      ORVAppType::appType();
      FAIL() << "no exception";
    } catch (const ORVConfigurationError& e) {
      EXPECT_EQ(e.name(), "appType");
      EXPECT_STREQ(e.what(), "unsupported type org.example.otherapp");
    }
  }
  // Counted before the calls below, which run into the same error. It also guards the access to
  // lines[0].
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("ORVAppType::appType - unsupported type!!! org.example.otherapp"),
            std::string::npos)
      << lines[0];
  EXPECT_THROW(ORVAppType::isGuideApp(), ORVConfigurationError);
  EXPECT_THROW(ORVAppConfigurationFactory::mapListDownloadFile(), ORVConfigurationError);
}

// A "beta" in the identifier has no say: with the key absent or "0" the answer is still false, and
// a plain identifier with "1" gives true. The value may be a string, a boolean or a number, and a
// leading space in a string is accepted.
TEST_F(AppTypeTest, TheBetaFlagComesOnlyFromTheInformationFile) {
  struct Case {
    nlohmann::json value;  // null: the key is absent
    const char* id;
    bool beta;
  } cases[] = {
      {nullptr, "com.orvane.citymapsbeta", false},
      {"0", "com.orvane.citymapsbeta", false},
      {"NO", "com.orvane.citymaps", false},
      {"1", "com.orvane.citymaps", true},
      {"YES", "com.orvane.citymaps", true},
      {" true", "com.orvane.citymaps", true},
      {true, "com.orvane.citymaps", true},
      {false, "com.orvane.citymaps", false},
      {1, "com.orvane.citymaps", true},
  };
  for (const auto& c : cases) {
    writeInfo({{"BETA_VERSION", c.value}});
    configureWithBundleId(c.id);
    EXPECT_EQ(ORVAppType::isBetaVersion(), c.beta) << c.value.dump() << " " << c.id;
  }
}

TEST_F(AppTypeTest, CleanedShortNameIsCachedAndNeedsADot) {
  configureWithBundleId("com.orvane.viennamapbetade");
  EXPECT_EQ(ORVAppType::getAppNameCleaned(), "viennamap");
  // Configuring again must drop the cached name, or viennamap would come back here. Without a dot
  // there is no last part to take, so the result is absent.
  configureWithBundleId("nodots");
  EXPECT_FALSE(ORVAppType::getAppNameCleaned());
}

// The web id tells full, lite and guide releases apart, but in beta builds just multi-city from
// guide. The event token separates multi-city releases, guide releases and betas, so three tokens
// serve the six cases.
TEST_F(AppTypeTest, AnalyticsIdentifiersByEditionAndBuild) {
  struct Case {
    const char* id;
    bool beta;
    const char* web;
    const char* event;
  } cases[] = {
      {"com.orvane.citymaps", false, "UA-48213907-1", "a3f19c0e7b2d4e58961c3f0a2b7d8e15"},
      {"com.orvane.citymapslite", false, "UA-48213907-2", "a3f19c0e7b2d4e58961c3f0a2b7d8e15"},
      {"com.orvane.viennamap", false, "UA-48213907-5", "e81c6d2f09a4473bb5d0f2c19e8a7b36"},
      {"com.orvane.citymaps", true, "UA-48213907-3", "5d0b2c8e4f6a41b39e07c2d1a8f3b6e4"},
      {"com.orvane.citymapslite", true, "UA-48213907-3", "5d0b2c8e4f6a41b39e07c2d1a8f3b6e4"},
      {"com.orvane.portomap", true, "UA-48213907-4", "5d0b2c8e4f6a41b39e07c2d1a8f3b6e4"},
  };
  auto isWebId = [](const std::string& id) {
    // Thirteen characters: "UA-" at 0 to 2, eight digits at 3 to 10, a hyphen at 11 and one digit
    // at 12. The size is tested first so that the indexing stays in range.
    return id.size() == 13 && id.starts_with("UA-") && id[11] == '-' &&
           id.substr(3, 8).find_first_not_of("0123456789") == std::string::npos &&
           std::isdigit(static_cast<unsigned char>(id[12]));
  };
  auto isToken = [](const std::string& token) {
    return token.size() == 32 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
  };
  for (const auto& c : cases) {
    writeInfo({{"BETA_VERSION", c.beta ? "1" : "0"}});
    configureWithBundleId(c.id);
    EXPECT_EQ(ORVAppConfigurationFactory::webAnalyticsTrackingID(), c.web) << c.id << c.beta;
    EXPECT_EQ(ORVAppConfigurationFactory::eventAnalyticsTrackingID(), c.event) << c.id << c.beta;
    EXPECT_TRUE(isWebId(c.web)) << c.web;
    EXPECT_TRUE(isToken(c.event)) << c.event;
  }
}

TEST(GuideTable, RowsCoverEveryEditionWithTheirValues) {
  auto table = ORVGuideConfigurationFactory::configurationTable();
  std::vector<int> editions;
  std::set<int> mapIds;
  std::map<std::string, int> credits;
  int largest = 0;
  for (const auto& row : table) {
    editions.push_back(row.edition);
    std::string store = row.storeID;
    EXPECT_FALSE(store.empty());
    EXPECT_EQ(store.find_first_not_of("0123456789"), std::string::npos) << row.edition;
    // Multi-city rows have no map of their own: the id is -1 and the credit is empty, so they skip
    // the range, uniqueness and credit checks.
    if (row.edition <= 1) {
      EXPECT_EQ(row.mapID, -1);
      EXPECT_STREQ(row.copyright, "");
      continue;
    }
    EXPECT_GE(row.mapID, 1) << row.edition;
    EXPECT_LE(row.mapID, 8939) << row.edition;
    EXPECT_TRUE(mapIds.insert(row.mapID).second) << row.edition;
    largest = std::max(largest, row.mapID);
    std::string credit = row.copyright;
    EXPECT_TRUE(credit.starts_with("Author: ")) << credit;
    EXPECT_NE(credit.find(", licenced under: "), std::string::npos) << credit;
    ++credits[credit];
  }
  // This table is in ascending order of edition, unlike the identifier table, where 1 comes before
  // 0.
  EXPECT_EQ(editions, allEditions());
  EXPECT_EQ(largest, 8939);
  int shared = 0;
  for (const auto& [text, count] : credits) {
    EXPECT_LE(count, 2) << text;
    // The comparison adds 1 for a text used twice, so the total counts shared texts, not the rows
    // that share them.
    shared += count == 2;
  }
  EXPECT_EQ(shared, 1);  // two editions share one text

  // The catalogue ids the guide lists link to (map id -> edition).
  std::map<int, int> links = {{1, 6},   {2, 3},    {3, 12},   {5, 11},   {6, 8},    {7, 2},
                              {8, 4},   {9, 7},    {11, 10},  {13, 13},  {24, 5},   {26, 23},
                              {27, 20}, {32, 24},  {57, 17},  {59, 21},  {60, 18},  {61, 15},
                              {65, 9},  {128, 25}, {142, 16}, {197, 19}, {216, 22}, {286, 26}};
  // A map id is not an edition number: map 1 belongs to edition 6. The pairs pin editions 2 to 13
  // and 15 to 26; with a changed id, existing links would lead to another guide.
  for (const auto& [mapId, edition] : links) {
    EXPECT_EQ(ORVGuideConfigurationFactory::configurationForEdition(edition).mapID, mapId)
        << edition;
  }
  // 14 is the gap in the numbering and 56 is one past the last edition. Both throw instead of
  // giving a default row.
  EXPECT_THROW(ORVGuideConfigurationFactory::configurationForEdition(14), ORVConfigurationError);
  EXPECT_THROW(ORVGuideConfigurationFactory::configurationForEdition(56), ORVConfigurationError);
}

class GuideConfigurationTest : public ShellTest {};

// All four identifiers clean to viennamap, which names the resource folder: "res_" + "viennamap" +
// "/". The title comes from the display name in the information file, the map id and the credit
// from the row of edition 6.
TEST_F(GuideConfigurationTest, GuideEditionValuesComeFromTheCleanedIdentifier) {
  writeInfo({{"CFBundleDisplayName", "Vienna"}});
  for (const char* id : {"com.orvane.viennamap", "com.orvane.viennamapbeta",
                         "com.orvane.viennamapDE", "com.orvane.viennamapbetaes"}) {
    configureWithBundleId(id);
    EXPECT_EQ(ORVGuideConfigurationFactory::rootDirectory(), "res_viennamap/") << id;
    EXPECT_EQ(ORVGuideConfigurationFactory::sqlMapFile(), "res_viennamap/map/map.orvdb") << id;
    EXPECT_EQ(ORVGuideConfigurationFactory::mapID(), 1) << id;
    EXPECT_EQ(ORVGuideConfigurationFactory::rootTile(), "Vienna") << id;
    EXPECT_EQ(ORVGuideConfigurationFactory::cityImageCopyrightInformation(),
              ORVGuideConfigurationFactory::configurationForEdition(6).copyright);
  }
  EXPECT_EQ(ORVGuideConfigurationFactory::ratingURI("Rate-popup"),
            "https://apps.apple.com/app/id918204356?mt=8");
  // Edition 6 is still configured here, so the argument 9 decides the store id, not the running
  // edition.
  EXPECT_EQ(ORVGuideConfigurationFactory::ratingURIForAppTypeFromScreen(9, "Guide-POI"),
            "https://apps.apple.com/app/id918204359?mt=8");
  EXPECT_EQ(ORVGuideConfigurationFactory::appStoreIDForLanguage(9, 3), "918204359");
}

TEST_F(GuideConfigurationTest, TheStoreAddressIsASettingThatCanNameNoStore) {
  struct Case {
    nlohmann::json setting;  // null: the key is absent
    std::optional<std::string> address;
    std::string page;
  };
  // With the key absent a default address applies. An address without a closing slash gets one, a
  // path in it is kept, and the page is that address plus "app/id", the store id and the query.
  const Case cases[] = {
      {nullptr, "https://apps.apple.com/", "https://apps.apple.com/app/id918204350?mt=8"},
      {"https://store.example", "https://store.example/",
       "https://store.example/app/id918204350?mt=8"},
      {"https://store.example/apps/", "https://store.example/apps/",
       "https://store.example/apps/app/id918204350?mt=8"},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    writeInfo({{"APP_STORE_URL", c.setting}});
    configureWithBundleId("com.orvane.citymaps");
    EXPECT_EQ(ORVGuideConfigurationFactory::storeAddress(), c.address) << c.setting;
    EXPECT_EQ(ORVGuideConfigurationFactory::ratingURI("Rate-settings"), c.page) << c.setting;
  }
}

// Questions meant for a single guide do not throw in these editions. The map file is absent, the
// id is -1 and the texts are empty, so a caller has to test for these values.
TEST_F(GuideConfigurationTest, MultiCityEditionsGetNeutralAnswers) {
  for (const char* id : {"com.orvane.citymaps", "com.orvane.citymapslite"}) {
    configureWithBundleId(id);
    EXPECT_FALSE(ORVGuideConfigurationFactory::sqlMapFile()) << id;
    EXPECT_EQ(ORVGuideConfigurationFactory::mapID(), -1) << id;
    EXPECT_EQ(ORVGuideConfigurationFactory::rootTile(), "") << id;
    EXPECT_EQ(ORVGuideConfigurationFactory::cityImageCopyrightInformation(), "") << id;
  }
  // The loop leaves the lite edition configured, so this is its own store id, one higher than that
  // of the full edition.
  EXPECT_EQ(ORVGuideConfigurationFactory::ratingURI("x"),
            "https://apps.apple.com/app/id918204351?mt=8");
}

}  // namespace
