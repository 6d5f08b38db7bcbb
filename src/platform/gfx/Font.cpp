/*
 * Turns font names into installed font files, and those into glyph numbers, metrics and outlines.
 * A name is looked up in a JSON table of candidates, matched through fontconfig, and the file
 * found is opened with FreeType as a face that Fonts of different sizes share. Faces cache glyphs
 * in font units, and a Font multiplies by its own scale on the way out. Resolved names, opened
 * faces and glyphs are guarded by one font mutex; resolving a new name also needs the text lock,
 * which must be taken first.
 */
#include "platform/gfx/Font.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/Paths.h"
#include "platform/gfx/TextLayoutImpl.h"

namespace gfx {

namespace {

constexpr const char* kFontLog = "gfx.font";

// Guards FreeType (the library and every face) and the registry below.
base::RecursiveMutex& fontMutex() {
  static base::RecursiveMutex m;
  return m;
}

// Started on the first call. A failed start is kept as null, so it is logged once and every later
// face() call opens nothing.
FT_Library freetype() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      base::logError(kFontLog) << "FreeType does not start";
      return static_cast<FT_Library>(nullptr);
    }
    return l;
  }();
  return lib;
}

// One installed font that a table name may lead to. A name can list several, tried in order.
struct Candidate {
  std::string family;
  bool bold = false;
  int slant = FC_SLANT_ROMAN;
};

}  // namespace

// One font file's face, shared by every Font made from it. Metrics and
// outlines are kept in font units and cached per glyph.
class FontFace {
 public:
  // Takes over the FreeType face, which the destructor closes. A face that reports 0 units per em
  // gets 1000, because Font divides by this value.
  FontFace(FT_Face face)
      : face_(face), unitsPerEm_(face->units_per_EM ? face->units_per_EM : 1000) {}
  // The last Font holding the face may go away on any thread, and closing a face changes the
  // FreeType library, hence the lock.
  ~FontFace() {
    base::LockGuard lock(fontMutex());
    FT_Done_Face(face_);
  }
  // A copy would close the same FreeType face twice.
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // All in font units, y up. A glyph that does not load keeps the zeros; a blank one has an
  // advance but no bounds or outline.
  struct GlyphData {
    double advance = 0;
    Rect bounds;
    Path outline;
  };

  double unitsPerEm() const { return unitsPerEm_; }
  double ascender() const { return face_->ascender; }
  // FreeType gives the descender as negative below the baseline, so the sign is turned to make it
  // a positive depth.
  double descender() const { return -face_->descender; }

  // Characters the font lacks are cached too, as nothing, so FreeType is asked once for each
  // character.
  std::optional<GlyphIndex> glyphFor(char32_t cp) {
    base::LockGuard lock(fontMutex());
    auto it = charMap_.find(cp);
    if (it != charMap_.end()) return it->second;
    const FT_UInt g = FT_Get_Char_Index(face_, cp);
    std::optional<GlyphIndex> result;
    // FreeType returns 0 for a character without a glyph. Numbers above 16 bits are refused, since
    // the cast would wrap them onto another glyph: 65537 would become 1.
    if (g != 0 && g <= 0xffff) result = static_cast<GlyphIndex>(g);
    charMap_.emplace(cp, result);
    return result;
  }

  // Any thread; the data stays valid for the face's life.
  const GlyphData& glyph(GlyphIndex g) {
    base::LockGuard lock(fontMutex());
    auto it = glyphs_.find(g);
    if (it != glyphs_.end()) return it->second;
    GlyphData data;
    // NO_SCALE yields font units, so no size has to be set on the face and one cached entry serves
    // all point sizes.
    if (FT_Load_Glyph(face_, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
      // The slot belongs to the face and is overwritten by the next load, so its contents are
      // copied out while the lock is held.
      FT_GlyphSlot slot = face_->glyph;
      data.advance = static_cast<double>(slot->metrics.horiAdvance);
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
        FT_BBox box;
        // The exact box of the curves, not the looser one of their control points.
        FT_Outline_Get_BBox(&slot->outline, &box);
        data.bounds = Rect(box.xMin, box.yMin, box.xMax - box.xMin, box.yMax - box.yMin);
        data.outline = decompose(&slot->outline);
      }
    } else {
      base::logWarning(kFontLog) << "glyph " << g << " does not load";
    }
    // Entries are never erased, and an unordered_map keeps references valid when it grows, so the
    // reference may be used after the lock is released. Erasing from this cache would break
    // callers.
    return glyphs_.emplace(g, std::move(data)).first->second;
  }

