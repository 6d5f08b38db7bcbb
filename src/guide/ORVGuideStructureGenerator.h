#pragma once

#include <memory>

class ORVGuideStructure;
class ORVMap;

// Builds a map's three-level category tree of guide nodes from the place
// counts per object type of its database (table obj_type_counts) and the
// category database attached to it (attachedcategorydb.orv_obj_type):
// level-1 categories, level-2 categories and object types, each with its
// count, icon id and the type ids through which it lists its places.
//
// A category gets a node of its own when it holds more than 10 places or
// the category table forces it; smaller ones are gathered under an "Other"
// node (id 100001, sort order 1000), and a category with two own children
// (or one and more than 10 gathered places) offers an "All" node (id 100002)
// first. In POI-search mode the nodes carry the singular names and every
// level-1 node hangs under the root; in list mode the plural names and only
// the hotels category (14). The root's allCategoriesCount maps the object
// type of each row that became a node to that node's own count.
//
// A query that fails yields no rows: a map without the tables gives a root
// without children. Runs on the calling thread and holds the lock of the
// map's database connection for the whole build.
class ORVGuideStructureGenerator {
 public:
  // The root, named with the map's localised name; never null.
  std::shared_ptr<ORVGuideStructure> getRootGuideStructureForMapForPOISearch(
      const std::shared_ptr<ORVMap>& map, bool forPOISearch);
};
