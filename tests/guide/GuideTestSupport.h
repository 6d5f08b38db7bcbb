#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "places/ORVMapObject.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "support/TempDir.h"

class ORVGuideStructure;
class ORVMap;

namespace guidetest {

// A place at a position, with a score and an object type.
std::shared_ptr<ORVMapObject> place(const std::string& name, double latitude = 41.15,
                                    double longitude = -8.61, double score = 0,
                                    std::int64_t typeId = 0);
// `count` places named "<prefix> 1" ... in a row northwards from (41.15, -8.61).
ORVPlaceList places(const std::string& prefix, int count);
// The names of the places, in order ("?" for a place without a name).
std::vector<std::string> names(const ORVPlaceList& places);

// A place query engine that answers every list query from one list of places
// (or the list set for that operation) and records each call as one line:
// "<operation>(<argument>, ...)". As an index engine (paged) it answers 100
// places a page with the paging state of the whole list and serves further
// pages of the query it handed out; as an SQL engine it answers whole lists
// and no pages. Any thread, one at a time.
class RecordingQueries : public ORVMapObjectSearchInterface {
 public:
  explicit RecordingQueries(bool paged) : paged_(paged) {}

  ORVPlaceList places;
  // Answers of single operations, by operation name ("objTypes", "near", ...).
  std::map<std::string, ORVPlaceList> answers;
  // Operations that answer nothing.
  std::vector<std::string> silent;
  std::vector<std::string> calls;
  // The queries handed out, in order.
  std::vector<std::shared_ptr<QXSearchQuery>> queries;

  std::vector<std::string> takeCalls();

  Result notesMapObjectsInMapObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                           const TypeIds& ids) override;
  std::shared_ptr<ORVMapObject> mapObjectWithWikiTitleInMap(
      const std::string&, const std::shared_ptr<ORVMap>&) override {
    return nullptr;
  }
  Result mapObjectsWithRecommendationsForUserLocation(
      const ORVHubUserRecord& user, const std::optional<std::string>& city) override;
  Result mapObjectInAddOnDBWithOrvaneIdsInMap(const std::vector<std::int64_t>& ids,
                                              const std::shared_ptr<ORVMap>& map) override;
  Result mapObjectsWithRecommendationsInMapObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                         const TypeIds& ids) override;
  Result mapObjectsWithNameInMapLocationSortCriteria(const std::string&,
                                                     const std::shared_ptr<ORVMap>&,
                                                     const std::optional<device::Location>&,
                                                     std::int64_t) override {
    return nullptr;
  }
  std::string normalizeSearchText(const std::string& text) override { return text; }
  Result pinnedMapObjectsWithResultObjectObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                       const TypeIds& ids) override;
  std::optional<ORVPlaceList> pinnedMapObjects() override { return std::nullopt; }
  Result pinnedAndBookmarkMapObjectsWithResultObjectObjectTypeIDs(const std::shared_ptr<ORVMap>&,
                                                                  const TypeIds&) override {
    return nullptr;
  }
  Result mapObjectsNearLocationActivePOIListOfMapObjectTypes(const device::Location& location,
                                                             const std::shared_ptr<ORVMap>& map,
                                                             const TypeIds& ids) override;
  Result mapObjectsNearestToLocationInMap(const device::Location&,
                                          const std::shared_ptr<ORVMap>&) override {
    return nullptr;
  }
  Result mapObjectsWithObjTypesInMap(const TypeIds& ids,
                                     const std::shared_ptr<ORVMap>& map) override;
  std::optional<std::vector<std::int64_t>> getObjectTypesForCategory(std::int64_t) override {
    return std::nullopt;
  }
  Result mapObjectsForTopPlacesBasedOnScoreObjectTypeIDsSearchQueryAtPage(
      const std::shared_ptr<ORVMap>& map, const TypeIds& ids,
      const std::shared_ptr<QXSearchQuery>& query, std::int64_t page) override;
  Result mapObjectsWithWikiPlusInMapObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                  const TypeIds& ids) override;
  Result cityArticle(const std::shared_ptr<ORVMap>& map) override;
  std::shared_ptr<ORVPublicMapObject> cityArticleOnlyWithArticle(
      const std::shared_ptr<ORVMap>& map) override;
  std::optional<std::string> cityArticleAbstract(const std::shared_ptr<ORVMap>& map) override;
  Result topPlacesObjectTypeIDs(const std::shared_ptr<ORVMap>& map, const TypeIds& ids) override;
  Result bookmarkedMapObjectsInMapListObjectTypeIDs(const std::shared_ptr<ORVMap>& map,
                                                    const ORVPersonalList& list,
                                                    const TypeIds& ids) override;
  Result mapObjectsForSearchQueryAtPageInMap(const std::shared_ptr<QXSearchQuery>& query,
                                             std::int64_t page,
                                             const std::shared_ptr<ORVMap>& map) override;
  Result mapObjectsWithObjTypesInMapLocationRadiusPage(const std::vector<std::string>& tags,
                                                       const std::shared_ptr<ORVMap>& map,
                                                       const device::Location& location,
                                                       std::uint64_t radius,
                                                       std::int64_t page) override;

  std::shared_ptr<ORVPublicMapObject> cityPlace;
  std::optional<std::string> cityAbstract;

 private:
  void record(const std::string& operation, const std::vector<std::string>& arguments);
  // Page `page` of the operation's list, under `query` (a new one when null).
  Result answer(const std::string& operation, std::int64_t page = 0,
                std::shared_ptr<QXSearchQuery> query = nullptr);

  bool paged_;
};

std::string ids(const std::vector<std::int64_t>& ids);
std::string mapName(const std::shared_ptr<ORVMap>& map);

// Each test runs on a fresh shell (its own storage, user defaults and an
// application package with the category database of data/osm), in English,
// with two maps: Porto searched through its database (map 9001, version 30)
// and Porto searched through its place index (map 9002, version 44), each
// answered by its own recording engine; the SQL engine is the first. No map
// covers a coordinate until `mapsCover` says so.
class GuideTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string resourcesDirectory() const { return temp_.file("resources"); }
  std::string storageDirectory() const { return temp_.file("storage"); }

  orvtest::TempDir temp_;
  std::shared_ptr<ORVMap> sqlMap_;
  std::shared_ptr<ORVMap> indexMap_;
  std::shared_ptr<RecordingQueries> sql_ = std::make_shared<RecordingQueries>(false);
  std::shared_ptr<RecordingQueries> index_ = std::make_shared<RecordingQueries>(true);
  bool mapsCover_ = false;
};

}  // namespace guidetest
