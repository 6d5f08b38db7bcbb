/*
 * Turns the JSON text of a binary map, a style or an add-on into the structs that their writers
 * take. A load function passes its parse function on to the file reader; the parse function gets
 * the root object from document(), fills the struct through the helpers and ends in finish(). One
 * Reader per parse carries the first error. Helpers may read on after an error and ignore single
 * results, so a struct counts only once finish() has seen that no error was recorded.
 */
#include "citygen/RendererInputs.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "citygen/JsonReading.h"
#include "platform/base/Json.h"

namespace citygen {

namespace {

using grid::MercatorPoint;
using Json = nlohmann::json;
using Run = std::vector<MercatorPoint>;

// Typed reads that remember the first error with where it happened.
class Reader {
 public:
  // An empty message stands for success. A message built by fail() can't be empty, because it
  // contains at least the separator.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Keeps the first message and drops later ones, so the caller hears of the place where reading
  // first went wrong. The constant false result lets a helper record an error and leave in one
  // return statement.
  bool fail(const std::string& where, const std::string& what) {
    if (error_.empty()) error_ = where + ": " + what;
    return false;
  }

  bool has(const Json& object, const char* key) const { return json::member(object, key); }

  // Reads a whole number and checks it before narrowing. Without explicit bounds the range of T
  // applies: for a std::uint32_t that is 0..4294967295, so -1 is refused instead of wrapping
  // round. On failure `out` keeps its old value.
  template <typename T>
  bool integer(const Json& object, const char* key, const std::string& where, T& out,
               std::int64_t low = std::numeric_limits<T>::min(),
               std::int64_t high = static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
    const auto value = json::integer(object, key, where, error_);
    if (!value) return false;
    if (*value < low || *value > high) {
      return fail(where, std::string("\"") + key + "\" must lie in " + std::to_string(low) + ".." +
                             std::to_string(high));
    }
    out = static_cast<T>(*value);
    return true;
  }
  // An absent key is a success that leaves `out` as it was, which lets callers tell "not given"
  // from 0. The value is read into a local first, so a rejected number never reaches `out`.
  template <typename T>
  bool optionalInteger(const Json& object, const char* key, const std::string& where,
                       std::optional<T>& out) {
    if (!has(object, key)) return true;
    T value{};
    if (!integer(object, key, where, value)) return false;
    out = value;
    return true;
  }
  bool number(const Json& object, const char* key, const std::string& where, double& out) {
    const auto value = json::number(object, key, where, error_);
    if (value) out = *value;
    return value.has_value();
  }
  bool optionalNumber(const Json& object, const char* key, const std::string& where,
                      std::optional<double>& out) {
    if (!has(object, key)) return true;
    double value = 0;
    if (!number(object, key, where, value)) return false;
    out = value;
    return true;
  }
  bool text(const Json& object, const char* key, const std::string& where, std::string& out) {
    const auto value = json::text(object, key, where, error_);
    if (value) out = *value;
    return value.has_value();
  }
  // Unlike the optional numbers, this assigns the result of the read directly, so a failed read
  // leaves `out` empty.
  bool optionalText(const Json& object, const char* key, const std::string& where,
                    std::optional<std::string>& out) {
    if (!has(object, key)) return true;
    out = json::text(object, key, where, error_);
    return out.has_value();
  }
  // `out` is a plain bool, so an absent key keeps the default that the caller's struct started
  // with. Only a JSON true or false is taken; 0, 1 and "true" are errors.
  bool optionalBool(const Json& object, const char* key, const std::string& where, bool& out) {
    const Json* value = json::member(object, key);
    if (!value) return true;
    if (!value->is_boolean())
      return fail(where, std::string("\"") + key + "\" must be true or false");
    out = value->get<bool>();
    return true;
  }

