// Arbitrary UTF-16 units and UTF-8 bytes through the tokenizer, the normaliser
// and the UTF conversions: nothing crashes, tokens join back to the text, the
// word list is the word tokens, and folding never shortens a text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "searchindex/unicode/QXStringNormalizer.h"
#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/Tokenizer.h"
#include "searchindex/unicode/Utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static quarrix::Tokenizer tokenizer;
  static quarrix::QXStringNormalizer application;

  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    units.push_back(char16_t(data[i] | data[i + 1] << 8));
  quarrix::ExtraIsolatedSet extra;
  if (size > 0) extra.assign(data[0], false);
  if (size > 1 && data[1] < extra.size()) extra[data[1]] = true;

  std::u16string joined;
  std::size_t wordTokens = 0;
  for (const quarrix::Token& token : tokenizer.tokenize(units, extra)) {
    if (token.units.empty()) std::abort();
    joined += token.units;
    if (!token.separator) ++wordTokens;
  }
  if (joined != units) std::abort();
  auto words = tokenizer.tokenizeNoSep(units.data(), units.size(), extra);
  if (words.size() != wordTokens) std::abort();
  for (const std::u16string& word : words) {
    if (tokenizer.normalizer().normalize(word, true).buffer().size() < word.size()) std::abort();
  }

  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string decoded = quarrix::toUtf16(bytes);
  if (quarrix::toUtf16(quarrix::toUtf8(decoded)) != decoded) std::abort();
  application.normalizeLowercase(bytes, size % 2 == 0);
  return 0;
}
