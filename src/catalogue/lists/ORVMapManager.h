#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class ORVGenericMapGroup;
class ORVMap;
class ORVMapListSearchResult;
class ORVMapLoading;

// One row of a map list: a map record, a map found by a Hub search, the
// placeholder shown while a search runs, or a group record of the catalogue
// (country, state, map type). A map is always held as ORVMap, not as a group.
using ORVMapListEntry =
    std::variant<std::shared_ptr<ORVMap>, std::shared_ptr<ORVMapListSearchResult>,
                 std::shared_ptr<ORVMapLoading>, std::shared_ptr<ORVGenericMapGroup>>;
// Section key to the rows of that section.
using ORVMapListDictionary = std::map<std::string, std::vector<ORVMapListEntry>>;

// The list model behind the map store screens and the side menu's list of
// downloaded maps. It holds one sectioned list that its owner fills either
// with the installed maps (reloadDLMapsDataFromDB, which also works out which
// of them are outdated) or with catalogue entries and search results of its
// own (setMapsDict), and it marks listed maps as installed and outdated
// against the installed ones (compareWithLocalMaps). It also keeps the
// installed maps as one list sorted by name for access by index.
//
// Each screen owns its own instance; main thread. The reload holds the
// catalogue lock (ORVMapCatalogue::catalogueLock()) while it queries the
// catalogue.
class ORVMapManager {
 public:
  ORVMapManager();
  ~ORVMapManager();

  // Reloads the installed maps from the local maps list: mapsDict holds them by
  // section key (each marked installed), mapsKeys the keys in plain string
  // order. Each is outdated (and marked so) when the catalogue offers a higher
  // version (its own, or that of the map that replaces it), offers none at all
  // (no row: offered version 0), or its style sheet is missing on the device.
  // outdatedMaps, numberOfMapsDowloaded and mapsArray (sorted by localised
  // name, case-insensitive) follow.
  void reloadDLMapsDataFromDB();
  // Marks the maps of mapsDict (and the map of each search result): first
  // every one as not installed and not outdated, then each one equal to an
  // installed map as installed, and as outdated unless the installed version
  // is at least the listed one and the listed map's style sheet is on the
  // device. Placeholders are skipped; a group record ends the marking at once,
  // so a list of groups keeps its marks unchanged.
  void compareWithLocalMaps();

  // The number of installed maps counted by the last reload.
  std::int64_t numberOfDownloadedfMaps() const;
  // The installed map at `index` of mapsArray; nothing outside the list.
  std::shared_ptr<ORVMap> mapForIndex(std::int64_t index) const;

  const ORVMapListDictionary& mapsDict() const { return mapsDict_; }
  void setMapsDict(ORVMapListDictionary mapsDict);
  const std::vector<std::string>& mapsKeys() const { return mapsKeys_; }
  void setMapsKeys(std::vector<std::string> mapsKeys);
  const std::vector<std::shared_ptr<ORVMap>>& outdatedMaps() const { return outdatedMaps_; }
  void setOutdatedMaps(std::vector<std::shared_ptr<ORVMap>> outdatedMaps);
  const std::vector<std::shared_ptr<ORVMap>>& mapsArray() const { return mapsArray_; }
  void setMapsArray(std::vector<std::shared_ptr<ORVMap>> mapsArray);
  std::int64_t numberOfMapsDowloaded() const { return numberOfMapsDowloaded_; }
  void setNumberOfMapsDowloaded(std::int64_t count) { numberOfMapsDowloaded_ = count; }

 private:
  ORVMapListDictionary mapsDict_;
  std::vector<std::string> mapsKeys_;
  std::vector<std::shared_ptr<ORVMap>> outdatedMaps_;
  std::vector<std::shared_ptr<ORVMap>> mapsArray_;
  std::int64_t numberOfMapsDowloaded_ = 0;
};
