/*
 * Compiles the JSON map style into the rules and symbolizers of the style database, and picks the
 * class that draws a given object. OsmStyle::parse reads the general settings and the icons first,
 * because the classes are checked against the zoom range and the icon names. One Compiler then
 * turns the "draw" entries of the classes into rules, splitting an entry wherever one of its
 * numbers changes with the zoom. The finished style answers lookups by tags or by category, in
 * which the order of the classes decides, and writes the database and the icon images into a
 * directory.
 */
#include "citygen/OsmStyle.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "citygen/CityDescription.h"
#include "citygen/JsonReading.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"

namespace citygen {

namespace {

using Json = nlohmann::json;

// A number that may change with the zoom: {"14": 3, "16": 6} is 3 at zooms
// 14 and 15 and 6 from 16 on (and 3 below 14).
class ZoomValue {
 public:
  // A plain number becomes a single step at zoom 0. A successful result has at least one step,
  // which at() relies on.
  static std::optional<ZoomValue> parse(const Json& value, const std::string& where,
                                        std::string& error) {
    ZoomValue result;
    if (value.is_number()) {
      result.steps_[0] = value.get<double>();
      return result;
    }
    if (value.is_object() && !value.empty()) {
      for (const auto& [key, v] : value.items()) {
        int zoom = -1;
        try {
          std::size_t used = 0;
          zoom = std::stoi(key, &used);
          // std::stoi stops at the first character that is no digit, so "14a" would pass as 14;
          // comparing the length used rejects it.
          if (used != key.size()) zoom = -1;
        } catch (const std::exception&) {
          zoom = -1;
        }
        if (zoom < 0 || zoom > 30 || !v.is_number()) {
          error = where + ": a table by zoom maps zooms 0 to 30 to numbers";
          return std::nullopt;
        }
        result.steps_[zoom] = v.get<double>();
      }
      return result;
    }
    error = where + ": must be a number or a table by zoom";
    return std::nullopt;
  }

  double at(int zoom) const {
    // Finds the first step above the zoom and goes back one. With steps at 14 and 16, zoom 15
    // finds 16 and goes back to 14. Zoom 12 finds 14, the first step, which has none before it, so
    // its own value is used.
    auto it = steps_.upper_bound(zoom);
    if (it == steps_.begin()) return it->second;
    return std::prev(it)->second;
  }
  // Collects the zooms where the value may change. A plain number adds 0, which compileEntry moves
  // up to the start of the entry's zoom range.
  void addBreaks(std::set<int>& breaks) const {
    for (const auto& [zoom, v] : steps_) breaks.insert(zoom);
  }

 private:
  std::map<int, double> steps_;
};

std::optional<std::array<std::uint8_t, 4>> parseColor(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string text = value.get<std::string>();
  // Only the long form with six digits is accepted; "#fff" fails. The alpha is always 255.
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::array<std::uint8_t, 4> rgba{0, 0, 0, 255};
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    for (int k = 1; k <= 2; ++k) {
      // Component i has its digits at 1 + 2i and 2 + 2i: green, with i = 1, is read from positions
      // 3 and 4. The digits "1a" give 1 * 16 + 10 = 26.
      const char c = text[static_cast<std::size_t>(1 + 2 * i + k - 1)];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return std::nullopt;
      v = v * 16 + d;
    }
    rgba[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
  }
  return rgba;
}

double unit(std::uint8_t component) {
  return component / 255.0;
}

// Reads the drawing entries of one class into rules and symbolizers.
class Compiler {
 public:
  // Keeps a reference to the icon names, so the set must outlive the compiler. The id counters
  // live here too, so one compiler must serve all classes of a style to keep the ids unique.
  Compiler(const std::set<std::string>& iconNames, int minZoom, int maxZoom)
      : iconNames_(iconNames), minZoom_(minZoom), maxZoom_(maxZoom) {}

