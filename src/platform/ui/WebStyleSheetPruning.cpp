#include "platform/ui/WebStyleSheetPruning.h"

#include <cctype>
#include <utility>
#include <vector>

namespace ui {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view prefix) {
  if (s.size() - at < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(s[at + k])) != prefix[k]) return false;
  }
  return true;
}

// The text of these elements is not markup: a "<" in a script is no tag.
bool isRawTextElement(std::string_view name) {
  return name == "script" || name == "style" || name == "textarea" || name == "title" ||
         name == "xmp" || name == "iframe" || name == "noembed" || name == "noframes";
}

// Walks the tags of a page as an HTML tokenizer does (comments, raw text,
// quoted attribute values that may hold ">"), reporting each start tag's
// name (lower case), each attribute and the text of each <style> element as
// a range of the page.
struct MarkupScan {
  std::string_view html;
  std::vector<std::pair<std::size_t, std::size_t>> styleTexts;  // [begin, end)

  template <class OnTag, class OnAttribute>
  void run(OnTag onTag, OnAttribute onAttribute) {
    const std::size_t n = html.size();
    std::size_t i = 0;
    while (i < n) {
      i = html.find('<', i);
      if (i == std::string_view::npos) return;
      if (html.compare(i, 4, "<!--") == 0) {
        const std::size_t end = html.find("-->", i + 4);
        if (end == std::string_view::npos) return;
        i = end + 3;
        continue;
      }
      if (i + 1 < n && (html[i + 1] == '!' || html[i + 1] == '?' || html[i + 1] == '/')) {
        const std::size_t end = html.find('>', i + 1);
        if (end == std::string_view::npos) return;
        i = end + 1;
        continue;
      }
      if (i + 1 >= n || !isAsciiLetter(html[i + 1])) {
        ++i;
        continue;
      }
      std::size_t p = i + 1;
      while (p < n && !isSpace(html[p]) && html[p] != '/' && html[p] != '>') ++p;
      const std::string tag = lowered(html.substr(i + 1, p - i - 1));
      onTag(tag);
      // Attributes up to the end of the tag.
      while (p < n && html[p] != '>') {
        if (isSpace(html[p]) || html[p] == '/') {
          ++p;
          continue;
        }
        const std::size_t nameStart = p;
        ++p;  // a name may start with "=" or a quote
        while (p < n && !isSpace(html[p]) && html[p] != '/' && html[p] != '>' && html[p] != '=') {
          ++p;
        }
        const std::string_view name = html.substr(nameStart, p - nameStart);
        while (p < n && isSpace(html[p])) ++p;
        if (p >= n || html[p] != '=') continue;
        ++p;
        while (p < n && isSpace(html[p])) ++p;
        if (p >= n) break;
        std::string_view value;
        if (html[p] == '"' || html[p] == '\'') {
          const std::size_t close = html.find(html[p], p + 1);
          if (close == std::string_view::npos) return;  // the rest of the page is this value
          value = html.substr(p + 1, close - p - 1);
          p = close + 1;
        } else {
          const std::size_t start = p;
          while (p < n && !isSpace(html[p]) && html[p] != '>') ++p;
          value = html.substr(start, p - start);
        }
        onAttribute(name, value);
      }
      if (p >= n) return;
      i = p + 1;
      if (isRawTextElement(tag)) {
        // The text runs to the first end tag of the same name.
        std::size_t end = i;
        while ((end = html.find("</", end)) != std::string_view::npos &&
               !(startsWithNoCase(html, end + 2, tag) &&
                 (end + 2 + tag.size() == n || isSpace(html[end + 2 + tag.size()]) ||
                  html[end + 2 + tag.size()] == '>' || html[end + 2 + tag.size()] == '/'))) {
          end += 2;
        }
        if (end == std::string_view::npos) end = n;
        if (tag == "style") styleTexts.emplace_back(i, end);
        i = end;
      }
    }
  }
};

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Whether one selector (no commas) can match an element of the page: not
// when any of its compounds names a tag, class or id that the page lacks,
// since every compound (the subject, its ancestors and siblings) must match
// an element of the page. Names inside brackets or parentheses (:not(.x),
// [title=".x"]) do not count, nor a tag with a namespace. Anything the scan
// cannot read (escapes, quotes, unbalanced brackets) may match.
bool selectorMayMatch(std::string_view selector, const PageSelectorNames& names) {
  int depth = 0;
  for (std::size_t i = 0; i < selector.size(); ++i) {
    const char c = selector[i];
    if (c == '\\' || c == '"' || c == '\'') return true;
    if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      if (--depth < 0) return true;
    }
  }
  if (depth != 0) return true;
  bool compoundStart = true;
  for (std::size_t i = 0; i < selector.size(); ++i) {
    const char c = selector[i];
    if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      --depth;
    } else if (depth > 0) {
      continue;
    } else if (isSpace(c) || c == '>' || c == '+' || c == '~') {
      compoundStart = true;
      continue;
    } else if (c == '.' || c == '#' || (compoundStart && isAsciiLetter(c))) {
      const std::size_t begin = c == '.' || c == '#' ? i + 1 : i;
      std::size_t end = begin;
      while (end < selector.size() && isNameChar(selector[end])) ++end;
      const std::string_view name = selector.substr(begin, end - begin);
      if (!name.empty()) {
        bool present = true;
        if (c == '.') {
          present = names.mayHaveClass(name);
        } else if (c == '#') {
          present = names.mayHaveId(name);
        } else if (end >= selector.size() || selector[end] != '|') {
          present = names.mayHaveTag(name);
        }
        if (!present) return false;
      }
      i = end - 1;
    }
    compoundStart = false;
  }
  return true;
}

