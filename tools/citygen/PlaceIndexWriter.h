#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "citygen/Status.h"
#include "searchindex/objects/QXIndexable.h"

class ORVMapObjectIndexable;

namespace citygen {

class OsmCategories;
struct PlaceTables;
struct CategoryTree;

// The custom score of a place's index record, by a readable rule
// (data/osm/scores.json):
//
//   {"default": 1, "categories": {"1": 3, "30": 2.5}, "articles": {"2": 2, "6": 4, "7": 6}}
//
// A place scores the value of its level-1 category ("default" for another),
// plus the value of its article score when it has an article. Scores keep
// two decimals in the record.
class ScoreRule {
 public:
  static std::optional<ScoreRule> parse(const std::string& jsonText, Status& status);
  static std::optional<ScoreRule> load(const std::string& path, Status& status);

  double score(std::int32_t category, std::optional<std::int32_t> articleScore) const;

 private:
  double defaultScore_ = 0;
  std::map<std::int32_t, double> categories_;
  std::map<std::int32_t, double> articles_;
};

// A record of one of the program's index classes with the texts and tags it
// is found by: the package builder's form of an index entry. Everything but
// the texts and tags is the record's.
class IndexEntry final : public QXIndexable {
 public:
  IndexEntry(std::shared_ptr<QXIndexable> record, std::vector<std::string> texts,
             std::vector<std::string> tags);

  void serialize(QXSerializer& serializer) const override { record_->serialize(serializer); }
  void deserializeClassVersion(QXDeserializer& deserializer, uint64_t classVersion) override {
    record_->deserializeClassVersion(deserializer, classVersion);
  }
  std::optional<std::string> getUID() const override { return record_->getUID(); }
  std::optional<std::vector<std::string>> textToIndex() const override { return texts_; }
  std::optional<std::vector<std::string>> getTags() const override { return tags_; }
  std::optional<int> compare(const QXIndexable& other) const override;
  std::optional<uint64_t> classVersion() const override { return record_->classVersion(); }
  std::optional<float> getLatitude() const override { return record_->getLatitude(); }
  std::optional<float> getLongitude() const override { return record_->getLongitude(); }
  std::string description() const override { return record_->description(); }

  const std::shared_ptr<QXIndexable>& record() const { return record_; }

 private:
  std::shared_ptr<QXIndexable> record_;
  std::vector<std::string> texts_;
  std::vector<std::string> tags_;
};

// The global id of a place of map `mapId`: mapId * 100000 + the place's id
// in the map database. Stable for the same input and below 2^31, as the
// user-content index keeps 32-bit place ids; nothing when it does not fit
// (a map id above 21474 or a place id from 100000 on).
std::optional<std::int64_t> globalPlaceId(std::int64_t mapId, std::int64_t placeId);

// The record of a place (or an add-on hotel) with its texts (the local name,
// then its distinct names en, de, fr, it, es, an article title standing for
// the name of its language) and tags (its type and the
// type's level-2 and level-1 ids; "s2", "s6" or "s7" by its article score
// with its article titles folded as search texts).
struct PlaceIndexInput {
  std::int64_t mapId = 0;
  const PlaceTables* tables = nullptr;
  const OsmCategories* categories = nullptr;
  const ScoreRule* scores = nullptr;  // none: every score 0
};

// Writes the place index ("<base>.idx": one record per place and add-on
// hotel; roads with their house numbers) and the boundary index
// ("<base>.bidx": one record per boundary row, found by its id) of a city.
Status writePlaceIndex(const std::string& path, const PlaceIndexInput& input);
Status writeBoundaryIndex(const std::string& path, const PlaceTables& tables);
// Writes the category index "category_names.idx": one record per category
// node, found by its names in the five content languages and tagged with its
// own and its ancestors' ids.
Status writeCategoryIndex(const std::string& path, const CategoryTree& tree);

}  // namespace citygen
