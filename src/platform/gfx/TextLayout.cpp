#include "platform/gfx/TextLayout.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include <hb.h>
#include <pango/pangofc-font.h>

#include "platform/base/Log.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayoutImpl.h"

namespace gfx {

base::Mutex& pangoMutex() {
  static base::Mutex mutex;
  return mutex;
}

namespace {

// The one Pango context of the process, used under pangoMutex(), with
// hinting off so that metrics do not depend on the screen. Released at exit
// with the font map and its caches.
PangoContext* sharedContext() ORV_REQUIRES(pangoMutex()) {
  struct Holder {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    Holder() {
      map = pango_cairo_font_map_new();
      context = pango_font_map_create_context(map);
      cairo_font_options_t* opts = cairo_font_options_create();
      cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
      cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
      cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
      pango_cairo_context_set_font_options(context, opts);
      cairo_font_options_destroy(opts);
      pango_context_set_round_glyph_positions(context, FALSE);
    }
    ~Holder() {
      base::MutexLock lock(pangoMutex());
      g_object_unref(context);
      g_object_unref(map);
    }
  };
  static Holder holder;
  return holder.context;
}

bool isBold(UIFont::Face face) {
  return face == UIFont::Face::Bold || face == UIFont::Face::BoldItalic;
}
bool isItalic(UIFont::Face face) {
  return face == UIFont::Face::Italic || face == UIFont::Face::BoldItalic;
}

// Each family (as Pango is asked for it), face and size in Pango units that
// Pango was asked for (see fontSizesAskedForTesting()).
std::set<std::tuple<std::string, int, int>>& askedSizes() ORV_REQUIRES(pangoMutex()) {
  static auto* sizes = new std::set<std::tuple<std::string, int, int>>;
  return *sizes;
}

// The family and face of a description, as the key of askedSizes() and of
// the faces kept for measuring.
std::tuple<std::string, int> familyAndFace(const PangoFontDescription* d) {
  const char* family = pango_font_description_get_family(d);
  return {family ? family : "", static_cast<int>(pango_font_description_get_weight(d)) * 4 +
                                    static_cast<int>(pango_font_description_get_style(d))};
}

// Notes a font Pango is asked for.
void noteAsked(const PangoFontDescription* d) ORV_REQUIRES(pangoMutex()) {
  auto [family, face] = familyAndFace(d);
  // Looked up before a node is made: nearly every font was asked for before.
  askedSizes().insert(std::make_tuple(std::move(family), face, pango_font_description_get_size(d)));
}

PangoFontDescription* describe(const UIFont& font) ORV_REQUIRES(pangoMutex()) {
  PangoFontDescription* d = pango_font_description_new();
  if (!font.family.empty()) {
    // A family the font table lists (the phone's own families) is drawn in
    // the installed family the table gives it, in the asked face.
    const auto listed = resolveTableFontUnderTextLock(font.family);
    pango_font_description_set_family(d, listed ? listed->family.c_str() : font.family.c_str());
    pango_font_description_set_weight(d,
                                      isBold(font.face) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d,
                                     isItalic(font.face) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  } else if (const auto resolved = resolveFontUnderTextLock(font.tableName())) {
    pango_font_description_set_family(d, resolved->family.c_str());
    pango_font_description_set_weight(d, resolved->bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, resolved->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  } else {
    // No table entry: the nearest sans-serif in the asked face.
    pango_font_description_set_family(d, "sans-serif");
    pango_font_description_set_weight(d,
                                      isBold(font.face) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d,
                                     isItalic(font.face) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  }
  pango_font_description_set_absolute_size(d, std::max(0.0, font.size) * PANGO_SCALE);
  return d;
}

bool truncating(LineBreakMode m) {
  return m == LineBreakMode::TruncateHead || m == LineBreakMode::TruncateTail ||
         m == LineBreakMode::TruncateMiddle;
}

// Bottom of each line, in points from the layout's top.
std::vector<double> lineBottoms(PangoLayout* layout) {
  std::vector<double> bottoms;
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    bottoms.push_back(static_cast<double>(logical.y + logical.height) / PANGO_SCALE);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return bottoms;
}

// Width of one unwrapped line of text in the style's font.
double lineWidth(const std::string& text, const TextStyle& style) ORV_REQUIRES(pangoMutex()) {
  PangoLayout* l = pango_layout_new(sharedContext());
  PangoFontDescription* desc = describe(style.font);
  noteAsked(desc);
  pango_layout_set_font_description(l, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(l, text.data(), static_cast<int>(text.size()));
  PangoRectangle logical;
  pango_layout_get_extents(l, nullptr, &logical);
  g_object_unref(l);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

// Byte offsets of the characters of a UTF-8 string, and its end.
std::vector<std::size_t> charOffsets(const std::string& s) {
  std::vector<std::size_t> offsets;
  for (const char* p = s.data(); p < s.data() + s.size(); p = g_utf8_next_char(p))
    offsets.push_back(static_cast<std::size_t>(p - s.data()));
  offsets.push_back(s.size());
  return offsets;
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string trimLeft(std::string s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// The text unchanged when it fits; otherwise the most characters that fit
// together with an ellipsis at the head, the middle or the tail.
std::string truncateToWidth(const std::string& text, const TextStyle& style, double width)
    ORV_REQUIRES(pangoMutex()) {
  if (lineWidth(text, style) <= width + 1e-6) return text;
  static const std::string kEllipsis = "\u2026";
  const std::vector<std::size_t> at = charOffsets(text);
  const int chars = static_cast<int>(at.size()) - 1;
  auto make = [&](int keep) {
    switch (style.lineBreak) {
      case LineBreakMode::TruncateHead:
        return kEllipsis + trimLeft(text.substr(at[chars - keep]));
      case LineBreakMode::TruncateMiddle: {
        const int front = (keep + 1) / 2, back = keep / 2;
        return trimRight(text.substr(0, at[front])) + kEllipsis +
               trimLeft(text.substr(at[chars - back]));
      }
      default:
        return trimRight(text.substr(0, at[keep])) + kEllipsis;
    }
  };
  int lo = 0, hi = chars;  // lo always fits (an ellipsis alone is shown regardless)
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (lineWidth(make(mid), style) <= width + 1e-6)
      lo = mid;
    else
      hi = mid - 1;
  }
  return make(lo);
}

// A word too long for a line is broken between characters; Pango finds each
// such break by shaping the rest of the word again, which costs time in the
// square of the word's length. A word that cannot fit a line gets a break
// opportunity (a zero-width space) between every two of its characters, so
// that it is broken as a line of short words is, in time in proportion to
// its length. Offsets of the text move by the spaces added: `before` lists
// the text's byte offsets with a space put before them.
struct WrappableText {
  std::string text;
  std::vector<std::size_t> before;

  static constexpr std::string_view kBreak = "\u200b";

  // Offset in the laid-out text of the character at `offset` of the text.
  std::size_t toLayout(std::size_t offset) const {
    const auto added = std::upper_bound(before.begin(), before.end(), offset) - before.begin();
    return offset + kBreak.size() * static_cast<std::size_t>(added);
  }
  // Offset in the text of what starts at `offset` of the laid-out text.
  std::size_t fromLayout(std::size_t offset) const {
    std::size_t added = 0;
    while (added < before.size() && before[added] + kBreak.size() * added < offset) ++added;
    return offset - kBreak.size() * added;
  }
};

// Characters that belong to the one before them (marks, joiners, variation
// selectors, skin tones): no break goes before them.
bool joinsPrevious(gunichar c) {
  return g_unichar_ismark(c) || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
         (c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0xE0020 && c <= 0xE007F);
}

// The text with break opportunities inside the words longer than
// `longWord` characters (valid UTF-8).
WrappableText wrappable(const std::string& text, std::size_t longWord) {
  WrappableText result;
  const auto isSpace = [](gunichar c) {
    return g_unichar_isspace(c) || c == 0x200B || c == '-' || c == '/';
  };
  // First the long words: [start, end) byte ranges.
  std::vector<std::pair<std::size_t, std::size_t>> longWords;
  std::size_t wordStart = 0, chars = 0;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (; p < end; p = g_utf8_next_char(p)) {
    const std::size_t at = static_cast<std::size_t>(p - text.data());
    if (isSpace(g_utf8_get_char(p))) {
      if (chars > longWord) longWords.emplace_back(wordStart, at);
      chars = 0;
      wordStart = at + static_cast<std::size_t>(g_utf8_next_char(p) - p);
      continue;
    }
    ++chars;
  }
  if (chars > longWord) longWords.emplace_back(wordStart, text.size());
  if (longWords.empty() || longWord == std::numeric_limits<std::size_t>::max()) {
    result.text = text;
    return result;
  }
  result.text.reserve(text.size() * 4);
  std::size_t copied = 0;
  for (const auto& [from, to] : longWords) {
    for (const char* c = text.data() + from; c < text.data() + to; c = g_utf8_next_char(c)) {
      const std::size_t at = static_cast<std::size_t>(c - text.data());
      if (at == from || joinsPrevious(g_utf8_get_char(c))) continue;
      result.text.append(text, copied, at - copied);
      result.text.append(WrappableText::kBreak);
      result.before.push_back(at);
      copied = at;
    }
  }
  result.text.append(text, copied, std::string::npos);
  return result;
}

// Sets the style's bold, italic and colour ranges on the layout; ranges outside the
// text are cut to it.
void applyAttributes(PangoLayout* layout, const std::vector<TextStyle::Attribute>& attributes,
                     std::size_t textSize, const WrappableText& shown) {
  PangoAttrList* list = pango_attr_list_new();
  // A word too long for its line is broken between two characters, with no
  // hyphen added (Pango adds one by default), as interface texts break.
  pango_attr_list_insert(list, pango_attr_insert_hyphens_new(FALSE));
  for (const auto& a : attributes) {
    if (a.start >= textSize || a.length == 0) continue;
    const auto start = static_cast<guint>(shown.toLayout(a.start));
    const auto end = static_cast<guint>(shown.toLayout(std::min(textSize, a.start + a.length)));
    auto add = [&](PangoAttribute* attr) {
      attr->start_index = start;
      attr->end_index = end;
      pango_attr_list_insert(list, attr);
    };
    if (a.bold) add(pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    if (a.italic) add(pango_attr_style_new(PANGO_STYLE_ITALIC));
    if (a.color) {
      auto part = [](double v) {
        return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
      };
      add(pango_attr_foreground_new(part(a.color->red), part(a.color->green), part(a.color->blue)));
      add(pango_attr_foreground_alpha_new(part(a.color->alpha)));
    }
  }
  pango_layout_set_attributes(layout, list);
  pango_attr_list_unref(list);
}

}  // namespace

FontMetrics fontMetrics(const UIFont& font) {
  base::MutexLock lock(pangoMutex());
  PangoLayout* layout = pango_layout_new(sharedContext());
  PangoFontDescription* desc = describe(font);
  noteAsked(desc);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout, "x", 1);
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout, &ink, &logical);
  FontMetrics metrics;
  const int baseline = pango_layout_get_baseline(layout);
  metrics.ascent = static_cast<double>(baseline) / PANGO_SCALE;
  metrics.descent = static_cast<double>(logical.height - baseline) / PANGO_SCALE;
  metrics.xHeight = static_cast<double>(baseline - ink.y) / PANGO_SCALE;
  g_object_unref(layout);
  return metrics;
}

namespace {

// A font as Pango made it at one size, and what measuring it at other sizes
// needs: HarfBuzz's face, which gives the advances at any scale, and
// cairo's, which gives the ink of a glyph. Pango lays a line out as
// HarfBuzz shapes it at the size in Pango units, without hinting or
// rounding (see sharedContext()), with the font's ascent and descent as
// HarfBuzz gives them and a glyph's ink from cairo's font at that size: the
// same done here for another size gives the same numbers without matching
// the font again.
struct ScaledFont {
  hb_face_t* face = nullptr;
  cairo_font_face_t* cairoFace = nullptr;
  cairo_font_options_t* options = nullptr;
  cairo_matrix_t ctm{};
  // By size: HarfBuzz's font and cairo's.
  struct Sized {
    hb_font_t* font = nullptr;
    cairo_scaled_font_t* scaled = nullptr;
  };
  std::map<double, Sized> sizes;
};

// A family and face as Pango made it once: its first font, the fonts it
// falls back to for characters that one lacks (by Pango's font), and the
// language Pango shapes with.
struct ScaledFace {
  PangoFont* font = nullptr;  // null: the face is not measured here
  PangoFontset* fontset = nullptr;
  ScaledFont primary;
  std::map<PangoFont*, std::optional<ScaledFont>> fallbacks;
  PangoLanguage* language = nullptr;
  // Which characters below kKnownCharacters the first font has, found once
  // each: asking the font costs as much as shaping a short word.
  static constexpr gunichar kKnownCharacters = 0x250;
  std::bitset<kKnownCharacters> known;
  std::bitset<kKnownCharacters> has;

  bool hasCharacter(gunichar c) {
    if (c >= kKnownCharacters) return pango_font_has_char(font, c);
    if (!known[c]) {
      known[c] = true;
      has[c] = pango_font_has_char(font, c) != FALSE;
    }
    return has[c];
  }
};

// Family as Pango is asked for it, and face.
using ScaledFaceKey = std::tuple<std::string, int>;

std::map<ScaledFaceKey, ScaledFace>& scaledFaces() ORV_REQUIRES(pangoMutex()) {
  static auto* faces = new std::map<ScaledFaceKey, ScaledFace>;
  return *faces;
}

// Pango's size in its units for a font size, as it gives it to HarfBuzz.
int pangoScale(double size) {
  return static_cast<int>(size * PANGO_SCALE);
}

// The font Pango made at `size` as measured here; nothing when it is not a
// plain font: drawn through a transform, with variations or features of its
// own, or at another scale than Pango gives the size.
std::optional<ScaledFont> scaledFont(PangoFont* made, double size) ORV_REQUIRES(pangoMutex()) {
  hb_font_t* hb = pango_font_get_hb_font(made);
  cairo_scaled_font_t* scaled = PANGO_IS_CAIRO_FONT(made)
                                    ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(made))
                                    : nullptr;
  int xScale = 0, yScale = 0;
  if (hb) hb_font_get_scale(hb, &xScale, &yScale);
  unsigned coords = 0;
  if (hb) hb_font_get_var_coords_normalized(hb, &coords);
  cairo_matrix_t matrix{}, ctm{};
  if (scaled) {
    cairo_scaled_font_get_font_matrix(scaled, &matrix);
    cairo_scaled_font_get_ctm(scaled, &ctm);
  }
  FcPattern* pattern =
      PANGO_IS_FC_FONT(made) ? pango_fc_font_get_pattern(PANGO_FC_FONT(made)) : nullptr;
  FcChar8* features = nullptr;
  const bool plain =
      hb && scaled && pattern && cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS &&
      xScale == pangoScale(size) && yScale == xScale && coords == 0 && matrix.xx == size &&
      matrix.yy == size && matrix.xy == 0 && matrix.yx == 0 && matrix.x0 == 0 && matrix.y0 == 0 &&
      ctm.xx == 1 && ctm.yy == 1 && ctm.xy == 0 && ctm.yx == 0 &&
      FcPatternGetString(pattern, FC_FONT_FEATURES, 0, &features) != FcResultMatch;
  if (!plain) return std::nullopt;
  ScaledFont font;
  font.face = hb_face_reference(hb_font_get_face(hb));
  font.cairoFace = cairo_font_face_reference(cairo_scaled_font_get_font_face(scaled));
  font.options = cairo_font_options_create();
  cairo_scaled_font_get_font_options(scaled, font.options);
  font.ctm = ctm;
  return font;
}

// The face kept for the family and face Pango is asked for (see
// describe()), made on first use at the font's size; null when it is not
// measured here.
ScaledFace* scaledFaceNamed(const UIFont& font) ORV_REQUIRES(pangoMutex()) {
  PangoFontDescription* desc = describe(font);
  const ScaledFaceKey key = familyAndFace(desc);
  auto& faces = scaledFaces();
  if (const auto it = faces.find(key); it != faces.end()) {
    pango_font_description_free(desc);
    return it->second.font ? &it->second : nullptr;
  }
  ScaledFace& entry = faces[key];
  // Made at a size Pango was asked for before, if any: Pango keeps that
  // font, where a new size would be matched by the font system.
  const auto asked = askedSizes().lower_bound({std::get<0>(key), std::get<1>(key), 0});
  if (asked != askedSizes().end() && std::get<0>(*asked) == std::get<0>(key) &&
      std::get<1>(*asked) == std::get<1>(key)) {
    pango_font_description_set_absolute_size(desc, std::get<2>(*asked));
  }
  const double size = pango_font_description_get_size(desc) / double(PANGO_SCALE);
  noteAsked(desc);
  PangoLanguage* language = pango_context_get_language(sharedContext());
  PangoFont* made = pango_context_load_font(sharedContext(), desc);
  PangoFontset* fontset =
      made ? pango_context_load_fontset(sharedContext(), desc, language) : nullptr;
  pango_font_description_free(desc);
  auto primary = made && fontset ? scaledFont(made, size) : std::nullopt;
  if (!primary) {
    if (made) g_object_unref(made);
    if (fontset) g_object_unref(fontset);
    return nullptr;
  }
  entry.font = made;
  entry.fontset = fontset;
  entry.primary = std::move(*primary);
  entry.fallbacks.emplace(made, std::nullopt);  // never a fallback of its own
  entry.language = language;
  return &entry;
}

// The face kept for the font's family and face, made on first use at the
// font's size; null when it is not measured here.
ScaledFace* scaledFaceFor(const UIFont& font) ORV_REQUIRES(pangoMutex()) {
  // The system font's family follows the font table, which may change.
  if (font.family.empty() || !(font.size > 0 && font.size <= 1000)) return nullptr;
  // By the font's own family and face, found once through Pango's name.
  static auto* named = new std::map<std::tuple<std::string, int>, ScaledFace*, std::less<>>;
  // Found without copying the family's name: a page asks once per word.
  const int faceIndex = static_cast<int>(font.face);
  if (const auto it = named->find(std::tie(font.family, faceIndex)); it != named->end()) {
    return it->second;
  }
  ScaledFace* face = scaledFaceNamed(font);
  if (named->size() >= 256) named->clear();
  named->emplace(std::make_tuple(font.family, faceIndex), face);
  return face;
}

// The font Pango lays `c` out in, for a face measured here: its first font
// where that has it, else the first of its fallbacks that has it (as Pango
// itemizes a text); null when none does or that one is not measured here.
ScaledFont* fontForCharacter(ScaledFace& face, gunichar c) ORV_REQUIRES(pangoMutex()) {
  if (face.hasCharacter(c)) return &face.primary;
  PangoFont* fallback = pango_fontset_get_font(face.fontset, c);
  if (!fallback) return nullptr;
  if (fallback == face.font || !pango_font_has_char(fallback, c)) {
    g_object_unref(fallback);
    return nullptr;
  }
  auto it = face.fallbacks.find(fallback);
  if (it == face.fallbacks.end()) {
    // Kept with its reference, made at the size the face was made at.
    PangoFontDescription* described = pango_font_describe_with_absolute_size(fallback);
    const double madeSize =
        static_cast<double>(pango_font_description_get_size(described)) / PANGO_SCALE;
    pango_font_description_free(described);
    it = face.fallbacks.emplace(fallback, scaledFont(fallback, madeSize)).first;
  } else {
    g_object_unref(fallback);
  }
  return it->second ? &*it->second : nullptr;
}

// HarfBuzz's and cairo's fonts of a kept font at a size (at most a few
// dozen sizes are kept per font).
ScaledFont::Sized* sizedFont(ScaledFont& font, double size) ORV_REQUIRES(pangoMutex()) {
  if (const auto it = font.sizes.find(size); it != font.sizes.end()) return &it->second;
  if (font.sizes.size() >= 64) {
    for (auto& [_, sized] : font.sizes) {
      hb_font_destroy(sized.font);
      cairo_scaled_font_destroy(sized.scaled);
    }
    font.sizes.clear();
  }
  ScaledFont::Sized sized;
  sized.font = hb_font_create(font.face);
  hb_font_set_scale(sized.font, pangoScale(size), pangoScale(size));
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, size, size);
  sized.scaled = cairo_scaled_font_create(font.cairoFace, &matrix, &font.ctm, font.options);
  if (cairo_scaled_font_status(sized.scaled) != CAIRO_STATUS_SUCCESS) {
    hb_font_destroy(sized.font);
    cairo_scaled_font_destroy(sized.scaled);
    return nullptr;
  }
  return &font.sizes.emplace(size, sized).first->second;
}

// Whether Pango lays the character out as a font's own glyph in a run of
// Latin (or common) script, left to right, without anything drawn for it
// or left out: printable Latin letters, digits, punctuation, the common
// dashes and quotes, primes, the minus, euro and trade mark signs.
bool plainCharacter(gunichar c) {
  return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < 0x250 && c != 0xad) ||
         (c >= 0x2010 && c <= 0x2027) || c == 0x2032 || c == 0x2033 || c == 0x20ac || c == 0x2122 ||
         c == 0x2212;
}

// Width in Pango units of a run of `text` shaped in one font as Pango shapes
// it.
long long runWidth(hb_font_t* font, std::string_view text, std::size_t from, std::size_t to,
                   hb_script_t script, hb_language_t language) ORV_REQUIRES(pangoMutex()) {
  // One buffer, emptied for each run, for the short runs (a page shapes
  // thousands of words); a long one gets its own, so that the kept buffer
  // stays small.
  static hb_buffer_t* const shared = hb_buffer_create();
  const bool own = to - from > 256;
  hb_buffer_t* buffer = own ? hb_buffer_create() : shared;
  hb_buffer_reset(buffer);
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, script);
  hb_buffer_set_language(buffer, language);
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  unsigned flags = 0;
  if (from == 0) flags |= HB_BUFFER_FLAG_BOT;
  if (to == text.size()) flags |= HB_BUFFER_FLAG_EOT;
  hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(flags));
  hb_buffer_set_invisible_glyph(buffer, PANGO_GLYPH_EMPTY);
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()),
                     static_cast<unsigned>(from), static_cast<int>(to - from));
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  long long width = 0;
  for (unsigned i = 0; i < count; ++i) width += positions[i].x_advance;
  if (own) hb_buffer_destroy(buffer);
  return width;
}

}  // namespace

