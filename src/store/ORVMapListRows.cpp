/*
 * Packs the objects of a map store list into the variant the list model holds, and unpacks them
 * again. Going in, countries, states and map types are upcast to a shared group pointer, while Hub
 * results are wrapped in small row objects that expose their map. Coming out, a reader picks the
 * variant's alternative, narrows it with a dynamic cast where several classes share one, and gives
 * null on a mismatch. kindOf() classifies an entry by running these readers in turn, so packing,
 * reader and test must agree for a kind to be recognised.
 */
#include "store/ORVMapListRows.h"

#include <utility>

#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapLoading.h"
#include "catalogue/model/ORVMapState.h"
#include "catalogue/model/ORVMapType.h"
#include "places/ORVHubMapSearchService.h"

ORVHubMapSearchRow::ORVHubMapSearchRow(std::shared_ptr<ORVHubMapSearchResult> result)
    : result_(std::move(result)) {}

std::shared_ptr<ORVMap> ORVHubMapSearchRow::map() const {
  return result_ ? result_->map : nullptr;
}

ORVHubNearByMapRow::ORVHubNearByMapRow(std::shared_ptr<ORVHubNearByMapSearchResult> result)
    : result_(std::move(result)) {}

std::shared_ptr<ORVMap> ORVHubNearByMapRow::map() const {
  return result_ ? result_->map : nullptr;
}

namespace {

// Null both when the entry holds another alternative and when it holds a null group; a dynamic
// cast of null stays null, so the callers need no check of their own.
std::shared_ptr<ORVGenericMapGroup> groupOf(const ORVMapListEntry& entry) {
  const auto* group = std::get_if<std::shared_ptr<ORVGenericMapGroup>>(&entry);
  return group ? *group : nullptr;
}

std::shared_ptr<ORVMapListSearchResult> searchResultOf(const ORVMapListEntry& entry) {
  const auto* result = std::get_if<std::shared_ptr<ORVMapListSearchResult>>(&entry);
  return result ? *result : nullptr;
}

}  // namespace

// A kind matches only when its reader returns a non-null object: a place-hit row around a null
// result fails every test and ends as kUnknown.
ORVMapListRows::Kind ORVMapListRows::kindOf(const ORVMapListEntry& entry) {
  if (map(entry)) return Kind::kMap;
  if (country(entry)) return Kind::kCountry;
  if (state(entry)) return Kind::kState;
  if (mapType(entry)) return Kind::kMapType;
  if (placeHit(entry)) return Kind::kPlaceHit;
  if (nearbyResult(entry)) return Kind::kNearbyResult;
  // ORVMapNearest carries no object to read back, so the class of the row is itself the test.
  if (std::dynamic_pointer_cast<ORVMapNearest>(searchResultOf(entry))) return Kind::kNearest;
  if (loading(entry)) return Kind::kLoading;
  return Kind::kUnknown;
}

ORVMapListEntry ORVMapListRows::entry(std::shared_ptr<ORVMap> map) {
  return map;
}

ORVMapListEntry ORVMapListRows::entry(std::shared_ptr<ORVMapCountry> country) {
  // The upcast is spelled out so that the variant holds the group alternative, which is where
  // groupOf() looks.
  return std::shared_ptr<ORVGenericMapGroup>(std::move(country));
}

ORVMapListEntry ORVMapListRows::entry(std::shared_ptr<ORVMapState> state) {
  return std::shared_ptr<ORVGenericMapGroup>(std::move(state));
}

ORVMapListEntry ORVMapListRows::entry(std::shared_ptr<ORVMapType> type) {
  return std::shared_ptr<ORVGenericMapGroup>(std::move(type));
}

ORVMapListEntry ORVMapListRows::entry(std::shared_ptr<ORVHubMapSearchResult> hit) {
  // A row is made even for a null hit; its map() and placeHit() then give null.
  return std::shared_ptr<ORVMapListSearchResult>(
      std::make_shared<ORVHubMapSearchRow>(std::move(hit)));
}

ORVMapListEntry ORVMapListRows::entry(std::shared_ptr<ORVHubNearByMapSearchResult> result) {
  return std::shared_ptr<ORVMapListSearchResult>(
      std::make_shared<ORVHubNearByMapRow>(std::move(result)));
}

ORVMapListEntry ORVMapListRows::entry(std::shared_ptr<ORVMapLoading> loading) {
  return loading;
}

ORVMapListEntry ORVMapListRows::nearest() {
  return std::shared_ptr<ORVMapListSearchResult>(std::make_shared<ORVMapNearest>());
}

std::shared_ptr<ORVMap> ORVMapListRows::map(const ORVMapListEntry& entry) {
  // A null ORVMap pointer is returned from here as well, without trying the group.
  if (const auto* map = std::get_if<std::shared_ptr<ORVMap>>(&entry)) return *map;
  // A map may also have been put in as a group.
  return std::dynamic_pointer_cast<ORVMap>(groupOf(entry));
}

std::shared_ptr<ORVMapCountry> ORVMapListRows::country(const ORVMapListEntry& entry) {
  return std::dynamic_pointer_cast<ORVMapCountry>(groupOf(entry));
}

std::shared_ptr<ORVMapState> ORVMapListRows::state(const ORVMapListEntry& entry) {
  return std::dynamic_pointer_cast<ORVMapState>(groupOf(entry));
}

std::shared_ptr<ORVMapType> ORVMapListRows::mapType(const ORVMapListEntry& entry) {
  return std::dynamic_pointer_cast<ORVMapType>(groupOf(entry));
}

std::shared_ptr<ORVHubMapSearchResult> ORVMapListRows::placeHit(const ORVMapListEntry& entry) {
  const auto row = std::dynamic_pointer_cast<ORVHubMapSearchRow>(searchResultOf(entry));
  return row ? row->result() : nullptr;
}

std::shared_ptr<ORVHubNearByMapSearchResult> ORVMapListRows::nearbyResult(
    const ORVMapListEntry& entry) {
  const auto row = std::dynamic_pointer_cast<ORVHubNearByMapRow>(searchResultOf(entry));
  return row ? row->result() : nullptr;
}

std::shared_ptr<ORVMapLoading> ORVMapListRows::loading(const ORVMapListEntry& entry) {
  const auto* loading = std::get_if<std::shared_ptr<ORVMapLoading>>(&entry);
  return loading ? *loading : nullptr;
}
