#pragma once

#include <cstdint>

#include "searchindex/datastructure/index/IndexFormat.h"

namespace quarrix {

class BinaryReader;
class BinaryWriter;

// Fields 1 to 8 of a compiled index file (IndexFormat.h), with the values a
// reader takes for fields an older version does not carry.
struct IndexHeader {
  uint32_t formatVersion = kIndexFormatVersion;
  uint32_t suggestNbResults = kDefaultSuggestNbResults;
  uint32_t nbDocs = 0;
  uint32_t classVersion = 0;
  bool compactLists = true;
  bool hasGeo = false;
  uint32_t offsetWidth = kDefaultOffsetWidth;

  // Reads the header at the reader's position and leaves the reader on the
  // first byte after it. Raises quarrix::Exception: errors::kNotAnIndex for
  // another magic number, errors::kIndexVersion for a version above 11
  // (before anything else is read), errors::kInvalidBinaryFile for an offset
  // width above 8, and the reader's texts for truncated data.
  static IndexHeader read(BinaryReader& reader);

  // Writes the header for formatVersion, leaving out the fields that version
  // does not carry (the inverse of read()).
  void write(BinaryWriter& writer) const;

  // Bytes of the document-offsets table that follows (versions >= 1), in 64
  // bits so that a damaged count cannot wrap.
  uint64_t offsetsTableBytes() const {
    return formatVersion == 0 ? 0 : static_cast<uint64_t>(nbDocs) * offsetWidth;
  }
};

}  // namespace quarrix
