/*
 * Looks up interface texts in a table read from a .strings file of the package. The first lookup
 * builds the table under tableMutex: the candidate languages are tried in order, and the first
 * file that exists and parses wins. Later lookups reuse it until a reset. The parser walks the
 * text once, and the first damage discards the whole file instead of giving a partial table.
 * Parsing and loading also work on their own, without the lock, which is how
 * ORVPartialLocalizationController reads its dictionaries.
 */
#include "shell/ORVLocalization.h"

#include <mutex>
#include <vector>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/Utf8.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

base::Mutex tableMutex;
// Unset means not loaded yet. An empty map means that no usable file was found, and keeps later
// lookups from searching again.
std::optional<std::map<std::string, std::string>> mainTable ORV_GUARDED_BY(tableMutex);

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "/" belongs to a bare word, so a comment directly after one needs a blank in between: a//b is a
// single word.
bool isBareWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-' || c == '$' || c == ':' || c == '/';
}

// Holds only a view, so the text must outlive the parser. An object serves for one parse(), which
// leaves pos_ where it stopped.
class StringsParser {
 public:
  explicit StringsParser(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
  }

  std::optional<std::map<std::string, std::string>> parse() {
    std::map<std::string, std::string> entries;
    while (true) {
      if (!skipBlanksAndComments()) return fail("unterminated comment");
      // The text may end only here, between entries; an empty file is therefore a valid, empty
      // table.
      if (pos_ >= text_.size()) return entries;
      auto key = token();
      if (!key) return fail("a key was expected");
      if (!skipBlanksAndComments()) return fail("unterminated comment");
      if (peek() == ';') {  // "key"; stands for "key" = "key";
        ++pos_;
        entries[*key] = *key;
        continue;
      }
      if (peek() != '=') return fail("\"=\" was expected");
      ++pos_;
      if (!skipBlanksAndComments()) return fail("unterminated comment");
      auto value = token();
      if (!value) return fail("a value was expected");
      if (!skipBlanksAndComments()) return fail("unterminated comment");
      if (peek() != ';') return fail("\";\" was expected");
      ++pos_;
      // A repeated key keeps its last value.
      entries[*key] = std::move(*value);
    }
  }

 private:
  // The NUL at the end of the text matches none of the expected characters, so callers need no
  // bounds check.
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  std::nullopt_t fail(const char* what) {
    int line = 1;
    // Counts the line breaks before pos_. A comment that does not end is reported at its opening
    // line, a string without a closing quote at the end of the text.
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) line += text_[i] == '\n';
    base::logError("localization") << "damaged strings file, line " << line << ": " << what;
    return std::nullopt;
  }

  // False for a comment that does not end.
  bool skipBlanksAndComments() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
      } else if (text_.substr(pos_, 2) == "/*") {
        auto end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) return false;
        pos_ = end + 2;
      } else if (text_.substr(pos_, 2) == "//") {
        auto end = text_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else {
        break;
      }
    }
    return true;
  }

  std::optional<std::string> token() {
    if (peek() == '"') return quoted();
    std::size_t start = pos_;
    while (pos_ < text_.size() && isBareWordChar(text_[pos_])) ++pos_;
    // An empty bare word is an error, while a quoted "" is a valid empty token.
    if (pos_ == start) return std::nullopt;
    return std::string(text_.substr(start, pos_ - start));
  }

  std::optional<std::string> quoted() {
    ++pos_;  // the opening quote
    std::string out;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return std::nullopt;
      char e = text_[pos_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'U':
        case 'u': {
          char32_t code = 0;
          for (int i = 0; i < 4; ++i) {
            int v = pos_ < text_.size() ? hexValue(text_[pos_]) : -1;
            if (v < 0) return std::nullopt;
            code = code * 16 + static_cast<char32_t>(v);
            ++pos_;
          }
          base::appendUtf8(out, code);
          break;
        }
        default:
          out += e;
          break;  // \" \\ \' and any other escaped character
      }
    }
    return std::nullopt;  // no closing quote
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Preferences "de-AT", "fr" give the candidates de-AT, de, fr, en. A damaged file is passed over
// like a missing one, and without any usable file the table is empty, so keys come back as they
// are.
std::map<std::string, std::string> loadMainTable() {
  std::vector<std::string> candidates;
  for (const auto& language : ORVDeviceInformationSingleton::preferredLanguages()) {
    candidates.push_back(language);
    auto cut = language.find_first_of("-_");
    if (cut != std::string::npos) candidates.push_back(language.substr(0, cut));
  }
  candidates.push_back("en");
  std::string resources = ORVApplicationBundle::resourcePath();
  for (const auto& language : candidates) {
    std::string path = base::files::join(resources, language + ".lproj/Localizable.strings");
    if (!base::files::exists(path)) continue;
    if (auto table = ORVLocalization::loadStringsFile(path)) return std::move(*table);
  }
  return {};
}

}  // namespace

std::string ORVLocalization::localizedString(const std::string& key) {
  base::LockGuard lock(tableMutex);
  // Loading under the lock makes simultaneous first callers wait for one table instead of each
  // reading the file.
  if (!mainTable) mainTable = loadMainTable();
  auto it = mainTable->find(key);
  return it == mainTable->end() ? key : it->second;
}

std::optional<std::map<std::string, std::string>> ORVLocalization::parseStringsFile(
    std::string_view text) {
  return StringsParser(text).parse();
}

std::optional<std::map<std::string, std::string>> ORVLocalization::loadStringsFile(
    const std::string& path) {
  auto text = base::files::readFile(path);
  if (!text) return std::nullopt;
  auto table = parseStringsFile(*text);
  // The parser has logged the line number but does not know the path, so it is added here.
  if (!table) base::logError("localization") << "ignoring the damaged strings file " << path;
  return table;
}

void ORVLocalization::resetForTesting() {
  base::LockGuard lock(tableMutex);
  mainTable.reset();
}
