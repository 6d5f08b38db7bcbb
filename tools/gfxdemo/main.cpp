// gfxdemo [--output FILE] [--fonts FONTS_JSON]
// Writes a PNG (default "gfxdemo.png") that shows what the drawing layer
// draws: filled and stroked shapes with dashes, caps and joins, an image
// pattern, an icon made, encoded and decoded again, map labels drawn glyph by
// glyph with halos in five scripts, and interface text with wrapping and
// truncation.
#include <cmath>
#include <exception>
#include <iostream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <unicode/ubidi.h>
#include <unicode/unistr.h>
#include <unicode/ushape.h>

#include "platform/base/CommandLine.h"
#include "platform/base/Log.h"
#include "platform/base/ProgramMain.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"

namespace {

using namespace gfx;

void drawShapes(GraphicsContext& c) {
  c.setFillColor(Color::rgb255(66, 133, 244));
  c.beginPath();
  Path rounded;
  rounded.addRoundedRect(Rect(30, 40, 140, 80), 14);
  c.addPath(rounded);
  c.fillPath();

  c.setFillColor(Color::rgb255(234, 67, 53, 0.8));
  c.setStrokeColor(Color::rgb255(120, 20, 10));
  c.setLineWidth(3);
  c.beginPath();
  c.addEllipseInRect(Rect(110, 70, 110, 70));
  c.drawPath();

  // A five-pointed star, even-odd: its middle stays open.
  c.setFillColor(Color::rgb255(251, 188, 5));
  c.beginPath();
  for (int i = 0; i < 5; ++i) {
    const double a = std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    const double x = 300 + 60 * std::cos(a), y = 90 + 60 * std::sin(a);
    i == 0 ? c.moveTo(x, y) : c.addLineTo(x, y);
  }
  c.closePath();
  c.fillPath(FillRule::EvenOdd);

  // Lines: caps, joins and dashes.
  const LineCap caps[] = {LineCap::Butt, LineCap::Round, LineCap::Square};
  const LineJoin joins[] = {LineJoin::Miter, LineJoin::Round, LineJoin::Bevel};
  for (int i = 0; i < 3; ++i) {
    c.setStrokeColor(Color::white(0.15));
    c.setLineWidth(12);
    c.setLineCap(caps[i]);
    c.setLineJoin(joins[i]);
    c.beginPath();
    c.moveTo(400 + i * 90, 150);
    c.addLineTo(440 + i * 90, 40);
    c.addLineTo(470 + i * 90, 150);
    c.strokePath();
  }
  c.setLineCap(LineCap::Butt);
  c.setStrokeColor(Color::rgb255(52, 168, 83));
  c.setLineWidth(4);
  c.setLineDash(0, {12, 6, 2, 6});
  c.beginPath();
  c.moveTo(30, 185);
  c.addCurveTo(200, 120, 500, 260, 740, 175);
  c.strokePath();
  c.setLineDash(0, {});
}

// An 8 × 8 cell: diagonal stripes, as a style's area pattern.
Image stripeCell() {
  auto cell = BitmapContext::create(8, 8, BitmapFormat::RGBX);
  cell->setFillColor(Color::rgb255(226, 240, 214));
  cell->fillRect(Rect(0, 0, 8, 8));
  cell->setStrokeColor(Color::rgb255(90, 150, 70));
  cell->setLineWidth(1.5);
  cell->beginPath();
  cell->moveTo(-2, 10);
  cell->addLineTo(10, -2);
  cell->moveTo(6, 10);
  cell->addLineTo(10, 6);
  cell->moveTo(-2, 2);
  cell->addLineTo(2, -2);
  cell->strokePath();
  return cell->makeImage();
}

// A map pin drawn with alpha, then sent through PNG as a style icon would be.
Image pinIcon() {
  auto icon = BitmapContext::create(32, 32, BitmapFormat::PremultipliedRGBA, Origin::BottomLeft);
  icon->setFillColor(Color::rgb255(219, 50, 54));
  icon->beginPath();
  icon->moveTo(16, 1);
  icon->addCurveTo(10, 12, 5, 16, 5, 21);
  icon->addArc(16, 21, 11, std::numbers::pi, 0, true);
  icon->addCurveTo(27, 16, 22, 12, 16, 1);
  icon->fillPath();
  icon->setFillColor(Color::white(1));
  icon->fillEllipseInRect(Rect(11, 16, 10, 10));
  auto png = encodePng(icon->makeImage());
  return png ? decodePng(*png) : Image();
}

// Visual order and Arabic joined forms of a label, as the map renderer
// prepares them, in UTF-16 code units.
std::u16string visualOrder(const std::string& utf8) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  UErrorCode err = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(text.length(), 0, &err);
  std::u16string out;
  if (U_FAILURE(err)) return out;
  ubidi_setPara(bidi, text.getBuffer(), text.length(), UBIDI_DEFAULT_LTR, nullptr, &err);
  const int runs = U_SUCCESS(err) ? ubidi_countRuns(bidi, &err) : 0;
  for (int i = 0; i < runs; ++i) {
    int32_t start = 0, length = 0;
    const UBiDiDirection dir = ubidi_getVisualRun(bidi, i, &start, &length);
    std::u16string run(reinterpret_cast<const char16_t*>(text.getBuffer()) + start, length);
    if (dir == UBIDI_RTL) {
      run.assign(run.rbegin(), run.rend());
      if (!run.empty() && run[0] >= 0x600 && run[0] <= 0x6ff) {
        std::u16string shaped(run.size(), u' ');
        UErrorCode e = U_ZERO_ERROR;
        u_shapeArabic(reinterpret_cast<const UChar*>(run.data()), static_cast<int32_t>(run.size()),
                      reinterpret_cast<UChar*>(shaped.data()), static_cast<int32_t>(shaped.size()),
                      U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR |
                          U_SHAPE_LENGTH_FIXED_SPACES_NEAR,
                      &e);
        if (U_SUCCESS(e)) run = shaped;
      }
    }
    out += run;
  }
  ubidi_close(bidi);
  return out;
}

