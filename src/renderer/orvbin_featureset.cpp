/*
 * Reads features and rule groups from a tiled binary map that lies beside the map database.
 * Construction parses the header; if that fails, header_ stays empty and the later calls yield
 * nothing. To draw, calcTiles turns the drawn tile into a range of base tiles, initTile loads the
 * block of one of them, and next hands out its features until it returns null. These calls share
 * one block buffer and one cursor, so a new initTile ends the walk through the tile before it.
 * Damage found while drawing is logged and costs a record or a tile, whereas readsWhole rejects
 * the file for it.
 */
#include "renderer/orvbin_featureset.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Log.h"
#include "renderer/feature.h"
#include "renderer/orvbin_cursor.h"
#include "renderer/renderer_caches.h"
#include "renderer/renderer_globals.h"
#include "renderer/rule.h"

namespace orvane {
namespace {

// Three zoom bytes, two 32-bit numbers and four 16-bit tile coordinates: 3 + 8 + 8 = 19.
constexpr std::size_t kGridRecordSize = 19;
// Bytes of the fixed header fields before the grid records.
constexpr std::size_t kFixedHeaderSize = 69;
// Four bytes less, because the coordinateUnit float is read only from version 32 on.
constexpr std::size_t kFixedHeaderSizeBefore32 = 65;
// A record read for every sub-tile, whatever the drawn tile's mask.
constexpr std::uint16_t kEverySubTile = 0x00FF;

// Bits of stringFlags in the order of the length bytes and of the strings.
constexpr int kLengthOrder[8] = {7, 5, 6, 0, 1, 2, 3, 4};
// Lengths and strings follow different orders, so a length is stored under its flag bit. With bits
// 0 and 5 set, the length of 5 comes before that of 0, but the string of 0 comes first.
constexpr int kStringOrder[8] = {7, 0, 1, 2, 3, 4, 5, 6};

// The feature text of each flag bit.
constexpr feature::text_slot kSlotOfBit[8] = {
    feature::NAME_EN, feature::NAME_DE, feature::NAME_FR,     feature::NAME_ES,
    feature::NAME_IT, feature::REF,     feature::HOUSENUMBER, feature::NAME};
// The language code (1 en, 2 de, 3 fr, 4 it, 5 es) of each flag bit; 0 for
// texts that are always copied.
constexpr int kLanguageOfBit[8] = {1, 2, 3, 5, 4, 0, 0, 0};

// Replaces the first ".orvdb" in the path, six characters; a path without it is used unchanged.
std::string binaryPathOf(const std::string& mapDatabasePath) {
  std::string path = mapDatabasePath;
  const std::size_t at = path.find(".orvdb");
  if (at != std::string::npos) path.replace(at, 6, ".orvbin");
  return path;
}

}  // namespace

// The open file, or the bytes of a reader made in memory.
struct orvbin_featureset::source {
  // Stays -1 for a reader made in memory, which is how readAt tells the two kinds apart.
  int fd = -1;
  std::string bytes;
  std::uint64_t size = 0;

  ~source() {
    if (fd >= 0) ::close(fd);
  }