 private:
  // Converts a FreeType outline to a Path. The callbacks are plain C function pointers and cannot
  // capture, so the path travels through the user pointer; returning 0 tells FreeType to go on.
  static Path decompose(FT_Outline* outline) {
    struct Ctx {
      Path path;
    } ctx;
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
      auto* c = static_cast<Ctx*>(user);
      // FreeType does not report the end of a contour, so each one is closed when the next begins,
      // and the last after the walk.
      if (!c->path.isEmpty()) c->path.closeSubpath();
      c->path.moveTo({static_cast<double>(to->x), static_cast<double>(to->y)});
      return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
      static_cast<Ctx*>(user)->path.lineTo(
          {static_cast<double>(to->x), static_cast<double>(to->y)});
      return 0;
    };
    funcs.conic_to = [](const FT_Vector* c1, const FT_Vector* to, void* user) {
      static_cast<Ctx*>(user)->path.quadCurveTo(
          {static_cast<double>(c1->x), static_cast<double>(c1->y)},
          {static_cast<double>(to->x), static_cast<double>(to->y)});
      return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
      static_cast<Ctx*>(user)->path.curveTo(
          {static_cast<double>(c1->x), static_cast<double>(c1->y)},
          {static_cast<double>(c2->x), static_cast<double>(c2->y)},
          {static_cast<double>(to->x), static_cast<double>(to->y)});
      return 0;
    };
    FT_Outline_Decompose(outline, &funcs, &ctx);
    if (!ctx.path.isEmpty()) ctx.path.closeSubpath();
    // A member of a local is not moved on return by itself; without the move the path would be
    // copied.
    return std::move(ctx.path);
  }

  FT_Face face_;
  double unitsPerEm_;
  std::unordered_map<char32_t, std::optional<GlyphIndex>> charMap_;
  std::unordered_map<GlyphIndex, GlyphData> glyphs_;
};

namespace {

// The process-wide name table, resolved names and opened faces. Methods lock for themselves, so
// something may change between two calls.
class Registry {
 public:
  static Registry& shared() {
    static Registry r;
    return r;
  }
  // The mutex is made first so that it outlives the faces at exit.
  Registry() { fontMutex(); }

  // Opened faces are kept: they are keyed by file, not by name, so a new table cannot make them
  // wrong. Existing Fonts go on with the face they hold.
  void setTablePath(const std::string& path) {
    base::LockGuard lock(fontMutex());
    tablePath_ = path;
    tableLoaded_ = false;
    table_.clear();
    resolved_.clear();
  }

  // A name resolved before, without touching fontconfig.
  std::optional<std::optional<ResolvedFont>> cached(const std::string& name) {
    // The outer optional is empty when the name was never resolved, the inner one when it was
    // resolved and led to no font.
    base::LockGuard lock(fontMutex());
    auto it = resolved_.find(name);
    if (it == resolved_.end()) return std::nullopt;
    return it->second;
  }

  // Fontconfig's one configuration is shared with the text engine and is not
  // safe to use from two threads at once, so matching runs under the text
  // lock, which is always taken before the font lock.
  std::optional<ResolvedFont> resolve(const std::string& name) ORV_REQUIRES(pangoMutex()) {
    base::LockGuard lock(fontMutex());
    loadTable();
    // Looked up again because another thread may have resolved the name while the caller waited
    // for the text lock.
    auto it = resolved_.find(name);
    if (it != resolved_.end()) return it->second;
    std::optional<ResolvedFont> result;
    auto entry = table_.find(name);
    // The first candidate that is installed wins. A name in the table is not tried as a family
    // name, even when none of its candidates is found.
    if (entry != table_.end()) {
      for (const auto& c : entry->second)
        if ((result = match(c))) break;
    } else {
      result = match(Candidate{name, false, FC_SLANT_ROMAN});
    }
    // Failures are remembered too, until setTablePath() clears them.
    resolved_.emplace(name, result);
    return result;
  }

