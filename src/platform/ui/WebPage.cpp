#include "platform/ui/WebPage.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <litehtml/litehtml.h>
#include <litehtml/url.h>

#include "platform/base/Log.h"
#include "platform/base/Memory.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Sanitizers.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/ImageOperations.h"
#include "platform/gfx/TextLayout.h"
#include "platform/gfx/TextWidthCache.h"
#include "platform/ui/WebPageLimits.h"
#include "platform/ui/WebResourceLoading.h"
#include "platform/ui/WebStyleLookups.h"
#include "platform/ui/WebStyleSheetPruning.h"
#include "platform/ui/WebTextSplitting.h"
#include "platform/ui/WebWordWidths.h"

namespace ui {

namespace {

// How HTML elements look when the page says nothing: the usual defaults of
// browsers, in points. As on a phone's browser, pictures and preformatted
// text keep within the view's width, so that a page lays out at the width
// of the view.
constexpr const char* kDefaultStyleSheet = R"CSS(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3,
h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, nav, section,
article, aside, main, figure, figcaption, details, summary { display: block; }
head, script, style, title, meta, link, template, noscript { display: none; }
html { background-color: white; color: black; }
body { margin: 8px; line-height: normal; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
p, blockquote, ul, ol, dl, fieldset, form, menu, dir, figure { margin: 1em 0; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
ul, ol, menu, dir { padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; }
ol ol, ul ol, ul ul, ul ol, ol ul, ol ol { margin-top: 0; margin-bottom: 0; }
dd { margin-left: 40px; }
b, strong, dt { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre-wrap; margin: 1em 0; }
big { font-size: 1.17em; }
small, sub, sup { font-size: 0.83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
hr { border: 1px inset gray; margin: 0.5em auto; }
center { text-align: center; }
a:link, a { color: #0000ee; text-decoration: underline; }
img { display: inline-block; max-width: 100%; }
br { display: block; }
)CSS";

// The view kit's own style sheet without the rules that name tags the page
// lacks: the engine tries each of its rules on every element. Pages of one
// kind share a handful of tag sets, so the contexts are kept, a few dozen at
// most; a page holds its own for its life.
std::shared_ptr<litehtml::context> contextFor(const PageSelectorNames& names) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<litehtml::context>, std::less<>> contexts;
  std::string sheet = pruneStyleSheet(kDefaultStyleSheet, names);
  std::lock_guard lock(mutex);
  if (const auto it = contexts.find(sheet); it != contexts.end()) return it->second;
  if (contexts.size() >= 32) contexts.clear();
  auto context = std::make_shared<litehtml::context>();
  context->load_master_stylesheet(sheet.c_str());
  contexts.emplace(std::move(sheet), context);
  return context;
}

// A font's metrics, measured once per process: every page creates its fonts
// anew, and measuring one asks the font system to match it (the first part
// of a long page and the whole page create the same fonts).
// `scaled`: a size made by drawing a part of the page smaller, measured from
// the face of its family made before at another size, where that can be
// done (the same metrics, without the font system making the font).
gfx::FontMetrics metricsOf(const gfx::UIFont& font, bool scaled = false) {
  static std::mutex mutex;
  static std::map<std::tuple<int, double, std::string>, gfx::FontMetrics, std::less<>> known;
  auto key = std::make_tuple(static_cast<int>(font.face), font.size, font.family);
  {
    std::lock_guard lock(mutex);
    if (const auto it = known.find(key); it != known.end()) return it->second;
  }
  const auto derived = scaled ? gfx::scaledFontMetrics(font) : std::nullopt;
  const gfx::FontMetrics metrics = derived ? *derived : gfx::fontMetrics(font);
  std::lock_guard lock(mutex);
  if (known.size() >= 512) known.clear();
  known.emplace(std::move(key), metrics);
  return metrics;
}

gfx::Color colorOf(const litehtml::web_color& c) {
  return gfx::Color::rgb(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

Rect rectOf(const litehtml::position& p) {
  return {double(p.x), double(p.y), double(p.width), double(p.height)};
}

std::mutex parseHookMutex;
std::function<void(std::size_t)> parseHook;

void runParseHook(std::size_t length) {
  std::function<void(std::size_t)> hook;
  {
    std::lock_guard lock(parseHookMutex);
    hook = parseHook;
  }
  if (hook) hook(length);
}

std::atomic<long long> parses{0};
std::atomic<long long> layouts{0};
std::atomic<long long> onMainThread{0};
std::atomic<long long> alive{0};

void noteWork(std::atomic<long long>& counter) {
  counter.fetch_add(1, std::memory_order_relaxed);
  if (base::RunLoop::isMainThread()) onMainThread.fetch_add(1, std::memory_order_relaxed);
}

// Two independent 64-bit digests of a stream of bytes (FNV-1a and a
// multiply-rotate mix), so that two different pages agreeing on both is out
// of the question.
class Digest {
 public:
  void add(unsigned char c) {
    first_ = (first_ ^ c) * 0x100000001b3ULL;
    second_ = ((second_ ^ (c + 0x9e37U)) * 0xff51afd7ed558ccdULL);
    second_ ^= second_ >> 29;
    ++length_;
  }
  void add(std::string_view text) {
    for (char c : text) add(static_cast<unsigned char>(c));
  }
  PageFingerprint result() const { return {first_, second_, length_}; }

 private:
  std::uint64_t first_ = 0xcbf29ce484222325ULL;
  std::uint64_t second_ = 0x84222325cbf29ce4ULL;
  std::size_t length_ = 0;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Where the end tag `</name` starts at or after `from` (any case), or npos.
std::size_t findEndTag(std::string_view html, std::string_view name, std::size_t from) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos;
       at = html.find("</", at + 2)) {
    if (equalsIgnoringCase(html.substr(at + 2, name.size()), name)) return at;
  }
  return std::string_view::npos;
}

std::string trim(std::string s) {
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

// A box that holds every part of a page.
const litehtml::position kEverywhere(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);

// The children of an element as the engine holds them. Walks of the whole
// page read them in place: asking for each child by index hands out a new
// reference to it each time, whose count goes up and down, on a page of a
// hundred thousand and more elements (a word is one).
struct ChildrenOf : litehtml::element {
  static const litehtml::elements_vector& of(const litehtml::element& element) {
    return element.*(&ChildrenOf::m_children);
  }
};
const litehtml::elements_vector& childrenOf(const litehtml::element& element) {
  return ChildrenOf::of(element);
}

}  // namespace

void warmPageFonts(double scale) {
  if (!(scale > 0 && scale <= 8)) return;
  using Face = gfx::UIFont::Face;
  // The article's running text, its bold and italic, and its headings.
  const gfx::UIFont fonts[] = {{Face::Regular, 15, "sans-serif"},
                               {Face::Bold, 15, "sans-serif"},
                               {Face::Italic, 15, "sans-serif"},
                               {Face::Regular, 24, "serif"},
                               {Face::Regular, 20, "serif"}};
  constexpr std::string_view kSample =
      "The quick brown fox jumps over the lazy dog. THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG "
      "0123456789 ,.;:!?'\"()[]-/% \u00e1\u00e0\u00e2\u00e3\u00e7\u00e9\u00ea\u00ed\u00f3"
      "\u00f4\u00f5\u00fa\u00fc\u00c1\u00c9\u00d3";
  auto bitmap =
      gfx::BitmapContext::create(static_cast<int>(std::ceil(1000 * scale)),
                                 static_cast<int>(std::ceil(40 * scale)), gfx::BitmapFormat::RGBX);
  if (!bitmap) return;
  bitmap->scaleCTM(scale, scale);
  for (const gfx::UIFont& font : fonts) {
    metricsOf(font);
    gfx::TextStyle style;
    style.font = font;
    style.lineBreak = gfx::LineBreakMode::Clip;
    bitmap->drawText(kSample, gfx::Point{0, 0}, style);
  }
}

// A font the engine asked a page for: the font drawn, its metrics and the
// lines drawn with it.
struct PageFont {
  gfx::UIFont font;
  gfx::FontMetrics metrics;
  unsigned decoration = 0;
  // Made while the page was drawn smaller to fit its view: measured from
  // the face of its family at another size (see metricsOf()), and made by
  // the font system only once it is drawn.
  bool scaled = false;
};

// What a page paints, in the order it paints it (see WebPage::draw). The
// page's container holds it, so it cannot be of this file alone. Once
// recorded it is never changed, and it holds what its replay reads (the
// page's fonts at the time, its base URL and the view's pictures), so that
// one thread may draw it while another lays the page out again.
struct PageDrawing {
  enum class Kind : std::uint8_t { Text, Background, Borders, Marker };
  struct Entry {
    Kind kind;
    std::uint32_t index;  // into the vector of its kind
    std::int32_t clip;    // innermost clip, or -1
    litehtml::position bounds;
  };
  // A word, as a range of `characters`; its box is the entry's bounds. A
  // long page records over a hundred thousand words: one buffer holds their
  // text rather than a string each.
  struct Text {
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t font;
    litehtml::web_color color;
  };
  struct Borders {
    litehtml::borders borders;
    litehtml::position pos;
    bool root;
  };
  struct Marker {
    litehtml::list_marker marker;
    std::string baseurl;
  };
  struct Clip {
    Rect rect;
    std::int32_t parent;
  };
  std::vector<Entry> entries;
  std::vector<Text> texts;
  std::string characters;
  std::vector<litehtml::background_paint> backgrounds;
  std::vector<Borders> borders;
  std::vector<Marker> markers;
  std::vector<Clip> clips;
  std::vector<PageFont> fonts;
  std::string base;
  std::shared_ptr<WebPictureStore> pictures;
  std::int32_t currentClip = -1;
  // Pictures (URL, base) that were missing while recording and whose size
  // the engine needed to place them: when one arrives, the page is recorded
  // again. Pictures drawn into a box of their own are looked up at each draw.
  std::vector<std::pair<std::string, std::string>> sizedByMissingPictures;

  void add(Kind kind, std::size_t index, const litehtml::position& bounds) {
    entries.push_back({kind, static_cast<std::uint32_t>(index), currentClip, bounds});
  }
};

namespace {

// The address of an @import as litehtml hands it over, which may still be
// written url(...) or in quotes.
std::string importedURL(std::string url) {
  url = trim(std::move(url));
  if (url.size() >= 5 && url.back() == ')' &&
      std::equal(url.begin(), url.begin() + 4, "url(",
                 [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
    url = trim(url.substr(4, url.size() - 5));
  }
  if (url.size() >= 2 && (url.front() == '"' || url.front() == '\'') && url.back() == url.front()) {
    url = url.substr(1, url.size() - 2);
  }
  return url;
}

}  // namespace

namespace {

// The URL of a picture of a page whose links resolve against `base`.
std::string pagePictureURL(const std::string& base, const char* src, const char* baseurl) {
  const std::string from = baseurl && *baseurl ? resolveURL(base, baseurl) : base;
  return resolveURL(from, src);
}

// The picture from the view's store (null when it has none yet).
Image pagePicture(const std::shared_ptr<WebPictureStore>& pictures, const std::string& base,
                  const char* src, const char* baseurl) {
  if (!src || !*src || !pictures) return {};
  return pictures->picture(pagePictureURL(base, src, baseurl));
}

gfx::TextStyle styleOf(const PageFont& entry) {
  gfx::TextStyle style;
  style.font = entry.font;
  style.lineBreak = gfx::LineBreakMode::Clip;
  return style;
}

void paintText(gfx::GraphicsContext& context, const PageDrawing& drawing,
               const PageDrawing::Text& text, const litehtml::position& pos) {
  const std::size_t handle = text.font;
  if (handle < 1 || handle > drawing.fonts.size()) return;
  const PageFont& entry = drawing.fonts[handle - 1];
  const double baseline = pos.bottom() - std::lround(entry.metrics.descent);
  context.setFillColor(colorOf(text.color));
  const Size drawn =
      context.drawText(std::string_view(drawing.characters).substr(text.offset, text.length),
                       Point{double(pos.x), baseline - entry.metrics.ascent}, styleOf(entry));
  const double thickness = std::max(1.0, entry.font.size / 14);
  if (entry.decoration & litehtml::font_decoration_underline) {
    context.fillRect({double(pos.x), baseline + thickness, drawn.width, thickness});
  }
  if (entry.decoration & litehtml::font_decoration_linethrough) {
    context.fillRect({double(pos.x), baseline - entry.metrics.xHeight / 2, drawn.width, thickness});
  }
}

void paintMarker(gfx::GraphicsContext& context, const PageDrawing& drawing,
                 const PageDrawing::Marker& recorded) {
  const litehtml::list_marker& marker = recorded.marker;
  if (const Image image = pagePicture(drawing.pictures, drawing.base, marker.image.c_str(),
                                      recorded.baseurl.c_str());
      !image.isNull()) {
    context.drawImage(image, rectOf(marker.pos));
    return;
  }
  const Rect box = rectOf(marker.pos);
  context.setFillColor(colorOf(marker.color));
  context.setStrokeColor(colorOf(marker.color));
  switch (marker.marker_type) {
    case litehtml::list_style_type_disc:
      context.fillEllipseInRect(box);
      break;
    case litehtml::list_style_type_circle:
      context.setLineWidth(1);
      context.beginPath();
      context.addEllipseInRect(box.insetBy(0.5, 0.5));
      context.strokePath();
      break;
    case litehtml::list_style_type_square:
      context.fillRect(box);
      break;
    default:
      break;
  }
}

void paintBackground(gfx::GraphicsContext& context, const PageDrawing& drawing,
                     const litehtml::background_paint& bg) {
  const Rect clip = rectOf(bg.clip_box);
  if (bg.color.alpha > 0) {
    context.setFillColor(colorOf(bg.color));
    context.fillRect(clip);
  }
  const Image image =
      pagePicture(drawing.pictures, drawing.base, bg.image.c_str(), bg.baseurl.c_str());
  if (image.isNull() || bg.image_size.width <= 0 || bg.image_size.height <= 0) return;
  const double w = bg.image_size.width, h = bg.image_size.height;
  const bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                       bg.repeat == litehtml::background_repeat_repeat_x;
  const bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                       bg.repeat == litehtml::background_repeat_repeat_y;
  double startX = bg.position_x, startY = bg.position_y;
  if (repeatX) startX -= std::ceil((startX - clip.x) / w) * w;
  if (repeatY) startY -= std::ceil((startY - clip.y) / h) * h;
  context.saveGState();
  context.clipToRect(clip);
  // Bounded, so that a tiny tile over a large box cannot stall drawing.
  int drawn = 0;
  for (double y = startY; y < clip.maxY() && drawn < 4096; y += h) {
    for (double x = startX; x < clip.maxX() && drawn < 4096; x += w) {
      gfx::drawImageApplyingOrientation(context, image, {x, y, w, h});
      ++drawn;
      if (!repeatX) break;
    }
    if (!repeatY) break;
  }
  context.restoreGState();
}

void paintBorders(gfx::GraphicsContext& context, const litehtml::borders& borders,
                  const litehtml::position& pos) {
  const auto side = [&](const litehtml::border& b, const Rect& r) {
    if (b.width <= 0 || b.style == litehtml::border_style_none ||
        b.style == litehtml::border_style_hidden) {
      return;
    }
    context.setFillColor(colorOf(b.color));
    context.fillRect(r);
  };
  const double x = pos.x, y = pos.y, w = pos.width, h = pos.height;
  side(borders.top, {x, y, w, double(borders.top.width)});
  side(borders.bottom, {x, y + h - borders.bottom.width, w, double(borders.bottom.width)});
  side(borders.left, {x, y, double(borders.left.width), h});
  side(borders.right, {x + w - borders.right.width, y, double(borders.right.width), h});
}

// Draws the parts of a recorded page that reach into `clip` (page
// coordinates).
void replay(const PageDrawing& drawing, gfx::GraphicsContext& context, const Rect& clip) {
  // Glyphs and underlines may reach a little past their boxes.
  const Rect area = clip.insetBy(-4, -4);
  std::vector<std::int32_t> chain;
  for (const auto& entry : drawing.entries) {
    const auto& b = entry.bounds;
    if (b.width <= 0 || b.height <= 0 || b.x >= area.maxX() || b.x + b.width <= area.x ||
        b.y >= area.maxY() || b.y + b.height <= area.y) {
      continue;
    }
    if (entry.clip >= 0) {
      context.saveGState();
      chain.clear();
      for (auto c = entry.clip; c >= 0; c = drawing.clips[static_cast<std::size_t>(c)].parent)
        chain.push_back(c);
      for (auto c = chain.rbegin(); c != chain.rend(); ++c)
        context.clipToRect(drawing.clips[static_cast<std::size_t>(*c)].rect);
    }
    switch (entry.kind) {
      case PageDrawing::Kind::Text:
        paintText(context, drawing, drawing.texts[entry.index], entry.bounds);
        break;
      case PageDrawing::Kind::Background:
        paintBackground(context, drawing, drawing.backgrounds[entry.index]);
        break;
      case PageDrawing::Kind::Borders: {
        const auto& borders = drawing.borders[entry.index];
        paintBorders(context, borders.borders, borders.pos);
        break;
      }
      case PageDrawing::Kind::Marker:
        paintMarker(context, drawing, drawing.markers[entry.index]);
        break;
    }
    if (entry.clip >= 0) context.restoreGState();
  }
}

}  // namespace

PageFingerprint pageFingerprint(std::string_view html) {
  Digest digest;
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  const auto isAlpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  std::size_t i = 0;
  const std::size_t n = html.size();
  while (i < n) {
    if (html[i] != '<') {
      // Text, up to the next '<', as it stands.
      const std::size_t next = html.find('<', i);
      const std::size_t stop = next == std::string_view::npos ? n : next;
      digest.add(html.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (i + 1 >= n || !isAlpha(html[i + 1])) {
      if (html.compare(i, 4, "<!--") == 0) {
        // A comment is text to the parser's eye only up to its end.
        const std::size_t end = html.find("-->", i + 4);
        const std::size_t stop = end == std::string_view::npos ? n : end + 3;
        digest.add(html.substr(i, stop - i));
        i = stop;
        continue;
      }
      digest.add(static_cast<unsigned char>(html[i++]));
      continue;
    }
    // A start tag: its name, then its attributes one by one, whatever blanks
    // stand between them.
    std::size_t j = i + 1;
    while (j < n && !isSpace(html[j]) && html[j] != '>' && html[j] != '/') ++j;
    const std::string_view name = html.substr(i + 1, j - i - 1);
    digest.add('<');
    digest.add(name);
    while (j < n && html[j] != '>') {
      if (isSpace(html[j]) || html[j] == '/') {
        if (html[j] == '/') digest.add('/');
        ++j;
        continue;
      }
      const std::size_t nameStart = j;
      while (j < n && !isSpace(html[j]) && html[j] != '=' && html[j] != '>' && html[j] != '/') ++j;
      const std::string_view attribute = html.substr(nameStart, j - nameStart);
      std::size_t k = j;
      while (k < n && isSpace(html[k])) ++k;
      std::string_view value;
      bool hasValue = false;
      if (k < n && html[k] == '=') {
        hasValue = true;
        ++k;
        while (k < n && isSpace(html[k])) ++k;
        const std::size_t valueStart = k;
        if (k < n && (html[k] == '"' || html[k] == '\'')) {
          const std::size_t close = html.find(html[k], k + 1);
          k = close == std::string_view::npos ? n : close + 1;
        } else {
          while (k < n && !isSpace(html[k]) && html[k] != '>') ++k;
        }
        value = html.substr(valueStart, k - valueStart);
        j = k;
      }
      if (equalsIgnoringCase(attribute, "srcset") || equalsIgnoringCase(attribute, "sauceset")) {
        continue;
      }
      digest.add('\0');
      digest.add(attribute);
      if (hasValue) {
        digest.add('=');
        digest.add(value);
      }
    }
    digest.add('>');
    i = j < n ? j + 1 : n;
    // Elements whose content is text, not markup: taken as it stands.
    for (const std::string_view raw : {"script", "style", "title", "textarea", "xmp"}) {
      if (!equalsIgnoringCase(name, raw)) continue;
      const std::size_t end = findEndTag(html, raw, i);
      const std::size_t stop = end == std::string_view::npos ? n : end;
      digest.add(html.substr(i, stop - i));
      i = stop;
      break;
    }
  }
  return digest.result();
}

namespace {

bool prefixStartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  return true;
}

// The tag named `name` starts at `at` ("<name" and then no more name).
bool prefixTagNamed(std::string_view text, std::size_t at, std::string_view name) {
  if (!prefixStartsWithNoCase(text, at + 1, name)) return false;
  const std::size_t after = at + 1 + name.size();
  if (after >= text.size()) return true;
  const char c = text[after];
  return c == '>' || c == '/' || std::isspace(static_cast<unsigned char>(c));
}

// Just past the '>' of the tag starting at `at` (quoted values may hold
// '>'); npos when it never ends.
std::size_t prefixTagEnd(std::string_view text, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t pagePrefixLength(std::string_view html, std::size_t bodyBytes) {
  // Where the body starts counts; a page without a body tag counts from its
  // first byte.
  std::optional<bool> hasBody;
  std::size_t target = std::string_view::npos;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos) {
    std::size_t end;
    if (html.compare(at, 4, "<!--") == 0) {
      const std::size_t close = html.find("-->", at + 4);
      end = close == std::string_view::npos ? close : close + 3;
    } else {
      end = prefixTagEnd(html, at);
      // Elements whose text is not markup: the cut comes after their end tag.
      for (const std::string_view raw : {"script", "style", "textarea", "title"}) {
        if (end == std::string_view::npos || !prefixTagNamed(html, at, raw)) continue;
        std::size_t close = end;
        while ((close = html.find("</", close)) != std::string_view::npos &&
               !prefixTagNamed(html, close + 1, raw)) {
          close += 2;
        }
        end = close == std::string_view::npos ? close : prefixTagEnd(html, close);
        break;
      }
    }
    if (end == std::string_view::npos) return 0;
    if (target == std::string_view::npos && prefixTagNamed(html, at, "body"))
      target = end + bodyBytes;
    if (target == std::string_view::npos && end >= bodyBytes) {
      if (!hasBody) {
        hasBody = false;
        for (std::size_t b = html.find('<', end); b != std::string_view::npos && !*hasBody;
             b = html.find('<', b + 1)) {
          hasBody = prefixTagNamed(html, b, "body");
        }
      }
      if (!*hasBody) target = bodyBytes;
    }
    if (target != std::string_view::npos && end >= target) return end < html.size() ? end : 0;
    at = end;
  }
  return 0;
}

// An element still open at a point of a page's text: its name and its start
// tag as written (or made, for one the parser implies).
struct PageOpenElement {
  std::string name;
  std::string startTag;
};

namespace {

std::string lowerName(std::string_view text, std::size_t from) {
  std::string name;
  for (std::size_t i = from; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isspace(c) || c == '>' || c == '/') break;
    name += static_cast<char>(std::tolower(c));
  }
  return name;
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Formatting elements: the parser opens them again after an end tag that
// closed them out of order.
bool isFormatting(std::string_view name) {
  return isOneOf(name, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike",
                        "strong", "tt", "u"});
}

// Pops the element at `at` and those open inside it; false where that
// closes a formatting element out of order.
bool popTo(std::vector<PageOpenElement>& open, std::size_t at) {
  for (std::size_t i = at + 1; i < open.size(); ++i) {
    if (isFormatting(open[i].name)) return false;
  }
  open.resize(at);
  return true;
}

// Pops the innermost open `names` element and what is open inside it,
// unless one of `stops` is open inside it first; false as popTo().
bool closeInnermost(std::vector<PageOpenElement>& open,
                    std::initializer_list<std::string_view> names,
                    std::initializer_list<std::string_view> stops) {
  for (std::size_t i = open.size(); i > 0; --i) {
    if (isOneOf(open[i - 1].name, stops)) return true;
    if (isOneOf(open[i - 1].name, names)) return popTo(open, i - 1);
  }
  return true;
}

// The elements open at the end of `text` (from <html> down), as the parser
// builds them from markup that ends what it opens; nothing where the text
// is not read so (the caller then checks the parser agreed).
std::optional<std::vector<PageOpenElement>> openElementsAt(std::string_view text) {
  std::vector<PageOpenElement> open;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    if (text.compare(at, 4, "<!--") == 0) {
      const std::size_t close = text.find("-->", at + 4);
      if (close == std::string_view::npos) return std::nullopt;
      at = close + 3;
      continue;
    }
    if (at + 1 >= text.size()) return std::nullopt;
    const char next = text[at + 1];
    if (next == '!' || next == '?' || next == '/') {
      const std::size_t end = prefixTagEnd(text, at);
      if (end == std::string_view::npos) return std::nullopt;
      if (next == '/') {
        const std::string name = lowerName(text, at + 2);
        for (std::size_t i = open.size(); i > 0; --i) {
          if (open[i - 1].name == name) {
            if (!popTo(open, i - 1)) return std::nullopt;
            break;
          }
        }
      }
      at = end;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(next))) {
      ++at;
      continue;
    }
    const std::string name = lowerName(text, at + 1);
    std::size_t end = prefixTagEnd(text, at);
    if (end == std::string_view::npos) return std::nullopt;
    // Elements whose text is not markup end with their end tag.
    if (isOneOf(name, {"script", "style", "textarea", "title", "xmp"})) {
      std::size_t close = end;
      while ((close = text.find("</", close)) != std::string_view::npos &&
             !prefixTagNamed(text, close + 1, name)) {
        close += 2;
      }
      if (close == std::string_view::npos) return std::nullopt;
      at = prefixTagEnd(text, close);
      if (at == std::string_view::npos) return std::nullopt;
      continue;
    }
    const bool foreign = std::any_of(open.begin(), open.end(), [](const PageOpenElement& e) {
      return e.name == "svg" || e.name == "math";
    });
    if (isOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                       "param", "source", "track", "wbr", "keygen"}) ||
        ((foreign || name == "svg" || name == "math") && text[end - 2] == '/')) {
      at = end;
      continue;
    }
    // The end tags the parser implies.
    const bool followed =
        (name != "li" || closeInnermost(open, {"li"}, {"ul", "ol", "menu"})) &&
        ((name != "dt" && name != "dd") || closeInnermost(open, {"dt", "dd"}, {"dl"})) &&
        (name != "option" || closeInnermost(open, {"option"}, {"select", "datalist"})) &&
        ((name != "td" && name != "th") || closeInnermost(open, {"td", "th"}, {"tr", "table"})) &&
        (name != "tr" || closeInnermost(open, {"tr"}, {"table", "tbody", "thead", "tfoot"})) &&
        (!isOneOf(name, {"tbody", "thead", "tfoot"}) ||
         closeInnermost(open, {"tbody", "thead", "tfoot"}, {"table"}));
    if (!followed) return std::nullopt;
    if (!open.empty() && open.back().name == "p" &&
        isOneOf(name,
                {"address",  "article",    "aside",  "blockquote", "details", "div",   "dl",
                 "fieldset", "figcaption", "figure", "footer",     "form",    "h1",    "h2",
                 "h3",       "h4",         "h5",     "h6",         "header",  "main",  "menu",
                 "nav",      "ol",         "p",      "pre",        "section", "table", "ul"})) {
      open.pop_back();
    }
    if (name == "tr" && !open.empty() && open.back().name == "table") {
      open.push_back({"tbody", "<tbody>"});
    }
    open.push_back({name, std::string(text.substr(at, end - at))});
    at = end;
  }
  // The parser's own html and body elements.
  if (open.empty() || open.front().name != "html") open.insert(open.begin(), {"html", "<html>"});
  if (open.size() < 2 || open[1].name != "body") {
    if (open.size() >= 2 && open[1].name == "head") return std::nullopt;
    open.insert(open.begin() + 1, {"body", "<body>"});
  }
  return open;
}

// The <style> elements of `text` taken out of it, in order; nothing when
// the text links a style sheet (an engine reads those only with the page).
std::optional<std::string> takeStyleElements(std::string& text) {
  std::string styles;
  std::string kept;
  std::size_t from = 0;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    if (prefixTagNamed(text, at, "link")) return std::nullopt;
    if (!prefixTagNamed(text, at, "style")) {
      ++at;
      continue;
    }
    std::size_t close = at;
    while ((close = text.find("</", close)) != std::string::npos &&
           !prefixTagNamed(text, close + 1, "style")) {
      close += 2;
    }
    const std::size_t end =
        close == std::string::npos ? std::string::npos : prefixTagEnd(text, close);
    if (end == std::string::npos) return std::nullopt;
    kept.append(text, from, at - from);
    styles.append(text, at, end - at);
    from = at = end;
  }
  if (styles.empty()) return styles;
  kept.append(text, from, std::string::npos);
  text = std::move(kept);
  return styles;
}

bool isPseudoElement(const litehtml::element& element) {
  const char* tag = element.get_tagName();
  return tag && tag[0] == ':' && tag[1] == ':';
}

bool isNamed(const litehtml::element& element, const std::string& name) {
  const char* tag = element.get_tagName();
  return tag && name == tag;
}

// A table, or a group of its rows, or a row: their cells are found once.
bool holdsTableRows(const litehtml::element& element) {
  switch (element.get_display()) {
    case litehtml::display_table:
    case litehtml::display_inline_table:
    case litehtml::display_table_row_group:
    case litehtml::display_table_header_group:
    case litehtml::display_table_footer_group:
    case litehtml::display_table_row:
      return true;
    default:
      return false;
  }
}

// Just past the end tag of the table open `depth` tables deep at `from`
// (the outermost), or npos.
std::size_t afterOpenTables(std::string_view text, std::size_t from, int depth) {
  std::size_t at = from;
  while (depth > 0 && (at = text.find('<', at)) != std::string_view::npos) {
    if (text.compare(at, 4, "<!--") == 0) {
      const std::size_t close = text.find("-->", at + 4);
      if (close == std::string_view::npos) return close;
      at = close + 3;
      continue;
    }
    if (prefixTagNamed(text, at, "table")) ++depth;
    if (text.compare(at, 2, "</") == 0 && prefixTagNamed(text, at + 1, "table")) --depth;
    const std::size_t end = prefixTagEnd(text, at);
    if (end == std::string_view::npos) return end;
    at = end;
  }
  return depth == 0 ? at : std::string_view::npos;
}

// A box the engine made around parts of a table (no tag, and children).
bool isAnonymousBox(const litehtml::element& element) {
  const char* tag = element.get_tagName();
  return (!tag || !*tag) && element.get_children_count() > 0;
}

// The last child of `parent` that is an element or a box around table parts
// (not text nor generated content).
litehtml::element::ptr lastElementChild(const litehtml::element& parent) {
  for (std::size_t i = parent.get_children_count(); i > 0; --i) {
    auto child = parent.get_child(static_cast<int>(i - 1));
    const char* tag = child->get_tagName();
    if ((tag && *tag && !isPseudoElement(*child)) || isAnonymousBox(*child)) return child;
  }
  return nullptr;
}

}  // namespace

void setWebPageParseHookForTesting(std::function<void(std::size_t length)> hook) {
  std::lock_guard lock(parseHookMutex);
  parseHook = std::move(hook);
}

// A page of a megabyte makes over 100 MB of small allocations on the
// parsing thread. The C library's allocator grows that thread's arena a page
// at a time (a system call each), and every free above the trim threshold
// hands the top of the arena back, to be faulted in again by the next
// layout: it grows the heap in larger steps and keeps its top for reuse.
// tcmalloc is set up as the program sets it up (see configureAllocator()).
// returnFreedMemory() gives the memory back once a page is gone. Set once,
// before the first parse.
static void tuneAllocatorForPages() {
#if defined(ORV_TCMALLOC)
  base::configureAllocator();
#elif defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    ::mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  });
#endif
}

// The allocator grows a thread's heap a page at a time as a parse asks for
// more: a system call each and, in a process of many threads, a flush of
// every core's address translations; a megabyte of markup makes some twenty
// thousand. Room for the parse asked for in blocks first grows the heap in a
// few hundred steps; freed, the blocks join the heap's free memory, which
// the parse's small allocations are then cut from. Nothing is written to
// them, so the process grows only by what the parse uses. A thread's heap
// is made of parts of at most 64 MB, and the allocator gives back a part
// that is wholly free: the last block stays taken until the parse is done,
// so that the room of a parse larger than one part is still there for it.
class ParseMemory {
 public:
  explicit ParseMemory(std::size_t markupBytes) {
#if defined(ORV_GLIBC_HEAP)
    // Below the allocator's smallest threshold for blocks of their own.
    constexpr std::size_t kBlock = 96 * 1024;
    // What parsing a byte of markup allocates, about (70 on encyclopedia
    // pages).
    constexpr std::size_t kBytesPerMarkupByte = 80;
    // What it keeps at least, which is mapped in at once.
    constexpr std::size_t kKeptPerMarkupByte = 48;
    constexpr std::size_t kMostBytes = 192u * 1024 * 1024;
    const std::size_t wanted = std::min(markupBytes * kBytesPerMarkupByte, kMostBytes);
    std::vector<void*> blocks;
    blocks.reserve(wanted / kBlock + 1);
    for (std::size_t reserved = 0; reserved < wanted; reserved += kBlock) {
      void* block = std::malloc(kBlock);
      if (!block) break;
      blocks.push_back(block);
    }
    if (blocks.empty()) return;
    mapIn(blocks, kBlock, std::min(wanted, markupBytes * kKeptPerMarkupByte));
    held_ = blocks.back();
    blocks.pop_back();
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) std::free(*block);
#else
    (void)markupBytes;
#endif
  }
  ~ParseMemory() {
    std::free(held_);
  }
  ParseMemory(const ParseMemory&) = delete;
  ParseMemory& operator=(const ParseMemory&) = delete;

 private:
#if defined(ORV_GLIBC_HEAP)
  // Maps in the whole pages of the blocks, `bytes` of them at most, with one
  // call for each run of adjacent blocks rather than a page fault for every
  // 4 KB page the parse then writes (on the virtual machines this runs on,
  // about a sixth of the processor time of parsing a megabyte of markup).
  // The parse keeps at least that much, so the process grows by no more
  // than it would. Nothing is written: the blocks' contents stay as they
  // are. Where the system cannot, nothing happens.
  static void mapIn(std::vector<void*> blocks, std::size_t blockBytes, std::size_t bytes) {
    std::sort(blocks.begin(), blocks.end());
    const auto mapRun = [&](std::uintptr_t start, std::uintptr_t end) {
      const std::size_t run = std::min<std::size_t>(end - start, bytes);
      base::mapInWholePages(reinterpret_cast<void*>(start), run);
      bytes -= run;
    };
    // The allocator's header between two adjacent blocks.
    constexpr std::uintptr_t kGap = 64;
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(blocks.front());
    std::uintptr_t end = start + blockBytes;
    for (void* block : blocks) {
      const auto at = reinterpret_cast<std::uintptr_t>(block);
      if (at > end + kGap) {
        mapRun(start, end);
        start = at;
      }
      end = std::max(end, at + blockBytes);
    }
    mapRun(start, end);
  }
#endif
  void* held_ = nullptr;
};

void returnFreedMemory() {
  base::returnFreeHeap();
}

WebPageWork webPageWork() {
  return {parses.load(), layouts.load(), onMainThread.load(), alive.load()};
}

std::string urlScheme(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return std::isalpha(static_cast<unsigned char>(scheme[0])) ? scheme : std::string();
}

std::string resolveURL(const std::string& base, const std::string& reference) {
  if (!urlScheme(reference).empty() || base.empty()) return reference;
  if (reference.empty()) return urlWithoutFragment(base);
  return litehtml::resolve(litehtml::url(base), litehtml::url(reference)).string();
}

std::string urlWithoutFragment(const std::string& url) {
  return url.substr(0, url.find('#'));
}

std::string urlFragment(const std::string& url) {
  const auto hash = url.find('#');
  return hash == std::string::npos ? std::string() : url.substr(hash + 1);
}

// The document container: fonts, text, images, backgrounds and borders of
// litehtml drawn through gfx; stylesheets taken from the resources fetched
// for the page, pictures from the view's store.
class WebPage::Container final : public litehtml::document_container {
 public:
  Container(std::string url, WebResources resources, Size screenSize)
      : url_(std::move(url)),
        base_(url_),
        resources_(std::move(resources)),
        screenSize_(screenSize) {}
  ~Container() {
    pictures_.clear();
    boxes_.clear();
    tableRows_.clear();
    rightFloats_.clear();
    fitted_.clear();
    clipped_.clear();
    document_.reset();
  }

