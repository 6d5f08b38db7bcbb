#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/Pattern.h"
#include "platform/gfx/TextLayout.h"

namespace gfx {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class TextDrawingMode { Fill, Stroke, FillStroke, Invisible };
enum class InterpolationQuality { Default, None, Low, Medium, High };

// Where user space starts before any transform. TopLeft: y grows downwards
// (screen views). BottomLeft: y grows upwards, row 0 of the bitmap is at the
// top of y = height (code written for a y-up system stays literal).
enum class Origin { TopLeft, BottomLeft };

// The drawing interface shared by bitmaps and recordings. It keeps a stack of
// graphics states (transform, colours or patterns, line and text settings,
// clip) and a current path. Path points are fixed by the transform in force
// when they are added; line widths and dashes use the transform in force
// when the path is stroked. Fills, strokes and clips consume the current
// path. Use a context on one thread at a time.
class GraphicsContext {
 public:
  virtual ~GraphicsContext();
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  Origin origin() const { return origin_; }

  // Graphics state. A restore without a matching save is ignored.
  void saveGState();
  void restoreGState();
  int gStateDepth() const { return static_cast<int>(stack_.size()) - 1; }

  void translateCTM(double dx, double dy);
  void scaleCTM(double sx, double sy);
  void rotateCTM(double radians);
  void concatCTM(const AffineTransform& t);
  // User space to base space (base space: the origin mode's axes, units of
  // one bitmap pixel).
  const AffineTransform& ctm() const { return state().ctm; }

  void setFillColor(const Color& c);
  void setStrokeColor(const Color& c);
  void setFillPattern(const Pattern& p);
  void setStrokePattern(const Pattern& p);
  void setLineWidth(double w);
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);
  // A limit of 0 or below behaves as the smallest limit (1), bevelling every
  // sharp corner.
  void setMiterLimit(double limit);
  // No lengths: solid lines. The phase shifts the pattern's start.
  void setLineDash(double phase, std::vector<double> lengths);
  // Global opacity multiplied into every drawing.
  void setAlpha(double alpha);
  void setInterpolationQuality(InterpolationQuality q);
  void setShouldAntialias(bool on);
  // Antialiased strokes sampled on a coarse grid (4 x 4 per pixel rather
  // than the rasteriser's finest): several times faster for hairlines, whose
  // edge pixels then differ by a few levels of coverage. Glyphs shown in the
  // stroke mode (label halos) follow it too. Bitmaps only.
  void setCoarseStrokeAntialias(bool on);

  // The current path.
  void beginPath();
  void moveTo(double x, double y);
  void addLineTo(double x, double y);
  void addCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  void addQuadCurveTo(double cx, double cy, double x, double y);
  void addArc(double cx, double cy, double radius, double startAngle, double endAngle,
              bool clockwise);
  void addArcToPoint(double x1, double y1, double x2, double y2, double radius);
  void addRect(const Rect& r);
  void addEllipseInRect(const Rect& r);
  void closePath();
  void addPath(const Path& path);
  bool isPathEmpty() const { return path_.isEmpty(); }
  // The current path in base space.
  const Path& currentPath() const { return path_; }

  void fillPath(FillRule rule = FillRule::NonZero);
  void strokePath();
  // Fills, then strokes the same path.
  void drawPath(FillRule rule = FillRule::NonZero);
  void fillRect(const Rect& r);
  void strokeRect(const Rect& r);
  void fillEllipseInRect(const Rect& r);
  // Intersects the clip with the current path (and consumes it).
  void clip(FillRule rule = FillRule::NonZero);
  void clipToRect(const Rect& r);
  // The smallest user-space rectangle that holds the clip: the area that
  // drawing can still change (the whole context when nothing clips).
  Rect clipBoundingBox() const;

  // Draws the image scaled into `rect`, upright in either origin mode (its
  // orientation field is not applied). A null image draws nothing.
  void drawImage(const Image& image, const Rect& rect);

