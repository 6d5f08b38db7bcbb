#include "NormalizationTableBuilder.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "UnicodeCharacterData.h"

namespace qxtables {

namespace {

constexpr std::uint8_t kWord = 0x01;
constexpr std::uint8_t kIsolated = 0x02;

// Letters without a decomposition that fold all the same.
struct ExtraFold {
  char32_t unit;
  const char* folded;
};
constexpr ExtraFold kExtraFolds[] = {
    {0x00C6, "AE"}, {0x00E6, "ae"}, {0x0152, "OE"}, {0x0153, "oe"},
    {0x00DF, "ss"}, {0x00A9, "c"},  {0x00AE, "r"},
};

// Separators without a decomposition that fold to one space: soft hyphen,
// guillemets, hyphen, figure dash, en dash.
constexpr char32_t kFoldedToSpace[] = {0x00AD, 0x00AB, 0x00BB, 0x2010, 0x2012, 0x2013};

// Scripts written without spaces: each of their characters is a word.
constexpr std::pair<char32_t, char32_t> kIsolatedRanges[] = {
    {0x3040, 0x309F},  // Hiragana
    {0x30A0, 0x30FF},  // Katakana
    {0x31F0, 0x31FF},  // Katakana phonetic extensions
    {0xFF65, 0xFF9F},  // halfwidth Katakana
    {0x3100, 0x312F},  // Bopomofo
    {0x31A0, 0x31BF},  // Bopomofo extended
    {0x3130, 0x318F},  // Hangul compatibility jamo
    {0xAC00, 0xD7A3},  // Hangul syllables
    {0x4E00, 0x9FA5},  // CJK unified ideographs of the original block
    {0x3400, 0x4DBF},  // CJK extension A
    {0xF900, 0xFAFF},  // CJK compatibility ideographs
};

// Reference figures of the tables the shipped index files were compiled with.
constexpr std::size_t kReferenceExpansionTableUnits = 18067;
constexpr std::size_t kReferenceFoldedToSpace = 324;
constexpr std::size_t kReferenceIdeographsWithVariants = 9467;
constexpr std::size_t kReferenceLettersDigitsAsSeparators = 1062;
constexpr std::size_t kReferenceLettersDigitsAsSeparatorsInExtensionA = 498;
constexpr std::size_t kReferenceOtherUnitsAsWords = 31;

bool isIdeograph(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF);
}

bool isMarkCategory(const std::string& gc) {
  return gc == "Mn" || gc == "Mc" || gc == "Me";
}

bool isWordCategoryName(const std::string& gc) {
  return gc[0] == 'L' || gc[0] == 'N' || gc == "Sc" || gc == "So";
}

}  // namespace

NormalizationTableBuilder::NormalizationTableBuilder(const UnicodeCharacterData& data,
                                                     std::pair<int, int> version)
    : data_(data), version_(version) {}

bool NormalizationTableBuilder::known(char32_t c) const {
  const CharacterRecord& r = data_.record(c);
  return r.assigned && r.age <= version_;
}

std::string NormalizationTableBuilder::category(char32_t c) const {
  return known(c) ? data_.record(c).category : std::string("Cn");
}

bool NormalizationTableBuilder::isWordCategory(char32_t c) const {
  return isWordCategoryName(category(c));
}

void NormalizationTableBuilder::decompose(char32_t c, std::vector<char32_t>& out) const {
  for (const ExtraFold& fold : kExtraFolds) {
    if (fold.unit == c) {
      for (const char* p = fold.folded; *p; ++p) out.push_back(static_cast<char32_t>(*p));
      return;
    }
  }
  const CharacterRecord& r = data_.record(c);
  if (!known(c) || r.decomposition.empty()) {
    out.push_back(c);
    return;
  }
  for (char32_t part : r.decomposition) decompose(part, out);
}

