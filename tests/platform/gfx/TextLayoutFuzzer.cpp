// Arbitrary bytes as interface text: the first bytes pick the box, the line
// break mode and the number of lines; the rest is laid out and measured.
// Nothing crashes, the lines shown keep to the number asked for, and the
// sizes are finite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/Log.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  static const bool fonts = [] {
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    return true;
  }();
  (void)fonts;
  if (size < 4) return 0;
  gfx::TextStyle style;
  style.lineBreak = static_cast<gfx::LineBreakMode>(data[0] % 6);
  style.maxLines = data[1] % 5;
  style.font.size = 6 + data[2] % 30;
  if (data[2] & 0x80) style.font.face = gfx::UIFont::Face::Bold;
  const gfx::Size box{static_cast<double>(data[3] % 64) * 8,
                      static_cast<double>(data[3] / 64) * 40};
  const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
  const gfx::TextLayout layout(text, style, box);
  if (style.maxLines > 0 && layout.lineCount() > style.maxLines) std::abort();
  const gfx::Size shown = layout.size();
  if (!std::isfinite(shown.width) || !std::isfinite(shown.height)) std::abort();
  (void)gfx::countLines(text, style.font, box.width);
  return 0;
}