  // Glyph text, for map labels. Glyph space is y up: a glyph is drawn from
  // its outline at the font size, through the text matrix, then the current
  // transform. The text matrix's translation is the text position.
  void setFont(std::shared_ptr<const Font> font);
  void setFontSize(double size);
  void setTextMatrix(const AffineTransform& m);
  const AffineTransform& textMatrix() const { return textMatrix_; }
  void setTextPosition(double x, double y);
  void setTextDrawingMode(TextDrawingMode mode);
  // Draws glyphs one after the other from user-space point (x, y); the text
  // position advances by each glyph's advance.
  void showGlyphsAtPoint(double x, double y, const GlyphIndex* glyphs, std::size_t count);
  // Draws each glyph at its position in text space (through the text matrix).
  void showGlyphsAtPositions(const GlyphIndex* glyphs, const Point* positions, std::size_t count);

  // Interface text in the fill colour, upright in either origin mode, laid
  // out in `rect` (its top-left corner in TopLeft mode, top-left as seen in
  // BottomLeft mode). Returns the size drawn.
  Size drawText(std::string_view text, const Rect& rect, const TextStyle& style);
  // One line from `point` (the line's top-left), without a width limit.
  Size drawText(std::string_view text, Point point, const TextStyle& style);
  void drawTextLayout(const TextLayout& layout, const Rect& rect);

 protected:
  GraphicsContext(int width, int height, Origin origin);

  struct Paint {
    Color color = Color::black();
    Pattern pattern;  // used when not null
  };
  struct GState {
    AffineTransform ctm;
    Paint fill;
    Paint stroke;
    double lineWidth = 1;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    double miterLimit = 10;
    double dashPhase = 0;
    std::vector<double> dash;
    double alpha = 1;
    InterpolationQuality interpolation = InterpolationQuality::Default;
    bool antialias = true;
    bool coarseStrokeAntialias = false;
    std::shared_ptr<const Font> font;
    double fontSize = 0;
    TextDrawingMode textMode = TextDrawingMode::Fill;
    // Bounding box of the clip in base space; none while nothing clips.
    std::optional<Rect> clipBox;
  };
  const GState& state() const { return stack_.back(); }

  // Base space → device pixels (row 0 at the top of the bitmap).
  AffineTransform baseToDevice() const;

  // What a concrete context does; paths and transforms are in base space.
  virtual void onSave() = 0;
  virtual void onRestore() = 0;
  virtual void onFill(const Path& path, FillRule rule, const Paint& paint) = 0;
  // `userToBase` is the transform for the pen (line width and dashes).
  virtual void onStroke(const Path& path, const AffineTransform& userToBase) = 0;
  virtual void onClip(const Path& path, FillRule rule) = 0;
  // `unitToBase` maps the unit square (0..1, y down over the image rows) onto
  // the image's place.
  virtual void onDrawImage(const Image& image, const AffineTransform& unitToBase,
                           const Rect& baseBounds) = 0;
  struct GlyphRun {
    std::shared_ptr<const Font> font;  // at the state's font size
    std::vector<GlyphIndex> glyphs;
    std::vector<AffineTransform> glyphToBase;  // per glyph: outline points → base space
    TextDrawingMode mode = TextDrawingMode::Fill;
  };
  // Default: fills and strokes the glyph outlines through onFill and onStroke.
  virtual void onShowGlyphs(const GlyphRun& run);
  // `layoutToBase` maps the layout's space (y down from the box's top-left)
  // to base space.
  virtual void onDrawText(const TextLayout& layout, const AffineTransform& layoutToBase,
                          const Rect& userRect) = 0;

 private:
  GState& mutableState() { return stack_.back(); }
  void showRun(const std::vector<GlyphIndex>& glyphs, const std::vector<Point>& textSpaceOrigins);
  std::shared_ptr<const Font> sizedFont() const;

  int width_;
  int height_;
  Origin origin_;
  std::vector<GState> stack_;
  Path path_;  // base space
  AffineTransform textMatrix_;
};

}  // namespace gfx