// The compatibility decomposition without its combining marks, keeping only
// word characters and spaces (a fraction slash or a middle dot inside a
// decomposition is dropped). A unit left with nothing folds to one space, so
// that folding never deletes a unit.
std::vector<char32_t> NormalizationTableBuilder::expansion(char32_t c) const {
  if (std::find(std::begin(kFoldedToSpace), std::end(kFoldedToSpace), c) !=
      std::end(kFoldedToSpace)) {
    return {U' '};
  }
  if (!known(c)) return {};
  std::vector<char32_t> decomposed;
  decompose(c, decomposed);
  if (decomposed.size() == 1 && decomposed[0] == c) return {};
  // A few compatibility ideographs decompose beyond the 16-bit range, which
  // the tables cannot hold: they stay themselves.
  for (char32_t u : decomposed) {
    if (u > 0xFFFF) return {};
  }
  std::vector<char32_t> kept;
  for (char32_t u : decomposed) {
    if (isMarkCategory(category(u))) continue;
    if (u == U' ' || isWordCategory(u)) kept.push_back(u);
  }
  if (kept.empty()) return {U' '};
  if (kept.size() == 1 && kept[0] == c) return {};
  return kept;
}

bool NormalizationTableBuilder::build(std::string& error) {
  expansions_.clear();
  counts_ = {};
  for (char32_t c = 0; c < 0x10000; ++c) {
    TableEntry& e = entries_[c];
    e = {};
    const CharacterRecord& r = data_.record(c);
    if (known(c)) {
      if (r.lower != 0 && r.lower <= 0xFFFF && known(r.lower)) e.lower = char16_t(r.lower);
      if (r.upper != 0 && r.upper <= 0xFFFF && known(r.upper)) e.upper = char16_t(r.upper);
      if (isWordCategory(c)) {
        e.classFlags = kWord;
        for (auto [first, last] : kIsolatedRanges) {
          if (c >= first && c <= last) e.classFlags |= kIsolated;
        }
      }
    }

    std::vector<char32_t> folded = expansion(c);
    std::vector<char16_t> close, far;
    if (known(c) && isIdeograph(c)) {
      for (char16_t v : data_.simplifiedTraditionalVariants(c)) {
        if (known(v)) close.push_back(v);
      }
      for (char16_t v : data_.otherVariants(c)) {
        if (known(v) && std::find(close.begin(), close.end(), v) == close.end()) far.push_back(v);
      }
    }
    if (folded.size() > 255 || close.size() > 255 || far.size() > 255) {
      error = "too many expansion or variant units for U+" + std::to_string(unsigned(c));
      return false;
    }
    if (!folded.empty() || !close.empty() || !far.empty()) {
      if (expansions_.size() > 0xFFFF) {
        error = "the expansion table outgrows its 16-bit index";
        return false;
      }
      e.expansionIndex = std::uint16_t(expansions_.size());
      e.expansionLength = std::uint8_t(folded.size());
      e.approximationCounts = std::uint16_t(close.size() | (far.size() << 8));
      for (char32_t u : folded) {
        if (u > 0xFFFF) {
          error = "an expansion leaves the 16-bit range";
          return false;
        }
        expansions_.push_back(char16_t(u));
      }
      expansions_.insert(expansions_.end(), close.begin(), close.end());
      expansions_.insert(expansions_.end(), far.begin(), far.end());
    }

    counts_.expansionUnits += folded.size();
    counts_.approximationUnits += close.size() + far.size();
    counts_.unitsWithExpansion += folded.empty() ? 0 : 1;
    counts_.unitsFoldedToSpace += folded.size() == 1 && folded[0] == U' ' ? 1 : 0;
    counts_.ideographsWithVariants += close.empty() && far.empty() ? 0 : 1;
    counts_.wordUnits += (e.classFlags & kWord) ? 1 : 0;
    counts_.isolatedUnits += (e.classFlags & kIsolated) ? 1 : 0;
    counts_.unitsWithLower += e.lower ? 1 : 0;
    counts_.unitsWithUpper += e.upper ? 1 : 0;
    // Compared with today's classes, as the reference figures are.
    bool wordToday = r.assigned && isWordCategoryName(r.category);
    bool letterOrDigitToday = r.assigned && (r.category[0] == 'L' || r.category[0] == 'N');
    if (letterOrDigitToday && !(e.classFlags & kWord)) {
      ++counts_.lettersDigitsAsSeparators;
      if (c >= 0x3400 && c <= 0x4DBF) ++counts_.lettersDigitsAsSeparatorsInExtensionA;
    }
    if (!wordToday && (e.classFlags & kWord)) ++counts_.otherUnitsAsWords;
  }
  counts_.expansionTableUnits = expansions_.size();
  return true;
}

