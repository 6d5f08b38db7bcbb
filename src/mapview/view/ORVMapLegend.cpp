/*
 * Draws a scale bar and an attribution text on a transparent view that ignores touches. The
 * distance covered by the longest allowed bar is rounded down to a round length and turned back
 * into a bar width. This happens anew on every draw, so a changed unit setting takes effect with
 * the next one. A new scale only asks for a redraw, while redraw() also restores full opacity and
 * schedules the fade.
 */
#include "mapview/view/ORVMapLegend.h"

#include <cmath>

#include "places/ORVGenericMapObject.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"
#include "platform/ui/Animation.h"

namespace {

// Both tables must stay in descending order, since floorOf() takes the first step that fits.
constexpr float kRoundMetres[] = {20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10};
// The first five steps are 20, 10, 5, 2 and 1 miles of 5280 feet.
constexpr float kRoundFeet[] = {105600, 52800, 26400, 10560, 5280, 4000, 2000,
                                1000,   500,   200,   100,   50,   20,   10};

template <std::size_t N>
float floorOf(float value, const float (&steps)[N]) {
  for (float step : steps) {
    if (value >= step) return step;
  }
  // Reached by anything below the smallest step, zero included: 3 gives 1.
  return 1;
}

gfx::TextStyle styleOf(const gfx::UIFont& font) {
  gfx::TextStyle style;
  style.font = font;
  style.maxLines = 1;
  return style;
}

}  // namespace

std::shared_ptr<ORVMapLegend> ORVMapLegend::create(const ui::Rect& frame) {
  return std::shared_ptr<ORVMapLegend>(new ORVMapLegend(frame));
}

ORVMapLegend::ORVMapLegend(const ui::Rect& frame) : ui::View(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
  setBackgroundColor(std::nullopt);
}

ORVMapLegend::~ORVMapLegend() = default;

float ORVMapLegend::getFloorMeters(float metres) {
  return floorOf(metres, kRoundMetres);
}

float ORVMapLegend::getFloorFeet(float feet) {
  return floorOf(feet, kRoundFeet);
}

void ORVMapLegend::setMetersPerPixel(double metersPerPixel) {
  metersPerPixel_ = metersPerPixel;
  setNeedsDisplay();
}

ORVMapLegend::Scale ORVMapLegend::scale() const {
  Scale s;
  if (base::UserDefaults::standard().boolForKey(kShowMilesKey)) {
    const float feet =
        getFloorFeet(static_cast<float>(metersPerPixel_ * kMaximumBarWidth * kFeetPerMetre));
    // Feet go back to metres before the division, because metersPerPixel_ is metric in both
    // branches.
    s.width = feet / kFeetPerMetre / metersPerPixel_;
    s.label = ORVGenericMapObject::distanceFormatterReturnMilesWithMaxFractionDigitsDistanceInFeet(
        feet, true, 0, true);
  } else {
    const float metres = getFloorMeters(static_cast<float>(metersPerPixel_ * kMaximumBarWidth));
    // If the longest bar covers 730 m, the length becomes 500 m and the bar 500/730 of the
    // maximum. metersPerPixel_ must not be zero.
    s.width = metres / metersPerPixel_;
    s.label = ORVGenericMapObject::distanceFormatterReturnMilesWithMaxFractionDigitsDistanceInFeet(
        metres, false, 0, false);
  }
  s.width = std::floor(s.width);
  return s;
}

void ORVMapLegend::redraw() {
  setNeedsDisplay();
  setAlpha(1);
  // Drops a fade still running, which would otherwise go on hiding the legend.
  layer().removeAllAnimations();
  std::weak_ptr<ORVMapLegend> weak = self<ORVMapLegend>();
  // The fade starts from a later run loop turn, apart from the reset to full alpha above. The weak
  // pointer lets the legend go away before then.
  base::RunLoop::main().post([weak] {
    if (auto legend = weak.lock()) legend->startFade();
  });
}

void ORVMapLegend::startFade() {
  std::weak_ptr<ORVMapLegend> weak = self<ORVMapLegend>();
  ui::View::animateWithDurationDelayOptionsAnimationsCompletion(
      kFadeDuration, kFadeDelay, 0,
      [weak] {
        if (auto legend = weak.lock()) legend->setAlpha(0);
      },
      nullptr);
}

void ORVMapLegend::drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  (void)rect;
  const Scale s = scale();
  const double w = s.width;
  context.saveGState();
  // The texts lie on a light backing, so that the map's own labels under the
  // strip do not run through them; the bar is drawn over it, so that the
  // backing never hides part of the bar.
  const gfx::TextStyle label = styleOf(normalfont_);
  const gfx::TextStyle attribution = styleOf(copyrightfont_);
  const ui::Size labelSize = gfx::measureText(s.label, label);
  const ui::Size attributionSize = gfx::measureText(kAttribution, attribution);
  const ui::Point labelAt{10.5, 12};
  // Right-aligned with a margin of 10: in a view 320 wide, a text 60 wide starts at 250.
  const ui::Point attributionAt{bounds().width - attributionSize.width - 10, 12};
  context.setFillColor(kTextBacking);
  // Negative insets enlarge the box: a text of 40 by 12 gets a backing of 44 by 14.
  context.fillRect(ui::Rect(labelAt, labelSize).insetBy(-2, -1));
  context.fillRect(ui::Rect(attributionAt, attributionSize).insetBy(-2, -1));
  context.setStrokeColor(gfx::Color::black());
  context.setLineWidth(1);
  context.beginPath();
  // Starts at 10, not 10.5, to reach the outer edge of the left tick, which covers 10 to 11.
  context.moveTo(10, 12.5);
  context.addLineTo(w + 10.5, 12.5);
  context.moveTo(10.5, 7.5);
  context.addLineTo(10.5, 12.5);
  context.moveTo(w + 10.5, 7.5);
  context.addLineTo(w + 10.5, 12.5);
  context.strokePath();
  context.setFillColor(gfx::Color::black());
  context.drawText(s.label, labelAt, label);
  context.drawText(kAttribution, attributionAt, attribution);
  context.restoreGState();
}
