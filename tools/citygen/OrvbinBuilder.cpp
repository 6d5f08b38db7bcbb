/*
 * Serialises a map description into bytes: header, rule section, tile table, then tile blocks.
 * Earlier fields hold sizes and offsets of later ones, so buildOrvbin encodes rules, table and
 * blocks into separate strings and writes the header last, before joining them. Each block is made
 * by sorting its records by zoom, appending them one by one and then filling in the table of end
 * offsets at its front. Errors come back as a Status before the output receives its first byte.
 */
#include "citygen/OrvbinBuilder.h"

#include <algorithm>
#include <limits>

#include "citygen/OrvbinEncoding.h"

namespace citygen {

namespace {

using namespace orvbin;

// Bit numbers of the texts, in file order. Lengths and bytes follow different orders: the lengths
// of bits 5 and 6 come right after that of bit 7, but their bytes come last.
constexpr int kLengthOrder[8] = {7, 5, 6, 0, 1, 2, 3, 4};
constexpr int kStringOrder[8] = {7, 0, 1, 2, 3, 4, 5, 6};
// Three single bytes, two 32-bit and four 16-bit fields: 3 + 8 + 8. It must match what
// putGridRecord writes, since the header size and every offset after it depend on it.
constexpr std::size_t kGridRecordSize = 19;

void putRun(std::string& out, const std::vector<StepPoint>& vertices) {
  // Starts at the origin on each call, so every ring begins with an absolute vertex. A step from
  // 2147483647 to -2147483648 is stored as 1.
  StepPoint previous;
  for (const StepPoint& v : vertices) {
    // Steps wrap modulo 2^32 exactly as the reader adds them up.
    putSignedVarint(out, static_cast<std::int32_t>(static_cast<std::uint32_t>(v.x) -
                                                   static_cast<std::uint32_t>(previous.x)));
    putSignedVarint(out, static_cast<std::int32_t>(static_cast<std::uint32_t>(v.y) -
                                                   static_cast<std::uint32_t>(previous.y)));
    previous = v;
  }
}

Status encodeRecord(const OrvbinRecord& record, std::string& out) {
  // Built apart because its size is written before it. The early return for a long text therefore
  // leaves `out` untouched.
  std::string rest;
  putUnsignedVarint(rest, static_cast<std::uint32_t>(record.geometry.size()));
  putUnsignedVarint(rest, record.ruleGroupId);
  putU8(rest, record.kind);
  std::uint8_t flags = 0;
  for (int bit = 0; bit < 8; ++bit) {
    // An empty text still counts as present: it sets its flag and writes a length of 0.
    if (!record.strings[bit]) continue;
    if (record.strings[bit]->size() > 255) {
      return Status::failure("feature " + std::to_string(record.fid) + ": a text of " +
                             std::to_string(record.strings[bit]->size()) +
                             " bytes is longer than 255");
    }
    flags |= static_cast<std::uint8_t>(1u << bit);
  }
  putU8(rest, flags);
  for (int bit : kLengthOrder) {
    if (record.strings[bit]) putU8(rest, static_cast<std::uint8_t>(record.strings[bit]->size()));
  }
  for (int bit : kStringOrder) {
    if (record.strings[bit]) rest += *record.strings[bit];
  }
  rest += record.geometry;

  putI32(out, record.fid);
  // The size counts the bytes after the sub-tile mask, not the mask itself.
  putUnsignedVarint(out, static_cast<std::uint32_t>(rest.size()));
  putU16(out, record.subTileMask);
  out += rest;
  return Status();
}

Status encodeBlock(const OrvbinFile& file, const OrvbinTile& tile, std::string& block) {
  std::vector<const OrvbinRecord*> records;
  for (const OrvbinRecord& r : tile.records) {
    if (r.minZoom > file.maxZoom) {
      return Status::failure("feature " + std::to_string(r.fid) + ": drawn from zoom " +
                             std::to_string(r.minZoom) + ", above the file's highest zoom " +
                             std::to_string(file.maxZoom));
    }
    records.push_back(&r);
  }
  // A record drawn from below the file's lowest zoom counts as drawn from that zoom; otherwise the
  // index into `ends` would be negative.
  auto needed = [&](const OrvbinRecord* r) { return std::max<int>(r->minZoom, file.minZoom); };
  // Stable, so records of the same zoom keep the caller's order.
  std::stable_sort(records.begin(), records.end(),
                   [&](const auto* a, const auto* b) { return needed(a) < needed(b); });

  const int zooms = file.maxZoom - file.minZoom + 1;
  // Room for one 32-bit end offset per zoom, patched once the records are in place.
  block.assign(static_cast<std::size_t>(zooms) * 4, '\0');
  // A zoom without records ends right after the table, which is an empty prefix.
  std::vector<std::size_t> ends(static_cast<std::size_t>(zooms), block.size());
  for (const OrvbinRecord* r : records) {
    if (Status s = encodeRecord(*r, block); !s.ok()) return s;
    // Correct only in sorted order. With zooms 13 to 15 the table takes 12 bytes; a 30-byte record
    // from zoom 13 sets all ends to 42, then a 20-byte record from zoom 15 moves the last to 62.
    for (int z = needed(r); z <= file.maxZoom; ++z) ends[z - file.minZoom] = block.size();
  }
  if (block.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return Status::failure("a tile block exceeds 2 GiB");
  }
  for (int i = 0; i < zooms; ++i) {
    patchI32(block, static_cast<std::size_t>(i) * 4, static_cast<std::int32_t>(ends[i]));
  }
  return Status();
}

void putGridRecord(const OrvbinFile& file, std::int32_t tileTableOffset, std::string& out) {
  putU8(out, file.baseZoom);
  putU8(out, file.minZoom);
  putU8(out, file.maxZoom);
  // The last index, not the count; a file without tiles gets -1.
  putI32(out, static_cast<std::int32_t>(file.tiles.size()) - 1);
  putI32(out, tileTableOffset);
  putU16(out, file.firstTileX);
  putU16(out, file.firstTileY);
  putU16(out, file.lastTileX);
  putU16(out, file.lastTileY);
}

}  // namespace

std::string encodePointGeometry(StepPoint p) {
  std::string out;
  putU8(out, 1);
  putRun(out, {p});
  return out;
}

std::string encodeLineGeometry(const std::vector<StepPoint>& vertices,
                               std::optional<std::uint32_t> declaredCount) {
  std::string out;
  putU8(out, 2);
  putUnsignedVarint(out, declaredCount.value_or(static_cast<std::uint32_t>(vertices.size())));
  putRun(out, vertices);
  return out;
}

std::string encodePolygonGeometry(const std::vector<std::vector<StepPoint>>& rings) {
  std::string out;
  putU8(out, 3);
  putUnsignedVarint(out, static_cast<std::uint32_t>(rings.size()));
  // Each ring carries its own vertex count and starts again from the origin.
  for (const auto& ring : rings) {
    putUnsignedVarint(out, static_cast<std::uint32_t>(ring.size()));
    putRun(out, ring);
  }
  return out;
}

Status buildOrvbin(const OrvbinFile& file, std::string& out) {
  out.clear();
  if (file.version < 31) return Status::failure("binary map versions below 31 are not written");
  if (file.minZoom > file.maxZoom) return Status::failure("minZoom is above maxZoom");
  if (file.gridCount < 1 || file.gridCount > 255) {
    return Status::failure("the grid record count must be 1 to 255");
  }

  std::string rules;
  for (const auto& [id, ruleIds] : file.ruleGroups) {
    std::size_t done = 0;
    // Runs at least once, so a group without rules still gets an entry with count 0. A group of
    // 600 is written as 255, 255 and 90.
    do {
      const std::size_t n = std::min<std::size_t>(255, ruleIds.size() - done);
      putUnsignedVarint(rules, id);
      putU8(rules, static_cast<std::uint8_t>(n));
      for (std::size_t i = 0; i < n; ++i) putUnsignedVarint(rules, ruleIds[done + i]);
      done += n;
    } while (done < ruleIds.size());
  }

  // The fixed fields written below add up to 69 bytes, or 65 without the 4-byte coordinate unit.
  // Adding or removing a header field means changing these numbers too.
  const std::size_t headerSize =
      (file.version >= 32 ? 69 : 65) + kGridRecordSize * static_cast<std::size_t>(file.gridCount);
  const std::size_t tableOffset = headerSize + rules.size();
  // Each table entry takes 8 bytes, the block's offset from the start of the file and its size.
  std::size_t blockOffset = tableOffset + file.tiles.size() * 8;

  std::string table;
  std::string blocks;
  for (const OrvbinTile& tile : file.tiles) {
    // Takes up no space, so the next block's offset stays as it was. A tile with a block but no
    // records still gets its end table.
    if (!tile.hasBlock) {
      putI32(table, 0);
      putI32(table, -1);
      continue;
    }
    std::string block;
    if (Status s = encodeBlock(file, tile, block); !s.ok()) return s;
    // Offsets and sizes are signed 32-bit fields, so this is tested before the casts.
    if (blockOffset + block.size() > static_cast<std::size_t>(INT32_MAX)) {
      return Status::failure("the binary map exceeds 2 GiB");
    }
    putI32(table, static_cast<std::int32_t>(blockOffset));
    putI32(table, static_cast<std::int32_t>(block.size()));
    blockOffset += block.size();
    blocks += block;
  }

  putU16(out, static_cast<std::uint16_t>(headerSize));
  putU32(out, file.version);
  if (file.version >= 32) putF32(out, file.coordinateUnit);
  putU8(out, static_cast<std::uint8_t>(file.gridCount));
  // These zeros still take up space and are counted in the header size.
  for (int i = 0; i < 6; ++i) putF64(out, 0.0);
  putU8(out, 0);
  putU8(out, 0);
  putU32(out, 0);
  putU32(out, static_cast<std::uint32_t>(rules.size()));
  for (int i = 0; i < file.gridCount; ++i) {
    putGridRecord(file, static_cast<std::int32_t>(tableOffset), out);
  }
  out += rules;
  out += table;
  out += blocks;
  return Status();
}

}  // namespace citygen
