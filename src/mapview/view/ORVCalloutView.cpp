/*
 * Draws and animates the bubble that opens above a map marker, with a title, a subtitle and a
 * chevron, and passes taps on it to the map view. setParentAnnotationView() chooses offsets for
 * the kind of marker, and sizing, placing, hit testing and drawing read them. Entering a superview
 * starts a three-step pop, which ends by replacing the offset centre with a bottom anchor. The
 * marker is held weakly, so a callout can outlive it; setPosition() and taps then do nothing.
 */
#include "mapview/view/ORVCalloutView.h"

#include <algorithm>
#include <string>
#include <vector>

#include "mapview/view/ORVInfoMarker.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVMarker.h"
#include "mapview/view/ORVPin.h"
#include "places/ORVAnnotation.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Action.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

constexpr double kCornerRadius = 7;
constexpr double kPointerHalfWidth = 15;
constexpr double kPointerLength = 15;
// Height below the body (pointer and margin) without the second y offset.
constexpr double kBelowBody = 56;
constexpr double kFullHeight = 99;

// Measuring and drawing share this style, so the width found in sizeForAnnotation() suits the text
// that drawRect() draws.
gfx::TextStyle lineStyle(const gfx::UIFont& font) {
  gfx::TextStyle style;
  style.font = font;
  style.lineBreak = gfx::LineBreakMode::TruncateTail;
  style.maxLines = 1;
  return style;
}

const gfx::UIFont kTitleFont = gfx::UIFont::boldSystem(16);
const gfx::UIFont kSubtitleFont = gfx::UIFont::system(12);

}  // namespace

std::shared_ptr<ORVCalloutView> ORVCalloutView::create(std::shared_ptr<ORVAnnotation> annotation,
                                                       const std::string& reuseIdentifier) {
  (void)reuseIdentifier;
  std::shared_ptr<ORVCalloutView> callout(new ORVCalloutView(std::move(annotation)));
  // Wired here rather than in the constructor because the weak pointer needs the shared owner
  // first. A strong capture would make the callout keep itself alive through its own recogniser.
  std::weak_ptr<ORVCalloutView> weak = callout;
  const ui::Action tapped = ui::makeAction("calloutTapped", [weak](ui::Object*) {
    if (auto c = weak.lock()) c->calloutTapped();
  });
  callout->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(tapped));
  // The chevron is a button, which keeps its taps from the bubble's
  // recogniser: it opens the place as the rest of the bubble does, rather
  // than taking the tap and doing nothing.
  callout->accessory_->addTargetActionForControlEvents(tapped, ui::kControlEventTouchUpInside);
  return callout;
}

ORVCalloutView::ORVCalloutView(std::shared_ptr<ORVAnnotation> annotation) {
  setOpaque(false);
  setBackgroundColor(std::nullopt);
  setUserInteractionEnabled(true);
  setAccessibilityIdentifier("map.callout");
  accessory_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  const ui::Image chevron = ui::imageNamed("Chevron");
  accessory_->setImageForState(chevron, ui::kControlStateNormal);
  accessory_->setFrame({0, 0, chevron.size().width, chevron.size().height});
  accessory_->setEnabled(true);
  addSubview(accessory_);
  // Comes last: sizing reads the frame of accessory_, which must exist by then.
  setAnnotation(std::move(annotation));
}

ORVCalloutView::~ORVCalloutView() = default;

void ORVCalloutView::setAnnotation(std::shared_ptr<ORVAnnotation> annotation) {
  annotation_ = std::move(annotation);
  sizeForAnnotation();
  setNeedsDisplay();
}

void ORVCalloutView::sizeForAnnotation() {
  const std::string title = annotation_ ? annotation_->title().value_or("") : std::string();
  const std::string subtitle = annotation_ ? annotation_->subtitle().value_or("") : std::string();
  const double titleWidth = gfx::measureText(title, lineStyle(kTitleFont)).width;
  const double subtitleWidth = gfx::measureText(subtitle, lineStyle(kSubtitleFont)).width;
  const double limit = std::min(kMaximumWidth, ui::Screen::mainScreen().bounds().width);
  const double accessoryWidth = accessory_->frame().width;
  // The text limit belongs to the widest bubble allowed, not to the present one. If the limit were
  // 300 and chevron plus margin 40, text could take 260: a title 100 wide makes a bubble of 140,
  // while one 400 wide stops at 300 and is cut at its tail.
  maximumTextWidth_ = limit - (accessoryWidth + kTextMargin);
  const ui::Rect f = frame();
  setFrame({f.x, f.y,
            std::min(limit, std::max(titleWidth, subtitleWidth) + accessoryWidth + kTextMargin),
            kFullHeight - secondYOffset_});
}

