// The query side over 100,000 generated place names in five languages,
// beside an SQLite FTS5 table of the same names built in the same run:
// sizes, and queries per second for one-word prefixes, two whole words and
// one-typo words (FTS5 has no typo search; ours alone there).
//
// Both answer the 20 best hits: ours with suggest (one-word prefixes) or a
// paged search of 20 (whole words), FTS5 with MATCH ... ORDER BY rank LIMIT 20.

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include "searchindex/datastructure/index/IndexCompiler.h"
#include "searchindex/datastructure/index/StringToIndex.h"
#include "searchindex/search/CompiledIndexInterpreter.h"
#include "searchindex/search/InterpreterQuery.h"
#include "searchindex/unicode/Utf16.h"
#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/BinaryWriter.h"

namespace {

constexpr std::size_t kNames = 100000;
constexpr uint32_t kHits = 20;

// Kinds of places, in en, de, fr, it, es.
const char* const kTypes[5][16] = {
    {"Museum", "Park", "Church", "Street", "Station", "Bridge", "Gallery", "Library", "Market",
     "Square", "Tower", "Garden", "Theatre", "Hotel", "School", "Castle"},
    {"Museum", "Park", "Kirche", "Straße", "Bahnhof", "Brücke", "Galerie", "Bibliothek", "Markt",
     "Platz", "Turm", "Garten", "Theater", "Hotel", "Schule", "Schloss"},
    {"Musée", "Parc", "Église", "Rue", "Gare", "Pont", "Galerie", "Bibliothèque", "Marché", "Place",
     "Tour", "Jardin", "Théâtre", "Hôtel", "École", "Château"},
    {"Museo", "Parco", "Chiesa", "Via", "Stazione", "Ponte", "Galleria", "Biblioteca", "Mercato",
     "Piazza", "Torre", "Giardino", "Teatro", "Albergo", "Scuola", "Castello"},
    {"Museo", "Parque", "Iglesia", "Calle", "Estación", "Puente", "Galería", "Biblioteca",
     "Mercado", "Plaza", "Torre", "Jardín", "Teatro", "Hotel", "Escuela", "Castillo"},
};
// Indexed by the same language number as the rows of kTypes, so the two tables must keep one
// order: language 3 pairs "Museo" with "di".
const char* const kLinks[5] = {"of", "am", "de", "di", "de"};
const char* const kSyllables[] = {"ba",  "be",  "bi",  "bo",  "ca",  "da",  "do",  "fe", "ga", "gi",
                                  "la",  "le",  "li",  "lo",  "ma",  "me",  "mi",  "mo", "na", "ne",
                                  "ni",  "no",  "pa",  "pe",  "ra",  "re",  "ri",  "ro", "sa", "se",
                                  "si",  "so",  "ta",  "te",  "ti",  "to",  "va",  "ve", "vi", "zo",
                                  "ber", "gar", "mar", "lin", "ton", "dor", "ché", "ñe"};

std::string properName(std::mt19937& rng) {
  std::string s;
  // Two or three syllables, as rng() % 2 adds 0 or 1 to the 2.
  for (int n = 2 + int(rng() % 2); n > 0; --n) s += kSyllables[rng() % std::size(kSyllables)];
  s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// "Garibaldi Museum", "Museo di Garibaldi", "Garibaldi Lomeno Straße" ...
const std::vector<std::string>& names() {
  static const std::vector<std::string> all = [] {
    // A fixed seed with plain remainders, not a standard distribution, gives the same names in
    // each run, so sizes and speeds can be compared between runs. The order of the draws counts
    // too: one draw more or fewer changes the names after it.
    std::mt19937 rng(2026);
    std::vector<std::string> out;
    out.reserve(kNames);
    for (std::size_t i = 0; i < kNames; ++i) {
      const int lang = int(rng() % 5);
      const std::string type = kTypes[lang][rng() % 16];
      const std::string name = properName(rng);
      switch (rng() % 3) {
        case 0:
          // English and German put the kind last, the other three first: "Garibaldi Museum" for
          // language 0, "Museo Garibaldi" for language 3.
          out.push_back(lang == 0 || lang == 1 ? name + " " + type : type + " " + name);
          break;
        case 1:
          out.push_back(type + " " + kLinks[lang] + " " + name);
          break;
        default:
          out.push_back(name + " " + properName(rng) + " " + type);
          break;
      }
    }
    return out;
  }();
  return all;
}

// Compiles from scratch at each call, which is what BM_BuildOurs times; indexBytes() keeps one
// result for the queries.
std::vector<uint8_t> compileIndex() {
  quarrix::IndexCompiler compiler(0, false);
  const auto& all = names();
  const auto n = static_cast<uint32_t>(all.size());
  for (uint32_t i = 0; i < n; ++i) {
    const std::u16string text = quarrix::toUtf16(all[i]);
    // One field spans the whole name. Its length is in UTF-16 units, not UTF-8 bytes: "Straße" has
    // 6 units but 7 bytes.
    const quarrix::StringToIndex field{0, static_cast<uint32_t>(text.size()), 0};
    // The id is the name's position in decimal, the same number the FTS5 table uses as rowid. The
    // value n - 1 - i falls from 99999 for the first name to 0 for the last, so no two entries
    // share it.
    compiler.addEntry(quarrix::toUtf16(std::to_string(i)), std::span(&field, 1), text, n - 1 - i,
                      std::nullopt);
  }
  quarrix::BinaryWriter out;
  compiler._compile(out);
  return out.release();
}

// Builds the FTS5 table in its constructor and deletes the database file in its destructor. The
// search statement is prepared once and reused by run(), so queries are timed without SQL parsing.
// It owns raw SQLite handles, so it must not be copied: a copy would finalize and close them a
// second time.
struct Fts5 {
  Fts5() {
    path = "/tmp/orvane-qxbench-" + std::to_string(::getpid()) + ".sqlite";
    std::remove(path.c_str());
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                 "CREATE VIRTUAL TABLE names USING fts5(name, tokenize='unicode61 "
                 "remove_diacritics 2');",
                 nullptr, nullptr, nullptr);
    // One transaction holds all the inserts; otherwise each row would be a transaction of its own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO names(rowid, name) VALUES (?, ?)", -1, &insert, nullptr);
    const auto& all = names();
    for (std::size_t i = 0; i < all.size(); ++i) {
      sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i));
      // SQLITE_STATIC makes SQLite keep the pointer without copying, which holds because names()
      // is constant and outlives the statement.
      sqlite3_bind_text(insert, 2, all[i].c_str(), -1, SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // VACUUM cannot run inside a transaction, so it follows COMMIT. It also follows 'optimize',
    // which merges the full-text index into one segment and frees pages that VACUUM then drops
    // from the file.
    sqlite3_exec(db, "COMMIT; INSERT INTO names(names) VALUES('optimize'); VACUUM;", nullptr,
                 nullptr, nullptr);
    sqlite3_prepare_v2(db, "SELECT rowid FROM names WHERE names MATCH ? ORDER BY rank LIMIT 20", -1,
                       &query, nullptr);
  }
  ~Fts5() {
    // The statement goes first, since sqlite3_close refuses a connection that still has
    // unfinalized statements.
    sqlite3_finalize(query);
    sqlite3_close(db);
    std::remove(path.c_str());
  }
  int64_t sizeInBytes() const {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT page_count * page_size FROM pragma_page_count(), "
                       "pragma_page_size()",
                       -1, &s, nullptr);
    sqlite3_step(s);
    const int64_t size = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return size;
  }
  int run(const std::string& match) {
    // The binding survives sqlite3_reset, so SQLite takes its own copy instead of holding a
    // pointer into the caller's string.
    sqlite3_bind_text(query, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(query) == SQLITE_ROW) ++rows;
    // A statement that has been stepped must be reset before the next call can bind a new text to
    // it.
    sqlite3_reset(query);
    return rows;
  }
  std::string path;
  sqlite3* db = nullptr;
  sqlite3_stmt* query = nullptr;
};

