#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// One row of the edition identifier table: a bundle-identifier prefix and the
// edition it selects.
struct ORVEditionIdentifier {
  const char* prefix;
  std::int32_t edition;
};

// The edition of the running program, decided once per process from the
// bundle identifier:
//   0       the multi-city edition (downloads city maps),
//   1       its lite variant,
//   2..13, 15..55  single-city guide editions (the city ships in the package),
//   14      reserved; no identifier selects it.
//
// Class operations only. Any thread: the first call computes under a lock,
// later calls read the cached value. Cached for the process (until
// ORVShellSetup resets the caches in tests): the edition number, the beta flag
// and the cleaned short identifier.
class ORVAppType {
 public:
  ORVAppType() = delete;

  // The edition number. Throws ORVConfigurationError (name "appType") when the
  // cleaned bundle identifier matches no row of the table; nothing is cached
  // then, so every later call throws again.
  static std::int32_t appType();
  // A single-city guide edition (the edition, taken as unsigned, is above 1).
  static bool isGuideApp();
  // Editions 0 and 1, the ones that download maps.
  static bool supportMapDownload();
  // Guide editions 6, 8, 9 and 11, which carry a public-transport map card.
  static bool hasMetroCard();
  // The Boolean value of "BETA_VERSION" of the information file (absent: false).
  // Calls appType() first, so it throws where appType() does.
  static bool isBetaVersion();

  // Removes every "beta" (case-sensitive), then a trailing "de", "fr", "it" and
  // "es" (case-insensitive, tried in that order). Nothing in, nothing out.
  static std::optional<std::string> cleanupAppName(const std::optional<std::string>& name);
  // cleanupAppName() of the short identifier (the bundle identifier after its
  // last "."); cached once found, nothing (asked again next time) without one.
  static std::optional<std::string> getAppNameCleaned();

  // The edition identifier table in the order it is tried (1, 0, 2..13,
  // 15..43, 53, 52, 51, 50, 49, 48, 46, 47, 45, 44, 54, 55).
  static std::span<const ORVEditionIdentifier> editionIdentifierTable();
  // The edition a bundle identifier selects, or nothing (no caching, no throw).
  static std::optional<std::int32_t> editionForBundleIdentifier(const std::string& identifier);

  // Forgets every cached value (ORVShellSetup calls it; tests through it).
  static void resetForTesting();
};
