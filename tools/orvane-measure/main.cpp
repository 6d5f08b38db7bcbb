// orvane-measure [--face N|I|B] [--size POINTS] [--scale CONTENT_SCALE]
//                [--fonts FONTS_JSON] TEXT...
// Measures a label as the map renderer does and prints its visual runs, the
// code units measured (reversed and shaped where the run asks for it) with the
// width, height and font of each, and the label's total width and height.
// Several TEXT arguments are joined with single spaces.
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "platform/gfx/Font.h"
#include "renderer/quartz_font_face_set.h"
#include "renderer/quartz_freetype_engine.h"
#include "renderer/renderer_font.h"
#include "renderer/renderer_globals.h"
#include "renderer/string_info.h"
#include "renderer/text_shaping.h"
#include "renderer/transcoder.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: orvane-measure [--face N|I|B] [--size POINTS] [--scale CONTENT_SCALE]\n"
               "                      [--fonts FONTS_JSON] TEXT...\n"
               "  --face   face key: N normal, I italic, B bold (default N)\n"
               "  --size   point size of the label (default 20)\n"
               "  --scale  screen content scale; fonts exist for sizes trunc(8 x scale)\n"
               "           to trunc(scale x (that + 8)) (default 2: 16 to 48)\n"
               "  --fonts  the font table (default: fonts.json of the resources)\n");
}

// Accepts a text that is a finite number from start to end. For "20pt" stod reads two of the four
// characters, so used differs from the length and the text is refused. stod throws when there is
// no number or it is out of range, and the catch turns that into nullopt.
std::optional<double> number(const std::string& text) {
  try {
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    if (used != text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Prints code units, not characters: one beyond U+FFFF shows as its two surrogates, U+1F600 as
// "U+D83D U+DE00". The longest piece, a space and "U+FFFF", fits the buffer with room to spare.
std::string hexUnits(const std::u16string& units) {
  std::string out;
  char buffer[16];
  for (const char16_t unit : units) {
    std::snprintf(buffer, sizeof buffer, "%sU+%04X", out.empty() ? "" : " ",
                  static_cast<unsigned>(unit));
    out += buffer;
  }
  return out;
}

int run(int argc, char** argv) {
  base::CommandLine commandLine(argc, argv, {"help"});
  if (commandLine.has("help")) {
    usage();
    return 0;
  }
  // Tested after --help, which needs no TEXT.
  if (!commandLine.error().empty() || commandLine.positional().empty()) {
    if (!commandLine.error().empty())
      std::fprintf(stderr, "orvane-measure: %s\n", commandLine.error().c_str());
    usage();
    return 2;
  }
  const std::string face = commandLine.value("face", "N");
  const auto size = number(commandLine.value("size", "20"));
  const auto scale = number(commandLine.value("scale", "2"));
  // A fraction such as 20.5 differs from its truncated value and is refused, so the cast to int
  // below loses nothing.
  if (!size || *size != std::trunc(*size) || *size < 1 || *size > 1000) {
    std::fprintf(stderr, "orvane-measure: --size takes a whole number of points\n");
    return 2;
  }
  if (!scale || !(*scale > 0) || *scale > 16) {
    std::fprintf(stderr, "orvane-measure: --scale takes a number above 0, at most 16\n");
    return 2;
  }
  // Set before the faces are registered and a face set is asked for, so that they find the chosen
  // table in place.
  if (auto fonts = commandLine.value("fonts")) gfx::Font::setFontTablePath(*fonts);

  std::string utf8;
  // The brackets matter: without them the conditional would take in "+ word" and the first word
  // would be lost. "Rua" and "Nova" give "Rua Nova".
  for (const auto& word : commandLine.positional()) utf8 += (utf8.empty() ? "" : " ") + word;
  const std::u16string text = orvane::utf8_transcoder().transcode(utf8);

  // The renderer's start: the content scale, then the three base faces.
  orvane::mapContentScaleFactor = *scale;
  auto& engine = orvane::quartz_freetype_engine::instance();
  engine.register_font("Helvetica", "N", false);
  engine.register_font("Helvetica-Oblique", "I", false);
  engine.register_font("Helvetica-Bold", "B", false);

  // At scale 2 the range runs from trunc(8 x 2) = 16 to trunc(2 x (16 + 8)) = 48. Printing it
  // helps to explain an empty set for a size outside it.
  const auto [first, last] = orvane::quartz_freetype_engine::registered_size_range();
  const int points = static_cast<int>(*size);
  auto set = engine.get_face_set(face, points, false);
  std::printf("face %s, size %d, content scale %g (sizes %d to %d): %u font(s)\n", face.c_str(),
              points, *scale, first, last, set->size());
  // The face key is not checked with the other arguments. A key or size that yields no fonts ends
  // here, with 1 rather than 2.
  if (set->size() == 0) {
    std::fprintf(stderr, "orvane-measure: face '%s' has no fonts at size %d\n", face.c_str(),
                 points);
    return 1;
  }
  std::printf("text \"%s\": %zu UTF-16 code units\n", utf8.c_str(), text.size());

  const auto runs = orvane::get_visual_runs(text);
  if (!runs) {
    std::printf("the bidirectional analysis failed: nothing is measured\n");
    return 1;
  }
  std::printf("visual runs, left to right:\n");
  // Runs come in visual order while logical_start indexes the original text, so the printed starts
  // need not rise. The end is exclusive: start 3 and length 2 print as 3..5.
  for (std::size_t i = 0; i < runs->size(); ++i) {
    const auto& r = (*runs)[i];
    const std::u16string logical =
        text.substr(static_cast<std::size_t>(r.logical_start), static_cast<std::size_t>(r.length));
    std::printf("  %zu  %s  logical %d..%d  %s\n", i, r.right_to_left ? "rtl" : "ltr",
                r.logical_start, r.logical_start + r.length, hexUnits(logical).c_str());
    // A left-to-right run is measured as it stands, so its units are not printed a second time.
    if (!r.right_to_left) continue;
    const auto units = orvane::visual_run_units(text, r);
    std::printf("       measured as %s\n", units ? hexUnits(*units).c_str() : "(shaping failed)");
  }

  // Takes the text in logical order. get_string_info then fills in the characters and their sizes,
  // so it must run before characters() and the totals are read.
  orvane::string_info info(text);
  set->get_string_info(info);
  std::printf("code units in visual order:\n");
  for (const auto& ci : info.characters()) {
    // Looked up again just to name the font, as the sizes printed come from info. The result is
    // null when the set has no glyph for the character.
    const auto glyph = set->get_glyph(ci.character);
    const std::string font =
        glyph ? glyph->font->font()->resolved().family : std::string("(no font has it)");
    std::printf("  U+%04X  width %9.4f  height %9.4f  %s\n", ci.character, ci.width, ci.height,
                font.c_str());
  }
  std::printf("total width %.4f height %.4f\n", info.get_width(), info.get_height());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-measure", [&] { return run(argc, argv); });
}
