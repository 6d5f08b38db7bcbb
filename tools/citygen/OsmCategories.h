#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "citygen/CategoryTree.h"
#include "citygen/OsmTagCondition.h"
#include "citygen/Status.h"

namespace citygen {

// The place categories of an imported city: the category tree of
// CategoryTree.h whose object types also say which OpenStreetMap objects they
// stand for, with the guide's list-mode names and flags. Besides the members
// CategoryTree reads, every node may have
//   "plural": "Museums"        the list-mode name (the name when absent)
//   "ownCategory": true        a guide node of its own whatever its count
//   "hidden": true             left out of lists and of nearby places
// and every object type
//   "osm": ["tourism=museum", "historic=castle & name=*"]
// (TagCondition syntax; the type matches when one of them holds), and
//   "nameWords": ["Square", "-platz"]
// the words by which a name says what the object is, in the languages the
// file lists: a word of the name, or with a leading "-" the end of one (the
// "platz" of "Marktplatz"); letter case and accents do not count.
class OsmCategories {
 public:
  // The level-2 and level-1 ids above an object type.
  struct Lineage {
    std::int32_t type = 0;
    std::int32_t subcategory = 0;
    std::int32_t category = 0;
  };

  static std::optional<OsmCategories> parse(const std::string& jsonText, Status& status);
  static std::optional<OsmCategories> load(const std::string& path, Status& status);

  const CategoryTree& tree() const { return tree_; }

  // The first object type, in file order, whose conditions the tags meet.
  std::optional<std::int32_t> objectTypeFor(const osm::Tags& tags) const;
  std::optional<Lineage> lineage(std::int32_t type) const;
  // The "nameWords" of an object type, as the file gives them; empty when it
  // has none.
  const std::vector<std::string>& nameWords(std::int32_t type) const;

  // Writes (replacing) "category_names.sqlite" at `path`: the table
  // orv_obj_type of CategoryDatabaseWriter with the guide's columns cat1_plural,
  // cat2_plural, cat3_plural, force_own_category, cat2_force_own_category,
  // do_not_show_in_list, cat1_do_not_show_in_list and cat2_do_not_show_in_list
  // (0 or 1).
  Status writeDatabase(const std::string& path) const;

 private:
  struct Flags {
    std::string plural;
    bool ownCategory = false;
    bool hidden = false;
  };
  struct Matcher {
    std::int32_t type = 0;
    osm::TagRule rule;
  };

  CategoryTree tree_;
  std::map<std::int32_t, Flags> flags_;  // by node id, every level
  std::vector<Matcher> matchers_;        // in file order
  std::map<std::int32_t, Lineage> lineages_;
  std::map<std::int32_t, std::vector<std::string>> nameWords_;
};

}  // namespace citygen