  // A list of `n` finite numbers.
  bool numbers(const Json& value, std::size_t n, const std::string& where, double* out) {
    // The length must match exactly, and it is checked before any indexing. `out` must have room
    // for n values.
    if (!value.is_array() || value.size() != n) {
      return fail(where, "must be a list of " + std::to_string(n) + " numbers");
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!value[i].is_number() || !std::isfinite(value[i].get<double>())) {
        return fail(where, "must be a list of " + std::to_string(n) + " numbers");
      }
      // Values are stored as they are checked: for [1, 2, "x"] with n = 3 the first two are
      // already in `out` when the third fails. Callers must not use the array after a false
      // result.
      out[i] = value[i].get<double>();
    }
    return true;
  }
  bool position(const Json& value, const std::string& where, MercatorPoint& out) {
    double xy[2];
    if (!numbers(value, 2, where, xy)) return false;
    out = {xy[0], xy[1]};
    return true;
  }
  // Reads a list of positions and stops at the first bad one. The index is added to the place, so
  // an error reads like "features[3].line[2]: must be a list of 2 numbers". An empty list is
  // accepted and gives an empty run.
  bool run(const Json& value, const std::string& where, Run& out) {
    if (!value.is_array()) return fail(where, "must be a list of [x, y] positions");
    out.clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
      MercatorPoint p;
      if (!position(value[i], where + "[" + std::to_string(i) + "]", p)) return false;
      out.push_back(p);
    }
    return true;
  }
  // The same one level deeper, for lines or the rings of a polygon. Both indexes show in the
  // error: "features[0].polygon[1][4]" is the fifth position of the second ring.
  bool runs(const Json& value, const std::string& where, std::vector<Run>& out) {
    if (!value.is_array()) return fail(where, "must be a list of runs of positions");
    out.clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
      Run r;
      if (!run(value[i], where + "[" + std::to_string(i) + "]", r)) return false;
      out.push_back(std::move(r));
    }
    return true;
  }
  // The array member `key`, or nothing (with an error) when it is not one.
  const Json* list(const Json& object, const char* key, const std::string& where,
                   bool required = true) {
    // The pointer refers into the parsed document, so it is valid only while that document lives.
    // A null result has two meanings: an optional list that is absent, which is no error, or a
    // failure, which is recorded. A key of the wrong type is an error even when the list is
    // optional.
    const Json* value = json::member(object, key);
    if (!value) {
      if (required) fail(where, std::string("\"") + key + "\" must be a list");
      return nullptr;
    }
    if (!value->is_array()) {
      fail(where, std::string("\"") + key + "\" must be a list");
      return nullptr;
    }
    return value;
  }

 private:
  std::string error_;
};

// Gives the root of the document, which must be an object because the parsers look up members in
// it at once. A syntax error and a root of another type share one message. `status` is touched
// only on failure.
std::optional<Json> document(const std::string& text, const char* what, Status& status) {
  auto parsed = base::parseJson(text);
  if (!parsed || !parsed->is_object()) {
    status = Status::failure(std::string("the ") + what + " is not a JSON object");
    return std::nullopt;
  }
  return parsed;
}

// The single gate between the Reader and the caller: any recorded error discards the whole value,
// however much of it was filled. This is why the helpers may leave half-read structs behind.
template <typename T>
std::optional<T> finish(Reader& reader, T value, Status& status) {
  if (!reader.ok()) {
    status = Status::failure(reader.error());
    return std::nullopt;
  }
  return value;
}

// ---- binary map ----

