/*
 * Works out which edition is running by cleaning the bundle identifier and matching it against a
 * prefix table, then remembers the answer. The edition predicates all go through appType(), which
 * fills the edition and the beta flag in one pass under appTypeMutex. The cleaned short name is
 * cached separately, on its own first request, under the same mutex.
 */
#include "shell/ORVAppType.h"

#include <array>
#include <cctype>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVConfigurationError.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

// Bundle-identifier prefixes, in the order they are tried. The lite edition
// comes first because the full edition's prefix is also a prefix of it; no
// other prefix is a prefix of another. No prefix may end in "de", "fr", "it"
// or "es" or contain "beta", or its own identifier would be cleaned away from it.
constexpr std::array<ORVEditionIdentifier, 55> kEditionTable{{
    {"com.orvane.citymapslite", 1},  {"com.orvane.citymaps", 0},
    {"com.orvane.salzburgmap", 2},   {"com.orvane.munichmap", 3},
    {"com.orvane.berlinmap", 4},     {"com.orvane.praguemap", 5},
    {"com.orvane.viennamap", 6},     {"com.orvane.budapestmap", 7},
    {"com.orvane.parismap", 8},      {"com.orvane.londonmap", 9},
    {"com.orvane.romemap", 10},      {"com.orvane.barcelonamap", 11},
    {"com.orvane.florencemap", 12},  {"com.orvane.venicemap", 13},
    {"com.orvane.amsterdammap", 15}, {"com.orvane.lisbonmap", 16},
    {"com.orvane.madridmap", 17},    {"com.orvane.milanmap", 18},
    {"com.orvane.portomap", 19},     {"com.orvane.athensmap", 20},
    {"com.orvane.istanbulmap", 21},  {"com.orvane.copenhagenmap", 22},
    {"com.orvane.stockholmmap", 23}, {"com.orvane.dublinmap", 24},
    {"com.orvane.edinburghmap", 25}, {"com.orvane.krakowmap", 26},
    {"com.orvane.brusselsmap", 27},  {"com.orvane.brugesmap", 28},
    {"com.orvane.hamburgmap", 29},   {"com.orvane.colognemap", 30},
    {"com.orvane.frankfurtmap", 31}, {"com.orvane.dresdenmap", 32},
    {"com.orvane.zurichmap", 33},    {"com.orvane.genevamap", 34},
    {"com.orvane.nicemap", 35},      {"com.orvane.lyonmap", 36},
    {"com.orvane.sevillemap", 37},   {"com.orvane.valenciamap", 38},
    {"com.orvane.naplesmap", 39},    {"com.orvane.dubrovnikmap", 40},
    {"com.orvane.tallinnmap", 41},   {"com.orvane.rigamap", 42},
    {"com.orvane.vilniusmap", 43},   {"com.orvane.bucharestmap", 53},
    {"com.orvane.sofiamap", 52},     {"com.orvane.zagrebmap", 51},
    {"com.orvane.ljubljanamap", 50}, {"com.orvane.bratislavamap", 49},
    {"com.orvane.reykjavikmap", 48}, {"com.orvane.oslomap", 46},
    {"com.orvane.helsinkimap", 47},  {"com.orvane.warsawmap", 45},
    {"com.orvane.gdanskmap", 44},    {"com.orvane.monacomap", 54},
    {"com.orvane.vallettamap", 55},
}};

base::Mutex appTypeMutex;
// Doubles as the "already computed" mark: while it is empty, appType() reads the bundle again.
std::optional<std::int32_t> cachedEdition ORV_GUARDED_BY(appTypeMutex);
// Written just before the edition lookup, so it is meaningful only once appType() has returned
// normally.
bool cachedBeta ORV_GUARDED_BY(appTypeMutex) = false;
std::optional<std::string> cachedCleanName ORV_GUARDED_BY(appTypeMutex);

