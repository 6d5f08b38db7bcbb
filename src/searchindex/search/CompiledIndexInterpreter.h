#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "searchindex/search/InterpreterHit.h"
#include "searchindex/search/InterpreterQuery.h"
#include "searchindex/search/MatchedWord.h"
#include "searchindex/utils/BinaryReader.h"

namespace quarrix {

class ANDOperand;
class CompiledIndexInterpreterBestDocs;
class CompiledIndexInterpreterMultiTerms;
class CompiledTrieApproxInterpreter;
class CompiledTrieInterpreter;
class CptANDOperand;
class IndexSections;
class StdANDOperand;
class StringNormalizer;
class Tokenizer;
struct BestDoc;
struct DistanceInformation;
struct StdANDOperandWordPositions;
struct WordPositionsRange;

// The read side of one compiled index file (datastructure/index/IndexFormat.h):
// opens it, then answers paged searches, best-hits suggestions, highlighting
// and entry reads.
//
// Matching: a query becomes an exact AND (no typos) and a typo AND
// (CompiledIndexInterpreterMultiTerms); the exact pass walks the first, and
// the typo pass adds documents that need typos only when the exact pass found
// fewer than the hits wanted. Candidates are ranked by the collector
// (CompiledIndexInterpreterBestDocs, RankingCriteria.h).
//
// Contract for the object layer:
// - The file bytes are untrusted and must stay mapped and unchanged for the
//   interpreter's lifetime (every reader, hit and user-data buffer points
//   into them). A malformed file raises quarrix::Exception from the
//   constructor; a damaged list or record raises it from search, suggest or
//   an entry read. Nothing else is thrown for bad data, and the interpreter
//   stays usable after an exception. The object layer turns these into its
//   own errors at its entry points.
// - Not thread-safe: one search, suggest, highlight, entry read or setting
//   at a time (the caller serialises them). Only stop() may come from
//   another thread. search, suggest and computeHighlightedSnippet clear the
//   stop flags when they start (call clearStop() before _highlight); a
//   stopped operation returns what it had, which the caller discards.
// - Settings the object layer maps: its number of hits for suggest is
//   setNbHitsForSuggest (the collector is sized per operation); a ranking
//   order with a criterion above 6 raises errors::kInvalidSortCriteria.
// - Results (the search result, the suggest list, their hits, matched words
//   and tag counts) stay valid until the next search or suggest.
class CompiledIndexInterpreter {
 public:
  static constexpr uint32_t kDefaultNbHits = 20;
  // Typo thresholds of the typo builder until set.
  static constexpr uint32_t kDefaultMinWordSizeForApprox = 3;
  static constexpr uint32_t kDefaultNbCharsDist2 = 7;

  // Opens the index held by the reader's range (the whole file): checks the
  // header, locates the sections and opens the tries. Raises
  // quarrix::Exception (errors::kNotAnIndex, kIndexVersion,
  // kInvalidBinaryFile, kNotATrie and the byte layer's texts).
  explicit CompiledIndexInterpreter(const BinaryReader& file);
  ~CompiledIndexInterpreter();
  CompiledIndexInterpreter(const CompiledIndexInterpreter&) = delete;
  CompiledIndexInterpreter& operator=(const CompiledIndexInterpreter&) = delete;

  uint32_t nbDocs() const;
  uint32_t formatVersion() const;
  uint32_t classVersion() const;
  bool compactLists() const;
  bool hasGeo() const;
  // Length of the precomputed best-documents lists (the header's suggest count).
  uint32_t storedSuggestNbResults() const;
  // The located sections (sizes of the documents buffer and word trie).
  const IndexSections& sections() const { return *sections_; }

  // Settings (defaults in brackets).
  // Wraps every highlighted part ["<b>", "</b>"].
  void setHighlightPrefixSuffix(std::u16string_view prefix, std::u16string_view suffix);
  const std::u16string& highlightPrefix() const { return highlightPrefix_; }
  const std::u16string& highlightSuffix() const { return highlightSuffix_; }
  // Prefix matching of suggest [both on] and of paged search [both off]:
  // every word a prefix, else only the last word, else whole words only.
  void setSuggestPrefixOnAllWords(bool on) { suggestPrefixOnAllWords_ = on; }
  void setSuggestPrefixOnLastWord(bool on) { suggestPrefixOnLastWord_ = on; }
  void setSearchPrefixOnAllWords(bool on) { searchPrefixOnAllWords_ = on; }
  void setSearchPrefixOnLastWord(bool on) { searchPrefixOnLastWord_ = on; }
  // Size of a suggest answer [20]; the typo builder's big-enough threshold
  // follows it.
  void setNbHitsForSuggest(uint32_t n);
  uint32_t nbHitsForSuggest() const { return nbHitsForSuggest_; }
  // Paged search may use the precomputed lists only when the caller gave a
  // maximum number of hits [off].
  void setMaximumHitsGiven(bool on) { maximumHitsGiven_ = on; }
  // Typo thresholds of the typo builder [3, 7] (see
  // CompiledIndexInterpreterMultiTerms).
  void setTypoThresholds(uint32_t minWordSizeForApprox, uint32_t nbCharsDist2);
  // Ranking order of CompiledIndexInterpreterBestDocs::setRankingOrder [the
  // default order]; a criterion above 6 raises errors::kInvalidSortCriteria.
  void setRankingOrder(const std::vector<uint32_t>* order);
  const std::vector<uint32_t>& rankingOrder() const;

