// qxsearch: searches a compiled index file and prints one page of ranked hits
// with their match statistics and the hit's user data highlighted.
//
//   qxsearch INDEX.idx "QUERY" [--page N] [--hits N] [--around LAT,LON,RADIUS]
//            [--tags TAG[|TAG...][,TAG...]] [--prefix last|all|none]
//
// --tags: tags separated by "," must all be carried; tags separated by "|"
// form a group of which one is enough. --prefix: which query words may match
// as the beginning of a word (default: the last one, as typed). The user data
// is shown as text (qxcompile stores its "data" field there).

#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/ProgramMain.h"
#include "searchindex/search/CompiledIndexInterpreter.h"
#include "searchindex/search/InterpreterQuery.h"
#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/Tokenizer.h"
#include "searchindex/unicode/Utf16.h"
#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/Exception.h"

namespace {

constexpr const char* kMainLog = "qxsearch";

void usage() {
  std::cerr << "usage: qxsearch INDEX.idx \"QUERY\" [--page N] [--hits N] "
               "[--around LAT,LON,RADIUS] [--tags TAG[|TAG...][,TAG...]] "
               "[--prefix last|all|none]\n";
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) out.push_back(part);
  return out;
}

std::optional<uint32_t> parseCount(const std::string& text) {
  try {
    std::size_t used = 0;
    const unsigned long v = std::stoul(text, &used);
    if (used != text.size() || v > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(v);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A whole text that is a finite number, or nothing ("nan", "inf", "48x" are not).
std::optional<float> parseDegrees(const std::string& text) {
  try {
    std::size_t used = 0;
    const float value = std::stof(text, &used);
    if (used != text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool parseAround(const std::string& text, quarrix::GeolocQuery& geo) {
  const std::vector<std::string> parts = split(text, ',');
  if (parts.size() != 3) return false;
  const auto lat = parseDegrees(parts[0]);
  const auto lon = parseDegrees(parts[1]);
  const auto radius = parseCount(parts[2]);
  if (!lat || !lon || !radius || *lat < -90 || *lat > 90 || *lon < -180 || *lon > 180) {
    return false;
  }
  geo.setAroundLatLng(*lat, *lon, *radius);
  return true;
}

void addTags(const std::string& text, quarrix::InterpreterQuery& query) {
  // Each comma-separated part is a group of its own; "|" joins tags in one.
  uint32_t group = 1000;
  for (const std::string& part : split(text, ',')) {
    for (const std::string& tag : split(part, '|'))
      query.addTagFilter(quarrix::toUtf16(tag), group);
    ++group;
  }
}

int run(int argc, char** argv) {
  const base::CommandLine args(argc, argv);
  if (!args.error().empty() || args.positional().size() != 2) {
    if (!args.error().empty()) base::logError(kMainLog) << args.error();
    usage();
    return 2;
  }
  const std::string path = args.positional()[0];
  const auto page = parseCount(args.value("page", "0"));
  const auto hits = parseCount(args.value("hits", "10"));
  const std::string prefix = args.value("prefix", "last");
  if (!page || !hits || *hits == 0 || (prefix != "last" && prefix != "all" && prefix != "none")) {
    usage();
    return 2;
  }
  quarrix::InterpreterQuery query;
  query.setQueryText(quarrix::toUtf16(args.positional()[1]));
  if (const auto around = args.value("around"); around && !parseAround(*around, query.geoloc)) {
    base::logError(kMainLog) << "--around wants LAT,LON,RADIUS in degrees and metres";
    usage();
    return 2;
  }
  if (const auto tags = args.value("tags")) addTags(*tags, query);

  const std::optional<std::string> bytes = base::files::readFile(path);
  if (!bytes) {
    base::logError(kMainLog) << "cannot read " << path;
    return 1;
  }
  try {
    quarrix::CompiledIndexInterpreter index{quarrix::BinaryReader(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()))};
    index.setSearchPrefixOnAllWords(prefix == "all");
    index.setSearchPrefixOnLastWord(prefix == "last");
    const quarrix::InterpreterSearchResult& result = index.search(query, *hits, *page, 0);
    std::cout << result.nbTotalHits << " hits, page " << *page << " of " << result.nbPages << "\n";

    quarrix::StringNormalizer normalizer;
    quarrix::Tokenizer tokenizer(normalizer);
    std::u16string highlighted;
    uint64_t rank = uint64_t(*page) * *hits;
    for (const quarrix::InterpreterHit* hit : result.hits) {
      std::cout << ++rank << ". document " << hit->documentId << "  score " << hit->score
                << "  typos " << hit->typos << "  proximity " << hit->proximity << "  first word "
                << hit->firstMatchedWordPosition << "  exact " << hit->nbExactWords << "  distance "
                << hit->geoDistance << " m\n   matched:";
      for (const quarrix::InterpreterMatchedWord& m : hit->matchedWords) {
        std::cout << " " << quarrix::toUtf8(m.word->units) << (m.word->isPrefix ? "*" : "");
      }
      std::cout << "\n";
      const auto data = hit->userData.bytes();
      if (!data.empty()) {
        const std::u16string text = quarrix::toUtf16(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        index._highlight(text, hit->matchedWords, highlighted, true, tokenizer, normalizer);
        std::cout << "   " << quarrix::toUtf8(highlighted) << "\n";
      }
    }
  } catch (const quarrix::Exception& e) {
    base::logError(kMainLog) << path << ": " << e.what();
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain(kMainLog, [&] { return run(argc, argv); });
}