std::string NormalizationTableBuilder::cppSource() const {
  std::string out;
  out.reserve(1 << 21);
  char line[64];
  out += "// Generated by qxtables from the Unicode Character Database " + data_.version() +
         ", characters up to Unicode " + std::to_string(version_.first) + "." +
         std::to_string(version_.second) + ". Do not edit.\n";
  out += "#include \"searchindex/unicode/NormalizationData.h\"\n\nnamespace quarrix {\n\n";
  out += "const NormalizationEntry staticNormalizationData[kNormalizationEntryCount] = {\n";
  for (size_t i = 0; i < entries_.size(); ++i) {
    const TableEntry& e = entries_[i];
    std::snprintf(line, sizeof line, "{%u,%u,%u,%u,%u,%u},", unsigned(e.lower), unsigned(e.upper),
                  unsigned(e.expansionIndex), unsigned(e.expansionLength), unsigned(e.classFlags),
                  unsigned(e.approximationCounts));
    out += line;
    if (i % 8 == 7) out += '\n';
  }
  out += "};\n\n";
  out += "const char16_t staticNormalizationData2[] = {\n";
  for (size_t i = 0; i < expansions_.size(); ++i) {
    std::snprintf(line, sizeof line, "%u,", unsigned(expansions_[i]));
    out += line;
    if (i % 16 == 15) out += '\n';
  }
  if (expansions_.empty()) out += "0";
  out += "};\n\n";
  out += "const std::size_t staticNormalizationData2Size = " + std::to_string(expansions_.size()) +
         ";\n\n}  // namespace quarrix\n";
  return out;
}

std::string NormalizationTableBuilder::report() const {
  std::ostringstream out;
  auto row = [&](const char* what, size_t ours, long reference) {
    char text[160];
    if (reference >= 0) {
      std::snprintf(text, sizeof text, "  %-52s %7zu   (reference %ld)\n", what, ours, reference);
    } else {
      std::snprintf(text, sizeof text, "  %-52s %7zu\n", what, ours);
    }
    out << text;
  };
  out << "qxtables: Unicode character data " << data_.version() << ", characters up to Unicode "
      << version_.first << "." << version_.second << "\n";
  row("expansion table units", counts_.expansionTableUnits, long(kReferenceExpansionTableUnits));
  row("  of which expansions", counts_.expansionUnits, -1);
  row("  of which CJK approximations", counts_.approximationUnits, -1);
  row("units with an expansion", counts_.unitsWithExpansion, -1);
  row("units folded to one space", counts_.unitsFoldedToSpace, long(kReferenceFoldedToSpace));
  row("CJK units with variants", counts_.ideographsWithVariants,
      long(kReferenceIdeographsWithVariants));
  row("letters and digits treated as separators", counts_.lettersDigitsAsSeparators,
      long(kReferenceLettersDigitsAsSeparators));
  row("  of which in CJK extension A", counts_.lettersDigitsAsSeparatorsInExtensionA,
      long(kReferenceLettersDigitsAsSeparatorsInExtensionA));
  row("other units treated as word characters", counts_.otherUnitsAsWords,
      long(kReferenceOtherUnitsAsWords));
  row("word characters", counts_.wordUnits, -1);
  row("isolated characters", counts_.isolatedUnits, -1);
  row("units with a lower-case mapping", counts_.unitsWithLower, -1);
  row("units with an upper-case mapping", counts_.unitsWithUpper, -1);
  return out.str();
}

}  // namespace qxtables