bool mapFeature(Reader& r, const Json& f, const std::string& where, MapFeature& out) {
  if (!f.is_object()) return r.fail(where, "must be an object");
  // The results of these reads are ignored on purpose: the Reader holds the first error and the
  // return at the end reports it. A required field that failed keeps its default until then.
  r.integer(f, "fid", where, out.fid);
  r.integer(f, "ruleGroup", where, out.ruleGroupId);
  // Read only when present, so that an absent kind keeps the default of MapFeature.
  if (r.has(f, "kind")) r.integer(f, "kind", where, out.kind);
  r.optionalInteger(f, "minZoom", where, out.minZoom);
  r.optionalBool(f, "everySubTile", where, out.everySubTile);
  r.optionalText(f, "name", where, out.name);
  r.optionalText(f, "ref", where, out.ref);
  r.optionalText(f, "houseNumber", where, out.houseNumber);
  if (const Json* names = json::member(f, "names")) {
    if (!names->is_object()) return r.fail(where, "\"names\" must be an object");
    const std::string inner = where + ".names";
    r.optionalText(*names, "en", inner, out.nameEn);
    r.optionalText(*names, "de", inner, out.nameDe);
    r.optionalText(*names, "fr", inner, out.nameFr);
    r.optionalText(*names, "es", inner, out.nameEs);
    r.optionalText(*names, "it", inner, out.nameIt);
  }
  // Counts the geometry keys found. Each branch overwrites type and parts, so with two keys the
  // later branch would win silently; the check after the branches refuses that. A feature with
  // both "line" and "lines" counts 2 and fails, one without geometry counts 0 and fails too.
  int kinds = 0;
  if (const Json* p = json::member(f, "point")) {
    ++kinds;
    MercatorPoint position;
    r.position(*p, where + ".point", position);
    out.type = MapFeature::Type::Point;
    // Parts is a list of runs whatever the geometry: a point becomes one run with one position, a
    // line one run, and a polygon one run for each ring.
    out.parts = {{position}};
  }
  if (const Json* l = json::member(f, "line")) {
    ++kinds;
    Run run;
    r.run(*l, where + ".line", run);
    out.type = MapFeature::Type::Line;
    out.parts = {run};
  }
  if (const Json* l = json::member(f, "lines")) {
    ++kinds;
    r.runs(*l, where + ".lines", out.parts);
    out.type = MapFeature::Type::Line;
  }
  if (const Json* p = json::member(f, "polygon")) {
    ++kinds;
    r.runs(*p, where + ".polygon", out.parts);
    out.type = MapFeature::Type::Polygon;
  }
  if (kinds != 1) return r.fail(where, "needs exactly one of point, line, lines, polygon");
  return r.ok();
}

// ---- style ----

const std::pair<const char*, int> kSymbolizerTypes[] = {
    {"line", 1},    {"point", 2},  {"linePattern", 3}, {"polygonPattern", 4},
    {"polygon", 5}, {"shield", 6}, {"text", 7},        {"wiki", 8}};

// Fills all three components or none of them: the list goes into a local array first, so a bad
// third number can't leave a colour half set. An absent key leaves the components untouched and
// counts as success.
bool colour(Reader& r, const Json& object, const char* key, const std::string& where,
            std::optional<double>& red, std::optional<double>& green, std::optional<double>& blue) {
  const Json* value = json::member(object, key);
  if (!value) return true;
  double rgb[3];
  if (!r.numbers(*value, 3, where + "." + key, rgb)) return false;
  red = rgb[0];
  green = rgb[1];
  blue = rgb[2];
  return true;
}

