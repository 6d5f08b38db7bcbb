// qxdump: prints what a compiled search index file holds: the header, the
// documents with their unique ids and user data, the words with their lists
// (own, subtree and best-docs lists), the exact-word and tag lists and the
// geographic cells.
//
//   qxdump [--postings N] FILE.idx      (N postings per list, default 20, 0 = all)
//
// Postings print as did, did(positions) for standard lists, did{bits} for
// compact lists with bit bytes.

#include <cstdint>
#include <exception>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/ProgramMain.h"
#include "searchindex/datastructure/index/IndexFormat.h"
#include "searchindex/datastructure/index/IndexSections.h"
#include "searchindex/datastructure/index/compactLists/CptInvertedListReader.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedListReader.h"
#include "searchindex/datastructure/trie/CompiledTrieInterpreter.h"
#include "searchindex/datastructure/trie/CompiledTrieIterator.h"
#include "searchindex/datastructure/trie/DecodeTrieEntry.h"
#include "searchindex/unicode/Utf16.h"
#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/Exception.h"

namespace {

using quarrix::BinaryReader;

// Loads the whole index into memory, opens its sections over those bytes and prints them one after
// another. Dumper walks each trie from its first key until the iterator's value has no data, and
// passes the posting lists it finds to list(), which picks the compact or standard decoder from
// the header. Output is written while decoding goes on, so a damaged file can print some sections
// before the error appears.
constexpr const char* kMainLog = "qxdump";

// Holds references, so the sections, the bytes beneath them and the stream must outlive it.
struct Dumper {
  const quarrix::IndexSections& file;
  uint32_t maxPostings;
  std::ostream& out;

  // A key or text, with units outside printable ASCII as \uXXXX.
  static std::string quoted(std::u16string_view units) {
    std::string s = "\"";
    for (char16_t u : units) {
      if (u >= 0x20 && u < 0x7f && u != '"' && u != '\\') {
        s += static_cast<char>(u);
      } else if (u >= 0x80 && (u < 0xd800 || u > 0xdfff)) {
        s += quarrix::toUtf8(std::u16string_view(&u, 1));
      } else {
        std::ostringstream hex;
        hex << "\\u" << std::hex << std::setw(4) << std::setfill('0') << static_cast<unsigned>(u);
        s += hex.str();
      }
    }
    return s + "\"";
  }

  // Shows at most 60 bytes, as text or as hex. Bytes from 0x80 up count as printable so that UTF-8
  // text stays readable, but one control byte anywhere, even past the first 60, turns the whole
  // output to hex: 41 0a prints as "41 0a", not as a broken line.
  static std::string bytesText(std::span<const uint8_t> bytes) {
    constexpr std::size_t kMax = 60;
    bool printable = true;
    for (uint8_t b : bytes) printable = printable && b >= 0x20 && b != 0x7f;
    std::ostringstream s;
    if (printable) {
      s << '"' << std::string(bytes.begin(), bytes.begin() + std::min(bytes.size(), kMax)) << '"';
    } else {
      for (std::size_t i = 0; i < bytes.size() && i < kMax; ++i) {
        // The cast makes the stream print a number rather than a character. The width has to be
        // set again for each byte because it applies to one output only.
        s << (i ? " " : "") << std::hex << std::setw(2) << std::setfill('0') << int(bytes[i]);
      }
    }
    if (bytes.size() > kMax) s << " ...";
    return s.str();
  }

