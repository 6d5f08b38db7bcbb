#include "places/ORVQuarrixMapObjectFactory.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalogue/model/ORVMap.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVHubRecordStore.h"
#include "places/ORVMapObjectCategoriesIndexable.h"
#include "places/ORVMapObjectIndexable.h"
#include "places/ORVMapObjectType.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "places/ORVPersonalList.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixCreationObjectFactory.h"
#include "places/ORVQxHit.h"
#include "places/ORVSearchThread.h"
#include "places/ORVUserPlaceCaches.h"
#include "platform/base/Log.h"
#include "searchindex/objects/QXHighlightResult.h"
#include "searchindex/objects/QXHit.h"
#include "searchindex/objects/QXIndex.h"
#include "searchindex/objects/QXIndexDelegate.h"
#include "searchindex/objects/QXSearchQuery.h"
#include "searchindex/objects/QXSearchResult.h"
#include "searchindex/unicode/NormalizationData.h"
#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/Tokenizer.h"
#include "searchindex/unicode/Utf16.h"
#include "shell/ORVCLLocation.h"

namespace {

constexpr const char* kQuarrixMapObjectFactoryLog = "places";
constexpr std::int64_t kHitsPerPage = ORVMapObjectFactoryReturnObject::kHitsPerPage;

// Runs one search of one source; an engine failure (a damaged index or
// record) is logged and gives nothing, so that the other sources still answer.
template <typename Work>
auto guarded(const char* source, Work&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const std::exception& error) {
    base::logError(kQuarrixMapObjectFactoryLog)
        << source << " cannot be searched: " << error.what();
    return {};
  }
}

double recordScore(const QXIndexable* record) {
  if (const auto* indexed = dynamic_cast<const ORVIndexable*>(record)) {
    return indexed->customScore();
  }
  if (const auto* user = dynamic_cast<const ORVHubDataIndexRecord*>(record)) {
    return user->customScore();
  }
  return 0;
}

bool contains(const std::optional<std::string>& text, const char* part) {
  return text && text->find(part) != std::string::npos;
}

void addPlace(ORVPlaceList& places, const std::shared_ptr<ORVMapObject>& place) {
  for (const auto& present : places) {
    if (present == place || present->isEqual(*place)) return;
  }
  places.push_back(place);
}

// Collects the places of one answer without repeats, as addPlace does. Two
// plain public places are equal exactly when their unique ids, or their
// orvane ids, are set and the same: those are looked up by id. A place of
// another kind is compared one by one only with the places of other kinds;
// a plain place already listed equals it exactly when the new place is a
// public place with the same unique or orvane id, or an add-on place that
// overlaps the plain place's key (its orvane id, else its unique id), so
// those are looked up by id too (a list holds a hundred).
class DistinctPlaces {
 public:
  explicit DistinctPlaces(ORVPlaceList& places) : places_(places) {
    // A search by relevance lists at most kMaxPlaces: no set grows then.
    plainPlaces_.reserve(ORVQuarrixMapObjectFactory::kMaxPlaces);
    uniqueIds_.reserve(ORVQuarrixMapObjectFactory::kMaxPlaces);
    orvaneIds_.reserve(ORVQuarrixMapObjectFactory::kMaxPlaces);
  }

  void add(const std::shared_ptr<ORVMapObject>& place) {
    const ORVMapObject& object = *place;
    const bool plain = typeid(object) == typeid(ORVPublicMapObject);
    if (!plain) {
      if (listedPlainEquals(*place) ||
          std::any_of(others_.begin(), others_.end(), [&](const ORVMapObject* other) {
            return other == place.get() || other->isEqual(*place);
          })) {
        return;
      }
      places_.push_back(place);
      others_.push_back(place.get());
      return;
    }
    if (!plainPlaces_.insert(place.get()).second) return;
    const auto& uniqueId = place->uniqueId();
    const auto& orvaneId = place->orvaneId();
    if ((uniqueId && uniqueIds_.contains(*uniqueId)) ||
        (orvaneId && orvaneIds_.contains(*orvaneId)) ||
        std::any_of(others_.begin(), others_.end(),
                    [&](const ORVMapObject* other) { return other->isEqual(*place); })) {
      plainPlaces_.erase(place.get());
      return;
    }
    if (uniqueId) uniqueIds_.emplace(*uniqueId, !orvaneId);
    if (orvaneId) orvaneIds_.insert(*orvaneId);
    places_.push_back(place);
  }

 private:
  // Whether a plain place already listed is equal to `place` (of another
  // kind), as the plain place's isEqual tells.
  bool listedPlainEquals(const ORVMapObject& place) const {
    const auto* publicPlace = dynamic_cast<const ORVPublicMapObject*>(&place);
    if (!publicPlace) return false;
    if (publicPlace->uniqueId() && uniqueIds_.contains(*publicPlace->uniqueId())) return true;
    if (publicPlace->orvaneId() && orvaneIds_.contains(*publicPlace->orvaneId())) return true;
    const auto* addon = dynamic_cast<const ORVAddonPublicMapObject*>(publicPlace);
    if (!addon || !addon->overlappedID()) return false;
    const std::int64_t overlapped = *addon->overlappedID();
    if (orvaneIds_.contains(overlapped)) return true;
    const auto byUniqueId = uniqueIds_.find(overlapped);
    return byUniqueId != uniqueIds_.end() && byUniqueId->second;
  }

  ORVPlaceList& places_;
  std::unordered_set<const ORVMapObject*> plainPlaces_;
  // The ids of the plain places listed. A place's key is its orvane id, else
  // its unique id: the unique ids are marked true when they are the key.
  std::unordered_map<std::int64_t, bool> uniqueIds_;
  std::unordered_set<std::int64_t> orvaneIds_;
  std::vector<const ORVMapObject*> others_;  // the places that are not plain, in order
};