bool symbolizer(Reader& r, const Json& s, const std::string& where, StyleSymbolizer& out) {
  if (!s.is_object()) return r.fail(where, "must be an object");
  r.integer(s, "id", where, out.id);
  const Json* type = json::member(s, "type");
  // A type can be given by name or by number. Names are looked up in kSymbolizerTypes, so "text"
  // becomes 7; a number is stored as it is, without a look at the table.
  if (type && type->is_string()) {
    // The table holds codes from 1 to 8, so -1 can only mean that no name matched.
    out.type = -1;
    for (const auto& [name, code] : kSymbolizerTypes) {
      if (type->get<std::string>() == name) out.type = code;
    }
    if (out.type < 0) r.fail(where, "unknown symbolizer type \"" + type->get<std::string>() + "\"");
  } else {
    r.integer(s, "type", where, out.type);
  }
  // From here on the fields are optional. An absent key leaves its field as StyleSymbolizer set it
  // up, and one of the wrong type records an error that the final return passes on.
  colour(r, s, "stroke", where, out.strokeR, out.strokeG, out.strokeB);
  r.optionalNumber(s, "strokeOpacity", where, out.strokeOpacity);
  r.optionalNumber(s, "strokeWidth", where, out.strokeWidth);
  r.optionalText(s, "linecap", where, out.strokeLinecap);
  r.optionalText(s, "linejoin", where, out.strokeLinejoin);
  r.optionalText(s, "dasharray", where, out.strokeDasharray);
  r.optionalText(s, "file", where, out.filename);
  r.optionalInteger(s, "allowOverlap", where, out.allowOverlap);
  colour(r, s, "fill", where, out.fillR, out.fillG, out.fillB);
  r.optionalNumber(s, "fillOpacity", where, out.fillOpacity);
  r.optionalText(s, "textName", where, out.textName);
  r.optionalText(s, "faceName", where, out.faceName);
  r.optionalNumber(s, "fontSize", where, out.fontSize);
  r.optionalNumber(s, "wrapWidth", where, out.wrapWidth);
  r.optionalNumber(s, "spacing", where, out.spacing);
  r.optionalNumber(s, "haloRadius", where, out.haloRadius);
  r.optionalNumber(s, "dx", where, out.dx);
  r.optionalNumber(s, "dy", where, out.dy);
  r.optionalNumber(s, "minDistance", where, out.minDistance);
  r.optionalText(s, "placement", where, out.placement);
  r.optionalInteger(s, "verticalAlignment", where, out.verticalAlignment);
  return r.ok();
}

bool styleRule(Reader& r, const Json& object, const std::string& where, StyleRule& out) {
  if (!object.is_object()) return r.fail(where, "must be an object");
  r.integer(object, "id", where, out.id);
  r.optionalNumber(object, "fromZoom", where, out.fromZoom);
  r.optionalNumber(object, "toZoom", where, out.toZoom);
  if (r.has(object, "layer")) r.integer(object, "layer", where, out.layer);
  r.optionalBool(object, "elseFilter", where, out.elseFilter);
  // The list may be left out, which gives a rule without symbolizers. The ids are kept in the
  // order given, duplicates included.
  if (const Json* ids = r.list(object, "symbolizers", where, false)) {
    for (std::size_t i = 0; i < ids->size(); ++i) {
      // The JSON library tells 2 from 2.0 by how the number is written, so 2.0 is a floating-point
      // value here and is refused.
      if (!(*ids)[i].is_number_integer()) {
        return r.fail(where, "\"symbolizers\" must be a list of symbolizer ids");
      }
      out.symbolizers.push_back((*ids)[i].get<std::int64_t>());
    }
  }
  return r.ok();
}

bool icon(Reader& r, const Json& object, const std::string& where, StyleIcon& out) {
  if (!object.is_object()) return r.fail(where, "must be an object");
  // The file name is the one required key of an icon. Its characters are not judged here;
  // StyleDatabaseWriter::writeIcons does that before it uses the name in a path.
  if (!r.text(object, "file", where, out.file)) return false;
  if (const Json* size = json::member(object, "size")) {
    double wh[2];
    if (!r.numbers(*size, 2, where + ".size", wh)) return false;
    out.width = static_cast<int>(wh[0]);
    out.height = static_cast<int>(wh[1]);
  }
  if (const Json* shape = json::member(object, "shape")) {
    const std::string name = shape->is_string() ? shape->get<std::string>() : "";
    if (name == "circle") {
      out.shape = StyleIcon::Shape::Circle;
    } else if (name == "square") {
      out.shape = StyleIcon::Shape::Square;
    } else if (name == "hatch") {
      out.shape = StyleIcon::Shape::Hatch;
    } else {
      return r.fail(where, "\"shape\" must be circle, square or hatch");
    }
  }
  if (const Json* color = json::member(object, "color")) {
    double rgba[4];
    if (!r.numbers(*color, 4, where + ".color", rgba)) return false;
    for (int i = 0; i < 4; ++i) {
      // The range is checked before the cast, because converting a double outside 0..255 to a byte
      // is undefined. Fractions are cut off, so 254.9 becomes 254.
      if (rgba[i] < 0 || rgba[i] > 255) return r.fail(where, "\"color\" components are 0 to 255");
      out.rgba[i] = static_cast<std::uint8_t>(rgba[i]);
    }
  }
  if (const Json* densities = r.list(object, "densities", where, false)) {
    // A given list replaces the densities that StyleIcon starts with instead of adding to them;
    // without the key those stay.
    out.densities.clear();
    for (const Json& d : *densities) {
      if (!d.is_number_integer()) return r.fail(where, "\"densities\" must be whole numbers");
      out.densities.push_back(d.get<int>());
    }
  }
  return r.ok();
}

