#include "citygen/OsmCityBuilder.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include "citygen/AddonFeatureWriter.h"
#include "citygen/ArticleSetWriter.h"
#include "citygen/CityDescription.h"
#include "citygen/Coastline.h"
#include "citygen/MapDatabaseWriter.h"
#include "citygen/MercatorGeometry.h"
#include "citygen/OrvbinWriter.h"
#include "citygen/OsmCategories.h"
#include "citygen/OsmHotelTable.h"
#include "citygen/OsmStyle.h"
#include "citygen/OsmWikipediaList.h"
#include "citygen/PlaceIndexWriter.h"
#include "citygen/PlaceTables.h"
#include "citygen/SqliteFile.h"
#include "citygen/StyleSheetWriter.h"
#include "places/ORVSearchThread.h"
#include "platform/base/Database.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/TestSteps.h"

namespace citygen {

namespace {

using geo::MercatorPoint;
using geo::Ring;
using geo::Run;

// Metres by which a feature also counts for the neighbouring base tiles and
// sub-tiles, so that icons and labels near an edge are drawn on both sides.
constexpr double kTileMargin = 100;
// The folder an import writes its files into before they move into place.
constexpr const char* kStagingPrefix = ".citygen-";
// Ids of drawn features that are no place (places use their place id).
constexpr std::int32_t kFirstPlainFid = 1'000'000;
// How far apart two ways of one name in one district may lie and still be
// one street.
constexpr double kStreetGap = 120;
// How far the nearest named district may be to lend a place its name.
constexpr double kDistrictReach = 1500;
// How far a house number may lie from the street its address names.
constexpr double kAddressReach = 1000;
// The level-1 category of hotels, drawn from the add-on database.
constexpr std::int32_t kHotelCategory = 14;
// The level-1 category of roads: their places are streets.
constexpr std::int32_t kRoadCategory = 29;
// The object type of metro stations.
constexpr std::int32_t kMetroStationType = 6011;
// How far a stop of a line may lie from the station of its name.
constexpr double kStopReach = 500;
// The object type of cities and towns, which the program names by their name
// in the content language.
constexpr std::int32_t kCityType = 20100;
// The object type of peaks, whose details show their elevation.
constexpr std::int32_t kPeakType = 7041;
// The object type of squares; a square drawn as an area and named again by a
// node is one place.
constexpr std::int32_t kSquareType = 1045;
constexpr double kSquareReach = 150;
// The largest share of the buildings, land use and streets that a sea closed
// from the coastline may cover; more means the coast was closed the wrong way
// round, and no sea is drawn rather than a sea over the city.
constexpr double kMaxLandInSea = 0.2;
// The width a street stands for when the land is weighed, in metres.
constexpr double kStreetWidth = 8;
// The longest stretch of a street one land sample stands for, in metres.
constexpr double kStreetSampleStep = 25;
// The least mean width, in metres, of the part of an area the box cuts off
// that carries the area's name: about a label's height at zoom 14.
constexpr double kMinCutWidth = 60;

std::optional<std::string> tag(const osm::Tags& tags, std::string_view key) {
  const std::string* value = tags.get(key);
  if (!value || value->empty()) return std::nullopt;
  return *value;
}

std::optional<std::string> firstTag(const osm::Tags& tags,
                                    std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    if (auto value = tag(tags, key)) return value;
  }
  return std::nullopt;
}

// The article titles in the content languages that a "wikipedia" tag
// ("pt:Palácio da Bolsa") or "wikipedia:xx" tags give; nothing when the
// object has no such tag (a tag in another language gives a row without
// titles).
std::optional<LanguageTexts> wikipediaTitles(const osm::Tags& tags) {
  std::optional<LanguageTexts> titles;
  const auto languageIndex = [](std::string_view code) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < 5; ++i) {
      if (code == kContentLanguages[i]) return i;
    }
    return std::nullopt;
  };
  for (const auto& [key, value] : tags.items()) {
    if (value.empty()) continue;
    std::string_view code;
    std::string title;
    if (key == "wikipedia") {
      const auto colon = value.find(':');
      if (colon == std::string::npos) {
        if (!titles) titles.emplace();
        continue;
      }
      code = std::string_view(value).substr(0, colon);
      title = value.substr(colon + 1);
    } else if (key.rfind("wikipedia:", 0) == 0) {
      code = std::string_view(key).substr(10);
      title = value;
      // "wikipedia:de" = "de:Börse" names the language twice.
      if (title.size() > code.size() && title.compare(0, code.size(), code) == 0 &&
          title[code.size()] == ':') {
        title = title.substr(code.size() + 1);
      }
    } else {
      continue;
    }
    if (!titles) titles.emplace();
    const auto index = languageIndex(code);
    if (index && !title.empty()) (*titles)[*index] = title;
  }
  return titles;
}

// A feature's name, names in the content languages, ref and house number.
void setTexts(MapFeature& f, const osm::Tags& tags) {
  f.name = tag(tags, "name");
  f.nameEn = tag(tags, "name:en");
  f.nameDe = tag(tags, "name:de");
  f.nameFr = tag(tags, "name:fr");
  f.nameEs = tag(tags, "name:es");
  f.nameIt = tag(tags, "name:it");
  f.ref = tag(tags, "ref");
  f.houseNumber = tag(tags, "addr:housenumber");
}