  // Adds the class's rules; false with `error` set on a malformed entry.
  bool compileClass(const Json& draw, const std::string& where, StyleClass& out,
                    StyleDescription& style, std::string& error) {
    if (!draw.is_array() || draw.empty()) {
      error = where + ": \"draw\" must be a list of what the class draws";
      return false;
    }
    std::vector<StyleRule> rules;  // in the order written
    // Starts at the top zoom, and each entry can only lower it; the result is the first zoom at
    // which the class draws anything.
    int lowest = maxZoom_;
    for (std::size_t i = 0; i < draw.size(); ++i) {
      const std::string entryWhere = where + ".draw[" + std::to_string(i) + "]";
      // A failure here can leave symbolizers of earlier entries in `style`, so the caller has to
      // discard the whole style.
      if (!compileEntry(draw[i], entryWhere, rules, style, lowest, error)) return false;
    }
    // Rules of one layer are drawn in descending id order: the first written
    // gets the highest id, so they draw in the order written.
    const std::int64_t base = nextRuleId_;
    // With the next id at 5 and three rules, the ids are 7, 6 and 5 in the order written, and the
    // next class starts at 8.
    for (std::size_t i = 0; i < rules.size(); ++i) {
      rules[i].id = base + static_cast<std::int64_t>(rules.size() - 1 - i);
      out.rules.push_back(static_cast<std::uint32_t>(rules[i].id));
    }
    nextRuleId_ += static_cast<std::int64_t>(rules.size());
    // The ids were added from the highest down; the class keeps them ascending.
    std::sort(out.rules.begin(), out.rules.end());
    style.rules.insert(style.rules.end(), rules.begin(), rules.end());
    out.minZoom = lowest;
    return true;
  }