std::shared_ptr<ORVMapObjectFactoryReturnObject> emptyResult() {
  return std::make_shared<ORVMapObjectFactoryReturnObject>();
}

// A delegate that takes the map's asynchronous search results while a name
// search runs; nothing of them is used.
class IgnoringDelegate final : public QXIndexDelegate {};

// The words of a text as the index stores them: cut by the engine's tokenizer,
// folded and lowered. One instance per search (not thread-safe).
class IndexWords {
 public:
  std::vector<std::u16string> of(std::string_view text) {
    std::vector<std::u16string> words;
    const std::u16string units = quarrix::toUtf16(text);
    for (const auto& word : tokenizer_.tokenizeNoSep(units.data(), units.size())) {
      words.push_back(tokenizer_.normalizer().normalize(word, true).buffer());
    }
    return words;
  }

 private:
  quarrix::Tokenizer tokenizer_;
};

// The characters of the record's local name (of its first text for records
// of other kinds); the most there are without one.
std::size_t nameLength(const QXIndexable* record) {
  // A place's name is read where it stands: this runs for every hit.
  std::optional<std::string> other;
  const std::optional<std::string>* name = &other;
  if (const auto* place = dynamic_cast<const ORVMapObjectIndexable*>(record)) {
    name = &place->name();
  } else if (record) {
    if (auto texts = record->textToIndex(); texts && !texts->empty()) other = texts->front();
  }
  if (!*name) return std::numeric_limits<std::size_t>::max();
  // UTF-8: every byte but the continuation bytes starts a character.
  return static_cast<std::size_t>(std::count_if((*name)->begin(), (*name)->end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Whether `text` holds at most `limit` word characters. Folding turns every
// word character into one or more, so a name with more than the typed words'
// characters cannot be what was typed; this spares cutting it.
bool wordUnitsAtMost(std::string_view text, std::size_t limit) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    char32_t c = lead;
    std::size_t length = 1;
    if (lead >= 0xF0) {
      length = 4;  // beyond the 16-bit range: surrogates, never word characters
    } else if (lead >= 0xE0 && i + 2 < text.size()) {
      length = 3;
      c = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
    } else if (lead >= 0xC0 && i + 1 < text.size()) {
      length = 2;
      c = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
    }
    if (length < 4 &&
        (quarrix::staticNormalizationData[c & 0xFFFF].classFlags & quarrix::kWordCharacter) != 0) {
      if (++units > limit) return false;
    }
    i += length;
  }
  return true;
}

// Whether the typed words are, in order, all the words of one of the names the
// record is found by (its local name and its names by language).
bool namedExactly(const QXIndexable& record, const std::vector<std::u16string>& typed,
                  IndexWords& words) {
  if (typed.empty()) return false;
  std::vector<std::string> names;
  if (const auto* place = dynamic_cast<const ORVMapObjectIndexable*>(&record)) {
    if (place->name()) names.push_back(*place->name());
    for (int language = 0; language < ORVGenericMapObject::kLanguageCount; ++language) {
      if (auto name = place->nameForLang(language)) names.push_back(std::move(*name));
    }
  } else if (auto texts = record.textToIndex()) {
    names = std::move(*texts);
  }
  std::size_t typedUnits = 0;
  for (const auto& word : typed) typedUnits += word.size();
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    return wordUnitsAtMost(name, typedUnits) && words.of(name) == typed;
  });
}

// Whether every typed word that `hit` matched in the category index matched a
// word of `nameWords` (a whole word, or the start of one for a prefix): the
// category's texts in the other languages do not count.
bool matchedInName(const QXHit& hit, const std::vector<std::u16string>& nameWords) {
  std::map<std::uint64_t, bool> typedWords;  // sequence id -> matched in the name
  auto note = [&](std::uint64_t sequence, bool matched) {
    typedWords[sequence] = typedWords[sequence] || matched;
  };
  for (std::size_t i = 0; i < hit.matchedWords().size(); ++i) {
    const std::u16string word = quarrix::toUtf16(hit.matchedWords()[i]);
    note(hit.getWordSequenceID(i),
         std::find(nameWords.begin(), nameWords.end(), word) != nameWords.end());
  }
  for (std::size_t i = 0; i < hit.matchedPrefixes().size(); ++i) {
    const std::u16string prefix = quarrix::toUtf16(hit.matchedPrefixes()[i]);
    note(hit.getPrefixSequenceID(i),
         std::any_of(nameWords.begin(), nameWords.end(),
                     [&](const std::u16string& word) { return word.starts_with(prefix); }));
  }
  return !typedWords.empty() && std::all_of(typedWords.begin(), typedWords.end(),
                                            [](const auto& entry) { return entry.second; });
}

// The category tree's name of a tag (the content language's), or nothing when
// the tag names no category of the tree.
std::optional<std::string> treeCategoryName(const std::string& tag) {
  char* end = nullptr;
  const long long id = std::strtoll(tag.c_str(), &end, 10);
  if (end != tag.c_str() && *end == '\0') {
    if (const auto node = ORVMapObjectTypeFactory::sharedInstance()->categoryByCategoryId(id)) {
      return node->nameLocalized();
    }
  }
  return std::nullopt;
}

