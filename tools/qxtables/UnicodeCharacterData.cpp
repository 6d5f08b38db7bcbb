/*
 * Reads the Unicode data files into tables indexed directly by code point, covering the Basic
 * Multilingual Plane. Each loader takes the whole file into one string, walks it line by line and
 * splits lines into views of that string, so the text has to outlive the parsing. A lambda that
 * meets a bad line sets the error message and returns false, which stops the walk and becomes the
 * loader's result. The accessors then answer lookups from the filled tables, with empty defaults
 * beyond the plane.
 */
#include "UnicodeCharacterData.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

#include <bzlib.h>

namespace qxtables {

namespace {

// Keeps empty fields, since callers address fields by position: "a;;b" gives three fields, and an
// empty line gives one empty field. The views point into the caller's text.
std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    size_t end = line.find(separator, start);
    if (end == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
}

// Also drops a trailing carriage return, so files with CRLF line ends parse the same way.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Accepts a bare hexadecimal number up to 10FFFF with blanks around it; comparing the end pointer
// rejects trailing text such as "0041x". On failure the value is left untouched, so callers keep
// their default.
bool parseHex(std::string_view text, char32_t& value) {
  text = trim(text);
  if (text.empty()) return false;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (ec != std::errc() || end != text.data() + text.size() || v > 0x10FFFF) return false;
  value = v;
  return true;
}

bool readText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

bool readBzip2(const std::string& path, std::string& text, std::string& error) {
  std::string packed;
  if (!readText(path, packed)) {
    error = "cannot read " + path;
    return false;
  }
  // The zeroed structure leaves the allocator hooks null, which makes bzip2 use its own defaults.
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
    error = "cannot start bzip2 decompression";
    return false;
  }
  stream.next_in = packed.data();
  stream.avail_in = static_cast<unsigned>(packed.size());
  text.clear();
  char chunk[1 << 16];
  int rc = BZ_OK;
  while (rc == BZ_OK) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    rc = BZ2_bzDecompress(&stream);
    // Appended before the return code is looked at, because the call that reports the end of the
    // stream can also deliver the last bytes.
    text.append(chunk, sizeof chunk - stream.avail_out);
    // Input used up with room left in the chunk means the data ends too early; without this exit
    // the loop would spin without progress. The code is still BZ_OK here, so the check below
    // reports damage. A full chunk is different: the decoder may hold more output, so the loop
    // goes on.
    if (rc == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0) break;
  }
  BZ2_bzDecompressEnd(&stream);
  if (rc != BZ_STREAM_END) {
    error = "damaged bzip2 data in " + path;
    return false;
  }
  return true;
}

// Calls fn with each line, without its newline, and a number counted from 1 until fn returns
// false. A last line without a newline is still delivered, and a final newline adds no empty line.
template <typename Fn>
void forEachLine(const std::string& text, Fn&& fn) {
  std::string_view all(text);
  size_t start = 0;
  int number = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    ++number;
    if (!fn(all.substr(start, end - start), number)) return;
    start = end + 1;
  }
}

}  // namespace

// The first failing loader ends the chain, so the message comes from that one. Loaders append to
// decompositions and variant lists, so an object is meant to be loaded once.
bool UnicodeCharacterData::load(const std::string& directory, std::string& error) {
  return loadUnicodeData(directory + "/UnicodeData.txt", error) &&
         loadAges(directory + "/DerivedAge.txt", error) &&
         loadVariants(directory + "/Unihan_Variants.txt.bz2", error);
}

// Beyond the table the caller gets a default record: unassigned, category "Cn".
const CharacterRecord& UnicodeCharacterData::record(char32_t c) const {
  return c < records_.size() ? records_[c] : outside_;
}

const std::vector<char16_t>& UnicodeCharacterData::simplifiedTraditionalVariants(char32_t c) const {
  static const std::vector<char16_t> none;
  return c < closeVariants_.size() ? closeVariants_[c] : none;
}

const std::vector<char16_t>& UnicodeCharacterData::otherVariants(char32_t c) const {
  static const std::vector<char16_t> none;
  return c < farVariants_.size() ? farVariants_[c] : none;
}

