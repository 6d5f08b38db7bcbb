/*
 * Holds the drawing state and current path of a context and passes each drawing to the subclass
 * through the on… hooks. Path points go through the CTM as they are added, so the path is kept in
 * base space and later CTM changes do not move it. The CTM, paints, line settings, clip box and
 * font live on a stack that save and restore work on; the path and the text matrix lie outside it.
 * Painting and clipping use up the current path.
 */
#include "platform/gfx/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace gfx {

// The stack starts with one default state and restoreGState() never removes it, so there is always
// a current state.
GraphicsContext::GraphicsContext(int width, int height, Origin origin)
    : width_(width), height_(height), origin_(origin), stack_(1) {}

GraphicsContext::~GraphicsContext() = default;

// Flips y for a bottom-left origin: with height 100, base y 0 becomes device y 100 and 30 becomes
// 70.
AffineTransform GraphicsContext::baseToDevice() const {
  if (origin_ == Origin::BottomLeft) return {1, 0, 0, -1, 0, static_cast<double>(height_)};
  return {};
}

// The hook runs after the push, so it already sees the new copy as the current state.
void GraphicsContext::saveGState() {
  stack_.push_back(stack_.back());
  onSave();
}

void GraphicsContext::restoreGState() {
  // A restore without a matching save does nothing and does not reach the hook, so a subclass that
  // keeps its own stack stays in step.
  if (stack_.size() <= 1) return;
  stack_.pop_back();
  onRestore();
}

// The new step applies to points before the existing CTM: after a scale of 2, a translation by 10
// moves the origin by 20 base units.
void GraphicsContext::translateCTM(double dx, double dy) {
  mutableState().ctm = state().ctm.translated(dx, dy);
}
void GraphicsContext::scaleCTM(double sx, double sy) {
  mutableState().ctm = state().ctm.scaled(sx, sy);
}
void GraphicsContext::rotateCTM(double radians) {
  mutableState().ctm = state().ctm.rotated(radians);
}
// Same order as the other steps: `t` first, then the CTM so far.
void GraphicsContext::concatCTM(const AffineTransform& t) {
  mutableState().ctm = t.then(state().ctm);
}

// Replaces the whole paint, which also drops a pattern set earlier.
void GraphicsContext::setFillColor(const Color& c) {
  mutableState().fill = Paint{c, {}};
}
void GraphicsContext::setStrokeColor(const Color& c) {
  mutableState().stroke = Paint{c, {}};
}
// The earlier fill colour is lost; setFillColor() is needed to return to one.
void GraphicsContext::setFillPattern(const Pattern& p) {
  mutableState().fill = Paint{Color::black(), p};
}
void GraphicsContext::setStrokePattern(const Pattern& p) {
  mutableState().stroke = Paint{Color::black(), p};
}
void GraphicsContext::setLineWidth(double w) {
  // Negative widths become 0, and a width of 0 makes strokePath() draw nothing.
  mutableState().lineWidth = std::max(0.0, w);
}
void GraphicsContext::setLineCap(LineCap cap) {
  mutableState().cap = cap;
}
void GraphicsContext::setLineJoin(LineJoin join) {
  mutableState().join = join;
}
void GraphicsContext::setMiterLimit(double limit) {
  mutableState().miterLimit = limit;
}
void GraphicsContext::setLineDash(double phase, std::vector<double> lengths) {
  // A pattern of only zeros (or a negative length) draws as a solid line.
  const bool usable =
      std::all_of(lengths.begin(), lengths.end(), [](double v) { return v >= 0; }) &&
      std::any_of(lengths.begin(), lengths.end(), [](double v) { return v > 0; });
  mutableState().dashPhase = phase;
  // So {4, 0} is kept, while {0, 0}, {4, -1} and an empty list all give a solid line.
  mutableState().dash = usable ? std::move(lengths) : std::vector<double>{};
}
void GraphicsContext::setAlpha(double alpha) {
  mutableState().alpha = std::clamp(alpha, 0.0, 1.0);
}
void GraphicsContext::setInterpolationQuality(InterpolationQuality q) {
  mutableState().interpolation = q;
}
void GraphicsContext::setShouldAntialias(bool on) {
  mutableState().antialias = on;
}
void GraphicsContext::setCoarseStrokeAntialias(bool on) {
  mutableState().coarseStrokeAntialias = on;
}