 private:
  bool compileEntry(const Json& entry, const std::string& where, std::vector<StyleRule>& rules,
                    StyleDescription& style, int& lowest, std::string& error) {
    if (!entry.is_object()) {
      error = where + ": must be an object";
      return false;
    }
    static const char* kTypes[] = {"area", "line", "icon", "pattern", "text", "shield"};
    const char* type = nullptr;
    // Goes through all the types even after a match, so that an entry naming two of them is
    // refused instead of drawing only the first.
    for (const char* t : kTypes) {
      // A shield names its plate with "icon".
      if (std::string(t) == "icon" && entry.contains("shield")) continue;
      if (entry.contains(t)) {
        if (type) {
          error = where + ": draws both \"" + type + "\" and \"" + t + "\"";
          return false;
        }
        type = t;
      }
    }
    if (!type) {
      error = where + ": says neither area, line, icon, pattern, text nor shield";
      return false;
    }
    int from = minZoom_;
    int to = maxZoom_;
    if (const auto* zoom = json::member(entry, "zoom")) {
      if (!zoom->is_array() || zoom->size() != 2 || !(*zoom)[0].is_number_integer() ||
          !(*zoom)[1].is_number_integer()) {
        error = where + ": \"zoom\" must be [from, to]";
        return false;
      }
      from = (*zoom)[0].get<int>();
      to = (*zoom)[1].get<int>();
      // Both ends are included, so [14, 14] is a valid range of one zoom.
      if (from < minZoom_ || to > maxZoom_ || from > to) {
        error = where + ": \"zoom\" must lie within the style's zooms " + std::to_string(minZoom_) +
                " to " + std::to_string(maxZoom_);
        return false;
      }
    }
    std::int64_t layer = 0;
    if (json::member(entry, "layer")) {
      const auto value = json::integer(entry, "layer", where, error);
      if (!value) return false;
      layer = *value;
    }

    // The numbers that may follow the zoom, and where they change.
    std::map<std::string, ZoomValue> numbers;
    // Starting with `from` makes sure that an entry without any numbers still gives one rule.
    std::set<int> breaks{from};
    // These keys are read whatever the entry's type, and each one found adds its breaks. Whether a
    // number is required is checked below for each type.
    for (const char* key : {"width", "opacity", "size", "halo", "spacing", "dy", "minDistance"}) {
      if (const auto* value = json::member(entry, key)) {
        auto parsed = ZoomValue::parse(*value, where + "." + key, error);
        if (!parsed) return false;
        parsed->addBreaks(breaks);
        numbers.emplace(key, *parsed);
      }
    }
    // The value of a number at a zoom, or nothing when the entry does not give it, so that each
    // use below can choose its own default.
    const auto number = [&](const char* key, int zoom) -> std::optional<double> {
      const auto it = numbers.find(key);
      if (it == numbers.end()) return std::nullopt;
      return it->second.at(zoom);
    };

    StyleSymbolizer symbolizer;
    const std::string kind = type;
    // The key that holds the colour. Areas and lines give it as the value of their type key, as in
    // "area": "#rrggbb"; text and shields use "color"; an empty key means that icons and patterns
    // take none.
    std::string colorKey = kind;
    if (kind == "icon" || kind == "pattern" || kind == "shield") {
      const std::string iconKey = kind == "shield" ? "icon" : kind;
      const auto icon = json::text(entry, iconKey.c_str(), where, error);
      if (!icon) return false;
      // Only icons declared in "icons" get an image file. parseIcon builds the same file name from
      // the icon's name, so the two must stay in step.
      if (!iconNames_.count(*icon)) {
        error = where + ": no icon \"" + *icon + "\" in \"icons\"";
        return false;
      }
      symbolizer.filename = *icon + ".png";
      colorKey = kind == "shield" ? "color" : "";
    }
    if (kind == "text" || kind == "shield") {
      const auto field = json::text(entry, kind.c_str(), where, error);
      if (!field) return false;
      if (*field != "name" && *field != "ref" && *field != "housenumber") {
        error = where + ": labels show \"name\", \"ref\" or \"housenumber\"";
        return false;
      }
      symbolizer.textName = *field;
      const auto face = json::text(entry, "face", where, error);
      if (!face) return false;
      symbolizer.faceName = *face;
      if (!numbers.count("size")) {
        error = where + ": a label needs a \"size\"";
        return false;
      }
      colorKey = "color";
    }
    if (kind == "text") {
      // A placement that cannot be read becomes "", which matches no branch and ends in the last
      // one; that keeps an error already set instead of replacing it.
      const std::string placement = json::member(entry, "placement")
                                        ? json::text(entry, "placement", where, error).value_or("")
                                        : "point";
      // The style database's words: "interior" places at the anchor with a
      // collision test, "point" without one from zoom 14 on.
      if (placement == "point") {
        symbolizer.placement = "interior";
      } else if (placement == "line") {
        symbolizer.placement = "line";
      } else if (placement == "overlap") {
        symbolizer.placement = "point";
      } else {
        if (error.empty()) error = where + ": \"placement\" is point, line or overlap";
        return false;
      }
    }
    std::optional<std::array<std::uint8_t, 4>> color;
    if (!colorKey.empty()) {
      const auto* value = json::member(entry, colorKey.c_str());
      // A missing colour and a malformed one both end as no colour and give the same message.
      color = value ? parseColor(*value) : std::nullopt;
      if (!color) {
        error = where + ": \"" + colorKey + "\" must be a colour \"#rrggbb\"";
        return false;
      }
    }
    if (kind == "line") {
      if (!numbers.count("width")) {
        error = where + ": a line needs a \"width\"";
        return false;
      }
      for (const char* key : {"cap", "join"}) {
        if (json::member(entry, key)) {
          const auto value = json::text(entry, key, where, error);
          if (!value) return false;
          (std::string(key) == "cap" ? symbolizer.strokeLinecap : symbolizer.strokeLinejoin) =
              *value;
        }
      }
      if (const auto* dash = json::member(entry, "dash")) {
        std::string text;
        if (!dash->is_array() || dash->empty()) {
          error = where + ": \"dash\" must be a list of lengths";
          return false;
        }
        for (const auto& d : *dash) {
          if (!d.is_number() || d.get<double>() < 0) {
            error = where + ": \"dash\" must be a list of lengths";
            return false;
          }
          if (!text.empty()) text += ",";
          // Each length is written as a JSON floating-point number, so [4, 2] becomes "4.0,2.0".
          text += Json(d.get<double>()).dump();
        }
        symbolizer.strokeDasharray = text;
      }
    }

    lowest = std::min(lowest, from);
    // Makes one rule and one symbolizer for each stretch of zooms in which no number changes. For
    // zooms 12 to 18 and a width of {"14": 3, "16": 6}, the breaks 12, 14 and 16 give rules for
    // 12-13, 14-15 and 16-18 with the widths 3, 3 and 6.
    for (auto it = breaks.begin(); it != breaks.end(); ++it) {
      const int start = std::max(*it, from);
      if (start > to) break;
      const auto next = std::next(it);
      const int end = next == breaks.end() ? to : std::min(to, *next - 1);
      // Skips stretches that end before the entry begins. A plain number has its break at 0: with
      // `from` at 12 the stretch would run from 12 to 11, and the break at 12 makes the real rule.
      if (end < start) continue;
      // Each stretch gets its own copy, because the numbers are stored as they are at its first
      // zoom.
      StyleSymbolizer s = symbolizer;
      s.id = nextSymbolizerId_++;
      if (kind == "area") {
        s.type = 5;
        s.fillR = unit((*color)[0]);
        s.fillG = unit((*color)[1]);
        s.fillB = unit((*color)[2]);
        s.fillOpacity = number("opacity", start).value_or(1.0);
      } else if (kind == "line") {
        s.type = 1;
        s.strokeR = unit((*color)[0]);
        s.strokeG = unit((*color)[1]);
        s.strokeB = unit((*color)[2]);
        s.strokeOpacity = number("opacity", start).value_or(1.0);
        s.strokeWidth = number("width", start);
      } else if (kind == "icon") {
        s.type = 2;
      } else if (kind == "pattern") {
        s.type = 4;
      } else {
        s.type = kind == "text" ? 7 : 6;
        s.fillR = unit((*color)[0]);
        s.fillG = unit((*color)[1]);
        s.fillB = unit((*color)[2]);
        s.fontSize = number("size", start);
        s.haloRadius = number("halo", start).value_or(0);
        s.spacing = number("spacing", start).value_or(0);
        s.minDistance = number("minDistance", start).value_or(0);
        s.dx = 0;
        s.dy = number("dy", start).value_or(0);
      }
      style.symbolizers.push_back(s);
      StyleRule rule;
      rule.fromZoom = start;
      rule.toZoom = end;
      rule.layer = layer;
      rule.symbolizers = {s.id};
      rules.push_back(std::move(rule));
    }
    return true;
  }