  // Outlives the document, which reads its style sheet again on a change of
  // media.
  std::shared_ptr<litehtml::context> context_;
  // Outlives the document's elements, which keep their style answers here.
  WebStyleLookups styleLookups_;
  litehtml::document::ptr document_;
  // A page parsed in two steps, until its rest is parsed: the elements open
  // at the end of the first part, the rest of the text, the whole text (for
  // a rest that does not follow on) and the length of the page's own text.
  std::vector<PageOpenElement> open_;
  std::string rest_;
  std::string whole_;
  std::size_t wholeLength_ = 0;
  std::string url_;
  std::string base_;
  std::string title_;
  WebResources resources_;
  PageSelectorNames selectorNames_;
  std::set<std::string> wantedStylesheets_;
  std::vector<std::string> pictureURLs_;
  std::set<std::string> pictureURLSet_;
  std::set<std::string> missingAtLayout_;
  Size screenSize_;
  double clientWidth_ = 320;
  double clientHeight_ = 480;
  std::optional<std::string> clicked_;

  // What the page paints, recorded by one walk of the whole page after a
  // layout and replayed for the part in view: the engine walks every element
  // of the page at each draw, which costs tens of milliseconds a repaint on a
  // long page. Pictures and fonts are looked up again at each replay, so a
  // picture that arrives later is drawn in its box. A layout drops it: the
  // drawing may still be drawn by whoever holds it meanwhile.
  std::shared_ptr<PageDrawing> drawing_;
  // Set while the drawing is being recorded: the drawing callbacks add to it.
  PageDrawing* recording_ = nullptr;

