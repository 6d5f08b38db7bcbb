#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Prefix modes of a query text.
inline constexpr uint64_t QXSearchQueryString_PrefixOnAllWords = 1;  // every word may be a prefix
inline constexpr uint64_t QXSearchQueryString_PrefixOnLastWord = 2;  // only the last word
inline constexpr uint64_t QXSearchQueryString_NoPrefix = 3;          // whole words only

// One search of an index: the text, its prefix mode, an optional geographic
// restriction (a circle, a box, or both), how many hits, and tag filters. A
// plain value; the searchers read a copy of it.
//
// Mode: a paged search when nbHitsPerPage is not 0 or maxHitsToRetrieve is 0
// (page size nbHitsPerPage, or 10 when 0); otherwise the maxHitsToRetrieve
// best hits.
class QXSearchQuery {
 public:
  // A text tag every hit must carry, or a group of which a hit must carry at
  // least one (groups are for best-hits queries only).
  using TagFilter = std::variant<std::string, std::vector<std::string>>;

  // No text, prefix mode 1, no geographic restriction, 20 hits, no tags.
  QXSearchQuery() = default;
  explicit QXSearchQuery(uint64_t maxHitsToRetrieve) : maxHitsToRetrieve_(maxHitsToRetrieve) {}
  // A new query with the defaults and that text.
  static std::shared_ptr<QXSearchQuery> queryWithString(const std::string& text);

  // The setters return the query so that calls chain.
  // Sets the text and resets the prefix mode to 1.
  QXSearchQuery& setQueryString(std::optional<std::string> text);
  QXSearchQuery& setQueryStringType(std::optional<std::string> text, uint64_t type);
  // A circle; a box set before stays.
  QXSearchQuery& setGeolocQueryWithLatitudeLongitudeRadiusInMeter(float latitude, float longitude,
                                                                  uint64_t radius);
  // A box by two opposite corners in any order; a circle set before stays.
  QXSearchQuery& setGeolocQueryWithP1LatitudeP1LongitudeP2LatitudeP2Longitude(float p1Latitude,
                                                                              float p1Longitude,
                                                                              float p2Latitude,
                                                                              float p2Longitude);
  QXSearchQuery& setPaginationWithPageNbHitsPerPage(uint64_t page, uint64_t nbHitsPerPage);
  QXSearchQuery& addTagFilter(TagFilter tag);
  QXSearchQuery& addORTagsFilter(std::vector<std::string> tags);
  // Empties the tags; the text and the geographic restriction stay.
  QXSearchQuery& resetFilters();

  // The debug text, e.g. "Query(berlin)(PrefixAllWords)nbHits(20)". It does
  // not tell a list of tags from separate tags; cacheKey() does.
  std::string getAsString() const;
  std::string description() const { return getAsString(); }
  // A text that differs whenever two queries may differ in their result: every
  // field, floats exactly, texts length-prefixed, tag lists bracketed.
  std::string cacheKey() const;

  const std::optional<std::string>& strQuery() const { return strQuery_; }
  void setStrQuery(std::optional<std::string> text) { strQuery_ = std::move(text); }
  uint64_t strQueryType() const { return strQueryType_; }
  void setStrQueryType(uint64_t type) { strQueryType_ = type; }
  bool hasGeolocQuery() const { return hasGeolocQuery_; }
  void setHasGeolocQuery(bool value) { hasGeolocQuery_ = value; }
  bool geolocIsBoundingBox() const { return geolocIsBoundingBox_; }
  void setGeolocIsBoundingBox(bool value) { geolocIsBoundingBox_ = value; }
  float centerLatitude() const { return centerLatitude_; }
  void setCenterLatitude(float value) { centerLatitude_ = value; }
  float centerLongitude() const { return centerLongitude_; }
  void setCenterLongitude(float value) { centerLongitude_ = value; }
  uint64_t radius() const { return radius_; }
  void setRadius(uint64_t value) { radius_ = value; }
  float p1Latitude() const { return p1Latitude_; }
  void setP1Latitude(float value) { p1Latitude_ = value; }
  float p1Longitude() const { return p1Longitude_; }
  void setP1Longitude(float value) { p1Longitude_ = value; }
  float p2Latitude() const { return p2Latitude_; }
  void setP2Latitude(float value) { p2Latitude_ = value; }
  float p2Longitude() const { return p2Longitude_; }
  void setP2Longitude(float value) { p2Longitude_ = value; }
  uint64_t maxHitsToRetrieve() const { return maxHitsToRetrieve_; }
  void setMaxHitsToRetrieve(uint64_t value) { maxHitsToRetrieve_ = value; }
  uint64_t page() const { return page_; }
  void setPage(uint64_t value) { page_ = value; }
  uint64_t nbHitsPerPage() const { return nbHitsPerPage_; }
  void setNbHitsPerPage(uint64_t value) { nbHitsPerPage_ = value; }
  const std::vector<TagFilter>& tags() const { return tags_; }
  std::vector<TagFilter>& tags() { return tags_; }
  void setTags(std::vector<TagFilter> tags) { tags_ = std::move(tags); }

  // Whether the searcher runs this query page by page (see above).
  bool isPaged() const { return nbHitsPerPage_ != 0 || maxHitsToRetrieve_ == 0; }

 private:
  std::optional<std::string> strQuery_;
  uint64_t strQueryType_ = QXSearchQueryString_PrefixOnAllWords;
  bool hasGeolocQuery_ = false;
  bool geolocIsBoundingBox_ = false;
  float centerLatitude_ = 0;
  float centerLongitude_ = 0;
  uint64_t radius_ = 0;
  float p1Latitude_ = 0;
  float p1Longitude_ = 0;
  float p2Latitude_ = 0;
  float p2Longitude_ = 0;
  uint64_t maxHitsToRetrieve_ = 20;
  uint64_t page_ = 0;
  uint64_t nbHitsPerPage_ = 0;
  std::vector<TagFilter> tags_;
};
