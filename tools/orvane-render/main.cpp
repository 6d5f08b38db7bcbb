// orvane-render --map CITY.orvdb --style STYLE_DIR --tile X Y Z [--size 512]
//               [--fonts FONTS_JSON] -o TILE.png
// Renders one tile of a city map as the map view shows it: the binary map
// "<base>.orvbin" and the add-on database "<base>.orvdbAddon" beside the map
// database, drawn with the style in STYLE_DIR, into a PNG of SIZE x SIZE
// pixels (320, 512 or 768 are the sizes of 1x, 2x and 3x screens).
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "orvane-render/TileRendering.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/ProgramMain.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "renderer/renderer_entry.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: orvane-render --map CITY.orvdb --style STYLE_DIR --tile X Y Z [--size 512]\n"
               "                     [--fonts FONTS_JSON] -o TILE.png\n"
               "  --map    the map database; the binary map and add-on database lie beside it\n"
               "  --style  the style-sheet directory (with <name>.rsdb and icons/)\n"
               "  --tile   column, row and zoom of the tile (rows from the north)\n"
               "  --size   side of the bitmap in pixels, 64 to 2048 (default 512)\n"
               "  --fonts  the font table (default: fonts.json of the resources)\n"
               "  -o       the PNG to write\n");
}

// Reads the whole text as a decimal number or gives nothing. std::stoll stops at the first
// character that does not fit, so the count of characters used is compared with the length: "12x"
// yields 12 after 2 of 3 characters and is refused. Empty text and numbers beyond long long make
// it throw, which ends in the same empty result.
std::optional<long long> whole(const std::string& text) {
  try {
    std::size_t used = 0;
    const long long value = std::stoll(text, &used);
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

int run(int argc, char** argv) {
  const base::CommandLine args(argc, argv, {"help"}, {{"tile", 3}});
  if (args.has("help")) {
    usage();
    return 0;
  }
  std::optional<std::string> out = args.value("out");
  const auto& rest = args.positional();
  // The short -o and its path arrive as two leftover arguments and win over --out. Other leftovers
  // clear the output, even one given with --out, so that the check below ends in the usage text.
  if (rest.size() == 2 && rest[0] == "-o") {
    out = rest[1];
  } else if (!rest.empty()) {
    out.reset();
  }
  const auto map = args.value("map");
  const auto style = args.value("style");
  const auto& tile = args.values("tile");
  // Exit code 2 stands for bad arguments, 1 for work that failed. A complaint of the parser is
  // printed ahead of the usage text.
  if (!args.error().empty() || !map || !style || tile.size() != 3 || !out) {
    if (!args.error().empty()) std::fprintf(stderr, "orvane-render: %s\n", args.error().c_str());
    usage();
    return 2;
  }
  const auto x = whole(tile[0]);
  const auto y = whole(tile[1]);
  const auto z = whole(tile[2]);
  // The order of the tests matters: the values are read once they are known to be present, and the
  // shift runs only with a zoom from 1 to 22. Zoom 3 has 1 << 3 = 8 columns and rows, so 7 passes
  // and 8 is refused. At zoom 22 the largest index is 4194303, so the later casts lose nothing.
  if (!x || !y || !z || *z < 1 || *z > 22 || *x < 0 || *y < 0 || *x >= (1LL << *z) ||
      *y >= (1LL << *z)) {
    std::fprintf(stderr, "orvane-render: --tile takes a column and row inside zoom 1 to 22\n");
    return 2;
  }
  const auto size = whole(args.value("size", "512"));
  if (!size || *size < 64 || *size > 2048) {
    std::fprintf(stderr, "orvane-render: --size takes a whole number from 64 to 2048\n");
    return 2;
  }
  if (!base::files::exists(*map)) {
    std::fprintf(stderr, "orvane-render: %s does not exist\n", map->c_str());
    return 1;
  }
  if (auto fonts = args.value("fonts")) gfx::Font::setFontTablePath(*fonts);

  orvrender::TileRenderer renderer(*map, *style, static_cast<int>(*size));
  if (!renderer.open()) {
    std::fprintf(stderr, "orvane-render: cannot open the map or its style\n");
    return 1;
  }
  const orvrender::RenderedTile rendered =
      renderer.render(static_cast<unsigned>(*x), static_cast<unsigned>(*y), static_cast<int>(*z));
  // Without an image there is nothing to write. An image that comes with a result other than
  // RENDERER_DRAWN is still written, but the message notes the error and the exit code is 1.
  if (rendered.image.isNull()) {
    std::fprintf(stderr, "orvane-render: the tile could not be drawn (result %d)\n",
                 rendered.result);
    return 1;
  }
  if (!gfx::writePngFile(rendered.image, *out)) {
    std::fprintf(stderr, "orvane-render: cannot write %s\n", out->c_str());
    return 1;
  }
  std::printf("wrote %s: tile %lld %lld %lld, %lld pixels, map version %d%s\n", out->c_str(), *x,
              *y, *z, *size, renderer.mapVersion(),
              rendered.result == RENDERER_DRAWN ? "" : " (the renderer reported an error)");
  return rendered.result == RENDERER_DRAWN ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-render", [&] { return run(argc, argv); });
}