// Whether any selector of a rule's selector list may match.
bool ruleMayMatch(std::string_view prelude, const PageSelectorNames& names) {
  int depth = 0;
  std::size_t start = 0;
  bool any = false;
  for (std::size_t i = 0; i <= prelude.size(); ++i) {
    const char c = i < prelude.size() ? prelude[i] : ',';
    if (c == '\\' || c == '"' || c == '\'') return true;
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    if (c == ',' && depth == 0) {
      std::string_view selector = prelude.substr(start, i - start);
      while (!selector.empty() && isSpace(selector.front())) selector.remove_prefix(1);
      while (!selector.empty() && isSpace(selector.back())) selector.remove_suffix(1);
      if (selector.empty() || selectorMayMatch(selector, names)) any = true;
      start = i + 1;
    }
  }
  return any || depth != 0;
}

// The selectors of a kept rule's list that may match, joined by commas; the
// list as written when all may, or when it holds anything but plain
// selectors (names, classes, ids, pseudo-classes without arguments,
// combinators; no brackets, quotes, escapes, comments nor an empty
// selector): the engine splits a list at every comma and drops only the
// selectors it cannot read, so a selector that matches nothing on the page
// is only one more to try on every element.
std::string_view liveSelectors(std::string_view prelude, const PageSelectorNames& names,
                               std::string& joined) {
  for (char c : prelude) {
    if (!isNameChar(c) && !isSpace(c) &&
        std::string_view(".#:*>+~,").find(c) == std::string_view::npos) {
      return prelude;
    }
  }
  joined.clear();
  bool dropped = false;
  std::size_t start = 0;
  while (start <= prelude.size()) {
    std::size_t comma = prelude.find(',', start);
    if (comma == std::string_view::npos) comma = prelude.size();
    std::string_view selector = prelude.substr(start, comma - start);
    while (!selector.empty() && isSpace(selector.front())) selector.remove_prefix(1);
    while (!selector.empty() && isSpace(selector.back())) selector.remove_suffix(1);
    if (selector.empty()) return prelude;
    if (selectorMayMatch(selector, names)) {
      if (!joined.empty()) joined.push_back(',');
      joined.append(selector);
    } else {
      dropped = true;
    }
    start = comma + 1;
  }
  return dropped ? std::string_view(joined) : prelude;
}

bool isBlank(std::string_view text) {
  for (char c : text) {
    if (!isSpace(c)) return false;
  }
  return true;
}

// A reader of CSS text that steps over comments and strings.
class SheetReader {
 public:
  explicit SheetReader(std::string_view css) : css_(css) {}