bool UnicodeCharacterData::loadUnicodeData(const std::string& path, std::string& error) {
  std::string text;
  if (!readText(path, text)) {
    error = "cannot read " + path;
    return false;
  }
  char32_t rangeStart = 0;
  bool ok = true;
  forEachLine(text, [&](std::string_view line, int number) {
    if (trim(line).empty()) return true;
    auto f = split(line, ';');
    char32_t cp = 0;
    if (f.size() < 15 || !parseHex(f[0], cp) || f[2].size() != 2) {
      error = path + ":" + std::to_string(number) + ": malformed line";
      return ok = false;
    }
    std::string_view name = f[1];
    // Large blocks (ideographs, Hangul syllables, private use) are given as
    // a "<..., First>" and "<..., Last>" pair.
    if (name.ends_with(", First>")) {
      rangeStart = cp;
      return true;
    }
    char32_t first = cp;
    if (name.ends_with(", Last>")) {
      first = rangeStart;
      name = name.substr(0, name.size() - 7);
    }
    // Code points above FFFF are still checked for syntax, but the size bound keeps them out of
    // the table.
    for (char32_t c = first; c <= cp && c < records_.size(); ++c) {
      CharacterRecord& r = records_[c];
      r.assigned = true;
      r.category = std::string(f[2]);
      r.name = std::string(name);
      // Members of a range get only the shared category and name; decomposition and case fields
      // are read for single code points.
      if (first == cp) {
        std::string_view d = trim(f[5]);
        // The tag of a compatibility mapping is dropped, so "<compat> 0020 0308" stores 0020 and
        // 0308 just as a canonical mapping would.
        if (!d.empty() && d.front() == '<') d = trim(d.substr(d.find('>') + 1));
        if (!d.empty()) {
          for (auto part : split(d, ' ')) {
            char32_t u = 0;
            if (!parseHex(part, u)) {
              error = path + ":" + std::to_string(number) + ": bad decomposition";
              return ok = false;
            }
            r.decomposition.push_back(u);
          }
        }
        // An empty field is valid and leaves the mapping at 0, meaning none.
        if (!trim(f[12]).empty() && !parseHex(f[12], r.upper)) ok = false;
        if (!trim(f[13]).empty() && !parseHex(f[13], r.lower)) ok = false;
        if (!ok) {
          error = path + ":" + std::to_string(number) + ": bad case mapping";
          return false;
        }
      }
    }
    return true;
  });
  return ok;
}

bool UnicodeCharacterData::loadAges(const std::string& path, std::string& error) {
  std::string text;
  if (!readText(path, text)) {
    error = "cannot read " + path;
    return false;
  }
  bool ok = true;
  forEachLine(text, [&](std::string_view line, int number) {
    // The header is itself a comment, so the version has to be taken before comments are cut off.
    // The prefix is 13 characters long: "# DerivedAge-15.0.0.txt" gives "15.0.0".
    if (number == 1 && line.starts_with("# DerivedAge-")) {
      std::string_view v = line.substr(13);
      version_ = std::string(v.substr(0, v.find(".txt")));
    }
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) return true;
    auto f = split(line, ';');
    std::string_view range = trim(f[0]);
    char32_t first = 0, last = 0;
    size_t dots = range.find("..");
    // A lone code point is parsed into both ends, giving a range of one; "0041..005A" gives 41 to
    // 5A.
    bool parsed = f.size() == 2 &&
                  (dots == std::string_view::npos ? parseHex(range, first) && parseHex(range, last)
                                                  : parseHex(range.substr(0, dots), first) &&
                                                        parseHex(range.substr(dots + 2), last));
    std::string_view version = trim(f.size() == 2 ? f[1] : std::string_view());
    size_t dot = version.find('.');
    int major = 0, minor = 0;
    if (parsed && dot != std::string_view::npos) {
      parsed =
          std::from_chars(version.data(), version.data() + dot, major).ec == std::errc() &&
          std::from_chars(version.data() + dot + 1, version.data() + version.size(), minor).ec ==
              std::errc();
    } else {
      parsed = false;
    }
    if (!parsed || last < first) {
      error = path + ":" + std::to_string(number) + ": malformed line";
      return ok = false;
    }
    for (char32_t c = first; c <= last && c < records_.size(); ++c)
      records_[c].age = {major, minor};
    return true;
  });
  if (ok && version_.empty()) {
    error = path + ": no version in the header";
    return false;
  }
  return ok;
}

bool UnicodeCharacterData::loadVariants(const std::string& path, std::string& error) {
  std::string text;
  if (!readBzip2(path, text, error)) return false;
  bool ok = true;
  forEachLine(text, [&](std::string_view line, int number) {
    if (line.empty() || line.front() == '#') return true;
    auto f = split(line, '\t');
    char32_t cp = 0;
    if (f.size() != 3 || !f[0].starts_with("U+") || !parseHex(f[0].substr(2), cp)) {
      error = path + ":" + std::to_string(number) + ": malformed line";
      return ok = false;
    }
    std::vector<std::vector<char16_t>>* target = nullptr;
    if (f[1] == "kSimplifiedVariant" || f[1] == "kTraditionalVariant") {
      target = &closeVariants_;
    } else if (f[1] == "kSemanticVariant" || f[1] == "kSpecializedSemanticVariant" ||
               f[1] == "kZVariant") {
      target = &farVariants_;
    }
    // Other properties are skipped, and the range check has to come before cp is used as an index
    // below.
    if (target == nullptr || cp > 0xFFFF) return true;
    // Values: "U+XXXX" optionally followed by "<source,source" attributions.
    for (auto value : split(trim(f[2]), ' ')) {
      value = value.substr(0, value.find('<'));
      char32_t v = 0;
      if (!value.starts_with("U+") || !parseHex(value.substr(2), v)) {
        error = path + ":" + std::to_string(number) + ": bad variant";
        return ok = false;
      }
      // Drops targets outside the plane, which would not fit char16_t, and a character listed as
      // its own variant.
      if (v <= 0xFFFF && v != cp) (*target)[cp].push_back(static_cast<char16_t>(v));
    }
    return true;
  });
  // Several properties feed one list, so a target can occur twice. Sorting brings equal values
  // together, as std::unique requires.
  for (auto* table : {&closeVariants_, &farVariants_}) {
    for (auto& list : *table) {
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
    }
  }
  return ok;
}

}  // namespace qxtables
