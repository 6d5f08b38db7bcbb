// Search and suggest of CompiledIndexInterpreter: the passes over the AND
// operands, their filters, the geographic test and the hits.

#include <algorithm>
#include <cassert>
#include <ctime>

#include "searchindex/datastructure/index/ANDOperand.h"
#include "searchindex/datastructure/index/DistanceInformation.h"
#include "searchindex/datastructure/index/compactLists/CptANDOperand.h"
#include "searchindex/datastructure/index/stdLists/StdANDOperand.h"
#include "searchindex/datastructure/index/stdLists/StdOROperand.h"
#include "searchindex/search/CompiledIndexInterpreter.h"
#include "searchindex/search/CompiledIndexInterpreterBestDocs.h"
#include "searchindex/search/CompiledIndexInterpreterMultiTerms.h"

namespace quarrix {

namespace {

// A phrase position more than this after the previous one is not kept (the
// positions array holds differences that fit 16 bits).
constexpr uint32_t kMaxPhraseStep = 65535;
// Most criteria the distinct-position filter looks at.
constexpr std::size_t kMaxDistinctCriteria = 5;

// Converts to double before multiplying, so the factor of 1000 cannot overflow the clock type.
// With 1000000 ticks per second, 250000 ticks are 250 milliseconds.
double elapsedMilliseconds(std::clock_t now, std::clock_t start) {
  return static_cast<double>(now - start) * 1000.0 / static_cast<double>(CLOCKS_PER_SEC);
}

}  // namespace

// One walk over an AND operand.
struct CompiledIndexInterpreter::Pass {
  const GeolocQuery& geo;
  // Must be the builder that made the operand, because its tables translate the operand's list
  // numbers into words and tags.
  const CompiledIndexInterpreterMultiTerms& builder;
  bool typoPass = false;
  bool suggest = false;
  // Used only to set how often the typo pass looks at the clock.
  uint32_t hitsPerPage = 1;
  uint32_t timeBudget = 0;  // milliseconds of processor time, 0 = none
  std::clock_t start = 0;
  bool timedOut = false;
  // In a search, the typo pass starts from the exact pass's value, so the final number covers
  // both.
  uint32_t counted = 0;
};

// Resets the count of used hits but keeps the pool. Search and suggest share that pool, so hits
// returned by one call are overwritten by the next call of either.
void CompiledIndexInterpreter::resetResults() {
  result_.nbTotalHits = 0;
  result_.nbPages = 0;
  result_.hits.clear();
  result_.timedOut = false;
  suggestHits_.clear();
  hitsUsed_ = 0;
  tagCounts_.clear();
  uniqueWords_.clear();
  mappings_.clear();
}

// The hit may still hold values from an earlier call, so fillHit and fillEmptyHit must set each
// field, even those that are zero.
InterpreterHit& CompiledIndexInterpreter::newHit() {
  if (hitsUsed_ == hitPool_.size()) hitPool_.push_back(std::make_unique<InterpreterHit>());
  return *hitPool_[hitsUsed_++];
}

void CompiledIndexInterpreter::fillHit(InterpreterHit& hit, const BestDoc& doc) {
  const auto did = static_cast<uint32_t>(doc.documentId);
  hit.documentId = did;
  hit.userData = readRecord(did, &hit.name);
  hit.score = score(did);
  hit.matchedWords = doc.matchedWords;
  // Edits cost 11 or 10, so dividing by ten gives their number: 11 becomes 1 and 22 becomes 2,
  // while a character variant at 1 or 2 becomes 0.
  hit.typos = doc.typos / 10;
  hit.firstApproxPosition = static_cast<uint32_t>(doc.firstApproxPosition);
  hit.proximity = doc.proximity;
  hit.firstMatchedWordPosition = doc.firstMatchedWordPosition;
  hit.geoDistance = doc.geoDistance;
  hit.nbExactWords = doc.nbExactWords;
}

void CompiledIndexInterpreter::fillEmptyHit(InterpreterHit& hit, uint32_t did, uint32_t rank) {
  hit.documentId = did;
  hit.userData = readRecord(did, &hit.name);
  // Except in version 0, the score follows from the rank alone: among 100 documents rank 0 gets 99
  // and rank 99 gets 0.
  hit.score = formatVersion() == 0 ? score(did) : nbDocs() - 1 - rank;
  hit.matchedWords.clear();
  hit.typos = 0;
  hit.firstApproxPosition = 0;
  hit.proximity = 0;
  hit.firstMatchedWordPosition = 0;
  hit.geoDistance = 0;
  hit.nbExactWords = 0;
}

// Documents in decreasing indexing score: the compiler writes the best
// first from version 9 on, last before.
void CompiledIndexInterpreter::_emptySearch(uint32_t hitsPerPage, uint32_t page) {
  const uint32_t n = nbDocs();
  // Computed in 64 bits, as page times page size can exceed 32. A page past the end gives a first
  // above end, and the loop adds no hit.
  const uint64_t first = uint64_t(hitsPerPage) * page;
  const uint64_t end = std::min<uint64_t>(first + hitsPerPage, n);
  for (uint64_t i = first; i < end; ++i) {
    const auto rank = static_cast<uint32_t>(i);
    // Before version 9, with 100 documents, rank 0 is document 99.
    const uint32_t did = formatVersion() < 9 ? n - 1 - rank : rank;
    result_.hits.push_back(&newHit());
    fillEmptyHit(*result_.hits.back(), did, rank);
  }
  result_.nbTotalHits = n;
  // Rounds up: 21 documents at 10 per page make 3 pages, 20 make 2.
  result_.nbPages = static_cast<uint32_t>((uint64_t(n) + hitsPerPage - 1) / hitsPerPage);
}

void CompiledIndexInterpreter::_emptySuggest() {
  const uint32_t n = std::min(nbHitsForSuggest_, nbDocs());
  for (uint32_t rank = 0; rank < n; ++rank) {
    const uint32_t did = formatVersion() < 9 ? nbDocs() - 1 - rank : rank;
    suggestHits_.push_back(&newHit());
    fillEmptyHit(*suggestHits_.back(), did, rank);
  }
}

// Answers a query without text, tags or box straight from document order. Otherwise it builds the
// exact operand, lets the passes fill bestDocs_ and turns the records of the wanted page into
// hits. The returned reference is to a member that the next call clears.
const InterpreterSearchResult& CompiledIndexInterpreter::search(const InterpreterQuery& query,
                                                                uint32_t hitsPerPage, uint32_t page,
                                                                uint32_t timeBudget) {
  clearStop();
  resetResults();
  // A page size of zero would divide by zero in the page count.
  hitsPerPage = std::max<uint32_t>(hitsPerPage, 1);
  if (!query.hasText() && query.tags.empty() && query.geoloc.noGeo) {
    _emptySearch(hitsPerPage, page);
    return result_;
  }
  std::unique_ptr<ANDOperand> exact;
  _buildSearchQuery(query, searchPrefixOnAllWords_, searchPrefixOnLastWord_, maximumHitsGiven_,
                    exact);
  // A missing exact operand does not settle the query, since it may still match with typos.
  if (!exact && typoOperand(query) == nullptr) return result_;
  bool timedOut = false;
  const uint32_t counted =
      _searchComputeBestDocs(query, hitsPerPage, page, timeBudget, exact.get(), timedOut);
  // The passes have put what the hits need into bestDocs_, so the operands can be released before
  // the hits are filled.
  exact.reset();
  typo_.reset();
  _searchFetchResult(hitsPerPage, page, counted, timedOut);
  return result_;
}

const std::vector<InterpreterHit*>& CompiledIndexInterpreter::suggest(
    const InterpreterQuery& query) {
  clearStop();
  resetResults();
  if (!query.hasText() && query.tags.empty() && query.geoloc.noGeo) {
    _emptySuggest();
    return suggestHits_;
  }
  std::unique_ptr<ANDOperand> exact;
  _buildSearchQuery(query, suggestPrefixOnAllWords_, suggestPrefixOnLastWord_, true, exact);
  if (!exact && typoOperand(query) == nullptr) return suggestHits_;
  _suggest(query, exact.get());
  exact.reset();
  typo_.reset();
  return suggestHits_;
}

// Runs the exact pass and adds the typo pass only when the exact one counted fewer documents than
// the requested page needs. Returns the number of matches over both.
uint32_t CompiledIndexInterpreter::_searchComputeBestDocs(const InterpreterQuery& query,
                                                          uint32_t hitsPerPage, uint32_t page,
                                                          uint32_t timeBudget, ANDOperand* exact,
                                                          bool& timedOut) {
  // The collector never needs more records than the index has documents,
  // whatever page is asked for.
  const uint64_t wanted = uint64_t(hitsPerPage) * (uint64_t(page) + 1);
  // Pages count from zero, so page 2 with 10 hits needs 30 records, but an index of 12 documents
  // needs only 12. The lower bound of 1 keeps an empty index from asking for no records.
  const auto needed = static_cast<uint32_t>(std::min<uint64_t>(wanted, std::max(nbDocs(), 1u)));
  bestDocs_->setNbResults(needed);
  bestDocs_->reset();
  // Both passes measure from this moment, so time spent in the exact pass counts against the typo
  // pass. The exact pass itself gets no budget and is not cut short by time.
  const std::clock_t start = clock_();
  tagCounts_.assign(query.tags.size(), 0);

  Pass exactPass{query.geoloc, *exactBuilder_};
  exactPass.hitsPerPage = hitsPerPage;
  exactPass.start = start;
  if (exact != nullptr) runPass(exactPass, *exact);
  uint32_t counted = exactPass.counted;
  ANDOperand* typo = nullptr;
  // The typo operand is asked for last, so it costs nothing when the exact pass was enough or a
  // stop came in.
  if (!stopped() && counted < needed && (typo = typoOperand(query)) != nullptr) {
    Pass typoPass{query.geoloc, *typoBuilder_};
    typoPass.typoPass = true;
    typoPass.hitsPerPage = hitsPerPage;
    typoPass.timeBudget = timeBudget;
    typoPass.start = start;
    // Adding up is correct because the typo pass skips documents without typos, which the exact
    // pass has counted.
    typoPass.counted = counted;
    runPass(typoPass, *typo);
    counted = typoPass.counted;
    timedOut = typoPass.timedOut;
  }
  return counted;
}

// Takes the slice of the sorted records that belongs to the page. Unused records are counted out
// first, so a page past the filled ones gets no hits.
void CompiledIndexInterpreter::_searchFetchResult(uint32_t hitsPerPage, uint32_t page,
                                                  uint32_t counted, bool timedOut) {
  const std::span<BestDoc* const> records = bestDocs_->sortedRecords();
  const uint64_t filled =
      std::count_if(records.begin(), records.end(), [](const BestDoc* d) { return !d->isEmpty(); });
  const uint64_t first = uint64_t(hitsPerPage) * page;
  const uint64_t end = std::min(first + hitsPerPage, filled);
  for (uint64_t i = first; i < end; ++i) {
    result_.hits.push_back(&newHit());
    fillHit(*result_.hits.back(), *records[i]);
  }
  // The total is the passes' count, not the number of records: it includes documents the collector
  // did not keep and those outside the circle.
  result_.nbTotalHits = counted;
  result_.nbPages = static_cast<uint32_t>((uint64_t(counted) + hitsPerPage - 1) / hitsPerPage);
  result_.timedOut = timedOut;
}

// Works like the search but without pages or a time budget, so neither pass is given a start time.
// Typos are tried only when the exact pass counted fewer documents than there are suggestions to
// show.
void CompiledIndexInterpreter::_suggest(const InterpreterQuery& query, ANDOperand* exact) {
  bestDocs_->setNbResults(nbHitsForSuggest_);
  bestDocs_->reset();
  tagCounts_.assign(query.tags.size(), 0);
  Pass exactPass{query.geoloc, *exactBuilder_};
  exactPass.suggest = true;
  if (exact != nullptr) runPass(exactPass, *exact);
  ANDOperand* typo = nullptr;
  if (!stopped() && exactPass.counted < nbHitsForSuggest_ &&
      (typo = typoOperand(query)) != nullptr) {
    Pass typoPass{query.geoloc, *typoBuilder_};
    typoPass.suggest = true;
    typoPass.typoPass = true;
    runPass(typoPass, *typo);
  }
  for (BestDoc* doc : bestDocs_->sortedRecords()) {
    // Unused records are sorted behind the filled ones, so the first empty one ends the list.
    if (doc->isEmpty()) break;
    suggestHits_.push_back(&newHit());
    fillHit(*suggestHits_.back(), *doc);
  }
}

// Operands exist once per unique word, while ranking works per word as typed. For "to be or to"
// there are three unique words and four occurrences, and the range of "to" is listed twice. Only
// ranges are copied; both refer to the same positions.
void CompiledIndexInterpreter::toOccurrences(const std::vector<StdANDOperandWordPositions>& perWord,
                                             std::vector<WordPositionsRange>& perOccurrence) const {
  perOccurrence.clear();
  for (const TokenMapping& m : mappings_) {
    assert(m.uniqueWord < perWord.size());
    const StdANDOperandWordPositions& r = perWord[m.uniqueWord];
    perOccurrence.push_back(WordPositionsRange{r.start, r.count});
  }
}

// The kind is tested before the cast, as the two list kinds share no walk. Tag counts are read
// last because they grow while the operand is walked.
void CompiledIndexInterpreter::runPass(Pass& pass, ANDOperand& op) {
  if (op.kind() == ANDOperand::Kind::Standard) {
    runStdPass(pass, static_cast<StdANDOperand&>(op));
  } else {
    runCptPass(pass, static_cast<CptANDOperand&>(op));
  }
  readTagCounts(op, pass.builder);
}

// Looks at the clock only once in checkEvery documents: with 10, the first look is at the tenth
// document, when iterated is 9. Exact passes and a budget of zero skip the test altogether.
bool CompiledIndexInterpreter::typoPassOutOfTime(Pass& pass, uint32_t checkEvery,
                                                 uint32_t& iterated) const {
  if (!pass.typoPass || pass.timeBudget == 0) return false;
  if ((iterated + 1) % checkEvery == 0 &&
      elapsedMilliseconds(clock_(), pass.start) > pass.timeBudget) {
    pass.timedOut = true;
    return true;
  }
  ++iterated;
  return false;
}

// Takes each document through phrase filter, distinct-position filter, count, geographic test and
// collector. The order matters: the phrase filter builds the criteria that the distinct-position
// filter reads, and the count comes before the geographic test so that it includes documents
// outside the circle.
uint32_t CompiledIndexInterpreter::runStdPass(Pass& pass, StdANDOperand& op) {
  // The operand watches the time as well, since looking for the next common document can itself
  // take long; timedOut() reports that after the loop.
  if (pass.typoPass && pass.timeBudget != 0) op.setTimeBudget(pass.timeBudget, pass.start, clock_);
  // The lower bound keeps the modulo from dividing by zero, and the upper one keeps the checks
  // frequent for large pages.
  const uint32_t checkEvery = std::clamp<uint32_t>(pass.hitsPerPage, 1, 100);
  uint32_t iterated = 0;
  while (!stopped() && op.hasNext()) {
    op.next();
    if (typoPassOutOfTime(pass, checkEvery, iterated)) break;
    const DistanceInformation& info = op.getDistanceInformation();
    // The exact pass found every document that needs no typo.
    if (pass.typoPass && info.typos == 0) continue;

    const StdANDPositions& words = op.getAllWordPositions();
    const StdANDPositions& merged = op.getAllMergedPositions();
    toOccurrences(words.ranges, occurrenceWords_);
    toOccurrences(merged.ranges, occurrenceMerged_);
    // A working copy, because the phrase filter appends phrase positions to it and the operand's
    // own array has to stay as it is.
    mergedPositions_.assign(merged.positions.begin(), merged.positions.end());
    if (!_filterCJKPhraseQuery()) continue;
    const bool distinct = _oneDifferentPositionPerCriteria();
    if (pass.suggest && !pass.typoPass) ++pass.counted;  // counted, but ranked only if distinct
    if (!distinct) continue;
    if (!pass.suggest) ++pass.counted;  // counted even outside the circle

    const uint32_t did = op.getDID();
    uint32_t distance = 0;
    if (!_geolocMatch(pass.geo, info, distance)) continue;
    // Ranking gets the unmerged positions; the merged ones served only the two filters.
    BestDoc* doc = bestDocs_->add(
        did, distance, info.nbExactWords, static_cast<int32_t>(score(did)), info.typos,
        static_cast<int32_t>(info.firstApproxPosition), occurrenceWords_, words.positions);
    // A null record means there is nothing to fill in. The list numbers belong to the current
    // document, so they must be read before the operand moves on.
    if (doc != nullptr) _fillMatchedWords(*doc, op.getAllListIds(), pass.builder);
  }
  if (op.timedOut()) pass.timedOut = true;
  return pass.counted;
}

// Compact lists give a byte per word instead of positions, so neither the phrase filter nor the
// distinct-position filter runs here. Counting, typo skipping and the geographic test follow the
// standard pass.
uint32_t CompiledIndexInterpreter::runCptPass(Pass& pass, CptANDOperand& op) {
  const uint32_t checkEvery = std::clamp<uint32_t>(pass.hitsPerPage, 1, 100);
  uint32_t iterated = 0;
  while (!stopped() && op.hasNext()) {
    op.next();
    if (typoPassOutOfTime(pass, checkEvery, iterated)) break;
    const DistanceInformation& info = op.getDistanceInformation();
    if (pass.typoPass && info.typos == 0) continue;
    if (!pass.typoPass || !pass.suggest) ++pass.counted;

    const uint32_t did = op.getDID();
    uint32_t distance = 0;
    if (!_geolocMatch(pass.geo, info, distance)) continue;
    const std::vector<uint8_t>& bits = op.getAllBitBytes();
    occurrenceBits_.clear();
    for (const TokenMapping& m : mappings_) {
      assert(m.uniqueWord < bits.size());
      // Repeats the byte of a unique word for each place it was typed, as toOccurrences does with
      // ranges.
      occurrenceBits_.push_back(bits[m.uniqueWord]);
    }
    BestDoc* doc =
        bestDocs_->addCompact(did, distance, static_cast<int32_t>(score(did)), info.typos,
                              static_cast<int32_t>(info.firstApproxPosition), occurrenceBits_);
    if (doc != nullptr) _fillMatchedWords(*doc, op.getAllListIds(), pass.builder);
  }
  return pass.counted;
}

void CompiledIndexInterpreter::readTagCounts(const ANDOperand& op,
                                             const CompiledIndexInterpreterMultiTerms& builder) {
  // Cleared first, so the counts describe the last pass that ran and are not a sum of both.
  std::fill(tagCounts_.begin(), tagCounts_.end(), 0);
  if (op.kind() != ANDOperand::Kind::Standard) return;
  const auto& a = static_cast<const StdANDOperand&>(op);
  // An operand without documents was never added: nothing matched.
  if (a.nbOperands() != a.nbLists()) return;
  const std::vector<TagToOROperand>& tags = builder.tagToOROperand();
  for (std::size_t i = 0; i < tags.size() && i < tagCounts_.size(); ++i) {
    const TagToOROperand& t = tags[i];
    // Tags missing from the index and tags that are alone in their group keep a count of 0.
    if (t.operand < 0 || !t.counted) continue;
    const std::vector<uint32_t>& counts = a.operand(static_cast<std::size_t>(t.operand)).counts();
    if (t.listNumber < counts.size()) tagCounts_[i] = counts[t.listNumber];
  }
}

// Finds the dictionary word behind each typed word from the list that matched: with a first
// matched word of 4 and list number 2, it is words[6]. These words live in the builder's pool, so
// they hold only until its next build.
void CompiledIndexInterpreter::_fillMatchedWords(
    BestDoc& doc, const std::vector<uint32_t>& listIds,
    const CompiledIndexInterpreterMultiTerms& builder) const {
  const std::vector<OrListToWord>& operands = builder.orListToWord();
  const std::vector<MatchedWord*>& words = builder.matchedWords();
  for (const TokenMapping& m : mappings_) {
    assert(m.uniqueWord < listIds.size() && m.uniqueWord < operands.size());
    const OrListToWord& entry = operands[m.uniqueWord];
    if (!entry.hasWords) continue;
    const std::size_t index =
        static_cast<std::size_t>(entry.firstMatchedWord) + listIds[m.uniqueWord];
    assert(index < words.size());
    doc.matchedWords.push_back(InterpreterMatchedWord{words[index], m.separatorCount});
  }
}

// Occurrences typed together (the same separator count, as CJK characters
// are) must stand next to each other in that order; each such phrase becomes
// one criterion of the distinct-position filter, every other occurrence one
// of its own.
bool CompiledIndexInterpreter::_filterCJKPhraseQuery() {
  criteria_.clear();
  const std::size_t n = occurrenceMerged_.size();
  // One occurrence has no neighbour to stand next to. The criteria stay empty, and the
  // distinct-position filter then lets the document through.
  if (n < 2) return true;
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    while (j + 1 < n && mappings_[j + 1].separatorCount == mappings_[i].separatorCount) ++j;
    if (j == i) {
      criteria_.push_back(occurrenceMerged_[i]);
      ++i;
      continue;
    }
    const std::size_t words = j - i + 1;
    if (absolute_.size() < words) absolute_.resize(words);
    for (std::size_t w = 0; w < words; ++w) {
      const WordPositionsRange& r = occurrenceMerged_[i + w];
      std::vector<uint32_t>& abs = absolute_[w];
      abs.clear();
      uint32_t p = 0;
      for (uint32_t k = 0; k < r.count; ++k) {
        // Positions are stored as differences: 5, 3, 4 stand for positions 5, 8 and 12.
        p += mergedPositions_[r.start + k];
        abs.push_back(p);
      }
    }
    // One cursor per word, moving only forward. This works because the start positions rise and
    // the targets rise with them, so each position list is read once.
    cursors_.assign(words, 0);
    const auto phraseStart = static_cast<uint32_t>(mergedPositions_.size());
    uint32_t count = 0;
    uint32_t previous = 0;
    bool exhausted = false;
    for (uint32_t p : absolute_[0]) {
      bool ok = true;
      for (std::size_t w = 1; w < words && ok; ++w) {
        // The word w places after the first must stand exactly w further on. With the first word
        // at 3 and 7 and the second at 4 and 9, start 3 finds 4, while start 7 wants 8, meets 9
        // and fails. The 64-bit sum cannot wrap.
        const uint64_t target = uint64_t(p) + w;
        std::size_t& c = cursors_[w];
        while (c < absolute_[w].size() && absolute_[w][c] < target) ++c;
        if (c == absolute_[w].size()) {
          // Later starts have larger targets still, so once one word has run out no further phrase
          // can be found.
          exhausted = true;
          ok = false;
        } else if (absolute_[w][c] != target) {
          ok = false;
        }
      }
      if (ok) {
        if (count == 0) {
          mergedPositions_.push_back(p);
        } else if (p - previous <= kMaxPhraseStep) {
          // Written as a difference like the other ranges, so the distinct-position filter can
          // decode words and phrases in the same way.
          mergedPositions_.push_back(p - previous);
        } else {
          // previous stays at the last kept position, which keeps the stored differences correct.
          // Positions only rise, so the later ones are dropped as well.
          continue;
        }
        previous = p;
        ++count;
      }
      if (exhausted) break;
    }
    if (count == 0) return false;
    // The phrase is represented by the positions of its first word alone.
    criteria_.push_back(WordPositionsRange{phraseStart, count});
    i = j + 1;
  }
  return true;
}