  // Position after the comment or string at `i`, or `i` when there is none
  // there; npos when it does not end.
  std::size_t skipCommentOrString(std::size_t i) const {
    if (css_.compare(i, 2, "/*") == 0) {
      const std::size_t end = css_.find("*/", i + 2);
      return end == std::string_view::npos ? end : end + 2;
    }
    if (css_[i] == '"' || css_[i] == '\'') {
      const char quote = css_[i];
      for (std::size_t p = i + 1; p < css_.size(); ++p) {
        if (css_[p] == '\\') {
          ++p;
        } else if (css_[p] == quote || css_[p] == '\n') {
          return p + 1;
        }
      }
      return std::string_view::npos;
    }
    return i;
  }

  // The first of `stops` at the top level from `i` (outside comments,
  // strings and parentheses); npos when there is none.
  std::size_t findTopLevel(std::size_t i, std::string_view stops) const {
    int parens = 0;
    while (i < css_.size()) {
      const std::size_t skipped = skipCommentOrString(i);
      if (skipped == std::string_view::npos) return skipped;
      if (skipped != i) {
        i = skipped;
        continue;
      }
      const char c = css_[i];
      if (c == '\\') {
        i += 2;
        continue;
      }
      if (c == '(') ++parens;
      if (c == ')' && parens > 0) --parens;
      if (parens == 0 && stops.find(c) != std::string_view::npos) return i;
      ++i;
    }
    return std::string_view::npos;
  }

  // Position after the block whose "{" is at `open`; npos when it does not
  // end.
  std::size_t blockEnd(std::size_t open) const {
    int depth = 0;
    std::size_t i = open;
    while (i < css_.size()) {
      const std::size_t skipped = skipCommentOrString(i);
      if (skipped == std::string_view::npos) return skipped;
      if (skipped != i) {
        i = skipped;
        continue;
      }
      const char c = css_[i];
      if (c == '\\') {
        i += 2;
        continue;
      }
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) return i + 1;
      ++i;
    }
    return std::string_view::npos;
  }

 private:
  std::string_view css_;
};

// Rules in @media blocks nested deeper than this are kept unread, so that a
// sheet of thousands of nested blocks costs neither stack nor time.
constexpr int kMaxMediaDepth = 8;

void pruneInto(std::string& out, std::string_view css, const PageSelectorNames& names, int depth) {
  const SheetReader reader(css);
  std::string joined;
  std::size_t i = 0;
  while (i < css.size()) {
    // Blanks and comments between rules are kept.
    const std::size_t skipped = reader.skipCommentOrString(i);
    if (skipped == std::string_view::npos) break;
    if (skipped != i && css[i] == '/') {
      out.append(css.substr(i, skipped - i));
      i = skipped;
      continue;
    }
    if (isSpace(css[i])) {
      out.push_back(css[i++]);
      continue;
    }
    const std::size_t stop = reader.findTopLevel(i, css[i] == '@' ? "{;}" : "{}");
    if (stop == std::string_view::npos || css[stop] == '}') break;
    if (css[stop] == ';') {  // @import, @charset, @namespace
      out.append(css.substr(i, stop + 1 - i));
      i = stop + 1;
      continue;
    }
    const std::size_t end = reader.blockEnd(stop);
    if (end == std::string_view::npos) break;
    const std::string_view prelude = css.substr(i, stop - i);
    if (css[i] == '@') {
      std::size_t k = 1;
      while (k < prelude.size() && isNameChar(prelude[k])) ++k;
      if (depth < kMaxMediaDepth && lowered(prelude.substr(1, k - 1)) == "media") {
        // A block left without rules goes too: the engine evaluates each
        // block's media list at every layout and restyles the whole page
        // when one of them starts or stops applying.
        const std::size_t blockStart = out.size();
        out.append(css.substr(i, stop + 1 - i));
        const std::size_t bodyStart = out.size();
        pruneInto(out, css.substr(stop + 1, end - 1 - (stop + 1)), names, depth + 1);
        if (isBlank(std::string_view(out).substr(bodyStart))) {
          out.resize(blockStart);
        } else {
          out.push_back('}');
        }
      } else {
        out.append(css.substr(i, end - i));
      }
    } else if (ruleMayMatch(prelude, names)) {
      const std::string_view selectors = liveSelectors(prelude, names, joined);
      if (selectors.data() == prelude.data()) {
        out.append(css.substr(i, end - i));
      } else {
        out.append(selectors);
        out.append(css.substr(stop, end - stop));
      }
    }
    i = end;
  }
  // What cannot be read stays as written.
  if (i < css.size()) out.append(css.substr(i));
}

}  // namespace

