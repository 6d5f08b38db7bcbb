/*
 * Decodes a standard list front to back, a document id and then its position block for each
 * posting. next() decodes both, while seek() decodes ids and passes over the blocks of documents
 * below the target. list_ must rest at the start of a posting between calls, so every id read has
 * to be followed by readPositions() or skipPositions(). The mode must match how the list was
 * written, or position bytes would be taken for ids.
 */
#include "searchindex/datastructure/index/stdLists/StdInvertedListReader.h"

#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/datastructure/index/IndexFormat.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

StdInvertedListReader::PositionMode StdInvertedListReader::positionMode(uint32_t formatVersion,
                                                                        bool withPositions) {
  if (!withPositions) return kNoPositions;
  return indexHasPositionByteLengths(formatVersion) ? kLengthPrefixed : kCountPrefixed;
}

StdInvertedListReader::StdInvertedListReader(const BinaryReader& list, PositionMode mode,
                                             const DistanceInformation& info)
    : list_(list), mode_(mode), info_(info) {}

uint32_t StdInvertedListReader::readDid() {
  const uint32_t delta = list_.readVarint();
  if (started_) {
    // The writer never stores a zero difference; a wrap or a repeat is damage.
    if (delta == 0 || did_ + delta < did_) launchException(errors::kInvalidWriterDid);
    did_ += delta;
  } else {
    // The first value is the id itself, so 0 is valid here, unlike for later differences.
    did_ = delta;
    started_ = true;
  }
  return did_;
}

void StdInvertedListReader::readPositions() {
  positions_.clear();
  switch (mode_) {
    case kNoPositions:
      return;
    case kCountPrefixed: {
      const uint32_t count = list_.readVarint();
      // Every varint takes at least one byte.
      if (count > list_.remaining()) launchException(errors::kEndOfStream);
      for (uint32_t i = 0; i < count; ++i) positions_.push_back(list_.readVarint());
      return;
    }
    case kLengthPrefixed: {
      const uint32_t length = list_.readVarint();
      if (length > list_.remaining()) launchException(errors::kInvalidPosition);
      const uint32_t blockEnd = list_.position() + length;
      // A second reader bounded by blockEnd finds the end of the block, as the number of varints
      // is not stored; list_ has not moved meanwhile and is set past the block afterwards.
      BinaryReader block(list_.data(), list_.position(), blockEnd);
      while (!block.atEnd()) positions_.push_back(block.readVarint());
      list_.setPosition(blockEnd);
      return;
    }
  }
}

void StdInvertedListReader::skipPositions() {
  switch (mode_) {
    case kNoPositions:
      return;
    case kCountPrefixed: {
      // Without a byte length each varint has to be read to find where the next posting starts.
      const uint32_t count = list_.readVarint();
      for (uint32_t i = 0; i < count; ++i) list_.readVarint();
      return;
    }
    case kLengthPrefixed:
      list_.skipBytes(list_.readVarint());
      return;
  }
}

uint32_t StdInvertedListReader::next() {
  readDid();
  readPositions();
  return did_;
}

bool StdInvertedListReader::seek(uint32_t target) {
  // started_ is checked because did_ is 0 before the first posting, and seek(0) must still read
  // one.
  if (started_ && did_ >= target) return true;
  while (!list_.atEnd()) {
    if (readDid() >= target) {
      readPositions();
      return true;
    }
    skipPositions();
  }
  // did_ keeps the last id read, so after a failed seek only the return value tells that no
  // document was found.
  positions_.clear();
  return false;
}

}  // namespace quarrix
