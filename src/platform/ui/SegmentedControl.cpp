/*
 * Draws a row of segments and turns taps into a selection. The segment list and the selected index
 * are the shared state: inserting and removing keep the index on the segment it named, and
 * rectForSegmentAtIndex derives the horizontal layout used by both drawing and hit testing, so the
 * two agree. A lifted touch goes through endTrackingWithTouch to userTappedSegment, which sends
 * the value-changed event. Per-segment getters return an empty, false or zero value for an index
 * out of range, and the matching setters ignore one.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>

#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"
#include "platform/ui/Appearance.h"

namespace ui {

SegmentedControl::SegmentedControl(std::vector<std::string> titles) : Control(Rect(0, 0, 0, 29)) {
  setOpaque(false);
  for (auto& t : titles) segments_.push_back({std::move(t), {}, true, 0});
  // The segments must be in place before this call, because the width comes from measuring them.
  const Size s = sizeThatFits({0, 0});
  setFrame(Rect(0, 0, s.width, 29));
}

SegmentedControl::~SegmentedControl() = default;

void SegmentedControl::setSelectedSegmentIndex(int index) {
  // An index out of range clears the selection instead of being clamped: with three segments, 3
  // gives kNoSegment.
  selected_ = index >= 0 && index < numberOfSegments() ? index : kNoSegment;
  setNeedsDisplay();
}

std::string SegmentedControl::titleForSegmentAtIndex(int index) const {
  if (index < 0 || index >= numberOfSegments()) return {};
  return segments_[static_cast<std::size_t>(index)].title;
}

void SegmentedControl::setTitleForSegmentAtIndex(std::string title, int index) {
  if (index < 0 || index >= numberOfSegments()) return;
  segments_[static_cast<std::size_t>(index)].title = std::move(title);
  setNeedsDisplay();
}

Image SegmentedControl::imageForSegmentAtIndex(int index) const {
  if (index < 0 || index >= numberOfSegments()) return {};
  return segments_[static_cast<std::size_t>(index)].image;
}

void SegmentedControl::setImageForSegmentAtIndex(Image image, int index) {
  if (index < 0 || index >= numberOfSegments()) return;
  segments_[static_cast<std::size_t>(index)].image = std::move(image);
  setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithTitleAtIndexAnimated(std::string title, int index,
                                                             bool animated) {
  (void)animated;
  // A negative index inserts at the front and one past the end appends.
  index = std::clamp(index, 0, numberOfSegments());
  segments_.insert(segments_.begin() + index, Segment{std::move(title), {}, true, 0});
  // The selection follows its segment: with 1 selected, an insertion at 1 moves it to 2. Since
  // kNoSegment is -1 and index is at least 0, an empty selection is not shifted.
  if (selected_ >= index) ++selected_;
  setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithImageAtIndexAnimated(Image image, int index,
                                                             bool animated) {
  (void)animated;
  index = std::clamp(index, 0, numberOfSegments());
  segments_.insert(segments_.begin() + index, Segment{{}, std::move(image), true, 0});
  if (selected_ >= index) ++selected_;
  setNeedsDisplay();
}

void SegmentedControl::removeSegmentAtIndexAnimated(int index, bool animated) {
  (void)animated;
  if (index < 0 || index >= numberOfSegments()) return;
  segments_.erase(segments_.begin() + index);
  // Removing the selected segment leaves none selected. Removing an earlier one renumbers it: with
  // 2 selected, removing 0 gives 1.
  if (selected_ == index)
    selected_ = kNoSegment;
  else if (selected_ > index)
    --selected_;
  setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
  segments_.clear();
  selected_ = kNoSegment;
  setNeedsDisplay();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const {
  if (index < 0 || index >= numberOfSegments()) return false;
  return segments_[static_cast<std::size_t>(index)].enabled;
}

void SegmentedControl::setEnabledForSegmentAtIndex(bool enabled, int index) {
  if (index < 0 || index >= numberOfSegments()) return;
  segments_[static_cast<std::size_t>(index)].enabled = enabled;
  setNeedsDisplay();
}

double SegmentedControl::widthForSegmentAtIndex(int index) const {
  if (index < 0 || index >= numberOfSegments()) return 0;
  return segments_[static_cast<std::size_t>(index)].width;
}

void SegmentedControl::setWidthForSegmentAtIndex(double width, int index) {
  if (index < 0 || index >= numberOfSegments()) return;
  // A negative width becomes 0, which puts the segment back among those that share the free width.
  segments_[static_cast<std::size_t>(index)].width = std::max(0.0, width);
  setNeedsDisplay();
}

Rect SegmentedControl::rectForSegmentAtIndex(int index) const {
  if (index < 0 || index >= numberOfSegments()) return {};
  const Rect b = bounds();
  double fixed = 0;
  int flexible = 0;
  for (const auto& s : segments_) {
    if (s.width > 0)
      fixed += s.width;
    else
      ++flexible;
  }
  // Segments without a width of their own split what the others leave. In a control 300 wide with
  // widths 100, 0 and 0, the share is (300 - 100) / 2 = 100, so segment 2 starts at x = 200. Fixed
  // widths beyond the bounds give a share of 0.
  const double share = flexible ? std::max(0.0, (b.width - fixed) / flexible) : 0;
  double x = 0;
  for (int i = 0; i < index; ++i) {
    const auto& s = segments_[static_cast<std::size_t>(i)];
    x += s.width > 0 ? s.width : share;
  }
  const auto& s = segments_[static_cast<std::size_t>(index)];
  return {x, 0, s.width > 0 ? s.width : share, b.height};
}

void SegmentedControl::userTappedSegment(int index) {
  if (!isEnabled() || !isEnabledForSegmentAtIndex(index)) return;
  // Holds a reference across the action, because selected_ may still be written after it returns.
  auto keep = self<SegmentedControl>();
  const bool changed = index != selected_;
  selected_ = momentary_ ? kNoSegment : index;
  setNeedsDisplay();
  // A second tap on the selected segment redraws but sends nothing. A momentary control sends at
  // each accepted tap and shows the index just while the action runs.
  if (changed || momentary_) {
    if (momentary_) selected_ = index;  // readable by the action
    sendActionsForControlEvents(kControlEventValueChanged);
    if (momentary_) selected_ = kNoSegment;
  }
}

void SegmentedControl::endTrackingWithTouch(const Touch& touch) {
  const Point p = touch.locationInView(this);
  for (int i = 0; i < numberOfSegments(); ++i) {
    // The first segment containing the point takes the tap; a touch lifted outside them changes
    // nothing.
    if (rectForSegmentAtIndex(i).contains(p)) {
      userTappedSegment(i);
      return;
    }
  }
}

Size SegmentedControl::sizeThatFits(const Size& size) const {
  (void)size;
  gfx::TextStyle style;
  style.font = Font::system(13);
  double w = 0;
  for (const auto& s : segments_) {
    double sw = s.width;
    // Without a set width, a segment asks for its content plus padding: a title measuring 40 gives
    // 68.
    if (sw <= 0) {
      sw = s.image.isNull() ? gfx::measureText(s.title, style).width + 28
                            : s.image.size().width + 20;
    }
    w += sw;
  }
  return {std::max(w, 60.0), 29};
}

void SegmentedControl::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  const Color tint = isEnabled() ? tintColor() : Color::white(0.7);
  // The half-point inset keeps the 1-point stroke, which is centred on its path, inside the
  // bounds.
  const Rect b = bounds().insetBy(0.5, 0.5);
  gfx::Path outline;
  outline.addRoundedRect(b, 4);
  gfx::TextStyle style;
  style.font = Font::system(13);
  style.alignment = TextAlignment::Center;
  style.maxLines = 1;
  style.lineBreak = LineBreakMode::TruncateTail;
  for (int i = 0; i < numberOfSegments(); ++i) {
    const Rect r = rectForSegmentAtIndex(i);
    const auto& s = segments_[static_cast<std::size_t>(i)];
    const bool on = i == selected_;
    // The clip rounds the fill of the end segments. Restoring the state before the divider and
    // content keeps the clip from affecting them and from adding up over the loop.
    ctx.saveGState();
    ctx.beginPath();
    ctx.addPath(outline);
    ctx.clip();
    if (on) {
      ctx.setFillColor(tint);
      ctx.fillRect(r);
    }
    ctx.restoreGState();
    if (i > 0) {
      ctx.setFillColor(tint);
      ctx.fillRect(Rect(r.x, b.y, 1, b.height));
    }
    const Color ink = on ? Color::white(1) : (s.enabled ? tint : Color::white(0.7));
    if (!s.image.isNull()) {
      const Size is = s.image.size();
      ctx.drawImage(s.image,
                    Rect(r.midX() - is.width / 2, r.midY() - is.height / 2, is.width, is.height));
    } else {
      // The title keeps 4 points free on either side, so it is measured and drawn 8 points
      // narrower than its segment.
      const Size ts = gfx::measureText(s.title, style, {r.width - 8, 0});
      ctx.setFillColor(ink);
      ctx.drawText(s.title, Rect(r.x + 4, r.midY() - ts.height / 2, r.width - 8, ts.height), style);
    }
  }
  ctx.setStrokeColor(tint);
  ctx.setLineWidth(1);
  ctx.beginPath();
  ctx.addPath(outline);
  ctx.strokePath();
}

std::optional<Color> SegmentedControl::appearanceTintColor() const {
  return Appearance::resolve(Appearance::Kind::SegmentedControl, *this).tintColor;
}

}  // namespace ui