  static Rect clipRect(const litehtml::position& pos, bool validX, bool validY) {
    Rect r = rectOf(pos);
    if (!validX) r = {-1e6, r.y, 2e6, r.height};
    if (!validY) r = {r.x, -1e6, r.width, 2e6};
    return r;
  }

  void recordDrawing() {
    drawing_ = std::make_shared<PageDrawing>();
    // A page recorded again (after a relayout) needs about as much as the
    // last time: room made at once, rather than by growing and copying
    // vectors of a few megabytes each.
    // (A little more: pictures that arrived add a few parts.)
    const auto room = [](std::size_t last) { return last + last / 8; };
    // A page recorded for the first time since its parse (or since its rest
    // was parsed) draws about the words its text holds, each an entry: room
    // for them made at once, a little more than they are, so that it is kept
    // as it is.
    const std::size_t words = parsedWords_ + parsedWords_ / 32;
    drawing_->entries.reserve(std::max(room(lastRecorded_.entries), words + parsedWords_ / 16));
    drawing_->texts.reserve(std::max(room(lastRecorded_.texts), words));
    drawing_->characters.reserve(
        std::max(room(lastRecorded_.characters), parsedWordBytes_ + parsedWordBytes_ / 32));
    drawing_->backgrounds.reserve(room(lastRecorded_.backgrounds));
    drawing_->borders.reserve(room(lastRecorded_.borders));
    recording_ = drawing_.get();
    document_->draw(0, 0, 0, &kEverywhere);
    recording_ = nullptr;
    // Kept for the page's life, and beside the next one while the page is
    // laid out again: held at its size rather than with the room it grew by.
    const auto fit = [](auto& parts) {
      if (parts.capacity() > parts.size() + parts.size() / 16) parts.shrink_to_fit();
    };
    fit(drawing_->entries);
    fit(drawing_->texts);
    fit(drawing_->characters);
    fit(drawing_->backgrounds);
    fit(drawing_->borders);
    fit(drawing_->markers);
    fit(drawing_->clips);
    drawing_->fonts = fonts_;
    drawing_->base = base_;
    drawing_->pictures = resources_.pictures;
    lastRecorded_ = {drawing_->entries.size(), drawing_->texts.size(), drawing_->characters.size(),
                     drawing_->backgrounds.size(), drawing_->borders.size()};
  }
  struct RecordedCounts {
    std::size_t entries = 0;
    std::size_t texts = 0;
    std::size_t characters = 0;
    std::size_t backgrounds = 0;
    std::size_t borders = 0;
  };
  RecordedCounts lastRecorded_;
  // The words of the page's text as the engine split it, and their bytes:
  // what a first recording draws, about.
  std::size_t parsedWords_ = 0;
  std::size_t parsedWordBytes_ = 0;
  // The text of the word being handed to the engine.
  std::string splitWord_;
  void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                  const std::function<void(const litehtml::tchar_t*)>& on_space) override {
    if (!text) return;
    const auto word = [&](const char* part) {
      ++parsedWords_;
      parsedWordBytes_ += splitWord_.size();
      on_word(part);
    };
    if (splitPageText(text, splitWord_, word, on_space)) return;
    litehtml::document_container::split_text(
        text,
        [&](const char* part) {
          ++parsedWords_;
          parsedWordBytes_ += std::strlen(part);
          on_word(part);
        },
        on_space);
  }