// ---- add-on ----

bool addonFeature(Reader& r, const Json& f, const std::string& where, AddonFeature& out) {
  using T = AddonFeature::Type;
  // Works like mapFeature, with one more level of nesting: parts is a list of parts, each a list
  // of runs, each a list of positions. The single types give one part and the multi types one for
  // each member.
  if (!f.is_object()) return r.fail(where, "must be an object");
  r.integer(f, "orvaneId", where, out.orvaneId);
  r.optionalText(f, "name", where, out.name);
  r.optionalInteger(f, "ruleGroup", where, out.ruleGroupId);
  r.optionalInteger(f, "status", where, out.status);
  r.optionalInteger(f, "matchOverlapId", where, out.matchOverlapId);
  r.optionalInteger(f, "level", where, out.level);
  r.optionalInteger(f, "fid", where, out.fid);
  if (const Json* tile = json::member(f, "indexTile")) {
    double cr[2];
    if (!r.numbers(*tile, 2, where + ".indexTile", cr)) return false;
    out.indexTile = std::make_pair(static_cast<int>(cr[0]), static_cast<int>(cr[1]));
  }
  int kinds = 0;
  const std::string at = where + ".";
  if (const Json* v = json::member(f, "point")) {
    ++kinds;
    MercatorPoint p;
    r.position(*v, at + "point", p);
    out.type = T::Point;
    // One part holding one run holding one position.
    out.parts = {{{p}}};
  }
  if (const Json* v = json::member(f, "line")) {
    ++kinds;
    Run run;
    r.run(*v, at + "line", run);
    out.type = T::Line;
    out.parts = {{run}};
  }
  if (const Json* v = json::member(f, "polygon")) {
    ++kinds;
    std::vector<Run> rings;
    r.runs(*v, at + "polygon", rings);
    out.type = T::Polygon;
    // All the rings stay together in one part: a polygon given with two rings becomes one part
    // with two runs.
    out.parts = {rings};
  }
  if (const Json* v = json::member(f, "multipoint")) {
    ++kinds;
    Run points;
    r.run(*v, at + "multipoint", points);
    out.type = T::MultiPoint;
    out.parts.clear();
    // Each position becomes a part of its own, so three points give three parts with one run of
    // one position each.
    for (const auto& p : points) out.parts.push_back({{p}});
  }
  if (const Json* v = json::member(f, "multiline")) {
    ++kinds;
    std::vector<Run> lines;
    r.runs(*v, at + "multiline", lines);
    out.type = T::MultiLine;
    out.parts.clear();
    // Each line becomes a separate part with a single run, whereas a polygon keeps its several
    // runs in one part.
    for (const auto& l : lines) out.parts.push_back({l});
  }
  if (const Json* v = json::member(f, "multipolygon")) {
    ++kinds;
    out.type = T::MultiPolygon;
    out.parts.clear();
    if (!v->is_array()) return r.fail(at + "multipolygon", "must be a list of polygons");
    // One part for each polygon. The rings are read into a local list and moved in only when all
    // of them were good, and the index of the polygon goes into the error place.
    for (std::size_t i = 0; i < v->size(); ++i) {
      std::vector<Run> rings;
      if (!r.runs((*v)[i], at + "multipolygon[" + std::to_string(i) + "]", rings)) return false;
      out.parts.push_back(std::move(rings));
    }
  }
  // As in mapFeature, exactly one geometry key may be present, since each branch above overwrites
  // the type and parts of the one before.
  if (kinds != 1) {
    return r.fail(where,
                  "needs exactly one of point, line, polygon, multipoint, multiline, "
                  "multipolygon");
  }
  return r.ok();
}

}  // namespace