// The words of the name the program shows for each category found by one
// search: the category tree's name, else the one its record carries. The
// index finds a category once per language, so a tag comes back several
// times; its name is looked up and cut once.
class ShownCategoryWords {
 public:
  // The words of the shown name, or null when the category has no name.
  const std::vector<std::u16string>* of(const ORVMapObjectCategoriesIndexable& category) {
    std::optional<std::string> name;
    if (category.tagID()) {
      auto tree = treeNames_.find(*category.tagID());
      if (tree == treeNames_.end()) {
        tree = treeNames_.emplace(*category.tagID(), treeCategoryName(*category.tagID())).first;
      }
      if (tree->second) name = *tree->second;
    }
    if (!name) name = category.categoryName();
    if (!name) return nullptr;
    auto cut = words_.find(*name);
    if (cut == words_.end()) cut = words_.emplace(*name, indexWords_.of(*name)).first;
    return &cut->second;
  }

 private:
  IndexWords indexWords_;
  std::map<std::string, std::optional<std::string>> treeNames_;
  std::map<std::string, std::vector<std::u16string>> words_;
};

// The values by which two wrapped hits rank by relevance, read once per hit:
// a search ranks a few hundred hits and keeps kMaxPlaces.
struct RelevanceKey {
  bool exactName = false;
  bool plain = false;  // no typo, and not through a category whose name was only begun
  std::uint64_t distance = 0;
  std::uint64_t proximity = 0;
  std::uint64_t firstMatchedWord = 0;
  std::uint64_t nbExactWords = 0;
  double recordScore = 0;
  std::size_t nameLength = 0;
};

// `reported`: the category's hit of a hit through a category, else the hit
// (null: no match values).
RelevanceKey relevanceKey(const QXHit* reported, bool isTag, bool exactName, double recordScore,
                          std::size_t nameLength) {
  RelevanceKey key;
  key.exactName = exactName;
  if (reported) {
    key.distance = reported->distance();
    key.proximity = reported->proximityDistance();
    key.firstMatchedWord = reported->firstMatchedWord();
    key.nbExactWords = reported->nbExactWords();
  }
  key.plain = key.distance == 0 && !(isTag && key.nbExactWords == 0);
  key.recordScore = recordScore;
  key.nameLength = nameLength;
  return key;
}

// Negative when a ranks before b by the match alone (every value but the
// record's score and name length), positive when after, 0 when they match
// alike.
int compareMatch(const RelevanceKey& a, const RelevanceKey& b) {
  const auto order = [](bool first) { return first ? -1 : 1; };
  if (a.exactName != b.exactName) return order(a.exactName);
  if (a.plain != b.plain) return order(a.plain);
  if (a.distance != b.distance) return order(a.distance < b.distance);
  if (a.proximity != b.proximity) return order(a.proximity < b.proximity);
  if (a.firstMatchedWord != b.firstMatchedWord)
    return order(a.firstMatchedWord < b.firstMatchedWord);
  if (a.nbExactWords != b.nbExactWords) return order(a.nbExactWords > b.nbExactWords);
  return 0;
}

bool ranksBefore(const RelevanceKey& a, const RelevanceKey& b) {
  if (const int match = compareMatch(a, b); match != 0) return match < 0;
  if (a.recordScore != b.recordScore) return a.recordScore > b.recordScore;
  return a.nameLength < b.nameLength;
}

RelevanceKey relevanceKey(const ORVQxHit& hit) {
  const QXHit* reported = hit.categoryHit() ? hit.categoryHit().get() : hit.hit().get();
  return relevanceKey(reported, hit.isTag(), hit.exactName(), hit.recordScore(), hit.nameLength());
}

}  // namespace

ORVQuarrixMapObjectFactory::ORVQuarrixMapObjectFactory()
    : searchDelegate_(std::make_shared<IgnoringDelegate>()) {}

ORVQuarrixMapObjectFactory::~ORVQuarrixMapObjectFactory() = default;

// --- Search by name ----------------------------------------------------------------------------

