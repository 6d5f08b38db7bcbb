#include "platform/ui/WebPageLimits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

namespace {

char limitsLower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool limitsIsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool limitsIsAlpha(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

template <std::size_t N>
bool limitsOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that never hold anything.
bool limitsIsVoid(std::string_view name) {
  static constexpr std::array<std::string_view, 19> kVoid = {
      "area",  "base",   "br",    "col", "embed",  "hr",       "img",     "input", "link", "meta",
      "param", "source", "track", "wbr", "keygen", "basefont", "bgsound", "frame", "image"};
  return limitsOneOf(name, kVoid);
}

// Elements whose text is not markup, up to their end tag.
bool limitsIsRawText(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kRaw = {
      "script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript"};
  return limitsOneOf(name, kRaw);
}

// Start tags that end an open paragraph.
bool limitsClosesParagraph(std::string_view name) {
  static constexpr std::array<std::string_view, 40> kBlocks = {
      "address", "article", "aside",    "blockquote", "center", "details", "dialog",  "dir",
      "div",     "dl",      "fieldset", "figcaption", "figure", "footer",  "form",    "h1",
      "h2",      "h3",      "h4",       "h5",         "h6",     "header",  "hgroup",  "hr",
      "main",    "menu",    "nav",      "ol",         "p",      "pre",     "section", "summary",
      "table",   "ul",      "li",       "dd",         "dt",     "listing", "xmp",     "search"};
  return limitsOneOf(name, kBlocks);
}

// Elements that the parser opens again, after their block ended, until their
// own end tag comes.
bool limitsIsFormatting(std::string_view name) {
  static constexpr std::array<std::string_view, 14> kFormatting = {
      "a",    "b", "big",   "code",   "em",     "font", "i",
      "nobr", "s", "small", "strike", "strong", "tt",   "u"};
  return limitsOneOf(name, kFormatting);
}

// Elements whose end forgets the formatting opened inside them.
bool limitsIsMarker(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kMarkers = {
      "td", "th", "caption", "applet", "object", "marquee", "template"};
  return limitsOneOf(name, kMarkers);
}

bool limitsIsHeading(std::string_view name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

// The tree the parser builds, as far as its depth goes: the open elements
// with the usual implied ends (paragraphs, list items, table parts,
// headings) and the formatting elements it will open again. It may count a
// few more levels than the parser builds, never many fewer.
class DepthTracker {
 public:
  explicit DepthTracker(std::size_t maxDepth) : maxDepth_(maxDepth) {}

  // Whether the start tag is kept.
  bool start(const std::string& name, bool selfClosing) {
    if (name == "html" || name == "head" || name == "body") return true;
    // Text-only elements hold no elements: they never deepen the tree.
    if (limitsIsVoid(name) || limitsIsRawText(name)) return true;
    if (selfClosing && foreign_ > 0) return true;
    if (limitsClosesParagraph(name)) closeUpTo("p", kParagraphScope);
    if (name == "li") closeUpTo("li", kListScope);
    if (name == "dd" || name == "dt") {
      if (!closeUpTo("dd", kListScope)) closeUpTo("dt", kListScope);
    }
    if (name == "option" && top() == "option") pop();
    if (limitsIsHeading(name) && limitsIsHeading(top())) pop();
    if (name == "a" || name == "nobr" || name == "button") closeUpTo(name, kTableScope);
    if (name == "tr") {
      closeUpTo("tr", kTableScope);
      if (top() == "table" && hasRoom(2)) push("tbody");
    }
    if (name == "td" || name == "th") {
      if (!closeUpTo("td", kTableScope)) closeUpTo("th", kTableScope);
      if (top() == "table" && hasRoom(3)) push("tbody");
      if (top() != "tr" && hasRoom(2)) push("tr");
    }
    if (name == "tbody" || name == "thead" || name == "tfoot") {
      for (const std::string part : {"tr", "tbody", "thead", "tfoot"}) {
        closeUpTo(part, kTableScope);
      }
    }
    if (!hasRoom(1)) {
      ++dropped_[name];
      return false;
    }
    push(name);
    return true;
  }

  // Whether the end tag is kept: not when it closes a start tag left out
  // (those lie deeper than every element open).
  bool end(const std::string& name) {
    if (const auto dropped = dropped_.find(name);
        dropped != dropped_.end() && dropped->second > 0) {
      --dropped->second;
      return false;
    }
    if (isOpen(name)) {
      while (open_.back().name != name) pop();
      popOwn();
      return true;
    }
    // A formatting element no longer open: the parser stops opening it again.
    if (limitsIsFormatting(name) && reopened_ > 0) --reopened_;
    return true;
  }

  bool inForeignContent() const { return foreign_ > 0; }

 private:
  struct Open {
    std::string name;
    std::size_t reopenedBefore;
  };
  // Where the search for an element to close stops.
  enum Scope { kParagraphScope, kListScope, kTableScope };

  // Whether `count` more elements stay within the depth (html, head and body
  // stand above everything).
  bool hasRoom(std::size_t count) const {
    return open_.size() + reopened_ + 3 + count <= maxDepth_;
  }

  std::string_view top() const { return open_.empty() ? std::string_view() : open_.back().name; }

  static bool bounds(std::string_view name, Scope scope) {
    static constexpr std::array<std::string_view, 10> kScope = {
        "table", "td", "th", "caption", "applet", "marquee", "object", "template", "svg", "math"};
    if (limitsOneOf(name, kScope)) return true;
    if (scope == kParagraphScope) return name == "button";
    if (scope == kListScope) return name == "ul" || name == "ol" || name == "dl";
    return false;
  }

  bool isOpen(const std::string& name) const {
    const auto it = openCount_.find(name);
    return it != openCount_.end() && it->second > 0;
  }

  bool closeUpTo(const std::string& name, Scope scope) {
    if (!isOpen(name)) return false;
    for (std::size_t i = open_.size(); i-- > 0;) {
      if (open_[i].name == name) {
        while (open_.size() > i + 1) pop();
        popOwn();
        return true;
      }
      if (bounds(open_[i].name, scope)) return false;
    }
    return false;
  }

  void push(const std::string& name) {
    open_.push_back({name, reopened_});
    ++openCount_[name];
    if (name == "svg" || name == "math") ++foreign_;
  }
  // Pops the top element ended by its own end tag.
  void popOwn() {
    const Open open = std::move(open_.back());
    open_.pop_back();
    --openCount_[open.name];
    if (open.name == "svg" || open.name == "math") --foreign_;
    if (limitsIsMarker(open.name)) reopened_ = open.reopenedBefore;
  }
  // Pops the top element ended by another's tag: a formatting element is
  // opened again by the parser.
  void pop() {
    const bool reopens = limitsIsFormatting(open_.back().name);
    popOwn();
    if (reopens) ++reopened_;
  }

  std::size_t maxDepth_;
  std::vector<Open> open_;
  // Open elements by name; start tags left out and not yet ended, by name.
  std::unordered_map<std::string, std::size_t> openCount_;
  std::unordered_map<std::string, std::size_t> dropped_;
  std::size_t reopened_ = 0;
  std::size_t foreign_ = 0;
};

// Just past the '>' of the tag whose name ends at `at`, and whether it ends
// with "/>"; npos when the text ends first.
std::size_t limitsTagEnd(std::string_view html, std::size_t at, bool& selfClosing) {
  const std::size_t n = html.size();
  selfClosing = false;
  while (at < n) {
    const char c = html[at];
    if (limitsIsSpace(c)) {
      ++at;
      continue;
    }
    if (c == '>') return at + 1;
    if (c == '/') {
      selfClosing = at + 1 < n && html[at + 1] == '>';
      ++at;
      continue;
    }
    // An attribute: its name, then perhaps '=' and a value.
    ++at;
    while (at < n && !limitsIsSpace(html[at]) && html[at] != '/' && html[at] != '>' &&
           html[at] != '=') {
      ++at;
    }
    while (at < n && limitsIsSpace(html[at])) ++at;
    if (at >= n || html[at] != '=') continue;
    ++at;
    while (at < n && limitsIsSpace(html[at])) ++at;
    if (at < n && (html[at] == '"' || html[at] == '\'')) {
      const std::size_t close = html.find(html[at], at + 1);
      if (close == std::string_view::npos) return std::string_view::npos;
      at = close + 1;
    } else {
      while (at < n && !limitsIsSpace(html[at]) && html[at] != '>') ++at;
    }
  }
  return std::string_view::npos;
}

// Where the end tag `</name` starts at or after `from` (any case), or npos.
std::size_t limitsFindEndTag(std::string_view html, std::string_view name, std::size_t from) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos;
       at = html.find("</", at + 2)) {
    if (html.size() - at - 2 < name.size()) return std::string_view::npos;
    bool same = true;
    for (std::size_t i = 0; same && i < name.size(); ++i)
      same = limitsLower(html[at + 2 + i]) == name[i];
    if (same) return at;
  }
  return std::string_view::npos;
}

// Where the page text is cut: before the last tag that starts within
// `maxBytes` (or at a character's start when there is none).
std::size_t limitsCut(std::string_view html, std::size_t maxBytes) {
  const std::size_t lastTag = html.rfind('<', maxBytes);
  if (lastTag != std::string_view::npos && lastTag > 0) return lastTag;
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(html[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

namespace {

std::mutex limitsMutex;
WebPageLimits currentLimits;

}  // namespace

void setWebPageLimitsForTesting(const WebPageLimits& limits) {
  std::lock_guard lock(limitsMutex);
  currentLimits = limits;
}

WebPageLimits webPageLimits() {
  std::lock_guard lock(limitsMutex);
  return currentLimits;
}

bool endsInComment(std::string_view sheet) {
  for (std::size_t at = sheet.find("/*"); at != std::string_view::npos; at = sheet.find("/*", at)) {
    const std::size_t close = sheet.find("*/", at + 2);
    if (close == std::string_view::npos) return true;
    at = close + 2;
  }
  return false;
}

BoundedMarkup boundPageMarkup(std::string_view html, const WebPageLimits& limits) {
  BoundedMarkup bounded;
  // The engine reads the text up to its first NUL byte: so is it bounded.
  if (const std::size_t nul = html.find('\0'); nul != std::string_view::npos) {
    html = html.substr(0, nul);
    bounded.cut = true;
  }
  if (html.size() > limits.maxBytes) {
    html = html.substr(0, limitsCut(html, limits.maxBytes));
    bounded.cut = true;
  }
  DepthTracker tracker(limits.maxDepth);
  // Copied up to `copied` once a tag is left out.
  std::size_t copied = 0;
  const auto leaveOut = [&](std::size_t from, std::size_t to) {
    bounded.text.append(html.substr(copied, from - copied));
    copied = to;
    ++bounded.droppedTags;
  };
  const auto closeComment = [&](std::size_t at) {
    bounded.text.append(html.substr(copied, at - copied));
    bounded.text.append("*/");
    copied = at;
    ++bounded.closedComments;
  };
  std::string name;
  const std::size_t n = html.size();
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos && at + 1 < n) {
    const std::size_t tagStart = at;
    const char next = html[at + 1];
    if (html.compare(at, 4, "<!--") == 0) {
      const std::size_t close = html.find("-->", at + 4);
      if (close == std::string_view::npos) break;
      at = close + 3;
      continue;
    }
    if (next == '!' || next == '?' ||
        (next == '/' && (at + 2 >= n || !limitsIsAlpha(html[at + 2])))) {
      const std::size_t close = html.find('>', at + 1);
      if (close == std::string_view::npos) break;
      at = close + 1;
      continue;
    }
    const bool isEnd = next == '/';
    std::size_t nameEnd = at + (isEnd ? 2 : 1);
    if (!limitsIsAlpha(html[nameEnd])) {
      ++at;
      continue;
    }
    name.clear();
    while (nameEnd < n && !limitsIsSpace(html[nameEnd]) && html[nameEnd] != '/' &&
           html[nameEnd] != '>') {
      name += limitsLower(html[nameEnd++]);
    }
    bool selfClosing = false;
    const std::size_t tagEnd = limitsTagEnd(html, nameEnd, selfClosing);
    if (tagEnd == std::string_view::npos) break;
    at = tagEnd;
    if (isEnd) {
      if (!tracker.end(name)) leaveOut(tagStart, tagEnd);
      continue;
    }
    if (name == "plaintext") break;
    const bool foreign = tracker.inForeignContent();
    if (!tracker.start(name, selfClosing)) {
      leaveOut(tagStart, tagEnd);
      continue;
    }
    if (!foreign && limitsIsRawText(name)) {
      const std::size_t close = limitsFindEndTag(html, name, at);
      const std::size_t stop = close == std::string_view::npos ? n : close;
      if (name == "style" && endsInComment(html.substr(at, stop - at))) closeComment(stop);
      if (close == std::string_view::npos) break;
      at = close;
    }
  }
  if (bounded.droppedTags > 0 || bounded.closedComments > 0) {
    bounded.text.append(html.substr(copied));
  } else if (bounded.cut) {
    bounded.text.assign(html);
  }
  return bounded;
}

}  // namespace ui