std::optional<FontMetrics> scaledFontMetrics(const UIFont& font) {
  base::MutexLock lock(pangoMutex());
  ScaledFace* face = scaledFaceFor(font);
  if (!face) return std::nullopt;
  ScaledFont::Sized* sized = sizedFont(face->primary, font.size);
  if (!sized) return std::nullopt;
  hb_codepoint_t x = 0;
  if (!pango_font_has_char(face->font, 'x') || !hb_font_get_nominal_glyph(sized->font, 'x', &x)) {
    return std::nullopt;
  }
  // A line of "x" as Pango measures it: its baseline at the font's ascent
  // and its descent below, as HarfBuzz's font gives them in Pango units.
  hb_font_extents_t extents;
  hb_font_get_h_extents(sized->font, &extents);
  const int ascent = extents.ascender;
  const int descent = -extents.descender;
  // Its ink as cairo's font gives it.
  cairo_glyph_t glyph{x, 0, 0};
  cairo_text_extents_t ink;
  cairo_scaled_font_glyph_extents(sized->scaled, &glyph, 1, &ink);
  FontMetrics metrics;
  metrics.ascent = static_cast<double>(ascent) / PANGO_SCALE;
  metrics.descent = static_cast<double>(descent) / PANGO_SCALE;
  metrics.xHeight = static_cast<double>(-pango_units_from_double(ink.y_bearing)) / PANGO_SCALE;
  return metrics;
}

