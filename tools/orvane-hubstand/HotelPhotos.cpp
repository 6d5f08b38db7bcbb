/*
 * Draws two PNG pictures for a hotel, its front and a room, from flat bands of colour. Both
 * functions pick a wall colour by the hotel's index, shade it, and fill a Picture from the top
 * down, so the order of the band() calls is the order on the canvas. The last band takes
 * rowsLeft(), so the heights above it can change without leaving a gap. png() then encodes the
 * pixels, and a failure there comes back as nothing.
 */
#include "orvane-hubstand/HotelPhotos.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"

namespace hubstand {

namespace {

// The size of a partner's gallery photo: the gallery shows its middle.
constexpr int kWidth = 400;
constexpr int kHeight = 300;

using Colour = gfx::Rgba8;

constexpr Colour kSky{150, 200, 240, 255};
constexpr Colour kGlass{60, 70, 90, 255};
constexpr Colour kDoor{90, 55, 35, 255};
constexpr Colour kFloor{170, 130, 90, 255};
constexpr Colour kBed{245, 245, 240, 255};
constexpr Colour kPillow{255, 255, 255, 255};

// The hotels' walls, one after another.
constexpr std::array<Colour, 8> kWalls{{{190, 70, 60, 255},
                                        {200, 160, 70, 255},
                                        {90, 140, 90, 255},
                                        {80, 110, 170, 255},
                                        {150, 90, 150, 255},
                                        {200, 120, 70, 255},
                                        {120, 120, 120, 255},
                                        {60, 150, 150, 255}}};

// A factor above 1 lightens and one below 1 darkens. 200 * 1.3 is 260, which min() holds at 255
// because a larger value does not fit the byte.
Colour shade(const Colour& colour, double factor) {
  const auto scaled = [factor](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::min(255.0, c * factor));
  };
  return {scaled(colour.r), scaled(colour.g), scaled(colour.b), 255};
}

struct Span {
  int width;
  Colour colour;
};

// A picture drawn row band by row band: each band is spans of colour from
// the left, the last one reaching the right edge.
class Picture {
 public:
  Picture() : pixels_(static_cast<std::size_t>(kWidth) * kHeight * 4) {}

  // Needs at least one span, because the last one is read again to fill the row. A span that would
  // pass the right edge is cut at kWidth and rows past kHeight are dropped, which keeps put()
  // inside pixels_.
  void band(int rows, std::initializer_list<Span> spans) {
    for (int i = 0; i < rows && row_ < kHeight; ++i, ++row_) {
      int x = 0;
      for (const Span& span : spans) {
        for (int end = std::min(kWidth, x + span.width); x < end; ++x) put(x, span.colour);
      }
      for (; x < kWidth; ++x) put(x, (spans.end() - 1)->colour);
    }
  }
  int rowsLeft() const { return kHeight - row_; }

  std::optional<std::string> png() const {
    const gfx::Image image =
        gfx::Image::fromPixels(kWidth, kHeight, kWidth * 4, gfx::PixelLayout::RGBX, pixels_.data());
    if (image.isNull()) return std::nullopt;
    return gfx::encodePng(image);
  }

 private:
  void put(int x, const Colour& colour) {
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(row_) * kWidth + x) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = 255;
  }

  std::vector<std::uint8_t> pixels_;
  int row_ = 0;
};

}  // namespace

std::optional<std::string> drawHotelFront(std::size_t index) {
  // Index 8 gets the first wall again.
  const Colour wall = kWalls[index % kWalls.size()];
  const Colour roof = shade(wall, 0.7);
  Picture picture;
  picture.band(40, {{kWidth, kSky}});
  picture.band(18, {{50, kSky}, {300, roof}, {50, kSky}});
  // Two floors of five windows, then the ground floor with the door.
  for (int floor = 0; floor < 2; ++floor) {
    picture.band(22, {{50, kSky}, {300, wall}, {50, kSky}});
    // Six strips of wall at 20 and five windows at 36 make 300, the width of the plain wall bands,
    // and 50 of sky on both sides makes 400.
    picture.band(50, {{50, kSky},
                      {20, wall},
                      {36, kGlass},
                      {20, wall},
                      {36, kGlass},
                      {20, wall},
                      {36, kGlass},
                      {20, wall},
                      {36, kGlass},
                      {20, wall},
                      {36, kGlass},
                      {20, wall},
                      {50, kSky}});
  }
  picture.band(22, {{50, kSky}, {300, wall}, {50, kSky}});
  // The bands above take 40 + 18 + 2 * (22 + 50) + 22 = 224 rows, so 76 are left for the door.
  picture.band(picture.rowsLeft(), {{50, kSky}, {130, wall}, {40, kDoor}, {130, wall}, {50, kSky}});
  return picture.png();
}

std::optional<std::string> drawHotelRoom(std::size_t index) {
  const Colour wall = shade(kWalls[index % kWalls.size()], 1.3);
  Picture picture;
  picture.band(40, {{kWidth, wall}});
  picture.band(90, {{250, wall}, {100, kSky}, {50, wall}});
  picture.band(40, {{kWidth, wall}});
  // The pillows and the sheet add up to 40 + 15 + 40 + 185 = 280, the width of the bed below.
  picture.band(25, {{60, wall}, {40, kPillow}, {15, kBed}, {40, kPillow}, {185, kBed}, {60, wall}});
  picture.band(55, {{60, wall}, {280, kBed}, {60, wall}});
  picture.band(picture.rowsLeft(), {{kWidth, kFloor}});
  return picture.png();
}

}  // namespace hubstand