std::optional<BinaryMapInput> parseBinaryMapInput(const std::string& jsonText, Status& status) {
  const auto doc = document(jsonText, "binary map input", status);
  if (!doc) return std::nullopt;
  Reader r;
  BinaryMapInput input;
  const std::string where = "binary map";
  // The keys guarded by has() are optional; without them the field keeps the default of
  // BinaryMapInput.
  if (r.has(*doc, "version")) r.integer(*doc, "version", where, input.version, 31, 1000000);
  if (r.has(*doc, "coordinateUnit")) {
    double unit = 0;
    if (r.number(*doc, "coordinateUnit", where, unit)) {
      if (!(unit > 0)) r.fail(where, "\"coordinateUnit\" must be above 0");
      input.coordinateUnit = static_cast<float>(unit);
    }
  }
  // Explicit bounds replace the range of the type: 31 would fit the integer but is refused with
  // "must lie in 0..30".
  if (r.has(*doc, "minZoom")) r.integer(*doc, "minZoom", where, input.minZoom, 0, 30);
  if (r.has(*doc, "maxZoom")) r.integer(*doc, "maxZoom", where, input.maxZoom, 0, 30);
  if (r.has(*doc, "margin")) r.number(*doc, "margin", where, input.margin);
  if (const Json* tiles = json::member(*doc, "tiles")) {
    BaseTileRange range;
    const std::string inner = where + ".tiles";
    r.integer(*tiles, "firstColumn", inner, range.firstColumn);
    r.integer(*tiles, "firstRow", inner, range.firstRow);
    r.integer(*tiles, "lastColumn", inner, range.lastColumn);
    r.integer(*tiles, "lastRow", inner, range.lastRow);
    // Set only when the document has the key, so the consumer can tell a given range from none.
    input.tiles = range;
  }
  if (const Json* groups = r.list(*doc, "ruleGroups", where, false)) {
    for (std::size_t i = 0; i < groups->size(); ++i) {
      const std::string inner = where + ".ruleGroups[" + std::to_string(i) + "]";
      std::uint32_t id = 0;
      r.integer((*groups)[i], "id", inner, id);
      std::vector<std::uint32_t> rules;
      if (const Json* ids = r.list((*groups)[i], "rules", inner)) {
        for (const Json& rule : *ids) {
          // Non-negative integers are held as unsigned by the JSON library, so this refuses
          // negative numbers and fractions. The comparison is made in 64 bits before narrowing;
          // otherwise 4294967296 would turn into rule 0.
          if (!rule.is_number_unsigned() || rule.get<std::uint64_t>() > UINT32_MAX) {
            r.fail(inner, "\"rules\" must be a list of rule ids");
            break;
          }
          rules.push_back(rule.get<std::uint32_t>());
        }
      }
      input.ruleGroups.emplace_back(id, std::move(rules));
    }
  }
  if (const Json* features = r.list(*doc, "features", where)) {
    // The loop ends at the first error, and does not start at all if an earlier section failed.
    // The feature that failed is still appended, which does no harm because finish() then drops
    // the whole input.
    for (std::size_t i = 0; i < features->size() && r.ok(); ++i) {
      MapFeature f;
      mapFeature(r, (*features)[i], "features[" + std::to_string(i) + "]", f);
      input.features.push_back(std::move(f));
    }
  }
  return finish(r, std::move(input), status);
}