std::string ORVQuarrixMapObjectFactory::normalizeSearchText(const std::string& text) {
  // The index cuts its words at an apostrophe ("Na'am" is "na" and "am"), so a
  // typed one, straight or curly, becomes a blank: the query's words are then
  // the index's.
  static constexpr std::string_view kCurly = "\u2019";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') {
      out += ' ';
    } else if (text.compare(i, kCurly.size(), kCurly) == 0) {
      out += ' ';
      i += kCurly.size() - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool ORVQuarrixMapObjectFactory::compareTextSearchByRelevance(const ORVQxHit& a,
                                                              const ORVQxHit& b) {
  // As the index engine ranks its own hits (the match before the place's
  // score), with the exact name first and the shorter name last. A place
  // whose own name matched without a typo ("Monte" for "Mon") ranks before
  // the places found through a category whose name the typed text only
  // begins ("Monument"); a category named in full ("museum") ranks its
  // places among the names.
  return ranksBefore(relevanceKey(a), relevanceKey(b));
}

bool ORVQuarrixMapObjectFactory::compareTextSearchByDistance(
    const ORVMapObject& a, const ORVMapObject& b, const std::optional<device::Location>& device) {
  const auto& wa = a.orvHit();
  const auto& wb = b.orvHit();
  if (!wa || !wb) return wa && !wb;
  const QXHit* ha = wa->hit().get();
  const QXHit* hb = wb->hit().get();
  if (!ha || !hb) return ha && !hb;
  if (ha->distance() != hb->distance()) return ha->distance() < hb->distance();
  const double ga = a.distanceFromDeviceLocation(device);
  const double gb = b.distanceFromDeviceLocation(device);
  if (ga != gb) return ga < gb;
  if (ha->proximityDistance() != hb->proximityDistance()) {
    return ha->proximityDistance() < hb->proximityDistance();
  }
  return ha->firstMatchedWord() < hb->firstMatchedWord();
}

ORVMapObjectSearchInterface::Result
ORVQuarrixMapObjectFactory::mapObjectsWithNameInMapLocationSortCriteria(
    const std::string& text, const std::shared_ptr<ORVMap>& map,
    const std::optional<device::Location>& location, std::int64_t sortCriteria) {
  if (!map) return emptyResult();
  QXSearchQuery query(kTextHits);
  query.setQueryString(text);
  const auto wrappers = searchForTextInMapLocationSortCriteria(query, *map, location, sortCriteria);

  ORVPlaceList places;
  DistinctPlaces distinct(places);
  ORVHubUserList users;
  ORVQuarrixCreationObjectFactory::DistrictTexts districts;
  for (const auto& wrapper : wrappers) {
    const auto record = wrapper->userData();
    std::shared_ptr<ORVMapObject> place;
    if (const auto* indexed = dynamic_cast<const ORVMapObjectIndexable*>(record.get())) {
      place = ORVQuarrixCreationObjectFactory::mapObjectWithQuarrixDataMapUsers(*indexed, *map,
                                                                                &users, &districts);
    } else if (const auto* user = dynamic_cast<const ORVHubDataIndexRecord*>(record.get())) {
      if (const auto id = user->localMapObjID()) {
        place = ORVPlaceServices::userPlaceCaches()->getMapObject(*id);
      }
    }
    if (!place) continue;
    wrapper->setMapObj(place);
    place->setOrvHit(wrapper);
    distinct.add(place);
  }
  if (sortCriteria == 0) {
    const auto device = ORVCLLocation::sharedInstance()->currentLocationCopy();
    std::stable_sort(places.begin(), places.end(), [&device](const auto& a, const auto& b) {
      return compareTextSearchByDistance(*a, *b, device);
    });
    if (places.size() > kMaxPlaces) places.resize(kMaxPlaces);
  }
  for (const auto& place : places) highlight(*map, *place, *place->orvHit());
  return std::make_shared<ORVMapObjectFactoryReturnObject>(std::move(places), std::move(users));
}

std::vector<std::shared_ptr<ORVQxHit>>
ORVQuarrixMapObjectFactory::searchForTextInMapLocationSortCriteria(
    const QXSearchQuery& textQuery, ORVMap& map, const std::optional<device::Location>& location,
    std::int64_t sortCriteria) {
  map.setQuarrixDelegate(searchDelegate_);
  QXSearchQuery query = textQuery;
  if (location) {
    query.setGeolocQueryWithLatitudeLongitudeRadiusInMeter(
        static_cast<float>(location->coordinate.latitude),
        static_cast<float>(location->coordinate.longitude), kRadius);
  }
  const auto index = map.indexMap();
  IndexWords words;
  const std::vector<std::u16string> typed = words.of(textQuery.strQuery().value_or(""));

  // Every hit is ranked by values read once; only the hits kept are wrapped.
  // The results and category hits stay alive until then.
  struct Candidate {
    const std::shared_ptr<QXHit>* hit;
    const std::shared_ptr<QXHit>* categoryHit;  // null for a hit not through a category
    RelevanceKey key;
  };
  std::vector<Candidate> candidates;
  candidates.reserve(250);
  std::vector<std::shared_ptr<QXSearchResult>> results;
  auto addTextHits = [&](std::shared_ptr<QXSearchResult> result) {
    if (!result) return;
    for (const auto& hit : result->hits()) {
      const QXIndexable* record = hit->userData().get();
      // Only a match without typos can be the name itself.
      const bool exact = hit->distance() == 0 && record && namedExactly(*record, typed, words);
      candidates.push_back(Candidate{
          &hit, nullptr,
          relevanceKey(hit.get(), false, exact, recordScore(record), nameLength(record))});
    }
    results.push_back(std::move(result));
  };

  // Text hits.
  if (index) addTextHits(guarded("the place index", [&] { return index->search(query); }));
  // Hits through matching categories, each category once.
  std::set<std::string> handledTags;
  const std::vector<std::shared_ptr<QXHit>> categoryHits = searchForCategoryInMap(textQuery);
  for (const auto& categoryHit : categoryHits) {
    const auto* category =
        dynamic_cast<const ORVMapObjectCategoriesIndexable*>(categoryHit->userData().get());
    if (!category || !category->tagID() || !handledTags.insert(*category->tagID()).second) {
      continue;
    }
    if (!index) continue;
    // The hits through a category all rank by its match, so when kMaxPlaces
    // hits found so far already rank before that match, none of them could
    // be kept, and its places are not searched at all.
    if (sortCriteria != 0) {
      const RelevanceKey through = relevanceKey(categoryHit.get(), true, false, 0, 0);
      const auto ahead = std::count_if(candidates.begin(), candidates.end(), [&](const auto& c) {
        return compareMatch(c.key, through) < 0;
      });
      if (static_cast<std::size_t>(ahead) >= kMaxPlaces) continue;
    }
    QXSearchQuery tagQuery(kTextHits);
    tagQuery.addTagFilter(*category->tagID());
    if (location) {
      tagQuery.setGeolocQueryWithLatitudeLongitudeRadiusInMeter(
          static_cast<float>(location->coordinate.latitude),
          static_cast<float>(location->coordinate.longitude), kRadius);
    }
    auto result = guarded("the place index", [&] { return index->search(tagQuery); });
    if (!result) continue;
    const QXHit* reported = categoryHit ? categoryHit.get() : nullptr;
    for (const auto& hit : result->hits()) {
      const QXIndexable* record = hit->userData().get();
      candidates.push_back(Candidate{&hit, &categoryHit,
                                     relevanceKey(reported ? reported : hit.get(), true, false,
                                                  recordScore(record), nameLength(record))});
    }
    results.push_back(std::move(result));
  }
  // The user's own places.
  addTextHits(searchForUserContentInMapLocation(textQuery, map, location));
  map.setQuarrixDelegate({});

  std::vector<std::size_t> order(candidates.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (sortCriteria != 0) {
    // Equal hits keep the order in which they were found.
    const auto before = [&candidates](std::size_t a, std::size_t b) {
      if (ranksBefore(candidates[a].key, candidates[b].key)) return true;
      if (ranksBefore(candidates[b].key, candidates[a].key)) return false;
      return a < b;
    };
    if (order.size() > kMaxPlaces) {
      std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kMaxPlaces),
                        order.end(), before);
      order.resize(kMaxPlaces);
    } else {
      std::sort(order.begin(), order.end(), before);
    }
  }

  std::vector<std::shared_ptr<ORVQxHit>> wrappers;
  wrappers.reserve(order.size());
  for (const std::size_t i : order) {
    const Candidate& candidate = candidates[i];
    auto wrapper = ORVQxHit::initWithHit(*candidate.hit);
    wrapper->setNameLength(candidate.key.nameLength);
    wrapper->setRecordScore(candidate.key.recordScore);
    wrapper->setExactName(candidate.key.exactName);
    if (candidate.categoryHit) {
      wrapper->setIsTag(true);
      wrapper->setCategoryHit(*candidate.categoryHit);
    }
    wrappers.push_back(std::move(wrapper));
  }
  return wrappers;
}

