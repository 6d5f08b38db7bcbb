// The artwork of the map view's markers and of the callout's chevron, made to
// fit the markers' fixed anchors and drawing positions: the unpinned pin's
// needle ends at 30 % of its width and 89 % of its height, round a hole
// centred at (12.5, 13.5) where the pin-colour dot of radius 9 shows; the
// pinned pin outlines the star drawn under it; the aggregate's three heads
// have holes where its dots lie, 10 points above the image's place in the
// marker; the direction arrow stays within 6 points of its centre, so that it
// can be turned about it; the found place's marker stands with its middle on
// the map point, its pin's tip there, the head's top 20 points above it, where
// the callout's pointer ends; the user's dropped pin outlines the star like
// the pinned pin, with a white mark in the middle.
#include <cmath>
#include <iterator>
#include <numbers>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;
using gfx::Path;
using gfx::Point;
using gfx::Rect;

const Color kRingColor = Color::white(1);
const Color kEdgeColor = Color::white(0.2, 0.85);
const Color kNeedleColor = Color::white(0.25);
const Color kShadowColor = Color::black().withAlpha(0.25);
const Color kLocationBlue = Color::rgb(0.1, 0.4, 0.89);

Rect circle(Point centre, double radius) {
  return {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
}

// The soft shadow a pin casts at its tip.
void tipShadow(GraphicsContext& c, Point tip) {
  c.setFillColor(kShadowColor);
  c.fillEllipseInRect({tip.x - 4.5, tip.y - 1.5, 9, 3});
}

// A tapering needle from under a head down to its tip.
void needle(GraphicsContext& c, Point top, Point tip) {
  c.setFillColor(kNeedleColor);
  c.beginPath();
  c.moveTo(top.x - 1.4, top.y);
  c.addLineTo(top.x + 1.4, top.y);
  c.addLineTo(tip.x + 0.35, tip.y);
  c.addLineTo(tip.x - 0.35, tip.y);
  c.closePath();
  c.fillPath();
}

// A pin's head: a white ring round a transparent hole, edged in dark grey.
void ring(GraphicsContext& c, Point centre, double outer, double inner) {
  Path annulus;
  annulus.addEllipseInRect(circle(centre, outer));
  annulus.addEllipseInRect(circle(centre, inner));
  c.setFillColor(kRingColor);
  c.beginPath();
  c.addPath(annulus);
  c.fillPath(gfx::FillRule::EvenOdd);
  c.setStrokeColor(kEdgeColor);
  c.setLineWidth(1);
  c.beginPath();
  c.addEllipseInRect(circle(centre, outer - 0.5));
  c.strokePath();
  c.setLineWidth(0.75);
  c.beginPath();
  c.addEllipseInRect(circle(centre, inner + 0.375));
  c.strokePath();
}

// Keeps the drawing that follows out of a circle.
void clipOutside(GraphicsContext& c, const Rect& box, Point centre, double radius) {
  c.beginPath();
  c.addRect(box);
  c.addEllipseInRect(circle(centre, radius));
  c.clip(gfx::FillRule::EvenOdd);
}

void unpinnedPin(GraphicsContext& c) {
  const Point head{12.5, 13.5};
  const Point tip{42 * 0.3, 40 * 0.89};
  tipShadow(c, tip);
  needle(c, {head.x, head.y + 10}, tip);
  ring(c, head, 11.5, 8);
}

// The star of a saved place as the pin draws it.
Path outerStar() {
  static constexpr Point points[] = {{13, 0},  {8.5, 7.5}, {1, 8.5},   {7, 14.5}, {5.5, 23},
                                     {13, 19}, {20.5, 23}, {19, 14.5}, {25, 8.5}, {17.5, 7.5}};
  Path star;
  star.moveTo(points[0]);
  for (std::size_t i = 1; i < std::size(points); ++i) star.lineTo(points[i]);
  star.closeSubpath();
  return star;
}

void pinnedPin(GraphicsContext& c) {
  c.setLineJoin(gfx::LineJoin::Round);
  c.setStrokeColor(kEdgeColor.withAlpha(0.5));
  c.setLineWidth(1.8);
  c.beginPath();
  c.addPath(outerStar());
  c.strokePath();
  c.setStrokeColor(kRingColor);
  c.setLineWidth(1.1);
  c.beginPath();
  c.addPath(outerStar());
  c.strokePath();
}

// A white mark in the middle of the star: the user's own place.
void userMark(GraphicsContext& c) {
  c.setFillColor(kRingColor);
  c.fillEllipseInRect(circle({13, 12.5}, 2.8));
  c.setStrokeColor(kEdgeColor);
  c.setLineWidth(0.6);
  c.beginPath();
  c.addEllipseInRect(circle({13, 12.5}, 2.8));
  c.strokePath();
}

void userDroppedPinned(GraphicsContext& c) {
  pinnedPin(c);
  userMark(c);
}

// Lifted while dragged: a broader white edge.
void userDroppedPinnedDragging(GraphicsContext& c) {
  c.setLineJoin(gfx::LineJoin::Round);
  c.setStrokeColor(kRingColor);
  c.setLineWidth(1.8);
  c.beginPath();
  c.addPath(outerStar());
  c.strokePath();
  userMark(c);
}

// The found place: a red pin whose tip is the image's middle.
void foundPlace(GraphicsContext& c) {
  const Point head{14, 9};
  const Point tip{14, 22};
  const double radius = 8.5;
  tipShadow(c, tip);
  c.beginPath();
  c.moveTo(head.x - 6, head.y + 6.2);
  c.addLineTo(tip.x, tip.y);
  c.addLineTo(head.x + 6, head.y + 6.2);
  c.closePath();
  c.addEllipseInRect(circle(head, radius));
  c.setFillColor(Color::rgb(0.86, 0.16, 0.12));
  c.fillPath();
  c.setStrokeColor(Color::rgb(0.55, 0.08, 0.05));
  c.setLineWidth(0.8);
  c.beginPath();
  c.addEllipseInRect(circle(head, radius - 0.4));
  c.strokePath();
  c.setFillColor(kRingColor);
  c.fillEllipseInRect(circle(head, 3.2));
}

void multiplePins(GraphicsContext& c) {
  // The dots lie 10 points lower in the marker than here.
  const Point left{13, 14}, right{36, 14}, middle{24.5, 15.5};
  const Point tip{24.5, 37.5};
  const Rect box{0, 0, 52, 40};
  tipShadow(c, tip);
  c.saveGState();
  clipOutside(c, box, middle, 8);
  needle(c, {left.x + 3, left.y + 9}, tip);
  needle(c, {right.x - 3, right.y + 9}, tip);
  ring(c, left, 11, 8);
  ring(c, right, 11, 8);
  c.restoreGState();
  needle(c, {middle.x, middle.y + 10}, tip);
  ring(c, middle, 11, 8);
}

void locationDot(GraphicsContext& c) {
  const Point centre{11, 11};
  c.setFillColor(Color::black().withAlpha(0.2));
  c.fillEllipseInRect(circle({centre.x, centre.y + 0.5}, 10.5));
  c.setFillColor(Color::white(1));
  c.fillEllipseInRect(circle(centre, 9.5));
  c.setFillColor(kLocationBlue);
  c.fillEllipseInRect(circle(centre, 6.5));
}

void markerDirectionArrow(GraphicsContext& c) {
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo(6, 0.6);
  c.addLineTo(10.2, 9.8);
  c.addLineTo(6, 7.6);
  c.addLineTo(1.8, 9.8);
  c.closePath();
  c.setFillColor(kLocationBlue);
  c.setStrokeColor(Color::white(1, 0.9));
  c.setLineWidth(0.8);
  c.drawPath();
}

void chevron(GraphicsContext& c) {
  c.setStrokeColor(Color::white(0.55));
  c.setLineWidth(2.2);
  c.setLineCap(gfx::LineCap::Round);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo(2.5, 2);
  c.addLineTo(7.5, 7.5);
  c.addLineTo(2.5, 13);
  c.strokePath();
}

}  // namespace

ImageList mapMarkerImages() {
  return {
      {"MapMarkerMapEntry", {42, 40}, unpinnedPin, nullptr},
      {"MapMarkerMapEntryPinned", {26, 24}, pinnedPin, nullptr},
      {"MapMarkerMapEntryMultiple", {52, 40}, multiplePins, nullptr},
      {"MapMarkerFoundMapEntry", {28, 44}, foundPlace, nullptr},
      {"MapMarkerUserDroppedPinned", {26, 24}, userDroppedPinned, nullptr},
      {"MapMarkerUserDroppedPinnedDragging", {26, 24}, userDroppedPinnedDragging, nullptr},
      {"MapMarkerLocation", {22, 22}, locationDot, nullptr},
      {"DirectionMarker", {12, 12}, markerDirectionArrow, nullptr},
      {"Chevron", {10, 15}, chevron, nullptr},
  };
}

}  // namespace packageimages
