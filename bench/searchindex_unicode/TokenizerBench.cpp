// Cutting and folding speed of the search engine's text folding: what the
// index compiler does for every text it stores and the query side for every
// keystroke. Steady use must not allocate, so the tokenizer and normaliser
// are reused across iterations as the engine reuses them.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/Tokenizer.h"
#include "searchindex/unicode/Utf16.h"

namespace {

std::vector<std::u16string> placeNames() {
  const char* names[] = {
      "Sankt-Peters Straße (Nord)",
      "Café d'Orsay",
      "Musée du Louvre",
      "Kraków Główny",
      "Ærøskøbing Havn",
      "Москва-Сити",
      "Αρχαία Αγορά της Αθήνας",
      "東京タワー",
      "國立故宮博物院",
      "서울역",
      "Piazza San Marco",
      "1/2 Moon Bay ½",
  };
  std::vector<std::u16string> out;
  for (const char* name : names) out.push_back(quarrix::toUtf16(name));
  return out;
}

// Index side: words only, each folded with lower-casing.
void BM_TokenizeNoSepAndFold(benchmark::State& state) {
  auto names = placeNames();
  quarrix::Tokenizer tokenizer;
  std::size_t units = 0;
  for (auto _ : state) {
    for (const auto& name : names) {
      for (const auto& word : tokenizer.tokenizeNoSep(name.data(), name.size())) {
        benchmark::DoNotOptimize(tokenizer.normalizer().normalize(word, true).buffer().data());
      }
      units += name.size();
    }
  }
  state.SetItemsProcessed(std::int64_t(units));
}
BENCHMARK(BM_TokenizeNoSepAndFold);

// Query and highlight side: words and separators.
void BM_Tokenize(benchmark::State& state) {
  auto names = placeNames();
  quarrix::Tokenizer tokenizer;
  std::size_t units = 0;
  for (auto _ : state) {
    for (const auto& name : names) {
      benchmark::DoNotOptimize(tokenizer.tokenize(name).data());
      units += name.size();
    }
  }
  state.SetItemsProcessed(std::int64_t(units));
}
BENCHMARK(BM_Tokenize);

// Folding a long text in one call.
void BM_NormalizeLongText(benchmark::State& state) {
  std::u16string text;
  for (const auto& name : placeNames()) text += name + u" ";
  while (text.size() < 4096) text += text;
  quarrix::StringNormalizer normalizer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(normalizer.normalize(text, true).buffer().data());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_NormalizeLongText);

}  // namespace