const std::vector<uint8_t>& indexBytes() {
  static const std::vector<uint8_t> bytes = compileIndex();
  return bytes;
}

quarrix::CompiledIndexInterpreter& interpreter() {
  // indexBytes() completes its own static inside this initializer, so it is destroyed after the
  // interpreter and the bytes outlive their reader.
  static quarrix::CompiledIndexInterpreter index{quarrix::BinaryReader(indexBytes())};
  return index;
}

Fts5& fts5() {
  static Fts5 table;
  return table;
}

// Words of the generated names, picked at fixed places, lower-cased ASCII.
std::vector<std::string> wordsOfNames(std::size_t count, std::size_t minLength) {
  std::vector<std::string> out;
  // 997 shares no factor with 100,000, so the walk passes every name before it meets one again: 0,
  // 997, up to 99700, then 697.
  for (std::size_t i = 0; out.size() < count; i += 997) {
    const std::string& n = names()[i % kNames];
    const std::string first = n.substr(0, n.find(' '));
    bool ascii = first.size() >= minLength;
    for (char c : first) ascii = ascii && c > 0;
    // The callers cut and replace single bytes, which are whole characters only in ASCII.
    if (!ascii) continue;
    std::string lower;
    for (char c : first) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.push_back(lower);
  }
  return out;
}

const std::vector<std::string>& prefixQueries() {
  static const std::vector<std::string> q = [] {
    std::vector<std::string> out = {"mu",  "pa", "sta", "gar", "bib",
                                    "cal", "ri", "to",  "sch", "mar"};
    // Even lengths are cut to three letters and odd ones to four: "museum" gives "mus", "station"
    // gives "stat". With a minimum of 4, each word loses at least one letter. The list ends up
    // with 50 queries.
    for (const std::string& w : wordsOfNames(40, 4)) out.push_back(w.substr(0, 3 + w.size() % 2));
    return out;
  }();
  return q;
}

