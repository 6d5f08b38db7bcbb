#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The per-edition values of one edition: a row of the guide configuration table.
struct ORVGuideConfiguration {
  std::int32_t edition;
  std::int32_t mapID;     // -1 in editions 0 and 1
  const char* storeID;    // decimal digits
  const char* copyright;  // credit line of the city picture; "" in 0 and 1
};

// Values of a single-city guide edition: its packaged map, the map's catalogue
// id, its name, the city picture's credit line and its store entry. Class
// operations only; they read ORVAppType::appType() (and so throw where it
// does). Any thread; nothing of its own is cached.
//
// Operations that need a row of the table throw ORVConfigurationError (name
// "guideConfiguration") for an edition without one (14, or out of range).
class ORVGuideConfigurationFactory {
 public:
  ORVGuideConfigurationFactory() = delete;

  // The store's address; the page of an edition is "<address>app/id<store id>?mt=8".
  // The information file's "APP_STORE_URL" replaces it; set empty there, the
  // program has no store (a desktop package), and store pages are not offered.
  static constexpr const char* kStoreAddress = "https://apps.apple.com/";
  static constexpr const char* kStoreAddressKey = "APP_STORE_URL";

  // The store's address ending in "/": "APP_STORE_URL" when the information
  // file sets it, else kStoreAddress; nothing when the setting is empty.
  static std::optional<std::string> storeAddress();

  // "res_<cleaned short identifier>/", relative to the resources directory.
  static std::string rootDirectory();
  // rootDirectory() + "map/map.orvdb"; nothing in editions 0 and 1.
  static std::optional<std::string> sqlMapFile();
  // The catalogue id of the packaged map; -1 in editions 0 and 1.
  static std::int32_t mapID();
  // The display name (getAppName) in guide editions, "" in editions 0 and 1.
  static std::string rootTile();
  // The credit line of the guide's city picture ("" in editions 0 and 1).
  static std::string cityImageCopyrightInformation();
  // The store id of an edition; the language is not used.
  static std::string appStoreIDForLanguage(std::int32_t edition, std::int32_t language);
  // The store page of an edition; the screen name is not used. "" without a
  // store (storeAddress()).
  static std::string ratingURIForAppTypeFromScreen(std::int32_t edition, const std::string& screen);
  // ratingURIForAppTypeFromScreen() for the running edition.
  static std::string ratingURI(const std::string& screen);

  // The table (editions 0, 1, 2..13, 15..55 in that order) and one row of it.
  static std::span<const ORVGuideConfiguration> configurationTable();
  static const ORVGuideConfiguration& configurationForEdition(std::int32_t edition);
};
