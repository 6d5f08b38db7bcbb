#pragma once

#include <string>
#include <vector>

#include "platform/gfx/GraphicsContext.h"

namespace gfx {

// A context that records what is drawn instead of pixels, so that tests can
// check drawing order, shapes, colours, fonts and text. Geometry is recorded
// in base space (after the transform, before the origin flip).
class RecordingContext final : public GraphicsContext {
 public:
  enum class Kind { Fill, Stroke, Clip, Image, Glyphs, Text };

  struct Call {
    Kind kind = Kind::Fill;
    Path path;    // Fill, Stroke, Clip: the path in base space
    Rect bounds;  // base-space box of what was drawn (control points for paths)
    FillRule rule = FillRule::NonZero;
    Color color;  // fill colour (Fill, Glyphs in fill mode, Text) or stroke colour
    bool pattern = false;
    Size patternStep;
    double alpha = 1;
    AffineTransform ctm;
    // Stroke (and glyphs drawn in a stroke mode)
    double lineWidth = 0;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    double miterLimit = 10;
    std::vector<double> dash;
    double dashPhase = 0;
    Color strokeColor;
    // Glyphs
    std::string fontName;
    double fontSize = 0;
    std::vector<GlyphIndex> glyphs;
    std::vector<Point> glyphOrigins;  // base space
    TextDrawingMode textMode = TextDrawingMode::Fill;
    AffineTransform textMatrix;
    // Text
    std::string text;
    Rect textRect;  // the rectangle as given, user space
    UIFont uiFont;
    LineBreakMode lineBreak = LineBreakMode::WordWrap;
    Size textSize;  // laid-out size
    int lineCount = 0;
    bool truncated = false;
    // Image
    Size imageSize;  // pixels
    InterpolationQuality interpolation = InterpolationQuality::Default;
  };

  explicit RecordingContext(int width, int height, Origin origin = Origin::TopLeft);
  ~RecordingContext() override;

  const std::vector<Call>& calls() const { return calls_; }
  // The calls of one kind, in order.
  std::vector<Call> callsOf(Kind kind) const;
  void clearCalls() { calls_.clear(); }

 private:
  Call base(Kind kind) const;
  void onSave() override {}
  void onRestore() override {}
  void onFill(const Path& path, FillRule rule, const Paint& paint) override;
  void onStroke(const Path& path, const AffineTransform& userToBase) override;
  void onClip(const Path& path, FillRule rule) override;
  void onDrawImage(const Image& image, const AffineTransform& unitToBase,
                   const Rect& baseBounds) override;
  void onShowGlyphs(const GlyphRun& run) override;
  void onDrawText(const TextLayout& layout, const AffineTransform& layoutToBase,
                  const Rect& userRect) override;

  std::vector<Call> calls_;
};

}  // namespace gfx