  bool inTable(const std::string& name) {
    base::LockGuard lock(fontMutex());
    loadTable();
    return table_.count(name) > 0;
  }

  std::shared_ptr<FontFace> face(const ResolvedFont& r) {
    base::LockGuard lock(fontMutex());
    // The index is part of the key because a collection file holds several faces.
    const std::string key = r.file + "#" + std::to_string(r.faceIndex);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    std::shared_ptr<FontFace> face;
    FT_Face f = nullptr;
    if (freetype() && FT_New_Face(freetype(), r.file.c_str(), r.faceIndex, &f) == 0)
      face = std::make_shared<FontFace>(f);
    else
      base::logError(kFontLog) << "font file " << r.file << " does not open";
    // A file that does not open is stored as null, so it is neither tried nor logged again.
    faces_.emplace(key, face);
    return face;
  }

 private:
  // Expects the font lock to be held. The flag is set before reading, so a missing or damaged
  // table is reported once and not read again at each lookup.
  void loadTable() {
    if (tableLoaded_) return;
    tableLoaded_ = true;
    std::string path = tablePath_;
    if (path.empty()) {
      const std::vector<std::string> dirs = {
          base::paths().resources,
          base::files::join(base::files::join(base::executablePath(), ".."), "../share/orvane")};
      for (const auto& d : dirs) {
        if (d.empty()) continue;
        const std::string p = base::files::normalize(base::files::join(d, "fonts.json"));
        if (base::files::exists(p)) {
          path = p;
          break;
        }
      }
    }
    if (path.empty()) {
      base::logWarning(kFontLog) << "no font table found; font names are taken as family names";
      return;
    }
    auto text = base::files::readFile(path);
    // An unreadable file and text that does not parse both end up as an empty value, so one
    // message covers both.
    auto json = text ? base::parseJson(*text) : std::nullopt;
    if (!json || !json->is_object() || !json->contains("fonts") || !(*json)["fonts"].is_object()) {
      base::logError(kFontLog) << "font table " << path
                               << " is damaged; font names are taken as family names";
      return;
    }
    for (const auto& [name, list] : (*json)["fonts"].items()) {
      if (!list.is_array()) continue;
      std::vector<Candidate> cands;
      for (const auto& c : list) {
        if (!c.is_object() || !c.contains("family") || !c["family"].is_string()) continue;
        Candidate cand;
        cand.family = c["family"].get<std::string>();
        cand.bold = c.value("weight", std::string("regular")) == "bold";
        const std::string slant = c.value("slant", std::string("roman"));
        cand.slant = slant == "italic"    ? FC_SLANT_ITALIC
                     : slant == "oblique" ? FC_SLANT_OBLIQUE
                                          : FC_SLANT_ROMAN;
        cands.push_back(std::move(cand));
      }
      // A list without usable entries still puts the name in the table, and it then resolves to
      // nothing.
      table_[name] = std::move(cands);
    }
  }

  // The installed font of exactly this family (fontconfig's nearest match
  // is refused when its family differs, so a missing font stays missing).
  static std::optional<ResolvedFont> match(const Candidate& c) {
    if (!FcInit()) return std::nullopt;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(c.family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, c.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, c.slant);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitutions have to be applied to the query before FcFontMatch, which expects a
    // completed pattern.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!found) return std::nullopt;
    std::optional<ResolvedFont> out;
    bool familyMatches = false;
    FcChar8* fam = nullptr;
    // An installed font can carry several family names; any of them may match, ignoring case.
    for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
      if (FcStrCmpIgnoreCase(fam, reinterpret_cast<const FcChar8*>(c.family.c_str())) == 0)
        familyMatches = true;
    FcChar8* file = nullptr;
    int index = 0, weight = 0, slant = 0;
    if (familyMatches && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(found, FC_INDEX, 0, &index);
      FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(found, FC_SLANT, 0, &slant);
      ResolvedFont r;
      r.family = c.family;
      // The string belongs to the found pattern, so it is copied before that is destroyed below.
      r.file = reinterpret_cast<const char*>(file);
      r.faceIndex = index;
      // These flags describe the font found, not the one asked for: a bold request met by a family
      // with only a regular weight gives false here.
      r.bold = weight >= FC_WEIGHT_DEMIBOLD;
      r.italic = slant != FC_SLANT_ROMAN;
      out = std::move(r);
    }
    FcPatternDestroy(found);
    return out;
  }

