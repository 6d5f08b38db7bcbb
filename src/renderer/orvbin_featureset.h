#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "renderer/envelope.h"
#include "renderer/orvwbkbin.h"

namespace orvane {

class CoordTransformDouble;
class feature;

// The binary map file (".orvbin", beside the map database ".orvdb"): every
// drawable feature of a city cut into the base tiles of zoom 13. All
// integers and floats are little-endian. In this order:
//
// Map header (offsets for version 32 and above; below 32 `coordinateUnit`
// is absent and every later field sits 4 bytes earlier):
//   0  uint16   headerSize       whole header, grid records included; the
//                                rule section starts here
//   2  uint32   version
//   6  float32  coordinateUnit   metres per coordinate step (0.01 below 32)
//   10 uint8    gridCount
//   11 6 x float64, uint8, uint8, uint32   kept, read by no operation
//   65 uint32   ruleSectionSize
//   69 gridCount grid records of 19 bytes: uint8 baseZoom, uint8 minZoom,
//      uint8 maxZoom, int32 lastTileIndex, int32 tileTableOffset, uint16
//      firstTileX, uint16 firstTileY, uint16 lastTileX, uint16 lastTileY.
//      Only the first is used. Base tiles are numbered row by row from the
//      first (north-west) tile; from version 31 on tilesPerRow =
//      |firstTileX - lastTileX| + 1.
// Rule section (ruleSectionSize bytes): rule groups until it ends, each an
//   unsigned varint group id, a uint8 rule count and that many unsigned
//   varint rule ids (rules of the style database).
// Tile table (at tileTableOffset): per tile index 0..lastTileIndex an int32
//   blockOffset and an int32 blockSize (negative: the tile has no block).
// Tile block: the zoom end table, (maxZoom - minZoom + 1) int32 offsets from
//   the block's start at which the records needed at each zoom end (records
//   needed at a zoom form a prefix of the block), then the feature records:
//     int32 fid; unsigned varint recordLength (bytes after the mask up to
//     the record's end); uint16 subTileMask (cells of the 4 x 4 grid of zoom
//     baseZoom + 2 tiles the feature touches, the north-west cell 0x8000, the
//     south-east 0x0001; 0x00FF: read for every tile); unsigned varint
//     geometryLength (0: none); unsigned varint ruleGroupId; uint8 kind;
//     uint8 stringFlags; one uint8 length per flag set, in the bit order 7,
//     5, 6, 0, 1, 2, 3, 4; the UTF-8 strings in the bit order 7, 0, 1, 2, 3,
//     4, 5, 6 (bit 7 name, 0 English, 1 German, 2 French, 3 Spanish, 4
//     Italian, 5 ref, 6 house number); the geometry (see orvwbkbin).
//
// The file comes from a server and is untrusted: every read is checked
// against the file, block and record length; a zoom outside minZoom..maxZoom
// is clamped; a count larger than the bytes left ends the record. A damaged
// record is skipped with a logged line; a damaged header leaves the reader
// without a header (no binary data). Nothing is read out of bounds and no
// error is thrown.

// One grid record of the map header.
struct orvbin_grid {
  std::uint8_t baseZoom = 0;
  std::uint8_t minZoom = 0;
  std::uint8_t maxZoom = 0;
  std::int32_t lastTileIndex = 0;
  std::int32_t tileTableOffset = 0;
  std::uint16_t firstTileX = 0;
  std::uint16_t firstTileY = 0;
  std::uint16_t lastTileX = 0;
  std::uint16_t lastTileY = 0;
  // Derived for version 31 and above, else 0.
  std::int32_t tilesPerRow = 0;
};

// The parsed map header.
struct orvbin_header {
  std::uint16_t headerSize = 0;
  std::uint32_t version = 0;
  float coordinateUnit = 0.01f;
  std::uint8_t gridCount = 0;
  std::array<double, 6> reservedDoubles{};
  std::uint8_t reservedByte1 = 0;
  std::uint8_t reservedByte2 = 0;
  std::uint32_t reservedWord = 0;
  std::uint32_t ruleSectionSize = 0;
  // gridCount records; never empty in a parsed header.
  std::vector<orvbin_grid> grids;
};

// One rule group of the rule section, as stored.
struct orvbin_rule_group {
  std::uint32_t ruleGroupId = 0;
  std::vector<std::uint32_t> ruleIds;
};

// The reader of one binary map file. Opened once per map by the entry
// functions (the thread's dbFeatureSet); renderer use only (one per thread,
// see renderer_globals.h).
class orvbin_featureset {
 public:
  // Opens the map database path with its first ".orvdb" replaced by
  // ".orvbin", parses the header and sets the language flags. A missing file
  // leaves the reader without a file.
  explicit orvbin_featureset(const std::string& mapDatabasePath);
  // A reader over bytes in memory, named `name` in log lines.
  static std::unique_ptr<orvbin_featureset> fromBytes(std::string bytes,
                                                      const std::string& name = "memory");
  virtual ~orvbin_featureset();
  orvbin_featureset(const orvbin_featureset&) = delete;
  orvbin_featureset& operator=(const orvbin_featureset&) = delete;

