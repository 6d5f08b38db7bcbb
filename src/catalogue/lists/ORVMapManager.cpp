#include "catalogue/lists/ORVMapManager.h"

#include <algorithm>
#include <utility>

#include <unicode/unistr.h>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapListSearchResult.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapLoading.h"
#include "platform/base/Database.h"
#include "platform/base/Mutex.h"

namespace {

// The offered version of an installed map: its catalogue row's R_VERSION,
// else that of the map that replaces it, else 0 (also without a row, or when
// the query fails). Caller holds the catalogue lock.
std::int64_t offeredVersion(base::Database* catalogue, std::int64_t mapId) {
  if (!catalogue) return 0;
  auto rows = catalogue->query(
      "SELECT coalesce(m.R_VERSION,(select r_version from maps where map_id = "
      "m.UPDATED_TO_MAP_ID ),0) as VERSION FROM MAPS m WHERE m.MAP_ID = ? ",
      {mapId});
  return rows.next() ? rows.int64Value("VERSION") : 0;
}

// Sorted by localised name, case folded, ascending; equal names keep their order.
std::vector<std::shared_ptr<ORVMap>> sortedByName(std::vector<std::shared_ptr<ORVMap>> maps) {
  std::vector<std::pair<icu::UnicodeString, std::shared_ptr<ORVMap>>> keyed;
  keyed.reserve(maps.size());
  for (auto& map : maps) {
    keyed.emplace_back(icu::UnicodeString::fromUTF8(map->name_localized().value_or("")).foldCase(),
                       std::move(map));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<ORVMap>> sorted;
  sorted.reserve(keyed.size());
  for (auto& entry : keyed) sorted.push_back(std::move(entry.second));
  return sorted;
}

// The map of a row that stands for a map (a record or a search result), or nothing.
std::shared_ptr<ORVMap> mapOfEntry(const ORVMapListEntry& entry) {
  if (const auto* map = std::get_if<std::shared_ptr<ORVMap>>(&entry)) return *map;
  if (const auto* result = std::get_if<std::shared_ptr<ORVMapListSearchResult>>(&entry)) {
    return *result ? (*result)->map() : nullptr;
  }
  return nullptr;
}

}  // namespace

ORVMapManager::ORVMapManager() = default;
ORVMapManager::~ORVMapManager() = default;

void ORVMapManager::reloadDLMapsDataFromDB() {
  const ORVMapsDictionary installed = ORVMapsList::getLocalMapsDictionary();
  mapsDict_.clear();
  mapsKeys_.clear();
  for (const auto& [key, maps] : installed) {
    mapsDict_[key].assign(maps.begin(), maps.end());
    mapsKeys_.push_back(key);
  }
  std::sort(mapsKeys_.begin(), mapsKeys_.end());

  std::vector<std::shared_ptr<ORVMap>> outdated;
  std::vector<std::shared_ptr<ORVMap>> all;
  {
    base::LockGuard lock(ORVMapCatalogue::catalogueLock());
    const auto catalogue = ORVMapCatalogue::getDBDownload();
    for (const auto& [key, maps] : installed) {
      for (const auto& map : maps) {
        // A map the catalogue does not offer (no row, no version) has nothing
        // to update to, so it is never outdated.
        const std::int64_t offered = offeredVersion(catalogue.get(), map->mapId());
        const bool isOutdated =
            offered != 0 && (map->version() < offered || !map->existStyleSheetLocally());
        map->setOutdated(isOutdated);
        if (isOutdated) outdated.push_back(map);
        all.push_back(map);
      }
    }
  }
  outdatedMaps_ = std::move(outdated);
  numberOfMapsDowloaded_ = static_cast<std::int64_t>(all.size());
  mapsArray_ = sortedByName(std::move(all));
}

void ORVMapManager::compareWithLocalMaps() {
  for (const auto& [key, entries] : mapsDict_) {
    for (const auto& entry : entries) {
      if (std::holds_alternative<std::shared_ptr<ORVMapLoading>>(entry)) continue;
      // A list of groups (countries, states, types) is left as it is.
      if (std::holds_alternative<std::shared_ptr<ORVGenericMapGroup>>(entry)) return;
      if (const auto map = mapOfEntry(entry)) {
        map->setAlreadyDownloaded(false);
        map->setOutdated(false);
      }
    }
  }

  const auto installed = ORVMapSections::flattened(ORVMapsList::getLocalMapsDictionary());
  for (const auto& installedMap : installed) {
    for (const auto& [key, entries] : mapsDict_) {
      for (const auto& entry : entries) {
        const auto listed = mapOfEntry(entry);
        if (!listed || !listed->isEqual(installedMap.get())) continue;
        listed->setAlreadyDownloaded(true);
        const bool current =
            installedMap->version() >= listed->version() && listed->existStyleSheetLocally();
        listed->setOutdated(!current);
      }
    }
  }
}

std::int64_t ORVMapManager::numberOfDownloadedfMaps() const {
  return numberOfMapsDowloaded_;
}

std::shared_ptr<ORVMap> ORVMapManager::mapForIndex(std::int64_t index) const {
  if (index < 0 || index >= static_cast<std::int64_t>(mapsArray_.size())) return nullptr;
  return mapsArray_[static_cast<std::size_t>(index)];
}

void ORVMapManager::setMapsDict(ORVMapListDictionary mapsDict) {
  mapsDict_ = std::move(mapsDict);
}

void ORVMapManager::setMapsKeys(std::vector<std::string> mapsKeys) {
  mapsKeys_ = std::move(mapsKeys);
}

void ORVMapManager::setOutdatedMaps(std::vector<std::shared_ptr<ORVMap>> outdatedMaps) {
  outdatedMaps_ = std::move(outdatedMaps);
}

void ORVMapManager::setMapsArray(std::vector<std::shared_ptr<ORVMap>> mapsArray) {
  mapsArray_ = std::move(mapsArray);
}
