// The profile screens' icons: the globe, the pin and the envelope in front
// of the web page, location and e-mail lines, the login-state hint (a yellow
// disc with an exclamation mark) and the green check of a confirmed login.
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

// Shared by the globe, pin and envelope so that the three line icons match; the two login badges
// set their own colours.
const Color kProfileIconGrey = Color::rgb255(110, 110, 115);

void profileGlobeIcon(GraphicsContext& c) {
  c.setStrokeColor(kProfileIconGrey);
  c.setLineWidth(1.3);
  c.beginPath();
  c.addEllipseInRect({1.5, 1.5, 14, 14});
  c.strokePath();
  c.beginPath();
  c.addEllipseInRect({5.5, 1.5, 6, 14});
  c.strokePath();
  // The outer parallels lie 3.7 above and below the centre at 8.5. There the ring's middle line
  // runs from about x 2.6 to 14.4, so ends at 3 and 14 fall under its 1.3-point stroke.
  c.beginPath();
  c.moveTo(1.5, 8.5);
  c.addLineTo(15.5, 8.5);
  c.moveTo(3, 4.8);
  c.addLineTo(14, 4.8);
  c.moveTo(3, 12.2);
  c.addLineTo(14, 12.2);
  c.strokePath();
}

void profilePinIcon(GraphicsContext& c) {
  c.setFillColor(kProfileIconGrey);
  c.beginPath();
  c.moveTo(8.5, 16);
  c.addQuadCurveTo(3, 10, 3, 6.5);
  c.addQuadCurveTo(3, 1, 8.5, 1);
  c.addQuadCurveTo(14, 1, 14, 6.5);
  c.addQuadCurveTo(14, 10, 8.5, 16);
  c.fillPath();
  // The hole is painted white, not cut out, so it stays white on any background.
  c.setFillColor(Color::white(1));
  c.fillEllipseInRect({6, 4, 5, 5});
}

void profileEnvelopeIcon(GraphicsContext& c) {
  c.setStrokeColor(kProfileIconGrey);
  c.setLineWidth(1.3);
  c.setLineJoin(gfx::LineJoin::Round);
  gfx::Path envelope;
  envelope.addRoundedRect({1.5, 3.5, 14, 10}, 1.5);
  c.beginPath();
  c.addPath(envelope);
  c.strokePath();
  // The flap starts and ends close to the box's sides and dips to 9.5, just below the middle of
  // the box at 8.5.
  c.beginPath();
  c.moveTo(2, 4.3);
  c.addLineTo(8.5, 9.5);
  c.addLineTo(15, 4.3);
  c.strokePath();
}

void profileLoginStateHint(GraphicsContext& c) {
  c.setFillColor(Color::rgb255(255, 204, 0));
  c.fillEllipseInRect({1, 1, 18, 18});
  c.setFillColor(Color::rgb255(60, 40, 0));
  // Bar and dot together span y 4.5 to 15.5 and x 9 to 11, which centres the mark on the disc's
  // middle at (10, 10).
  c.fillRect({9, 4.5, 2, 7.5});
  c.fillRect({9, 13.5, 2, 2});
}

void profileLoginCheck(GraphicsContext& c) {
  c.setFillColor(Color::rgb255(115, 197, 23));
  c.fillEllipseInRect({1, 1, 18, 18});
  c.setStrokeColor(Color::white(1));
  c.setLineWidth(2.2);
  c.setLineCap(gfx::LineCap::Round);
  c.setLineJoin(gfx::LineJoin::Round);
  // The check's points span x 5.5 to 14.5 and y 6.5 to 13.5, also centred on (10, 10).
  c.beginPath();
  c.moveTo(5.5, 10.5);
  c.addLineTo(8.5, 13.5);
  c.addLineTo(14.5, 6.5);
  c.strokePath();
}

}  // namespace

// The drawings use fixed coordinates made for the sizes given here, so a new size needs new
// coordinates or a scale in the drawing function.
ImageList profileImages() {
  return {
      {"web_icon", {17, 17}, profileGlobeIcon, nullptr},
      {"location_icon", {17, 17}, profilePinIcon, nullptr},
      {"mail_icon", {17, 17}, profileEnvelopeIcon, nullptr},
      {"MeInfoIconOverlay", {20, 20}, profileLoginStateHint, nullptr},
      {"signup_and_login_checkmark", {20, 20}, profileLoginCheck, nullptr},
  };
}

}  // namespace packageimages