  // Fonts by handle less one, only ever added to: a handle names one font
  // for the page's life, so a width kept by handle never goes stale.
  std::vector<PageFont> fonts_;
  // The widths of the page's words by font handle, before the process's
  // cache.
  WebWordWidths wordWidths_;

  const PageFont* fontFor(litehtml::uint_ptr handle) const {
    return handle >= 1 && handle <= fonts_.size() ? &fonts_[handle - 1] : nullptr;
  }
  std::string pictureURL(const char* src, const char* baseurl) const {
    return pagePictureURL(base_, src, baseurl);
  }
  // Whether the view's store has the picture, and its size in points (zero
  // when it has none yet), without decoding it.
  bool hasImage(const char* src, const char* baseurl) const {
    return src && *src && resources_.pictures &&
           resources_.pictures->hasPicture(pictureURL(src, baseurl));
  }
  Size imageSize(const char* src, const char* baseurl) const {
    if (!src || !*src || !resources_.pictures) return {};
    return resources_.pictures->pictureSize(pictureURL(src, baseurl));
  }

  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                 litehtml::font_style italic, unsigned int decoration,
                                 litehtml::font_metrics* fm) override {
    std::string family;
    for (const char* p = faceName ? faceName : ""; *p; ++p) {
      if (*p != '"' && *p != '\'') family += *p;
    }
    family = trim(family);
    const bool bold = weight >= 600;
    const bool oblique = italic == litehtml::fontStyleItalic;
    const auto face = bold && oblique ? gfx::UIFont::Face::BoldItalic
                      : bold          ? gfx::UIFont::Face::Bold
                      : oblique       ? gfx::UIFont::Face::Italic
                                      : gfx::UIFont::Face::Regular;
    PageFont entry{
        gfx::UIFont(face, size, family.empty() ? "sans-serif" : family), {}, decoration, fitting_};
    entry.metrics = metricsOf(entry.font, entry.scaled);
    if (fm) {
      fm->ascent = static_cast<int>(std::lround(entry.metrics.ascent));
      fm->descent = static_cast<int>(std::lround(entry.metrics.descent));
      fm->height = fm->ascent + fm->descent;
      fm->x_height = static_cast<int>(std::lround(entry.metrics.xHeight));
      fm->draw_spaces = oblique || decoration != 0;
    }
    fonts_.push_back(std::move(entry));
    return fonts_.size();
  }
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr handle) override {
    const PageFont* entry = fontFor(handle);
    if (!entry || !text) return 0;
    const bool scaled = entry->scaled || fitting_;
    if (handle > UINT32_MAX >> 1) {
      return static_cast<int>(std::lround(gfx::TextWidthCache::shared().width(text, entry->font)));
    }
    return wordWidths_.width(
        text, static_cast<std::uint32_t>(handle), scaled, [&](std::string_view word) {
          const double width = gfx::TextWidthCache::shared().width(word, entry->font);
          // The page's own sizes are drawn, from the main thread: what the
          // drawing needs of the font system is loaded here, once per
          // character. A size of the fitting is made only once drawn.
          if (!scaled) gfx::prepareToDraw(word, entry->font);
          return static_cast<int>(std::lround(width));
        });
  }
  // The engine draws only while the drawing is recorded; replay() paints it.
  void draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr handle,
                 litehtml::web_color color, const litehtml::position& pos) override {
    if (!recording_ || !text || !*text) return;
    const PageFont* font = fontFor(handle);
    if (!font) return;
    const std::string_view word(text);
    // A blank between words leaves no ink unless a line is drawn under or
    // through it: most of a page's parts are such blanks.
    constexpr unsigned kInked =
        litehtml::font_decoration_underline | litehtml::font_decoration_linethrough;
    if ((font->decoration & kInked) == 0 &&
        word.find_first_not_of(" \t\n\r\f") == std::string_view::npos) {
      return;
    }
    auto& characters = recording_->characters;
    if (characters.size() + word.size() > UINT32_MAX) return;
    recording_->texts.push_back({static_cast<std::uint32_t>(characters.size()),
                                 static_cast<std::uint32_t>(word.size()),
                                 static_cast<std::uint32_t>(handle), color});
    characters.append(word);
    recording_->add(PageDrawing::Kind::Text, recording_->texts.size() - 1, pos);
  }
  int pt_to_px(int pt) const override { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) override {
    if (!recording_) return;
    recording_->markers.push_back({marker, marker.baseurl ? marker.baseurl : ""});
    // The engine's pointer is of its walk alone: the replay reads the copy.
    recording_->markers.back().marker.baseurl = nullptr;
    if (!marker.image.empty() && !hasImage(marker.image.c_str(), marker.baseurl)) {
      recording_->sizedByMissingPictures.emplace_back(marker.image,
                                                      recording_->markers.back().baseurl);
    }
    recording_->add(PageDrawing::Kind::Marker, recording_->markers.size() - 1, marker.pos);
  }
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
    if (!src || !*src) return;
    std::string url = pictureURL(src, baseurl);
    // Marks the picture as used by this page, so that the store keeps it.
    if (resources_.pictures) resources_.pictures->hasAnswer(url);
    if (pictureURLSet_.insert(url).second) pictureURLs_.push_back(std::move(url));
  }
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                      litehtml::size& sz) override {
    if (src && *src) {
      const auto declared = declaredSizes_.find(pictureURL(src, baseurl));
      if (declared != declaredSizes_.end()) {
        sz = declared->second;
        return;
      }
    }
    const bool has = hasImage(src, baseurl);
    if (!recording_ && src && *src) {
      // Laying out, not drawing: remember which boxes lack their picture.
      if (!has) {
        missingAtLayout_.insert(pictureURL(src, baseurl));
      } else {
        missingAtLayout_.erase(pictureURL(src, baseurl));
      }
    }
    const Size size = has ? imageSize(src, baseurl) : Size();
    sz.width = static_cast<int>(std::lround(size.width));
    sz.height = static_cast<int>(std::lround(size.height));
  }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override {
    if (!recording_) return;
    recording_->backgrounds.push_back(bg);
    if (!bg.image.empty() && (bg.image_size.width <= 0 || bg.image_size.height <= 0) &&
        !hasImage(bg.image.c_str(), bg.baseurl.c_str())) {
      recording_->sizedByMissingPictures.emplace_back(bg.image, bg.baseurl);
    }
    recording_->add(PageDrawing::Kind::Background, recording_->backgrounds.size() - 1,
                    bg.is_root ? kEverywhere : bg.clip_box);
  }
  void draw_borders(litehtml::uint_ptr, const litehtml::borders& borders,
                    const litehtml::position& pos, bool root) override {
    if (!recording_) return;
    recording_->borders.push_back({borders, pos, root});
    recording_->add(PageDrawing::Kind::Borders, recording_->borders.size() - 1, pos);
  }
  void set_caption(const litehtml::tchar_t* caption) override {
    title_ = caption ? trim(caption) : std::string();
  }
  void set_base_url(const litehtml::tchar_t* base) override {
    if (base && *base) base_ = resolveURL(url_, base);
  }
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) override {
    if (url && *url) clicked_ = resolveURL(base_, url);
  }
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
    switch (tt) {
      case litehtml::text_transform_uppercase:
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        break;
      case litehtml::text_transform_lowercase:
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        break;
      case litehtml::text_transform_capitalize:
        if (!text.empty()) {
          text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        }
        break;
      default:
        break;
    }
  }
  void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                  litehtml::tstring& baseurl) override {
    const std::string base = baseurl.empty() ? base_ : resolveURL(base_, baseurl);
    const std::string resolved = resolveURL(base, importedURL(url));
    const auto it = resources_.stylesheets.find(resolved);
    if (it == resources_.stylesheets.end()) {
      wantedStylesheets_.insert(resolved);
      return;
    }
    text = withoutStyleComments(pruneStyleSheet(it->second, selectorNames_));
    baseurl = resolved;
  }
  // Clips come only while the drawing is recorded: each drawn part keeps
  // the clips around it.
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool validX,
                bool validY) override {
    if (!recording_) return;
    recording_->clips.push_back({clipRect(pos, validX, validY), recording_->currentClip});
    recording_->currentClip = static_cast<std::int32_t>(recording_->clips.size() - 1);
  }
  void del_clip() override {
    if (!recording_ || recording_->currentClip < 0) return;
    recording_->currentClip =
        recording_->clips[static_cast<std::size_t>(recording_->currentClip)].parent;
  }
  // What keeps a page within the view's width beside the style sheet: the
  // page's pictures and its boxes of a fixed width, found once, adjusted
  // before every render (a change of media features restyles the page and
  // undoes the adjustments).
  void fitToWidth() {
    const auto& root = document_ ? document_->root() : nullptr;
    if (!root) return;
    if (!fittingFound_) {
      pictures_.clear();
      findPictures(root);
      findBoxes(root);
      fittingFound_ = true;
    }
    for (const auto& picture : pictures_) keepPictureShape(*picture);
    for (const auto& box : boxes_) fitBox(*box);
    // One walk of the page limits its floats and counts the nesting of its
    // boxes (after the floats are limited, as each element is counted after
    // its own float).
    std::vector<double> perNesting;
    FloatCount floats;
    rightFloats_.clear();
    limitFloatsAndCountNesting(*root, 0, 1, floats, perNesting);
    noteSunkFloats(floats.sunk);
    limitLayoutWork(root, perNesting);
  }
  // Floats past limits_.maxFloats, in page order, laid out as blocks; the
  // sum of the depths of the elements, by how many boxes laid out more than
  // once they lie in (see limitLayoutWork()).
  struct FloatCount {
    std::size_t floats = 0;
    std::size_t sunk = 0;
  };
  void limitFloatsAndCountNesting(litehtml::element& element, std::size_t nesting,
                                  std::size_t depth, FloatCount& count,
                                  std::vector<double>& perNesting) {
    if (element.get_float() != litehtml::float_none && ++count.floats > limits_.maxFloats) {
      element.add_style("float: none !important", "");
      styleLookups_.changed();
      element.parse_styles(true);
      ++count.sunk;
    } else if (element.get_float() == litehtml::float_right) {
      rightFloats_.push_back(&element);
    }
    if (perNesting.size() <= nesting) perNesting.resize(nesting + 1);
    perNesting[nesting] += double(depth);
    const auto& children = childrenOf(element);
    if (children.empty()) return;
    const std::size_t inner = nesting + (laidOutMoreThanOnce(element) ? 1 : 0);
    for (const auto& child : children) {
      limitFloatsAndCountNesting(*child, inner, depth + 1, count, perNesting);
    }
  }
  void noteSunkFloats(std::size_t sunk) {
    if (sunk > 0 && !floatsLogged_) {
      floatsLogged_ = true;
      base::logWarning("ui.web") << "page " << url_ << " is beyond the floats of a page: " << sunk
                                 << " floats past the first " << limits_.maxFloats
                                 << " are laid out as blocks";
    }
  }
  bool floatsLogged_ = false;
  // The floats on the right, found before each render: one wider than its
  // line reaches past the view's left edge, which the page's width leaves
  // out.
  std::vector<litehtml::element*> rightFloats_;
  bool floatPastLeftEdge() const {
    return std::any_of(rightFloats_.begin(), rightFloats_.end(), [](litehtml::element* element) {
      const auto at = element->get_placement();
      return element->get_display() != litehtml::display_none && at.width > 0 && at.left() < 0;
    });
  }
  // A table, an inline block, a float or a positioned box is laid out more
  // than once to find its width: each such box nested in another multiplies
  // the work of what it holds, which grows as a power of their depth; and
  // laying out one element costs in proportion to its depth in the page. The
  // work is estimated so, per element; beyond the budget, such boxes from
  // some depth on are laid out as plain blocks (a table's rows and cells with
  // it), the deepest first.
  static constexpr double kWorkFactor = 3;
  static constexpr std::size_t kMaxNesting = 12;
  static bool laidOutMoreThanOnce(const litehtml::element& element) {
    const auto display = element.get_display();
    return display == litehtml::display_table || display == litehtml::display_inline_table ||
           display == litehtml::display_inline_block ||
           element.get_float() != litehtml::float_none ||
           element.get_element_position() == litehtml::element_position_absolute ||
           element.get_element_position() == litehtml::element_position_fixed;
  }
  // Restyles the boxes to lay out as blocks into `flattened`.
  static void flatten(const litehtml::element::ptr& element, std::size_t nesting, std::size_t limit,
                      bool inFlattenedTable, litehtml::elements_vector& flattened) {
    const auto display = element->get_display();
    const bool multiple = laidOutMoreThanOnce(*element);
    const bool tablePart =
        display == litehtml::display_table_row || display == litehtml::display_table_cell ||
        display == litehtml::display_table_row_group ||
        display == litehtml::display_table_header_group ||
        display == litehtml::display_table_footer_group ||
        display == litehtml::display_table_caption || display == litehtml::display_table_column ||
        display == litehtml::display_table_column_group;
    bool flattenedTable = inFlattenedTable;
    if ((multiple && nesting >= limit) || (tablePart && inFlattenedTable)) {
      element->add_style(
          "display: block !important; float: none !important; position: static !important", "");
      flattened.push_back(element);
      flattenedTable = display == litehtml::display_table ||
                       display == litehtml::display_inline_table || inFlattenedTable;
    }
    const std::size_t inner = nesting + (multiple ? 1 : 0);
    for (const auto& child : childrenOf(*element)) {
      flatten(child, inner, limit, flattenedTable, flattened);
    }
  }
  void limitLayoutWork(const litehtml::element::ptr& root, const std::vector<double>& perNesting) {
    double plain = 0;
    for (const double depths : perNesting) plain += depths;
    const double budget = limits_.layoutWork + 16.0 * plain;
    std::size_t limit = std::min(kMaxNesting, perNesting.size());
    const auto work = [&](std::size_t at) {
      double total = 0;
      for (std::size_t nesting = 0; nesting < perNesting.size(); ++nesting) {
        total += double(perNesting[nesting]) * std::pow(kWorkFactor, double(std::min(nesting, at)));
      }
      return total;
    };
    while (limit > 1 && work(limit) > budget) --limit;
    if (limit >= perNesting.size()) return;
    litehtml::elements_vector flattened;
    flatten(root, 0, limit, false, flattened);
    {
      const WebStyleLookups::Paused paused(styleLookups_);
      for (const auto& element : flattened) element->parse_styles(true);
    }
    if (!flattened.empty() && !layoutWorkLogged_) {
      layoutWorkLogged_ = true;
      base::logWarning("ui.web") << "page " << url_
                                 << " is beyond the layout work of a page: " << flattened.size()
                                 << " boxes nested deeper than " << limit
                                 << " are laid out as blocks";
    }
  }
  bool layoutWorkLogged_ = false;
  // The page's img elements, in page order.
  void findPictures(const litehtml::element::ptr& element) {
    const char* tag = element->get_tagName();
    if (tag && std::strcmp(tag, "img") == 0) pictures_.push_back(element);
    for (const auto& child : childrenOf(*element)) findPictures(child);
  }
  WebPageLimits limits_;
  // The elements whose width the page may fix: everything but pictures
  // (the style sheet caps those), table cells and columns (their table is
  // what fits), and text.
  void findBoxes(const litehtml::element::ptr& element) {
    for (const auto& child : childrenOf(*element)) {
      const char* tag = child->get_tagName();
      if (!tag || !*tag) continue;
      const std::string_view name(tag);
      if (name != "img" && name != "td" && name != "th" && name != "col" && name != "colgroup") {
        boxes_.push_back(child);
      }
      if (isTableRow(*child)) tableRows_.push_back(child);
      findBoxes(child);
    }
  }
  // A picture whose width and height attributes the page's style leaves
  // alone keeps their shape when the style sheet caps it at the width of its
  // box: its height follows its width, and the declared size stands as the
  // picture's own, before and after the picture arrives.
  void keepPictureShape(litehtml::element& picture) {
    const char* src = picture.get_attr("src");
    const char* width = picture.get_attr("width");
    const char* height = picture.get_attr("height");
    if (!src || !*src || !width || !height) return;
    const int w = attributeLength(width), h = attributeLength(height);
    const char* styleWidth = picture.get_style_property("width", false);
    const char* styleHeight = picture.get_style_property("height", false);
    if (w <= 0 || h <= 0 || !styleWidth || !styleHeight || std::string(styleWidth) != width ||
        std::string(styleHeight) != height) {
      return;
    }
    litehtml::size declared;
    declared.width = w;
    declared.height = h;
    declaredSizes_.emplace(pictureURL(src, nullptr), declared);
    picture.add_style("height: auto", "");
    styleLookups_.changed();
    picture.parse_styles(true);
  }
  // litehtml gives a box or a table the width its page sets even where that
  // is wider than the view (it ignores max-width on tables): such a box
  // takes the width of its container instead, as a phone's browser fits it.
  // Its own width comes back when the view is wide enough for it.
  void fitBox(litehtml::element& box) {
    litehtml::css_length width = box.get_css_width();
    const auto replaced = boxWidths_.find(&box);
    if (replaced != boxWidths_.end()) {
      // Still the width put here, or the page's own again after a restyle.
      if (!width.is_predefined() && width.units() == litehtml::css_units_percentage &&
          width.val() == 100) {
        width = replaced->second;
      }
      boxWidths_.erase(replaced);
    }
    if (width.is_predefined() || width.units() == litehtml::css_units_percentage) return;
    const int pixels =
        document_->cvt_units(width, box.get_font_size(), static_cast<int>(clientWidth_));
    if (pixels > clientWidth_) {
      boxWidths_[&box] = width;
      litehtml::css_length full;
      full.set_value(100, litehtml::css_units_percentage);
      box.set_css_width(full);
    } else {
      box.set_css_width(width);
    }
  }
  // What cannot shrink to the view's width (a table of many columns or of
  // cells held on one line, a long word or web address) is drawn smaller
  // rather than widening the page: after a render wider than the view, the
  // outermost boxes that reach past its right edge get their text size
  // scaled by the part of the view they have, and the page is rendered
  // again (a few rounds: sizes in pixels inside them do not scale). A box
  // that does not fit even at kMinFitScale is cut at the edge of the
  // nearest box around it that fits. The sizes found are kept for renders
  // at the same width.
  static constexpr int kFitRounds = 3;
  static constexpr double kMinFitScale = 0.25;
  struct Fitted {
    int originalPx = 0;
    int px = 0;
  };
  std::map<litehtml::element::ptr, Fitted> fitted_;
  // Set while text is scaled: the fonts the engine asks for then are sizes
  // of the fitting (see PageFont::scaled).
  bool fitting_ = false;
  struct FittingNow {
    explicit FittingNow(Container& container) : container(container) { container.fitting_ = true; }
    ~FittingNow() { container.fitting_ = false; }
    FittingNow(const FittingNow&) = delete;
    FittingNow& operator=(const FittingNow&) = delete;
    Container& container;
  };
  // Boxes whose overflow is hidden here, and whether it is now.
  std::map<litehtml::element::ptr, bool> clipped_;
  double fittedWidth_ = 0;
  bool fitLogged_ = false;

  static bool isText(const litehtml::element& element) {
    const char* tag = element.get_tagName();
    return !tag || !*tag;
  }
  // The engine styles an element's children only when the page is parsed:
  // a changed size reaches the text inside through each one restyled.
  void restyleTree(litehtml::element& element) {
    const WebStyleLookups::RestylingTree restyling(styleLookups_);
    restyleEach(element);
  }
  static void restyleEach(litehtml::element& element) {
    element.parse_styles(true);
    for (const auto& child : childrenOf(element)) restyleEach(*child);
  }
  // A style our code adds may replace a value kept as an answer (see
  // WebStyleLookups), of an element the engine made itself too: the answers
  // go before anything is asked again.
  void setFontSize(litehtml::element& element, int px) {
    element.add_style("font-size: " + std::to_string(px) + "px !important", "");
    styleLookups_.changed();
    restyleTree(element);
  }
  void setClipped(litehtml::element& element, bool on) {
    element.add_style(on ? "overflow: hidden !important" : "overflow: visible !important", "");
    styleLookups_.changed();
    element.parse_styles(true);
  }
  // The sizes found for this width put back (a change of media restyles
  // the page), or the page's own at another width.
  void applyFits(double width) {
    const FittingNow fitting(*this);
    const bool sameWidth = fittedWidth_ == width;
    fittedWidth_ = width;
    for (auto& [element, fit] : fitted_) {
      if (!sameWidth) fit.px = fit.originalPx;
      if (element->get_font_size() != fit.px) setFontSize(*element, fit.px);
    }
    for (auto& [element, on] : clipped_) {
      const bool clippedNow = element->get_overflow() == litehtml::overflow_hidden;
      if (!sameWidth) on = false;
      if (clippedNow != on) setClipped(*element, on);
    }
  }
  // The outermost boxes (or words) of the page that reach past `width` (or
  // past the left edge, as a float on the right does). An element's place on
  // the page is its box moved by those of all its ancestors: added up on the
  // way down rather than asked of each element, which walks up to the root.
  static void findWide(const litehtml::element::ptr& root, double width,
                       litehtml::elements_vector& wide) {
    const auto at = root->get_placement();
    findWide(root, at.x - root->get_position().x, at.y - root->get_position().y, width, wide);
  }
  static void findWide(const litehtml::element::ptr& element, int parentX, int parentY,
                       double width, litehtml::elements_vector& wide) {
    const litehtml::position& own = element->get_position();
    const int x = parentX + own.x;
    const int y = parentY + own.y;
    for (const auto& child : childrenOf(*element)) {
      const auto display = child->get_display();
      if (display == litehtml::display_none) continue;
      const bool inlineBox = display == litehtml::display_inline && !isText(*child);
      litehtml::position at = child->get_position();
      at.x += x;
      at.y += y;
      if (!inlineBox && at.width > 0 && (at.right() > width || at.left() < 0)) {
        wide.push_back(child);
      } else if (!childrenOf(*child).empty()) {
        findWide(child, x, y, width, wide);
      }
    }
  }
  // The nearest block around `element` that keeps within `width`, and its
  // box (the view's when there is none).
  static std::pair<litehtml::element::ptr, litehtml::position> fittingBlock(
      const litehtml::element& element, double width) {
    for (auto up = element.parent(); up; up = up->parent()) {
      const auto display = up->get_display();
      if (display == litehtml::display_inline || display == litehtml::display_inline_text) continue;
      const auto at = up->get_placement();
      if (at.right() <= width && at.left() >= 0 && at.width > 0) return {up, at};
    }
    return {nullptr, litehtml::position(0, 0, static_cast<int>(width), 0)};
  }
  // The left and right edges of what `element` draws: its box, or for an
  // inline element or a word, the boxes of its words.
  static std::pair<int, int> extent(const litehtml::element::ptr& element) {
    const auto display = element->get_display();
    if (display != litehtml::display_inline || isText(*element)) {
      const auto at = element->get_placement();
      return {at.left(), at.right()};
    }
    std::pair<int, int> span{INT32_MAX, INT32_MIN};
    for (const auto& child : childrenOf(*element)) {
      const auto inner = extent(child);
      if (inner.first >= inner.second) continue;
      span = {std::min(span.first, inner.first), std::max(span.second, inner.second)};
    }
    return span;
  }
  // Scales the text of `target` so that what it draws fits from its left
  // edge to that of the block around it; false when it is as small as it
  // may be.
  bool shrink(const litehtml::element::ptr& target, double width) {
    const auto [left, right] = extent(target);
    const auto block = fittingBlock(*target, width).second;
    const int room = block.right() - std::max(left, block.left());
    if (right <= left || room <= 0) return false;
    const double scale = double(room) / double(right - left);
    const int size = target->get_font_size();
    Fitted& fit = fitted_.try_emplace(target, Fitted{size, size}).first->second;
    const int smallest = static_cast<int>(std::ceil(fit.originalPx * kMinFitScale));
    const int px = std::max(smallest, static_cast<int>(std::floor(fit.px * scale)));
    if (px >= fit.px) return false;
    fit.px = px;
    setFontSize(*target, px);
    return true;
  }
  static std::string describe(const litehtml::element& element) {
    std::string name = element.get_tagName() ? element.get_tagName() : "";
    if (const char* cls = element.get_attr("class")) name += std::string(".") + cls;
    return name;
  }
  // A part of the page laid out again on its own while its text is scaled:
  // the nearest block (or table) around a wide box, with the box it had and
  // the width its container gave it, so that a round of scaling measures
  // that part rather than the whole page. A box floated right keeps the
  // right edge of its margins where the page put it (`right`), as the page
  // places it there whatever its width.
  struct FitPart {
    litehtml::element::ptr element;
    litehtml::position box;
    int maxWidth = 0;
    std::optional<int> right;
  };
  // Lays `part` out again where it stands; its box after that.
  static litehtml::position renderPart(const FitPart& part) {
    litehtml::element& el = *part.element;
    forRowsIn(el, resetRow);
    el.render(part.box.x - el.content_margins_left(), part.box.y - el.content_margins_top(),
              part.maxWidth);
    forRowsIn(el, raiseRow);
    litehtml::position& box = el.get_position();
    if (part.right) box.x = *part.right - el.content_margins_right() - box.width;
    return box;
  }
  // Whether the page's layout of everything around `element` keeps to what
  // it was when `element` changes size: its ancestors are plain blocks,
  // whose width never depends on what they hold.
  static bool standsInPlainBlocks(const litehtml::element& element) {
    for (auto up = element.parent(); up; up = up->parent()) {
      const auto display = up->get_display();
      if (display != litehtml::display_block && display != litehtml::display_list_item) {
        return false;
      }
      if (up->get_float() != litehtml::float_none ||
          up->get_element_position() > litehtml::element_position_relative) {
        return false;
      }
    }
    return true;
  }
  // The part that measures `target`: itself or the nearest block around it
  // that stands in plain blocks, once laid out on its own as the whole
  // page laid it out (the same box, the same edges of what `target`
  // draws). Null when there is none; `tried` is set when a part was laid
  // out on its own.
  static std::optional<FitPart> fitPartFor(const litehtml::element::ptr& target, bool& tried) {
    for (auto el = target; el; el = el->parent()) {
      const auto display = el->get_display();
      if (display != litehtml::display_block && display != litehtml::display_table &&
          display != litehtml::display_list_item) {
        continue;
      }
      // A float is measured on its own: its width does not depend on what
      // flows beside it.
      if (el->get_element_position() != litehtml::element_position_static ||
          !standsInPlainBlocks(*el) || !el->parent()) {
        return std::nullopt;
      }
      FitPart part{el, el->get_position(), 0, std::nullopt};
      if (el->get_float() == litehtml::float_right) {
        part.right = part.box.right() + el->content_margins_right();
      }
      const auto before = extent(target);
      const auto& container = el->parent()->get_position();
      // The width its container gives it: the container's, or less beside
      // a float; a block of no width of its own fills it.
      std::vector<int> widths{container.width};
      if (el->get_css_width().is_predefined() && display != litehtml::display_table) {
        widths.push_back(part.box.width + el->content_margins_left() + el->content_margins_right());
      }
      for (const int maxWidth : widths) {
        part.maxWidth = maxWidth;
        tried = true;
        const litehtml::position box = renderPart(part);
        if (box.x == part.box.x && box.y == part.box.y && box.width == part.box.width &&
            box.height == part.box.height && extent(target) == before) {
          return part;
        }
      }
      // Left as the whole page laid it out is not known: the caller lays
      // the page out again.
      return std::nullopt;
    }
    return std::nullopt;
  }
  // The outermost boxes of `part` that reach past `width`: the part itself,
  // or what it holds.
  static void findWideIn(const litehtml::element::ptr& part, double width,
                         litehtml::elements_vector& wide) {
    const auto at = part->get_placement();
    if (at.width > 0 && (at.right() > width || at.left() < 0)) {
      wide.push_back(part);
    } else {
      findWide(part, width, wide);
    }
  }
  // After a render: the page brought within `width`. The boxes that widen
  // it are measured in that render, scaled, and measured again in rounds
  // that lay out only the parts holding them; the page is then laid out
  // once more. Where a part cannot be laid out on its own as the page lays
  // it out, each round lays out the whole page.
  void fitOverflow(double width) {
    const FittingNow fitting(*this);
    const auto& root = document_->root();
    // What widened the page, by tag and class, and how many of each.
    std::map<std::string, int> widening;
    litehtml::elements_vector wide;
    findWide(root, width, wide);
    // The parts that hold the wide boxes, outermost only.
    std::vector<FitPart> parts;
    std::set<const litehtml::element*> held;
    bool partsKnown = true;
    bool tried = false;
    for (const auto& element : wide) {
      const auto target = isText(*element) ? element->parent() : element;
      if (!target) continue;
      auto part = fitPartFor(target, tried);
      if (!part) {
        partsKnown = false;
        break;
      }
      if (held.insert(part->element.get()).second) parts.push_back(std::move(*part));
    }
    if (partsKnown) {
      std::erase_if(parts, [&](const FitPart& part) {
        for (auto up = part.element->parent(); up; up = up->parent()) {
          if (held.count(up.get())) return true;
        }
        return false;
      });
    } else if (tried) {
      // A part tried on its own may have been left laid out otherwise.
      renderPage(width);
      wide.clear();
      if (document_->width() > width) findWide(root, width, wide);
    }
    const auto wideInParts = [&] {
      litehtml::elements_vector found;
      for (const auto& part : parts) findWideIn(part.element, width, found);
      return found;
    };
    // The parts holding a box scaled in this round: only they lay out
    // otherwise than in the last one.
    std::set<const litehtml::element*> changedParts;
    const auto noteChanged = [&](const litehtml::element::ptr& target) {
      for (auto up = target; up; up = up->parent()) {
        if (held.count(up.get())) changedParts.insert(up.get());
      }
    };
    const auto shrinkAll = [&](const litehtml::elements_vector& elements, bool first) {
      // A word is drawn smaller with the element it stands in, once.
      std::set<litehtml::element::ptr> targets;
      bool changed = false;
      for (const auto& element : elements) {
        const auto target = isText(*element) ? element->parent() : element;
        if (!target || !targets.insert(target).second) continue;
        if (first) ++widening[describe(*target)];
        if (shrink(target, width)) {
          changed = true;
          if (partsKnown) noteChanged(target);
        }
      }
      return changed;
    };
    bool renderNeeded = false;
    for (int round = 0; round < kFitRounds && !wide.empty(); ++round) {
      changedParts.clear();
      if (!shrinkAll(wide, round == 0)) break;
      if (partsKnown) {
        for (const auto& part : parts) {
          if (changedParts.count(part.element.get())) renderPart(part);
        }
        wide = wideInParts();
        renderNeeded = true;
      } else {
        renderPage(width);
        wide.clear();
        if (document_->width() > width) findWide(root, width, wide);
      }
    }
    std::size_t cut = 0;
    std::map<std::string, int> cutNames;
    const auto cutWide = [&](const litehtml::elements_vector& elements) {
      for (const auto& element : elements) {
        const auto block = fittingBlock(*element, width).first;
        if (!block || block->get_overflow() != litehtml::overflow_visible) continue;
        clipped_[block] = true;
        setClipped(*block, true);
        ++cutNames[describe(isText(*element) && element->parent() ? *element->parent() : *element)];
        ++cut;
      }
    };
    if (partsKnown) {
      cutWide(wide);
      if (renderNeeded || cut > 0) renderPage(width);
      // What the parts did not foresee is cut as the page lays it out.
      if (document_->width() > width) {
        const std::size_t foreseen = cut;
        litehtml::elements_vector left;
        findWide(root, width, left);
        cutWide(left);
        if (cut > foreseen) renderPage(width);
      }
    } else if (document_->width() > width) {
      litehtml::elements_vector left;
      findWide(root, width, left);
      cutWide(left);
      if (cut > 0) renderPage(width);
    }
    if (!widening.empty() && !fitLogged_) {
      fitLogged_ = true;
      auto line = base::logInfo("ui.web");
      line << "page " << url_ << " is drawn smaller where it is wider than " << width << " pt ("
           << fitted_.size() << " boxes scaled, " << cut << " cut):";
      for (const auto& [name, count] : widening) line << " " << name << " x" << count << ";";
      if (cut > 0) line << " cut:";
      for (const auto& [name, count] : cutNames) line << " " << name << " x" << count << ";";
    }
  }
  // A length attribute in pixels ("120", "120px"); 0 for anything else.
  static int attributeLength(const std::string& value) {
    std::size_t digits = 0;
    while (digits < value.size() && std::isdigit(static_cast<unsigned char>(value[digits]))) {
      ++digits;
    }
    if (digits == 0 || digits > 6 || (digits < value.size() && value.substr(digits) != "px")) {
      return 0;
    }
    return std::stoi(value.substr(0, digits));
  }
  bool fittingFound_ = false;
  // The pictures whose arrival changes the size of their box.
  std::optional<std::set<std::string>> sizingPictures_;
  litehtml::elements_vector pictures_;
  litehtml::elements_vector boxes_;
  // The rows and row groups of the page's tables (see renderPage()).
  litehtml::elements_vector tableRows_;

  static bool isTableRow(const litehtml::element& element) {
    const auto display = element.get_display();
    return display == litehtml::display_table_row || display == litehtml::display_table_row_group ||
           display == litehtml::display_table_header_group ||
           display == litehtml::display_table_footer_group;
  }
  // The engine moves a table's rows down by the height of its caption each
  // time it lays the table out, from where the last layout left them,
  // though the cells it places in them already stand below the caption: a
  // captioned table's cells were drawn a caption's height too low, over
  // what follows the table, and each layout after the first drew them lower
  // still. Rows hold no box of their own (their cells do): they are put
  // back before each layout and at their table's top after it.
  template <class Visit>
  static void forRowsIn(litehtml::element& element, const Visit& visit) {
    for (const auto& child : childrenOf(element)) {
      if (isTableRow(*child)) visit(*child);
      forRowsIn(*child, visit);
    }
  }
  static void resetRow(litehtml::element& row) { row.get_position() = litehtml::position(); }
  static void raiseRow(litehtml::element& row) { row.get_position().y = 0; }
  void renderPage(double width) {
    for (const auto& row : tableRows_) resetRow(*row);
    document_->render(static_cast<int>(width));
    for (const auto& row : tableRows_) raiseRow(*row);
  }
  // Picture URL → the size its attributes declare.
  std::map<std::string, litehtml::size> declaredSizes_;
  // Box → its own width, while it is replaced by the width of its container.
  std::map<const litehtml::element*, litehtml::css_length> boxWidths_;

  // Parses rest_ into the document after its first part: the rest, behind
  // start tags that open again the elements open at the part's end, is
  // parsed beside the page's root; what it holds under them is moved into
  // the page's own open elements. Its elements were styled under the same
  // chain of elements as they now stand in. False (the document as it was)
  // where the parser did not build what open_ says.
  bool appendRest() {
    const auto root = document_ ? document_->root() : nullptr;
    if (!root || open_.empty() || !isNamed(*root, open_.front().name)) return false;
    // The page's open elements, with the boxes the engine put around table
    // parts between them.
    std::vector<litehtml::element::ptr> own{root};
    for (std::size_t i = 1; i < open_.size();) {
      auto child = lastElementChild(*own.back());
      if (!child) return false;
      const bool anonymous = isAnonymousBox(*child);
      if (!anonymous && !isNamed(*child, open_[i].name)) return false;
      own.push_back(std::move(child));
      if (!anonymous) ++i;
    }
    std::string text;
    for (const auto& element : open_) text += element.startTag;
    text += rest_;
    const std::size_t children = root->get_children_count();
    document_->append_children_from_utf8(*root, text.c_str());
    styleLookups_.changed();
    if (root->get_children_count() != children + 1) {
      while (root->get_children_count() > children) {
        root->removeChild(root->get_child(static_cast<int>(root->get_children_count() - 1)));
      }
      return false;
    }
    const auto added = root->get_child(static_cast<int>(children));
    // The opened again elements: each the first element of the one above
    // (the html element's body after its head), the same boxes between them.
    std::vector<litehtml::element::ptr> made{added};
    bool found = isNamed(*added, open_.front().name);
    for (std::size_t i = 1; found && i < open_.size();) {
      found = false;
      const auto& parent = *made.back();
      for (std::size_t k = 0; k < parent.get_children_count(); ++k) {
        auto child = parent.get_child(static_cast<int>(k));
        if (isPseudoElement(*child)) continue;
        const bool anonymous = isAnonymousBox(*child);
        if (!anonymous && !isNamed(*child, "head") && !isNamed(*child, open_[i].name)) break;
        if (anonymous || isNamed(*child, open_[i].name)) {
          if (!anonymous) ++i;
          found = made.size() < own.size() && isAnonymousBox(*own[made.size()]) == anonymous;
          made.push_back(std::move(child));
          break;
        }
      }
    }
    if (!found || made.size() != own.size()) {
      root->removeChild(added);
      return false;
    }
    // What goes where: the made elements' children after the next made one
    // (all of the innermost's), generated content left out. A table builds
    // the grid of its rows once: none may gain rows here.
    std::vector<litehtml::elements_vector> moving(made.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
      const auto& from = *made[i];
      std::size_t start = 0;
      if (i + 1 < made.size()) {
        while (from.get_child(static_cast<int>(start)) != made[i + 1]) ++start;
        ++start;
      }
      for (std::size_t k = start; k < from.get_children_count(); ++k) {
        auto child = from.get_child(static_cast<int>(k));
        if (!isPseudoElement(*child)) moving[i].push_back(std::move(child));
      }
      if (!moving[i].empty() && holdsTableRows(*own[i])) {
        root->removeChild(added);
        return false;
      }
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
      if (moving[i].empty()) continue;
      // What the page's element generates after its content stays last.
      litehtml::element::ptr after;
      const std::size_t count = own[i]->get_children_count();
      if (count > 0) {
        auto last = own[i]->get_child(static_cast<int>(count - 1));
        if (isNamed(*last, "::after")) after = std::move(last);
      }
      if (after) own[i]->removeChild(after);
      for (const auto& child : moving[i]) {
        own[i]->appendChild(child);
        child->parent(own[i]);
      }
      if (after) own[i]->appendChild(after);
    }
    root->removeChild(added);
    // The moved elements answered under the elements they were parsed in,
    // which go now.
    styleLookups_.changed();
    return true;
  }
  // Drops the document and what was found in it, before it is parsed anew.
  void forgetDocument() {
    parsedWords_ = 0;
    parsedWordBytes_ = 0;
    pictures_.clear();
    boxes_.clear();
    tableRows_.clear();
    rightFloats_.clear();
    fitted_.clear();
    clipped_.clear();
    boxWidths_.clear();
    drawing_.reset();
    document_.reset();
  }

  void get_client_rect(litehtml::position& client) const override {
    client =
        litehtml::position(0, 0, static_cast<int>(clientWidth_), static_cast<int>(clientHeight_));
  }
  std::shared_ptr<litehtml::element> create_element(
      const litehtml::tchar_t* name, const litehtml::string_map&,
      const std::shared_ptr<litehtml::document>& doc) override {
    return makeWebElement(name, doc, styleLookups_);
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = static_cast<int>(clientWidth_);
    media.height = static_cast<int>(clientHeight_);
    media.device_width = static_cast<int>(screenSize_.width);
    media.device_height = static_cast<int>(screenSize_.height);
    media.color = 8;
    media.color_index = 0;
    media.monochrome = 0;
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture.clear();
  }
};

