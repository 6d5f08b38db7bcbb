// orvbin-dump: what the renderer reads from a binary map file.
//
//   orvbin-dump FILE
//       the header, the grid and the rule groups
//   orvbin-dump FILE --tile INDEX --zoom Z [--mask HEX] [--vertices]
//       and the features of base tile INDEX that a render pass reads when it
//       draws zoom Z over the sub-tiles of the mask (default FFFF: all), with
//       every name and the geometry in pixels of the base tile drawn at 256
//       pixels (--vertices lists every vertex)
//
// FILE is the ".orvbin" file or its map database (".orvdb").
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "renderer/CoordTransformDouble.h"
#include "renderer/feature.h"
#include "renderer/geometry.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/orvbin_grid.h"
#include "renderer/point.h"
#include "renderer/renderer_globals.h"

namespace {

// Prints a text dump of a binary map through the renderer's own featureset reader. The arguments
// are checked first, then the reader is opened and its header, first grid record and rule groups
// are printed. If a tile was asked for, its index is turned into an origin, the reader is given a
// transform and positioned on the tile, and features are pulled one at a time until none is left.
// One reader serves both stages, so the header has to be found readable before anything else uses
// it. The result is the exit code: 0 for success, 1 for a file or tile that cannot be read, 2 for
// wrong usage.
constexpr const char* kUsage =
    "usage: orvbin-dump FILE [--tile INDEX --zoom Z [--mask HEX] [--vertices]]\n";
// Used both for the renderer's map size and for the transform in dumpTile, so the two agree on the
// scale of the printed coordinates.
constexpr int kTilePixels = 256;

// The text in quotes, bytes below 0x20 and 0x7F escaped.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  // The unsigned type matters: as negative chars, UTF-8 bytes from 0x80 up would pass the c < 0x20
  // test and be escaped. Quotes and backslashes are escaped as well, so the end of a name stays
  // unambiguous; a newline becomes \x0A.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string pixel(double x, double y) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.2f, %.2f)", x, y);
  return text;
}

// Dereferences the header without a test, so the caller must have checked getMapHeader() first, as
// run does.
void printHeader(const orvane::orvbin_featureset& reader) {
  const orvane::orvbin_header& h = *reader.getMapHeader();
  const orvane::orvbin_grid& g = h.grids.front();
  std::cout << reader.path() << ": version " << h.version << ", header " << h.headerSize
            << " bytes, coordinate unit " << h.coordinateUnit << " m, " << int{h.gridCount}
            << " grid record" << (h.gridCount == 1 ? "" : "s") << "\n";
  std::cout << "grid: base zoom " << int{g.baseZoom} << ", zooms " << int{g.minZoom} << ".."
            << int{g.maxZoom} << ", tiles " << g.firstTileX << "," << g.firstTileY << " to "
            << g.lastTileX << "," << g.lastTileY << " (" << g.tilesPerRow << " per row, last index "
            << g.lastTileIndex << "), tile table at " << g.tileTableOffset << "\n";
  const auto groups = reader.readRuleSection();
  std::cout << "rule section: " << h.ruleSectionSize << " bytes, " << groups.size() << " groups\n";
  for (const auto& group : groups) {
    std::cout << "  group " << group.ruleGroupId << ": rules";
    for (std::uint32_t id : group.ruleIds) std::cout << " " << id;
    std::cout << "\n";
  }
}

// Builds one output line for a feature. A missing geometry is reported in the line, and the names
// still follow it.
std::string describe(orvane::feature& f, bool allVertices) {
  std::ostringstream out;
  out << "fid " << f.fid() << " group " << f.ruleGroupId() << " kind " << f.kind();
  orvane::geometry* g = f.get_geometry();
  if (!g) {
    out << " no geometry";
  } else if (g->type() == orvane::POINT_TYPE) {
    const auto& p = static_cast<const orvane::point&>(*g);
    out << " point " << pixel(p.x(), p.y());
  } else {
    // Whatever is neither a point nor a line is labelled a polygon here.
    out << (g->type() == orvane::LINESTRING_TYPE ? " line " : " polygon ") << g->num_points()
        << " vertices";
    // The box starts inside out, minimum at plus infinity and maximum at minus infinity, so the
    // first vertex sets all four sides. Vertices (10, 20) and (30, 5) give (10.00, 5.00)-(30.00,
    // 20.00).
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    std::string list;
    double x = 0;
    double y = 0;
    g->rewind(0);
    // A command of 0 ends the path, and the rewind above makes the walk start at the first vertex.
    while (unsigned command = g->vertex(x, y)) {
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
      if (allVertices) list += (command == orvane::SEG_MOVETO ? " M" : " L") + pixel(x, y);
    }
    // Without vertices the box would still hold the infinities, so it is left out.
    if (g->num_points() > 0) out << ", box " << pixel(minX, minY) << "-" << pixel(maxX, maxY);
    out << list;
  }
  const std::pair<orvane::feature::text_slot, const char*> texts[] = {
      {orvane::feature::NAME, "name"},  {orvane::feature::NAME_EN, "en"},
      {orvane::feature::NAME_DE, "de"}, {orvane::feature::NAME_FR, "fr"},
      {orvane::feature::NAME_IT, "it"}, {orvane::feature::NAME_ES, "es"},
      {orvane::feature::REF, "ref"},    {orvane::feature::HOUSENUMBER, "housenumber"}};
  for (const auto& [slot, label] : texts) {
    // A null text means the feature lacks that name, and its label is skipped.
    if (const std::string* text = f.text(slot)) out << " " << label << "=" << quoted(*text);
  }
  return out.str();
}

