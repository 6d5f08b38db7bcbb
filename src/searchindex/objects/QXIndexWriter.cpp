/*
 * Compiles the collected records into index bytes in memory, then writes them to a file.
 * compileBytes sorts pointers to the entries and feeds the records one by one to an IndexCompiler;
 * for each record addEntry comes first, then its geographic cells and tags. The format version
 * derived from the publish format steers the kind of lists, the order of documents and the
 * serialisation. The target file is not touched until compileBytes has returned, so an error in a
 * record or in the engine leaves an existing file alone.
 */
#include "searchindex/objects/QXIndexWriter.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "searchindex/datastructure/index/IndexCompiler.h"
#include "searchindex/datastructure/index/StringToIndex.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedList.h"
#include "searchindex/objects/InternalIndexWriterEntry.h"
#include "searchindex/objects/QXException.h"
#include "searchindex/objects/QXIndexable.h"
#include "searchindex/objects/QXSerializer.h"
#include "searchindex/unicode/Utf16.h"
#include "searchindex/utils/BinaryWriter.h"
#include "searchindex/utils/Exception.h"

namespace {

constexpr const char* kIndexWriterLog = "qxindex";

// The single-precision numbers next above 90 and 180: coordinates that
// rounded just past the pole or the antimeridian are still placed.
constexpr float kMaxLatitude = 90.00001f;
constexpr float kMaxLongitude = 180.00002f;

}  // namespace

QXIndexWriter::QXIndexWriter(bool compactLists) : useCompactLists_(compactLists) {}

QXIndexWriter::~QXIndexWriter() = default;

void QXIndexWriter::addEntry(std::shared_ptr<QXIndexable> userData) {
  if (!userData) throw QXException("InvalidUserData", "userData must not be nil");
  entries_.emplace_back(std::move(userData));
}

std::size_t QXIndexWriter::nbEntries() const {
  return entries_.size();
}

uint32_t QXIndexWriter::formatVersionForPublishFormat(int binVersion) {
  switch (binVersion) {
    case 0:
      return 2;
    case 1:
      return 4;
    case 2:
      return 8;
    case 3:
      return 9;
    default:
      return 11;
  }
}