WebPage::WebPage(const std::string& html, const std::string& url, WebResources resources,
                 Size screenSize)
    : WebPage(html, url, std::move(resources), screenSize, 0, 0) {}

WebPage::WebPage(const std::string& html, const std::string& url, WebResources resources,
                 Size screenSize, std::size_t partBodyBytes, std::size_t restBytes)
    : container_(std::make_unique<Container>(url, std::move(resources), screenSize)) {
  tuneAllocatorForPages();
  alive.fetch_add(1, std::memory_order_relaxed);
  // A page beyond what a page may cost shows what fits.
  container_->limits_ = webPageLimits();
  const BoundedMarkup bounded = boundPageMarkup(html, container_->limits_);
  if (bounded.changed()) {
    base::logWarning("ui.web") << "page " << url << " is beyond the limits of a page: "
                               << (bounded.cut ? "its end is left out, " : "")
                               << bounded.droppedTags << " tags too deep are left out, "
                               << bounded.closedComments << " style comments closed";
  }
  const std::string& markup = bounded.changed() ? bounded.text : html;
  // The engine tries every rule on every element: rules that name a tag,
  // class or id the page lacks are dropped first, the view's own included.
  // The names are the whole page's, so that a first part keeps the rules of
  // its rest.
  const WebStyleLookups::Keeping keeping(container_->styleLookups_);
  container_->selectorNames_ = PageSelectorNames::scan(markup);
  auto pruned = pruneInlineStyleSheets(markup, container_->selectorNames_);
  container_->context_ = contextFor(container_->selectorNames_);
  std::string text = pruned ? std::move(*pruned) : markup;
  if (partBodyBytes > 0) {
    std::size_t cut = pagePrefixLength(text, partBodyBytes);
    auto open = cut > 0 ? openElementsAt(std::string_view(text).substr(0, cut)) : std::nullopt;
    // A table's rows are all parsed with it: a part ends after the tables
    // it is in.
    const auto tables = [&] {
      return open ? std::count_if(open->begin(), open->end(),
                                  [](const PageOpenElement& e) { return e.name == "table"; })
                  : 0;
    };
    if (const auto depth = tables(); depth > 0) {
      cut = afterOpenTables(text, cut, static_cast<int>(depth));
      open =
          cut < text.size() ? openElementsAt(std::string_view(text).substr(0, cut)) : std::nullopt;
      if (tables() > 0) open.reset();
    }
    if (open && text.size() - cut >= restBytes) {
      std::string rest = text.substr(cut);
      // The rest's style sheets join the part's (the engine reads a page's
      // sheets once, when it is parsed), at its end, so in the same order.
      auto styles = open ? takeStyleElements(rest) : std::nullopt;
      if (styles) {
        std::string part = text.substr(0, cut) + *styles;
        container_->open_ = std::move(*open);
        container_->rest_ = std::move(rest);
        container_->whole_ = std::move(text);
        container_->wholeLength_ = html.size();
        runParseHook(part.size());
        noteWork(parses);
        const ParseMemory memory(part.size());
        container_->document_ = litehtml::document::createFromString(part.c_str(), container_.get(),
                                                                     container_->context_.get());
        return;
      }
    }
  }
  runParseHook(html.size());
  noteWork(parses);
  const ParseMemory memory(text.size());
  container_->document_ = litehtml::document::createFromString(text.c_str(), container_.get(),
                                                               container_->context_.get());
}

