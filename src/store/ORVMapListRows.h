#pragma once

#include <memory>

#include "catalogue/lists/ORVMapListSearchResult.h"
#include "catalogue/lists/ORVMapManager.h"

class ORVHubMapSearchResult;
class ORVHubNearByMapSearchResult;
class ORVMap;
class ORVMapCountry;
class ORVMapLoading;
class ORVMapState;
class ORVMapType;

// The nearby-maps entry that the catalogue lists first among its countries.
// It stands for no map, so the marking of installed maps passes over it.
class ORVMapNearest : public ORVMapListSearchResult {
 public:
  std::shared_ptr<ORVMap> map() const override { return nullptr; }
};

// A place hit of the Hub map search as a row of a map list: the list model
// reads its map.
class ORVHubMapSearchRow : public ORVMapListSearchResult {
 public:
  explicit ORVHubMapSearchRow(std::shared_ptr<ORVHubMapSearchResult> result);
  std::shared_ptr<ORVMap> map() const override;
  const std::shared_ptr<ORVHubMapSearchResult>& result() const { return result_; }

 private:
  std::shared_ptr<ORVHubMapSearchResult> result_;
};

// A map near the user as a row of a map list: the list model reads its map.
class ORVHubNearByMapRow : public ORVMapListSearchResult {
 public:
  explicit ORVHubNearByMapRow(std::shared_ptr<ORVHubNearByMapSearchResult> result);
  std::shared_ptr<ORVMap> map() const override;
  const std::shared_ptr<ORVHubNearByMapSearchResult>& result() const { return result_; }

 private:
  std::shared_ptr<ORVHubNearByMapSearchResult> result_;
};

// The kinds of objects a map store list shows, and how each is put into
// and read back from the list model (ORVMapListEntry). Countries, states
// and map types go in as ORVGenericMapGroup, maps as ORVMap.
class ORVMapListRows {
 public:
  ORVMapListRows() = delete;

  enum class Kind {
    kUnknown,  // nothing the lists know: an empty row that does nothing
    kMap,
    kCountry,
    kState,
    kMapType,
    kPlaceHit,      // ORVHubMapSearchResult
    kNearbyResult,  // ORVHubNearByMapSearchResult
    kNearest,       // ORVMapNearest
    kLoading,       // ORVMapLoading
  };
  static Kind kindOf(const ORVMapListEntry& entry);

  static ORVMapListEntry entry(std::shared_ptr<ORVMap> map);
  static ORVMapListEntry entry(std::shared_ptr<ORVMapCountry> country);
  static ORVMapListEntry entry(std::shared_ptr<ORVMapState> state);
  static ORVMapListEntry entry(std::shared_ptr<ORVMapType> type);
  static ORVMapListEntry entry(std::shared_ptr<ORVHubMapSearchResult> hit);
  static ORVMapListEntry entry(std::shared_ptr<ORVHubNearByMapSearchResult> result);
  static ORVMapListEntry entry(std::shared_ptr<ORVMapLoading> loading);
  static ORVMapListEntry nearest();

  // The object of an entry of that kind, else null.
  static std::shared_ptr<ORVMap> map(const ORVMapListEntry& entry);
  static std::shared_ptr<ORVMapCountry> country(const ORVMapListEntry& entry);
  static std::shared_ptr<ORVMapState> state(const ORVMapListEntry& entry);
  static std::shared_ptr<ORVMapType> mapType(const ORVMapListEntry& entry);
  static std::shared_ptr<ORVHubMapSearchResult> placeHit(const ORVMapListEntry& entry);
  static std::shared_ptr<ORVHubNearByMapSearchResult> nearbyResult(const ORVMapListEntry& entry);
  static std::shared_ptr<ORVMapLoading> loading(const ORVMapListEntry& entry);
};