int dumpTile(orvane::orvbin_featureset& reader, long index, int zoom, std::uint16_t mask,
             bool allVertices) {
  const orvane::orvbin_grid& g = reader.getMapHeader()->grids.front();
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  std::cout << "tile " << index;
  // Guards the division against a zero row length and keeps negative indexes out. With 10 tiles
  // per row and a first tile of 100,50, index 23 is column 3, row 2, hence base tile 103,52.
  if (g.tilesPerRow > 0 && index >= 0) {
    const long column = index % g.tilesPerRow;
    const long row = index / g.tilesPerRow;
    const int ax = static_cast<int>(g.firstTileX + column);
    const int ay = static_cast<int>(g.firstTileY + row);
    originX = orvane::baseTileOriginX(ax);
    originY = orvane::baseTileOriginY(ay);
    std::cout << ": base tile " << ax << "," << ay << " (column " << column << ", row " << row
              << "), origin " << originX << "," << originY << " cm";
  } else {
    std::cout << ": the file gives no tiles per row; coordinates from the origin 0,0";
  }
  char maskText[8];
  std::snprintf(maskText, sizeof maskText, "%04X", mask);
  std::cout << ", zoom " << zoom << ", mask 0x" << maskText << "\n";

  // Times 100 to match the origin, which is in centimetres.
  const double side = orvane::kBaseTileSide * 100;
  const orvane::CoordTransformDouble transform(
      kTilePixels, kTilePixels,
      orvane::Envelope<double>(originX, originY, originX + side, originY + side));
  // The reader gets the address of a local, which must outlive every next() call below.
  reader.setCoordTransform(&transform);
  if (!reader.initTile(static_cast<int>(index), zoom, originX, originY, mask)) {
    std::cout << "the tile has no block that can be read\n";
    return 1;
  }
  int count = 0;
  while (auto f = reader.next()) {
    std::cout << describe(*f, allVertices) << "\n";
    ++count;
  }
  std::cout << count << " feature" << (count == 1 ? "" : "s") << "\n";
  return 0;
}

// True only if the whole text is a number: "12x" stops after two characters and fails, and empty
// or overflowing text makes stol throw. On failure out may already have been overwritten. Base 16
// takes FF as well as 0xFF.
bool parseNumber(const std::string& text, int base, long& out) {
  try {
    std::size_t used = 0;
    out = std::stol(text, &used, base);
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}

int run(const base::CommandLine& args) {
  // --tile and --zoom must come together or not at all.
  if (!args.error().empty() || args.positional().size() != 1 || args.has("help") ||
      args.has("tile") != args.has("zoom")) {
    std::cerr << (args.error().empty() ? "" : args.error() + "\n") << kUsage;
    return 2;
  }
  orvane::orv_isBinaryMap = true;
  orvane::setMapSize(kTilePixels, kTilePixels);
  orvane::orvbin_featureset reader(args.positional()[0]);
  reader.setLanguageFlags({false, true, true, true, true, true});
  if (!reader.hasFile()) {
    std::cerr << "orvbin-dump: " << reader.path() << " cannot be opened\n";
    return 1;
  }
  if (!reader.getMapHeader()) {
    std::cerr << "orvbin-dump: " << reader.path() << " has no readable header\n";
    return 1;
  }
  printHeader(reader);
  if (!args.has("tile")) return 0;
  long index = 0;
  long zoom = 0;
  long mask = 0xFFFF;
  // Checked only after the header has been printed. The index must fit an int because dumpTile
  // narrows it for initTile; a negative one is let through and handled there.
  if (!parseNumber(args.value("tile", ""), 10, index) ||
      !parseNumber(args.value("zoom", ""), 10, zoom) || zoom < 0 || zoom > 30 ||
      index < std::numeric_limits<int>::min() || index > std::numeric_limits<int>::max() ||
      (args.has("mask") &&
       (!parseNumber(args.value("mask", ""), 16, mask) || mask < 0 || mask > 0xFFFF))) {
    std::cerr << "orvbin-dump: --tile and --zoom take whole numbers, --mask a hexadecimal one "
                 "up to FFFF\n"
              << kUsage;
    return 2;
  }
  return dumpTile(reader, index, static_cast<int>(zoom), static_cast<std::uint16_t>(mask),
                  args.has("vertices"));
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvbin-dump", [&] {
    return run(base::CommandLine(argc, argv, {"help", "vertices"}));
  });
}