std::optional<double> scaledLineWidth(std::string_view text, const UIFont& font) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const char* end = nullptr;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end)) return std::nullopt;
  bool latin = false;
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (!plainCharacter(c)) return std::nullopt;
    if (g_unichar_get_script(c) == G_UNICODE_SCRIPT_LATIN) latin = true;
  }
  base::MutexLock lock(pangoMutex());
  ScaledFace* face = scaledFaceFor(font);
  if (!face) return std::nullopt;
  // The runs of the text by the font each character is laid out in. A blank
  // stays in the font of the character before it (as Pango keeps it there);
  // one after a fallback font, or one the first font lacks, is left to
  // Pango.
  std::vector<std::pair<std::size_t, ScaledFont*>> runs;
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    const std::size_t at = static_cast<std::size_t>(p - text.data());
    ScaledFont* in = nullptr;
    if (g_unichar_isgraph(c)) {
      in = fontForCharacter(*face, c);
    } else if (runs.empty() ? face->hasCharacter(c) : runs.back().second == &face->primary) {
      in = &face->primary;
    }
    if (!in) return std::nullopt;
    if (runs.empty() || runs.back().second != in) runs.emplace_back(at, in);
  }
  // Shaped as Pango shapes such a line: its script, the language it derives
  // for that script, whole characters as clusters.
  const PangoScript script = latin ? PANGO_SCRIPT_LATIN : PANGO_SCRIPT_COMMON;
  PangoLanguage* language = face->language;
  if (!language || !pango_language_includes_script(language, script)) {
    language = pango_script_get_sample_language(script);
    if (!language) language = pango_language_from_string("xx");
  }
  const auto hbScript =
      static_cast<hb_script_t>(g_unicode_script_to_iso15924(static_cast<GUnicodeScript>(script)));
  const hb_language_t hbLanguage = hb_language_from_string(pango_language_to_string(language), -1);
  long long width = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    ScaledFont::Sized* sized = sizedFont(*runs[i].second, font.size);
    if (!sized) return std::nullopt;
    const std::size_t to = i + 1 < runs.size() ? runs[i + 1].first : text.size();
    width += runWidth(sized->font, text, runs[i].first, to, hbScript, hbLanguage);
  }
  return static_cast<double>(width) / PANGO_SCALE;
}

