/*
 * Reads an OpenStreetMap file in two passes and copies what the importer needs into an Extract.
 * The first pass reads only relations, so that the multipolygon manager knows which ways to keep;
 * the second sends each object through the node location index, ExtractHandler and the manager,
 * whose finished areas return to the same handler. Ways get their positions from nodes already
 * indexed, so the nodes must come before the ways in the file. Relations still incomplete at the
 * end are counted, and cutSquare closes the squares among them from the member ways that were
 * kept.
 */
#include "citygen/OsmExtract.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>

#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/io/xml_input.hpp>
#include <osmium/relations/manager_util.hpp>
#include <osmium/tags/tags_filter.hpp>
#include <osmium/visitor.hpp>

namespace citygen::osm {

namespace {

Tags tagsOf(const osmium::TagList& list) {
  Tags tags;
  for (const osmium::Tag& tag : list) tags.add(tag.key(), tag.value());
  return tags;
}

LonLat positionOf(const osmium::Location& location) {
  return {location.lon(), location.lat()};
}

// The tags that make a closed way or a multipolygon relation an area. A
// closed highway is a line (a roundabout) unless it says area=yes.
osmium::TagsFilter areaFilter() {
  // The first rule that matches a tag decides and a tag without a match counts as false, so the
  // coastline rule must stand before the general "natural" key. Tags are tested one by one:
  // natural=coastline alone makes no area, but a closed way that also has place=island is one
  // through its "place" tag.
  osmium::TagsFilter filter{false};
  filter.add_rule(false, osmium::TagMatcher{"natural", "coastline"});
  for (const char* key :
       {"building", "building:part", "landuse", "leisure", "natural", "amenity", "tourism", "shop",
        "historic", "water", "place", "man_made", "boundary"}) {
    filter.add_rule(true, osmium::TagMatcher{key});
  }
  filter.add_rule(true, osmium::TagMatcher{"waterway", "riverbank"});
  filter.add_rule(true, osmium::TagMatcher{"waterway", "dock"});
  filter.add_rule(true, osmium::TagMatcher{"railway", "station"});
  filter.add_rule(true, osmium::TagMatcher{"area", "yes"});
  filter.add_rule(true, osmium::TagMatcher{"area:highway"});
  return filter;
}

std::vector<LonLat> ringOf(const osmium::NodeRefList& ring) {
  std::vector<LonLat> points;
  points.reserve(ring.size());
  for (const osmium::NodeRef& ref : ring) {
    // Nodes without a position are left out, so the result may be shorter than the ring; callers
    // check how many points remain.
    if (ref.location().valid()) points.push_back(positionOf(ref.location()));
  }
  return points;
}

class ExtractHandler : public osmium::handler::Handler {
 public:
  explicit ExtractHandler(Extract& extract) : extract_(extract) {}

  void node(const osmium::Node& node) {
    if (!node.location().valid()) return;
    const LonLat position = positionOf(node.location());
    // The box grows before the tag check, so untagged nodes, such as the corners of buildings,
    // count too.
    extract_.dataBounds.include(position);
    if (node.tags().empty()) return;
    extract_.nodes.push_back({node.id(), tagsOf(node.tags()), position});
  }

  void way(const osmium::Way& way) {
    // An untagged way is not stored, but it can still be a member of a multipolygon, since the
    // area manager sees the ways independently of this handler.
    if (way.tags().empty() || way.nodes().empty()) return;
    Way out;
    out.id = way.id();
    out.firstNode = way.nodes().front().ref();
    out.lastNode = way.nodes().back().ref();
    out.closed = way.nodes().size() > 2 && out.firstNode == out.lastNode;
    std::vector<LonLat> run;
    // Each gap ends a run: nodes 1 2 x 4 5 with x missing give the runs {1, 2} and {4, 5}. A
    // missing node at either end leaves one run, but the way still counts as incomplete.
    for (const osmium::NodeRef& ref : way.nodes()) {
      if (ref.location().valid()) {
        run.push_back(positionOf(ref.location()));
        continue;
      }
      out.complete = false;
      if (!run.empty()) out.runs.push_back(std::move(run));
      run.clear();
    }
    if (!run.empty()) out.runs.push_back(std::move(run));
    // Counted before the check for empty runs, so a way with no position at all is in the count
    // though it is not stored.
    if (!out.complete) ++extract_.incompleteWays;
    if (out.runs.empty()) return;
    out.tags = tagsOf(way.tags());
    extract_.ways.push_back(std::move(out));
  }