const std::vector<std::string>& twoWordQueries() {
  static const std::vector<std::string> q = [] {
    std::vector<std::string> out;
    // The fiftieth step from 13 lands on 97964, below kNames, so no position is used twice.
    for (std::size_t i = 13; out.size() < 50; i += 1999) {
      std::string n = names()[i % kNames];
      const std::size_t space = n.find(' ');
      // A name with a single space gives npos here, and substr then keeps it whole: "Garibaldi
      // Museum" stays, while "Museo di Garibaldi" is cut to "museo di".
      const std::size_t second = n.find(' ', space + 1);
      std::string two = n.substr(0, second);
      for (char& c : two) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.push_back(two);
    }
    return out;
  }();
  return q;
}

const std::vector<std::string>& typoQueries() {
  static const std::vector<std::string> q = [] {
    std::vector<std::string> out;
    for (std::string w : wordsOfNames(50, 5)) {
      // "museum" has length 6, so index 3 changes and gives "musxum". The 'y' covers a word whose
      // middle letter is 'x' already, which would otherwise stay correct.
      w[w.size() / 2] = w[w.size() / 2] == 'x' ? 'y' : 'x';  // one substitution
      out.push_back(w);
    }
    return out;
  }();
  return q;
}

// The first touch of indexBytes() and fts5() builds them, so the time shown covers those builds
// where nothing built them earlier. In a full run this comes first and the query benchmarks find
// both ready.
void BM_Sizes(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(indexBytes().size());
    benchmark::DoNotOptimize(fts5().sizeInBytes());
  }
  state.counters["names"] = static_cast<double>(kNames);
  state.counters["ours_bytes"] = static_cast<double>(indexBytes().size());
  state.counters["fts5_bytes"] = static_cast<double>(fts5().sizeInBytes());
}
BENCHMARK(BM_Sizes)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BuildOurs(benchmark::State& state) {
  // Generates the names before the loop, so that only the compilation is timed.
  names();
  for (auto _ : state) benchmark::DoNotOptimize(compileIndex().size());
}
BENCHMARK(BM_BuildOurs)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BuildFts5(benchmark::State& state) {
  names();
  for (auto _ : state) {
    // Scoped to the iteration, so closing the database and deleting its file are timed with the
    // build.
    Fts5 table;
    benchmark::DoNotOptimize(table.sizeInBytes());
  }
}
BENCHMARK(BM_BuildFts5)->Iterations(1)->Unit(benchmark::kMillisecond);

// Runs every query of the list once per iteration; items are queries.
template <class Run>
void queries(benchmark::State& state, const std::vector<std::string>& list, Run run) {
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const std::string& q : list) hits += run(q);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * list.size()));
  // Average results per query, at most 20 for the FTS5 side; a value near 0 would show that a fast
  // engine was finding nothing.
  state.counters["hits_per_query"] =
      static_cast<double>(hits) / static_cast<double>(state.iterations() * list.size());
}

std::size_t oursSuggest(const std::string& text) {
  quarrix::InterpreterQuery q;
  q.setQueryText(quarrix::toUtf16(text));
  quarrix::CompiledIndexInterpreter& index = interpreter();
  // The interpreter is shared by all the benchmarks and settings are made on it, not on the query,
  // so the limit is set again at each call.
  index.setNbHitsForSuggest(kHits);
  return index.suggest(q).size();
}

std::size_t oursWholeWords(const std::string& text) {
  quarrix::InterpreterQuery q;
  q.setQueryText(quarrix::toUtf16(text));
  quarrix::CompiledIndexInterpreter& index = interpreter();
  // Both prefix switches are turned off, so that the last word is not treated as a prefix and the
  // work matches the FTS5 query without a star.
  index.setSearchPrefixOnAllWords(false);
  index.setSearchPrefixOnLastWord(false);
  return index.search(q, kHits, 0, 0).hits.size();
}

void BM_OursOneWordPrefix(benchmark::State& state) {
  queries(state, prefixQueries(), oursSuggest);
}
BENCHMARK(BM_OursOneWordPrefix);

void BM_Fts5OneWordPrefix(benchmark::State& state) {
  // The star turns the word into an FTS5 prefix query: "mu*" finds "Museum" and "Museo".
  queries(state, prefixQueries(), [](const std::string& q) { return fts5().run(q + "*"); });
}
BENCHMARK(BM_Fts5OneWordPrefix);

void BM_OursTwoWords(benchmark::State& state) {
  queries(state, twoWordQueries(), oursWholeWords);
}
BENCHMARK(BM_OursTwoWords);

void BM_Fts5TwoWords(benchmark::State& state) {
  // FTS5 joins bare words with an implicit AND, so both must occur in the name, in either order.
  queries(state, twoWordQueries(), [](const std::string& q) { return fts5().run(q); });
}
BENCHMARK(BM_Fts5TwoWords);

void BM_OursOneTypo(benchmark::State& state) {
  queries(state, typoQueries(), oursWholeWords);
}
BENCHMARK(BM_OursOneTypo);

}  // namespace