std::optional<StyleDescription> parseStyleDescription(const std::string& jsonText, Status& status) {
  const auto doc = document(jsonText, "style description", status);
  if (!doc) return std::nullopt;
  Reader r;
  StyleDescription style;
  if (const Json* metadata = json::member(*doc, "metadata")) {
    StyleMetadata m;
    if (r.has(*metadata, "splitLayer"))
      r.integer(*metadata, "splitLayer", "metadata", m.splitLayer);
    if (const Json* background = json::member(*metadata, "background")) {
      r.numbers(*background, 3, "metadata.background", m.background.data());
    }
    // Stored whenever the key is present, even if the object is empty, because its presence alone
    // makes the writer create the metadata table.
    style.metadata = m;
  }
  // Rules and symbolizers are required lists, though they may be empty; icons can be left out. An
  // error in one section keeps the loops of the later ones from running.
  if (const Json* rules = r.list(*doc, "rules", "style")) {
    for (std::size_t i = 0; i < rules->size() && r.ok(); ++i) {
      StyleRule rule;
      styleRule(r, (*rules)[i], "rules[" + std::to_string(i) + "]", rule);
      style.rules.push_back(std::move(rule));
    }
  }
  if (const Json* symbolizers = r.list(*doc, "symbolizers", "style")) {
    for (std::size_t i = 0; i < symbolizers->size() && r.ok(); ++i) {
      StyleSymbolizer s;
      symbolizer(r, (*symbolizers)[i], "symbolizers[" + std::to_string(i) + "]", s);
      style.symbolizers.push_back(std::move(s));
    }
  }
  if (const Json* icons = r.list(*doc, "icons", "style", false)) {
    for (std::size_t i = 0; i < icons->size() && r.ok(); ++i) {
      StyleIcon ic;
      icon(r, (*icons)[i], "icons[" + std::to_string(i) + "]", ic);
      style.icons.push_back(std::move(ic));
    }
  }
  return finish(r, std::move(style), status);
}

std::optional<AddonContents> parseAddonContents(const std::string& jsonText, Status& status) {
  const auto doc = document(jsonText, "add-on description", status);
  if (!doc) return std::nullopt;
  Reader r;
  AddonContents contents;
  if (const Json* groups = r.list(*doc, "ruleGroups", "add-on", false)) {
    for (const Json& row : *groups) {
      // The size is tested before the elements are indexed, since indexing past the end of a
      // constant JSON array is undefined. A row of [1, 10] gives the pair of group 1 and rule 10.
      if (!row.is_array() || row.size() != 2 || !row[0].is_number_integer() ||
          !row[1].is_number_integer()) {
        r.fail("add-on", "\"ruleGroups\" must be a list of [group, rule] pairs");
        break;
      }
      contents.ruleGroups.emplace_back(row[0].get<std::int64_t>(), row[1].get<std::int64_t>());
    }
  }
  if (const Json* features = r.list(*doc, "features", "add-on")) {
    for (std::size_t i = 0; i < features->size() && r.ok(); ++i) {
      AddonFeature f;
      addonFeature(r, (*features)[i], "features[" + std::to_string(i) + "]", f);
      contents.features.push_back(std::move(f));
    }
  }
  return finish(r, std::move(contents), status);
}

std::optional<BinaryMapInput> loadBinaryMapInput(const std::string& path, Status& status) {
  // The parser is handed over as the callback, so input from a file passes the same checks as
  // input from a string.
  return json::loadFile(path, status, parseBinaryMapInput);
}

std::optional<StyleDescription> loadStyleDescription(const std::string& path, Status& status) {
  return json::loadFile(path, status, parseStyleDescription);
}

std::optional<AddonContents> loadAddonContents(const std::string& path, Status& status) {
  return json::loadFile(path, status, parseAddonContents);
}

}  // namespace citygen