void prepareToDraw(std::string_view text, const UIFont& font) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return;
  base::MutexLock lock(pangoMutex());
  // The characters Pango has laid out in each font since it was first
  // asked for here.
  static auto* laidOut =
      new std::map<std::tuple<std::string, int, double>, std::set<gunichar>, std::less<>>;
  const int face = static_cast<int>(font.face);
  auto it = laidOut->find(std::tie(font.family, face, font.size));
  if (it == laidOut->end()) {
    if (laidOut->size() >= 512) laidOut->clear();
    it =
        laidOut->emplace(std::make_tuple(font.family, face, font.size), std::set<gunichar>{}).first;
  }
  std::string fresh;
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    if (it->second.insert(g_utf8_get_char(p)).second) {
      fresh.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
  }
  if (fresh.empty()) return;
  // Itemized once: Pango keeps the font of its fontset that draws each
  // character (a table per fontset, which would otherwise grow on the
  // thread that draws, in memory of this thread's).
  PangoFontDescription* desc = describe(font);
  noteAsked(desc);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_font_desc_new(desc));
  pango_font_description_free(desc);
  GList* items = pango_itemize(sharedContext(), fresh.data(), 0, static_cast<int>(fresh.size()),
                               attributes, nullptr);
  g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
  pango_attr_list_unref(attributes);
}

