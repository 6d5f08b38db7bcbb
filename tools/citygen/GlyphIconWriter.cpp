/*
 * Draws map icons as vector shapes into a bitmap and saves them as PNG files at three densities.
 * drawGlyphIcon paints the background and its border, then, unless the icon is a plate, has
 * centredGlyph fit a character's outline into the middle. Sizes are multiplied by the density
 * before drawing, so each density is drawn afresh and not scaled from another. The first failure
 * ends the whole run, and files written before it stay.
 */
#include "citygen/GlyphIconWriter.h"

#include <cmath>
#include <memory>
#include <optional>

#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"

namespace citygen {

namespace {

// The colour channels stay in 0 to 255, while alpha becomes a fraction: 255 gives 1.0.
gfx::Color colorOf(const std::array<std::uint8_t, 4>& rgba) {
  return gfx::Color::rgb255(rgba[0], rgba[1], rgba[2], rgba[3] / 255.0);
}

// The first code point of a UTF-8 text.
std::optional<char32_t> firstCodePoint(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  // The high bits of the lead byte tell the length: 110 starts two bytes, 1110 three, 11110 four.
  // Anything else, such as a continuation byte, gives 0 and is refused, as is a text shorter than
  // its length.
  int length = lead < 0x80         ? 1
               : (lead >> 5) == 6  ? 2
               : (lead >> 4) == 14 ? 3
               : (lead >> 3) == 30 ? 4
                                   : 0;
  if (length == 0 || text.size() < static_cast<std::size_t>(length)) return std::nullopt;
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For C3 A9, C3 gives 3, and 3 * 64 + 0x29 is 233, U+00E9. Bytes after the first character
  // are ignored.
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  return cp;
}

// The outline of one character of `fontName`, scaled to fit a box of `size`
// points and centred on `centre`, in the icon's pixels (y down).
std::optional<gfx::Path> centredGlyph(const std::string& fontName, char32_t codePoint, double size,
                                      gfx::Point centre, std::string& error) {
  // 100 is only a working size: the outline is rescaled below by the measured box of the same
  // font.
  const auto font = gfx::Font::create(fontName, 100);
  if (!font) {
    error = "the font \"" + fontName + "\" is not installed";
    return std::nullopt;
  }
  const auto glyph = font->glyphForCodePoint(codePoint);
  if (!glyph) {
    error = "the font \"" + fontName + "\" has no glyph for U+" + std::to_string(codePoint);
    return std::nullopt;
  }
  const gfx::Rect box = font->boundingRect(*glyph);
  // A glyph without ink, such as a space, has no extent to scale by, so it is refused before the
  // division.
  if (box.isEmpty()) {
    error = "the glyph U+" + std::to_string(codePoint) + " of \"" + fontName + "\" is blank";
    return std::nullopt;
  }
  // The longer side fills `size` and the proportions stay: a box of 80 x 40 at size 8.8 gets scale
  // 0.11 and becomes 8.8 x 4.4.
  const double scale = size / std::max(box.width, box.height);
  // Glyph space is y up: flip it, scale it and move the ink box's centre.
  const double midX = box.midX();
  const double midY = box.midY();
  // The offsets bring the middle of the box to `centre`. With midY 35, scale 0.11 and centre.y 8,
  // the y offset is 11.85, and 35 maps to -3.85 + 11.85 = 8.
  const gfx::AffineTransform t{
      scale, 0, 0, -scale, centre.x - midX * scale, centre.y + midY * scale};
  return font->glyphPath(*glyph).transformed(t);
}

}  // namespace

// Writes `status` only on failure, so the caller must pass in one that is not already failed.
gfx::Image drawGlyphIcon(const GlyphIcon& icon, int density, const std::string& iconFont,
                         const std::string& letterFont, Status& status) {
  const int w = static_cast<int>(std::lround(icon.width * density));
  const int h = static_cast<int>(std::lround(icon.height * density));
  auto context = gfx::BitmapContext::create(w, h, gfx::BitmapFormat::PremultipliedRGBA);
  if (!context) {
    status = Status::failure(icon.file + ": no bitmap of " + std::to_string(w) + " x " +
                             std::to_string(h));
    return {};
  }
  const double n = density;
  if (icon.shape == GlyphIcon::Shape::Plate) {
    gfx::Path plate;
    // Inset by half the border's width, because a stroke is centred on its path: at density 1 and
    // width 16 the path runs from 0.5 to 15.5 and the border reaches exactly 0 and 16. The fill
    // comes first, so the border covers its edge.
    plate.addRoundedRect(gfx::Rect(n * 0.5, n * 0.5, w - n, h - n), 2.5 * n);
    context->addPath(plate);
    context->setFillColor(colorOf(icon.color));
    context->fillPath();
    context->addPath(plate);
    context->setStrokeColor(colorOf(icon.border));
    context->setLineWidth(n);
    context->strokePath();
  } else {
    // The rim is 1.2n wide and reaches 0.6n beyond this inset of 0.75n, which leaves 0.15n free at
    // the bitmap's edge for smoothing.
    const gfx::Rect disc(n * 0.75, n * 0.75, w - 1.5 * n, h - 1.5 * n);
    context->setFillColor(colorOf(icon.color));
    context->fillEllipseInRect(disc);
    context->setStrokeColor(colorOf(icon.border));
    context->setLineWidth(1.2 * n);
    context->addEllipseInRect(disc);
    context->strokePath();
    std::string error;
    std::optional<gfx::Path> glyph;
    const gfx::Point centre{w / 2.0, h / 2.0};
    const double size = std::min(w, h) * 0.55;
    if (icon.shape == GlyphIcon::Shape::Glyph) {
      glyph = centredGlyph(iconFont, icon.codePoint, size, centre, error);
    } else if (const auto cp = firstCodePoint(icon.letter)) {
      glyph = centredGlyph(letterFont, *cp, size, centre, error);
    } else {
      error = "the letter is not UTF-8 text";
    }
    // The disc is already painted by now, but the context is dropped and a null image returned, so
    // no icon appears without its glyph.
    if (!glyph) {
      status = Status::failure(icon.file + ": " + error);
      return {};
    }
    context->addPath(*glyph);
    context->setFillColor(colorOf(icon.border));
    context->fillPath();
  }
  return context->makeImage(density);
}

Status writeGlyphIcons(const std::string& styleDirectory, const std::vector<GlyphIcon>& icons,
                       const std::string& iconFont, const std::string& letterFont) {
  for (int density = 1; density <= 3; ++density) {
    const std::string directory =
        base::files::join(styleDirectory, "icons/" + std::to_string(density) + "x");
    if (!base::files::createDirectories(directory)) {
      return Status::failure("cannot create " + directory);
    }
    for (const GlyphIcon& icon : icons) {
      // A fresh status for each icon, as drawGlyphIcon leaves it alone on success.
      Status status;
      const gfx::Image image = drawGlyphIcon(icon, density, iconFont, letterFont, status);
      if (!status.ok()) return status;
      const std::string path = base::files::join(directory, icon.file);
      if (!gfx::writePngFile(image, path)) return Status::failure("cannot write " + path);
    }
  }
  return Status();
}

}  // namespace citygen
