/*
 * Builds up a search query through chained setters and turns it into two texts. getAsString() is
 * for people and leaves out what is not set; cacheKey() is for comparing queries and must stay
 * unambiguous. Both skip the geographic fields unless hasGeolocQuery_ is set, and then take the
 * box by its flag and the circle by a radius other than 0. A new field that affects results has to
 * be added to cacheKey(), or different queries would share a cached result.
 */
#include "searchindex/objects/QXSearchQuery.h"

#include <charconv>
#include <utility>

namespace {

// "%f": six decimals, whatever the process locale.
std::string fixed6(float value) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                               std::chars_format::fixed, 6);
  // to_chars writes no terminating zero, so the end comes from r.ptr. The largest float needs 39
  // digits, a point, six decimals and a sign, which fits in 64 characters.
  return std::string(buffer, r.ptr);
}

// The shortest text that reads back as exactly this float.
std::string exact(float value) {
  char buffer[64];
  // The float overload matters for the key: 1e-7 stays "1e-07" here, while fixed6() would print it
  // as "0.000000", like any other tiny number.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

// The byte count in front keeps neighbouring texts apart, whatever they contain: "a" and "b" give
// "1:a1:b", "ab" gives "2:ab".
void appendCounted(std::string& out, const std::string& text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

}  // namespace

std::shared_ptr<QXSearchQuery> QXSearchQuery::queryWithString(const std::string& text) {
  auto query = std::make_shared<QXSearchQuery>();
  query->setQueryString(text);
  return query;
}

QXSearchQuery& QXSearchQuery::setQueryString(std::optional<std::string> text) {
  return setQueryStringType(std::move(text), QXSearchQueryString_PrefixOnAllWords);
}

QXSearchQuery& QXSearchQuery::setQueryStringType(std::optional<std::string> text, uint64_t type) {
  strQuery_ = std::move(text);
  strQueryType_ = type;
  return *this;
}

QXSearchQuery& QXSearchQuery::setGeolocQueryWithLatitudeLongitudeRadiusInMeter(float latitude,
                                                                               float longitude,
                                                                               uint64_t radius) {
  hasGeolocQuery_ = true;
  centerLatitude_ = latitude;
  centerLongitude_ = longitude;
  // A radius of 0 amounts to no circle: the texts below leave it out.
  radius_ = radius;
  return *this;
}

QXSearchQuery& QXSearchQuery::setGeolocQueryWithP1LatitudeP1LongitudeP2LatitudeP2Longitude(
    float p1Latitude, float p1Longitude, float p2Latitude, float p2Longitude) {
  hasGeolocQuery_ = true;
  geolocIsBoundingBox_ = true;
  p1Latitude_ = p1Latitude;
  p1Longitude_ = p1Longitude;
  p2Latitude_ = p2Latitude;
  p2Longitude_ = p2Longitude;
  return *this;
}

QXSearchQuery& QXSearchQuery::setPaginationWithPageNbHitsPerPage(uint64_t page,
                                                                 uint64_t nbHitsPerPage) {
  // The page alone does not make a query paged: with nbHitsPerPage 0 and the default 20 hits,
  // isPaged() stays false.
  page_ = page;
  nbHitsPerPage_ = nbHitsPerPage;
  return *this;
}

QXSearchQuery& QXSearchQuery::addTagFilter(TagFilter tag) {
  tags_.push_back(std::move(tag));
  return *this;
}

QXSearchQuery& QXSearchQuery::addORTagsFilter(std::vector<std::string> tags) {
  // The vector becomes one entry of tags_, a group, even when it holds one tag or none.
  tags_.emplace_back(std::move(tags));
  return *this;
}

QXSearchQuery& QXSearchQuery::resetFilters() {
  tags_.clear();
  return *this;
}

std::string QXSearchQuery::getAsString() const {
  std::string out = "Query(" + strQuery_.value_or("") + ")";
  switch (strQueryType_) {
    case QXSearchQueryString_NoPrefix:
      out += "(NoPrefix";
      break;
    case QXSearchQueryString_PrefixOnAllWords:
      out += "(PrefixAllWords)";
      break;
    case QXSearchQueryString_PrefixOnLastWord:
      out += "(PrefixLastWord)";
      break;
    default:
      break;
  }
  if (hasGeolocQuery_) {
    if (geolocIsBoundingBox_) {
      out += "+BBox(" + fixed6(p1Latitude_) + "," + fixed6(p1Longitude_) + ")(" +
             fixed6(p2Latitude_) + "," + fixed6(p2Longitude_) + ")";
    }
    if (radius_ != 0) {
      out += "+Around(" + fixed6(centerLatitude_) + "," + fixed6(centerLongitude_) + ")Dist(" +
             std::to_string(radius_) + ")";
    }
  }
  if (maxHitsToRetrieve_ != 0) out += "nbHits(" + std::to_string(maxHitsToRetrieve_) + ")";
  if (nbHitsPerPage_ != 0 || page_ != 0) {
    out += "hitsPerPage(" + std::to_string(nbHitsPerPage_) + ")Page(" + std::to_string(page_) + ")";
  }
  if (!tags_.empty()) {
    out += "Tags(";
    // One flag serves both loops, so the commas run on across groups: "a" followed by the group b,
    // c prints "Tags(a,b,c)".
    bool first = true;
    for (const TagFilter& tag : tags_) {
      if (const auto* text = std::get_if<std::string>(&tag)) {
        if (!first) out += ",";
        out += *text;
        first = false;
      } else {
        for (const std::string& alternative : std::get<std::vector<std::string>>(tag)) {
          if (!first) out += ",";
          out += alternative;
          first = false;
        }
      }
    }
    out += ")";
  }
  return out;
}

// The text "berlin" with defaults gives "q6:berlin|m1|n20|p0,0|t".
std::string QXSearchQuery::cacheKey() const {
  std::string key = "q";
  // No text leaves a bare "q", while an empty text adds "0:", so the two have different keys.
  if (strQuery_) appendCounted(key, *strQuery_);
  key += "|m" + std::to_string(strQueryType_);
  if (hasGeolocQuery_) {
    if (geolocIsBoundingBox_) {
      key += "|b" + exact(p1Latitude_) + "," + exact(p1Longitude_) + "," + exact(p2Latitude_) +
             "," + exact(p2Longitude_);
    }
    if (radius_ != 0) {
      key += "|c" + exact(centerLatitude_) + "," + exact(centerLongitude_) + "," +
             std::to_string(radius_);
    }
  }
  key += "|n" + std::to_string(maxHitsToRetrieve_) + "|p" + std::to_string(page_) + "," +
         std::to_string(nbHitsPerPage_) + "|t";
  for (const TagFilter& tag : tags_) {
    if (const auto* text = std::get_if<std::string>(&tag)) {
      appendCounted(key, *text);
    } else {
      // Brackets mark a group: "a" followed by the group b gives "1:a[1:b]", two separate tags
      // give "1:a1:b".
      key += '[';
      for (const std::string& alternative : std::get<std::vector<std::string>>(tag)) {
        appendCounted(key, alternative);
      }
      key += ']';
    }
  }
  return key;
}