std::vector<std::shared_ptr<QXHit>> ORVQuarrixMapObjectFactory::searchForCategoryInMap(
    const QXSearchQuery& textQuery) {
  std::vector<std::shared_ptr<QXHit>> hits;
  const auto index = ORVPlaceServices::recordStore()->categoryIndex();
  if (!index) return hits;
  // The index finds a category by its names in every language; only a match in
  // the name the program shows counts, so more candidates are read than kept.
  QXSearchQuery query(kCategoryCandidates);
  query.setQueryString(textQuery.strQuery());
  const auto result = guarded("the category index", [&] { return index->search(query); });
  if (!result) return hits;
  ShownCategoryWords shown;
  std::vector<std::string> tags;
  for (const auto& hit : result->hits()) {
    const auto* category =
        dynamic_cast<const ORVMapObjectCategoriesIndexable*>(hit->userData().get());
    if (category) {
      const auto* nameWords = shown.of(*category);
      if (nameWords && !matchedInName(*hit, *nameWords)) continue;
    }
    const std::string tag = category && category->tagID() ? *category->tagID() : std::string();
    const auto present = std::find(tags.begin(), tags.end(), tag);
    if (present != tags.end()) {
      // A later hit of the same tag replaces the earlier one.
      hits[static_cast<std::size_t>(present - tags.begin())] = hit;
    } else if (hits.size() < kCategoryHits) {
      tags.push_back(tag);
      hits.push_back(hit);
    }
  }
  return hits;
}

std::shared_ptr<QXSearchResult> ORVQuarrixMapObjectFactory::searchForUserContentInMapLocation(
    const QXSearchQuery& textQuery, ORVMap& map, const std::optional<device::Location>& location) {
  const auto index = ORVPlaceServices::recordStore()->hubIndexFile();
  if (!index) return nullptr;
  QXSearchQuery query(kUserContentHits);
  query.setQueryString(textQuery.strQuery());
  if (location) {
    query.setGeolocQueryWithLatitudeLongitudeRadiusInMeter(
        static_cast<float>(location->coordinate.latitude),
        static_cast<float>(location->coordinate.longitude), kRadius);
  } else {
    const auto tl = map.coordinateTL();
    const auto br = map.coordinateBR();
    query.setGeolocQueryWithP1LatitudeP1LongitudeP2LatitudeP2Longitude(
        static_cast<float>(tl.latitude), static_cast<float>(tl.longitude),
        static_cast<float>(br.latitude), static_cast<float>(br.longitude));
  }
  return guarded("the user-content index", [&] { return index->search(query); });
}

void ORVQuarrixMapObjectFactory::highlight(ORVMap& map, ORVMapObject& place, const ORVQxHit& hit) {
  // The texts are taken now and marked when first read (most places of a list
  // are never shown); the highlighter keeps the index and the hits.
  const auto record = hit.userData();
  if (!hit.hit() || !record) return;
  if (dynamic_cast<const ORVMapObjectIndexable*>(record.get())) {
    auto index = map.indexMap();
    if (!index) return;
    auto title = place.nameLocalized();
    std::optional<std::string> subtitle;
    std::shared_ptr<QXHit> categoryHit;
    if (hit.isTag() && hit.categoryHit()) {
      subtitle = place.mapObjectTypeNameLocalized();
      categoryHit = hit.categoryHit();
    }
    place.setHighlighter([index = std::move(index), found = hit.hit(), title = std::move(title),
                          subtitle = std::move(subtitle), categoryHit = std::move(categoryHit)] {
      ORVMapObject::Highlights made;
      guarded("the place index", [&] {
        if (title) {
          const auto highlighted = index->highlightWithHit(*title, *found);
          if (highlighted && contains(highlighted->highlightedText(), "<em>")) {
            made.title = highlighted->highlightedText();
          }
        }
        if (categoryHit && subtitle) {
          const auto highlighted = index->highlightWithHit(*subtitle, *categoryHit);
          if (highlighted && contains(highlighted->highlightedText(), "<em>")) {
            made.subTitle = highlighted->highlightedText();
          } else {
            made.subTitle = "<em>" + *subtitle + "</em>";
          }
        }
        return 0;
      });
      return made;
    });
  } else if (dynamic_cast<const ORVHubDataIndexRecord*>(record.get())) {
    auto index = ORVPlaceServices::recordStore()->hubIndexFile();
    if (!index || !place.name()) return;
    place.setHighlighter([index = std::move(index), found = hit.hit(), title = *place.name()] {
      ORVMapObject::Highlights made;
      guarded("the user-content index", [&] {
        const auto highlighted = index->highlightWithHit(title, *found);
        if (highlighted && contains(highlighted->highlightedText(), "<em>")) {
          made.title = highlighted->highlightedText();
        }
        return 0;
      });
      return made;
    });
  }
}

