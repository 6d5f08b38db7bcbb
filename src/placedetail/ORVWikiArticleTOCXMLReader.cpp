#include "placedetail/ORVWikiArticleTOCXMLReader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <expat.h>

#include "placedetail/ORVHtmlEntityUtil.h"
#include "platform/base/Files.h"
#include "platform/base/HtmlText.h"
#include "platform/base/Log.h"
#include "platform/base/Utf8.h"

namespace {

constexpr const char* kWikiArticleTOCXMLReaderLog = "placedetail.toc";
// Pages are fed to the parser in pieces, so that a parse broken off early
// reads no further.
constexpr std::size_t kChunk = 64 * 1024;

// Which span of a contents entry is being read.
constexpr unsigned kSpanNone = 0;
constexpr unsigned kSpanNumber = 1;
constexpr unsigned kSpanText = 2;
constexpr unsigned kSpanEnded = ~0u;

// Leading whole number of a text, after leading white space; 0 without one.
std::uint64_t leadingNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  std::uint64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value > (UINT64_MAX - 9) / 10) break;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  return value;
}

std::string trimmed(const std::string& text) {
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  const auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
  const auto end = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
  return begin < end ? std::string(begin, end) : std::string();
}

// The title on one line: trimmed, newlines removed, runs of blanks one blank.
std::string cleanedLabel(const std::string& text) {
  std::string out;
  for (char c : trimmed(text)) {
    if (c == '\n' || c == '\r') continue;
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether the blank-separated class list `classes` holds `token` as one of
// its names ("infobox vcard" holds "infobox", "infobox-header" does not).
bool hasClass(std::string_view classes, std::string_view token) {
  std::size_t at = 0;
  while (at < classes.size()) {
    while (at < classes.size() && isAsciiSpace(classes[at])) ++at;
    std::size_t end = at;
    while (end < classes.size() && !isAsciiSpace(classes[end])) ++end;
    if (classes.substr(at, end - at) == token) return true;
    at = end;
  }
  return false;
}

// The text of the reference "&name;" that XML does not define: an HTML name
// gives its character; any other is kept as written, as a browser shows it.
std::string entityText(std::string_view name) {
  std::string text;
  if (const auto c = ORVHtmlEntityUtil::codePoint(name)) {
    base::appendUtf8(text, *c);
  } else {
    text.append("&").append(name).append(";");
  }
  return text;
}

bool isPredefinedEntity(std::string_view name) {
  return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}

// The character of a reference "#160" or "#xA0" (without "&" and ";").
std::optional<char32_t> characterReference(std::string_view ref) {
  if (ref.size() < 2 || ref[0] != '#') return std::nullopt;
  const bool hex = ref[1] == 'x' || ref[1] == 'X';
  const std::string_view digits = ref.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(value);
}

// An attribute value as written in the page, read as the parser reads it
// (references resolved, each white-space character one blank) but with
// HTML's named references as well; unknown names are kept as written.
std::string attributeValue(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '&') {
      const std::size_t semicolon = raw.find(';', i + 1);
      if (semicolon == std::string_view::npos) {
        out += c;
        continue;
      }
      const std::string_view ref = raw.substr(i + 1, semicolon - i - 1);
      if (const auto ch = characterReference(ref)) {
        base::appendUtf8(out, *ch);
      } else if (ref == "apos") {
        out += '\'';
      } else {
        out += entityText(ref);
      }
      i = semicolon;
    } else if (c == '\r') {
      out += ' ';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else if (c == '\n' || c == '\t') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Whether a start tag as written holds a reference the parser does not
// define (it leaves those out of attribute values).
bool hasUndefinedReference(std::string_view tag) {
  for (std::size_t at = tag.find('&'); at != std::string_view::npos; at = tag.find('&', at + 1)) {
    const std::size_t semicolon = tag.find(';', at + 1);
    if (semicolon == std::string_view::npos) return false;
    const std::string_view ref = tag.substr(at + 1, semicolon - at - 1);
    if (!ref.empty() && ref[0] != '#' && !isPredefinedEntity(ref)) return true;
  }
  return false;
}

// The attribute values of a well-formed start tag as written, in order;
// nothing when the tag does not read as one.
std::optional<std::vector<std::pair<std::string, std::string>>> attributesOfTag(
    std::string_view tag) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 1;  // after "<"
  while (i < tag.size() && !isAsciiSpace(tag[i]) && tag[i] != '/' && tag[i] != '>') ++i;
  while (true) {
    while (i < tag.size() && isAsciiSpace(tag[i])) ++i;
    if (i >= tag.size()) return std::nullopt;
    if (tag[i] == '/' || tag[i] == '>') return out;
    const std::size_t nameStart = i;
    while (i < tag.size() && !isAsciiSpace(tag[i]) && tag[i] != '=') ++i;
    std::string name(tag.substr(nameStart, i - nameStart));
    while (i < tag.size() && isAsciiSpace(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') return std::nullopt;
    ++i;
    while (i < tag.size() && isAsciiSpace(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return std::nullopt;
    const char quote = tag[i++];
    const std::size_t valueEnd = tag.find(quote, i);
    if (valueEnd == std::string_view::npos) return std::nullopt;
    out.emplace_back(std::move(name), attributeValue(tag.substr(i, valueEnd - i)));
    i = valueEnd + 1;
  }
}

std::optional<std::string> attribute(const XML_Char** attributes, const char* name) {
  for (int i = 0; attributes[i]; i += 2) {
    if (std::string_view(attributes[i]) == name) return std::string(attributes[i + 1]);
  }
  return std::nullopt;
}

std::string lowerCase(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Elements that would run code or load another document inside the
// infobox page: left out with everything in them.
bool isDroppedElement(std::string_view name) {
  const std::string lower = lowerCase(name);
  return lower == "script" || lower == "iframe" || lower == "object" || lower == "embed";
}

// Event handlers and script URLs are left out of the infobox page.
bool isDroppedAttribute(std::string_view name, std::string_view value) {
  const std::string lowerName = lowerCase(name);
  if (lowerName.size() >= 2 && lowerName.compare(0, 2, "on") == 0) return true;
  // A browser ignores blanks and control characters inside a scheme.
  std::string scheme;
  for (char c : value) {
    if (static_cast<unsigned char>(c) <= ' ') continue;
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme.size() >= 11) break;
  }
  return scheme == "javascript:";
}

class Parse {
 public:
  explicit Parse(std::weak_ptr<ORVWikiArticleTOCXMLReaderDelegate> delegate)
      : delegate_(std::move(delegate)), parser_(XML_ParserCreate(nullptr)) {
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &Parse::onStart, &Parse::onEnd);
    XML_SetCharacterDataHandler(parser_, &Parse::onCharacters);
    XML_SetStartDoctypeDeclHandler(parser_, &Parse::onDoctype);
    XML_SetEntityDeclHandler(parser_, &Parse::onEntityDeclaration);
    XML_SetXmlDeclHandler(parser_, &Parse::onXmlDeclaration);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    // Real pages use HTML's entities ("&nbsp;"), which XML does not define.
    // With a foreign document type definition that is never read (no
    // external entity handler, no parameter entities) the parser reports
    // such a reference as skipped instead of failing, and the reader puts
    // in its text. The five of XML and character references are the
    // parser's own; a page's own declarations stay refused.
    XML_UseForeignDTD(parser_, XML_TRUE);
    XML_SetSkippedEntityHandler(parser_, &Parse::onSkippedEntity);
    toc_.emplace();
  }
  ~Parse() { XML_ParserFree(parser_); }
  Parse(const Parse&) = delete;
  Parse& operator=(const Parse&) = delete;

  // Feeds one piece; false once the parse has ended (broken off or failed).
  bool feed(const char* data, std::size_t size, bool last) {
    if (first_) {
      first_ = false;
      // UTF-16 (a byte-order mark, or a zero byte in the first two): start
      // tags are not read again as written (see onStart).
      const auto byte = [&](std::size_t i) {
        return i < size ? static_cast<unsigned char>(data[i]) : 1u;
      };
      if ((byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0xFF && byte(1) == 0xFE) ||
          byte(0) == 0 || byte(1) == 0) {
        tagsAreUtf8_ = false;
      }
    }
    if (XML_Parse(parser_, data, static_cast<int>(size), last ? 1 : 0) == XML_STATUS_OK) {
      if (last) toc_.reset();  // document end
      return !last;
    }
    if (!stopped_) {
      base::logInfo(kWikiArticleTOCXMLReaderLog)
          << "article page read up to line " << XML_GetCurrentLineNumber(parser_) << ": "
          << XML_ErrorString(XML_GetErrorCode(parser_));
    }
    return false;
  }

 private:
  static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    auto* parse = static_cast<Parse*>(self);
    // The parser leaves HTML's references out of attribute values: such a
    // tag is read again as written, with them put in.
    if (auto values = parse->attributesWithHtmlReferences(attributes)) {
      std::vector<const XML_Char*> list;
      for (const auto& [key, value] : *values) {
        list.push_back(key.c_str());
        list.push_back(value.c_str());
      }
      list.push_back(nullptr);
      parse->start(name, list.data());
      return;
    }
    parse->start(name, attributes);
  }
  static void XMLCALL onEnd(void* self, const XML_Char* name) {
    static_cast<Parse*>(self)->end(name);
  }
  static void XMLCALL onCharacters(void* self, const XML_Char* text, int length) {
    static_cast<Parse*>(self)->characters(std::string_view(text, static_cast<std::size_t>(length)));
  }
  static void XMLCALL onSkippedEntity(void* self, const XML_Char* name, int isParameterEntity) {
    if (isParameterEntity) return;
    static_cast<Parse*>(self)->characters(entityText(name));
  }
  static void XMLCALL onXmlDeclaration(void* self, const XML_Char*, const XML_Char* encoding, int) {
    if (!encoding) return;
    const std::string lower = lowerCase(encoding);
    if (lower != "utf-8" && lower != "us-ascii") static_cast<Parse*>(self)->tagsAreUtf8_ = false;
  }
  // A document type definition is not read: a page that brings one ends the
  // parse there, before its declarations could define entities.
  static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                                int hasInternalSubset) {
    if (hasInternalSubset) static_cast<Parse*>(self)->refuse("a document type definition");
  }
  static void XMLCALL onEntityDeclaration(void* self, const XML_Char*, int, const XML_Char*, int,
                                          const XML_Char*, const XML_Char*, const XML_Char*,
                                          const XML_Char*) {
    static_cast<Parse*>(self)->refuse("an entity declaration");
  }

  // The attributes of the start tag being reported, read again from the page
  // as written, when it holds a reference the parser left out; else nothing.
  std::optional<std::vector<std::pair<std::string, std::string>>> attributesWithHtmlReferences(
      const XML_Char** attributes) {
    if (!tagsAreUtf8_) return std::nullopt;
    int offset = 0;
    int size = 0;
    const char* context = XML_GetInputContext(parser_, &offset, &size);
    const int count = XML_GetCurrentByteCount(parser_);
    if (!context || offset < 0 || count <= 0 || count > size - offset) return std::nullopt;
    const std::string_view tag(context + offset, static_cast<std::size_t>(count));
    if (tag.find('&') == std::string_view::npos || !hasUndefinedReference(tag)) {
      return std::nullopt;
    }
    auto values = attributesOfTag(tag);
    if (!values) return std::nullopt;
    // The same attributes in the same order, or the parser's own are kept.
    std::size_t n = 0;
    while (attributes[2 * n]) ++n;
    if (values->size() != n) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) {
      if ((*values)[i].first != attributes[2 * i]) return std::nullopt;
    }
    return values;
  }

  void refuse(const char* what) {
    base::logInfo(kWikiArticleTOCXMLReaderLog)
        << "article page with " << what << " read no further";
    stop();
  }

  void stop() {
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }

  void start(std::string_view name, const XML_Char** attributes) {
    const auto cls = attribute(attributes, "class");
    bool startedInfobox = false;
    if (!infoboxDelivered_ && !infobox_ && cls && hasClass(*cls, "infobox")) {
      infobox_.emplace();
      startedInfobox = true;
    }
    // The contents are a "table" (ended by the first table end in it, as
    // older pages nest none) or a "div" (ended by its own end).
    if (!startedInfobox && !inContents_ && (name == "table" || name == "div")) {
      if (const auto id = attribute(attributes, "id"); id && *id == "toc") {
        inContents_ = true;
        contentsInDiv_ = name == "div";
        contentsDepth_ = 0;
        return;
      }
    }
    if (inContents_) {
      ++contentsDepth_;
      startInContents(name, attributes, cls);
    } else if (infobox_) {
      startInInfobox(name, attributes);
    }
  }

  void startInContents(std::string_view name, const XML_Char** attributes,
                       const std::optional<std::string>& cls) {
    if (!toc_) return;
    if (name == "li") {
      if (!cls) return;
      std::string levelText = *cls;
      for (auto at = levelText.find("toclevel-"); at != std::string::npos;
           at = levelText.find("toclevel-")) {
        levelText.erase(at, 9);
      }
      ORVTOCObject entry;
      // The level's number must begin the text, blanks not skipped.
      entry.tocLevel = !levelText.empty() && std::isdigit(static_cast<unsigned char>(levelText[0]))
                           ? leadingNumber(levelText)
                           : 0;
      toc_->push_back(std::move(entry));
      current_ = toc_->size() - 1;
    } else if (name == "a") {
      if (const auto href = attribute(attributes, "href"); href && current_) {
        (*toc_)[*current_].tocUri = *href;
      }
    } else if (name == "span" && cls && (*cls == "tocnumber" || *cls == "toctext")) {
      span_.emplace();
      currentSpan_ = *cls == "tocnumber" ? kSpanNumber : kSpanText;
    }
  }

  void startInInfobox(std::string_view name, const XML_Char** attributes) {
    if (dropDepth_ > 0 || isDroppedElement(name)) {
      ++dropDepth_;
      return;
    }
    ++infoboxDepth_;
    std::string& out = *infobox_;
    out += '<';
    out += name;
    for (int i = 0; attributes[i]; i += 2) {
      const std::string_view key = attributes[i];
      const std::string_view value = attributes[i + 1];
      if (key == "xmlns" || isDroppedAttribute(key, value)) continue;
      out += ' ';
      out += key;
      out += "=\"";
      base::appendHtmlEscaped(out, value);
      out += '"';
    }
    out += '>';
  }

  void characters(std::string_view text) {
    if (span_) {
      *span_ += text;
    } else if (infobox_ && dropDepth_ == 0) {
      base::appendHtmlEscaped(*infobox_, text, false);
    }
  }

  void end(std::string_view name) {
    if (inContents_) {
      if (contentsInDiv_ && contentsDepth_ == 0) {
        endContents();
      } else {
        --contentsDepth_;
        if (name == "span") {
          endSpan();
        } else if (!contentsInDiv_ && name == "table") {
          endContents();
        }
      }
    } else if (infobox_) {
      endInInfobox(name);
    }
    if (tocDelivered_ && infoboxDelivered_) stop();
  }

  void endSpan() {
    if (current_ && span_) {
      ORVTOCObject& entry = (*toc_)[*current_];
      if (currentSpan_ == kSpanNumber) {
        entry.tocNumber = leadingNumber(trimmed(*span_));
      } else if (currentSpan_ == kSpanText) {
        entry.tocLabel = cleanedLabel(*span_);
      }
    }
    currentSpan_ = kSpanEnded;
    span_.reset();
  }

  void endContents() {
    inContents_ = false;
    if (!toc_) return;
    const auto& leftOut = ORVWikiArticleTOCXMLReader::leftOutSections();
    std::erase_if(*toc_, [&](const ORVTOCObject& entry) {
      return std::find(leftOut.begin(), leftOut.end(), entry.tocLabel) != leftOut.end();
    });
    std::vector<ORVTOCObject> toc = std::move(*toc_);
    toc_.reset();
    current_.reset();
    tocDelivered_ = true;
    if (auto delegate = delegate_.lock()) delegate->finishedTOCParsing(std::move(toc));
  }

  void endInInfobox(std::string_view name) {
    if (dropDepth_ > 0) {
      --dropDepth_;
      return;
    }
    --infoboxDepth_;
    *infobox_ += "</";
    *infobox_ += name;
    *infobox_ += '>';
    if (infoboxDepth_ != 0) return;
    std::string infobox = std::move(*infobox_);
    infobox_.reset();
    infoboxDelivered_ = true;
    if (auto delegate = delegate_.lock())
      delegate->finishedWikipediaInfoboxParsing(std::move(infobox));
  }

  std::weak_ptr<ORVWikiArticleTOCXMLReaderDelegate> delegate_;
  XML_Parser parser_;
  bool stopped_ = false;
  bool first_ = true;
  // The page's bytes are UTF-8 (or ASCII), so a start tag can be read again
  // as written.
  bool tagsAreUtf8_ = true;

  bool inContents_ = false;
  bool contentsInDiv_ = false;
  std::int64_t contentsDepth_ = 0;  // open elements inside the contents block
  bool tocDelivered_ = false;
  std::optional<std::vector<ORVTOCObject>> toc_;
  std::optional<std::size_t> current_;  // index of the entry links and texts go to
  std::optional<std::string> span_;     // text of the span being read
  unsigned currentSpan_ = kSpanNone;

  std::optional<std::string> infobox_;  // markup being collected
  bool infoboxDelivered_ = false;
  std::int64_t infoboxDepth_ = 0;
  std::int64_t dropDepth_ = 0;  // open elements of a left-out element
};

}  // namespace

const std::vector<std::string>& ORVWikiArticleTOCXMLReader::leftOutSections() {
  static const std::vector<std::string> sections = {
      "References", "See also",     "External links",    "Further reading", "Citations",
      "Notes",      "Bibliography", "Official websites", "Press",           "Related contents"};
  return sections;
}

void ORVWikiArticleTOCXMLReader::parseXMLFromURL(const std::string& url) {
  // A file: URL, else a plain path.
  std::string path = base::files::pathOfFileURL(url);
  if (path.empty()) path = url;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    base::logWarning(kWikiArticleTOCXMLReaderLog) << "article page not readable: " << path;
    return;
  }
  Parse parse(delegate_);
  std::string chunk(kChunk, '\0');
  while (true) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (in.bad()) {
      base::logWarning(kWikiArticleTOCXMLReaderLog)
          << "article page not readable to its end: " << path;
      return;
    }
    const bool last = got < chunk.size();
    if (!parse.feed(chunk.data(), got, last)) return;
  }
}

