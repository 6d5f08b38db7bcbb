#pragma once

// Private to the view kit: one laid-out web page of a WebView (litehtml
// behind a document container that draws through gfx).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/Types.h"

namespace gfx {
class GraphicsContext;
struct UIFont;
}  // namespace gfx

namespace ui {

class WebPictureStore;
struct PageDrawing;

// What a page is parsed and laid out with: the stylesheets fetched before
// the parse, by resolved URL, and the view's pictures (null: none).
struct WebResources {
  std::map<std::string, std::string> stylesheets;
  std::shared_ptr<WebPictureStore> pictures;
};

// Loads, for the whole process, what the first article would load on the
// first use of its fonts: the matching and metrics of the faces the article
// style sheet sets for text and headings, and their glyphs drawn at `scale`
// device pixels per point. Any thread, at any time; the text lock is taken
// for one face at a time.
void warmPageFonts(double scale);

// A page belongs to one thread at a time: the web view parses and lays it
// out on its worker, then hands it to the main thread, which draws it and
// answers taps; the worker may lay it out again only while the main thread
// leaves it alone.
class WebPage {
 public:
  // Parses the page; `url` resolves its relative links. Stylesheets that
  // `resources` lacks are listed in wantedStylesheets() (and left out);
  // pictures are read from the store whenever the page is laid out or drawn.
  WebPage(const std::string& html, const std::string& url, WebResources resources, Size screenSize);
  // A long page parsed in two steps: only its first part (cut by
  // pagePrefixLength() at `partBodyBytes`, when at least `restBytes` follow)
  // now, to be laid out and shown on its own; parseRest() then parses the
  // rest into the same document, so that no part of the text is parsed
  // twice. hasRest() is false when the page was parsed whole at once (short,
  // or its text cannot be cut).
  WebPage(const std::string& html, const std::string& url, WebResources resources, Size screenSize,
          std::size_t partBodyBytes, std::size_t restBytes);
  bool hasRest() const;
  // The pictures of the rest (while hasRest()) that may give their box its
  // size: those of img tags without a width or a height (see
  // picturesWithoutSize()), resolved against the page's base.
  std::vector<std::string> restPicturesWithoutSize() const;
  // Parses the rest of the page after its first part, the part's elements
  // kept as they are; the page must be laid out again. Where the rest does
  // not continue the part's open elements as the parser built them, the page
  // is parsed again whole.
  void parseRest();
  ~WebPage();
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  const std::set<std::string>& wantedStylesheets() const;
  // Every picture the page shows (its img elements, backgrounds and list
  // markers), resolved, in document order, whether the store has it or not.
  const std::vector<std::string>& pictureURLs() const;
  // The pictures whose arrival changes the size of a box: an img element
  // that shows it without both a width and a height given. On a laid-out
  // page, by the thread that holds it; found once.
  const std::set<std::string>& picturesSizingTheirBox() const;
  // The pictures the last layout found missing from the store (their boxes
  // laid out without them).
  const std::set<std::string>& picturesMissingAtLayout() const;
  WebResources takeResources();

  // Lays the page out once, at the width of a viewport of `width` ×
  // `height` points; returns the page's width: `width`, or more where
  // something on the page cannot shrink to it.
  double layout(double width, double height);
  Size size() const;
  // Draws the part of the page in `clip` (page coordinates) at the
  // context's current transform. The first draw after a layout walks the
  // whole page once (see prepareDrawing()); later ones draw only what lies
  // in `clip`.
  void draw(gfx::GraphicsContext& context, const Rect& clip);
  // Makes the walk of the whole page that the first draw after a layout
  // needs, on the thread that owns the page (after layout, so that drawing
  // on the main thread stays short).
  void prepareDrawing();
  // What the last prepareDrawing() recorded (null before it). A drawing is
  // never changed: its holder may draw it with drawRecorded() on its own
  // thread while the page is laid out again on another, as the page looked
  // before.
  std::shared_ptr<const PageDrawing> recordedDrawing() const;
  static void drawRecorded(const PageDrawing& drawing, gfx::GraphicsContext& context,
                           const Rect& clip);

