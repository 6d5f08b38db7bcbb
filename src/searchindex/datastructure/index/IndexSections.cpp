/*
 * Locates the parts of an index file in one forward pass and then answers lookups by document
 * number. The constructor must read the sections in file order, since each buffer starts where the
 * previous one ended. A lookup goes from number to offset, from offset to record, and from record
 * to name and user data, working on copies of the stored readers so that the members never move.
 */
#include "searchindex/datastructure/index/IndexSections.h"

#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/datastructure/index/IndexFormat.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

IndexSections::IndexSections(const BinaryReader& file) {
  BinaryReader r = file;
  header_ = IndexHeader::read(r);
  if (header_.formatVersion == 0) {
    // Every varint takes at least one byte.
    if (header_.nbDocs > r.remaining()) launchException(errors::kEndOfStream);
    // Bounded by the bytes left, so a damaged count cannot request an arbitrarily large
    // allocation.
    version0Offsets_.reserve(header_.nbDocs);
    uint64_t offset = 0;
    for (uint32_t i = 0; i < header_.nbDocs; ++i) {
      // Deltas 5, 3 and 4 become the offsets 5, 8 and 12.
      offset += r.readVarint();
      version0Offsets_.push_back(offset);
    }
  } else {
    const uint64_t tableBytes = header_.offsetsTableBytes();
    const uint32_t start = r.position();
    r.skipBytes(tableBytes);
    offsets_ = BinaryReader(r.data(), start, r.position());
  }
  documents_ = r.readBuffer();
  if (!documents_.hasData()) launchException(errors::kInvalidBinaryFile);
  wordTrie_ = r.readBuffer();
  if (indexHasUidTrie(header_.formatVersion)) uidTrie_ = r.readBuffer();
  if (indexHasExactTagTrie(header_.formatVersion)) exactTagTrie_ = r.readBuffer();
  if (indexHasGeoFlag(header_.formatVersion) && header_.hasGeo) geoTrie_ = r.readBuffer();
}

uint64_t IndexSections::documentOffset(uint32_t did) const {
  if (did >= header_.nbDocs) launchException(errors::kInvalidDocumentId);
  if (header_.formatVersion == 0) return version0Offsets_[did];
  BinaryReader r = offsets_;
  // With a width of 4, document 3 is read at byte 12 of the table.
  r.skipBytes(static_cast<uint64_t>(did) * header_.offsetWidth);
  return r.readNBytes(header_.offsetWidth);
}

BinaryReader IndexSections::record(uint32_t did) const {
  const uint64_t offset = documentOffset(did);
  // Compared in 64 bits before the cast below, so a huge offset is refused instead of being cut
  // down to one that looks valid.
  if (offset > documents_.size()) launchException(errors::kInvalidPosition);
  BinaryReader r = documents_;
  r.setPosition(documents_.begin() + static_cast<uint32_t>(offset));
  return r;
}

BinaryReader IndexSections::getEntry(uint32_t did, std::u16string* name) const {
  BinaryReader r = record(did);
  if (name) {
    r.readStr(*name);
  } else {
    r.skipStr();
  }
  return r.readBuffer();
}

}  // namespace quarrix