std::vector<uint8_t> QXIndexWriter::compileBytes(uint32_t classVersion, int binVersion) {
  const uint32_t formatVersion = formatVersionForPublishFormat(binVersion);
  // Files before version 5 have no list-kind byte and are read as compact.
  const bool compact = useCompactLists_ || formatVersion < 5;
  quarrix::IndexCompiler compiler(classVersion, compact);
  compiler.setFormatVersion(formatVersion);
  if (suggestNbResults_ >= 0)
    compiler.setSuggestNbResults(static_cast<uint32_t>(suggestNbResults_));

  // Sorting pointers leaves entries_ in the order of addition, so a second compile starts from the
  // same order. The pointers hold as long as no entry is added meanwhile.
  std::vector<const InternalIndexWriterEntry*> order;
  order.reserve(entries_.size());
  for (const InternalIndexWriterEntry& e : entries_) order.push_back(&e);
  // Stable, so that records the order cannot tell apart keep the order they
  // were added in; merge sorting also stays in bounds when a record's
  // compare() is inconsistent.
  std::stable_sort(order.begin(), order.end(),
                   [](const InternalIndexWriterEntry* a, const InternalIndexWriterEntry* b) {
                     return a->compare(*b) < 0;
                   });

  // Score of the record at sorted position l: n - 1 - l. From version 9 that
  // is the order of documents; before, the score is the document number, so
  // the documents go in reverse.
  const std::size_t n = order.size();
  const bool reversed = formatVersion < 9;
  QXSerializer serializer(formatVersion);
  std::u16string textBuffer;
  std::vector<quarrix::StringToIndex> texts;
  for (std::size_t k = 0; k < n; ++k) {
    // With three records, version 8 visits l = 2, 1, 0 with scores 0, 1, 2, so each score equals
    // k. Version 9 visits l = 0, 1, 2 with scores 2, 1, 0. In both, the record sorted first scores
    // 2.
    const std::size_t l = reversed ? n - 1 - k : k;
    const QXIndexable& record = *order[l]->userData();

    serializer.reset();
    record.serialize(serializer);

    const std::optional<float> latitude = record.getLatitude();
    const std::optional<float> longitude = record.getLongitude();
    const std::u16string uid = quarrix::toUtf16(record.getUID().value_or(""));

    const std::optional<std::vector<std::string>> recordTexts = record.textToIndex();
    // Only a missing list is refused, and it ends the whole compilation; an empty list passes.
    if (!recordTexts) {
      throw QXException("QXIndexable error", "textToIndex method must returns an NSArray");
    }
    textBuffer.clear();
    texts.clear();
    for (std::size_t i = 0; i < recordTexts->size(); ++i) {
      const std::u16string units = quarrix::toUtf16((*recordTexts)[i]);
      // Start, length and attribute number, counted in UTF-16 units. The start is read before the
      // text is appended: "ab" and "cde" give (0, 2, 0) and (2, 3, 1) over the buffer "abcde". No
      // separator is stored, so these ranges alone mark where a text ends.
      texts.push_back({static_cast<uint32_t>(textBuffer.size()),
                       static_cast<uint32_t>(units.size()), static_cast<uint32_t>(i)});
      textBuffer += units;
    }

    const auto score = static_cast<uint32_t>(n - 1 - l);
    const std::span<const uint8_t> userData(serializer.getResult());
    // A shared id is logged and does not end the compilation. Later means later in this loop,
    // which below version 9 is the record that sorts nearer the front.
    if (!compiler.addEntry(uid, texts, textBuffer, score, userData)) {
      base::logWarning(kIndexWriterLog)
          << "two records share the unique id \"" << record.getUID().value_or("")
          << "\"; the later one is not searchable by its texts";
    }

    // A record outside the limits is still indexed, just without a place. NaN fails these
    // comparisons and is skipped in the same way.
    if (latitude && longitude && *latitude >= -kMaxLatitude && *latitude <= kMaxLatitude &&
        *longitude >= -kMaxLongitude && *longitude <= kMaxLongitude) {
      // Applies to the entry added last, so it must stay after addEntry and before the next
      // record.
      compiler.setLastEntryGeoCells(quarrix::IndexCompiler::latitudeCell(*latitude),
                                    quarrix::IndexCompiler::longitudeCell(*longitude));
    }

    if (const std::optional<std::vector<std::string>> tags = record.getTags()) {
      for (const std::string& tag : *tags) {
        // A tag is passed as one whole token, without being split into words here and without a
        // position.
        compiler._addTokenInExact("tag:", quarrix::toUtf16(tag), quarrix::kNoPosition, false,
                                  false);
      }
    }
  }

  quarrix::BinaryWriter output;
  compiler._compile(output);
  return output.release();
}

bool QXIndexWriter::compileToFileClassVersionAllowBackupBinVersion(const std::string& path,
                                                                   uint32_t classVersion,
                                                                   bool allowBackup,
                                                                   int binVersion) {
  std::vector<uint8_t> bytes;
  try {
    // Engine errors are turned into QXException here, so callers have one type to handle.
    bytes = compileBytes(classVersion, binVersion);
  } catch (const quarrix::Exception& e) {
    throw QXException(qxerrors::kIndexSearcherError, e.what());
  }
  const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!base::files::writeFileAtomically(path, contents, fileMode_)) {
    base::logError(kIndexWriterLog) << "cannot write the index file " << path;
    return false;
  }
  // Done after the write, because the rename puts a new file at path and a mark on the previous
  // one would be lost with it.
  if (!allowBackup) base::files::setExcludedFromBackup(path, kBackupAttribute);
  return true;
}

// For example, the name "cities" gives "cities.idx" directly under the documents directory.
std::string QXIndexWriter::pathForName(const std::string& name) {
  return base::paths().documents + "/" + name + ".idx";
}

bool QXIndexWriter::compileClassVersionAllowBackupBinVersion(const std::string& name,
                                                             uint32_t classVersion,
                                                             bool allowBackup, int binVersion) {
  // Must come before the write, which needs the directory to exist for its temporary file.
  base::files::createDirectories(base::paths().documents, base::files::kOwnerOnlyDirectoryMode);
  return compileToFileClassVersionAllowBackupBinVersion(pathForName(name), classVersion,
                                                        allowBackup, binVersion);
}