  const std::string& title() const;
  // The base for relative links: the page's URL, or its <base href>.
  const std::string& baseURL() const;
  std::string resolve(const std::string& reference) const;

  struct Link {
    std::string text;
    std::string url;  // resolved
    Rect frame;       // page coordinates
  };
  std::vector<Link> links() const;
  std::string text() const;
  // Where the element with that id (or anchor with that name) starts.
  std::optional<Point> anchorPosition(const std::string& fragment) const;
  // A tap at a page point: the resolved URL of the link under it, if any.
  std::optional<std::string> click(const Point& point);
  // The boxes of the links' words and pictures, with each link's resolved
  // URL: where a tap follows a link (see PageSnapshot).
  std::vector<std::pair<Rect, std::string>> linkAreas() const;
  // Both of the above from one walk of the page's links (either may be
  // null), added to what the vectors hold.
  void collectLinks(std::vector<Link>* links,
                    std::vector<std::pair<Rect, std::string>>* areas) const;

  // Each word width the page keeps, with the font it was measured in and
  // whether it was asked as a size the page was drawn smaller in (for
  // tests).
  void forEachWordWidthForTesting(
      const std::function<void(const gfx::UIFont& font, bool scaled, std::string_view word,
                               int width)>& visit) const;

 private:
  class Container;
  std::unique_ptr<Container> container_;
};

// What the main thread needs of a page while another thread changes it
// (the first part of a long page, while its rest is parsed): its drawing,
// size, links, text and base, taken once.
struct PageSnapshot {
  std::shared_ptr<const PageDrawing> drawing;
  Size size;
  double needed = 0;
  std::string baseURL;
  std::vector<WebPage::Link> links;
  std::vector<std::pair<Rect, std::string>> linkAreas;
  std::string text;
  // The link under a page point, if any.
  std::optional<std::string> linkAt(const Point& point) const;
};
// Takes the snapshot of a laid-out page (prepared for drawing by it).
PageSnapshot snapshotPage(WebPage& page, double needed);

// What a web view's page text amounts to, for reusing a page laid out
// before: a digest of the text that leaves out the attributes the view never
// reads ("srcset", and "sauceset", the name the article viewer renames it
// to). Two texts that differ only there are the same page.
struct PageFingerprint {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::size_t length = 0;
  bool operator==(const PageFingerprint&) const = default;
};
PageFingerprint pageFingerprint(std::string_view html);

// Where a page's text can be cut so that its first part shows on its own:
// just after the first tag that ends at least `bodyBytes` bytes into the body
// (or into the text, when it has no body tag), never inside a tag, a comment
// or the text of a script, style, textarea or title element. 0 when the text
// is not that long.
std::size_t pagePrefixLength(std::string_view html, std::size_t bodyBytes);

// How much parsing and layout the process's pages did, how much of it ran
// on the main thread, and how many pages are alive (for tests of the web
// view).
struct WebPageWork {
  long long parses = 0;
  long long layouts = 0;
  long long onMainThread = 0;
  long long alive = 0;
};
WebPageWork webPageWork();

// Called on the parsing thread at the start of every parse with the length
// of the page's text, so that a test can hold a parse there; empty: none.
void setWebPageParseHookForTesting(std::function<void(std::size_t length)> hook);

// Gives the memory that parses, layouts and freed pages leave unused back to
// the system. The allocator keeps freed memory in the arena of the thread
// that freed it, where pictures decoded on other threads cannot reuse it: a
// large page's parse would otherwise raise the process's size for its life.
// Takes a few milliseconds: for the view's worker, not the main thread.
void returnFreedMemory();

// Resolves `reference` against `base` (RFC 3986); `reference` when it is
// already absolute.
std::string resolveURL(const std::string& base, const std::string& reference);
// The URL without its fragment, and the fragment (without "#").
std::string urlWithoutFragment(const std::string& url);
std::string urlFragment(const std::string& url);
// The scheme in lower case ("" when there is none).
std::string urlScheme(const std::string& url);

}  // namespace ui