  // One list: its postings, up to maxPostings of them.
  std::string list(const BinaryReader& bytes, bool withPositions) const {
    // A dash means there is no list, whereas a list without postings prints as [].
    if (!bytes.hasData()) return "-";
    std::ostringstream s;
    uint32_t count = 0;
    auto more = [&]() { return maxPostings == 0 || count < maxPostings; };
    if (file.header().compactLists) {
      quarrix::CptInvertedListReader r(bytes);
      while (!r.exhausted()) {
        r.next();
        // The limit stops printing, not reading: the loop runs to the end of the list so that
        // count ends as the true total.
        if (more()) {
          s << (count ? " " : "") << r.getDID();
          if (r.hasBits()) {
            s << '{';
            bool first = true;
            for (int b = 0; b < 8; ++b) {
              // Prints the numbers of the set bits, lowest first: a bit byte of 0x05 becomes
              // {0,2}.
              if (r.bitByte() & (1 << b)) {
                s << (first ? "" : ",") << b;
                first = false;
              }
            }
            s << '}';
          }
        }
        ++count;
      }
    } else {
      // The layout depends on both the format version and whether the list carries positions, so
      // the caller must pass the flag that fits the list. Compact lists ignore it.
      quarrix::StdInvertedListReader r(bytes, quarrix::StdInvertedListReader::positionMode(
                                                  file.header().formatVersion, withPositions));
      while (!r.atEnd()) {
        r.next();
        if (more()) {
          s << (count ? " " : "") << r.getDID();
          if (withPositions) {
            s << '(';
            uint32_t p = 0;
            for (std::size_t i = 0; i < r.positions().size(); ++i) {
              // The reader gives each position as the gap from the one before, starting at 0, so
              // they are summed: 3, 2, 5 prints as (3,5,10).
              p += r.positions()[i];
              s << (i ? "," : "") << p;
            }
            s << ')';
          }
        }
        ++count;
      }
    }
    // The number is the total, not the remainder: 25 postings with a limit of 20 end in "... (25
    // postings)", and exactly 20 get no suffix.
    if (count > maxPostings && maxPostings != 0) s << " ... (" << count << " postings)";
    return "[" + s.str() + "]";
  }

  void header() const {
    const quarrix::IndexHeader& h = file.header();
    out << "header\n"
        << "  format version    " << h.formatVersion << '\n'
        << "  suggestNbResults  " << h.suggestNbResults << '\n'
        << "  documents         " << h.nbDocs << '\n'
        << "  class version     " << h.classVersion << '\n'
        << "  lists             " << (h.compactLists ? "compact" : "standard") << '\n'
        << "  geo section       " << (h.hasGeo ? "yes" : "no") << '\n'
        << "  offset width      " << h.offsetWidth << '\n';
  }

  void documents() const {
    // The trie is ordered by key but the report by document id, so the uids are gathered by id
    // first.
    std::map<uint32_t, std::u16string> uids;
    if (file.uidTrie().hasData()) {
      quarrix::CompiledTrieInterpreter trie(file.uidTrie());
      for (auto it = trie.iterator(); it->currentValue().hasData(); it->_computeNext(false)) {
        BinaryReader v = it->currentValue();
        const std::u16string& key = it->currentKey();
        const std::size_t prefix = std::char_traits<char16_t>::length(quarrix::kUidKeyPrefix);
        // The prefix is cut by its length without being compared; a key shorter than it is shown
        // whole.
        uids[v.readVarint()] = key.size() >= prefix ? key.substr(prefix) : key;
      }
    }
    out << "documents\n";
    for (uint32_t did = 0; did < file.nbDocs(); ++did) {
      out << "  " << did;
      if (auto uid = uids.find(did); uid != uids.end()) {
        out << "  uid " << quoted(uid->second);
      } else {
        out << "  (no uid)";
      }
      // Declared inside the loop so that a name can't carry over from the previous document.
      std::u16string name;
      const BinaryReader data = file.getEntry(did, &name);
      if (!name.empty()) out << "  name " << quoted(name);
      if (data.hasData()) {
        out << "  data " << data.size() << " bytes " << bytesText(data.bytes());
      } else {
        out << "  no data";
      }
      out << '\n';
    }
  }

  void words() const {
    // Indexed by the entry's slot number, so the order must follow the slots and there must be a
    // name for each of the kMaxEntries slots.
    static const char* const kNames[] = {"own", "subtree", "own best", "subtree best"};
    quarrix::CompiledTrieInterpreter trie(file.wordTrie());
    out << "words (" << trie.nbKeys() << " keys)\n";
    for (auto it = trie.iterator(); it->currentValue().hasData(); it->_computeNext(false)) {
      out << "  " << quoted(it->currentKey()) << '\n';
      const quarrix::DecodeTrieEntry entry(it->currentValue());
      for (int i = 0; i < quarrix::DecodeTrieEntry::kMaxEntries; ++i) {
        // A word need not have all its lists; absent slots are left out instead of printing a
        // dash.
        if (!entry.entry(i).hasData()) continue;
        // The column is one wider than the longest name, "subtree best" with 12 letters and space,
        // so a gap remains before the list.
        out << "    " << std::left << std::setw(13) << kNames[i] << list(entry.entry(i), true)
            << '\n';
      }
    }
  }

