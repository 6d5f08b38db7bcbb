#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qxtables {

class UnicodeCharacterData;

// One entry of the character table, as the engine lays it out.
struct TableEntry {
  char16_t lower = 0;
  char16_t upper = 0;
  std::uint16_t expansionIndex = 0;
  std::uint8_t expansionLength = 0;
  std::uint8_t classFlags = 0;
  std::uint16_t approximationCounts = 0;
};

// Figures of a built table, printed beside the figures of the tables that the
// index files of the downloaded maps were compiled with.
struct TableCounts {
  std::size_t expansionTableUnits = 0;  // expansions + approximations
  std::size_t expansionUnits = 0;
  std::size_t approximationUnits = 0;
  std::size_t unitsWithExpansion = 0;
  std::size_t unitsFoldedToSpace = 0;
  std::size_t ideographsWithVariants = 0;
  std::size_t lettersDigitsAsSeparators = 0;  // by today's categories
  std::size_t lettersDigitsAsSeparatorsInExtensionA = 0;
  std::size_t otherUnitsAsWords = 0;
  std::size_t wordUnits = 0;
  std::size_t isolatedUnits = 0;
  std::size_t unitsWithLower = 0;
  std::size_t unitsWithUpper = 0;
};

// Builds the character table and the expansion table from the Unicode
// character data. Characters assigned after `version` count as unassigned:
// no class, no case mapping, no expansion.
class NormalizationTableBuilder {
 public:
  NormalizationTableBuilder(const UnicodeCharacterData& data, std::pair<int, int> version);

  // False with a message when a value does not fit its field.
  bool build(std::string& error);

  const std::vector<TableEntry>& entries() const { return entries_; }
  const std::vector<char16_t>& expansions() const { return expansions_; }
  const TableCounts& counts() const { return counts_; }

  // The C++ source that defines the engine's two tables.
  std::string cppSource() const;
  // The counts beside the reference figures, one per line.
  std::string report() const;

 private:
  bool known(char32_t c) const;
  std::string category(char32_t c) const;
  bool isWordCategory(char32_t c) const;
  void decompose(char32_t c, std::vector<char32_t>& out) const;
  std::vector<char32_t> expansion(char32_t c) const;

  const UnicodeCharacterData& data_;
  std::pair<int, int> version_;
  std::vector<TableEntry> entries_ = std::vector<TableEntry>(0x10000);
  std::vector<char16_t> expansions_;
  TableCounts counts_;
};

}  // namespace qxtables