// A label drawn glyph by glyph: each code unit from the first font that has
// it; a white halo stroked first, the dark letters filled over it.
void drawLabel(GraphicsContext& c, const std::string& text, double x, double y, double size) {
  static const char* faces[] = {"Helvetica-Bold",          ".PhoneFallback",     "STHeitiK-Medium",
                                "DevanagariSangamMN-Bold", "TamilSangamMN-Bold", "AppleGothic"};
  struct Placed {
    std::shared_ptr<const Font> font;
    GlyphIndex glyph;
    double x;
  };
  std::vector<Placed> placed;
  double pen = 0;
  for (char16_t unit : visualOrder(text)) {
    for (const char* face : faces) {
      auto font = Font::create(face, size);
      if (!font) continue;
      if (auto g = font->glyphForCodeUnit(unit)) {
        placed.push_back({font, *g, pen});
        pen += font->advance(*g);
        break;
      }
    }
  }
  c.saveGState();
  c.translateCTM(x, y);
  c.setStrokeColor(Color::white(1, 0.9));
  c.setFillColor(Color::rgb255(40, 40, 60));
  c.setLineWidth(3);
  c.setLineJoin(LineJoin::Round);
  for (TextDrawingMode mode : {TextDrawingMode::Stroke, TextDrawingMode::Fill}) {
    c.setTextDrawingMode(mode);
    for (const auto& p : placed) {
      c.setFont(p.font);
      c.showGlyphsAtPoint(p.x, 0, &p.glyph, 1);
    }
  }
  c.restoreGState();
}

bool drawDemo(const std::string& output) {
  auto c = BitmapContext::create(768, 512, BitmapFormat::RGBX, Origin::BottomLeft);
  if (!c) return false;
  c->setFillColor(Color::rgb255(242, 239, 233));
  c->fillRect(Rect(0, 0, 768, 512));

  // The upper band uses screen coordinates: flip once for it.
  c->saveGState();
  c->translateCTM(0, 512);
  c->scaleCTM(1, -1);
  drawShapes(*c);
  c->restoreGState();

  // A park filled with the stripe pattern, in map (y-up) coordinates.
  c->setFillPattern(Pattern::fromImage(stripeCell()));
  c->beginPath();
  c->moveTo(30, 40);
  c->addLineTo(260, 30);
  c->addLineTo(300, 200);
  c->addLineTo(120, 260);
  c->closePath();
  c->fillPath();
  c->setStrokeColor(Color::rgb255(90, 150, 70));
  c->setLineWidth(2);
  c->strokeRect(Rect(320, 40, 120, 100));
  c->setFillPattern(Pattern::fromImage(stripeCell()));
  c->fillRect(Rect(321, 41, 118, 98));

  const Image pin = pinIcon();
  c->setInterpolationQuality(InterpolationQuality::High);
  c->drawImage(pin, Rect(470, 60, 32, 32));
  c->drawImage(pin, Rect(520, 60, 64, 64));
  c->setInterpolationQuality(InterpolationQuality::None);
  c->drawImage(pin, Rect(600, 60, 96, 96));

  // Map labels in five scripts (and Korean).
  drawLabel(*c, "Brandenburger Tor", 30, 300, 22);
  drawLabel(*c, "天安门广场", 300, 300, 22);
  drawLabel(*c, "القاهرة الجديدة", 480, 300, 22);
  drawLabel(*c, "ירושלים העתיקה", 30, 270, 20);
  drawLabel(*c, "नई दिल्ली", 300, 270, 20);
  drawLabel(*c, "서울특별시", 480, 270, 20);

  // Interface text: wrapped, truncated at the tail, head and middle.
  const std::string longText =
      "Interface text wraps at words within its box and ends with an ellipsis "
      "when the box is full — القاهرة, 北京, नई दिल्ली are shaped here.";
  c->setFillColor(Color::rgb255(30, 30, 30));
  TextStyle wrapped{UIFont::system(13)};
  wrapped.lineBreak = LineBreakMode::TruncateTail;
  c->drawText(longText, Rect(470, 170, 280, 50), wrapped);
  TextStyle oneLine{UIFont::boldSystem(16)};
  oneLine.maxLines = 1;
  const char* names[] = {"tail", "head", "middle"};
  const LineBreakMode modes[] = {LineBreakMode::TruncateTail, LineBreakMode::TruncateHead,
                                 LineBreakMode::TruncateMiddle};
  for (int i = 0; i < 3; ++i) {
    oneLine.lineBreak = modes[i];
    c->setFillColor(Color::white(0.5));
    c->drawText(names[i], Point{30, 210.0 - i * 24}, TextStyle{UIFont::italicSystem(13)});
    c->setFillColor(Color::rgb255(30, 30, 30));
    c->drawText("Staatliche Kunstsammlungen Dresden, Residenzschloss",
                Rect(90, 190.0 - i * 24, 260, 20), oneLine);
  }
  if (!writePngFile(c->makeImage(), output)) return false;
  std::cout << "gfxdemo: wrote " << output << "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  base::CommandLine args(argc, argv);
  if (!args.error().empty()) {
    std::cerr << "gfxdemo: " << args.error() << "\n";
    return 2;
  }
  return base::runMain("gfxdemo", [&] {
    if (auto fonts = args.value("fonts")) gfx::Font::setFontTablePath(*fonts);
    return drawDemo(args.value("output", "gfxdemo.png")) ? 0 : 1;
  });
}
