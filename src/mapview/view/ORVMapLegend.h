#pragma once

#include <memory>
#include <string>

#include "mapview/view/ORVMapLegendDelegate.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/View.h"

// The strip along the bottom of the map screen: a scale bar on the left, the
// map data's attribution on the right. The bar is the longest round length
// that fits 200 points at the map's ground metres per point, in metres and
// kilometres, or in feet and miles when the user default "showmileskey" is
// set. Every redraw the map view asks for shows the legend again; it fades
// out over 1.5 s from 2 s after the last one. Main thread.
class ORVMapLegend : public ui::View, public ORVMapLegendDelegate {
 public:
  // initWithFrame:
  static std::shared_ptr<ORVMapLegend> create(const ui::Rect& frame);
  ~ORVMapLegend() override;

  static constexpr const char* kAttribution = "\u00a9 OpenStreetMap";
  static constexpr const char* kShowMilesKey = "showmileskey";
  // The bar is the longest round length within this many points.
  static constexpr double kMaximumBarWidth = 200;
  // The single-precision value of 3.28084 feet per metre.
  static constexpr double kFeetPerMetre = 3.2808399200439453;
  static constexpr double kFadeDelay = 2;
  static constexpr double kFadeDuration = 1.5;
  // Behind the scale's label and the attribution.
  static constexpr gfx::Color kTextBacking{1, 1, 1, 0.75};

  // The largest round length in metres not above `metres`
  // (20000, 10000, 5000, ..., 20, 10); 1 below 10.
  static float getFloorMeters(float metres);
  // The same in feet (105600, 52800, 26400, 10560, 5280, 4000, 2000, ..., 10).
  static float getFloorFeet(float feet);

  double metersPerPixel() const { return metersPerPixel_; }
  const gfx::UIFont& normalfont() const { return normalfont_; }
  const gfx::UIFont& copyrightfont() const { return copyrightfont_; }

  // What the bar stands for at the current scale and unit: its length in
  // whole points and its label.
  struct Scale {
    double width = 0;
    std::string label;
  };
  Scale scale() const;

  // ORVMapLegendDelegate
  void setMetersPerPixel(double metersPerPixel) override;
  // Asks for the drawing, shows the legend fully again (dropping a fade
  // under way) and starts a new fade on the main queue: the headless kit
  // draws only for snapshots, so the fade restarts where the drawing is
  // asked for.
  void redraw() override;

  // The bar with its two ticks and label, and the attribution.
  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;

 private:
  explicit ORVMapLegend(const ui::Rect& frame);
  void startFade();

  double metersPerPixel_ = 1;
  gfx::UIFont normalfont_ = gfx::UIFont::system(10);
  gfx::UIFont copyrightfont_ = gfx::UIFont::system(9);
};