  // One page of hitsPerPage hits (0 counts as 1), page counting from 0,
  // ranked best first. timeBudget is in milliseconds of processor time spent
  // by the typo pass, 0 = unlimited. A query without text, tags or
  // geographic filter lists every document by decreasing indexing score.
  const InterpreterSearchResult& search(const InterpreterQuery& query, uint32_t hitsPerPage,
                                        uint32_t page, uint32_t timeBudget);
  // The nbHitsForSuggest() best hits, without pages.
  const std::vector<InterpreterHit*>& suggest(const InterpreterQuery& query);
  // Hits of the last search or suggest that carried each tag filter, in
  // filter order (counted in OR groups of several known tags over standard
  // lists; 0 otherwise).
  const std::vector<uint32_t>& tagCounts() const { return tagCounts_; }
  // The unique normalised words and the word occurrences of the last query.
  const std::vector<std::u16string>& queryWords() const { return uniqueWords_; }
  const std::vector<TokenMapping>& queryWordMappings() const { return mappings_; }

  // The user data of document did (no data when it has none); its stored
  // name goes to *name when given. A did at or above nbDocs() raises
  // errors::kInvalidDocumentId; a damaged record the reader's texts.
  BinaryReader getEntry(uint32_t did, std::u16string* name = nullptr) const;
  // The same for the document whose unique id is uid; an empty reader for an
  // unknown id or an index without UID trie (versions below 3).
  BinaryReader getEntryByUID(std::u16string_view uid, std::u16string* name = nullptr);

  // Writes text to output with every part that the matched words account for
  // wrapped in the highlight prefix and suffix. Returns the number of
  // single-word highlights in the high 32 bits and, with countMatches, the
  // number of matched words found in the low 32 bits. The tokenizer and
  // normaliser are the caller's (the object layer passes fresh ones).
  uint64_t _highlight(std::u16string_view text, std::span<const InterpreterMatchedWord> matched,
                      std::u16string& output, bool countMatches, Tokenizer& tokenizer,
                      StringNormalizer& normalizer);
  // Writes the window of about 2 x nbWordsInSnippet tokens of text with the
  // best highlighting, highlighted, and returns the number of matched words
  // found in it.
  uint32_t computeHighlightedSnippet(std::u16string_view text,
                                     std::span<const InterpreterMatchedWord> matched,
                                     std::u16string& output, uint32_t nbWordsInSnippet);

  // The processor clock of the time budget (std::clock unless a test sets
  // another).
  using ProcessorClock = std::clock_t (*)();
  void setProcessorClockForTesting(ProcessorClock clock) { clock_ = clock; }

  // Ends the running operation early; any thread.
  void stop();
  void clearStop();
  bool stopped() const { return stop_.load(std::memory_order_relaxed); }

  // The indexing score of document did: format 0 the stored score, 1 to 8
  // the document number, from 9 on nbDocs - 1 - did.
  uint32_t score(uint32_t did) const;

  // Distance in metres (single precision, haversine on a sphere of radius
  // 6,372,797.5 m) from the query centre to the middle of the cells.
  static float geoDistance(float latitude, float longitude, uint32_t latitudeCell,
                           uint32_t longitudeCell);

 private:
  struct Pass;

  void _init();
  void _getTokens(std::u16string_view text);
  // Builds the exact operand and notes how to build the typo operand, which
  // typoOperand() builds only once a typo pass is to run: most keystrokes
  // find enough documents without typos, and the typo-tolerant expansion of
  // the query words is the costliest part of a query.
  void _buildSearchQuery(const InterpreterQuery& query, bool prefixOnAllWords,
                         bool prefixOnLastWord, bool cachedListsAllowed,
                         std::unique_ptr<ANDOperand>& exact);
  // The typo operand of the query _buildSearchQuery last prepared, built on
  // the first call; none when the query has no text or the typo builder added
  // no alternative (the exact pass then finds all its documents).
  ANDOperand* typoOperand(const InterpreterQuery& query);
  void resetResults();
  InterpreterHit& newHit();
  void fillHit(InterpreterHit& hit, const BestDoc& doc);
  void fillEmptyHit(InterpreterHit& hit, uint32_t did, uint32_t rank);
  BinaryReader readRecord(uint32_t did, std::u16string* name) const;