PageSelectorNames PageSelectorNames::scan(std::string_view html) {
  PageSelectorNames names;
  MarkupScan scan{html, {}};
  scan.run([&](const std::string& tag) { names.tags_.insert(tag); },
           [&](std::string_view attribute, std::string_view value) {
             if (attribute.size() != 2 && attribute.size() != 5) return;
             const std::string name = lowered(attribute);
             if (name == "id") {
               if (value.find('&') != std::string_view::npos) names.anyId_ = true;
               std::string_view id = value;
               while (!id.empty() && isSpace(id.front())) id.remove_prefix(1);
               while (!id.empty() && isSpace(id.back())) id.remove_suffix(1);
               names.ids_.insert(lowered(id));
               // An id with a blank in it: keep every rule that names one of its parts.
               for (std::size_t p = 0; p < value.size();) {
                 while (p < value.size() && isSpace(value[p])) ++p;
                 std::size_t q = p;
                 while (q < value.size() && !isSpace(value[q])) ++q;
                 if (q > p) names.ids_.insert(lowered(value.substr(p, q - p)));
                 p = q;
               }
             } else if (name == "class") {
               if (value.find('&') != std::string_view::npos) names.anyClass_ = true;
               for (std::size_t p = 0; p < value.size();) {
                 while (p < value.size() && isSpace(value[p])) ++p;
                 std::size_t q = p;
                 while (q < value.size() && !isSpace(value[q])) ++q;
                 if (q > p) names.classes_.insert(lowered(value.substr(p, q - p)));
                 p = q;
               }
             }
           });
  return names;
}

bool PageSelectorNames::mayHaveClass(std::string_view name) const {
  return anyClass_ || classes_.count(lowered(name)) > 0;
}

bool PageSelectorNames::mayHaveId(std::string_view id) const {
  return anyId_ || ids_.count(lowered(id)) > 0;
}

bool PageSelectorNames::mayHaveTag(std::string_view tag) const {
  // Elements the HTML parser puts in where the markup leaves them out (the
  // document's frame, a table's row group and row, a column group), or makes
  // of other tags (<image> is read as img, </p> and </br> make elements,
  // <isindex> a form with a rule, a label and a field).
  static const std::set<std::string, std::less<>> kImplied = {
      "html", "head", "body", "tbody", "tr", "colgroup", "p", "br", "img"};
  static const std::set<std::string, std::less<>> kOfIsindex = {"form", "hr", "label", "input"};
  const std::string name = lowered(tag);
  return tags_.count(name) > 0 || kImplied.count(name) > 0 ||
         (kOfIsindex.count(name) > 0 && tags_.count("isindex") > 0);
}

std::string pruneStyleSheet(std::string_view css, const PageSelectorNames& names) {
  std::string out;
  out.reserve(css.size());
  pruneInto(out, css, names, 0);
  return out;
}

std::string withoutStyleComments(std::string_view css) {
  std::string out;
  if (css.find("/*") == std::string_view::npos) return std::string(css);
  out.reserve(css.size());
  // `out` never holds "/*": the first one of the text is the '/' it ends
  // with and a '*' that follows, or lies further on.
  for (std::size_t i = 0; i < css.size(); ++i) {
    if (css[i] != '*' || out.empty() || out.back() != '/') {
      out.push_back(css[i]);
      continue;
    }
    out.pop_back();
    const std::size_t close = css.find("*/", i + 1);
    if (close == std::string_view::npos) break;
    i = close + 1;
  }
  return out;
}

std::optional<std::string> pruneInlineStyleSheets(std::string_view html,
                                                  const PageSelectorNames& names) {
  MarkupScan scan{html, {}};
  scan.run([](const std::string&) {}, [](std::string_view, std::string_view) {});
  std::optional<std::string> out;
  std::size_t copied = 0;
  for (const auto& [begin, end] : scan.styleTexts) {
    std::string pruned =
        withoutStyleComments(pruneStyleSheet(html.substr(begin, end - begin), names));
    if (pruned.size() == end - begin) continue;
    if (!out) {
      out.emplace();
      out->reserve(html.size());
    }
    out->append(html.substr(copied, begin - copied));
    out->append(pruned);
    copied = end;
  }
  if (out) out->append(html.substr(copied));
  return out;
}

}  // namespace ui
