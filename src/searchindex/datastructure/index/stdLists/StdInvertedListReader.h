#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "searchindex/datastructure/index/DistanceInformation.h"
#include "searchindex/utils/BinaryReader.h"

namespace quarrix {

// Walks one standard inverted list (format in StdInvertedListWriter.h) in
// place, posting by posting, and skips forward to a document. The list bytes
// come from an index file and are untrusted: a read past the list's end
// raises the byte layer's exception (errors::kEndOfStream,
// errors::kInvalidPosition for a position block longer than the list), and a
// document id that does not increase raises errors::kInvalidWriterDid, so
// document ids seen through a reader always increase strictly.
//
// Whether the list carries positions is not stored in it: the creator says so
// through the position mode. The bytes must outlive the reader. Small; one
// thread at a time.
class StdInvertedListReader {
 public:
  enum PositionMode : uint8_t {
    kNoPositions = 0,     // tag and geo lists
    kCountPrefixed = 1,   // format versions below 10
    kLengthPrefixed = 2,  // format version 10 and later
  };
  // The mode of a list of the given format version.
  static PositionMode positionMode(uint32_t formatVersion, bool withPositions);

  // A reader over the list bytes (an absent list reads as empty).
  StdInvertedListReader(const BinaryReader& list, PositionMode mode,
                        const DistanceInformation& info = DistanceInformation());

  // True when no posting is left; callers check before next().
  bool atEnd() const { return list_.atEnd(); }

  // Reads the next posting and returns its document id.
  uint32_t next();

  // Moves to the first posting whose id is at least target and returns true;
  // false when the list ends before one (the reader is then at its end). The
  // position blocks passed over are skipped; those of the posting it stops on
  // are decoded. A reader already on target or beyond stays where it is.
  bool seek(uint32_t target);

  // The current document (0 before the first posting).
  uint32_t getDID() const { return did_; }
  // The current posting's positions as stored: the first position, then
  // differences. Valid until the reader moves. Values are as read from the
  // file; only the compiler guarantees that they stay below 65536.
  std::span<const uint32_t> positions() const { return positions_; }
  // The current posting's first position, UINT32_MAX when it has none.
  uint32_t firstPosition() const { return positions_.empty() ? UINT32_MAX : positions_[0]; }
  const DistanceInformation& getDistanceInformation() const { return info_; }
  PositionMode positionModeOf() const { return mode_; }

 private:
  uint32_t readDid();
  void readPositions();
  void skipPositions();

  BinaryReader list_;
  uint32_t did_ = 0;
  bool started_ = false;
  PositionMode mode_;
  std::vector<uint32_t> positions_;
  DistanceInformation info_;
};

}  // namespace quarrix
