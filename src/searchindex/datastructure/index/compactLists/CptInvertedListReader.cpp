#include "searchindex/datastructure/index/compactLists/CptInvertedListReader.h"

#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

namespace {

// The document a delta leads to from the current one; a repeat or a wrap is
// damage (the writer stores differences of at least 1).
uint32_t advanceDid(uint32_t current, bool started, uint32_t delta) {
  if (!started) return delta;
  if (delta == 0 || current + delta < current) launchException(errors::kInvalidWriterDid);
  return current + delta;
}

}  // namespace

CptInvertedListReader::CptInvertedListReader(const BinaryReader& list,
                                             const DistanceInformation& info)
    : list_(list), info_(info) {
  info_.nbExactWords = 0;
  hasBits_ = list_.readByte() == 1;
}

uint32_t CptInvertedListReader::next() {
  did_ = advanceDid(did_, started_, list_.readVarint());
  started_ = true;
  bits_ = hasBits_ ? list_.readByte() : 0;
  return did_;
}

void CptInvertedListReader::seek(uint32_t target) {
  if (started_ && did_ >= target) return;
  while (!list_.atEnd()) {
    const uint32_t before = list_.position();
    const uint32_t did = advanceDid(did_, started_, list_.readVarint());
    if (did >= target) {
      list_.setPosition(before);
      return;
    }
    did_ = did;
    started_ = true;
    if (hasBits_) bits_ = list_.readByte();
  }
}

}  // namespace quarrix