  // Empty means that the default directories are searched.
  std::string tablePath_;
  bool tableLoaded_ = false;
  std::map<std::string, std::vector<Candidate>> table_;
  std::map<std::string, std::optional<ResolvedFont>> resolved_;
  std::map<std::string, std::shared_ptr<FontFace>> faces_;
};

}  // namespace

// For callers that already hold the text lock, which is why it is not taken here.
std::optional<ResolvedFont> resolveFontUnderTextLock(const std::string& name) {
  return Registry::shared().resolve(name);
}

// Leaves out the family-name fallback: a name the table lacks gives nothing.
std::optional<ResolvedFont> resolveTableFontUnderTextLock(const std::string& name) {
  if (!Registry::shared().inTable(name)) return std::nullopt;
  return Registry::shared().resolve(name);
}

std::shared_ptr<const Font> Font::create(const std::string& name, double pointSize) {
  // Written this way round so that NaN is refused as well as zero and negative sizes.
  if (!(pointSize > 0)) return nullptr;
  auto resolved = resolve(name);
  if (!resolved) return nullptr;
  auto face = Registry::shared().face(*resolved);
  if (!face) return nullptr;
  return std::make_shared<Font>(name, std::move(*resolved), std::move(face), pointSize);
}

std::optional<ResolvedFont> Font::resolve(const std::string& name) {
  // A known name is answered without waiting for the text lock. The font lock is released again
  // before the text lock is taken, which keeps the lock order.
  if (auto hit = Registry::shared().cached(name)) return *hit;
  base::MutexLock lock(pangoMutex());
  return Registry::shared().resolve(name);
}

void Font::setFontTablePath(const std::string& path) {
  Registry::shared().setTablePath(path);
}

// The scale reads the member face_, as the parameter has been moved from by then; face_ must
// therefore stay declared before scale_. At 12 points with 2048 units per em, an advance of 1139
// units becomes 1139 × 12 / 2048 ≈ 6.67 points.
Font::Font(std::string name, ResolvedFont resolved, std::shared_ptr<FontFace> face,
           double pointSize)
    : name_(std::move(name)),
      resolved_(std::move(resolved)),
      face_(std::move(face)),
      pointSize_(pointSize),
      scale_(pointSize / face_->unitsPerEm()) {}

std::optional<GlyphIndex> Font::glyphForCodeUnit(char16_t unit) const {
  // Half of a surrogate pair is no character; those above U+FFFF need glyphForCodePoint().
  if (unit >= 0xd800 && unit <= 0xdfff) return std::nullopt;
  return face_->glyphFor(unit);
}

std::optional<GlyphIndex> Font::glyphForCodePoint(char32_t cp) const {
  if ((cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return std::nullopt;
  return face_->glyphFor(cp);
}

double Font::advance(GlyphIndex glyph) const {
  return face_->glyph(glyph).advance * scale_;
}

Rect Font::boundingRect(GlyphIndex glyph) const {
  const Rect b = face_->glyph(glyph).bounds;
  return Rect(b.x * scale_, b.y * scale_, b.width * scale_, b.height * scale_);
}

// Scales a copy; the cached outline stays in font units for the other sizes.
Path Font::glyphPath(GlyphIndex glyph) const {
  return face_->glyph(glyph).outline.transformed(AffineTransform::scaling(scale_, scale_));
}

double Font::ascent() const {
  return face_->ascender() * scale_;
}
double Font::descent() const {
  return face_->descender() * scale_;
}
double Font::unitsPerEm() const {
  return face_->unitsPerEm();
}

}  // namespace gfx