void ORVCalloutView::setParentAnnotationView(std::weak_ptr<ORVMarker> marker) {
  parent_ = std::move(marker);
  const auto parent = parent_.lock();
  // Each yOffset_ is half the height that sizeForAnnotation() gives for its secondYOffset_: (99 -
  // 20) / 2 = 39.5 and (99 - 12) / 2 = 43.5, so the bottom edge meets the marker's centre. The
  // frame is not resized here; the height follows at the next sizing. Another kind of marker, or
  // none, keeps the former offsets.
  if (dynamic_cast<ORVInfoMarker*>(parent.get())) {
    secondYOffset_ = 20;
    yOffset_ = 39.5;
  } else if (dynamic_cast<ORVPin*>(parent.get())) {
    secondYOffset_ = 12;
    yOffset_ = 43.5;
  }
}

void ORVCalloutView::setPosition() {
  auto parent = parentAnnotationView();
  if (!parent) return;
  const ui::Point c = parent->center();
  // With a pin centred at (100, 200) this gives (100, 156.5) before the pop has ended and (100,
  // 200) afterwards, when yOffset_ is 0.
  setCenter({c.x, c.y - yOffset_});
  setProjectedPoint(parent->projectedPoint());
}

void ORVCalloutView::setNewScale(double scale) {
  auto parent = parentAnnotationView();
  // Without a marker to follow, the base class handles the new scale.
  if (!parent) return ORVMapOverlayView::setNewScale(scale);
  setCenter({parent->center().x, parent->anchorPoint().y - yOffset_});
}

bool ORVCalloutView::pointInsideWithEvent(const ui::Point& point) const {
  const ui::Rect b = bounds();
  // Leaves out the pointer and the margins, so touches there do not count as inside. For a pin's
  // callout 87 high the height is 87 - (56 - 12) = 43, the same body that drawRect() outlines.
  const ui::Rect body(b.x + 7.5, b.y + 0.5, b.width - 15, b.height - (kBelowBody - secondYOffset_));
  return body.contains(point);
}

void ORVCalloutView::calloutTapped() {
  auto map = mapView();
  auto parent = parentAnnotationView();
  if (map && parent) map->didTapMapAnnotationViewCallout(*parent);
}

void ORVCalloutView::layoutSubviews() {
  const ui::Size size = accessory_->frame().size();
  // 15 from the right edge of the bounds is 7.5 inside the body, whose own edge lies 7.5 in.
  accessory_->setFrame({bounds().width - size.width - 15, (kContentHeight + 5 - size.height) / 2,
                        size.width, size.height});
}

std::vector<std::string> ORVCalloutView::drawnTexts() const {
  if (!annotation_) return {};
  // A missing text keeps its place as an empty string, so the title is at index 0 and the subtitle
  // at 1.
  return {annotation_->title().value_or(""), annotation_->subtitle().value_or("")};
}

