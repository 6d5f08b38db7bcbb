/*
 * Supplies the font table path and colour helpers for the graphics tests, and registers that path
 * during static initialization, before any test runs.
 */
#include "GfxTestSupport.h"

#include <cstdlib>

#include "platform/gfx/Font.h"
#include "support/BuildPaths.h"

namespace gfxtest {

std::string fontTablePath() {
  return std::string(ORV_SOURCE_DIR) + "/resources/fonts.json";
}

namespace {
// Every test of this binary reads the project's font table.
const bool kTableSet = [] {
  gfx::Font::setFontTablePath(fontTablePath());
  return true;
}();
}  // namespace

bool near(const gfx::Rgba8& a, const gfx::Rgba8& b, int t) {
  // Alpha counts like the colours: with t = 2, 255 against 253 passes, against 252 fails.
  return std::abs(a.r - b.r) <= t && std::abs(a.g - b.g) <= t && std::abs(a.b - b.b) <= t &&
         std::abs(a.a - b.a) <= t;
}

std::string describe(const gfx::Rgba8& c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a) + ")";
}

}  // namespace gfxtest