  void exactAndTags() const {
    if (!file.exactTagTrie().hasData()) return;
    quarrix::CompiledTrieInterpreter trie(file.exactTagTrie());
    out << "exact words and tags (" << trie.nbKeys() << " keys)\n";
    const std::u16string_view tagPrefix(quarrix::kTagKeyPrefix);
    for (auto it = trie.iterator(); it->currentValue().hasData(); it->_computeNext(false)) {
      const std::u16string& key = it->currentKey();
      // The key alone tells the two kinds apart. Tag lists are read without positions and
      // exact-word lists with them.
      const bool tag = key.starts_with(tagPrefix);
      const quarrix::DecodeTrieEntry entry(it->currentValue());
      out << "  " << quoted(key) << "  " << list(entry.entry(0), !tag) << '\n';
    }
  }

  void geoCells() const {
    if (!file.geoTrie().hasData()) return;
    quarrix::CompiledTrieInterpreter trie(file.geoTrie());
    out << "geographic cells (" << trie.nbKeys() << " keys)\n";
    for (auto it = trie.iterator(); it->currentValue().hasData(); it->_computeNext(false)) {
      const std::u16string& key = it->currentKey();
      // A cell key is one letter and two digits; the test also guards the reads of key[1] and
      // key[2] below.
      if (key.size() != 3) {
        out << "  " << quoted(key) << "  (not a cell key)\n";
        continue;
      }
      // The two units are base-2048 digits, each stored plus one, so a zero digit is not stored as
      // a null unit. Units 679 and 40 give 678 * 2048 + 39 = 1388583.
      const uint32_t cell = (key[1] - 1u) * 2048u + (key[2] - 1u);
      const bool latitude = key[0] == quarrix::kGeoLatitudeLetter;
      // Cells count ten-thousandths of a degree from -90 or -180, which keeps them from being
      // negative. Latitude cell 1388583 is (1388583 - 900000) / 10000 = 48.8583.
      const double degrees =
          (static_cast<double>(cell) - (latitude ? 900000.0 : 1800000.0)) / 10000.0;
      // Four decimals show a cell exactly. The trie value is itself the posting list here, with no
      // DecodeTrieEntry around it.
      out << "  " << (latitude ? "lat " : "lon ") << std::setw(8) << cell << "  " << std::fixed
          << std::setprecision(4) << std::setw(9) << degrees << std::defaultfloat << "  "
          << list(it->currentValue(), false) << '\n';
    }
  }
};

// Returns 0 on success or for --help, 2 for bad arguments, and 1 when the file can't be read or
// decoded.
int run(int argc, char** argv) {
  base::CommandLine args(argc, argv, {"help"});
  if (!args.error().empty() || args.has("help") || args.positional().size() != 1) {
    std::cerr << "usage: qxdump [--postings N] FILE.idx\n"
                 "Prints the header, documents, words, tags and geographic cells of a search "
                 "index file\n(N postings per list, default 20, 0 = all).\n";
    return args.has("help") ? 0 : 2;
  }
  uint32_t maxPostings = 20;
  if (const auto n = args.value("postings")) {
    try {
      maxPostings = static_cast<uint32_t>(std::stoul(*n));
    } catch (const std::exception&) {
      base::logError(kMainLog) << "--postings needs a number, not \"" << *n << "\"";
      return 2;
    }
  }
  const std::string& path = args.positional()[0];
  const auto contents = base::files::readFile(path);
  if (!contents) {
    base::logError(kMainLog) << "cannot read " << path;
    return 1;
  }
  // A view, not a copy: contents must stay alive while the sections and the dumper are in use.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(contents->data()),
                                       contents->size());
  try {
    const quarrix::IndexSections file{BinaryReader(bytes)};
    Dumper d{file, maxPostings, std::cout};
    d.header();
    d.documents();
    d.words();
    d.exactAndTags();
    d.geoCells();
  } catch (const quarrix::Exception& e) {
    // Pushes out what was already printed, so the error follows the last section that could be
    // decoded.
    std::cout.flush();
    base::logError(kMainLog) << path << " is not a readable index: " << e.what();
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain(kMainLog, [&] { return run(argc, argv); });
}
