/*
 * Turns a small subset of HTML into plain text with style ranges, and fills one argument into a
 * template. The parser passes over the input once, hands text, entities and line breaks to a
 * Builder, and keeps a stack of open elements so that a closing tag can restore the earlier style.
 * The Builder collapses blanks and groups characters of one style into runs, whose positions count
 * bytes of the output. Its finish has to come last, since it closes the final run and moves the
 * result out. Malformed input raises no error: unknown tags are dropped and unknown entities stay
 * as text.
 */
#include "menu/tutorial/ORVTutorialHTMLText.h"

#include <cctype>
#include <optional>

namespace {

// Equality decides where a run ends, so a new field also belongs in operator== and in the
// comparisons and copies of closeRun.
struct Style {
  bool bold = false;
  bool italic = false;
  std::optional<gfx::Color> color;
  bool operator==(const Style& o) const {
    return bold == o.bold && italic == o.italic && color == o.color;
  }
};

// An open element and the style in force before it.
struct Open {
  std::string name;
  Style before;
};

// Only ASCII blanks count, so the bytes of a UTF-8 non-breaking space are kept as text.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast is needed because tolower is undefined for negative values, which bytes above 127 can
  // be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns -1 for anything that is not a hex digit; the callers test for a negative result.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rrggbb" or "#rgb", blanks around allowed.
std::optional<gfx::Color> parseColor(std::string_view value) {
  while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
  // Colour names such as "red" are not understood and give no colour.
  if (value.empty() || value.front() != '#') return std::nullopt;
  value.remove_prefix(1);
  int parts[3];
  if (value.size() == 6) {
    for (int i = 0; i < 3; ++i) {
      const int hi = hexDigit(value[2 * i]);
      const int lo = hexDigit(value[2 * i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // Two digits make one channel: "80" is 8 * 16 + 0 = 128.
      parts[i] = hi * 16 + lo;
    }
  } else if (value.size() == 3) {
    for (int i = 0; i < 3; ++i) {
      const int d = hexDigit(value[i]);
      if (d < 0) return std::nullopt;
      // Multiplying by 17 doubles the digit: "8" becomes 136, the same as "88".
      parts[i] = d * 17;
    }
  } else {
    return std::nullopt;
  }
  return gfx::Color::rgb255(parts[0], parts[1], parts[2]);
}

// The value of attribute `name` in a tag's attribute text (quoted with " or
// ', or bare), or nothing.
std::optional<std::string> attributeValue(std::string_view attributes, std::string_view name) {
  // The tag's attribute names are lowercased but `name` is not, so it must be passed in lower
  // case. The first match wins.
  std::size_t i = 0;
  while (i < attributes.size()) {
    while (i < attributes.size() && (isBlank(attributes[i]) || attributes[i] == '/')) ++i;
    const std::size_t nameStart = i;
    while (i < attributes.size() && !isBlank(attributes[i]) && attributes[i] != '=') ++i;
    const std::string attrName = lower(attributes.substr(nameStart, i - nameStart));
    while (i < attributes.size() && isBlank(attributes[i])) ++i;
    // Stays empty for an attribute without "=", which is therefore found with an empty value, not
    // reported as absent.
    std::string value;
    if (i < attributes.size() && attributes[i] == '=') {
      ++i;
      while (i < attributes.size() && isBlank(attributes[i])) ++i;
      if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
        const char quote = attributes[i++];
        const std::size_t start = i;
        while (i < attributes.size() && attributes[i] != quote) ++i;
        value = std::string(attributes.substr(start, i - start));
        // Steps over the closing quote. If it is missing, the value is the whole rest of the text.
        if (i < attributes.size()) ++i;
      } else {
        const std::size_t start = i;
        while (i < attributes.size() && !isBlank(attributes[i])) ++i;
        value = std::string(attributes.substr(start, i - start));
      }
    }
    // A "=" with no name before it, or the end of the text, leads here; a value read along the way
    // is discarded.
    if (attrName.empty()) {
      if (i == nameStart) ++i;  // a stray character: step over it
      continue;
    }
    if (attrName == name) return value;
  }
  return std::nullopt;
}

// The colour of a style attribute's "color:" declaration.
std::optional<gfx::Color> styleColor(const std::string& style) {
  std::size_t from = 0;
  while (from <= style.size()) {
    std::size_t end = style.find(';', from);
    if (end == std::string::npos) end = style.size();
    const std::string_view declaration(style.data() + from, end - from);
    const std::size_t colon = declaration.find(':');
    if (colon != std::string_view::npos) {
      std::string property = lower(declaration.substr(0, colon));
      std::size_t a = 0;
      std::size_t b = property.size();
      while (a < b && isBlank(property[a])) ++a;
      while (b > a && isBlank(property[b - 1])) --b;
      // The trimmed name must match as a whole, so "background-color" is passed over. In
      // "font-size:12px; color:#fff" the second declaration matches. The first "color" decides,
      // even if its value cannot be parsed.
      if (property.substr(a, b - a) == "color") return parseColor(declaration.substr(colon + 1));
    }
    // After the last declaration `end` is the size, so this becomes size + 1 and ends the loop.
    from = end + 1;
  }
  return std::nullopt;
}

struct Entity {
  const char* name;
  const char* text;
};
// Names match exactly, case included. Any other entity, such as "&nbsp;", stays in the text as
// written.
constexpr Entity kEntities[] = {
    {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};

// The output from runStart_ to its end has the style runStyle_, while style_ is meant for the
// characters still to come. A blank is only noted at first and written when something visible
// follows it.
class Builder {
 public:
  // Appends text in the current style; blanks collapse.
  void appendText(std::string_view text) {
    for (char c : text) {
      if (isBlank(c)) {
        // The first blank of a series sets the style: in "a <b> b</b>" the one space that remains
        // is plain.
        if (!pendingBlank_) pendingStyle_ = style_;
        pendingBlank_ = true;
      } else {
        appendRaw(std::string_view(&c, 1));
      }
    }
  }
  // Appends characters that are not blanks (entities), in the current style.
  void appendRaw(std::string_view text) {
    // A collapsed blank keeps the style it was read in.
    if (pendingBlank_ && !out_.text.empty() && out_.text.back() != '\n') {
      // put reads style_, so it is exchanged for this one space and restored before the text. At
      // the start of the output or after a line break the blank is dropped instead.
      const Style current = style_;
      style_ = pendingStyle_;
      put(" ");
      style_ = current;
    }
    pendingBlank_ = false;
    put(text);
  }
  void lineBreak() {
    // Drops blanks before the break, and appendRaw drops those after it: "a <br> b" becomes "a", a
    // line break and "b".
    pendingBlank_ = false;
    put("\n");
  }
  void setStyle(const Style& style) { style_ = style; }
  const Style& style() const { return style_; }

  ORVAttributedText finish() {
    // The last run must be in the list before the ranges are cut to the trimmed text.
    closeRun();
    // Trailing line breaks and blanks go (leading blanks never came in).
    std::size_t end = out_.text.size();
    while (end > 0 && (out_.text[end - 1] == '\n' || out_.text[end - 1] == ' ')) --end;
    out_.text.resize(end);
    std::vector<gfx::TextStyle::Attribute> kept;
    // A range may reach into the trimmed tail. For "<b>ab<br></b>" the run has length 3, the text
    // is cut to 2 and the range with it; ranges that start in the tail are dropped.
    for (auto a : out_.attributes) {
      if (a.start >= end) continue;
      if (a.start + a.length > end) a.length = end - a.start;
      if (a.length > 0) kept.push_back(a);
    }
    out_.attributes = std::move(kept);
    // The text and ranges are moved out, so a Builder serves for one result.
    return std::move(out_);
  }

 private:
  // A new run starts only when text arrives in another style, so an element with no text leaves no
  // range.
  void put(std::string_view text) {
    if (!(runStyle_ == style_)) {
      closeRun();
      runStyle_ = style_;
      runStart_ = out_.text.size();
    }
    out_.text.append(text);
  }
  // Plain runs get no attribute; only their end is noted, as the start of the next run.
  void closeRun() {
    const std::size_t end = out_.text.size();
    if (end > runStart_ && (runStyle_.bold || runStyle_.italic || runStyle_.color)) {
      auto& list = out_.attributes;
      // Neighbouring runs of one style are one range.
      if (!list.empty() && list.back().start + list.back().length == runStart_ &&
          list.back().bold == runStyle_.bold && list.back().italic == runStyle_.italic &&
          list.back().color == runStyle_.color) {
        list.back().length += end - runStart_;
      } else {
        gfx::TextStyle::Attribute a;
        a.start = runStart_;
        a.length = end - runStart_;
        a.bold = runStyle_.bold;
        a.italic = runStyle_.italic;
        a.color = runStyle_.color;
        list.push_back(a);
      }
    }
    runStart_ = end;
  }

  ORVAttributedText out_;
  Style style_;
  Style runStyle_;
  // Has meaning only while pendingBlank_ is set.
  Style pendingStyle_;
  std::size_t runStart_ = 0;
  bool pendingBlank_ = false;
};

}  // namespace

ORVAttributedText ORVTutorialHTMLText::attributedTextFromHTML(std::string_view html) {
  Builder builder;
  std::vector<Open> open;
  std::size_t i = 0;
  std::size_t textStart = 0;
  // Passes on the text from textStart up to `end`, exclusive. The caller must then move textStart
  // past the tag or entity.
  auto flushText = [&](std::size_t end) {
    if (end > textStart) builder.appendText(html.substr(textStart, end - textStart));
  };
  while (i < html.size()) {
    const char c = html[i];
    if (c == '&') {
      const Entity* found = nullptr;
      for (const auto& entity : kEntities) {
        const std::string_view name(entity.name);
        if (html.substr(i, name.size()) == name) found = &entity;
      }
      if (found) {
        flushText(i);
        // The decoded character is not scanned again, so "&amp;lt;" yields the literal text
        // "&lt;".
        builder.appendRaw(found->text);
        i += std::string_view(found->name).size();
        textStart = i;
        continue;
      }
      // textStart stays put, so an "&" that begins no known entity goes out with the surrounding
      // text.
      ++i;
      continue;
    }
    if (c != '<') {
      ++i;
      continue;
    }
    // A tag: "<" then a letter, "/" or "!"; otherwise the "<" is text.
    const std::size_t close = html.find('>', i + 1);
    const char next = i + 1 < html.size() ? html[i + 1] : '\0';
    // In "a < b" a blank follows the "<", so it stays text, as does a "<" with no ">" after it.
    if (close == std::string_view::npos ||
        !(std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!')) {
      ++i;
      continue;
    }
    // The text before the tag must go out before the tag changes the style.
    flushText(i);
    std::string_view inside = html.substr(i + 1, close - i - 1);
    i = close + 1;
    textStart = i;
    if (inside.empty() || inside.front() == '!') continue;  // comments and doctypes
    const bool closing = inside.front() == '/';
    if (closing) inside.remove_prefix(1);
    std::size_t nameEnd = 0;
    while (nameEnd < inside.size() && std::isalnum(static_cast<unsigned char>(inside[nameEnd])))
      ++nameEnd;
    const std::string name = lower(inside.substr(0, nameEnd));
    const std::string_view attributes = inside.substr(nameEnd);
    // Tested before the closing flag, so "</br>" breaks the line just like "<br>" and "<br/>".
    if (name == "br") {
      builder.lineBreak();
      continue;
    }
    // Other tags vanish but their content stays, without a break: "<p>a</p><p>b</p>" gives "ab".
    if (name != "b" && name != "i" && name != "font" && name != "span") continue;
    if (closing) {
      // Closes the innermost open element of that name and all inside it.
      for (std::size_t k = open.size(); k-- > 0;) {
        // In "<b><i>x</b>y" the "</b>" passes over the open "i", restores the style from before
        // "b" and empties the stack, so "y" is plain. A closing tag with no open partner changes
        // nothing.
        if (open[k].name == name) {
          builder.setStyle(open[k].before);
          open.resize(k);
          break;
        }
      }
      continue;
    }
    const bool selfClosing = !attributes.empty() && attributes.back() == '/';
    // No closing tag would follow to take such an element off the stack.
    if (selfClosing) continue;
    // Starts from the current style, so nested elements add up. A colour that cannot be parsed
    // leaves the inherited one in force.
    Style style = builder.style();
    if (name == "b") style.bold = true;
    if (name == "i") style.italic = true;
    if (name == "font") {
      if (const auto value = attributeValue(attributes, "color")) {
        if (const auto color = parseColor(*value)) style.color = color;
      }
    }
    if (name == "span") {
      if (const auto value = attributeValue(attributes, "style")) {
        if (const auto color = styleColor(*value)) style.color = color;
      }
    }
    // Pushed before setStyle, while the builder still has the outer style to be saved.
    open.push_back({name, builder.style()});
    builder.setStyle(style);
  }
  // Sends the rest after the last tag or entity; elements left open need no further handling.
  flushText(html.size());
  return builder.finish();
}

// Replaces the first "%@" and turns "%%" into "%": "%@ 100%%" with "Hi" gives "Hi 100%". A further
// "%@", any other "%" sequence and a lone "%" at the end are copied unchanged.
std::string ORVTutorialHTMLText::stringWithFormat(std::string_view format,
                                                  std::string_view argument) {
  std::string out;
  out.reserve(format.size() + argument.size());
  bool inserted = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (format[i + 1] == '@' && !inserted) {
        // Appended whole and not scanned, so percent signs in the argument stay as they are.
        out.append(argument);
        inserted = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}
