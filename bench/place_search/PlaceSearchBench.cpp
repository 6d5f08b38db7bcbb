// The program's own place search (the search bar's road: the index engine's
// folding, then its search by name over the place, category and user-content
// indexes, ranked by relevance) on the names of Porto and Liechtenstein,
// imported from the OpenStreetMap extracts beside the project, against an
// SQLite FTS5 table of the same names built in the same run.
//
//   BM_Recall/<city>_<Kind>  recall@5: the share of queries whose place (or a
//                            place of the same local name) is among the first
//                            five answered. Counters "ours" and "fts5", and
//                            "queries" (at most 3000, from the city's places
//                            in an order fixed by a seed). The kinds:
//       Exact      the local name as it stands
//       Prefix     its first 60% of characters (at least 3)
//       NoAccent   the name with its accents removed (names that have some)
//       Typo       one letter of its longest word (5 letters or more, not the
//                  first) replaced or deleted, or another letter put in there
//       TwoWords   its two longest words (3 letters or more), in the name's order
//       Reversed   the same two words the other way round
//                            The two word kinds also give "unambiguous",
//                            "ours_unambiguous" and "fts5_unambiguous": the
//                            same over the queries whose two words are not
//                            whole words of five or more places of other names
//                            ("Rua João" names dozens of streets; which one
//                            was meant is not in the text).
//   BM_Keystroke             every prefix of two characters or more of 200
//                            Porto names typed in turn, one place search each:
//                            counters "ours_p50_ms", "ours_p95_ms",
//                            "fts5_p50_ms", "fts5_p95_ms" (FTS5 answering
//                            the same 100 rows the program answers at most).
//   BM_KeystrokeThroughThread the same keystrokes as the search bar sends
//                            them: each posted to the search thread, timed
//                            until its list reaches the delegate on the main
//                            loop (house numbers of the streets found and
//                            typed addresses included; the delegate keeps
//                            each list until the next and hands it back to
//                            the thread, as the search screen does); the
//                            same counters, and "ours_cpu_p50_ms",
//                            "ours_cpu_p95_ms", "fts5_cpu_p50_ms",
//                            "fts5_cpu_p95_ms": the
//                            process's CPU time per keystroke, steadier
//                            than the wall clock on a loaded machine. The
//                            highlights of the first 15 places of each list
//                            are read, as a tablet's list shows them. With
//                            ORV_KEYSTROKE_LISTS=<file> every delivered list
//                            is written there (ids, names, highlighted
//                            texts, districts), to compare two builds.
//                            With ORV_KEYSTROKE_TIMES=<file> a line per
//                            keystroke is written there: the typed text,
//                            its processor and wall ms, FTS5's processor
//                            ms and the places listed (tab-separated), to
//                            see which keystrokes make the slow tail.
//
// FTS5 gets one row per place with all the names the place index holds for
// it, the tokenizer unicode61 with diacritics removed, and each typed word as a
// quoted phrase, the last one as a prefix ("rua" "de" "sa"*), ordered by rank.
// Skipped, with the reason, without the extracts.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectIndexable.h"
#include "places/ORVQuarrixMapObjectFactory.h"
#include "places/ORVSearchThread.h"
#include "places/ORVSearchThreadDelegate.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "searchindex/objects/QXIndex.h"
#include "shell/ORVDocumentStorage.h"
#include "support/IndexScratchShell.h"
#include "support/PortoCity.h"

