// qxcompile: compiles documents given as JSON lines into a search index file.
//
//   qxcompile [--compact] [--format-version 11|9|8|4|2] [--suggest N]
//             [--class-version N] ENTRIES.jsonl OUT.idx
//
// One JSON object per line (blank lines are skipped):
//   {"uid": "42", "texts": ["Tour Eiffel", ["Paris", "Champ de Mars"]],
//    "tags": ["s2"], "lat": 48.8583, "lon": 2.2945, "data": "any text"}
// The n-th element of "texts" is attribute n: a text, a list of texts of that
// attribute, or null. "data" becomes the document's user data (none when
// absent). Lines come in decreasing importance: the first gets the highest
// indexing score. The file is written atomically; nothing is written on error.

#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/ProgramMain.h"
#include "searchindex/datastructure/index/IndexCompiler.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedList.h"
#include "searchindex/unicode/Utf16.h"
#include "searchindex/utils/BinaryWriter.h"
#include "searchindex/utils/Exception.h"

namespace {

// Turns the input into parsed entries first and starts the compiler only once the whole input is
// accepted, so a refused line ends the run before any compiling. parseEntry fills one Entry per
// line; run then hands the entries in file order to a single IndexCompiler. The geographic cells
// and tags of a document are added right after its addEntry, because those calls carry no document
// id. The finished index is built in memory and reaches the disk in one write at the end.
constexpr const char* kMainLog = "qxcompile";

// One parsed line.
struct Entry {
  // Counted from 1 with blank lines included, so messages point at the real line of the input.
  std::size_t line = 0;
  std::u16string uid;
  // The texts of the document joined without separators; texts cuts it up again by start, length
  // and attribute. For "Tour Eiffel", then "Paris" and "Champ de Mars" as attribute 1, the slices
  // are {0,11,0}, {11,5,1} and {16,13,1}.
  std::u16string textBuffer;
  std::vector<quarrix::StringToIndex> texts;
  std::vector<std::u16string> tags;
  std::optional<std::string> data;
  // Stays empty when either coordinate is absent or the pair is out of range.
  std::optional<std::pair<float, float>> latLon;
};

// Why a line was refused, or nothing.
std::optional<std::string> parseEntry(const nlohmann::json& j, Entry& e) {
  if (!j.is_object()) return "not a JSON object";
  const auto uid = j.find("uid");
  if (uid == j.end()) return "\"uid\" is missing";
  if (uid->is_string()) {
    e.uid = quarrix::toUtf16(uid->get<std::string>());
  } else if (uid->is_number_integer()) {
    // dump() gives the decimal digits, so 42 and "42" name the same document.
    e.uid = quarrix::toUtf16(uid->dump());
  } else {
    return "\"uid\" must be a text or an integer";
  }

  auto addText = [&](const nlohmann::json& t, uint32_t field) -> bool {
    if (!t.is_string()) return false;
    const std::u16string units = quarrix::toUtf16(t.get<std::string>());
    // The slice must be recorded before the append, since the buffer's current size is where the
    // new text starts. Start and length count UTF-16 units, not bytes.
    e.texts.push_back(
        {static_cast<uint32_t>(e.textBuffer.size()), static_cast<uint32_t>(units.size()), field});
    e.textBuffer += units;
    return true;
  };
  if (const auto texts = j.find("texts"); texts != j.end()) {
    if (!texts->is_array()) return "\"texts\" must be a list";
    uint32_t field = 0;
    for (const nlohmann::json& t : *texts) {
      if (t.is_array()) {
        for (const nlohmann::json& part : t) {
          // Lists nest one level deep, and a null is accepted in place of an attribute but not
          // inside its list.
          if (!addText(part, field)) return "\"texts\" may hold only texts, lists of texts or null";
        }
      } else if (!t.is_null() && !addText(t, field)) {
        return "\"texts\" may hold only texts, lists of texts or null";
      }
      // Also steps over null and empty lists, so later attributes keep their position: in ["a",
      // null, "b"], "b" is attribute 2.
      ++field;
    }
  }
  if (const auto tags = j.find("tags"); tags != j.end()) {
    if (!tags->is_array()) return "\"tags\" must be a list";
    for (const nlohmann::json& t : *tags) {
      if (!t.is_string()) return "\"tags\" may hold only texts";
      e.tags.push_back(quarrix::toUtf16(t.get<std::string>()));
    }
  }
  // A null counts as absent, while an empty text is kept as user data of zero bytes.
  if (const auto data = j.find("data"); data != j.end() && !data->is_null()) {
    if (!data->is_string()) return "\"data\" must be a text";
    e.data = data->get<std::string>();
  }
  const auto lat = j.find("lat");
  const auto lon = j.find("lon");
  // A coordinate without its partner is ignored without a message; a pair holding a non-number
  // refuses the line.
  if (lat != j.end() && lon != j.end()) {
    if (!lat->is_number() || !lon->is_number()) return "\"lat\" and \"lon\" must be numbers";
    const auto la = static_cast<float>(lat->get<double>());
    const auto lo = static_cast<float>(lon->get<double>());
    // The single-precision numbers just above 90 and 180 are still accepted.
    if (la >= -90.00001f && la <= 90.00001f && lo >= -180.00002f && lo <= 180.00002f) {
      e.latLon = std::pair(la, lo);
    } else {
      // Unlike the other checks this one keeps the document and drops just its position. The
      // message needs e.line, which the caller must set before parsing.
      base::logWarning(kMainLog) << "line " << e.line << ": coordinates out of range, ignored";
    }
  }
  return std::nullopt;
}

// Gives the fallback when the option is absent, and nothing after logging when its text is not a
// whole number that fits 32 bits.
std::optional<uint32_t> unsignedOption(const base::CommandLine& args, const std::string& name,
                                       uint32_t fallback) {
  const auto text = args.value(name);
  if (!text) return fallback;
  try {
    std::size_t used = 0;
    const unsigned long v = std::stoul(*text, &used);
    // stoul stops at the first character it can't use, so comparing the length refuses "12x". Its
    // exceptions for no digits or overflow end at the same error message below.
    if (used == text->size() && v <= std::numeric_limits<uint32_t>::max()) {
      return static_cast<uint32_t>(v);
    }
  } catch (const std::exception&) {
  }
  base::logError(kMainLog) << "--" << name << " needs a number, not \"" << *text << "\"";
  return std::nullopt;
}

// Returns 0 on success or for --help, 2 for bad arguments, and 1 when reading, parsing, compiling
// or writing fails.
int run(int argc, char** argv) {
  base::CommandLine args(argc, argv, {"compact", "help"});
  if (!args.error().empty() || args.has("help") || args.positional().size() != 2) {
    std::cerr << "usage: qxcompile [--compact] [--format-version 11|9|8|4|2] [--suggest N]\n"
                 "                 [--class-version N] ENTRIES.jsonl OUT.idx\n"
                 "Compiles one document per JSON line into a search index file.\n";
    return args.has("help") ? 0 : 2;
  }
  const std::string& input = args.positional()[0];
  const std::string& output = args.positional()[1];
  const auto version = unsignedOption(args, "format-version", 11);
  const auto suggest = unsignedOption(args, "suggest", 20);
  const auto classVersion = unsignedOption(args, "class-version", 0);
  // Tested after all three options are read, so one run reports each bad number.
  if (!version || !suggest || !classVersion) return 2;

  std::ifstream in(input);
  if (!in) {
    base::logError(kMainLog) << "cannot read " << input;
    return 1;
  }
  std::vector<Entry> entries;
  std::string text;
  for (std::size_t line = 1; std::getline(in, text); ++line) {
    // The carriage return is in the set so that blank lines of files with CRLF endings are skipped
    // too.
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    const auto json = base::parseJson(text);
    Entry e;
    e.line = line;
    const auto error = json ? parseEntry(*json, e) : std::optional<std::string>("not JSON");
    if (error) {
      base::logError(kMainLog) << input << ":" << line << ": " << *error;
      return 1;
    }
    entries.push_back(std::move(e));
  }

  quarrix::IndexCompiler compiler(*classVersion, args.has("compact"));
  std::optional<std::size_t> current;  // the entry being added, for error lines
  try {
    compiler.setFormatVersion(*version);
    compiler.setSuggestNbResults(*suggest);
    const std::size_t n = entries.size();
    for (std::size_t i = 0; i < n; ++i) {
      current = i;
      const Entry& e = entries[i];
      // Scores follow the file's rule: decreasing by one from version 9, the
      // document id before.
      const auto score = static_cast<uint32_t>(*version > 8 ? n - 1 - i : i);
      // A view into the entry's own string. entries is not changed after parsing and outlives
      // _compile, so the bytes stay valid.
      std::optional<std::span<const uint8_t>> data;
      if (e.data)
        data = std::span(reinterpret_cast<const uint8_t*>(e.data->data()), e.data->size());
      // A repeated uid is a warning, not an error: the run goes on, and the final count includes
      // this document.
      if (!compiler.addEntry(e.uid, e.texts, e.textBuffer, score, data)) {
        base::logWarning(kMainLog) << input << ":" << e.line
                                   << ": unique id already present; the document is not searchable";
      }
      if (e.latLon) {
        compiler.setLastEntryGeoCells(quarrix::IndexCompiler::latitudeCell(e.latLon->first),
                                      quarrix::IndexCompiler::longitudeCell(e.latLon->second));
      }
      for (const std::u16string& tag : e.tags) {
        compiler._addTokenInExact("tag:", tag, quarrix::kNoPosition, false, false);
      }
    }
    // From here an exception concerns the whole index, so it must not be blamed on the last
    // entry's line.
    current.reset();
    quarrix::BinaryWriter bytes;
    compiler._compile(bytes);
    const std::string_view view(reinterpret_cast<const char*>(bytes.data().data()), bytes.size());
    if (!base::files::writeFileAtomically(output, view)) {
      base::logError(kMainLog) << "cannot write " << output;
      return 1;
    }
    std::cout << "compiled " << n << " documents into " << output << " (" << bytes.size()
              << " bytes)\n";
  } catch (const quarrix::Exception& e) {
    if (current) {
      base::logError(kMainLog) << input << ":" << entries[*current].line << ": " << e.what();
    } else {
      base::logError(kMainLog) << e.what();
    }
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain(kMainLog, [&] { return run(argc, argv); });
}