std::optional<double> parseNumber(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The tags by which a way is drawn: a covered way or one below the ground
// (layer < 0) is drawn as a tunnel.
osm::Tags drawnTags(const osm::Tags& tags) {
  if (tags.get("tunnel")) return tags;
  const std::string* covered = tags.get("covered");
  const std::string* layer = tags.get("layer");
  const auto level = layer ? parseNumber(*layer) : std::nullopt;
  if ((covered && *covered == "yes") || (level && *level < 0)) {
    osm::Tags out = tags;
    out.add("tunnel", "yes");
    return out;
  }
  return tags;
}

// A multipolygon of a highway is an area even without area=yes.
osm::Tags areaTags(const osm::Area& area) {
  if (!area.fromRelation || !area.tags.get("highway") || area.tags.get("area")) return area.tags;
  osm::Tags out = area.tags;
  out.add("area", "yes");
  return out;
}

// The elevation of a peak as its details show it ("2599 m"), from an "ele"
// tag in metres.
std::optional<std::string> elevationText(const osm::Tags& tags) {
  const std::string* ele = tags.get("ele");
  if (!ele) return std::nullopt;
  std::string number = *ele;
  if (number.size() > 2 && number.compare(number.size() - 2, 2, " m") == 0) {
    number.resize(number.size() - 2);
  }
  const auto value = parseNumber(number);
  if (!value || *value < -500 || *value > 9000) return std::nullopt;
  return std::to_string(static_cast<long>(std::lround(*value))) + " m";
}

// The rank of a settlement for its label: cities first, hamlets last; other
// places none.
std::optional<int> settlementRank(const osm::Tags& tags) {
  const std::string* place = tags.get("place");
  if (!place) return std::nullopt;
  static const char* const kRanks[] = {"city", "town", "village", "hamlet"};
  for (int i = 0; i < 4; ++i) {
    if (*place == kRanks[i]) return i;
  }
  return std::nullopt;
}

// A name as the data tables match it: composed (the extracts hold both
// composed and decomposed accents), then folded as search texts are.
std::string matchKey(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return ORVSearchThread::normalizeSearchText(name);
  const icu::UnicodeString composed = nfc->normalize(icu::UnicodeString::fromUTF8(name), status);
  if (U_FAILURE(status)) return ORVSearchThread::normalizeSearchText(name);
  std::string text;
  composed.toUTF8String(text);
  return ORVSearchThread::normalizeSearchText(text);
}

double distance(const MercatorPoint& a, const MercatorPoint& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

Ring project(const std::vector<osm::LonLat>& points) {
  Ring ring;
  ring.reserve(points.size());
  for (const auto& p : points) ring.push_back(geo::toMercator(p));
  // A ring's closing vertex repeats its first; polygons close by themselves.
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  return ring;
}

struct ProjectedPolygon {
  Ring outer;
  std::vector<Ring> inners;
  double area = 0;
};

std::vector<ProjectedPolygon> projectArea(const osm::Area& area) {
  std::vector<ProjectedPolygon> polygons;
  for (const osm::Polygon& p : area.polygons) {
    ProjectedPolygon out;
    out.outer = project(p.outer);
    if (out.outer.size() < 3) continue;
    for (const auto& inner : p.inners) {
      Ring ring = project(inner);
      if (ring.size() >= 3) out.inners.push_back(std::move(ring));
    }
    out.area = std::abs(geo::signedArea(out.outer));
    polygons.push_back(std::move(out));
  }
  std::sort(polygons.begin(), polygons.end(),
            [](const auto& a, const auto& b) { return a.area > b.area; });
  return polygons;
}

// Whether a drawn way is a street or road on the ground: the land that a sea
// must not cover (piers and bridges may lie over the water).
bool isLandStreet(const osm::Tags& tags) {
  const std::string* highway = tags.get("highway");
  if (!highway || tags.get("bridge") || tags.get("man_made")) return false;
  static const std::set<std::string> kStreets = {
      "motorway",      "motorway_link", "trunk",        "trunk_link",
      "primary",       "primary_link",  "secondary",    "secondary_link",
      "tertiary",      "tertiary_link", "unclassified", "residential",
      "living_street", "service",       "pedestrian",   "road"};
  return kStreets.count(*highway) > 0;
}

// Whether an area is a building or land use on the ground (land use that
// holds water, as harbours and basins do, does not count).
bool isLandArea(const osm::Tags& tags) {
  if (tags.get("man_made")) return false;
  const std::string* building = tags.get("building");
  if (building && *building != "no") return true;
  const std::string* landuse = tags.get("landuse");
  static const std::set<std::string> kWet = {"basin",       "reservoir", "salt_pond",
                                             "aquaculture", "harbour",   "port"};
  return landuse && kWet.count(*landuse) == 0;
}

// An administrative area whose name places inside it take at its level.
struct AdminArea {
  int level = 0;
  std::string name;
  std::vector<ProjectedPolygon> polygons;
  geo::MercatorBox box;

  bool contains(const MercatorPoint& p) const {
    if (!box.contains(p)) return false;
    for (const auto& polygon : polygons) {
      if (!geo::contains(polygon.outer, p)) continue;
      if (std::none_of(polygon.inners.begin(), polygon.inners.end(),
                       [&](const Ring& hole) { return geo::contains(hole, p); })) {
        return true;
      }
    }
    return false;
  }
};

// A named district given as a point (place=suburb, quarter, ...).
struct District {
  int level = 0;
  std::string name;
  MercatorPoint at;
};

// A street: the named road ways joined end to end.
struct Street {
  std::int64_t placeId = 0;
  std::vector<Run> runs;
};

// A house number waiting for its street.
struct PendingAddress {
  std::string houseNumber;
  std::string street;
  MercatorPoint at;
};

class Import {
 public:
  Import(const OsmCategories& categories, const OsmStyle& style, const osm::Extract& extract,
         const OsmCityIdentity& city, const OsmWikipediaList* wikipedia,
         const OsmHotelTable* hotels, const ScoreRule* scores, const FeaturedRatings* featured)
      : categories_(categories),
        style_(style),
        extract_(extract),
        city_(city),
        wikipedia_(wikipedia),
        hotels_(hotels),
        scores_(scores),
        featured_(featured) {
    for (const std::string& word : categories_.nameWords(kSquareType)) {
      const bool end = word.front() == '-';
      const std::string folded = matchKey(end ? word.substr(1) : word);
      if (!folded.empty()) squareWords_.push_back({folded, end});
    }
  }

  Status run(const std::string& mapsDirectory, OsmImportReport& report) {
    bounds_ = extract_.headerBounds && !extract_.headerBounds->empty() ? *extract_.headerBounds
                                                                       : extract_.dataBounds;
    if (bounds_.empty()) return Status::failure("the extract holds no positions");
    box_ = geo::toMercator(bounds_);

    collectBoundaries();
    for (const osm::Node& node : extract_.nodes) addNode(node);
    for (const osm::Area& area : extract_.areas) {
      if (!area.fromRelation) areaWays_.insert(area.id);
    }
    for (const osm::Way& way : extract_.ways) addWay(way);
    addNamedLines();
    for (const osm::Area& area : extract_.areas) addArea(area);
    for (const osm::Area& area : extract_.cutAreas) addCutSquare(area);
    buildStreets();
    addLatePlaces();
    tieAddresses();
    addSea(report);
    assignBoundaries();
    applyHotelTable(report);
    buildArticles(report);
    buildMetro();

    report.bounds = bounds_;
    report.features = features_.size();
    report.places = tables_.places.size();
    report.streets = streets_.size();
    report.hotels = tables_.addonPlaces.size();
    report.addresses = tables_.addresses.size();
    report.boundaries = tables_.boundaries.size();
    report.articles = tables_.articles.size();
    report.stations = tables_.stations.size();
    report.lines = tables_.lines.size();
    report.incompleteWays = extract_.incompleteWays;
    report.incompleteRelations = extract_.incompleteRelations;
    // A package that lists nothing is no city: most likely the wrong extract.
    if (tables_.places.empty() && tables_.addonPlaces.empty()) {
      return Status::failure(
          "the extract holds no named street and no named place; no package "
          "was written");
    }
    const Status written = write(mapsDirectory, report);
    if (!written.ok()) return written;
    return writeArticleSets(mapsDirectory, report);
  }

 private:
  // --- Places -----------------------------------------------------------------------------

  PlaceRow makePlace(std::int32_t type, const osm::Tags& tags, const MercatorPoint& at) {
    PlaceRow p;
    p.id = nextPlaceId_++;
    p.type = type;
    p.name = tag(tags, "name").value_or("");
    p.nameEn = tag(tags, "name:en");
    p.nameDe = tag(tags, "name:de");
    p.nameFr = tag(tags, "name:fr");
    p.nameIt = tag(tags, "name:it");
    p.nameEs = tag(tags, "name:es");
    // A city or town without an English name goes by its own in English, as
    // most do there: without one it would be shown nowhere in English.
    if (type == kCityType && !p.nameEn && !p.name.empty()) p.nameEn = p.name;
    const osm::LonLat position = geo::toLonLat(at);
    p.latitude = position.lat;
    p.longitude = position.lon;
    p.phone = firstTag(tags, {"phone", "contact:phone"});
    p.website = firstTag(tags, {"website", "contact:website", "url"});
    p.openingHours = tag(tags, "opening_hours");
    p.houseNumber = tag(tags, "addr:housenumber");
    p.street = tag(tags, "addr:street");
    p.cuisine = tag(tags, "cuisine");
    p.denomination = tag(tags, "denomination");
    p.operatorName = tag(tags, "operator");
    if (const auto stars = tag(tags, "stars")) p.rating = parseNumber(*stars);
    if (type == kPeakType) p.street = elevationText(tags);
    if (auto titles = wikipediaTitles(tags)) articleTags_.emplace(p.id, std::move(*titles));
    return p;
  }

  // A place of an object type at a point: a row when it is named and inside
  // the box, and its icon when a style class draws its category.
  void addPlace(std::int32_t type, const osm::Tags& tags, const MercatorPoint& at) {
    const auto lineage = categories_.lineage(type);
    if (!lineage) return;
    std::optional<std::int64_t> placeId;
    const bool hotel = lineage->category == kHotelCategory;
    if (type == kSquareType && joinSquare(tags, at)) return;
    if (tag(tags, "name") && box_.contains(at)) {
      PlaceRow row = makePlace(type, tags, at);
      if (type == kSquareType) squares_.push_back({matchKey(row.name), at, tables_.places.size()});
      placeId = row.id;
      placePoints_.emplace(row.id, at);
      (hotel ? tables_.addonPlaces : tables_.places).push_back(std::move(row));
    }
    const StyleClass* cls = style_.classForPlace(*lineage, tags);
    if (!cls || !box_.contains(at)) return;
    if (cls->addon) {
      AddonFeature f;
      f.orvaneId = placeId.value_or(nextFid_++);
      f.name = tag(tags, "name");
      f.ruleGroupId = cls->ruleGroup;
      f.status = 0;
      f.level = cls->kind;
      f.type = AddonFeature::Type::Point;
      f.parts = {{{at}}};
      addon_.features.push_back(std::move(f));
      addonClasses_.insert(cls);
      return;
    }
    MapFeature f;
    f.type = MapFeature::Type::Point;
    f.parts = {{at}};
    setTexts(f, tags);
    // Settlements are labelled by rank, then the more populous first.
    double order = 0;
    if (const auto rank = settlementRank(tags)) {
      const auto population = tag(tags, "population");
      const auto people = population ? parseNumber(*population) : std::nullopt;
      order = *rank * 1e12 - std::clamp(people.value_or(0.0), 0.0, 1e11);
    }
    addFeature(cls, std::move(f), order, placeId);
  }

  // A square named both by a node and by its area is one place, with the
  // names in every language either gives.
  bool joinSquare(const osm::Tags& tags, const MercatorPoint& at) {
    const auto name = tag(tags, "name");
    if (!name) return false;
    const std::string key = matchKey(*name);
    for (const Square& square : squares_) {
      if (square.key != key || distance(square.at, at) > kSquareReach) continue;
      PlaceRow& row = tables_.places[square.row];
      const auto fill = [&](std::optional<std::string>& slot, std::string_view language) {
        if (!slot) slot = tag(tags, language);
      };
      fill(row.nameEn, "name:en");
      fill(row.nameDe, "name:de");
      fill(row.nameFr, "name:fr");
      fill(row.nameIt, "name:it");
      fill(row.nameEs, "name:es");
      return true;
    }
    return false;
  }

  // Whether a name says its object is a square: one of its words is a word
  // of the square type's "nameWords" ("Praça Nova"), or ends in one marked
  // as the end of a word ("Marktplatz").
  bool namedAsSquare(const std::string& name) const {
    std::size_t start = 0;
    while (start < name.size()) {
      std::size_t end = start;
      // Words end at ASCII blanks and punctuation; other bytes are letters.
      while (end < name.size() && (static_cast<unsigned char>(name[end]) >= 0x80 ||
                                   std::isalnum(static_cast<unsigned char>(name[end])))) {
        ++end;
      }
      // Folded one by one: folding leaves out the blanks between words.
      const std::string word = matchKey(name.substr(start, end - start));
      for (const SquareWord& w : squareWords_) {
        if (word == w.word || (w.end && word.size() > w.word.size() && word.ends_with(w.word))) {
          return true;
        }
      }
      start = end + 1;
    }
    return false;
  }

  // A road or pedestrian area named as a square: a square there too.
  bool isSquareByName(const osm::Tags& tags) const {
    if (!tags.get("highway") && !tags.get("area:highway")) return false;
    const auto name = tag(tags, "name");
    return name && namedAsSquare(*name);
  }

  // Where a place drawn as an area stands: inside its largest polygon, or
  // where that lies beyond the box, inside the part of a polygon within it;
  // nothing when no part is within the box.
  std::optional<MercatorPoint> pointInBox(const std::vector<ProjectedPolygon>& polygons) const {
    for (const ProjectedPolygon& polygon : polygons) {
      const MercatorPoint inside = geo::insidePoint(polygon.outer, polygon.inners);
      if (box_.contains(inside)) return inside;
    }
    for (const ProjectedPolygon& polygon : polygons) {
      const Ring part = geo::clipRing(polygon.outer, box_);
      if (part.size() < 3) continue;
      const MercatorPoint inside = geo::insidePoint(part, polygon.inners);
      if (box_.contains(inside)) return inside;
    }
    return std::nullopt;
  }

  // Whether a square of `name`, listed or to come, lies on or beside the
  // lines of `runs`.
  bool squareBeside(const std::string& name, const std::vector<Run>& runs) const {
    const std::string key = matchKey(name);
    const auto beside = [&](const MercatorPoint& at) {
      for (const Run& run : runs) {
        for (std::size_t i = 0; i < run.size(); ++i) {
          const double d = i + 1 < run.size() ? geo::distanceToSegment(at, run[i], run[i + 1])
                                              : distance(at, run[i]);
          if (d <= kSquareReach) return true;
        }
      }
      return false;
    };
    for (const Square& square : squares_) {
      if (square.key == key && beside(square.at)) return true;
    }
    for (const LatePlace& late : latePlaces_) {
      if (late.type != kSquareType) continue;
      const auto lateName = tag(late.tags, "name");
      if (lateName && matchKey(*lateName) == key && beside(late.at)) return true;
    }
    return false;
  }

  // Places that the rules for squares and for places cut by the box add are
  // numbered after all the others, so that adding them leaves the ids of the
  // places listed before (which bookings, notes and lists keep) as they were.
  void addLatePlace(std::int32_t type, const osm::Tags& tags, const MercatorPoint& at) {
    latePlaces_.push_back({type, tags, at});
  }

  void addLatePlaces() {
    for (const LatePlace& late : latePlaces_) addPlace(late.type, late.tags, late.at);
    latePlaces_.clear();
  }

  // joinSquare() for the squares still to come: the names in languages the
  // square lacks go to it.
  bool joinLateSquare(const osm::Tags& tags, const MercatorPoint& at) {
    const auto name = tag(tags, "name");
    if (!name) return false;
    const std::string key = matchKey(*name);
    for (LatePlace& late : latePlaces_) {
      if (late.type != kSquareType || distance(late.at, at) > kSquareReach) continue;
      const auto lateName = tag(late.tags, "name");
      if (!lateName || matchKey(*lateName) != key) continue;
      for (const std::string_view language :
           {"name:en", "name:de", "name:fr", "name:it", "name:es"}) {
        const std::string* value = tags.get(language);
        if (value && !late.tags.get(language)) late.tags.add(std::string(language), *value);
      }
      return true;
    }
    return false;
  }

  void addNode(const osm::Node& node) {
    const MercatorPoint at = geo::toMercator(node.position);
    noteAddress(node.tags, at);
    if (const auto type = categories_.objectTypeFor(node.tags)) {
      addPlace(*type, node.tags, at);
      return;
    }
    if (const StyleClass* cls = style_.classFor(StyleClass::Geometry::Point, node.tags)) {
      if (!box_.contains(at)) return;
      MapFeature f;
      f.type = MapFeature::Type::Point;
      f.parts = {{at}};
      setTexts(f, node.tags);
      addFeature(cls, std::move(f), 0, std::nullopt);
    }
  }

  void addWay(const osm::Way& way) {
    std::vector<Run> runs;
    for (const auto& points : way.runs) {
      Run run;
      run.reserve(points.size());
      for (const auto& p : points) run.push_back(geo::toMercator(p));
      if (run.size() >= 2) runs.push_back(std::move(run));
    }
    if (runs.empty()) return;
    if (isLandStreet(way.tags)) {
      for (const Run& run : runs) noteStreetLand(run);
    }
    const std::string* natural = way.tags.get("natural");
    if (natural && *natural == "coastline") {
      for (const Run& run : runs) {
        // Only a whole way can be joined to its neighbours by its end nodes.
        coast_.push_back({way.complete ? way.firstNode : 0, way.complete ? way.lastNode : 0, run});
      }
    }
    if (const StyleClass* cls = style_.classFor(StyleClass::Geometry::Line, drawnTags(way.tags))) {
      MapFeature f;
      f.type = MapFeature::Type::Line;
      // A named way of one piece waits to be joined with the ways that go on
      // from its ends under the same name, so that its label repeats along
      // the whole line at the label spacing, not once per way.
      if (way.complete && runs.size() == 1 && tag(way.tags, "name")) {
        setTexts(f, way.tags);
        namedLines_[lineKey(cls, f)].push_back({way.firstNode, way.lastNode, runs.front()});
        lineFeatures_.emplace(lineKey(cls, f), std::make_pair(cls, f));
      } else {
        for (const Run& run : runs) {
          for (Run& part : geo::clipRun(run, box_)) f.parts.push_back(std::move(part));
        }
        if (!f.parts.empty()) {
          setTexts(f, way.tags);
          addFeature(cls, std::move(f), 0, std::nullopt);
        }
      }
    }
    const auto type = categories_.objectTypeFor(way.tags);
    if (!type) return;
    const auto lineage = categories_.lineage(*type);
    if (lineage && lineage->category == kRoadCategory) {
      if (const auto name = tag(way.tags, "name")) {
        streetPieces_.push_back({*name, &way, *type, std::move(runs), {}, {}, {}, false});
      }
      return;
    }
    // A closed way that became an area is placed from the area.
    if (way.closed && areaWays_.count(way.id)) return;
    // Placed halfway along its longest stretch inside the box. One whose
    // longest stretch overall has its middle beyond the box comes after the
    // others (see addLatePlace()).
    Run longest;
    const Run* whole = &runs.front();
    for (const Run& run : runs) {
      if (geo::length(run) > geo::length(*whole)) whole = &run;
      for (Run& part : geo::clipRun(run, box_)) {
        if (geo::length(part) > geo::length(longest)) longest = std::move(part);
      }
    }
    if (longest.empty()) return;
    if (box_.contains(geo::halfway(*whole))) {
      addPlace(*type, way.tags, geo::halfway(longest));
    } else {
      addLatePlace(*type, way.tags, geo::halfway(longest));
    }
  }

  void addArea(const osm::Area& area) {
    const std::vector<ProjectedPolygon> polygons = projectArea(area);
    if (polygons.empty()) return;
    const osm::Tags tags = areaTags(area);
    if (isLandArea(tags)) {
      for (const ProjectedPolygon& polygon : polygons) {
        land_.push_back({geo::insidePoint(polygon.outer, polygon.inners), polygon.area});
      }
    }
    if (const StyleClass* cls = style_.classFor(StyleClass::Geometry::Area, tags)) {
      bool named = false;
      for (const ProjectedPolygon& polygon : polygons) {
        MapFeature f;
        f.type = MapFeature::Type::Polygon;
        Ring outer = geo::clipRing(polygon.outer, box_);
        if (outer.size() < 3) continue;
        // Outer rings counter-clockwise, holes clockwise, for the non-zero rule.
        if (geo::signedArea(outer) < 0) std::reverse(outer.begin(), outer.end());
        const double size = geo::signedArea(outer);
        if (!(size > 0)) continue;
        f.parts.push_back(std::move(outer));
        for (const Ring& inner : polygon.inners) {
          Ring hole = geo::clipRing(inner, box_);
          if (hole.size() < 3) continue;
          if (geo::signedArea(hole) > 0) std::reverse(hole.begin(), hole.end());
          f.parts.push_back(std::move(hole));
        }
        // Only the largest part of a multipolygon carries the name, so that
        // it is labelled once; a strip that the box cuts off the edge of an
        // area lying mostly beyond it carries none, as its label would stand
        // at the map's edge over nothing of the area.
        if (!named && !stripAtTheEdge(f.parts.front(), size, polygon.area)) {
          setTexts(f, tags);
          named = true;
        }
        addFeature(cls, std::move(f), -size, std::nullopt);
      }
    }
    const MercatorPoint inside = geo::insidePoint(polygons.front().outer, polygons.front().inners);
    noteAddress(tags, inside);
    const std::string* boundary = tags.get("boundary");
    if (boundary && *boundary == "administrative") return;
    if (const auto type = categories_.objectTypeFor(tags)) {
      const auto lineage = categories_.lineage(*type);
      if (lineage && lineage->category == kRoadCategory) {
        // A street's area drawn as a multipolygon is a piece of that street
        // (a closed way is one already); one named as a square becomes that
        // square when the streets are built.
        if (area.fromRelation && tag(tags, "name")) {
          osm::Way& outline = areaOutlines_.emplace_back();
          outline.id = -area.id;
          outline.tags = tags;
          outline.firstNode = outline.lastNode = -area.id;
          std::vector<Run> runs;
          for (const ProjectedPolygon& polygon : polygons) {
            Run run = polygon.outer;
            run.push_back(run.front());
            runs.push_back(std::move(run));
          }
          streetPieces_.push_back(
              {*tag(tags, "name"), &outline, *type, std::move(runs), {}, {}, {}, false});
        }
        return;
      }
      // A place cut by the box keeps the part inside it.
      if (box_.contains(inside)) {
        addPlace(*type, tags, inside);
      } else if (const auto at = pointInBox(polygons)) {
        addLatePlace(*type, tags, *at);
      }
    } else if (tags.get("area:highway") && isSquareByName(tags)) {
      if (const auto at = pointInBox(polygons)) addLatePlace(kSquareType, tags, *at);
    }
  }

  // Whether the part `inside` (of area `size`) that the box leaves of a
  // polygon of area `whole` is a narrow strip along its edge: less than half
  // of the polygon, and narrower than kMinCutWidth.
  static bool stripAtTheEdge(const Ring& inside, double size, double whole) {
    if (size >= whole / 2) return false;
    const geo::MercatorBox box = geo::boxOf(std::vector<Run>{inside});
    const double length = std::max(box.maxX - box.minX, box.maxY - box.minY);
    return length > 0 && size / length < kMinCutWidth;
  }

  // A square mapped as a multipolygon that the extract cut, or a pedestrian
  // area named as one: placed inside what of it lies in the box.
  void addCutSquare(const osm::Area& area) {
    const auto type = categories_.objectTypeFor(area.tags);
    const bool tagged = type && *type == kSquareType;
    if (!tagged && !isSquareByName(area.tags)) return;
    std::vector<ProjectedPolygon> polygons = projectArea(area);
    for (ProjectedPolygon& polygon : polygons) {
      Ring inside = geo::clipRing(polygon.outer, box_);
      if (inside.size() < 3) continue;
      const MercatorPoint at = geo::insidePoint(inside, polygon.inners);
      if (tagged) {
        addPlace(kSquareType, area.tags, at);
      } else {
        addLatePlace(kSquareType, area.tags, at);
      }
      return;
    }
  }

  // --- Drawn features --------------------------------------------------------------------

  // A named line waiting to be joined: its end nodes and positions.
  struct LinePiece {
    std::int64_t first = 0;
    std::int64_t last = 0;
    Run run;
  };

  static std::string lineKey(const StyleClass* cls, const MapFeature& f) {
    std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(cls));
    for (const auto* text :
         {&f.name, &f.nameEn, &f.nameDe, &f.nameFr, &f.nameEs, &f.nameIt, &f.ref, &f.houseNumber}) {
      key += '\x1f';
      if (*text) key += **text + '\x1e';
    }
    return key;
  }

  // Joins the named lines of one class and texts that meet end to end into
  // longer lines (a way meeting two others at one node goes on with the
  // first), each drawn as one feature cut to the box.
  void addNamedLines() {
    for (auto& [key, pieces] : namedLines_) {
      const auto& [cls, texts] = lineFeatures_.at(key);
      std::unordered_map<std::int64_t, std::vector<std::size_t>> byNode;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        byNode[pieces[i].first].push_back(i);
        byNode[pieces[i].last].push_back(i);
      }
      std::vector<bool> used(pieces.size(), false);
      const auto nextAt = [&](std::int64_t node) -> std::optional<std::size_t> {
        for (std::size_t k : byNode[node]) {
          if (!used[k]) return k;
        }
        return std::nullopt;
      };
      MapFeature f = texts;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        std::deque<MercatorPoint> line(pieces[i].run.begin(), pieces[i].run.end());
        std::int64_t head = pieces[i].first;
        std::int64_t tail = pieces[i].last;
        while (auto k = nextAt(tail)) {
          used[*k] = true;
          const LinePiece& piece = pieces[*k];
          const bool forward = piece.first == tail;
          Run run = piece.run;
          if (!forward) std::reverse(run.begin(), run.end());
          line.insert(line.end(), run.begin() + 1, run.end());
          tail = forward ? piece.last : piece.first;
        }
        while (auto k = nextAt(head)) {
          used[*k] = true;
          const LinePiece& piece = pieces[*k];
          const bool forward = piece.last == head;
          Run run = piece.run;
          if (!forward) std::reverse(run.begin(), run.end());
          line.insert(line.begin(), run.begin(), run.end() - 1);
          head = forward ? piece.first : piece.last;
        }
        for (Run& part : geo::clipRun(Run(line.begin(), line.end()), box_)) {
          f.parts.push_back(std::move(part));
        }
      }
      if (!f.parts.empty()) addFeature(cls, std::move(f), 0, std::nullopt);
    }
  }

  void addFeature(const StyleClass* cls, MapFeature f, double order,
                  std::optional<std::int64_t> placeId) {
    // Places keep their id, so that add-on data can refer to them.
    f.fid = placeId && *placeId < kFirstPlainFid ? static_cast<std::int32_t>(*placeId) : nextFid_++;
    f.ruleGroupId = cls->ruleGroup;
    f.kind = cls->kind;
    f.minZoom = std::max(cls->minZoom, style_.minZoom());
    binaryClasses_.insert(cls);
    features_.push_back({std::move(f), order});
  }

  // Land samples along a street: one per stretch of at most
  // kStreetSampleStep, weighed by the area the stretch covers.
  void noteStreetLand(const Run& run) {
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
      const double length = distance(run[i], run[i + 1]);
      const int pieces = std::max(1, static_cast<int>(std::ceil(length / kStreetSampleStep)));
      for (int k = 0; k < pieces; ++k) {
        const double t = (k + 0.5) / pieces;
        land_.push_back(
            {{run[i].x + t * (run[i + 1].x - run[i].x), run[i].y + t * (run[i + 1].y - run[i].y)},
             length / pieces * kStreetWidth});
      }
    }
  }

  void addSea(OsmImportReport& report) {
    const StyleClass* cls = style_.seaClass();
    if (!cls) return;
    std::string problem;
    std::vector<Ring> rings = geo::seaRings(coast_, box_, &problem);
    if (!rings.empty()) {
      const double share = geo::shareInSea(rings, box_, land_);
      if (share > kMaxLandInSea) {
        problem = "the coastline closes into a sea over " +
                  std::to_string(static_cast<int>(std::lround(share * 100))) +
                  " % of the buildings, land use and streets";
        rings.clear();
      }
    }
    if (!problem.empty()) {
      // A sea over the land would hide the city; no sea at all shows it.
      base::logWarning("citygen") << "no sea drawn: " << problem;
      report.seaProblem = problem;
    }
    report.seaRings = rings.size();
    if (rings.empty()) return;
    MapFeature f;
    f.type = MapFeature::Type::Polygon;
    f.parts = std::move(rings);
    addFeature(cls, std::move(f), -std::numeric_limits<double>::max(), std::nullopt);
  }

  // --- Streets and addresses -----------------------------------------------------------------

  struct StreetPiece {
    std::string name;
    const osm::Way* way;
    std::int32_t type;
    std::vector<Run> runs;
    // Filled when the streets are built: the folded name, the box of the
    // runs and the names of the districts around the piece's middle.
    std::string key;
    geo::MercatorBox box;
    std::string district;
    // Set when the streets are built: the piece is a square's surface.
    bool square = false;
  };

  static bool isAreaPiece(const StreetPiece& piece) {
    const std::string* area = piece.way->tags.get("area");
    return piece.way->id < 0 || (piece.way->closed && area && *area == "yes");
  }

  // The smallest distance between two pieces' lines, or more than `limit`.
  static double pieceDistance(const StreetPiece& a, const StreetPiece& b, double limit) {
    double best = std::numeric_limits<double>::max();
    const auto pointToRuns = [&](const MercatorPoint& p, const std::vector<Run>& runs) {
      for (const Run& run : runs) {
        for (std::size_t i = 0; i + 1 < run.size(); ++i) {
          best = std::min(best, geo::distanceToSegment(p, run[i], run[i + 1]));
        }
        if (run.size() == 1) best = std::min(best, distance(p, run[0]));
      }
    };
    if (!a.box.grown(limit).intersects(b.box)) return best;
    for (const Run& run : a.runs) {
      for (const MercatorPoint& p : run) pointToRuns(p, b.runs);
    }
    for (const Run& run : b.runs) {
      for (const MercatorPoint& p : run) pointToRuns(p, a.runs);
    }
    return best;
  }

  void buildStreets() {
    // Pieces of one name form one street when they share an end node, or when
    // they lie within a short gap of each other in the same district (a
    // street split by a square, a junction at a middle node, two
    // carriageways). Distinct streets of one name in different districts
    // stay apart.
    // A street's area named as a square beside it is that square's surface:
    // its names go to the square, and it is no street of its own.
    std::erase_if(streetPieces_, [&](const StreetPiece& piece) {
      if (!isAreaPiece(piece)) return false;
      const geo::MercatorBox box = geo::boxOf(piece.runs);
      return joinSquare(piece.way->tags, {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2});
    });
    // The same for a square that comes after the other places, and a
    // pedestrian area named as a square is a square, not a street. These stay
    // among the pieces while the streets are joined, so that the streets
    // keep their ids.
    for (StreetPiece& piece : streetPieces_) {
      if (!isAreaPiece(piece)) continue;
      const geo::MercatorBox box = geo::boxOf(piece.runs);
      if (joinLateSquare(piece.way->tags, {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2})) {
        piece.square = true;
        continue;
      }
      if (!isSquareByName(piece.way->tags)) continue;
      piece.square = true;
      std::vector<ProjectedPolygon> polygons;
      for (const Run& run : piece.runs) {
        if (run.size() < 3) continue;
        ProjectedPolygon polygon;
        polygon.outer = run;
        if (polygon.outer.front() == polygon.outer.back()) polygon.outer.pop_back();
        polygons.push_back(std::move(polygon));
      }
      if (const auto at = pointInBox(polygons)) addLatePlace(kSquareType, piece.way->tags, *at);
    }
    std::vector<std::size_t> parent(streetPieces_.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](std::size_t i) {
      while (parent[i] != i) i = parent[i] = parent[parent[i]];
      return i;
    };
    std::unordered_map<std::string, std::size_t> byEnd;
    std::unordered_map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < streetPieces_.size(); ++i) {
      StreetPiece& piece = streetPieces_[i];
      piece.key = matchKey(piece.name);
      for (std::int64_t node : {piece.way->firstNode, piece.way->lastNode}) {
        const std::string key = piece.key + '\n' + std::to_string(node);
        const auto [it, added] = byEnd.emplace(key, i);
        if (!added) parent[find(i)] = find(it->second);
      }
      piece.box = geo::boxOf(piece.runs);
      piece.district = districtKey(geo::halfway(*std::max_element(
          piece.runs.begin(), piece.runs.end(),
          [](const Run& x, const Run& y) { return geo::length(x) < geo::length(y); })));
      byName[piece.key].push_back(i);
    }
    for (const auto& [name, members] : byName) {
      for (std::size_t a = 0; a < members.size(); ++a) {
        for (std::size_t b = a + 1; b < members.size(); ++b) {
          const StreetPiece& first = streetPieces_[members[a]];
          const StreetPiece& second = streetPieces_[members[b]];
          if (find(members[a]) == find(members[b]) || first.district != second.district) continue;
          if (pieceDistance(first, second, kStreetGap) <= kStreetGap) {
            parent[find(members[a])] = find(members[b]);
          }
        }
      }
    }
    std::map<std::size_t, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < streetPieces_.size(); ++i) groups[find(i)].push_back(i);
    for (const auto& [root, members] : groups) {
      // The street is placed halfway along its longest stretch inside the box.
      const StreetPiece* main = nullptr;
      Run longest;
      std::int32_t type = std::numeric_limits<std::int32_t>::max();
      Street street;
      // A street made only of squares keeps its id unused.
      const bool allSquares = std::all_of(members.begin(), members.end(), [&](std::size_t index) {
        return streetPieces_[index].square;
      });
      if (allSquares) {
        const bool inBox = std::any_of(members.begin(), members.end(), [&](std::size_t index) {
          return std::any_of(streetPieces_[index].runs.begin(), streetPieces_[index].runs.end(),
                             [&](const Run& run) {
                               const std::vector<Run> parts = geo::clipRun(run, box_);
                               return std::any_of(parts.begin(), parts.end(), [](const Run& part) {
                                 return geo::length(part) > 0;
                               });
                             });
        });
        if (inBox) ++nextPlaceId_;
        continue;
      }
      for (std::size_t index : members) {
        const StreetPiece& piece = streetPieces_[index];
        if (piece.square) continue;
        type = std::min(type, piece.type);
        for (const Run& run : piece.runs) {
          street.runs.push_back(run);
          for (Run& part : geo::clipRun(run, box_)) {
            if (geo::length(part) > geo::length(longest)) {
              longest = std::move(part);
              main = &piece;
            }
          }
        }
      }
      if (!main) continue;
      // A road named as a square (the road round it, or a square mapped only
      // as its road) is also that square, unless the square lies beside it.
      if (isSquareByName(main->way->tags) && !squareBeside(main->name, street.runs)) {
        addLatePlace(kSquareType, main->way->tags, geo::halfway(longest));
      }
      PlaceRow row = makePlace(type, main->way->tags, geo::halfway(longest));
      street.placeId = row.id;
      placePoints_.emplace(row.id, geo::halfway(longest));
      streetsByName_[ORVSearchThread::normalizeSearchText(main->name)].push_back(streets_.size());
      streets_.push_back(std::move(street));
      tables_.places.push_back(std::move(row));
    }
  }

  void noteAddress(const osm::Tags& tags, const MercatorPoint& at) {
    auto number = tag(tags, "addr:housenumber");
    auto street = tag(tags, "addr:street");
    if (!number || !street || !box_.contains(at)) return;
    pendingAddresses_.push_back({std::move(*number), std::move(*street), at});
  }

  void tieAddresses() {
    for (const PendingAddress& a : pendingAddresses_) {
      const auto it = streetsByName_.find(ORVSearchThread::normalizeSearchText(a.street));
      if (it == streetsByName_.end()) continue;
      // The street of that name whose line passes nearest.
      const Street* best = nullptr;
      double bestDistance = kAddressReach;
      for (std::size_t index : it->second) {
        for (const Run& run : streets_[index].runs) {
          for (const MercatorPoint& p : run) {
            const double d = distance(p, a.at);
            if (d < bestDistance) {
              bestDistance = d;
              best = &streets_[index];
            }
          }
        }
      }
      if (!best) continue;
      const osm::LonLat position = geo::toLonLat(a.at);
      tables_.addresses.push_back({best->placeId, a.houseNumber, position.lat, position.lon});
    }
  }

  // --- Districts -----------------------------------------------------------------------

  void collectBoundaries() {
    for (const osm::Area& area : extract_.areas) {
      const std::string* boundary = area.tags.get("boundary");
      const auto name = tag(area.tags, "name");
      const auto level = tag(area.tags, "admin_level");
      if (!boundary || *boundary != "administrative" || !name || !level) continue;
      const auto value = parseNumber(*level);
      if (!value || *value < 3 || *value > 11) continue;
      AdminArea admin;
      admin.level = static_cast<int>(*value);
      admin.name = *name;
      admin.polygons = projectArea(area);
      if (admin.polygons.empty()) continue;
      admin.box = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
      for (const auto& polygon : admin.polygons) {
        for (const auto& p : polygon.outer) {
          admin.box = {std::min(admin.box.minX, p.x), std::min(admin.box.minY, p.y),
                       std::max(admin.box.maxX, p.x), std::max(admin.box.maxY, p.y)};
        }
      }
      admins_.push_back(std::move(admin));
    }
    // The most specific areas first: a place takes the first that holds it.
    std::stable_sort(admins_.begin(), admins_.end(),
                     [](const AdminArea& a, const AdminArea& b) { return a.level > b.level; });
    for (const osm::Node& node : extract_.nodes) {
      const std::string* place = node.tags.get("place");
      const auto name = tag(node.tags, "name");
      if (!place || !name) continue;
      int level = 0;
      if (*place == "suburb" || *place == "borough") level = 9;
      if (*place == "quarter" || *place == "neighbourhood") level = 10;
      if (level == 0) continue;
      District district{level, *name, geo::toMercator(node.position)};
      // A district point inside a district's boundary names that area: the
      // boundary's name stands for it, so that one area has one name.
      for (const AdminArea& admin : admins_) {
        if (admin.level >= 9 && admin.contains(district.at)) {
          district.level = admin.level;
          district.name = admin.name;
          break;
        }
      }
      districts_.push_back(std::move(district));
    }
  }

  // The district names around a point, as one text: equal for points of one
  // district.
  std::string districtKey(const MercatorPoint& at) const { return keyOf(boundaryRowFor(at)); }

  static std::string keyOf(const BoundaryRow& row) {
    std::string key;
    for (const auto& name : row.levels) key += (name ? *name : std::string("\x01")) + '\x1f';
    return key;
  }

  std::int64_t boundaryFor(const MercatorPoint& at) {
    BoundaryRow row = boundaryRowFor(at);
    const std::string key = keyOf(row);
    const auto it = boundaryIds_.find(key);
    if (it != boundaryIds_.end()) return it->second;
    row.id = static_cast<std::int64_t>(tables_.boundaries.size()) + 1;
    boundaryIds_.emplace(key, row.id);
    tables_.boundaries.push_back(row);
    return row.id;
  }

  // One level per place, so that its district text names one area: the most
  // specific administrative area around it, or where none is finer than the
  // city's own level, the nearest named district within reach.
  BoundaryRow boundaryRowFor(const MercatorPoint& at) const {
    BoundaryRow row;
    const AdminArea* finest = nullptr;
    for (const AdminArea& admin : admins_) {
      if (admin.contains(at)) {
        finest = &admin;
        break;
      }
    }
    if (!finest || finest->level < 9) {
      const District* nearest = nullptr;
      double best = kDistrictReach;
      for (const District& d : districts_) {
        if (distance(d.at, at) < best) {
          best = distance(d.at, at);
          nearest = &d;
        }
      }
      if (nearest) {
        row.levels[static_cast<std::size_t>(nearest->level - 3)] = nearest->name;
        return row;
      }
    }
    if (finest) row.levels[static_cast<std::size_t>(finest->level - 3)] = finest->name;
    return row;
  }

  void assignBoundaries() {
    for (auto* rows : {&tables_.places, &tables_.addonPlaces}) {
      for (PlaceRow& p : *rows) p.boundaryId = boundaryFor(placePoints_.at(p.id));
    }
    // Every place joins a boundary row; a city without any keeps one empty row.
    if (tables_.boundaries.empty()) tables_.boundaries.push_back(BoundaryRow{1, {}, {}});
  }

  // --- Hotel data and articles ------------------------------------------------------------

  // The place of `rows` named `name` (and of `type` when given) nearest to
  // `near`; null when there is none. Names compare by matchKey().
  PlaceRow* findPlace(std::vector<PlaceRow>& rows, const std::string& name,
                      std::optional<std::int32_t> type, const MercatorPoint& near) {
    const std::string key = matchKey(name);
    PlaceRow* best = nullptr;
    double bestDistance = std::numeric_limits<double>::max();
    for (PlaceRow& row : rows) {
      if ((type && row.type != *type) || matchKey(row.name) != key) continue;
      const double d = distance(placePoints_.at(row.id), near);
      if (d < bestDistance) {
        bestDistance = d;
        best = &row;
      }
    }
    return best;
  }

  void applyHotelTable(OsmImportReport& report) {
    if (!hotels_) return;
    std::set<std::int64_t> replaced;
    for (const OsmHotelTable::Entry& entry : hotels_->entries(city_.name)) {
      PlaceRow* hotel = nullptr;
      const std::string key = matchKey(entry.hotel);
      for (PlaceRow& row : tables_.addonPlaces) {
        if (row.origIdBeforeMatch == 0 && matchKey(row.name) == key) {
          hotel = &row;
          break;
        }
      }
      if (!hotel) {
        report.unmatched.push_back("hotel table: no hotel \"" + entry.hotel + "\"");
        continue;
      }
      hotel->priceMin = entry.priceMin;
      hotel->priceMax = entry.priceMax;
      hotel->currency = entry.currency;
      hotel->reviewsScore = entry.reviewsScore;
      hotel->reviewsNumber = entry.reviewsNumber;
      hotel->url = entry.url;
      ++report.hotelData;
      const auto& tie = entry.overlaps ? entry.overlaps : entry.replaces;
      if (!tie) continue;
      const PlaceRow* main =
          findPlace(tables_.places, *tie, std::nullopt, placePoints_.at(hotel->id));
      if (!main || (entry.replaces && replaced.count(main->id))) {
        report.unmatched.push_back("hotel table: \"" + entry.hotel + "\" finds no place \"" + *tie +
                                   "\"" + (main ? " left to replace" : ""));
        continue;
      }
      if (entry.overlaps) {
        hotel->overlapId = main->id;
        continue;
      }
      // The hotel takes the id of the place it replaces; its drawn feature
      // follows, so that both still name the same place.
      replaced.insert(main->id);
      const std::int64_t own = hotel->id;
      hotel->origIdBeforeMatch = own;
      hotel->id = main->id;
      for (AddonFeature& f : addon_.features) {
        if (f.orvaneId == own) f.orvaneId = main->id;
      }
      if (const auto titles = articleTags_.find(own); titles != articleTags_.end()) {
        articleTags_.emplace(main->id, titles->second);
        articleTags_.erase(titles);
      }
    }
  }

  void buildArticles(OsmImportReport& report) {
    std::map<std::int64_t, ArticleRow> rows;
    for (const auto& [id, titles] : articleTags_) {
      ArticleRow& row = rows[id];
      row.placeId = id;
      row.titles = titles;
    }
    if (wikipedia_) {
      const MercatorPoint centre = geo::toMercator(
          osm::LonLat{(bounds_.west + bounds_.east) / 2, (bounds_.south + bounds_.north) / 2});
      for (const OsmWikipediaList::Entry& entry : wikipedia_->entries(city_.name)) {
        const PlaceRow* place = findPlace(tables_.places, entry.place, entry.type, centre);
        if (!place) place = findPlace(tables_.addonPlaces, entry.place, entry.type, centre);
        if (!place) {
          report.unmatched.push_back("Wikipedia list: no place \"" + entry.place + "\"");
          continue;
        }
        ArticleRow& row = rows[place->id];
        row.placeId = place->id;
        row.score = entry.score;
        articleEntries_[place->id] = &entry;
        for (std::size_t i = 0; i < row.titles.size(); ++i) {
          if (entry.titles[i]) row.titles[i] = entry.titles[i];
          row.abstracts[i] = entry.abstracts[i];
        }
      }
    }
    for (auto& [id, row] : rows) tables_.articles.push_back(std::move(row));
  }

  // A page per place with an article in a language (an abstract there and an
  // article score), the list's sections and infobox rows first in its
  // infobox, then what the place's tags say.
  Status writeArticleSets(const std::string& mapsDirectory, OsmImportReport& report) {
    std::unordered_map<std::int64_t, const PlaceRow*> places;
    for (const PlaceRow& p : tables_.places) places.emplace(p.id, &p);
    for (const PlaceRow& p : tables_.addonPlaces) places.emplace(p.id, &p);
    for (std::size_t language = 0; language < 5; ++language) {
      std::vector<ArticleSetWriter::Page> pages;
      for (const ArticleRow& row : tables_.articles) {
        const auto& title = row.titles[language];
        const auto& abstract = row.abstracts[language];
        const auto place = places.find(row.placeId);
        if (!title || !abstract || row.score < 2 || place == places.end()) continue;
        ArticleSetWriter::Page page;
        page.placeId = row.placeId;
        page.title = *title;
        page.abstract = *abstract;
        page.latitude = place->second->latitude;
        page.longitude = place->second->longitude;
        if (const auto entry = articleEntries_.find(row.placeId); entry != articleEntries_.end()) {
          page.sections = entry->second->sections[language];
          page.infobox = entry->second->infobox[language];
        }
        const PlaceRow& p = *place->second;
        if (p.street) {
          page.infobox.push_back(
              {"Address", *p.street + (p.houseNumber ? " " + *p.houseNumber : std::string())});
        }
        const std::pair<const char*, const std::optional<std::string>*> tags[] = {
            {"Phone", &p.phone},
            {"Website", &p.website},
            {"Opening hours", &p.openingHours},
            {"Cuisine", &p.cuisine},
            {"Denomination", &p.denomination},
            {"Operator", &p.operatorName}};
        for (const auto& [label, value] : tags) {
          if (*value) page.infobox.push_back({label, **value});
        }
        pages.push_back(std::move(page));
      }
      std::string path;
      std::vector<std::string> skipped;
      const Status status = ArticleSetWriter::write(
          mapsDirectory, city_.mapId, kContentLanguages[language], pages, &path, &skipped);
      if (!status.ok()) return status;
      for (const std::string& title : skipped) {
        report.unmatched.push_back("article page \"" + title + "\" would leave its article set");
      }
      if (!path.empty()) {
        report.articleSets.push_back(path);
        report.articlePages += pages.size() - skipped.size();
      }
    }
    return Status();
  }

  // --- Metro ----------------------------------------------------------------------------

  // The stations are the places of the metro-station type. A line is a route
  // master with its routes, or a route of no master; it serves a station when
  // one of its routes has a node (a stop, platform or the station itself)
  // named as the station within kStopReach of it.
  void buildMetro() {
    struct Station {
      std::int64_t id;
      std::string key;
      MercatorPoint at;
    };
    std::vector<Station> stations;
    for (const PlaceRow& p : tables_.places) {
      if (p.type != kMetroStationType) continue;
      const std::int64_t id = static_cast<std::int64_t>(stations.size()) + 1;
      tables_.stations.push_back({id, p.name, p.longitude, p.latitude, p.id});
      stations.push_back({id, matchKey(p.name), placePoints_.at(p.id)});
    }
    if (stations.empty()) return;

    std::unordered_map<std::int64_t, const osm::Node*> nodes;
    for (const osm::Node& node : extract_.nodes) nodes.emplace(node.id, &node);
    std::unordered_map<std::int64_t, const osm::Relation*> routes;
    for (const osm::Relation& r : extract_.lineRelations) {
      if (*r.tags.get("type") == "route") routes.emplace(r.id, &r);
    }
    struct Line {
      std::string name;
      std::string sorting;
      std::vector<const osm::Relation*> routes;
    };
    std::vector<Line> lines;
    std::unordered_set<std::int64_t> grouped;
    for (const osm::Relation& master : extract_.lineRelations) {
      if (*master.tags.get("type") != "route_master") continue;
      Line line;
      for (const auto& member : master.members) {
        const auto it = member.type == 'r' ? routes.find(member.ref) : routes.end();
        if (it == routes.end() || !grouped.insert(member.ref).second) continue;
        line.routes.push_back(it->second);
      }
      if (line.routes.empty()) continue;
      line.name = firstTag(master.tags, {"name", "ref"})
                      .value_or(firstTag(line.routes.front()->tags, {"name", "ref"}).value_or(""));
      line.sorting =
          firstTag(master.tags, {"ref"})
              .value_or(firstTag(line.routes.front()->tags, {"ref"}).value_or(line.name));
      lines.push_back(std::move(line));
    }
    for (const osm::Relation& route : extract_.lineRelations) {
      if (*route.tags.get("type") != "route" || grouped.count(route.id)) continue;
      const std::string name = firstTag(route.tags, {"name", "ref"}).value_or("");
      lines.push_back({name, firstTag(route.tags, {"ref"}).value_or(name), {&route}});
    }

    for (const Line& line : lines) {
      std::set<std::int64_t> served;
      for (const osm::Relation* route : line.routes) {
        for (const auto& member : route->members) {
          const auto node = member.type == 'n' ? nodes.find(member.ref) : nodes.end();
          if (node == nodes.end()) continue;
          const auto name = tag(node->second->tags, "name");
          if (!name) continue;
          const std::string key = matchKey(*name);
          const MercatorPoint at = geo::toMercator(node->second->position);
          for (const Station& station : stations) {
            if (station.key == key && distance(station.at, at) < kStopReach) {
              served.insert(station.id);
            }
          }
        }
      }
      if (served.empty() || line.name.empty()) continue;
      const std::int64_t id = static_cast<std::int64_t>(tables_.lines.size()) + 1;
      tables_.lines.push_back(
          {id, line.name, line.sorting, std::nullopt, {served.begin(), served.end()}});
    }
  }

  // --- Files ---------------------------------------------------------------------------

  Status write(const std::string& mapsDirectory, OsmImportReport& report) {
    if (!isPlainName(city_.baseName)) {
      return Status::failure("base name \"" + city_.baseName + "\" is not plain");
    }
    if (!base::files::createDirectories(mapsDirectory)) {
      return Status::failure("cannot create " + mapsDirectory);
    }
    removeLeftovers(mapsDirectory);
    const std::string styleName = StyleSheetWriter::directoryName(
        "orvane", StyleSheetWriter::effectiveTimeStamp("orvane", 0));
    // The database last: it is what a program opens first to know the map.
    const std::vector<std::string> names = {city_.baseName + ".orvbin",
                                            city_.baseName + ".orvdbAddon",
                                            city_.baseName + ".idx",
                                            city_.baseName + ".bidx",
                                            styleName,
                                            city_.baseName + ".orvdb"};
    // Written aside, then moved in together: an interrupted or failed import
    // leaves the package that was there.
    const std::string staging =
        base::files::join(mapsDirectory, std::string(kStagingPrefix) + std::to_string(::getpid()) +
                                             "-" + base::makeUuid());
    if (!base::files::createDirectories(staging)) {
      return Status::failure("cannot create " + staging);
    }
    Status status = writeFiles(staging, styleName);
    if (status.ok()) {
      base::teststeps::reached("package-staged");
      status = moveInto(staging, mapsDirectory, names);
    }
    base::files::removeAll(staging);
    if (!status.ok()) return status;
    const std::string base = base::files::join(mapsDirectory, city_.baseName);
    report.mapDatabasePath = base + ".orvdb";
    report.binaryMapPath = base + ".orvbin";
    report.addonDatabasePath = base + ".orvdbAddon";
    report.placeIndexPath = base + ".idx";
    report.boundaryIndexPath = base + ".bidx";
    report.styleDirectory = base::files::join(mapsDirectory, styleName);
    return status;
  }

  // What earlier imports that were killed left: their staging folders, the
  // temporary files of their writers.
  void removeLeftovers(const std::string& mapsDirectory) const {
    base::files::removeStaleTemporaryFiles(mapsDirectory);
    for (const std::string& name : base::files::listDirectory(mapsDirectory)) {
      const std::string path = base::files::join(mapsDirectory, name);
      if (name.rfind(kStagingPrefix, 0) == 0) {
        const std::string rest = name.substr(std::string(kStagingPrefix).size());
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        if (pid != ::getpid() && !base::files::processRuns(pid)) base::files::removeAll(path);
      }
    }
    // Earlier versions wrote the databases through "<file>.tmp" beside them.
    for (const char* extension : {".orvdb", ".orvdbAddon"}) {
      const std::string path =
          base::files::join(mapsDirectory, city_.baseName + extension + ".tmp");
      if (base::files::exists(path)) base::files::removeAll(path);
    }
  }

  Status writeFiles(const std::string& directory, const std::string& styleName) {
    const std::string base = base::files::join(directory, city_.baseName);
    MapConfig config;
    config.center = {(bounds_.south + bounds_.north) / 2, (bounds_.west + bounds_.east) / 2};
    config.northWest = {bounds_.north, bounds_.west};
    config.southEast = {bounds_.south, bounds_.east};
    config.minZoom = style_.minZoom();
    config.maxZoom = style_.maxZoom();
    config.stylesheetName = "orvane";
    config.stylesheetCreatedAt = 0;
    Status status = writeSqliteFile(base + ".orvdb", [&](base::Database& db) {
      Status s = MapDatabaseWriter::writeMapConfig(db, config);
      if (s.ok()) s = writePlaceTables(db, tables_);
      if (s.ok() && featured_) s = writeFeaturedRatings(db, *featured_);
      return s;
    });
    if (!status.ok()) return status;

    status = OrvbinWriter::write(base + ".orvbin", binaryInput());
    if (!status.ok()) return status;

    status = writeSqliteFile(base + ".orvdbAddon", [&](base::Database& db) {
      return writeAddonPlaces(db, tables_.addonPlaces);
    });
    if (!status.ok()) return status;
    for (const StyleClass* cls : addonClasses_) {
      for (std::uint32_t rule : cls->rules) addon_.ruleGroups.emplace_back(cls->ruleGroup, rule);
    }
    status = AddonFeatureWriter::write(base + ".orvdbAddon", addon_);
    if (!status.ok()) return status;

    status = writePlaceIndex(base + ".idx", {city_.mapId, &tables_, &categories_, scores_});
    if (!status.ok()) return status;
    status = writeBoundaryIndex(base + ".bidx", tables_);
    if (!status.ok()) return status;

    return style_.write(base::files::join(directory, styleName), "orvane");
  }

  // Moves the staged files into the maps directory, each replacing its
  // namesake in one step; a directory in the way is moved aside first and
  // removed once the new one is in place.
  static Status moveInto(const std::string& staging, const std::string& mapsDirectory,
                         const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const std::string from = base::files::join(staging, name);
      const std::string to = base::files::join(mapsDirectory, name);
      const std::string aside = base::files::join(staging, name + ".replaced");
      const bool replaceDirectory = base::files::isDirectory(to);
      if (replaceDirectory && !base::files::rename(to, aside)) {
        return Status::failure("cannot move " + to + " aside");
      }
      if (!base::files::rename(from, to)) {
        if (replaceDirectory) base::files::rename(aside, to);
        return Status::failure("cannot move " + from + " to " + to);
      }
    }
    return {};
  }

  BinaryMapInput binaryInput() {
    BinaryMapInput input;
    input.version = 32;
    input.coordinateUnit = 0.01f;
    input.minZoom = static_cast<std::uint8_t>(style_.minZoom());
    input.maxZoom = static_cast<std::uint8_t>(style_.maxZoom());
    input.tiles = BaseTileRange{grid::tileColumn(box_.minX), grid::tileRow(box_.maxY),
                                grid::tileColumn(box_.maxX), grid::tileRow(box_.minY)};
    input.margin = kTileMargin;
    input.ruleGroups = style_.ruleGroups({binaryClasses_.begin(), binaryClasses_.end()});
    // By kind, larger areas first within a kind, else in reading order.
    std::stable_sort(features_.begin(), features_.end(), [](const auto& a, const auto& b) {
      if (a.feature.kind != b.feature.kind) return a.feature.kind < b.feature.kind;
      return a.order < b.order;
    });
    input.features.reserve(features_.size());
    for (auto& entry : features_) input.features.push_back(std::move(entry.feature));
    features_.clear();
    return input;
  }

  struct OrderedFeature {
    MapFeature feature;
    double order;
  };

  const OsmCategories& categories_;
  const OsmStyle& style_;
  const osm::Extract& extract_;
  const OsmCityIdentity& city_;

  osm::Bounds bounds_;
  // The extract's box. Drawn features are cut to it: the renderer shows a map
  // only inside its box, but where it takes one map to cover a whole tile it
  // draws the map over all of it, and features beyond the box would then end
  // at other places than in the tiles beside.
  geo::MercatorBox box_;
  std::int64_t nextPlaceId_ = 1;
  std::int32_t nextFid_ = kFirstPlainFid;

  std::vector<OrderedFeature> features_;
  std::set<const StyleClass*> binaryClasses_;
  std::set<const StyleClass*> addonClasses_;
  AddonContents addon_;
  PlaceTables tables_;
  std::unordered_map<std::int64_t, MercatorPoint> placePoints_;
  std::unordered_set<std::int64_t> areaWays_;
  std::vector<geo::CoastWay> coast_;
  // Where the buildings, land use and streets lie: what a sea must not cover.
  std::vector<geo::LandSample> land_;
  // Named lines waiting to be joined, by class and texts (std::map: the
  // features come out in one order on every run).
  std::map<std::string, std::vector<LinePiece>> namedLines_;
  std::map<std::string, std::pair<const StyleClass*, MapFeature>> lineFeatures_;
  struct Square {
    std::string key;
    MercatorPoint at;
    std::size_t row;
  };
  std::vector<Square> squares_;
  // The square type's "nameWords", folded; `end`: the end of a word.
  struct SquareWord {
    std::string word;
    bool end = false;
  };
  std::vector<SquareWord> squareWords_;
  struct LatePlace {
    std::int32_t type;
    osm::Tags tags;
    MercatorPoint at;
  };
  std::vector<LatePlace> latePlaces_;
  std::vector<StreetPiece> streetPieces_;
  // The outlines of streets' multipolygon areas, standing for their ways.
  std::deque<osm::Way> areaOutlines_;
  std::vector<Street> streets_;
  std::unordered_map<std::string, std::vector<std::size_t>> streetsByName_;
  std::vector<PendingAddress> pendingAddresses_;
  std::vector<AdminArea> admins_;
  std::vector<District> districts_;
  std::map<std::string, std::int64_t> boundaryIds_;
  // The article titles of places with Wikipedia tags, by place id.
  std::map<std::int64_t, LanguageTexts> articleTags_;
  // The Wikipedia list's entry of a place, for its article page.
  std::map<std::int64_t, const OsmWikipediaList::Entry*> articleEntries_;
  const OsmWikipediaList* wikipedia_ = nullptr;
  const OsmHotelTable* hotels_ = nullptr;
  const ScoreRule* scores_ = nullptr;
  const FeaturedRatings* featured_ = nullptr;
};

}  // namespace

std::uint64_t diskSize(const std::string& path) {
  if (!base::files::isDirectory(path)) return base::files::fileSize(path).value_or(0);
  std::uint64_t total = 0;
  for (const std::string& entry : base::files::listDirectory(path)) {
    total += diskSize(base::files::join(path, entry));
  }
  return total;
}

OsmCityBuilder::OsmCityBuilder(const OsmCategories& categories, const OsmStyle& style)
    : categories_(categories), style_(style) {}

Status OsmCityBuilder::build(const osm::Extract& extract, const OsmCityIdentity& city,
                             const std::string& mapsDirectory, OsmImportReport* report) const {
  OsmImportReport local;
  Import import(categories_, style_, extract, city, wikipedia_, hotels_, scores_, featured_);
  return import.run(mapsDirectory, report ? *report : local);
}

}  // namespace citygen