// Two query words may not be satisfied by the same word of the document.
// Criteria with as many positions as there are criteria can always find a
// free one and are left out.
bool CompiledIndexInterpreter::_oneDifferentPositionPerCriteria() {
  taken_.clear();
  for (std::size_t c = 0; c < criteria_.size() && taken_.size() < kMaxDistinctCriteria; ++c) {
    // With three criteria, one with two positions is kept and one with three is left out, because
    // the other two can occupy at most two of its places. A criterion without positions is left
    // out too, as it could never be given one.
    if (criteria_[c].count >= 1 && criteria_[c].count < criteria_.size()) taken_.push_back(c);
  }
  // A single tight criterion has no other to clash with, and the roomy ones find a place in any
  // case.
  if (taken_.size() < 2) return true;
  if (absolute_.size() < taken_.size()) absolute_.resize(taken_.size());
  for (std::size_t t = 0; t < taken_.size(); ++t) {
    // Reuses the buffers of the phrase filter, which has finished with them; its phrases are kept
    // in mergedPositions_.
    const WordPositionsRange& r = criteria_[taken_[t]];
    std::vector<uint32_t>& abs = absolute_[t];
    abs.clear();
    uint32_t p = 0;
    for (uint32_t k = 0; k < r.count; ++k) {
      assert(r.start + k < mergedPositions_.size());
      p += mergedPositions_[r.start + k];
      abs.push_back(p);
    }
  }
  chosen_.clear();
  return assignPositions(0);
}

// Gives criterion k the first free position and tries the rest, stepping back when that fails. For
// {4, 9} and {4} it takes 4, finds nothing for the second, returns to take 9 and then succeeds
// with 4. The cap on criteria and their short lists keep the search small.
bool CompiledIndexInterpreter::assignPositions(std::size_t k) {
  if (k == taken_.size()) return true;
  for (uint32_t p : absolute_[k]) {
    if (std::find(chosen_.begin(), chosen_.end(), p) != chosen_.end()) continue;
    chosen_.push_back(p);
    if (assignPositions(k + 1)) return true;
    chosen_.pop_back();
  }
  return false;
}

}  // namespace quarrix
