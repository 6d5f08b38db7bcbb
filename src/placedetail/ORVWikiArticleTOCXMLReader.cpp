#include "placedetail/ORVWikiArticleTOCXMLReader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <optional>

#include <expat.h>

#include "platform/base/Files.h"
#include "platform/base/HtmlText.h"
#include "platform/base/Log.h"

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
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    toc_.emplace();
  }
  ~Parse() { XML_ParserFree(parser_); }
  Parse(const Parse&) = delete;
  Parse& operator=(const Parse&) = delete;

  // Feeds one piece; false once the parse has ended (broken off or failed).
  bool feed(const char* data, std::size_t size, bool last) {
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
    static_cast<Parse*>(self)->start(name, attributes);
  }
  static void XMLCALL onEnd(void* self, const XML_Char* name) {
    static_cast<Parse*>(self)->end(name);
  }
  static void XMLCALL onCharacters(void* self, const XML_Char* text, int length) {
    static_cast<Parse*>(self)->characters(std::string_view(text, static_cast<std::size_t>(length)));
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
    if (!infoboxDelivered_ && !infobox_ && cls && *cls == "infobox") {
      infobox_.emplace();
      startedInfobox = true;
    }
    if (!startedInfobox && !inContents_ && name == "table") {
      if (const auto id = attribute(attributes, "id"); id && *id == "toc") {
        inContents_ = true;
        return;
      }
    }
    if (inContents_) {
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
      if (name == "span") {
        endSpan();
      } else if (name == "table") {
        endContents();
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

  bool inContents_ = false;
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
