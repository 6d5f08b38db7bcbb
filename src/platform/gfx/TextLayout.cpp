#include "platform/gfx/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
