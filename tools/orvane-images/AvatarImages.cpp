// The users' pictures: the twenty predefined avatars (1 to 10: a figure on
// a coloured disc; 101 to 110: a face on a coloured tile), the default
// avatar 255, each small (40 points, list rows) and large (69 points,
// profiles), and the frames laid over a custom picture.
#include <string>

#include "orvane-images/PackageImages.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace packageimages {

namespace {

using gfx::Color;
using gfx::GraphicsContext;

constexpr double kSmall = 40;
constexpr double kLarge = 69;

// One colour per avatar of a series.
const Color kAvatarColours[10] = {
    Color::rgb255(214, 69, 65), Color::rgb255(230, 126, 34), Color::rgb255(241, 196, 15),
    Color::rgb255(46, 160, 67), Color::rgb255(22, 160, 133), Color::rgb255(41, 128, 185),
    Color::rgb255(52, 73, 160), Color::rgb255(142, 68, 173), Color::rgb255(199, 62, 140),
    Color::rgb255(121, 85, 72),
};

// Head and shoulders in `figure` on a disc of `disc`, in a 40-point box.
void figureOnDisc(GraphicsContext& c, const Color& disc, const Color& figure) {
  c.setFillColor(disc);
  c.fillEllipseInRect({1, 1, 38, 38});
  c.saveGState();
  c.beginPath();
  c.addEllipseInRect({1, 1, 38, 38});
  c.clip();
  c.setFillColor(figure);
  c.fillEllipseInRect({13.5, 8, 13, 14.5});
  c.fillEllipseInRect({6, 24.5, 28, 28});
  c.restoreGState();
}

// A face on a rounded tile of `tile`, in a 40-point box; `variant` changes
// the eyes and the mouth so that neighbours differ in shape as well.
void faceOnTile(GraphicsContext& c, const Color& tile, int variant) {
  gfx::Path p;
  p.addRoundedRect({1, 1, 38, 38}, 8);
  c.setFillColor(tile);
  c.beginPath();
  c.addPath(p);
  c.fillPath();
  c.setFillColor(Color::rgb255(255, 236, 200));
  c.fillEllipseInRect({7, 7, 26, 26});
  c.setFillColor(Color::white(0.15));
  const double eye = variant % 2 == 0 ? 3.6 : 2.6;
  c.fillEllipseInRect({14.5 - eye / 2, 16 - eye / 2, eye, eye});
  c.fillEllipseInRect({25.5 - eye / 2, 16 - eye / 2, eye, eye});
  c.setStrokeColor(Color::white(0.15));
  c.setLineWidth(1.8);
  c.setLineCap(gfx::LineCap::Round);
  c.beginPath();
  if (variant % 3 == 0) {
    c.moveTo(14, 23);
    c.addQuadCurveTo(20, 29, 26, 23);
  } else if (variant % 3 == 1) {
    c.moveTo(15, 24.5);
    c.addLineTo(25, 24.5);
  } else {
    c.addEllipseInRect({17, 22, 6, 5});
  }
  c.strokePath();
}

PackageImage avatar(const std::string& name, double size,
                    std::function<void(GraphicsContext&)> draw40) {
  return {name,
          {size, size},
          [size, draw40](GraphicsContext& c) {
            c.scaleCTM(size / kSmall, size / kSmall);
            draw40(c);
          },
          nullptr};
}

void strokeRounded(GraphicsContext& c, const gfx::Rect& r, double radius, const Color& colour,
                   double width) {
  gfx::Path p;
  p.addRoundedRect(r, radius);
  c.setStrokeColor(colour);
  c.setLineWidth(width);
  c.beginPath();
  c.addPath(p);
  c.strokePath();
}

// The frame over a picture that lies at `picture` with corners of `radius`:
// a light rim on the picture's edge and a dark line round it.
void frame(GraphicsContext& c, const gfx::Rect& picture, double radius) {
  strokeRounded(c, {picture.x - 0.5, picture.y - 0.5, picture.width + 1, picture.height + 1},
                radius + 0.5, Color::white(0.35, 0.9), 1);
  strokeRounded(c, {picture.x + 1, picture.y + 1, picture.width - 2, picture.height - 2},
                radius - 1, Color::white(1, 0.85), 2);
}

}  // namespace

ImageList avatarImages() {
  ImageList images;
  for (int i = 0; i < 10; ++i) {
    const Color colour = kAvatarColours[i];
    auto person = [colour](GraphicsContext& c) { figureOnDisc(c, colour, Color::white(1)); };
    auto face = [colour, i](GraphicsContext& c) { faceOnTile(c, colour, i); };
    const std::string personName = "avatar_" + std::to_string(i + 1);
    const std::string faceName = "avatar_" + std::to_string(101 + i);
    images.push_back(avatar(personName, kSmall, person));
    images.push_back(avatar(personName + "_large", kLarge, person));
    images.push_back(avatar(faceName, kSmall, face));
    images.push_back(avatar(faceName + "_large", kLarge, face));
  }
  // A user without a picture: a white figure on a grey disc.
  auto none = [](GraphicsContext& c) { figureOnDisc(c, Color::white(0.82), Color::white(1)); };
  images.push_back(avatar("avatar_255", kSmall, none));
  images.push_back(avatar("avatar_255_large", kLarge, none));
  images.push_back({"empty_userframe",
                    {40, 40},
                    [](GraphicsContext& c) {
                      frame(c, {1, 2, 38, 38}, 6);
                    },
                    nullptr});
  images.push_back({"empty_userframe-large",
                    {69, 69},
                    [](GraphicsContext& c) {
                      frame(c, {1, 1, 67, 67}, 15);
                    },
                    nullptr});
  return images;
}

}  // namespace packageimages
