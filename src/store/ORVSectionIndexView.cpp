/*
 * Shows a column of section titles and turns touches on it into handler calls. New titles replace
 * the old labels with one label per title; layout, drawing and hit testing compute their geometry
 * from the current bounds with the same formulas, so they agree. The search title keeps an empty
 * label to hold its place in the order and is painted in drawRect. A touch point becomes a title
 * position, which the handler hears of only when it differs from the last one reported.
 */
#include "store/ORVSectionIndexView.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"

namespace {

// The index's blue, as the lists' links.
ui::Color siSectionIndexBlue() {
  return ui::Color::rgb255(0, 122, 255);
}

constexpr double kSiIndexFontSize = 11;

}  // namespace

ORVSectionIndexView::ORVSectionIndexView() {
  setBackgroundColor(ui::Color::clear());
  setHidden(true);
}

ORVSectionIndexView::~ORVSectionIndexView() = default;

void ORVSectionIndexView::setTitles(std::vector<std::string> titles) {
  titles_ = std::move(titles);
  lastTouched_.reset();
  // Walks a copy, because removing a view changes the list that subviews() refers to.
  for (const auto& subview : std::vector<std::shared_ptr<ui::View>>(subviews())) {
    subview->removeFromSuperview();
  }
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    auto label = std::make_shared<ui::Label>(rectForTitleAtIndex(static_cast<int>(i)));
    label->setUserInteractionEnabled(false);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(ui::Font::boldSystem(kSiIndexFontSize));
    label->setTextColor(siSectionIndexBlue());
    label->setTextAlignment(ui::TextAlignment::Center);
    // The search entry is drawn, not written.
    if (titles_[i] != kSearchTitle) label->setText(titles_[i]);
    addSubview(label);
  }
  setHidden(titles_.empty());
  setNeedsLayout();
  setNeedsDisplay();
}

double ORVSectionIndexView::titleHeight() const {
  if (titles_.empty()) return kTitleHeight;
  // 20 titles in 400 points get 16 each; in 240 points they get 240 / 20 = 12, so the column still
  // fits.
  return std::min(kTitleHeight, bounds().height / static_cast<double>(titles_.size()));
}

ui::Rect ORVSectionIndexView::rectForTitleAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(titles_.size())) return {};
  const double height = titleHeight();
  // Half of the spare height goes above the titles: 20 titles of 16 in 400 points leave 80, so top
  // is 40 and index 2 starts at 72.
  const double top = (bounds().height - height * static_cast<double>(titles_.size())) / 2;
  return {0, top + height * index, bounds().width, height};
}

std::optional<int> ORVSectionIndexView::indexAtPoint(const ui::Point& point) const {
  if (titles_.empty() || point.x < 0 || point.x > bounds().width) return std::nullopt;
  const double height = titleHeight();
  const double top = (bounds().height - height * static_cast<double>(titles_.size())) / 2;
  // Floor, not a bare cast, which rounds towards zero: a point 8 above a column of 16-point titles
  // gives -0.5, floored to -1 and rejected, where a cast would pick title 0.
  const double position = std::floor((point.y - top) / height);
  if (position < 0 || position >= static_cast<double>(titles_.size())) return std::nullopt;
  return static_cast<int>(position);
}

void ORVSectionIndexView::touchAt(const ui::Touches& touches) {
  if (touches.empty() || !touches.front()) return;
  const auto index = indexAtPoint(touches.front()->locationInView(this));
  // Sliding off the column keeps lastTouched_, so coming back onto the same title reports nothing
  // until a new touch begins.
  if (!index || index == lastTouched_) return;
  lastTouched_ = index;
  if (handler_) handler_(titles_[static_cast<std::size_t>(*index)], *index);
}

void ORVSectionIndexView::touchesBegan(const ui::Touches& touches) {
  lastTouched_.reset();
  touchAt(touches);
}

void ORVSectionIndexView::touchesMoved(const ui::Touches& touches) {
  touchAt(touches);
}

void ORVSectionIndexView::touchesEnded(const ui::Touches& touches) {
  (void)touches;
  lastTouched_.reset();
}

void ORVSectionIndexView::drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  ui::View::drawRect(context, rect);
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    if (titles_[i] != kSearchTitle) continue;
    // A small magnifying glass: a ring and its handle.
    const ui::Rect box = rectForTitleAtIndex(static_cast<int>(i));
    const double cx = box.x + box.width / 2 - 1;
    const double cy = box.y + box.height / 2 - 1;
    const double radius = std::min(box.height, box.width) / 4;
    context.saveGState();
    context.setStrokeColor(siSectionIndexBlue());
    context.setLineWidth(1.5);
    context.beginPath();
    context.addEllipseInRect({cx - radius, cy - radius, radius * 2, radius * 2});
    context.strokePath();
    context.beginPath();
    context.moveTo(cx + radius * 0.7, cy + radius * 0.7);
    context.addLineTo(cx + radius * 1.8, cy + radius * 1.8);
    context.strokePath();
    context.restoreGState();
  }
}

void ORVSectionIndexView::layoutSubviews() {
  const auto& views = subviews();
  // Labels and titles are paired by position, so another subview put before the labels would shift
  // every frame.
  for (std::size_t i = 0; i < views.size() && i < titles_.size(); ++i) {
    views[i]->setFrame(rectForTitleAtIndex(static_cast<int>(i)));
  }
}
