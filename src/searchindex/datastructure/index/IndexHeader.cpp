/*
 * Turns the leading fields of a compiled index into an IndexHeader and back. Both directions walk
 * the same field order and put the same version questions to IndexFormat.h, so a field changed in
 * one must change at the same place in the other. The version has to come right after the magic
 * number because it decides which of the later fields exist.
 */
#include "searchindex/datastructure/index/IndexHeader.h"

#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/BinaryWriter.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

IndexHeader IndexHeader::read(BinaryReader& reader) {
  IndexHeader h;
  if (reader.readVarint() != kIndexMagic) launchException(errors::kNotAnIndex);
  h.formatVersion = reader.readVarint();
  if (h.formatVersion > kIndexFormatVersion) launchException(errors::kIndexVersion);
  h.suggestNbResults = indexHasSuggestNbResults(h.formatVersion) ? reader.readVarint() : 0;
  h.nbDocs = reader.readVarint();
  h.classVersion = indexHasClassVersion(h.formatVersion) ? reader.readVarint() : 0;
  // A non-zero byte selects standard lists here, while the geo flag below counts only when it is
  // exactly 1.
  h.compactLists =
      indexHasListKind(h.formatVersion) ? reader.readByte() == kCompactListsByte : true;
  h.hasGeo = indexHasGeoFlag(h.formatVersion) ? reader.readByte() == kGeoTrieByte : false;
  h.offsetWidth = indexHasOffsetWidth(h.formatVersion) ? reader.readByte() : kDefaultOffsetWidth;
  // Offsets are read as n-byte integers of at most 8 bytes.
  if (h.offsetWidth > 8) launchException(errors::kInvalidBinaryFile);
  return h;
}

void IndexHeader::write(BinaryWriter& writer) const {
  writer.writeVarint(kIndexMagic);
  writer.writeVarint(formatVersion);
  if (indexHasSuggestNbResults(formatVersion)) writer.writeVarint(suggestNbResults);
  writer.writeVarint(nbDocs);
  if (indexHasClassVersion(formatVersion)) writer.writeVarint(classVersion);
  if (indexHasListKind(formatVersion)) {
    writer.writeByte(compactLists ? kCompactListsByte : kStandardListsByte);
  }
  if (indexHasGeoFlag(formatVersion)) writer.writeByte(hasGeo ? kGeoTrieByte : 0);
  // Only the low byte is stored, so offsetWidth must already lie within the 8 that read() accepts.
  if (indexHasOffsetWidth(formatVersion)) writer.writeByte(static_cast<uint8_t>(offsetWidth));
}

}  // namespace quarrix