// --- Criteria search ------------------------------------------------------------------------

ORVMapObjectSearchInterface::Result
ORVQuarrixMapObjectFactory::criteriaSearchAtPageTagsLocationRadiusMaxHitsToRetrieveMap(
    std::shared_ptr<QXSearchQuery> query, std::int64_t page, const std::vector<std::string>& tags,
    const std::optional<device::Location>& location, std::uint64_t radius,
    std::uint64_t maxHitsToRetrieve, const std::shared_ptr<ORVMap>& map) {
  if (!query) query = std::make_shared<QXSearchQuery>(maxHitsToRetrieve);
  for (const auto& tag : tags) query->addTagFilter(tag);
  if (location) {
    query->setGeolocQueryWithLatitudeLongitudeRadiusInMeter(
        static_cast<float>(location->coordinate.latitude),
        static_cast<float>(location->coordinate.longitude), radius != 0 ? radius : kRadius);
  }
  const auto pageNumber = static_cast<std::uint64_t>(std::max<std::int64_t>(page, 0));
  query->setPaginationWithPageNbHitsPerPage(pageNumber, static_cast<std::uint64_t>(kHitsPerPage));

  auto result = emptyResult();
  const auto index = map ? map->indexMap() : nullptr;
  if (!index) return result;
  const auto found = guarded("the place index", [&] { return index->search(*query); });
  if (!found) return result;
  ORVPlaceList places;
  ORVHubUserList users;
  ORVQuarrixCreationObjectFactory::DistrictTexts districts;
  for (const auto& hit : found->hits()) {
    const auto* record = dynamic_cast<const ORVMapObjectIndexable*>(hit->userData().get());
    if (!record) continue;
    if (auto place = ORVQuarrixCreationObjectFactory::mapObjectWithQuarrixDataMapUsers(
            *record, *map, &users, &districts)) {
      places.push_back(std::move(place));
    }
  }
  if (query->hasGeolocQuery()) {
    const auto device = ORVCLLocation::sharedInstance()->currentLocationCopy();
    std::vector<std::pair<double, std::shared_ptr<ORVMapObject>>> keyed;
    for (auto& place : places) keyed.emplace_back(place->distanceFromDeviceLocation(device), place);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) places[i] = keyed[i].second;
  } else {
    std::stable_sort(places.begin(), places.end(),
                     [](const auto& a, const auto& b) { return a->sortScore() > b->sortScore(); });
  }
  result = std::make_shared<ORVMapObjectFactoryReturnObject>(std::move(places), std::move(users));
  result->setPagingFromQueryPageTotalHits(query, page, found->nbTotalHits());
  return result;
}

std::vector<std::string> ORVQuarrixMapObjectFactory::tagsArrayObjectTypeIDs(
    const std::string& tag, const TypeIds& objectTypeIDs) {
  std::vector<std::string> tags{tag};
  for (const std::int64_t id : objectTypeIDs) {
    tags.push_back(std::to_string(static_cast<std::int32_t>(id)));
  }
  return tags;
}

ORVPlaceList ORVQuarrixMapObjectFactory::filterObjectTypeObjectType(const ORVPlaceList& places,
                                                                    std::int64_t objectType) {
  ORVPlaceList kept;
  for (const auto& place : places) {
    if (place && place->mapObjectRootTypeId() == objectType) kept.push_back(place);
  }
  return kept;
}

namespace {

std::vector<std::string> decimalTexts(const ORVMapObjectSearchInterface::TypeIds& ids) {
  std::vector<std::string> tags;
  for (const std::int64_t id : ids) tags.push_back(std::to_string(id));
  return tags;
}

void removeRoads(ORVMapObjectFactoryReturnObject& result) {
  auto& places = result.mapObjects();
  places.erase(std::remove_if(places.begin(), places.end(),
                              [](const auto& place) { return place->isRoad(); }),
               places.end());
}

}  // namespace

ORVMapObjectSearchInterface::Result ORVQuarrixMapObjectFactory::mapObjectsWithObjTypesInMap(
    const TypeIds& objectTypeIDs, const std::shared_ptr<ORVMap>& map) {
  return criteriaSearchAtPageTagsLocationRadiusMaxHitsToRetrieveMap(
      nullptr, 0, decimalTexts(objectTypeIDs), std::nullopt, 0, 100, map);
}

ORVMapObjectSearchInterface::Result
ORVQuarrixMapObjectFactory::mapObjectsWithObjTypesInMapLocationRadiusPage(
    const std::vector<std::string>& tags, const std::shared_ptr<ORVMap>& map,
    const device::Location& location, std::uint64_t radius, std::int64_t page) {
  const std::uint64_t perTag = 100 / std::max<std::size_t>(tags.size(), 1);
  const std::uint64_t hits = perTag >= 21 ? perTag : 20;
  return criteriaSearchAtPageTagsLocationRadiusMaxHitsToRetrieveMap(nullptr, page, tags, location,
                                                                    radius, hits, map);
}