bool WebPage::hasRest() const {
  return !container_->open_.empty();
}

std::vector<std::string> WebPage::restPicturesWithoutSize() const {
  const Container& c = *container_;
  if (c.open_.empty()) return {};
  return picturesWithoutSize(c.rest_, c.base_);
}

void WebPage::parseRest() {
  Container& c = *container_;
  if (c.open_.empty()) return;
  runParseHook(c.wholeLength_);
  const ParseMemory memory(c.rest_.size());
  const WebStyleLookups::Keeping keeping(c.styleLookups_);
  if (!c.appendRest()) {
    base::logWarning("ui.web") << "page " << c.url_
                               << " does not go on as its first part ends: parsed whole";
    c.forgetDocument();
    noteWork(parses);
    c.document_ = litehtml::document::createFromString(c.whole_.c_str(), &c, c.context_.get());
  }
  c.open_.clear();
  c.open_.shrink_to_fit();
  std::string().swap(c.rest_);
  std::string().swap(c.whole_);
  // Found again on the whole page.
  c.fittingFound_ = false;
  c.pictures_.clear();
  c.boxes_.clear();
  c.tableRows_.clear();
  c.sizingPictures_.reset();
  c.drawing_.reset();
}

WebPage::~WebPage() {
  container_.reset();
  alive.fetch_sub(1, std::memory_order_relaxed);
}

