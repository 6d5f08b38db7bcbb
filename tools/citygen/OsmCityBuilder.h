#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "citygen/FeaturedRatings.h"
#include "citygen/OsmExtract.h"
#include "citygen/Status.h"

namespace citygen {

class OsmCategories;
class OsmHotelTable;
class OsmStyle;
class OsmWikipediaList;
class ScoreRule;

// The identity of a city package built from an OpenStreetMap extract.
struct OsmCityIdentity {
  std::int64_t mapId = 0;
  std::string name;
  std::string country;
  // 40 or above: the program searches the map through its index.
  std::int64_t version = 44;
  // Letters, digits, "_" and "-": the base name of every file of the package.
  std::string baseName;
};

// The bytes of a file, or of every file below a directory; 0 when there is
// nothing at `path`.
std::uint64_t diskSize(const std::string& path);

// What an import made, for the command's report and for tests.
struct OsmImportReport {
  osm::Bounds bounds;
  std::size_t features = 0;    // of the binary map, before they are cut into tiles
  std::size_t places = 0;      // rows of mm_object
  std::size_t streets = 0;     // of them, streets
  std::size_t hotels = 0;      // rows of the add-on database
  std::size_t addresses = 0;   // rows of ORV_ADDRESSES
  std::size_t boundaries = 0;  // rows of orv_aggregated_boundaries
  std::size_t articles = 0;    // rows of wikipedia
  // The article archives written beside the package and their pages.
  std::vector<std::string> articleSets;
  std::size_t articlePages = 0;
  std::size_t hotelData = 0;  // hotels given the booking partner's data
  std::size_t stations = 0;   // rows of metro_station
  std::size_t lines = 0;      // rows of metro_line
  // Entries of the Wikipedia list and the hotel table that name no place of
  // the city, one line each.
  std::vector<std::string> unmatched;
  std::size_t seaRings = 0;
  // Why the coastline gave no sea: it could not be closed, or closed it
  // would have put the city's buildings, land use and streets in the sea.
  std::string seaProblem;
  std::size_t incompleteWays = 0;
  std::size_t incompleteRelations = 0;
  std::string mapDatabasePath;
  std::string binaryMapPath;
  std::string addonDatabasePath;
  std::string placeIndexPath;
  std::string boundaryIndexPath;
  std::string styleDirectory;
};

// Builds a complete city package from an extract into a maps directory:
//  - "<base>.orvdb": MAP_CONFIG (the extract's box, the style's zoom range, the
//    style sheet "orvane" with time stamp 0) and the place tables
//    (PlaceTables.h): every named object that the categories give an object
//    type, streets joined from the ways of one name, house numbers tied to
//    their street, squares (those tagged as squares, as far as they lie in
//    the box, and the pedestrian areas and roads whose names say they are
//    squares by the square type's "nameWords"), and one district name per
//    place: the most specific complete administrative boundary around it, or
//    the nearest named district where no boundary finer than level 9 holds
//    it (a district point inside a boundary of level 9 or finer goes by that
//    boundary's name);
//    and, with featured ratings (setFeaturedRatings()), "user" and
//    "recommendation";
//  - "<base>.orvbin": every object that a style class draws, cut to the box,
//    in the order of the classes' kinds (larger areas first), the sea made
//    from the coastline, and the places' icons;
//  - "<base>.orvdbAddon": the hotels (object types under category 14) as
//    places and as drawn features, with the booking partner's data of the
//    hotel table (setHotelTable());
//  - the table wikipedia of the map database: a row for every place with a
//    "wikipedia" tag ("xx:Title") or "wikipedia:xx" tag (score 2, the titles
//    of the content languages they give), and for the entries of the
//    Wikipedia list (setWikipediaList()), whose titles replace the tags'; a
//    city article scores 7, a top place 6;
//  - the metro tables of the map database when the city has metro stations
//    (places of type 6011): the lines are the subway and light-rail route
//    masters of the extract (a route without one is a line of its own), and
//    a line serves a station when a node of one of its routes, named as the
//    station, lies within 500 m of it;
//  - the place index "<base>.idx" (a record per place and hotel, found by
//    its names, tagged with its type and categories and its article marks;
//    the house numbers of roads inside their records) and the boundary index
//    "<base>.bidx" (a record per district row, found by its id), with which
//    maps of version 40 and above are searched (PlaceIndexWriter.h);
//  - the style-sheet directory "orvane_1373637631" with the style database
//    and its icons;
//  - beside the package, per content language, the article archive
//    "wikipedia_<map id>_<lang>.zip" (ArticleSetWriter.h) with a page for each
//    row of wikipedia that has an article in that language (an abstract and
//    a score of 2 or more), its sections and infobox rows from the Wikipedia
//    list and the place's tags.
// The files are written into a folder of their own in the maps directory
// (".citygen-<process id>-<id>") and moved into place together once all are
// written, the database last, each replacing its namesake whole: an import
// that fails or is killed before leaves the package that was there. The
// folders and temporary files of earlier imports that were killed are
// removed first. Objects clipped at the edge of the extract are kept as far
// as they go.
class OsmCityBuilder {
 public:
  OsmCityBuilder(const OsmCategories& categories, const OsmStyle& style);

  // The Wikipedia list and the hotel table of the cities; either may be
  // absent (null). They must outlive build().
  void setWikipediaList(const OsmWikipediaList* list) { wikipedia_ = list; }
  void setHotelTable(const OsmHotelTable* table) { hotels_ = table; }
  // The rule of the place index's custom scores; without one every score is 0.
  void setScoreRule(const ScoreRule* rule) { scores_ = rule; }
  // The featured ratings written into the map database (FeaturedRatings.h);
  // none: the map has no rating tables. Must outlive build().
  void setFeaturedRatings(const FeaturedRatings* featured) { featured_ = featured; }

  Status build(const osm::Extract& extract, const OsmCityIdentity& city,
               const std::string& mapsDirectory, OsmImportReport* report = nullptr) const;

 private:
  const OsmCategories& categories_;
  const OsmStyle& style_;
  const OsmWikipediaList* wikipedia_ = nullptr;
  const OsmHotelTable* hotels_ = nullptr;
  const ScoreRule* scores_ = nullptr;
  const FeaturedRatings* featured_ = nullptr;
};

}  // namespace citygen
