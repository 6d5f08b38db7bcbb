#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "citygen/GlyphIconWriter.h"
#include "citygen/OsmCategories.h"
#include "citygen/OsmTagCondition.h"
#include "citygen/Status.h"
#include "citygen/StyleDatabaseWriter.h"

namespace citygen {

// One class of the readable map style: what it draws, with which geometry, in
// which drawing order, and its rule group in the compiled style.
struct StyleClass {
  enum class Geometry { Point, Line, Area };

  std::string name;
  Geometry geometry = Geometry::Point;
  std::uint8_t kind = 0;
  // Drawn for objects whose tags meet the rule...
  osm::TagRule osm;
  // ... or for places whose object type, level-2 or level-1 category is listed
  // (and whose tags meet the rule, when the class has both)...
  std::vector<std::int32_t> categories;
  // ... or for the sea that the importer builds from the coastline.
  bool sea = false;
  // Its places are drawn from the add-on database (hotels).
  bool addon = false;
  std::uint32_t ruleGroup = 0;
  std::vector<std::uint32_t> rules;
  // The lowest zoom at which any of its rules applies.
  int minZoom = 0;
};

// The readable map style (data/osm/style.json, described there) compiled into
// the style database's rules and symbolizers, one rule group per class, and
// its icons.
class OsmStyle {
 public:
  static std::optional<OsmStyle> parse(const std::string& jsonText, Status& status);
  static std::optional<OsmStyle> load(const std::string& path, Status& status);

  const StyleDescription& description() const { return description_; }
  // The icons by file name ("museum.png") and the fonts their glyphs and
  // letters come from.
  const std::vector<GlyphIcon>& icons() const { return icons_; }
  const std::string& iconFont() const { return iconFont_; }
  const std::string& letterFont() const { return letterFont_; }
  const std::vector<StyleClass>& classes() const { return classes_; }
  int minZoom() const { return minZoom_; }
  int maxZoom() const { return maxZoom_; }

  // The first class of the geometry, drawing no places, whose tag rule the
  // tags meet.
  const StyleClass* classFor(StyleClass::Geometry geometry, const osm::Tags& tags) const;
  // The first class that lists the place's object type or one of its
  // categories and whose tag rule, if it has one, the place's tags meet.
  const StyleClass* classForPlace(const OsmCategories::Lineage& lineage,
                                  const osm::Tags& tags) const;
  const StyleClass* seaClass() const;
  // The rule groups of these classes, for a binary map or an add-on database.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> ruleGroups(
      const std::vector<const StyleClass*>& classes) const;

  // Writes the style database "<directory>/<name>.rsdb" and the icons.
  Status write(const std::string& directory, const std::string& name) const;

 private:
  StyleDescription description_;
  std::vector<StyleClass> classes_;
  std::vector<GlyphIcon> icons_;
  std::string iconFont_;
  std::string letterFont_;
  int minZoom_ = 12;
  int maxZoom_ = 18;
};

}  // namespace citygen