const std::set<std::string>& WebPage::wantedStylesheets() const {
  return container_->wantedStylesheets_;
}
const std::vector<std::string>& WebPage::pictureURLs() const {
  return container_->pictureURLs_;
}
const std::set<std::string>& WebPage::picturesMissingAtLayout() const {
  return container_->missingAtLayout_;
}
WebResources WebPage::takeResources() {
  return std::move(container_->resources_);
}

double WebPage::layout(double width, double height) {
  noteWork(layouts);
  container_->clientWidth_ = std::max(1.0, width);
  container_->clientHeight_ = std::max(1.0, height);
  container_->drawing_.reset();
  auto& doc = container_->document_;
  if (!doc) return width;
  const WebStyleLookups::Keeping keeping(container_->styleLookups_);
  doc->media_changed();
  container_->fitToWidth();
  container_->applyFits(width);
  // A render at the view's width; what cannot shrink to it (a wide table, a
  // long word) is then drawn smaller or cut, so the page keeps to the view.
  container_->renderPage(width);
  if (doc->width() > width || container_->floatPastLeftEdge()) container_->fitOverflow(width);
  return std::max<double>(width, doc->width());
}

Size WebPage::size() const {
  const auto& doc = container_->document_;
  return doc ? Size(doc->width(), doc->height()) : Size();
}