void GraphicsContext::beginPath() {
  path_.clear();
}
void GraphicsContext::moveTo(double x, double y) {
  path_.moveTo(state().ctm.apply({x, y}));
}
void GraphicsContext::addLineTo(double x, double y) {
  path_.lineTo(state().ctm.apply({x, y}));
}
void GraphicsContext::addCurveTo(double c1x, double c1y, double c2x, double c2y, double x,
                                 double y) {
  const auto& m = state().ctm;
  // An affine transform of a Bézier curve is the curve of its transformed control points, so
  // nothing is lost by mapping them now.
  path_.curveTo(m.apply({c1x, c1y}), m.apply({c2x, c2y}), m.apply({x, y}));
}
void GraphicsContext::addQuadCurveTo(double cx, double cy, double x, double y) {
  const auto& m = state().ctm;
  path_.quadCurveTo(m.apply({cx, cy}), m.apply({x, y}));
}

namespace {
// Builds a piece in user space, continuing from the current point, and
// appends it in base space.
template <typename F>
void appendUserPiece(Path& path, const AffineTransform& ctm, F build) {
  // Arcs are built in user space because a CTM with unequal scales turns a circle into an ellipse,
  // which could not be made from a single radius in base space.
  Path piece;
  // The path holds base-space points, so its current point is taken back to user space to start
  // the piece there.
  if (auto cp = path.currentPoint()) piece.moveTo(ctm.inverted().apply(*cp));
  const bool continued = !piece.isEmpty();
  build(piece);
  const Path base = piece.transformed(ctm);
  const auto& els = base.elements();
  // The first element is then only the move that seeded the piece. Appending it would start a new
  // subpath and cut the arc off from the line before it.
  for (std::size_t i = continued ? 1 : 0; i < els.size(); ++i) {
    const auto& e = els[i];
    switch (e.op) {
      case Path::Op::Move:
        path.moveTo(e.p[0]);
        break;
      case Path::Op::Line:
        path.lineTo(e.p[0]);
        break;
      case Path::Op::Curve:
        path.curveTo(e.p[0], e.p[1], e.p[2]);
        break;
      case Path::Op::Close:
        path.closeSubpath();
        break;
    }
  }
}
}  // namespace

// Angles and direction count in user space, so a CTM that mirrors one axis reverses the turn in
// base space.
void GraphicsContext::addArc(double cx, double cy, double radius, double startAngle,
                             double endAngle, bool clockwise) {
  appendUserPiece(path_, state().ctm, [&](Path& p) {
    p.addArc({cx, cy}, radius, startAngle, endAngle, clockwise);
  });
}
void GraphicsContext::addArcToPoint(double x1, double y1, double x2, double y2, double radius) {
  appendUserPiece(path_, state().ctm, [&](Path& p) {
    p.addArcToPoint({x1, y1}, {x2, y2}, radius);
  });
}
// The corners are mapped one by one, so a rotated CTM gives a tilted rectangle rather than its
// bounding box.
void GraphicsContext::addRect(const Rect& r) {
  Path p;
  p.addRect(r);
  path_.addPath(p, state().ctm);
}
void GraphicsContext::addEllipseInRect(const Rect& r) {
  Path p;
  p.addEllipseInRect(r);
  path_.addPath(p, state().ctm);
}
void GraphicsContext::closePath() {
  path_.closeSubpath();
}
void GraphicsContext::addPath(const Path& path) {
  path_.addPath(path, state().ctm);
}

