// The category icons "mapcat_<id>": the style's glyphs on the colours of the
// category tree, listed in data/images/category_icons.json.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "citygen/GlyphIconWriter.h"
#include "citygen/JsonReading.h"
#include "citygen/OsmCategories.h"
#include "citygen/OsmStyle.h"
#include "orvane-images/PackageImages.h"

namespace packageimages {

namespace {

// The colour of each category of the tree: its level-1 category's.
std::map<std::int32_t, std::array<int, 4>> categoryColors(const citygen::CategoryTree& tree) {
  std::map<std::int32_t, std::array<int, 4>> colors;
  for (const auto& category : tree.categories) {
    colors[category.id] = category.color;
    for (const auto& sub : category.subcategories) {
      colors[sub.id] = category.color;
      // A type takes the colour of the level-1 category it is first met under: emplace leaves an
      // id already in the map alone, while the assignments above overwrite. A type listed under
      // two categories therefore keeps the first one's colour.
      for (const auto& type : sub.types) colors.emplace(type.id, category.color);
    }
  }
  return colors;
}

}  // namespace

// Icons are appended one by one as the table is read, so after a failure the list may already hold
// some of them; a caller must go by the status, not by what was added.
citygen::Status categoryIcons(const CategoryIconInputs& inputs, ImageList& images) {
  citygen::Status status;
  const auto categories = citygen::OsmCategories::load(inputs.categoriesPath, status);
  if (!categories) return status;
  const auto style = citygen::OsmStyle::load(inputs.stylePath, status);
  if (!style) return status;
  const auto text = citygen::json::readFile(inputs.iconTablePath, status);
  if (!text) return status;
  // With exceptions off, malformed text gives a discarded value that is not an object, so it ends
  // in the same failure as a missing "icons".
  const nlohmann::json table = nlohmann::json::parse(*text, nullptr, false);
  const nlohmann::json* icons = table.is_object() ? citygen::json::member(table, "icons") : nullptr;
  if (!icons || !icons->is_object()) {
    return citygen::Status::failure(inputs.iconTablePath + ": \"icons\" must be an object");
  }
  std::string error;
  const auto size = citygen::json::number(table, "size", inputs.iconTablePath, error);
  if (!size || *size < 8 || *size > 128) {
    return citygen::Status::failure(inputs.iconTablePath + ": \"size\" must be 8 to 128 points");
  }

  const auto colors = categoryColors(categories->tree());
  for (const auto& [key, value] : icons->items()) {
    const std::string where = inputs.iconTablePath + ": icons." + key;
    std::int32_t id = 0;
    try {
      std::size_t used = 0;
      id = std::stoi(key, &used);
      // stoi stops at the first character that is not a digit: "12ab" gives 12 with 2 of 4
      // characters used, and is refused here. 0 stands for an unreadable key and is left to the
      // lookup below to reject.
      if (used != key.size()) id = 0;
    } catch (const std::exception&) {
      id = 0;
    }
    const auto color = colors.find(id);
    if (color == colors.end()) {
      return citygen::Status::failure(where + ": no category of the tree has this id");
    }
    if (!value.is_string()) return citygen::Status::failure(where + ": must name a style icon");
    const std::string file = value.get<std::string>() + ".png";
    const citygen::GlyphIcon* styleIcon = nullptr;
    for (const auto& icon : style->icons()) {
      if (icon.file == file) styleIcon = &icon;
    }
    if (!styleIcon || styleIcon->shape == citygen::GlyphIcon::Shape::Plate) {
      return citygen::Status::failure(where + ": the style has no glyph or letter icon " +
                                      value.get<std::string>());
    }
    // A copy, because the colour, border, size and name change for this category only, and several
    // keys may name the same glyph.
    citygen::GlyphIcon icon = *styleIcon;
    icon.file = "mapcat_" + key;
    for (std::size_t i = 0; i < 4; ++i) icon.color[i] = static_cast<std::uint8_t>(color->second[i]);
    icon.border = {255, 255, 255, 255};
    icon.width = icon.height = *size;
    const std::string iconFont = style->iconFont();
    const std::string letterFont = style->letterFont();
    images.push_back({icon.file,
                      {icon.width, icon.height},
                      nullptr,
                      [icon, iconFont, letterFont](int density, citygen::Status& s) {
                        return citygen::drawGlyphIcon(icon, density, iconFont, letterFont, s);
                      }});
  }
  // A place shows the icon of its type, else of the type's level-2, else of
  // its level-1 category: with an icon for every level-1 and level-2
  // category, every place of the tree has one.
  for (const auto& category : categories->tree().categories) {
    // Types are not checked, as they can fall back: a category 1 with subcategories 11 and 12
    // needs the keys "1", "11" and "12".
    for (const std::int32_t id : [&] {
           std::vector<std::int32_t> ids{category.id};
           for (const auto& sub : category.subcategories) ids.push_back(sub.id);
           return ids;
         }()) {
      if (!icons->contains(std::to_string(id))) {
        return citygen::Status::failure(inputs.iconTablePath + ": category " + std::to_string(id) +
                                        " has no icon");
      }
    }
  }
  return {};
}

}  // namespace packageimages