  const std::set<std::string>& iconNames_;
  int minZoom_;
  int maxZoom_;
  std::int64_t nextRuleId_ = 1;
  std::int64_t nextSymbolizerId_ = 1;
};

bool parseIcon(const std::string& name, const Json& value, GlyphIcon& icon, std::string& error) {
  const std::string where = "icons." + name;
  icon.file = name + ".png";
  // The name becomes a file name in the output directory, so path separators and dots must not get
  // through.
  if (!isPlainName(name)) {
    error = where + ": icon names hold only letters, digits, '_' and '-'";
    return false;
  }
  const auto* color = json::member(value, "color");
  const auto rgba = color ? parseColor(*color) : std::nullopt;
  if (!rgba) {
    error = where + ": \"color\" must be a colour \"#rrggbb\"";
    return false;
  }
  icon.color = *rgba;
  if (const auto* border = json::member(value, "border")) {
    const auto b = parseColor(*border);
    if (!b) {
      error = where + ": \"border\" must be a colour \"#rrggbb\"";
      return false;
    }
    icon.border = *b;
  }
  if (const auto* size = json::member(value, "size")) {
    if (!size->is_number() || size->get<double>() < 4 || size->get<double>() > 64) {
      error = where + ": \"size\" must be 4 to 64 points";
      return false;
    }
    // A size makes a square icon; a plate sets its own width and height further down and so
    // overrides it.
    icon.width = icon.height = size->get<double>();
  }
  // The first of "glyph", "letter" and "plate" that is present decides the shape; further ones are
  // not looked at.
  if (const auto* glyph = json::member(value, "glyph")) {
    std::size_t used = 0;
    unsigned long cp = 0;
    try {
      cp = glyph->is_string() ? std::stoul(glyph->get<std::string>(), &used, 16) : 0;
    } catch (const std::exception&) {
      cp = 0;
    }
    // The order of the tests matters: a value that is no string has cp 0 and stops here, before
    // get<std::string>() could throw. The length check refuses trailing characters: "f0zz" parses
    // as f0 but uses only 2 of 4. 0x10FFFF is the last Unicode code point.
    if (cp == 0 || cp > 0x10FFFF || used != glyph->get<std::string>().size()) {
      error = where + ": \"glyph\" must be a hexadecimal code point";
      return false;
    }
    icon.shape = GlyphIcon::Shape::Glyph;
    icon.codePoint = static_cast<char32_t>(cp);
  } else if (const auto* letter = json::member(value, "letter")) {
    if (!letter->is_string() || letter->get<std::string>().empty()) {
      error = where + ": \"letter\" must be a text";
      return false;
    }
    icon.shape = GlyphIcon::Shape::Letter;
    icon.letter = letter->get<std::string>();
  } else if (const auto* plate = json::member(value, "plate")) {
    if (!plate->is_array() || plate->size() != 2 || !(*plate)[0].is_number() ||
        !(*plate)[1].is_number() || (*plate)[0].get<double>() < 4 ||
        (*plate)[1].get<double>() < 4) {
      error = where + ": \"plate\" must be [width, height] in points";
      return false;
    }
    icon.shape = GlyphIcon::Shape::Plate;
    icon.width = (*plate)[0].get<double>();
    icon.height = (*plate)[1].get<double>();
  } else {
    error = where + ": says neither glyph, letter nor plate";
    return false;
  }
  return true;
}

}  // namespace

std::optional<OsmStyle> OsmStyle::parse(const std::string& jsonText, Status& status) {
  const auto document = base::parseJson(jsonText);
  if (!document || !document->is_object()) {
    status = Status::failure("the style is not a JSON object");
    return std::nullopt;
  }
  const Json& d = *document;
  OsmStyle style;
  std::string error;
  // A message already in `error` is more exact and wins over the one passed in; fail("") is for
  // the cases where a helper has set it.
  const auto fail = [&](const std::string& message) {
    status = Status::failure(error.empty() ? message : error);
    return std::nullopt;
  };
  // The member must be looked up first, because [] on a constant JSON object must not be used with
  // a key that is absent.
  const auto background =
      json::member(d, "background") ? parseColor(d["background"]) : std::nullopt;
  if (!background) return fail("style: \"background\" must be a colour \"#rrggbb\"");
  StyleMetadata metadata;
  metadata.background = {unit((*background)[0]), unit((*background)[1]), unit((*background)[2])};
  if (json::member(d, "splitLayer")) {
    const auto split = json::integer(d, "splitLayer", "style", error);
    if (!split) return fail("");
    metadata.splitLayer = *split;
  }
  style.description_.metadata = metadata;
  for (const char* key : {"minZoom", "maxZoom"}) {
    // An absent key keeps the default zoom the style was created with.
    if (!json::member(d, key)) continue;
    const auto zoom = json::integer(d, key, "style", error);
    if (!zoom || *zoom < 0 || *zoom > 30)
      return fail(std::string("style: \"") + key + "\" must be 0 to 30");
    (std::string(key) == "minZoom" ? style.minZoom_ : style.maxZoom_) = static_cast<int>(*zoom);
  }
  if (style.minZoom_ > style.maxZoom_) return fail("style: minZoom is above maxZoom");
  // A font name that cannot be read becomes "" for now; the check of `error` after both fonts
  // turns it into a failure.
  style.iconFont_ = json::member(d, "iconFont")
                        ? json::text(d, "iconFont", "style", error).value_or("")
                        : "FontAwesome";
  style.letterFont_ = json::member(d, "letterFont")
                          ? json::text(d, "letterFont", "style", error).value_or("")
                          : "Helvetica-Bold";
  if (!error.empty()) return fail("");

  std::set<std::string> iconNames;
  if (const auto* icons = json::member(d, "icons")) {
    if (!icons->is_object()) return fail("style: \"icons\" must be an object");
    for (const auto& [name, value] : icons->items()) {
      GlyphIcon icon;
      if (!parseIcon(name, value, icon, error)) return fail("");
      style.icons_.push_back(std::move(icon));
      iconNames.insert(name);
    }
  }

  const auto* classes = json::member(d, "classes");
  if (!classes || !classes->is_array()) return fail("style: \"classes\" must be a list");
  Compiler compiler(iconNames, style.minZoom_, style.maxZoom_);
  for (std::size_t i = 0; i < classes->size(); ++i) {
    const Json& c = (*classes)[i];
    const std::string where = "classes[" + std::to_string(i) + "]";
    StyleClass out;
    const auto name = json::text(c, "name", where, error);
    const auto geometry = json::text(c, "geometry", where, error);
    const auto kind = json::integer(c, "kind", where, error);
    if (!name || !geometry || !kind) return fail("");
    out.name = *name;
    if (*geometry == "point") {
      out.geometry = StyleClass::Geometry::Point;
    } else if (*geometry == "line") {
      out.geometry = StyleClass::Geometry::Line;
    } else if (*geometry == "area") {
      out.geometry = StyleClass::Geometry::Area;
    } else {
      return fail(where + ": \"geometry\" is point, line or area");
    }
    // The kind is stored in eight bits, so a larger number would be cut off.
    if (*kind < 0 || *kind > 255) return fail(where + ": \"kind\" must be 0 to 255");
    out.kind = static_cast<std::uint8_t>(*kind);
    // Counts what the class draws by; the total must be 1. "osm" with "categories" counts 2 and is
    // taken back to 1, since the tags then only narrow the places. "osm" with "sea" stays at 2 and
    // a class with none stays at 0, so both fail.
    int sources = 0;
    if (const auto* osm = json::member(c, "osm")) {
      ++sources;
      std::vector<osm::TagCondition> conditions;
      if (!osm->is_array() || osm->empty())
        return fail(where + ": \"osm\" must be a list of conditions");
      for (const auto& text : *osm) {
        if (!text.is_string()) return fail(where + ": \"osm\" must be a list of conditions");
        std::string conditionError;
        auto condition = osm::TagCondition::parse(text.get<std::string>(), conditionError);
        if (!condition) return fail(where + ": " + conditionError);
        conditions.push_back(std::move(*condition));
      }
      out.osm = osm::TagRule(std::move(conditions));
    }
    if (const auto* categories = json::member(c, "categories")) {
      ++sources;
      if (!categories->is_array() || categories->empty()) {
        return fail(where + ": \"categories\" must be a list of category ids");
      }
      for (const auto& id : *categories) {
        if (!id.is_number_integer())
          return fail(where + ": \"categories\" must be a list of category ids");
        out.categories.push_back(id.get<std::int32_t>());
      }
    }
    for (const char* key : {"sea", "addon"}) {
      if (const auto* value = json::member(c, key)) {
        if (!value->is_boolean()) return fail(where + ": \"" + key + "\" must be true or false");
        (std::string(key) == "sea" ? out.sea : out.addon) = value->get<bool>();
      }
    }
    // Only a true value counts: "sea": false is the same as leaving the key out.
    if (out.sea) ++sources;
    // Places may be narrowed by a tag rule: "categories" with "osm".
    if (!out.categories.empty() && !out.osm.empty()) --sources;
    if (sources != 1)
      return fail(where + ": draws by exactly one of \"osm\", \"categories\" and \"sea\"");
    if (out.sea && out.geometry != StyleClass::Geometry::Area)
      return fail(where + ": the sea is an area");
    if (out.addon && out.categories.empty())
      return fail(where + ": only places are drawn from the add-on database");
    // Groups are numbered from 1 by the position in the list, so inserting a class renumbers those
    // after it.
    out.ruleGroup = static_cast<std::uint32_t>(i + 1);
    const auto* draw = json::member(c, "draw");
    // A missing "draw" is passed on as a JSON null, which compileClass refuses like any other
    // value that is not a list.
    if (!compiler.compileClass(draw ? *draw : Json(), where, out, style.description_, error)) {
      return fail("");
    }
    style.classes_.push_back(std::move(out));
  }
  status = Status();
  return style;
}

std::optional<OsmStyle> OsmStyle::load(const std::string& path, Status& status) {
  return json::loadFile(path, status, OsmStyle::parse);
}

// The first class that matches wins, so special classes must be written before general ones.
// Classes with categories are left to classForPlace, and the sea has no tag rule, so neither can
// match here. The pointer points into this style and is null when nothing matches.
const StyleClass* OsmStyle::classFor(StyleClass::Geometry geometry, const osm::Tags& tags) const {
  for (const StyleClass& c : classes_) {
    if (c.geometry == geometry && c.categories.empty() && !c.osm.empty() && c.osm.matches(tags)) {
      return &c;
    }
  }
  return nullptr;
}

// The order of the classes decides, not how closely the id fits: a class that lists the place's
// category wins over a later one that lists its exact type. Classes without categories cannot
// match, because their inner loop has nothing to compare.
const StyleClass* OsmStyle::classForPlace(const OsmCategories::Lineage& lineage,
                                          const osm::Tags& tags) const {
  for (const StyleClass& c : classes_) {
    if (!c.osm.empty() && !c.osm.matches(tags)) continue;
    for (std::int32_t id : c.categories) {
      if (id == lineage.type || id == lineage.subcategory || id == lineage.category) return &c;
    }
  }
  return nullptr;
}

const StyleClass* OsmStyle::seaClass() const {
  for (const StyleClass& c : classes_) {
    if (c.sea) return &c;
  }
  return nullptr;
}

// Pairs the group number of each given class with its rule ids, sorted by group number. The
// pointers must not be null, and a class given twice appears twice.
std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> OsmStyle::ruleGroups(
    const std::vector<const StyleClass*>& classes) const {
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> groups;
  for (const StyleClass* c : classes) groups.emplace_back(c->ruleGroup, c->rules);
  std::sort(groups.begin(), groups.end());
  return groups;
}

// The name becomes the database's file name and is checked before anything is created. The icons
// are written only after the database has succeeded; a failure on the way leaves in place what was
// already written.
Status OsmStyle::write(const std::string& directory, const std::string& name) const {
  if (!isPlainName(name)) return Status::failure("style name \"" + name + "\" is not plain");
  if (!base::files::createDirectories(directory)) {
    return Status::failure("cannot create " + directory);
  }
  Status status = StyleDatabaseWriter::writeDatabase(base::files::join(directory, name + ".rsdb"),
                                                     description_);
  if (!status.ok()) return status;
  return writeGlyphIcons(directory, icons_, iconFont_, letterFont_);
}

}  // namespace citygen
