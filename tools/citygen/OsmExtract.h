#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "citygen/Status.h"

// What the city importer takes from an OpenStreetMap extract: the tagged
// nodes, the tagged ways with the positions of their nodes, and the areas made
// of closed ways and of complete multipolygon relations, in WGS84 degrees.
namespace citygen::osm {

struct LonLat {
  double lon = 0;
  double lat = 0;
  friend bool operator==(const LonLat&, const LonLat&) = default;
};

// A box in degrees; empty until a position is added.
struct Bounds {
  double west = 0;
  double south = 0;
  double east = -1;
  double north = -1;

  bool empty() const { return !(west <= east && south <= north); }
  void include(const LonLat& p);
};

// The tags of one object in file order; values are UTF-8.
class Tags {
 public:
  Tags() = default;
  Tags(std::initializer_list<std::pair<std::string, std::string>> items) : items_(items) {}

  void add(std::string key, std::string value) {
    items_.emplace_back(std::move(key), std::move(value));
  }
  // The value of `key`, or null.
  const std::string* get(std::string_view key) const;
  bool empty() const { return items_.empty(); }
  const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

struct Node {
  std::int64_t id = 0;
  Tags tags;
  LonLat position;
};

struct Way {
  std::int64_t id = 0;
  Tags tags;
  // The positions of the nodes in order. Nodes that the extract lacks (a way
  // clipped at its edge) are left out and split the way into runs.
  std::vector<std::vector<LonLat>> runs;
  std::int64_t firstNode = 0;
  std::int64_t lastNode = 0;
  // The first and the last node are the same node.
  bool closed = false;
  // Every node has a position.
  bool complete = true;
};

struct Polygon {
  std::vector<LonLat> outer;
  std::vector<std::vector<LonLat>> inners;
};

struct Area {
  // The id of the closed way or of the relation.
  std::int64_t id = 0;
  bool fromRelation = false;
  Tags tags;
  std::vector<Polygon> polygons;
};

// A relation of a public-transport line: a subway or light-rail route
// ("type=route", "route=subway|light_rail") or the route master that groups
// a line's routes ("type=route_master").
struct Relation {
  struct Member {
    char type = 'n';  // 'n' node, 'w' way, 'r' relation
    std::int64_t ref = 0;
    std::string role;
  };
  std::int64_t id = 0;
  Tags tags;
  std::vector<Member> members;
};

struct Extract {
  // The box the extract was cut to, when its header says so.
  std::optional<Bounds> headerBounds;
  // The box of every node position in the file.
  Bounds dataBounds;
  std::vector<Node> nodes;  // nodes with tags
  std::vector<Way> ways;    // ways with tags and at least one position
  std::vector<Area> areas;
  // Squares (place=square) and named pedestrian areas (highway or
  // area:highway) mapped as multipolygons that lack members beyond the
  // extract: each ring made of the outer ways there are, joined end to
  // end and closed straight across the gap.
  std::vector<Area> cutAreas;
  std::vector<Relation> lineRelations;  // subway and light-rail routes and route masters
  // Ways that lack some of their nodes, and multipolygon or boundary
  // relations that lack members, so that they make no area.
  std::size_t incompleteWays = 0;
  std::size_t incompleteRelations = 0;
};

// Reads an extract: PBF (".osm.pbf", ".pbf") or OSM XML (".osm"). Objects
// clipped at the extract's edge are kept as far as they go; an unreadable or
// damaged file fails with what went wrong.
Status readExtract(const std::string& path, Extract& extract);

}  // namespace citygen::osm
