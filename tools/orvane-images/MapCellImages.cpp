// The artwork of the map cell of the place screen: the panel behind the
// distance and the arrow at the top right of the small map (the arrow sits at
// its left end, the distance from 40 points on), and the arrow that turns
// towards the place, pointing up (north) unturned, about its middle.
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

void directionInfo(GraphicsContext& c) {
  gfx::Path panel;
  panel.addRoundedRect({0.5, 0.5, 95, 31}, 8);
  c.setFillColor(Color::white(1, 0.9));
  c.beginPath();
  c.addPath(panel);
  c.fillPath();
  c.setStrokeColor(Color::white(0.55, 0.8));
  c.setLineWidth(1);
  c.beginPath();
  c.addPath(panel);
  c.strokePath();
  // The line between the arrow and the distance.
  c.setStrokeColor(Color::white(0.75));
  c.beginPath();
  c.moveTo(37.5, 6);
  c.addLineTo(37.5, 26);
  c.strokePath();
}

void directionArrow(GraphicsContext& c) {
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo(15, 3);
  c.addLineTo(24, 26);
  c.addLineTo(15, 21);
  c.addLineTo(6, 26);
  c.closePath();
  c.setFillColor(Color::rgb(0.1, 0.4, 0.89));
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(1.2);
  c.drawPath();
}

}  // namespace

ImageList mapCellImages() {
  return {
      {"direction_info", {96, 32}, directionInfo, nullptr},
      {"direction_arrow", {30, 30}, directionArrow, nullptr},
  };
}

}  // namespace packageimages