  // Reads exactly `count` bytes at `offset`; false when the file is shorter
  // or the read fails.
  bool readAt(std::uint64_t offset, std::size_t count, std::uint8_t* out) const {
    // Two comparisons instead of offset + count > size, because that sum could wrap for offsets
    // taken from the file.
    if (offset > size || count > size - offset) return false;
    if (fd < 0) {
      std::copy_n(bytes.data() + offset, count, out);
      return true;
    }
    // pread may deliver fewer bytes than asked, so the loop continues behind what has arrived. A
    // result of 0 means that the file has become shorter than the size noted when it was opened.
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
};

// When the path does not open as a regular file, source_ stays null and parseHeader returns
// without logging: a map without a binary file is no error. Once stored, the descriptor belongs to
// the source, whose destructor closes it.
orvbin_featureset::orvbin_featureset(const std::string& mapDatabasePath)
    : path_(binaryPathOf(mapDatabasePath)) {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    source_ = std::make_unique<source>();
    source_->fd = fd;
    source_->size = static_cast<std::uint64_t>(info.st_size);
  } else if (fd >= 0) {
    ::close(fd);
  }
  parseHeader();
  setLanguageBits();
}

orvbin_featureset::orvbin_featureset(std::unique_ptr<source> file, std::string path)
    : path_(std::move(path)), source_(std::move(file)) {
  parseHeader();
  setLanguageBits();
}

// Makes a reader over bytes in memory that goes through the same header checks as a file. The name
// is taken as it is, without the change of extension, and serves to identify the reader in log
// messages.
std::unique_ptr<orvbin_featureset> orvbin_featureset::fromBytes(std::string bytes,
                                                                const std::string& name) {
  auto file = std::make_unique<source>();
  // The size is taken before the move, which leaves the string with unspecified contents.
  file->size = bytes.size();
  file->bytes = std::move(bytes);
  return std::unique_ptr<orvbin_featureset>(new orvbin_featureset(std::move(file), name));
}

// Defined here because destroying the unique_ptr needs the complete type of source.
orvbin_featureset::~orvbin_featureset() = default;

// True as soon as the file could be opened, even when its header turned out to be damaged.
bool orvbin_featureset::hasFile() const {
  return source_ != nullptr;
}

int orvbin_featureset::getCurrentBaseZoomLevel() const {
  return header_ ? grid().baseZoom : 0;
}

// Works in two steps: the first six bytes give the header's size and version, then the whole
// header is read and parsed. The result is built in a local and moved to header_ as the last step,
// so a header that fails a check is never seen half filled.
void orvbin_featureset::parseHeader() {
  if (!source_) return;
  std::uint8_t start[6];
  if (!source_->readAt(0, sizeof start, start)) {
    base::logError("renderer") << "binary map " << path_ << ": the header cannot be read";
    return;
  }
  orvbin_cursor first(start, sizeof start);
  orvbin_header h;
  first.readU16(h.headerSize);
  first.readU32(h.version);

  auto damaged = [&](const char* what) {
    base::logError("renderer") << "binary map " << path_ << " (version " << h.version
                               << "): damaged header, " << what << "; no binary data";
  };
  const std::size_t fixedSize = h.version >= 32 ? kFixedHeaderSize : kFixedHeaderSizeBefore32;
  // After this check the reads of the fixed fields cannot run out of bytes, which is why their
  // results are ignored below.
  if (h.headerSize < fixedSize + kGridRecordSize) return damaged("too short for one grid record");
  std::vector<std::uint8_t> bytes(h.headerSize);
  if (!source_->readAt(0, bytes.size(), bytes.data())) return damaged("the file ends inside it");

  orvbin_cursor c(bytes.data(), bytes.size());
  // Passes over headerSize and version, already read from the first six bytes.
  c.seek(6);
  if (h.version >= 32) c.readF32(h.coordinateUnit);
  c.readU8(h.gridCount);
  for (double& d : h.reservedDoubles) c.readF64(d);
  c.readU8(h.reservedByte1);
  c.readU8(h.reservedByte2);
  c.readU32(h.reservedWord);
  c.readU32(h.ruleSectionSize);
  // Coordinates are scaled by this unit when geometry is decoded, so NaN, infinity, zero and
  // negative values are refused here.
  if (!std::isfinite(h.coordinateUnit) || h.coordinateUnit <= 0) {
    return damaged("the coordinate unit is not a positive number");
  }
  if (h.gridCount == 0) return damaged("no grid record");
  if (std::size_t{h.gridCount} * kGridRecordSize > c.remaining()) {
    return damaged("the grid records run past its end");
  }
  for (int i = 0; i < h.gridCount; ++i) {
    orvbin_grid g;
    c.readU8(g.baseZoom);
    c.readU8(g.minZoom);
    c.readU8(g.maxZoom);
    c.readI32(g.lastTileIndex);
    c.readI32(g.tileTableOffset);
    c.readU16(g.firstTileX);
    c.readU16(g.firstTileY);
    c.readU16(g.lastTileX);
    c.readU16(g.lastTileY);
    // Counts both ends: columns 10 to 13 give 4 tiles. Older versions do not get this value, and
    // calcTiles does nothing for them.
    if (h.version >= 31) g.tilesPerRow = std::abs(int{g.firstTileX} - int{g.lastTileX}) + 1;
    h.grids.push_back(g);
  }
  // The zoom end table of a block has maxZoom - minZoom + 1 entries, a count that must be at least
  // 1.
  if (h.grids.front().minZoom > h.grids.front().maxZoom) {
    return damaged("minZoom is above maxZoom");
  }
  header_ = std::move(h);
}

// Marks the languages whose names next() copies: the user's language, and orv_lang as well if
// orv_showLanguageName is at least 1. With orv_user_lang 2, orv_lang 1 and that setting at 1,
// flags 1 and 2 are set. The globals are read at this moment, so later changes to them need
// another call.
void orvbin_featureset::setLanguageBits() {
  for (int code = 1; code <= 5; ++code) {
    languageFlags_[code] = orv_user_lang == code || (orv_showLanguageName >= 1 && orv_lang == code);
  }
}

// Parses the groups stored right behind the header: a group id, a count byte and that many rule
// ids. On damage, the groups already read are kept and the one being read is dropped.
std::vector<orvbin_rule_group> orvbin_featureset::readRuleSection() const {
  std::vector<orvbin_rule_group> groups;
  if (!header_) return groups;
  // Checked before the buffer is made: the size comes from the file.
  const bool fits = header_->headerSize <= source_->size &&
                    header_->ruleSectionSize <= source_->size - header_->headerSize;
  std::vector<std::uint8_t> bytes(fits ? header_->ruleSectionSize : 0);
  if (!fits || !source_->readAt(header_->headerSize, bytes.size(), bytes.data())) {
    base::logError("renderer") << "binary map " << path_ << ": the rule section of "
                               << header_->ruleSectionSize << " bytes cannot be read";
    return groups;
  }
  orvbin_cursor c(bytes.data(), bytes.size());
  while (c.position() < c.size()) {
    orvbin_rule_group group;
    std::uint8_t count = 0;
    // A rule id takes at least one byte, so a count above the remaining bytes is known to be wrong
    // before any id is read.
    bool whole =
        c.readUnsignedVarint(group.ruleGroupId) && c.readU8(count) && count <= c.remaining();
    for (int i = 0; whole && i < count; ++i) {
      std::uint32_t id = 0;
      whole = c.readUnsignedVarint(id);
      if (whole) group.ruleIds.push_back(id);
    }
    if (!whole) {
      base::logError("renderer") << "binary map " << path_ << ": damaged rule section at byte "
                                 << c.position() << "; the groups after it are left out";
      break;
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// Checks the structure of the file without keeping anything: the rule section, the tile table and
// the zoom end table of each block. Feature records are not looked at; next() checks those as it
// meets them.
bool orvbin_featureset::readsWhole() const {
  if (!header_) return false;
  auto damaged = [this](const std::string& what) {
    base::logError("renderer") << "binary map " << path_ << ": " << what;
    return false;
  };
  const std::uint64_t size = source_->size;
  if (header_->headerSize > size || header_->ruleSectionSize > size - header_->headerSize) {
    return damaged("the rule section runs past the end of the file");
  }
  std::vector<std::uint8_t> rules(header_->ruleSectionSize);
  if (!source_->readAt(header_->headerSize, rules.size(), rules.data())) {
    return damaged("the rule section cannot be read");
  }
  orvbin_cursor c(rules.data(), rules.size());
  while (c.position() < c.size()) {
    std::uint32_t id = 0;
    std::uint8_t count = 0;
    bool whole = c.readUnsignedVarint(id) && c.readU8(count) && count <= c.remaining();
    for (int i = 0; whole && i < count; ++i) whole = c.readUnsignedVarint(id);
    if (!whole) return damaged("damaged rule section at byte " + std::to_string(c.position()));
  }
  const orvbin_grid& g = grid();
  if (g.lastTileIndex < 0 || g.tileTableOffset < 0) return damaged("no tile table");
  const std::uint64_t tiles = static_cast<std::uint64_t>(g.lastTileIndex) + 1;
  const std::uint64_t tableOffset = static_cast<std::uint64_t>(g.tileTableOffset);
  // Dividing the space left by the entry size of 8 avoids a product that might overflow, and
  // bounds the table buffer below by the size of the file.
  if (tableOffset > size || tiles > (size - tableOffset) / 8) {
    return damaged("the tile table runs past the end of the file");
  }
  // One 32-bit end offset per zoom: zooms 12 to 14 take 12 bytes.
  const std::uint64_t zoomTable = (std::uint64_t{g.maxZoom} - g.minZoom + 1) * 4;
  std::vector<std::uint8_t> table(static_cast<std::size_t>(tiles * 8));
  if (!source_->readAt(tableOffset, table.size(), table.data())) {
    return damaged("the tile table cannot be read");
  }
  orvbin_cursor t(table.data(), table.size());
  std::vector<std::uint8_t> ends(static_cast<std::size_t>(zoomTable));
  for (std::uint64_t tile = 0; tile < tiles; ++tile) {
    std::int32_t blockOffset = 0;
    std::int32_t blockSize = 0;
    t.readI32(blockOffset);
    t.readI32(blockSize);
    if (blockSize < 0) continue;  // a tile without a block
    const std::string which = "the block of tile " + std::to_string(tile);
    if (blockOffset < 0 || static_cast<std::uint64_t>(blockOffset) > size ||
        static_cast<std::uint64_t>(blockSize) > size - static_cast<std::uint64_t>(blockOffset)) {
      return damaged(which + " lies outside the file");
    }
    if (static_cast<std::uint64_t>(blockSize) < zoomTable ||
        !source_->readAt(static_cast<std::uint64_t>(blockOffset), ends.size(), ends.data())) {
      return damaged(which + " does not hold its zoom end table");
    }
    orvbin_cursor e(ends.data(), ends.size());
    for (std::size_t i = 0; i < ends.size() / 4; ++i) {
      std::int32_t end = 0;
      e.readI32(end);
      // An end equal to the table size is valid and means that the zoom has no records.
      if (end < static_cast<std::int64_t>(zoomTable) || end > blockSize) {
        return damaged(which + " has a zoom end outside it");
      }
    }
  }
  return true;
}

// Needs rulesMapCache filled beforehand, since an id that is not found there is logged and left
// out. Rules are appended to the lists, so running it again without emptying ruleGroupCache would
// list them twice.
void orvbin_featureset::readRulesAndRuleGroup() const {
  auto& rules = rulesMapCache();
  auto& groups = ruleGroupCache();
  for (const orvbin_rule_group& group : readRuleSection()) {
    rule_list& list = groups[static_cast<int>(group.ruleGroupId)];
    for (std::uint32_t id : group.ruleIds) {
      const auto it = rules.find(static_cast<int>(id));
      if (it == rules.end()) {
        base::logError("renderer")
            << "rule " << id << " in binarymapread:readRulesAndRuleGroup not found. ";
        continue;
      }
      list.push_back(it->second);
    }
  }
}

// Converts the drawn tile to base zoom tiles. With base zoom 14, x = 5 at zoom 16 lies in base
// column 5 >> 2 = 1, while x = 5 at zoom 12 covers columns 20 to 23. The envelope receives the
// range twice, relative to the grid's first tile and absolute.
void orvbin_featureset::calcTiles(Envelope<int>* tileEnvelope) const {
  if (!header_ || header_->version < 31 || !tileEnvelope) return;
  const orvbin_grid& g = grid();
  const int b = g.baseZoom;
  const int z = tileEnvelope->getCurrentZoomLevel();
  const std::int64_t x = tileEnvelope->getCurrentTileX();
  const std::int64_t y = tileEnvelope->getCurrentTileY();
  std::int64_t x0 = x;
  std::int64_t y0 = y;
  std::int64_t x1 = x;
  std::int64_t y1 = y;
  if (z > b) {
    // The one base tile that contains the drawn tile.
    const int s = std::min(z - b, 62);
    x0 = x1 = x >> s;
    y0 = y1 = y >> s;
  } else if (z < b) {
    // 2^s x 2^s base tiles under the drawn tile; 2^31 already exceeds any grid.
    const int s = std::min(b - z, 31);
    x0 = x * (std::int64_t{1} << s);
    y0 = y * (std::int64_t{1} << s);
    x1 = x0 + (std::int64_t{1} << s) - 1;
    y1 = y0 + (std::int64_t{1} << s) - 1;
  }
  // The 64-bit results can exceed what the envelope's int parameters hold, so they are limited,
  // not truncated.
  auto clamp32 = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  tileEnvelope->tileOffSet(g.firstTileX, g.firstTileY);
  tileEnvelope->setTile(clamp32(x0 - g.firstTileX), clamp32(y0 - g.firstTileY),
                        clamp32(x1 - g.firstTileX), clamp32(y1 - g.firstTileY), g.tilesPerRow);
  tileEnvelope->setTileAbsolute(clamp32(x0), clamp32(y0), clamp32(x1), clamp32(y1));
}

// Loads the block of one base tile and prepares next(). The state is reset first, so after a
// failed call blockBytes_ is 0 and next() returns null instead of features of the previous tile.
bool orvbin_featureset::initTile(int tileIndex, int zoom, std::int32_t originX,
                                 std::int32_t originY, std::uint16_t subTileMask) {
  originX_ = originX;
  originY_ = originY;
  subTileMask_ = subTileMask;
  cursor_ = 0;
  endOffset_ = 0;
  blockBytes_ = 0;
  if (!header_) return false;
  const orvbin_grid& g = grid();
  // As unsigned, a negative index becomes a huge number, so with a last index of 99 both 100 and
  // -1 are refused.
  if (static_cast<std::uint32_t>(g.lastTileIndex) < static_cast<std::uint32_t>(tileIndex)) {
    return false;
  }
  // For a file with zooms 12 to 14, zoom 10 is raised to 12. Zoom 16 uses the table entry of 14
  // but stays 16 in zoom_ and in the comparison with the base zoom.
  zoom = std::max(zoom, int{g.minZoom});
  const int tableZoom = std::min(zoom, int{g.maxZoom});

  std::uint8_t entry[8];
  // Computed in 64 bits, since the index times 8 can exceed 32 bits.
  const std::int64_t entryOffset = std::int64_t{g.tileTableOffset} + std::int64_t{tileIndex} * 8;
  if (entryOffset < 0 || !source_->readAt(static_cast<std::uint64_t>(entryOffset), 8, entry)) {
    ++damagedReads_;
    base::logError("renderer") << "binary map " << path_ << ": the tile table entry of tile "
                               << tileIndex << " lies outside the file";
    return false;
  }
  orvbin_cursor e(entry, sizeof entry);
  std::int32_t blockOffset = 0;
  std::int32_t blockSize = 0;
  e.readI32(blockOffset);
  e.readI32(blockSize);
  if (blockSize < 0) {
    ++damagedReads_;
    return false;
  }
  const std::size_t tableSize = (std::size_t{g.maxZoom} - g.minZoom + 1) * 4;
  if (blockOffset < 0 || static_cast<std::uint64_t>(blockOffset) > source_->size ||
      static_cast<std::uint64_t>(blockSize) > source_->size - blockOffset) {
    ++damagedReads_;
    base::logError("renderer") << "binary map " << path_ << ": the block of tile " << tileIndex
                               << " (" << blockSize << " bytes at " << blockOffset
                               << ") lies outside the file";
    return false;
  }
  if (static_cast<std::size_t>(blockSize) < tableSize) {
    ++damagedReads_;
    base::logError("renderer") << "binary map " << path_ << ": the block of tile " << tileIndex
                               << " is too short for its zoom end table";
    return false;
  }
  // The buffer only grows and is reused from tile to tile, so blockBytes_, not block_.size(),
  // tells how much of it belongs to the current tile.
  if (block_.size() < static_cast<std::size_t>(blockSize)) {
    block_.clear();  // nothing of the old block to copy
    block_.resize(static_cast<std::size_t>(blockSize));
  }
  if (!source_->readAt(static_cast<std::uint64_t>(blockOffset), static_cast<std::size_t>(blockSize),
                       block_.data())) {
    ++damagedReads_;
    base::logError("renderer") << "binary map " << path_ << ": the block of tile " << tileIndex
                               << " cannot be read";
    return false;
  }
  blockBytes_ = static_cast<std::size_t>(blockSize);

  orvbin_cursor t(block_.data(), blockBytes_);
  // Records are read from the end of the table up to the end offset of the zoom, so a larger
  // offset at a higher zoom adds records to those of the lower ones. In zooms 12 to 14, the entry
  // of 14 is at byte 8.
  t.seek(static_cast<std::size_t>(tableZoom - g.minZoom) * 4);
  std::int32_t end = 0;
  t.readI32(end);
  if (end < static_cast<std::int64_t>(tableSize) || static_cast<std::size_t>(end) > blockBytes_) {
    ++damagedReads_;
    base::logError("renderer") << "binary map " << path_ << ": tile " << tileIndex
                               << " has the zoom " << tableZoom << " end offset " << end
                               << " outside its block of " << blockBytes_ << " bytes";
    // A bad end offset does not lose the tile. With a 12-byte table and a block of 500, an end of
    // 600 becomes 500, and an end of 5 becomes 12, which leaves no records.
    end = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(end, static_cast<std::int64_t>(tableSize), blockSize));
  }
  // Above the base zoom the drawn tile covers just a part of the base tile, so next() filters
  // records by sub-tile.
  aboveBase_ = zoom > g.baseZoom;
  endOffset_ = static_cast<std::size_t>(end);
  cursor_ = tableSize;
  tileIndex_ = tileIndex;
  zoom_ = zoom;
  return true;
}

// Returns the next usable feature of the loaded tile, owned by the caller, or null at the end.
// Records of other sub-tiles and damaged ones are passed over inside the loop.
std::unique_ptr<feature> orvbin_featureset::next() {
  while (blockBytes_ != 0 && cursor_ + 4 < endOffset_) {
    orvbin_cursor c(block_.data(), blockBytes_);
    c.seek(cursor_);
    std::int32_t fid = 0;
    std::uint32_t recordLength = 0;
    std::uint16_t mask = 0;
    // Without a valid length the start of the following record is unknown, so this damage ends the
    // tile, while damage inside a record costs that record alone.
    if (!c.readI32(fid) || !c.readUnsignedVarint(recordLength) || !c.readU16(mask) ||
        recordLength > c.remaining()) {
      ++damagedReads_;
      base::logError("renderer") << "binary map " << path_ << ": tile " << tileIndex_
                                 << " has a record at byte " << cursor_
                                 << " that runs past its block; the rest of the block is skipped";
      cursor_ = endOffset_;
      return nullptr;
    }
    // The length counts from behind the mask. A record at byte 12 with a one-byte length of 50 has
    // its content at 19 and ends at 69.
    const std::size_t recordEnd = c.position() + recordLength;
    // Advanced before the content is examined, so each continue below goes on with the following
    // record.
    cursor_ = recordEnd;
    // The value 0x00FF needs its own test: it shares no bit with a sub-tile mask such as 0x0100
    // and would otherwise be skipped.
    if (aboveBase_ && mask != kEverySubTile && (mask & subTileMask_) == 0) continue;

    auto damaged = [&](const char* what) {
      ++damagedReads_;
      base::logError("renderer") << "binary map " << path_ << ": record of feature " << fid
                                 << " in tile " << tileIndex_ << " is damaged (" << what
                                 << "); skipped";
    };
    // This cursor ends with the record, so a wrong length inside it cannot reach into the next
    // one.
    orvbin_cursor r(block_.data(), recordEnd);
    r.seek(c.position());
    std::uint32_t geometryLength = 0;
    std::uint32_t ruleGroupId = 0;
    std::uint8_t kind = 0;
    std::uint8_t flags = 0;
    if (!r.readUnsignedVarint(geometryLength) || !r.readUnsignedVarint(ruleGroupId) ||
        !r.readU8(kind) || !r.readU8(flags)) {
      damaged("the record ends inside its fields");
      continue;
    }
    std::uint8_t lengths[8] = {};
    bool whole = true;
    for (int bit : kLengthOrder) {
      if ((flags & (1u << bit)) && !r.readU8(lengths[bit])) whole = false;
    }
    if (!whole) {
      damaged("the record ends inside its string lengths");
      continue;
    }

    auto f = std::make_unique<feature>(static_cast<std::uint32_t>(fid), ruleGroupId, kind);
    for (int bit : kStringOrder) {
      if (!(flags & (1u << bit))) continue;
      const std::uint8_t* text = r.current();
      // The text is passed over before the language is tested; otherwise an unwanted name would
      // shift the strings and the geometry behind it.
      if (!r.skip(lengths[bit])) {
        whole = false;
        break;
      }
      const int language = kLanguageOfBit[bit];
      if (language != 0 && !languageFlags_[language]) continue;
      f->setText(kSlotOfBit[bit], std::string(reinterpret_cast<const char*>(text), lengths[bit]));
      if (bit == 7) f->setNameLength(lengths[bit]);
    }
    if (!whole) {
      damaged("a string runs past the record");
      continue;
    }
    // A record without geometry still gives a feature, carrying its texts and rule group.
    if (geometryLength == 0) return f;
    if (geometryLength > r.remaining()) {
      damaged("the geometry runs past the record");
      continue;
    }
    const orvwbkbin::result decoded =
        decoder_.from_wkb(*f, r.current(), geometryLength, originX_, originY_, transform_,
                          aboveBase_, static_cast<double>(header_->coordinateUnit) * 100.0);
    // Any result other than OK drops the feature, and the loop tries the next record.
    if (decoded == orvwbkbin::OK) return f;
    if (decoded == orvwbkbin::DAMAGED) damaged("the geometry is cut short");
    if (decoded == orvwbkbin::UNKNOWN_TYPE) damaged("unknown geometry type");
  }
  return nullptr;
}

}  // namespace orvane
