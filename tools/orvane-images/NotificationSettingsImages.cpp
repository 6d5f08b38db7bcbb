// The notification settings' switches: a phone and an envelope, each on a
// pill that is filled blue while the switch is on and pale grey with a grey
// glyph while it is off, so that the two states read apart at a glance.
#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

// The switch images' size: the rows' buttons are 44 by 30 points.
constexpr double kSwitchWidth = 44;
constexpr double kSwitchHeight = 30;

Color switchGlyphColor(bool on) {
  return on ? Color::white(1) : Color::white(0.52);
}

void switchPill(GraphicsContext& c, bool on) {
  gfx::Path pill;
  pill.addRoundedRect({2.5, 3.5, 39, 23}, 11.5);
  c.setFillColor(on ? Color::rgb255(0, 122, 255) : Color::white(0.94));
  c.beginPath();
  c.addPath(pill);
  c.fillPath();
  c.setStrokeColor(on ? Color::rgb255(0, 98, 214) : Color::white(0.72));
  c.setLineWidth(1);
  c.beginPath();
  c.addPath(pill);
  c.strokePath();
}

void mobileSwitch(GraphicsContext& c, bool on) {
  switchPill(c, on);
  // The handset: a rounded body, its screen and the home button.
  const Color glyph = switchGlyphColor(on);
  gfx::Path body;
  body.addRoundedRect({16.5, 7.5, 11, 16}, 2.2);
  c.setStrokeColor(glyph);
  c.setLineWidth(1.6);
  c.beginPath();
  c.addPath(body);
  c.strokePath();
  c.setFillColor(glyph);
  c.fillRect({19, 10, 6, 9});
  c.fillEllipseInRect({21, 20, 2, 2});
}

void emailSwitch(GraphicsContext& c, bool on) {
  switchPill(c, on);
  // The envelope with its flap.
  const Color glyph = switchGlyphColor(on);
  c.setStrokeColor(glyph);
  c.setLineWidth(1.6);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.addRect({13.5, 9.5, 17, 11.5});
  c.strokePath();
  c.beginPath();
  c.moveTo(13.5, 9.5);
  c.addLineTo(22, 16);
  c.addLineTo(30.5, 9.5);
  c.strokePath();
}

}  // namespace

ImageList notificationSettingsImages() {
  return {
      {"mobile_on",
       {kSwitchWidth, kSwitchHeight},
       [](GraphicsContext& c) { mobileSwitch(c, true); },
       nullptr},
      {"mobile_off",
       {kSwitchWidth, kSwitchHeight},
       [](GraphicsContext& c) { mobileSwitch(c, false); },
       nullptr},
      {"email_on",
       {kSwitchWidth, kSwitchHeight},
       [](GraphicsContext& c) { emailSwitch(c, true); },
       nullptr},
      {"email_off",
       {kSwitchWidth, kSwitchHeight},
       [](GraphicsContext& c) { emailSwitch(c, false); },
       nullptr},
  };
}

}  // namespace packageimages