// The path is cleared even when nothing is painted, so the next one starts afresh.
void GraphicsContext::fillPath(FillRule rule) {
  if (!path_.isEmpty()) onFill(path_, rule, state().fill);
  path_.clear();
}
// The points are in base space already; the CTM is handed over because the line width is still in
// user units. A width of 2 under a scale of 3 comes to 6 base units.
void GraphicsContext::strokePath() {
  if (!path_.isEmpty() && state().lineWidth > 0) onStroke(path_, state().ctm);
  path_.clear();
}
// The fill comes first so that the inner half of the line is not painted over. Calling fillPath()
// and then strokePath() would not do, as the first clears the path.
void GraphicsContext::drawPath(FillRule rule) {
  if (!path_.isEmpty()) {
    onFill(path_, rule, state().fill);
    if (state().lineWidth > 0) onStroke(path_, state().ctm);
  }
  path_.clear();
}
// Discards any path being built, as do the other rectangle, ellipse and clipToRect() shortcuts.
void GraphicsContext::fillRect(const Rect& r) {
  beginPath();
  addRect(r);
  fillPath();
}
void GraphicsContext::strokeRect(const Rect& r) {
  beginPath();
  addRect(r);
  strokePath();
}
void GraphicsContext::fillEllipseInRect(const Rect& r) {
  beginPath();
  addEllipseInRect(r);
  fillPath();
}
void GraphicsContext::clip(FillRule rule) {
  // Clipping to nothing leaves nothing drawable.
  onClip(path_, rule);
  // The box only bounds the clip: it comes from control points, which may reach beyond the curve.
  // The exact shape is left to the hook.
  const Rect box = path_.isEmpty() ? Rect() : path_.controlBounds();
  auto& clipBox = mutableState().clipBox;
  const Rect whole(0, 0, static_cast<double>(width_), static_cast<double>(height_));
  // Clips only ever shrink. An unset box stands for the whole bitmap, unlike an empty one, which
  // stays empty until a restore. In a 100 × 100 bitmap, clipping to (80, 80, 50, 50) leaves (80,
  // 80, 20, 20).
  clipBox = (clipBox ? *clipBox : whole).intersection(box);
  if (clipBox->isEmpty()) clipBox = Rect();
  path_.clear();
}

// Takes the base-space box back to user space. Under a rotated CTM the result is the bounding box
// of a tilted rectangle, so it can be larger than the clip.
Rect GraphicsContext::clipBoundingBox() const {
  const Rect base = state().clipBox
                        ? *state().clipBox
                        : Rect(0, 0, static_cast<double>(width_), static_cast<double>(height_));
  if (base.isEmpty()) return Rect();
  return transformRect(base, state().ctm.inverted());
}
void GraphicsContext::clipToRect(const Rect& r) {
  beginPath();
  addRect(r);
  clip();
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect) {
  if (image.isNull() || rect.isEmpty()) return;
  // Row 0 of the image goes to the rectangle's top as seen: min y in TopLeft
  // mode, max y in BottomLeft mode.
  AffineTransform unitToUser =
      origin_ == Origin::BottomLeft
          ? AffineTransform{rect.width, 0, 0, -rect.height, rect.x, rect.y + rect.height}
          : AffineTransform{rect.width, 0, 0, rect.height, rect.x, rect.y};
  // The unit square stands for the image, with row 0 at y 0. For the rectangle (10, 20, 30, 40) in
  // BottomLeft mode, unit y 0 lands on 60 and unit y 1 on 20.
  const AffineTransform unitToBase = unitToUser.then(state().ctm);
  onDrawImage(image, unitToBase, transformRect(Rect(0, 0, 1, 1), unitToBase));
}

void GraphicsContext::setFont(std::shared_ptr<const Font> font) {
  mutableState().font = std::move(font);
}
// A size of 0 or less means the font's own point size when glyphs are shown.
void GraphicsContext::setFontSize(double size) {
  mutableState().fontSize = size;
}
void GraphicsContext::setTextMatrix(const AffineTransform& m) {
  textMatrix_ = m;
}
// Only the offset changes; a scale or rotation given to setTextMatrix() stays in force.
void GraphicsContext::setTextPosition(double x, double y) {
  textMatrix_.tx = x;
  textMatrix_.ty = y;
}
void GraphicsContext::setTextDrawingMode(TextDrawingMode mode) {
  mutableState().textMode = mode;
}

void GraphicsContext::showGlyphsAtPoint(double x, double y, const GlyphIndex* glyphs,
                                        std::size_t count) {
  // Set before the checks, so the position moves even when there is nothing to draw.
  setTextPosition(x, y);
  const auto& font = state().font;
  if (!font || !glyphs || count == 0) return;
  const double size = state().fontSize > 0 ? state().fontSize : font->pointSize();
  // The font measures at its own point size, so advances are scaled to the size in force: a
  // 12-point font shown at 18 gives 1.5.
  const double k = size / font->pointSize();
  std::vector<GlyphIndex> run(glyphs, glyphs + count);
  std::vector<Point> origins;
  double advance = 0;
  for (std::size_t i = 0; i < count; ++i) {
    origins.push_back({advance, 0});
    advance += font->advance(glyphs[i]) * k;
  }
  showRun(run, origins);
  // Leaves the text position at the end of the run, so the next run can follow on. This must come
  // after showRun(), which places the glyphs with the old matrix. Invisible text advances the
  // position too.
  const Point moved = textMatrix_.apply({advance, 0});
  setTextPosition(moved.x, moved.y);
}

