#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Location.h"

class ORVCityFactoryReturnObject;
class ORVHubUserRecord;
class ORVMapObject;
class ORVMapObjectType;
class QXSearchQuery;

using ORVPlaceList = std::vector<std::shared_ptr<ORVMapObject>>;
using ORVHubUserList = std::vector<std::shared_ptr<ORVHubUserRecord>>;

// The answer of a place query: the places in result order, the authors of
// the ratings attached to them, groupings derived on first read (root
// categories, cities) and, for queries of an offline index, the paging state.
//
// Threads: a result belongs to the thread that asked for it and is handed to
// the main thread whole; nothing in it is locked.
class ORVMapObjectFactoryReturnObject {
 public:
  // Index queries fetch pages of this many hits.
  static constexpr std::int64_t kHitsPerPage = 100;

  ORVMapObjectFactoryReturnObject();
  // The places (copied) and the authors (nothing: ratings were not loaded).
  ORVMapObjectFactoryReturnObject(ORVPlaceList mapObjects, std::optional<ORVHubUserList> authors);
  ~ORVMapObjectFactoryReturnObject();
  ORVMapObjectFactoryReturnObject(const ORVMapObjectFactoryReturnObject&) = delete;
  ORVMapObjectFactoryReturnObject& operator=(const ORVMapObjectFactoryReturnObject&) = delete;

  ORVPlaceList& mapObjects() { return mapObjects_; }
  const ORVPlaceList& mapObjects() const { return mapObjects_; }
  const std::optional<ORVHubUserList>& authors() const { return authors_; }
  void setAuthors(std::optional<ORVHubUserList> authors) { authors_ = std::move(authors); }

  // The distinct level-1 categories of the places' types, in the order of
  // the first place of each; places without a type add nothing. Derived on
  // first read and kept.
  const std::vector<std::shared_ptr<ORVMapObjectType>>& types();
  void setTypes(std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>> types) {
    types_ = std::move(types);
  }
  // The places grouped by their city text (locationDescriptionGlobal), each
  // group with the number of its places' ratings; places without a city text
  // are in no group. Derived on first read and kept.
  const std::map<std::string, std::shared_ptr<ORVCityFactoryReturnObject>>& cities();
  void setCities(
      std::optional<std::map<std::string, std::shared_ptr<ORVCityFactoryReturnObject>>> cities) {
    cities_ = std::move(cities);
  }

  // Sorts the places by their distance in metres from `location` (places
  // without a position last; equal distances in any order). When `limit` is
  // below the number of places, keeps the first `limit`, forgets the derived
  // root categories and makes the authors those of the kept places' ratings;
  // otherwise the authors stay.
  void sortMapObjectsUsingLocationAndLimit(const device::Location& location, std::size_t limit);

  // --- Paging of index queries -------------------------------------------------

  // The query of the last page request; null for SQL results.
  const std::shared_ptr<QXSearchQuery>& lastSearchQuery() const { return lastSearchQuery_; }
  void setLastSearchQuery(std::shared_ptr<QXSearchQuery> query);
  // The number of the next page to ask for (pages count from 0).
  std::int64_t lastPage() const { return lastPage_; }
  void setLastPage(std::int64_t page) { lastPage_ = page; }
  // The number of pages of the last query's hits. Callers ask for page
  // lastPage while it is below nbTotalPages.
  std::int64_t nbTotalPages() const { return nbTotalPages_; }
  void setNbTotalPages(std::int64_t pages) { nbTotalPages_ = pages; }
  // Records a page request: the query, the next page (page + 1) and the page
  // count of `totalHits` hits.
  void setPagingFromQueryPageTotalHits(std::shared_ptr<QXSearchQuery> query, std::int64_t page,
                                       std::uint64_t totalHits);
  // The pages that `totalHits` hits fill, the last one possibly partly
  // (250 hits: 3, 99: 1, 0: 0).
  static std::int64_t totalPagesForHits(std::uint64_t totalHits);

 private:
  ORVPlaceList mapObjects_;
  std::optional<ORVHubUserList> authors_;
  std::optional<std::vector<std::shared_ptr<ORVMapObjectType>>> types_;
  std::optional<std::map<std::string, std::shared_ptr<ORVCityFactoryReturnObject>>> cities_;
  std::shared_ptr<QXSearchQuery> lastSearchQuery_;
  std::int64_t lastPage_ = 0;
  std::int64_t nbTotalPages_ = 0;
};