  void relation(const osmium::Relation& relation) {
    const char* type = relation.tags()["type"];
    if (!type) return;
    const bool route = std::strcmp(type, "route") == 0;
    const char* kind = relation.tags()[route ? "route" : "route_master"];
    if ((!route && std::strcmp(type, "route_master") != 0) || !kind ||
        (std::strcmp(kind, "subway") != 0 && std::strcmp(kind, "light_rail") != 0)) {
      return;
    }
    Relation out;
    out.id = relation.id();
    out.tags = tagsOf(relation.tags());
    for (const osmium::RelationMember& member : relation.members()) {
      const char memberType = member.type() == osmium::item_type::node  ? 'n'
                              : member.type() == osmium::item_type::way ? 'w'
                                                                        : 'r';
      out.members.push_back({memberType, member.ref(), member.role()});
    }
    extract_.lineRelations.push_back(std::move(out));
  }

  void area(const osmium::Area& area) {
    Area out;
    // The library derives area ids from way and relation ids so that the two cannot clash;
    // orig_id() gives back the id in the file, which is unique only together with fromRelation.
    out.id = area.orig_id();
    out.fromRelation = !area.from_way();
    for (const osmium::OuterRing& outer : area.outer_rings()) {
      Polygon polygon;
      polygon.outer = ringOf(outer);
      // An outer ring with fewer than three points encloses nothing, so it is dropped together
      // with its holes.
      if (polygon.outer.size() < 3) continue;
      for (const osmium::InnerRing& inner : area.inner_rings(outer)) {
        auto ring = ringOf(inner);
        if (ring.size() >= 3) polygon.inners.push_back(std::move(ring));
      }
      out.polygons.push_back(std::move(polygon));
    }
    if (out.polygons.empty()) return;
    out.tags = tagsOf(area.tags());
    extract_.areas.push_back(std::move(out));
  }

 private:
  Extract& extract_;
};

// A square, or a named pedestrian area that may be one, mapped as a
// multipolygon whose members the extract partly lacks: its outer ways that
// are there, joined where they share an end node, each chain closed straight
// across its gap. Nothing for other relations, or when no outer way is there.
template <typename Manager>
std::optional<Area> cutSquare(const osmium::Relation& relation, const Manager& manager) {
  const char* place = relation.tags()["place"];
  const bool square = place && std::strcmp(place, "square") == 0;
  const bool namedArea =
      relation.tags()["name"] && (relation.tags()["highway"] || relation.tags()["area:highway"]);
  if (!square && !namedArea) return std::nullopt;
  // A member way with the ids of its end nodes. Pieces are joined by these ids and not by
  // comparing coordinates.
  struct Piece {
    std::int64_t first;
    std::int64_t last;
    std::vector<LonLat> points;
  };
  std::vector<Piece> pieces;
  for (const osmium::RelationMember& member : relation.members()) {
    if (member.type() != osmium::item_type::way || std::strcmp(member.role(), "inner") == 0) {
      continue;
    }
    const osmium::Way* way = manager.get_member_way(member.ref());
    if (!way || way->nodes().empty()) continue;
    Piece piece{way->nodes().front().ref(), way->nodes().back().ref(), ringOf(way->nodes())};
    // A piece without points must not get into the list, because the join below skips the first
    // point of the piece it adds.
    if (!piece.points.empty()) pieces.push_back(std::move(piece));
  }
  Area out;
  out.id = relation.id();
  out.fromRelation = true;
  out.tags = tagsOf(relation.tags());
  std::vector<bool> used(pieces.size(), false);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    std::vector<LonLat> ring = pieces[i].points;
    std::int64_t end = pieces[i].last;
    // A chain is finished when it is back at its first node or when no unused piece touches its
    // end; a single closed way is finished at once. The search starts over after each join,
    // because the end has moved.
    for (bool grown = true; grown && end != pieces[i].first;) {
      grown = false;
      for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (used[k] || (pieces[k].first != end && pieces[k].last != end)) continue;
        std::vector<LonLat> more = pieces[k].points;
        if (pieces[k].first != end) std::reverse(more.begin(), more.end());
        // With all nodes located, the pieces 1-2-3 and 5-4-3 meet at 3: the second is reversed to
        // 3-4-5, its first point is skipped as a repeat, and the ring becomes 1-2-3-4-5 with 5 as
        // the new end.
        ring.insert(ring.end(), more.begin() + 1, more.end());
        end = pieces[k].first != end ? pieces[k].first : pieces[k].last;
        used[k] = grown = true;
        break;
      }
    }
    if (ring.size() >= 3) out.polygons.push_back({std::move(ring), {}});
  }
  if (out.polygons.empty()) return std::nullopt;
  return out;
}

}  // namespace