// The positions are in text space and go through the text matrix, whose position is left as it
// was.
void GraphicsContext::showGlyphsAtPositions(const GlyphIndex* glyphs, const Point* positions,
                                            std::size_t count) {
  if (!glyphs || !positions || count == 0) return;
  showRun(std::vector<GlyphIndex>(glyphs, glyphs + count),
          std::vector<Point>(positions, positions + count));
}

void GraphicsContext::showRun(const std::vector<GlyphIndex>& glyphs,
                              const std::vector<Point>& origins) {
  const auto& font = state().font;
  if (!font || state().textMode == TextDrawingMode::Invisible) return;
  const double size = state().fontSize > 0 ? state().fontSize : font->pointSize();
  const double k = size / font->pointSize();
  GlyphRun run;
  run.font = font;
  run.mode = state().textMode;
  run.glyphs = glyphs;
  // With k 1.5, origin (20, 0), a text matrix that moves by (100, 50) and an identity CTM, the
  // outline point (2, 4) becomes (3, 6), then (23, 6), then (123, 56).
  for (const Point& o : origins) {
    // Outline (points at the font's size) → scaled to the size in force →
    // placed at its origin in text space → text matrix → user → base.
    const AffineTransform t = AffineTransform::scaling(k, k)
                                  .then(AffineTransform::translation(o.x, o.y))
                                  .then(textMatrix_)
                                  .then(state().ctm);
    run.glyphToBase.push_back(t);
  }
  onShowGlyphs(run);
}

// Draws glyphs as ordinary paths, for subclasses that do not override it. All outlines are joined
// first, so a translucent colour is laid on once even where glyphs overlap, and the non-zero rule
// keeps overlaps of outlines with the same direction filled.
void GraphicsContext::onShowGlyphs(const GlyphRun& run) {
  Path all;
  for (std::size_t i = 0; i < run.glyphs.size(); ++i)
    all.addPath(run.font->glyphPath(run.glyphs[i]), run.glyphToBase[i]);
  if (all.isEmpty()) return;
  if (run.mode == TextDrawingMode::Fill || run.mode == TextDrawingMode::FillStroke)
    onFill(all, FillRule::NonZero, state().fill);
  if ((run.mode == TextDrawingMode::Stroke || run.mode == TextDrawingMode::FillStroke) &&
      state().lineWidth > 0)
    onStroke(all, state().ctm);
}

Size GraphicsContext::drawText(std::string_view text, const Rect& rect, const TextStyle& style) {
  TextLayout layout(text, style, rect.size());
  drawTextLayout(layout, rect);
  return layout.size();
}

// The text is laid out first, because its height is needed to find the rectangle. In BottomLeft
// mode a point at y 100 and a height of 14 give a rectangle from 86 to 100.
Size GraphicsContext::drawText(std::string_view text, Point point, const TextStyle& style) {
  TextStyle single = style;
  single.maxLines = 1;
  TextLayout layout(text, single, {});
  const Size size = layout.size();
  // The point is the top-left corner as seen in either origin mode.
  const double y = origin_ == Origin::BottomLeft ? point.y - size.height : point.y;
  drawTextLayout(layout, Rect(point.x, y, size.width, size.height));
  return size;
}

void GraphicsContext::drawTextLayout(const TextLayout& layout, const Rect& rect) {
  if (layout.text().empty()) return;
  // A positive offset raises the text as seen in both modes, hence the opposite signs below. With
  // y 10, height 20 and offset 3, the layout's top lies at 33 in BottomLeft mode and at 7 in
  // TopLeft mode. The rectangle passed to the hook is not shifted.
  const double lift = layout.style().baselineOffset;
  // Layout space is y down from the box's top-left corner as seen.
  const AffineTransform layoutToUser =
      origin_ == Origin::BottomLeft
          ? AffineTransform{1, 0, 0, -1, rect.x, rect.y + rect.height + lift}
          : AffineTransform{1, 0, 0, 1, rect.x, rect.y - lift};
  onDrawText(layout, layoutToUser.then(state().ctm), rect);
}

}  // namespace gfx