// The suffix must be given in lower case, because only the characters of s are lowered before
// comparing. The length check keeps the index below from wrapping around when s is shorter than
// the suffix.
bool endsWithIgnoringCase(const std::string& s, const char* suffix) {
  std::size_t n = std::char_traits<char>::length(suffix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for non-ASCII bytes.
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

std::int32_t ORVAppType::appType() {
  // Held through the whole computation, including the calls into ORVApplicationBundle, which lock
  // its own mutex. Code holding that other mutex must therefore not call appType(), or the two
  // locks could be taken in opposite orders.
  base::LockGuard lock(appTypeMutex);
  if (cachedEdition) return *cachedEdition;
  auto betaValue = ORVApplicationBundle::objectForInfoDictionaryKey("BETA_VERSION");
  cachedBeta = betaValue && ORVApplicationBundle::boolValue(*betaValue);
  // Cleaning lets a marked build select its normal row: "com.orvane.betaviennamap" becomes
  // "com.orvane.viennamap" and yields edition 6.
  std::string identifier =
      cleanupAppName(ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleIdentifier"))
          .value_or("");
  if (auto edition = editionForBundleIdentifier(identifier)) {
    cachedEdition = edition;
    return *edition;
  }
  base::logError("shell") << "ORVAppType::appType - unsupported type!!! " << identifier;
  throw ORVConfigurationError("appType", "unsupported type " + identifier);
}

std::optional<std::int32_t> ORVAppType::editionForBundleIdentifier(const std::string& identifier) {
  // The first matching row wins and whatever follows the prefix is ignored, so
  // "com.orvane.romemap.x" selects 10.
  for (const auto& row : kEditionTable) {
    if (identifier.starts_with(row.prefix)) return row.edition;
  }
  return std::nullopt;
}

bool ORVAppType::isGuideApp() {
  return static_cast<std::uint32_t>(appType()) > 1;
}

bool ORVAppType::supportMapDownload() {
  std::int32_t edition = appType();
  return edition == 0 || edition == 1;
}

bool ORVAppType::hasMetroCard() {
  std::int32_t edition = appType();
  return edition == 6 || edition == 8 || edition == 9 || edition == 11;
}

bool ORVAppType::isBetaVersion() {
  // Called for its side effect of filling cachedBeta, and before the lock because it takes the
  // same mutex itself.
  appType();
  base::LockGuard lock(appTypeMutex);
  return cachedBeta;
}

std::optional<std::string> ORVAppType::cleanupAppName(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  std::string s = *name;
  // The search restarts from the beginning after each removal, so a "beta" formed by joining the
  // remains goes too: "bebetata" becomes "beta", then nothing is left.
  for (std::size_t pos; (pos = s.find("beta")) != std::string::npos;) s.erase(pos, 4);
  // Each marker gets one try, on the already shortened text, so the order counts: "mapfrde" loses
  // "de" and then "fr", while "mapdefr" loses only "fr" and ends as "mapde".
  for (const char* marker : {"de", "fr", "it", "es"}) {
    if (endsWithIgnoringCase(s, marker)) s.resize(s.size() - 2);
  }
  return s;
}

std::optional<std::string> ORVAppType::getAppNameCleaned() {
  {
    // Released before the identifier is fetched and cleaned, so that work runs without the mutex.
    base::LockGuard lock(appTypeMutex);
    if (cachedCleanName) return cachedCleanName;
  }
  auto cleaned = cleanupAppName(ORVDeviceInformationSingleton::getAppIdentifierShort());
  if (!cleaned) return std::nullopt;
  base::LockGuard lock(appTypeMutex);
  // Two threads may both have computed a name; the first one stored is kept and returned to both.
  if (!cachedCleanName) cachedCleanName = cleaned;
  return cachedCleanName;
}

std::span<const ORVEditionIdentifier> ORVAppType::editionIdentifierTable() {
  return kEditionTable;
}

void ORVAppType::resetForTesting() {
  base::LockGuard lock(appTypeMutex);
  // Emptying the edition is what makes the next appType() call read the beta flag afresh as well.
  cachedEdition.reset();
  cachedBeta = false;
  cachedCleanName.reset();
}