ORVMapObjectSearchInterface::Result
ORVQuarrixMapObjectFactory::mapObjectsNearLocationActivePOIListOfMapObjectTypes(
    const device::Location& location, const std::shared_ptr<ORVMap>& map,
    const TypeIds& objectTypes) {
  auto result = criteriaSearchAtPageTagsLocationRadiusMaxHitsToRetrieveMap(
      nullptr, 0, decimalTexts(objectTypes), location, 0, 100, map);
  removeRoads(*result);
  return result;
}

ORVMapObjectSearchInterface::Result ORVQuarrixMapObjectFactory::mapObjectsNearestToLocationInMap(
    const device::Location& location, const std::shared_ptr<ORVMap>& map) {
  auto result = criteriaSearchAtPageTagsLocationRadiusMaxHitsToRetrieveMap(nullptr, 0, {}, location,
                                                                           0, 4, map);
  removeRoads(*result);
  return result;
}

ORVMapObjectSearchInterface::Result
ORVQuarrixMapObjectFactory::mapObjectsWithWikiPlusInMapObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs) {
  auto result = criteriaSearchAtPageTagsLocationRadiusMaxHitsToRetrieveMap(
      nullptr, 0, tagsArrayObjectTypeIDs("s2", objectTypeIDs), std::nullopt, 0, 100, map);
  auto& places = result->mapObjects();
  places.erase(std::remove_if(places.begin(), places.end(),
                              [](const auto& place) { return !place->hasWikipediaPage(); }),
               places.end());
  return result;
}

ORVMapObjectSearchInterface::Result ORVQuarrixMapObjectFactory::topPlacesObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs) {
  return criteriaSearchAtPageTagsLocationRadiusMaxHitsToRetrieveMap(
      nullptr, 0, tagsArrayObjectTypeIDs("s6", objectTypeIDs), std::nullopt, 0, 100, map);
}

ORVMapObjectSearchInterface::Result ORVQuarrixMapObjectFactory::cityArticle(
    const std::shared_ptr<ORVMap>& map) {
  return criteriaSearchAtPageTagsLocationRadiusMaxHitsToRetrieveMap(nullptr, 0, {"s7"},
                                                                    std::nullopt, 0, 1, map);
}

ORVMapObjectSearchInterface::Result ORVQuarrixMapObjectFactory::mapObjectsForSearchQueryAtPageInMap(
    const std::shared_ptr<QXSearchQuery>& query, std::int64_t page,
    const std::shared_ptr<ORVMap>& map) {
  return criteriaSearchAtPageTagsLocationRadiusMaxHitsToRetrieveMap(query, page, {}, std::nullopt,
                                                                    0, 100, map);
}

ORVMapObjectSearchInterface::Result
ORVQuarrixMapObjectFactory::mapObjectsForTopPlacesBasedOnScoreObjectTypeIDsSearchQueryAtPage(
    const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs,
    const std::shared_ptr<QXSearchQuery>& searchQuery, std::int64_t page) {
  auto query = searchQuery ? searchQuery : std::make_shared<QXSearchQuery>(100);
  query->setQueryString(std::string());
  auto result = criteriaSearchAtPageTagsLocationRadiusMaxHitsToRetrieveMap(
      query, page, decimalTexts(objectTypeIDs), std::nullopt, 0, 100, map);
  auto& places = result->mapObjects();
  places.erase(std::remove_if(places.begin(), places.end(),
                              [](const auto& place) {
                                const std::int64_t type = place->mapObjectTypeId();
                                return dynamic_cast<ORVAddonPublicMapObject*>(place.get()) ||
                                       type == 1485 || type == 1487;
                              }),
               places.end());
  result->setLastSearchQuery(query);
  return result;
}

std::shared_ptr<ORVMapObject> ORVQuarrixMapObjectFactory::mapObjectWithWikiTitleInMap(
    const std::string& title, const std::shared_ptr<ORVMap>& map) {
  const auto index = map ? map->indexMap() : nullptr;
  if (!index) return nullptr;
  const auto version = guarded("the place index", [&] { return index->getObjectsClassVersion(); });
  base::logInfo(kQuarrixMapObjectFactoryLog) << "place index record class version " << version;
  const std::string tag = version != 0 ? ORVSearchThread::normalizeSearchText(title) : title;
  const auto result = criteriaSearchAtPageTagsLocationRadiusMaxHitsToRetrieveMap(
      nullptr, 0, {tag}, std::nullopt, 0, 5, map);
  return result->mapObjects().empty() ? nullptr : result->mapObjects().front();
}

