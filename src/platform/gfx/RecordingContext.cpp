/*
 * Turns each drawing hook into one entry of a list instead of painting pixels. A hook starts from
 * a snapshot of the current graphics state, adds the geometry and details of its own kind, and
 * appends the result to `calls_`. Clips go into the same list as drawing, so their order relative
 * to fills and text can be checked.
 */
#include "platform/gfx/RecordingContext.h"

namespace gfx {

RecordingContext::RecordingContext(int width, int height, Origin origin)
    : GraphicsContext(width, height, origin) {}

RecordingContext::~RecordingContext() = default;

// Returns copies, so the result stays valid after clearCalls(); it is empty when nothing of that
// kind was recorded.
std::vector<RecordingContext::Call> RecordingContext::callsOf(Kind kind) const {
  std::vector<Call> out;
  for (const auto& c : calls_)
    if (c.kind == kind) out.push_back(c);
  return out;
}

// Copies the state by value, so later state changes leave recorded calls untouched. `color` starts
// as the fill colour; onFill() and onStroke() replace it.
RecordingContext::Call RecordingContext::base(Kind kind) const {
  const GState& s = state();
  Call c;
  c.kind = kind;
  c.alpha = s.alpha;
  c.ctm = s.ctm;
  c.color = s.fill.color;
  c.strokeColor = s.stroke.color;
  c.lineWidth = s.lineWidth;
  c.cap = s.cap;
  c.join = s.join;
  c.miterLimit = s.miterLimit;
  c.dash = s.dash;
  c.dashPhase = s.dashPhase;
  c.interpolation = s.interpolation;
  return c;
}

void RecordingContext::onFill(const Path& path, FillRule rule, const Paint& paint) {
  Call c = base(Kind::Fill);
  c.path = path;
  c.bounds = path.controlBounds();
  c.rule = rule;
  // The paint handed in decides colour and pattern, even where it differs from the state's fill.
  c.color = paint.color;
  c.pattern = !paint.pattern.isNull();
  c.patternStep = paint.pattern.step();
  calls_.push_back(std::move(c));
}

void RecordingContext::onStroke(const Path& path, const AffineTransform&) {
  Call c = base(Kind::Stroke);
  c.path = path;
  c.bounds = path.controlBounds();
  c.color = state().stroke.color;
  c.pattern = !state().stroke.pattern.isNull();
  c.patternStep = state().stroke.pattern.step();
  calls_.push_back(std::move(c));
}

void RecordingContext::onClip(const Path& path, FillRule rule) {
  Call c = base(Kind::Clip);
  c.path = path;
  c.bounds = path.controlBounds();
  c.rule = rule;
  calls_.push_back(std::move(c));
}

void RecordingContext::onDrawImage(const Image& image, const AffineTransform&,
                                   const Rect& baseBounds) {
  Call c = base(Kind::Image);
  c.bounds = baseBounds;
  c.imageSize = {static_cast<double>(image.width()), static_cast<double>(image.height())};
  calls_.push_back(std::move(c));
}

void RecordingContext::onShowGlyphs(const GlyphRun& run) {
  Call c = base(Kind::Glyphs);
  c.fontName = run.font->name();
  // A state font size of zero or less falls back to the font's own point size.
  c.fontSize = state().fontSize > 0 ? state().fontSize : run.font->pointSize();
  c.glyphs = run.glyphs;
  c.textMode = run.mode;
  c.textMatrix = textMatrix();
  Rect box;
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    const AffineTransform& t = run.glyphToBase[i];
    c.glyphOrigins.push_back(t.apply({0, 0}));
    const Rect r = run.font->boundingRect(run.glyphs[i]);
    // Glyphs with an empty box, such as blanks, still record an origin but do not stretch the
    // bounds.
    if (!r.isEmpty()) box = box.united(transformRect(r, t));
  }
  c.bounds = box;
  calls_.push_back(std::move(c));
}

void RecordingContext::onDrawText(const TextLayout& layout, const AffineTransform& layoutToBase,
                                  const Rect& userRect) {
  Call c = base(Kind::Text);
  c.text = layout.text();
  c.textRect = userRect;
  c.uiFont = layout.style().font;
  c.lineBreak = layout.style().lineBreak;
  c.textSize = layout.size();
  c.lineCount = layout.lineCount();
  c.truncated = layout.isTruncated();
  // Bounds follow the laid-out size, not `userRect`: a 40 by 12 layout moved by (10, 20) spans
  // (10, 20) to (50, 32).
  c.bounds = transformRect(Rect(0, 0, c.textSize.width, c.textSize.height), layoutToBase);
  calls_.push_back(std::move(c));
}

}  // namespace gfx