  void _emptySearch(uint32_t hitsPerPage, uint32_t page);
  void _emptySuggest();
  uint32_t _searchComputeBestDocs(const InterpreterQuery& query, uint32_t hitsPerPage,
                                  uint32_t page, uint32_t timeBudget, ANDOperand* exact,
                                  bool& timedOut);
  void _searchFetchResult(uint32_t hitsPerPage, uint32_t page, uint32_t counted, bool timedOut);
  void _suggest(const InterpreterQuery& query, ANDOperand* exact);
  // Walks `op` with the pass of its list kind, then reads its tag counts.
  void runPass(Pass& pass, ANDOperand& op);
  uint32_t runStdPass(Pass& pass, StdANDOperand& op);
  uint32_t runCptPass(Pass& pass, CptANDOperand& op);
  // After each document of a typo pass with a time budget: true (the pass
  // then timed out) when, at a check every `checkEvery` documents, the budget
  // is spent; otherwise counts the document in `iterated`.
  bool typoPassOutOfTime(Pass& pass, uint32_t checkEvery, uint32_t& iterated) const;
  void readTagCounts(const ANDOperand& op, const CompiledIndexInterpreterMultiTerms& builder);
  bool _geolocMatch(const GeolocQuery& geo, const DistanceInformation& info,
                    uint32_t& distance) const;
  void toOccurrences(const std::vector<StdANDOperandWordPositions>& perWord,
                     std::vector<WordPositionsRange>& perOccurrence) const;
  bool _filterCJKPhraseQuery();
  bool _oneDifferentPositionPerCriteria();
  bool assignPositions(std::size_t k);
  void _fillMatchedWords(BestDoc& doc, const std::vector<uint32_t>& listIds,
                         const CompiledIndexInterpreterMultiTerms& builder) const;
  std::pair<uint32_t, uint32_t> highlightWindow(std::u16string_view text,
                                                std::span<const InterpreterMatchedWord> matched,
                                                std::u16string& output);

  BinaryReader file_;
  std::unique_ptr<IndexSections> sections_;
  std::vector<uint32_t> version0Scores_;
  std::unique_ptr<CompiledTrieInterpreter> wordTrie_;
  std::unique_ptr<CompiledTrieInterpreter> uidTrie_;
  std::unique_ptr<CompiledTrieInterpreter> exactTagTrie_;
  std::unique_ptr<CompiledTrieInterpreter> geoTrie_;
  std::unique_ptr<CompiledTrieApproxInterpreter> approx_;
  std::unique_ptr<CompiledIndexInterpreterMultiTerms> exactBuilder_;
  std::unique_ptr<CompiledIndexInterpreterMultiTerms> typoBuilder_;
  std::unique_ptr<CompiledIndexInterpreterBestDocs> bestDocs_;
  // How the typo operand of the query being run is built, and the operand
  // once built.
  using CreateQuery = std::unique_ptr<ANDOperand> (CompiledIndexInterpreterMultiTerms::*)(
      const TagsQuery&, std::span<const std::u16string>, const GeolocQuery&, bool);
  CreateQuery typoCreate_ = nullptr;
  bool typoUseCachedLists_ = false;
  bool typoBuilt_ = false;
  std::unique_ptr<ANDOperand> typo_;
  std::unique_ptr<StringNormalizer> normalizer_;
  std::unique_ptr<Tokenizer> tokenizer_;
  std::unique_ptr<Tokenizer> snippetTokenizer_;
  std::unique_ptr<StringNormalizer> snippetNormalizer_;

  std::u16string highlightPrefix_;
  std::u16string highlightSuffix_;
  bool suggestPrefixOnAllWords_ = true;
  bool suggestPrefixOnLastWord_ = true;
  bool searchPrefixOnAllWords_ = false;
  bool searchPrefixOnLastWord_ = false;
  uint32_t nbHitsForSuggest_ = kDefaultNbHits;
  bool maximumHitsGiven_ = false;
  std::atomic<bool> stop_{false};
  ProcessorClock clock_ = &std::clock;

  InterpreterSearchResult result_;
  std::vector<InterpreterHit*> suggestHits_;
  std::vector<std::unique_ptr<InterpreterHit>> hitPool_;
  std::size_t hitsUsed_ = 0;
  std::vector<uint32_t> tagCounts_;
  std::vector<std::u16string> uniqueWords_;
  std::vector<TokenMapping> mappings_;

  // Scratch of the passes: per occurrence ranges of the word positions and of
  // the merged positions (with the phrase positions appended), the criteria
  // of the distinct-position filter, bit bytes of compact lists.
  std::vector<WordPositionsRange> occurrenceWords_;
  std::vector<WordPositionsRange> occurrenceMerged_;
  std::vector<uint32_t> mergedPositions_;
  std::vector<WordPositionsRange> criteria_;
  std::vector<std::vector<uint32_t>> absolute_;
  std::vector<std::size_t> cursors_;
  std::vector<std::size_t> taken_;
  std::vector<uint32_t> chosen_;
  std::vector<uint8_t> occurrenceBits_;
  // Highlight scratch.
  std::vector<bool> found_;
  std::u16string window_;
  std::u16string windowOutput_;
};

}  // namespace quarrix