void ORVWikiArticleTOCXMLReader::parseXMLData(const std::string& page) {
  Parse parse(delegate_);
  std::size_t at = 0;
  while (true) {
    const std::size_t size = std::min(kChunk, page.size() - at);
    const bool last = at + size == page.size();
    if (!parse.feed(page.data() + at, size, last)) return;
    at += size;
  }
}

std::vector<std::string> contentsNumbers(const std::vector<ORVTOCObject>& toc) {
  struct Open {
    std::uint64_t level;
    std::string number;
    std::uint64_t children;
  };
  std::vector<Open> open;
  std::vector<std::string> numbers;
  numbers.reserve(toc.size());
  std::uint64_t topLevel = 0;
  for (const ORVTOCObject& entry : toc) {
    const std::uint64_t level = std::max<std::uint64_t>(entry.tocLevel, 1);
    while (!open.empty() && open.back().level >= level) open.pop_back();
    std::string number;
    if (open.empty()) {
      topLevel = entry.tocNumber > 0 ? entry.tocNumber : topLevel + 1;
      number = std::to_string(topLevel);
    } else {
      number = open.back().number + "." + std::to_string(++open.back().children);
    }
    numbers.push_back(number);
    open.push_back({level, std::move(number), 0});
  }
  return numbers;
}