void ORVCalloutView::drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  (void)rect;
  const ui::Rect b = bounds();
  const double e = b.x + 7.5;
  const double f = b.y + 0.5;
  // The bottom of the body. In a frame sized with the current secondYOffset_ that offset cancels
  // out: 0.5 + 87 - 56 + 12 = 43.5 for a pin, 0.5 + 79 - 56 + 20 = 43.5 for an info marker. The
  // pointer's tip then lies 15 lower, at 58.5.
  const double c = f + b.height - kBelowBody + secondYOffset_;
  const double right = e + b.width - 15;
  const double m = b.width / 2;
  const double r = kCornerRadius;
  // The body with rounded corners, its bottom side carrying the pointer.
  gfx::Path outline;
  outline.moveTo({e + r, f});
  // Each arc also brings the straight side leading up to it, so only the pointer needs lines of
  // its own.
  outline.addArcToPoint({right, f}, {right, c}, r);
  outline.addArcToPoint({right, c}, {m + kPointerHalfWidth, c}, r);
  outline.lineTo({m + kPointerHalfWidth, c});
  outline.lineTo({m, c + kPointerLength});
  outline.lineTo({m - kPointerHalfWidth, c});
  outline.addArcToPoint({e, c}, {e, f}, r);
  outline.addArcToPoint({e, f}, {right, f}, r);
  outline.closeSubpath();

  context.saveGState();
  context.setFillColor(gfx::Color::white(1));
  context.beginPath();
  context.addPath(outline);
  context.fillPath();
  // Stroked after the fill, so that the white does not cover the inner half of the line.
  context.setStrokeColor(gfx::Color::white(2.0 / 3, 0.9));
  context.setLineWidth(0.5);
  context.setLineCap(gfx::LineCap::Square);
  context.beginPath();
  context.addPath(outline);
  context.strokePath();

  const std::string title = annotation_ ? annotation_->title().value_or("") : std::string();
  const std::string subtitle = annotation_ ? annotation_->subtitle().value_or("") : std::string();
  const gfx::TextStyle subtitleStyle = lineStyle(kSubtitleFont);
  const gfx::TextStyle titleStyle = lineStyle(kTitleFont);
  context.setFillColor(gfx::Color::white(0.5));
  context.drawText(subtitle, ui::Rect(e + 12, f + 25, maximumTextWidth_, 0), subtitleStyle);
  context.setFillColor(gfx::Color::black());
  context.drawText(title, ui::Rect(e + 12, f + 2, maximumTextWidth_, 0), titleStyle);
  context.restoreGState();
}

void ORVCalloutView::didMoveToSuperview() {
  // There is nothing to animate when the callout has just left its superview.
  if (superview()) animateIn();
}

ui::AffineTransform ORVCalloutView::popTransform(double scale) const {
  const double a = endFrame_.width / 2 - bounds().width / 2;
  const double b = endFrame_.height / 2 + offsetFromParent().y + 8;
  // Scales about a point b below the centre, so the bubble grows from the marker's side and not
  // from its own middle. With b = 50, scale 0.001 shifts it down by 49.95 and scale 1.1 up by 5;
  // at scale 1 both shifts are 0.
  ui::AffineTransform t{scale, 0, 0, scale, a * scale - a, b - b * scale};
  auto map = mapView();
  // Turned against the map's rotation, so that the callout stays upright.
  if (map && map->currentMapRotation() != 0) t = t.rotated(-map->currentMapRotation());
  return t;
}

void ORVCalloutView::animateIn() {
  auto map = mapView();
  // Read before the transform is set, since a transform changes the frame, and popTransform()
  // needs the untransformed size.
  endFrame_ = frame();
  if (map && map->currentMapRotation() != 0) layer().setAnchorPoint({0.5, 1.0});
  setTransform(popTransform(0.001));
  std::weak_ptr<ORVCalloutView> weak = self<ORVCalloutView>();
  const auto step = [weak](const char* name, double duration, ui::ViewAnimationCurve curve,
                           double scale, std::function<void()> then) {
    // Locked anew at each step: once the callout is gone, no further animation starts and the
    // chain ends.
    auto callout = weak.lock();
    if (!callout) return;
    ui::View::beginAnimationsContext(name);
    ui::View::setAnimationDuration(duration);
    ui::View::setAnimationCurve(curve);
    callout->setTransform(callout->popTransform(scale));
    ui::View::setAnimationDidStopHandler(std::move(then));
    ui::View::commitAnimations();
  };
  const auto finish = [weak] {
    auto callout = weak.lock();
    if (!callout) return;
    // With the anchor at the bottom middle, the centre itself belongs on the marker. A pin's
    // callout 87 high sat 43.5 above it with 43.5 of its height below its centre, so it does not
    // jump. Later setPosition() calls rely on this 0.
    callout->yOffset_ = 0;
    callout->setPosition();
    callout->layer().setAnchorPoint({0.5, 1.0});
  };
  // The scale runs from 0.001 to 1.1, 0.95 and 1.0 in 0.075 + 0.1 + 0.075 = 0.25 seconds. Each
  // step starts in the stop handler of the one before, and the lambdas are captured by copy
  // because animateIn() has returned by then.
  step(kAnimateIn, 0.075, ui::ViewAnimationCurve::EaseOut, 1.1, [step, finish] {
    step(kAnimateInStepTwo, 0.1, ui::ViewAnimationCurve::EaseInOut, 0.95, [step, finish] {
      step(kAnimateInStepThree, 0.075, ui::ViewAnimationCurve::EaseInOut, 1.0, finish);
    });
  });
}