namespace {

constexpr std::size_t kSample = 3000;  // queries per city and kind at most
constexpr std::size_t kFirst = 5;
constexpr std::size_t kKeystrokeNames = 200;
constexpr int kLanguages = 5;

// One place of a city: its local name and every name its index record holds.
struct Place {
  std::string local;
  std::vector<std::string> names;
};

// FTS5 over the names of one city, rowid = the place's global id.
class Fts5 {
 public:
  explicit Fts5(const std::map<std::int64_t, Place>& places) {
    sqlite3_open(":memory:", &db_);
    sqlite3_exec(db_,
                 "CREATE VIRTUAL TABLE names USING fts5(name, tokenize='unicode61 "
                 "remove_diacritics 2');",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO names(rowid, name) VALUES (?, ?)", -1, &insert, nullptr);
    for (const auto& [id, place] : places) {
      std::string text;
      for (const auto& name : place.names) text += name + "\n";
      sqlite3_bind_int64(insert, 1, id);
      sqlite3_bind_text(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db_, "COMMIT; INSERT INTO names(names) VALUES('optimize');", nullptr, nullptr,
                 nullptr);
    sqlite3_prepare_v2(db_, "SELECT rowid FROM names WHERE names MATCH ? ORDER BY rank LIMIT ?", -1,
                       &query_, nullptr);
  }
  ~Fts5() {
    sqlite3_finalize(query_);
    sqlite3_close(db_);
  }
  Fts5(const Fts5&) = delete;
  Fts5& operator=(const Fts5&) = delete;

  // The typed text as FTS5 takes it: each blank-separated piece a quoted
  // phrase, the last a prefix.
  static std::string match(const std::string& typed) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : typed + " ") {
      if (c == ' ') {
        if (!piece.empty()) pieces.push_back(piece);
        piece.clear();
      } else if (c == '"') {
        piece += "\"\"";
      } else {
        piece += c;
      }
    }
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i != 0) out += ' ';
      out += '"' + pieces[i] + '"';
      if (i + 1 == pieces.size()) out += '*';
    }
    return out;
  }

  std::vector<std::int64_t> search(const std::string& typed, int limit) {
    std::vector<std::int64_t> ids;
    const std::string text = match(typed);
    if (text.empty()) return ids;
    sqlite3_bind_text(query_, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(query_, 2, limit);
    while (sqlite3_step(query_) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(query_, 0));
    sqlite3_reset(query_);
    return ids;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* query_ = nullptr;
};

std::vector<std::string> foldedWordsOf(const std::string& text);

struct City {
  std::shared_ptr<ORVMap> map;
  std::map<std::int64_t, Place> places;  // by global id
  std::unique_ptr<Fts5> fts5;
  // The local names' words, folded (small letters, no accents), in the order
  // of `places`.
  std::vector<std::pair<const Place*, std::vector<std::string>>> foldedWords;
};

// Both cities installed as index maps in one scratch storage.
struct Cities {
  Cities() {
    base::setMinimumLogLevel(base::LogLevel::Error);
    error = portocity::portoUnavailable();
    if (error.empty()) error = portocity::extractUnavailable("liechtenstein.osm.pbf");
    if (!error.empty()) return;
    error = configureIndexScratchShell(scratch.path());
    if (!error.empty()) return;

    const std::string listPath =
        base::files::join(ORVDocumentStorage::storagePath(), ORVMapsList::kFileName);
    if (!ORVMapsList::initDB(listPath)) {
      error = "no maps list";
      return;
    }
    const citygen::OsmCityIdentity identities[] = {
        {9001, "Porto", "PT", 44, "porto"}, {9002, "Liechtenstein", "LI", 44, "liechtenstein"}};
    const char* files[] = {"porto.osm.pbf", "liechtenstein.osm.pbf"};
    std::vector<citygen::OsmImportReport> reports(2);
    for (int i = 0; i < 2; ++i) {
      const citygen::Status status =
          portocity::importExtract(files[i], identities[i], ORVMap::mapsDirectoryPath(),
                                   reports[static_cast<std::size_t>(i)]);
      if (!status.ok()) {
        error = status.error();
        return;
      }
      ORVMap record;
      record.setMapId(identities[i].mapId);
      record.setFileName(identities[i].baseName + ".orvdb");
      record.setVersion(44);
      record.setName(identities[i].name);
      record.setName_localized(identities[i].name);
      record.setCountry(identities[i].country);
      if (!ORVMapsList::saveToLocaleMaps(record)) {
        error = identities[i].name + " is not registered";
        return;
      }
    }
    auto pool = ORVMapDatabasePool::sharedInstance();
    pool->setMapsFileDBPath(listPath);
    for (const auto& installed : pool->maps().value_or(ORVMapSet{})) {
      if (installed->mapId() == 9001) porto.map = installed;
      if (installed->mapId() == 9002) liechtenstein.map = installed;
    }
    if (!porto.map || !liechtenstein.map || !porto.map->indexMap() ||
        !liechtenstein.map->indexMap()) {
      error = "the cities are not installed with their place indexes";
      return;
    }
    pool->setActiveMap(porto.map);
    readPlaces(porto, reports[0]);
    readPlaces(liechtenstein, reports[1]);
  }

  // The places of the map and add-on databases, with the names of their index
  // records.
  void readPlaces(City& city, const citygen::OsmImportReport& report) {
    const auto index = city.map->indexMap();
    for (const std::string& path : {report.mapDatabasePath, report.addonDatabasePath}) {
      base::Database db;
      if (path.empty() || !db.open(path, base::OpenMode::ReadOnly)) continue;
      auto rows = db.query("select MM_OBJECT_ID from mm_object");
      while (rows.next()) {
        const std::int64_t id = city.map->mapId() * 100000 + rows.int64Value("MM_OBJECT_ID");
        const auto record = std::dynamic_pointer_cast<ORVMapObjectIndexable>(
            index->getEntryByUID(std::to_string(id)));
        if (!record || !record->name() || record->name()->empty()) continue;
        Place place;
        place.local = *record->name();
        place.names.push_back(place.local);
        for (int language = 0; language < kLanguages; ++language) {
          const auto name = record->nameForLang(language);
          if (name &&
              std::find(place.names.begin(), place.names.end(), *name) == place.names.end()) {
            place.names.push_back(*name);
          }
        }
        city.places[id] = std::move(place);
      }
    }
    city.fts5 = std::make_unique<Fts5>(city.places);
    for (const auto& [id, place] : city.places) {
      city.foldedWords.emplace_back(&place, foldedWordsOf(place.local));
    }
  }

  portocity::Scratch scratch;
  std::string error;
  City porto;
  City liechtenstein;
};

Cities& cities() {
  static Cities instance;
  return instance;
}

// --- Typed texts ---------------------------------------------------------------------------------

icu::UnicodeString unicode(const std::string& text) {
  return icu::UnicodeString::fromUTF8(text);
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::vector<std::string> wordsOf(const std::string& name) {
  std::vector<std::string> words;
  std::string word;
  for (char c : name + " ") {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

std::int32_t letters(const std::string& word) {
  return unicode(word).countChar32();
}

std::optional<std::string> prefixOf(const std::string& name) {
  const icu::UnicodeString text = unicode(name);
  const std::int32_t length = text.countChar32();
  if (length < 5) return std::nullopt;
  const std::int32_t keep = std::max<std::int32_t>(3, (length * 6 + 9) / 10);
  if (keep >= length) return std::nullopt;
  std::string out = utf8(text.tempSubString(0, text.moveIndex32(0, keep)));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::optional<std::string> withoutAccents(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return std::nullopt;
  const icu::UnicodeString decomposed = nfd->normalize(unicode(name), status);
  if (U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString stripped;
  for (std::int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
    const UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
  }
  std::string out = utf8(stripped);
  if (out == name) return std::nullopt;
  return out;
}

// The words of a text (runs of letters and digits), in small letters and
// without accents.
std::vector<std::string> foldedWordsOf(const std::string& text) {
  const std::string plain = withoutAccents(text).value_or(text);
  icu::UnicodeString folded = unicode(plain);
  folded.foldCase();
  std::vector<std::string> words;
  icu::UnicodeString word;
  for (std::int32_t i = 0; i < folded.length(); i = folded.moveIndex32(i, 1)) {
    const UChar32 c = folded.char32At(i);
    if (u_isalnum(c)) {
      word.append(c);
    } else if (!word.isEmpty()) {
      words.push_back(utf8(word));
      word.remove();
    }
  }
  if (!word.isEmpty()) words.push_back(utf8(word));
  return words;
}

// Whether the typed words name at least kFirst places of other local names as
// well as `local`: every typed word is a whole word of their names. No
// ranking can then be sure to put the place meant among the first five, and
// which one the typist meant is not in the text.
bool ambiguous(const City& city, const std::string& typed, const std::string& local) {
  const std::vector<std::string> words = foldedWordsOf(typed);
  std::size_t others = 0;
  for (const auto& entry : city.foldedWords) {
    if (entry.first->local == local) continue;
    const std::vector<std::string>& nameWords = entry.second;
    const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
      return std::find(nameWords.begin(), nameWords.end(), w) != nameWords.end();
    });
    if (all && ++others >= kFirst) return true;
  }
  return false;
}

std::optional<std::string> withTypo(const std::string& name, std::mt19937& rng) {
  std::vector<std::string> words = wordsOf(name);
  std::size_t longest = words.size();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (letters(words[i]) >= 5 &&
        (longest == words.size() || letters(words[i]) > letters(words[longest]))) {
      longest = i;
    }
  }
  if (longest == words.size()) return std::nullopt;
  icu::UnicodeString word = unicode(words[longest]);
  const std::int32_t length = word.countChar32();
  const std::int32_t at = word.moveIndex32(0, 1 + static_cast<std::int32_t>(rng() % (length - 1)));
  const UChar32 current = word.char32At(at);
  UChar32 other = U'a' + static_cast<UChar32>(rng() % 26);
  if (other == u_tolower(current)) other = other == U'z' ? U'a' : other + 1;
  switch (rng() % 3) {
    case 0:  // replaced
      word.replace(at, U16_LENGTH(current), other);
      break;
    case 1:  // deleted
      word.remove(at, U16_LENGTH(current));
      break;
    default:  // another letter put in
      word.insert(at, other);
      break;
  }
  words[longest] = utf8(word);
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Two words of three letters or more, the two longest, in the name's order.
std::optional<std::pair<std::string, std::string>> twoWordsOf(const std::string& name) {
  std::vector<std::string> words = wordsOf(name);
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (letters(words[i]) >= 3) candidates.push_back(i);
  }
  if (candidates.size() < 2) return std::nullopt;
  std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
    return letters(words[a]) > letters(words[b]);
  });
  std::size_t a = candidates[0];
  std::size_t b = candidates[1];
  if (b < a) std::swap(a, b);
  return std::make_pair(words[a], words[b]);
}

enum class Kind { Exact, Prefix, NoAccent, Typo, TwoWords, Reversed };

std::optional<std::string> typedFor(Kind kind, const std::string& name, std::mt19937& rng) {
  switch (kind) {
    case Kind::Exact:
      return name;
    case Kind::Prefix:
      return prefixOf(name);
    case Kind::NoAccent:
      return withoutAccents(name);
    case Kind::Typo:
      return withTypo(name, rng);
    case Kind::TwoWords:
    case Kind::Reversed: {
      const auto words = twoWordsOf(name);
      if (!words) return std::nullopt;
      return kind == Kind::TwoWords ? words->first + " " + words->second
                                    : words->second + " " + words->first;
    }
  }
  return std::nullopt;
}

// --- Searches ------------------------------------------------------------------------------------

// The program's answer: the global ids of the places, in order.
std::vector<std::int64_t> ourSearch(const City& city, const std::string& typed) {
  // A new engine for every request, as the engine factory makes them.
  ORVQuarrixMapObjectFactory engine;
  const auto result = engine.mapObjectsWithNameInMapLocationSortCriteria(
      engine.normalizeSearchText(typed), city.map, std::nullopt, 1);
  std::vector<std::int64_t> ids;
  for (const auto& place : result->mapObjects()) ids.push_back(place->uniqueId().value_or(-1));
  return ids;
}

bool found(const City& city, const std::vector<std::int64_t>& ids, const std::string& local) {
  for (std::size_t i = 0; i < ids.size() && i < kFirst; ++i) {
    const auto it = city.places.find(ids[i]);
    if (it != city.places.end() && it->second.local == local) return true;
  }
  return false;
}

void BM_Recall(benchmark::State& state, bool isPorto, Kind kind) {
  Cities& all = cities();
  if (!all.error.empty()) {
    state.SkipWithError(all.error.c_str());
    return;
  }
  City& city = isPorto ? all.porto : all.liechtenstein;
  std::vector<const Place*> places;
  for (const auto& [id, place] : city.places) places.push_back(&place);
  std::mt19937 rng(63);
  std::shuffle(places.begin(), places.end(), rng);
  std::size_t queries = 0;
  std::size_t ours = 0;
  std::size_t fts5 = 0;
  // The two word kinds are also counted without their ambiguous queries.
  const bool words = kind == Kind::TwoWords || kind == Kind::Reversed;
  std::size_t clear = 0;
  std::size_t oursClear = 0;
  std::size_t fts5Clear = 0;
  for (auto _ : state) {
    queries = ours = fts5 = clear = oursClear = fts5Clear = 0;
    for (const Place* place : places) {
      if (queries == kSample) break;
      const auto typed = typedFor(kind, place->local, rng);
      if (!typed || letters(*typed) < 2) continue;
      ++queries;
      const bool byUs = found(city, ourSearch(city, *typed), place->local);
      const bool byFts5 = found(city, city.fts5->search(*typed, kFirst), place->local);
      if (byUs) ++ours;
      if (byFts5) ++fts5;
      if (words && !ambiguous(city, *typed, place->local)) {
        ++clear;
        if (byUs) ++oursClear;
        if (byFts5) ++fts5Clear;
      }
    }
  }
  const double n = static_cast<double>(std::max<std::size_t>(queries, 1));
  state.counters["queries"] = static_cast<double>(queries);
  state.counters["ours"] = static_cast<double>(ours) / n;
  state.counters["fts5"] = static_cast<double>(fts5) / n;
  if (words) {
    const double m = static_cast<double>(std::max<std::size_t>(clear, 1));
    state.counters["unambiguous"] = static_cast<double>(clear);
    state.counters["ours_unambiguous"] = static_cast<double>(oursClear) / m;
    state.counters["fts5_unambiguous"] = static_cast<double>(fts5Clear) / m;
  }
}

#define RECALL(city, isPorto, kind)                                \
  BENCHMARK_CAPTURE(BM_Recall, city##_##kind, isPorto, Kind::kind) \
      ->Unit(benchmark::kMillisecond)                              \
      ->Iterations(1)
RECALL(porto, true, Exact);
RECALL(porto, true, Prefix);
RECALL(porto, true, NoAccent);
RECALL(porto, true, Typo);
RECALL(porto, true, TwoWords);
RECALL(porto, true, Reversed);
RECALL(liechtenstein, false, Exact);
RECALL(liechtenstein, false, Prefix);
RECALL(liechtenstein, false, NoAccent);
RECALL(liechtenstein, false, Typo);
RECALL(liechtenstein, false, TwoWords);
RECALL(liechtenstein, false, Reversed);

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  return values[at];
}

// Every prefix of two characters or more of kKeystrokeNames Porto names, in
// a fixed order.
std::vector<std::string> keystrokesOf(const City& city) {
  std::vector<const Place*> places;
  for (const auto& [id, place] : city.places) places.push_back(&place);
  std::mt19937 rng(6302);
  std::shuffle(places.begin(), places.end(), rng);
  places.resize(std::min(places.size(), kKeystrokeNames));
  std::vector<std::string> keystrokes;
  for (const Place* place : places) {
    const icu::UnicodeString name = unicode(place->local);
    for (std::int32_t n = 2; n <= name.countChar32(); ++n) {
      keystrokes.push_back(utf8(name.tempSubString(0, name.moveIndex32(0, n))));
    }
  }
  return keystrokes;
}

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void reportKeystrokes(benchmark::State& state, std::size_t keystrokes,
                      const std::vector<double>& ours, const std::vector<double>& fts5) {
  state.counters["keystrokes"] = static_cast<double>(keystrokes);
  state.counters["ours_p50_ms"] = percentile(ours, 0.50);
  state.counters["ours_p95_ms"] = percentile(ours, 0.95);
  state.counters["fts5_p50_ms"] = percentile(fts5, 0.50);
  state.counters["fts5_p95_ms"] = percentile(fts5, 0.95);
}

void BM_Keystroke(benchmark::State& state) {
  Cities& all = cities();
  if (!all.error.empty()) {
    state.SkipWithError(all.error.c_str());
    return;
  }
  City& city = all.porto;
  const std::vector<std::string> keystrokes = keystrokesOf(city);
  std::vector<double> ours;
  std::vector<double> fts5;
  for (auto _ : state) {
    ours.clear();
    fts5.clear();
    for (const auto& typed : keystrokes) {
      auto start = Clock::now();
      benchmark::DoNotOptimize(ourSearch(city, typed));
      ours.push_back(ms(Clock::now() - start));
      start = Clock::now();
      benchmark::DoNotOptimize(city.fts5->search(typed, 100));
      fts5.push_back(ms(Clock::now() - start));
    }
  }
  reportKeystrokes(state, keystrokes.size(), ours, fts5);
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->Iterations(1);

// The CPU time of the whole process, in milliseconds.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string orNone(const std::optional<std::string>& text) {
  return text ? *text : std::string("-");
}

// Counts the lists the search thread delivers, reads the highlighted texts of
// the rows a tablet's list shows at once (a place's highlights are made when
// first read), and writes the lists to `out` when it is open. As the search
// screen does, it keeps the list it shows until the next replaces it and
// hands the one replaced back to the search thread.
class CountingDelegate : public ORVSearchThreadDelegate {
 public:
  // 1024 points of rows of 69.
  static constexpr std::size_t kRowsShown = 15;

  explicit CountingDelegate(std::weak_ptr<ORVSearchThread> thread) : thread_(std::move(thread)) {}

  void getSearchResultsFromThread(const ORVSearchResults& results) override {
    ORVSearchResults replaced = std::exchange(shown_, results);
    if (const auto thread = thread_.lock()) thread->releaseResults(std::move(replaced));
    ++lists;
    places = results.size();
    for (std::size_t i = 0; i < results.size() && i < kRowsShown; ++i) {
      if (const auto* place = dynamic_cast<const ORVMapObject*>(results[i].get())) {
        benchmark::DoNotOptimize(place->highlightedTitle());
        benchmark::DoNotOptimize(place->highlightedSubTitle());
      }
    }
    if (!out.is_open()) return;
    out << "list " << lists << " " << results.size() << "\n";
    for (const auto& result : results) {
      if (!result) continue;
      out << result->uniqueId().value_or(-1) << "|" << orNone(result->name()) << "|"
          << orNone(result->locationDescription());
      if (const auto* place = dynamic_cast<const ORVMapObject*>(result.get())) {
        out << "|" << orNone(place->highlightedTitle()) << "|"
            << orNone(place->highlightedSubTitle());
      }
      out << "\n";
    }
  }
  void getMapSearchResultsFromThread(const ORVSectionedList<ORVMap>& sections) override {
    (void)sections;
  }
  std::size_t lists = 0;
  std::size_t places = 0;
  std::ofstream out;

 private:
  std::weak_ptr<ORVSearchThread> thread_;
  ORVSearchResults shown_;
};

void BM_KeystrokeThroughThread(benchmark::State& state) {
  Cities& all = cities();
  if (!all.error.empty()) {
    state.SkipWithError(all.error.c_str());
    return;
  }
  City& city = all.porto;
  const std::vector<std::string> keystrokes = keystrokesOf(city);
  base::RunLoop::bindMainToCurrentThread();
  auto thread = std::make_shared<ORVSearchThread>();
  thread->start();
  thread->setActiveMap(city.map);
  thread->setSearchMap(true);
  auto delegate = std::make_shared<CountingDelegate>(thread);
  if (const char* lists = std::getenv("ORV_KEYSTROKE_LISTS")) delegate->out.open(lists);
  thread->setDelegate(delegate);
  std::vector<double> ours, oursCpu;
  std::vector<double> fts5, fts5Cpu;
  std::ofstream times;
  if (const char* path = std::getenv("ORV_KEYSTROKE_TIMES")) times.open(path);
  bool delivered = true;
  for (auto _ : state) {
    ours.clear();
    fts5.clear();
    oursCpu.clear();
    fts5Cpu.clear();
    for (const auto& typed : keystrokes) {
      const std::size_t before = delegate->lists;
      double cpu = processCpuMs();
      auto start = Clock::now();
      thread->performSearchText(ORVSearchParameter{typed, std::nullopt, 1});
      delivered = base::RunLoop::main().runUntil([&] { return delegate->lists != before; }, 30.0) &&
                  delivered;
      ours.push_back(ms(Clock::now() - start));
      oursCpu.push_back(processCpuMs() - cpu);
      cpu = processCpuMs();
      start = Clock::now();
      benchmark::DoNotOptimize(city.fts5->search(typed, 100));
      fts5.push_back(ms(Clock::now() - start));
      fts5Cpu.push_back(processCpuMs() - cpu);
      if (times.is_open()) {
        times << typed << "\t" << oursCpu.back() << "\t" << ours.back() << "\t" << fts5Cpu.back()
              << "\t" << delegate->places << "\n";
      }
    }
  }
  thread->stop();
  if (!delivered) state.SkipWithError("a search list did not arrive");
  reportKeystrokes(state, keystrokes.size(), ours, fts5);
  state.counters["ours_cpu_p50_ms"] = percentile(oursCpu, 0.50);
  state.counters["ours_cpu_p95_ms"] = percentile(oursCpu, 0.95);
  state.counters["fts5_cpu_p50_ms"] = percentile(fts5Cpu, 0.50);
  state.counters["fts5_cpu_p95_ms"] = percentile(fts5Cpu, 0.95);
}
BENCHMARK(BM_KeystrokeThroughThread)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