std::size_t fontSizesAskedForTesting(const std::string& family) {
  base::MutexLock lock(pangoMutex());
  std::size_t count = 0;
  for (const auto& asked : askedSizes()) count += std::get<0>(asked) == family ? 1 : 0;
  return count;
}

const char* UIFont::tableName() const {
  switch (face) {
    case Face::BoldItalic:
    case Face::Bold:
      return "System-Bold";
    case Face::Italic:
      return "System-Italic";
    case Face::Regular:
      break;
  }
  return "System";
}

TextLayout::TextLayout(std::string_view text, const TextStyle& style, Size box)
    : text_(text), style_(style), box_(box), impl_(std::make_unique<Impl>()) {
  base::MutexLock lock(pangoMutex());
  PangoLayout* layout = pango_layout_new(sharedContext());
  impl_->layout = layout;
  PangoFontDescription* desc = describe(style.font);
  noteAsked(desc);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  // Pango refuses text that is not valid UTF-8; keep what can be shown.
  const char* end = nullptr;
  if (!g_utf8_validate(text_.data(), static_cast<gssize>(text_.size()), &end)) {
    base::logWarning("gfx.text") << "text is not valid UTF-8; drawn up to the first bad byte";
    text_.resize(static_cast<std::size_t>(end - text_.data()));
  }
  // Words that cannot fit a line of the box (at the narrowest width a
  // character may have) get their breaks.
  const std::size_t longWord =
      box.width > 0
          ? std::max<std::size_t>(
                64, static_cast<std::size_t>(box.width / std::max(1.0, style.font.size * 0.15)))
          : std::numeric_limits<std::size_t>::max();
  WrappableText shown;
  const auto setText = [&]() ORV_REQUIRES(pangoMutex()) {
    shown = wrappable(text_, longWord);
    pango_layout_set_text(layout, shown.text.data(), static_cast<int>(shown.text.size()));
    applyAttributes(layout, style.attributes, text_.size(), shown);
  };
  setText();
  switch (style.alignment) {
    case TextAlignment::Center:
      pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
      break;
    case TextAlignment::Right:
      pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
      break;
    default:
      pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
      break;
  }
  if (box.width > 0) {
    pango_layout_set_width(layout, static_cast<int>(std::lround(box.width * PANGO_SCALE)));
    pango_layout_set_wrap(layout, style.lineBreak == LineBreakMode::CharWrap
                                      ? PANGO_WRAP_CHAR
                                      : PANGO_WRAP_WORD_CHAR);
  }
  // How many lines may show: by count, then by the box height.
  std::vector<double> bottoms = lineBottoms(layout);
  const int total = static_cast<int>(bottoms.size());
  int allowed = total;
  if (style.maxLines > 0) allowed = std::min(allowed, style.maxLines);
  if (box.height > 0) {
    int fit = 0;
    while (fit < allowed && bottoms[fit] <= box.height + 1e-6) ++fit;
    allowed = std::max(1, fit);
  }
  if (allowed < total) {
    impl_->truncated = true;
    if (truncating(style.lineBreak) && box.width > 0) {
      // The last shown line takes the rest of the text, shortened with an
      // ellipsis to the width; the lines before it stay as they were.
      PangoLayoutLine* last = pango_layout_get_line_readonly(layout, allowed - 1);
      const std::size_t lineStart =
          last ? shown.fromLayout(static_cast<std::size_t>(last->start_index)) : 0;
      std::string rest = text_.substr(lineStart);
      std::replace(rest.begin(), rest.end(), '\n', ' ');
      text_ = text_.substr(0, lineStart) + truncateToWidth(rest, style, box.width);
      setText();
      bottoms = lineBottoms(layout);
    }
  }
  impl_->shownLines = std::min(allowed, static_cast<int>(bottoms.size()));
  impl_->shownHeight = impl_->shownLines > 0 ? bottoms[impl_->shownLines - 1] : 0;
}

TextLayout::~TextLayout() = default;

Size TextLayout::size() const {
  base::MutexLock lock(pangoMutex());
  double width = 0;
  PangoLayoutIter* it = pango_layout_get_iter(impl_->layout);
  int line = 0;
  do {
    if (line++ >= impl_->shownLines) break;
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    width = std::max(width, static_cast<double>(logical.width) / PANGO_SCALE);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return {width, impl_->shownHeight};
}

int TextLayout::lineCount() const {
  return impl_->shownLines;
}
bool TextLayout::isTruncated() const {
  return impl_->truncated;
}
double TextLayout::shownHeight() const {
  return impl_->shownHeight;
}

Size measureText(std::string_view text, const TextStyle& style, Size maxSize) {
  return TextLayout(text, style, maxSize).size();
}

int countLines(std::string_view text, const UIFont& font, double width) {
  TextStyle style;
  style.font = font;
  return TextLayout(text, style, {width, 0}).lineCount();
}

}  // namespace gfx