void WebPage::draw(gfx::GraphicsContext& context, const Rect& clip) {
  if (!container_->document_) return;
  prepareDrawing();
  replay(*container_->drawing_, context, clip);
}

std::shared_ptr<const PageDrawing> WebPage::recordedDrawing() const {
  return container_->drawing_;
}

void WebPage::drawRecorded(const PageDrawing& drawing, gfx::GraphicsContext& context,
                           const Rect& clip) {
  replay(drawing, context, clip);
}

void WebPage::prepareDrawing() {
  auto& drawing = container_->drawing_;
  if (drawing) {
    for (const auto& [src, base] : drawing->sizedByMissingPictures) {
      if (container_->hasImage(src.c_str(), base.c_str())) {
        drawing.reset();
        break;
      }
    }
  }
  if (container_->document_ && !drawing) container_->recordDrawing();
}

const std::string& WebPage::title() const {
  return container_->title_;
}
const std::string& WebPage::baseURL() const {
  return container_->base_;
}
std::string WebPage::resolve(const std::string& reference) const {
  return resolveURL(container_->base_, reference);
}

namespace {

void walk(const litehtml::element::ptr& element,
          const std::function<void(const litehtml::element::ptr&)>& visit) {
  if (!element) return;
  visit(element);
  for (const auto& child : childrenOf(*element)) walk(child, visit);
}

}  // namespace

void WebPage::collectLinks(std::vector<Link>* links,
                           std::vector<std::pair<Rect, std::string>>* areas) const {
  const auto& doc = container_->document_;
  if (!doc) return;
  walk(doc->root(), [&](const litehtml::element::ptr& el) {
    const char* tag = el->get_tagName();
    const char* href = el->get_attr("href");
    if (!tag || std::string(tag) != "a" || !href) return;
    const std::string url = resolve(href);
    // An inline element has no box of its own: its words and pictures have.
    Rect frame;
    walk(el, [&](const litehtml::element::ptr& part) {
      if (part->get_children_count() > 0) return;
      const Rect box = rectOf(part->get_placement());
      frame = frame.united(box);
      if (areas && !box.isEmpty()) areas->emplace_back(box, url);
    });
    if (!links) return;
    std::string text;
    el->get_text(text);
    if (frame.isEmpty()) frame = rectOf(el->get_placement());
    links->push_back({trim(text), url, frame});
  });
}

void WebPage::forEachWordWidthForTesting(
    const std::function<void(const gfx::UIFont& font, bool scaled, std::string_view word,
                             int width)>& visit) const {
  container_->wordWidths_.forEach(
      [&](std::uint32_t handle, bool scaled, std::string_view word, int width) {
        if (const PageFont* font = container_->fontFor(handle))
          visit(font->font, scaled, word, width);
      });
}

std::vector<WebPage::Link> WebPage::links() const {
  std::vector<Link> links;
  collectLinks(&links, nullptr);
  return links;
}

const std::set<std::string>& WebPage::picturesSizingTheirBox() const {
  // Found once, after the first layout: a picture whose size its attributes
  // declare keeps its box (see fitToWidth), whatever its style says.
  if (container_->sizingPictures_) return *container_->sizingPictures_;
  auto& sizing = container_->sizingPictures_.emplace();
  const auto& doc = container_->document_;
  if (!doc) return sizing;
  const auto note = [&](const litehtml::element::ptr& el) {
    const char* tag = el->get_tagName();
    const char* src = el->get_attr("src");
    if (!tag || std::string(tag) != "img" || !src || !*src) return;
    const std::string url = container_->pictureURL(src, nullptr);
    if (container_->declaredSizes_.count(url)) return;
    if (el->get_css_width().is_predefined() || el->get_css_height().is_predefined()) {
      sizing.insert(url);
    }
  };
  // A laid-out page knows its img elements.
  if (container_->fittingFound_) {
    for (const auto& picture : container_->pictures_) note(picture);
  } else {
    walk(doc->root(), note);
  }
  return sizing;
}

std::string WebPage::text() const {
  std::string text;
  if (const auto& doc = container_->document_; doc && doc->root()) doc->root()->get_text(text);
  return text;
}

std::optional<Point> WebPage::anchorPosition(const std::string& fragment) const {
  const auto& doc = container_->document_;
  if (!doc || fragment.empty()) return std::nullopt;
  std::optional<Point> found;
  walk(doc->root(), [&](const litehtml::element::ptr& el) {
    if (found) return;
    const char* id = el->get_attr("id");
    const char* name = el->get_attr("name");
    if ((id && fragment == id) || (name && fragment == name)) {
      const auto p = el->get_placement();
      found = Point(p.x, p.y);
    }
  });
  return found;
}

std::optional<std::string> WebPage::click(const Point& point) {
  auto& doc = container_->document_;
  if (!doc) return std::nullopt;
  container_->clicked_.reset();
  litehtml::position::vector redraw;
  const int x = static_cast<int>(std::floor(point.x)), y = static_cast<int>(std::floor(point.y));
  doc->on_mouse_over(x, y, x, y, redraw);

  doc->on_lbutton_down(x, y, x, y, redraw);
  doc->on_lbutton_up(x, y, x, y, redraw);
  doc->on_mouse_leave(redraw);
  return std::exchange(container_->clicked_, std::nullopt);
}

std::vector<std::pair<Rect, std::string>> WebPage::linkAreas() const {
  std::vector<std::pair<Rect, std::string>> areas;
  collectLinks(nullptr, &areas);
  return areas;
}

std::optional<std::string> PageSnapshot::linkAt(const Point& point) const {
  for (const auto& [frame, url] : linkAreas) {
    if (frame.contains(point)) return url;
  }
  return std::nullopt;
}

PageSnapshot snapshotPage(WebPage& page, double needed) {
  page.prepareDrawing();
  PageSnapshot snapshot;
  snapshot.drawing = page.recordedDrawing();
  snapshot.size = page.size();
  snapshot.needed = needed;
  snapshot.baseURL = page.baseURL();
  page.collectLinks(&snapshot.links, &snapshot.linkAreas);
  snapshot.text = page.text();
  return snapshot;
}

}  // namespace ui
