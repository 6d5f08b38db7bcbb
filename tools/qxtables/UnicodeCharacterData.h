#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace qxtables {

// What the generator needs to know of one code point of the Basic Multilingual Plane.
struct CharacterRecord {
  bool assigned = false;
  std::string category = "Cn";          // general category, two letters
  std::string name;                     // as in UnicodeData.txt ("<CJK Ideograph>" for ranges)
  std::vector<char32_t> decomposition;  // canonical or compatibility, one level
  char32_t upper = 0;                   // simple mappings; 0 = none
  char32_t lower = 0;
  std::pair<int, int> age{0, 0};  // major, minor of the version that assigned it
};

// The Unicode Character Database files the tables are made from, read from one
// directory (Debian's unicode-data package installs them in /usr/share/unicode):
// UnicodeData.txt, DerivedAge.txt and Unihan_Variants.txt.bz2.
class UnicodeCharacterData {
 public:
  // Reads the three files; false with a message in `error` when one is
  // missing or malformed.
  bool load(const std::string& directory, std::string& error);

  const CharacterRecord& record(char32_t c) const;
  // "15.0.0", from the header of DerivedAge.txt.
  const std::string& version() const { return version_; }

  // Unihan variants of a BMP ideograph, BMP targets only, sorted and unique.
  // Distance 1: simplified and traditional counterparts. Distance 2: semantic,
  // specialised semantic and z-variants.
  const std::vector<char16_t>& simplifiedTraditionalVariants(char32_t c) const;
  const std::vector<char16_t>& otherVariants(char32_t c) const;

 private:
  bool loadUnicodeData(const std::string& path, std::string& error);
  bool loadAges(const std::string& path, std::string& error);
  bool loadVariants(const std::string& path, std::string& error);

  std::vector<CharacterRecord> records_ = std::vector<CharacterRecord>(0x10000);
  std::vector<std::vector<char16_t>> closeVariants_ = std::vector<std::vector<char16_t>>(0x10000);
  std::vector<std::vector<char16_t>> farVariants_ = std::vector<std::vector<char16_t>>(0x10000);
  std::string version_;
  CharacterRecord outside_;
};

}  // namespace qxtables