std::optional<std::vector<std::int64_t>> ORVQuarrixMapObjectFactory::getObjectTypesForCategory(
    std::int64_t categoryId) {
  std::vector<std::int64_t> ids;
  const auto index = ORVPlaceServices::recordStore()->categoryIndex();
  if (!index) return ids;
  QXSearchQuery query(100);
  query.addTagFilter(std::to_string(categoryId));
  const auto result = guarded("the category index", [&] { return index->search(query); });
  if (!result) return ids;
  for (const auto& hit : result->hits()) {
    const auto* category =
        dynamic_cast<const ORVMapObjectCategoriesIndexable*>(hit->userData().get());
    if (!category || !category->tagID()) continue;
    std::int64_t id = 0;
    try {
      id = std::stoll(*category->tagID());
    } catch (const std::exception&) {
      continue;
    }
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

ORVMapObjectSearchInterface::Result
ORVQuarrixMapObjectFactory::mapObjectInAddOnDBWithOrvaneIdsInMap(
    const std::vector<std::int64_t>& ids, const std::shared_ptr<ORVMap>& map) {
  auto result = emptyResult();
  const auto index = map ? map->indexMap() : nullptr;
  if (!index) return result;
  ORVPlaceList places;
  ORVHubUserList users;
  for (const std::int64_t id : ids) {
    const auto entry = guarded("the place index", [&] {
      return index->getEntryByUID(std::to_string(static_cast<std::uint64_t>(id)));
    });
    const auto* record = dynamic_cast<const ORVMapObjectIndexable*>(entry.get());
    if (!record || !record->bookingURL()) continue;
    auto place =
        ORVQuarrixCreationObjectFactory::mapObjectWithQuarrixDataMapUsers(*record, *map, &users);
    if (place && (place->uniqueId() || place->orvaneId())) places.push_back(std::move(place));
  }
  return std::make_shared<ORVMapObjectFactoryReturnObject>(std::move(places), std::move(users));
}

// --- The user's own places
// ------------------------------------------------------------------------

ORVMapObjectSearchInterface::Result ORVQuarrixMapObjectFactory::userPlaces(
    const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs,
    const std::function<bool(ORVMapObject&)>& predicate) {
  ORVHubUserList users;
  ORVPlaceList places = ORVPlaceServices::userPlaceCaches()->filterMapObjectsPredicateUsers(
      map.get(), predicate, users);
  if (!objectTypeIDs.empty()) places = filterObjectTypeObjectType(places, objectTypeIDs.front());
  return std::make_shared<ORVMapObjectFactoryReturnObject>(std::move(places), std::move(users));
}

ORVMapObjectSearchInterface::Result
ORVQuarrixMapObjectFactory::pinnedMapObjectsWithResultObjectObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs) {
  return userPlaces(map, objectTypeIDs,
                    [](ORVMapObject& place) { return place.pinned().value_or(false); });
}

ORVMapObjectSearchInterface::Result ORVQuarrixMapObjectFactory::notesMapObjectsInMapObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs) {
  return userPlaces(map, objectTypeIDs,
                    [](ORVMapObject& place) { return place.note().has_value(); });
}

ORVMapObjectSearchInterface::Result
ORVQuarrixMapObjectFactory::mapObjectsWithRecommendationsInMapObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs) {
  return userPlaces(map, objectTypeIDs, [](ORVMapObject& place) {
    const auto& ratings = place.recommendations();
    return ratings && !ratings->empty();
  });
}

namespace {

// The cached places of these local ids: with a map, its cached places whose
// local id is listed (in the cache's order); without one, each id in turn.
ORVPlaceList membersOf(const std::vector<std::int64_t>& ids, const std::shared_ptr<ORVMap>& map) {
  const auto caches = ORVPlaceServices::userPlaceCaches();
  ORVPlaceList places;
  if (map) {
    for (auto& place : caches->allMapObjectForMap(*map)) {
      const auto id = place ? place->localMapObjectId() : std::nullopt;
      if (id && std::find(ids.begin(), ids.end(), *id) != ids.end()) places.push_back(place);
    }
  } else {
    for (const std::int64_t id : ids) {
      if (auto place = caches->getMapObject(id)) places.push_back(std::move(place));
    }
  }
  return places;
}

void addAuthors(const ORVPlaceList& places, ORVHubUserList& users) {
  for (const auto& place : places) {
    const auto& ratings = place->recommendations();
    if (!ratings) continue;
    for (const auto& rating : *ratings) {
      const auto author = rating ? rating->author() : nullptr;
      if (author && std::find(users.begin(), users.end(), author) == users.end()) {
        users.push_back(author);
      }
    }
  }
}

}  // namespace

ORVMapObjectSearchInterface::Result
ORVQuarrixMapObjectFactory::bookmarkedMapObjectsInMapListObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const ORVPersonalList& list, const TypeIds& objectTypeIDs) {
  // A list that is not stored yet has no members.
  const auto ids = list.id()
                       ? ORVPlaceServices::userPlaceCaches()->getListMapObjectForListId(*list.id())
                       : std::nullopt;
  ORVPlaceList places = ids ? membersOf(*ids, map) : ORVPlaceList{};
  ORVHubUserList users;
  addAuthors(places, users);
  if (!objectTypeIDs.empty()) places = filterObjectTypeObjectType(places, objectTypeIDs.front());
  return std::make_shared<ORVMapObjectFactoryReturnObject>(std::move(places), std::move(users));
}

ORVMapObjectSearchInterface::Result
ORVQuarrixMapObjectFactory::pinnedAndBookmarkMapObjectsWithResultObjectObjectTypeIDs(
    const std::shared_ptr<ORVMap>& map, const TypeIds& objectTypeIDs) {
  auto result = pinnedMapObjectsWithResultObjectObjectTypeIDs(map, objectTypeIDs);
  ORVPlaceList places = result->mapObjects();
  ORVHubUserList users = result->authors().value_or(ORVHubUserList{});
  if (const auto ids = ORVPlaceServices::userPlaceCaches()->getAllListMapObjects()) {
    ORVPlaceList members = membersOf(*ids, map);
    addAuthors(members, users);
    if (!objectTypeIDs.empty())
      members = filterObjectTypeObjectType(members, objectTypeIDs.front());
    for (const auto& member : members) addPlace(places, member);
  }
  return std::make_shared<ORVMapObjectFactoryReturnObject>(std::move(places), std::move(users));
}

ORVMapObjectSearchInterface::Result
ORVQuarrixMapObjectFactory::mapObjectsWithRecommendationsForUserLocation(
    const ORVHubUserRecord&, const std::optional<std::string>&) {
  return nullptr;
}

std::optional<ORVPlaceList> ORVQuarrixMapObjectFactory::pinnedMapObjects() {
  return std::nullopt;
}
