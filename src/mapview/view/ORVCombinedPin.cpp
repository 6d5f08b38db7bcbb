/*
 * Builds and draws a marker whose dot colours are picked once at creation, while its count, the
 * measured text and the frame come from one routine that runs at creation and again on every count
 * update. Drawing reads only these stored values and the image, so a changed count shows after a
 * new measurement and a redraw. The bubble's left edge is fixed before the first measurement, so
 * longer counts grow it to the right.
 */
#include "mapview/view/ORVCombinedPin.h"

#include <numbers>
#include <vector>

#include "mapview/view/ORVAggregatedAnnotationEntry.h"
#include "mapview/view/ORVMapAnnotationUtil.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ImageNamed.h"

namespace {

constexpr double kDotRadius = 9;
const gfx::UIFont kCountFont = gfx::UIFont::boldSystem(14);

void dot(gfx::GraphicsContext& context, const ui::Color& color, ui::Point centre) {
  context.setFillColor(color);
  context.setStrokeColor(color);
  context.beginPath();
  context.addEllipseInRect(
      {centre.x - kDotRadius, centre.y - kDotRadius, 2 * kDotRadius, 2 * kDotRadius});
  context.drawPath();
}

gfx::TextStyle countStyle() {
  gfx::TextStyle style;
  style.font = kCountFont;
  style.maxLines = 1;
  return style;
}

}  // namespace

std::shared_ptr<ORVCombinedPin> ORVCombinedPin::create(std::shared_ptr<ORVAnnotation> annotation,
                                                       const std::string& reuseIdentifier) {
  (void)reuseIdentifier;
  std::shared_ptr<ORVCombinedPin> pin(new ORVCombinedPin(std::move(annotation)));
  pin->setUp();
  return pin;
}

ORVCombinedPin::ORVCombinedPin(std::shared_ptr<ORVAnnotation> annotation)
    : ORVMarker(std::move(annotation)) {}

ORVCombinedPin::~ORVCombinedPin() = default;

void ORVCombinedPin::setUp() {
  setImage(ui::imageNamed(kImage));
  std::vector<ui::Color> colors;
  if (auto* aggregate = dynamic_cast<const ORVAggregatedAnnotationEntry*>(annotation().get())) {
    for (const ORVColor& c : aggregate->colors()) {
      colors.push_back(ORVMapAnnotationUtil::drawingColor(c));
    }
  }
  // An annotation that is no aggregate, or one without colours, gets red dots; this also
  // guarantees that colors[0] exists below.
  if (colors.empty()) colors.push_back(ui::Color::rgb(1, 0, 0));
  if (colors.size() >= 3) {
    pinColor1_ = colors[0], pinColor2_ = colors[1], pinColor3_ = colors[2];
  } else if (colors.size() == 2) {
    // Slot 2 is the middle dot, drawn on top, so it takes the first colour and both outer dots
    // share the second: {A, B} becomes B, A, B from left to right.
    pinColor1_ = colors[1], pinColor2_ = colors[0], pinColor3_ = colors[1];
  } else {
    pinColor1_ = pinColor2_ = pinColor3_ = colors[0];
  }
  // Must come before measureCount(), which makes the frame width depend on the text; read
  // afterwards, the origin would shift with the length of the count.
  textOriginX_ = frame().width - 25;
  measureCount();
}

void ORVCombinedPin::measureCount() {
  // Stays 0, and is shown as "0", when the annotation is no aggregate.
  long count = 0;
  if (auto* aggregate = dynamic_cast<const ORVAggregatedAnnotationEntry*>(annotation().get())) {
    count = aggregate->numberOfAggregatedPins();
  }
  labelText_ = std::to_string(count);
  textBox_ = gfx::measureText(labelText_, countStyle());
  const ui::Size imageSize = image().isNull() ? ui::Size{} : image().size();
  const ui::Rect f = frame();
  // Sized from the image and not from the previous frame, so repeated updates do not add up. A 50
  // by 40 image with an 8 by 17 text gives 48 by 50; the extra 10 in height is the strip above the
  // image, which is drawn 10 down.
  setFrame({f.x, f.y, imageSize.width + textBox_.width - 10, imageSize.height + 10});
}

void ORVCombinedPin::updatePinCount() {
  measureCount();
  setNeedsDisplay();
}

void ORVCombinedPin::drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  (void)rect;
  context.saveGState();
  dot(context, pinColor1_, {13, 24});
  dot(context, pinColor3_, {36, 24});
  // Drawn last of the three: the centres are 11.5 apart across with a radius of 9, so this dot
  // overlaps both neighbours.
  dot(context, pinColor2_, {24.5, 25.5});
  if (!image().isNull()) {
    const ui::Size size = image().size();
    context.drawImage(image(), {0, 10, size.width, size.height});
  }
  // The count's bubble: half circles at both ends of the text, the box
  // between them filled, its top and bottom edges stroked.
  const double h = textBox_.height;
  const double w = textBox_.width;
  // The 1 keeps the top stroke inside the view: box and caps both run from y = 1 to h + 1 and meet
  // without a step.
  const double mid = h / 2 + 1;
  constexpr double pi = std::numbers::pi;
  context.setFillColor(backgroundOfBubble_);
  context.setStrokeColor(borderOfBubble_);
  gfx::Path left;
  // Each cap reaches h / 2 beyond the text box, so with h = 17 the bubble begins 8.5 left of
  // textOriginX_ and ends 8.5 right of the text.
  left.addArc({textOriginX_, mid}, h / 2, pi / 2, 3 * pi / 2, false);
  context.beginPath();
  context.addPath(left);
  context.drawPath();
  gfx::Path right;
  right.addArc({textOriginX_ + w, mid}, h / 2, 3 * pi / 2, pi / 2, false);
  context.beginPath();
  context.addPath(right);
  context.drawPath();
  context.fillRect({textOriginX_, 1, w, h});
  context.beginPath();
  context.moveTo(textOriginX_, 1);
  context.addLineTo(textOriginX_ + w, 1);
  context.moveTo(textOriginX_, h + 1);
  context.addLineTo(textOriginX_ + w, h + 1);
  context.strokePath();
  context.setFillColor(ui::Color::white(1));
  context.drawText(labelText_, ui::Point{textOriginX_, 1}, countStyle());
  context.restoreGState();
}
