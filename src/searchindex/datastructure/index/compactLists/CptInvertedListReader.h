#pragma once

#include <cstdint>

#include "searchindex/datastructure/index/DistanceInformation.h"
#include "searchindex/utils/BinaryReader.h"

namespace quarrix {

// Walks one compact inverted list (format in CptInvertedListWriter.h) in
// place. The list bytes come from an index file and are untrusted: a read
// past the end raises the byte layer's exception, and a document id that does
// not increase raises errors::kInvalidWriterDid, so document ids seen through
// a reader always increase strictly. The bytes must outlive the reader.
// Small; one thread at a time.
class CptInvertedListReader {
 public:
  // Reads the flag byte; an empty or absent list raises
  // errors::kEndOfBufferByte. info's nbExactWords is ignored (compact lists
  // count no exact words).
  explicit CptInvertedListReader(const BinaryReader& list,
                                 const DistanceInformation& info = DistanceInformation());

  // True when no posting is left; callers check before next().
  bool exhausted() const { return list_.atEnd(); }

  // Reads the next posting and returns its document id.
  uint32_t next();

  // When the current document is below target (or nothing was read yet):
  // consumes the postings below target and stops just before the first one at
  // or above it, so that next() returns it; at the end of the list it stops
  // there (exhausted()).
  void seek(uint32_t target);

  // The current document (0 before the first posting) and its bit byte (0
  // when the list has none).
  uint32_t getDID() const { return did_; }
  uint8_t bitByte() const { return bits_; }
  bool hasBits() const { return hasBits_; }
  const DistanceInformation& getDistanceInformation() const { return info_; }

 private:
  BinaryReader list_;
  uint32_t did_ = 0;
  uint8_t bits_ = 0;
  bool hasBits_ = false;
  bool started_ = false;
  DistanceInformation info_;
};

}  // namespace quarrix