  // The path of the binary map file.
  const std::string& path() const { return path_; }
  bool hasFile() const;
  // The header, or null when there is no file or it is damaged.
  const orvbin_header* getMapHeader() const { return header_ ? &*header_ : nullptr; }
  // baseZoom of the first grid record; 0 without a header.
  int getCurrentBaseZoomLevel() const;

  // Whether the file holds, whole, what drawing reads: the header, the rule
  // section, the tile table, and for every tile with a block the block and
  // its zoom end table. What is not is logged. An installation checks a new
  // file with it before the map is accepted.
  bool readsWhole() const;

  // The rule section as stored; empty without a header or when it cannot be
  // read whole (a damaged group ends it, keeping the groups before).
  std::vector<orvbin_rule_group> readRuleSection() const;
  // Fills the rule-group cache from the rule section with the rules of the
  // rule cache: a group that is already there keeps its rules and grows;
  // rule ids the rule cache lacks are logged and skipped. Call it after the
  // style's rules are in the rule cache.
  void readRulesAndRuleGroup() const;
  // From version 31 on, sets on the pass's tile envelope (which carries the
  // drawn tile's x, y and zoom) the base tile range under the drawn tile
  // (relative to the map's first tile and absolute), the first tile and
  // tilesPerRow. Below version 31, or without a header, it does nothing.
  void calcTiles(Envelope<int>* tileEnvelope) const;

  // The transform `next` turns vertices through (not owned; may be null:
  // vertices then stay in centimetres).
  void setCoordTransform(const CoordTransformDouble* transform) { transform_ = transform; }
  // Loads one base tile's block for drawing at `zoom` (clamped to the file's
  // zoom range). `originX`, `originY`: the base tile's south-west corner in
  // mercator centimetres; `subTileMask`: the cells of the drawn tile. False
  // for an index outside the tile table, a tile without a block, or a block
  // that cannot be read or does not hold its zoom end table.
  bool initTile(int tileIndex, int zoom, std::int32_t originX, std::int32_t originY,
                std::uint16_t subTileMask);
  // The next feature of the loaded block needed at the zoom, newly made and
  // owned by the caller; null at the end of the block. Above the base zoom
  // records outside the drawn sub-tile are skipped unread and geometries
  // wholly outside the drawing area are dropped.
  std::unique_ptr<feature> next();
  // How many tile blocks and records were found damaged (and skipped) since
  // the reader was made: a drawing during which it grew holds less than the
  // map, and such a tile is not kept.
  std::uint64_t damagedReads() const { return damagedReads_; }

  // Recomputes the language flags from the globals: a language's name is
  // copied when it is the user's language, or the caption language while
  // captions show a language name.
  void setLanguageBits();
  // Sets the flags directly, indexed by language code 1 (en) to 5 (es);
  // index 0 is unused. For tools and tests.
  void setLanguageFlags(const std::array<bool, 6>& flags) { languageFlags_ = flags; }
  const std::array<bool, 6>& languageFlags() const { return languageFlags_; }

 private:
  struct source;
  orvbin_featureset(std::unique_ptr<source> file, std::string path);
  void parseHeader();
  const orvbin_grid& grid() const { return header_->grids.front(); }

  std::string path_;
  std::unique_ptr<source> source_;
  std::optional<orvbin_header> header_;
  std::array<bool, 6> languageFlags_{};

  // The loaded block (the first blockBytes_ of block_, which keeps the
  // largest block read so far for the next tile: a new buffer for every tile
  // was filled with zeros and faulted in afresh), the read position in it
  // and where the zoom's records end.
  std::vector<std::uint8_t> block_;
  std::size_t blockBytes_ = 0;
  std::size_t cursor_ = 0;
  std::size_t endOffset_ = 0;
  std::int32_t originX_ = 0;
  std::int32_t originY_ = 0;
  std::uint16_t subTileMask_ = 0;
  bool aboveBase_ = false;
  int tileIndex_ = -1;
  int zoom_ = 0;
  std::uint64_t damagedReads_ = 0;
  const CoordTransformDouble* transform_ = nullptr;
  orvwbkbin decoder_;
};

}  // namespace orvane