void Bounds::include(const LonLat& p) {
  // The first position replaces the default values. Taking the minimum and maximum against them
  // would pull 0 into the box: a first longitude of 8 would give 0 to 8.
  if (empty()) {
    west = east = p.lon;
    south = north = p.lat;
    return;
  }
  west = std::min(west, p.lon);
  east = std::max(east, p.lon);
  south = std::min(south, p.lat);
  north = std::max(north, p.lat);
}

const std::string* Tags::get(std::string_view key) const {
  for (const auto& [k, v] : items_) {
    if (k == key) return &v;
  }
  return nullptr;
}

Status readExtract(const std::string& path, Extract& extract) {
  extract = Extract();
  try {
    const osmium::io::File file{path};
    osmium::area::Assembler::config_type config;
    // Clipped ways have nodes without a position; this lets the assembler go on without these
    // nodes instead of giving up the area.
    config.ignore_invalid_locations = true;
    config.create_empty_areas = false;
    osmium::area::MultipolygonManager<osmium::area::Assembler> areas{config, areaFilter()};
    osmium::relations::read_relations(file, areas);

    using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    Index index;
    osmium::handler::NodeLocationsForWays<Index> locations{index};
    // Without this, the first way with a node missing from the file would throw and end the whole
    // import.
    locations.ignore_errors();
    ExtractHandler handler{extract};
    osmium::io::Reader reader{file, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way |
                                        osmium::osm_entity_bits::relation};
    const osmium::Box box = reader.header().box();
    if (box.valid()) {
      extract.headerBounds = Bounds{box.bottom_left().lon(), box.bottom_left().lat(),
                                    box.top_right().lon(), box.top_right().lat()};
    }
    // The order of the handlers matters: the location handler writes the positions into each way
    // before the other two read them.
    osmium::apply(reader, locations, handler,
                  areas.handler([&handler](osmium::memory::Buffer&& buffer) {
                    osmium::apply(buffer, handler);
                  }));
    // Closing here lets a late read error throw into the catch block; the reader's destructor
    // would swallow it.
    reader.close();
    // Only after the whole file has been read is it known which relations still lack members.
    areas.for_each_incomplete_relation([&](const osmium::relations::RelationHandle& handle) {
      ++extract.incompleteRelations;
      if (auto square = cutSquare(*handle, areas)) extract.cutAreas.push_back(std::move(*square));
    });
  } catch (const std::exception& e) {
    // Drops what was read before the error, so that a caller never sees half an extract.
    extract = Extract();
    return Status::failure(path + ": " + e.what());
  }
  return Status();
}

}  // namespace citygen::osm
