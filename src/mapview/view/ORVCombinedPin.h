#pragma once

#include <memory>
#include <string>

#include "mapview/view/ORVMarker.h"

// The marker of an aggregate standing for several places of one map tile:
// three dots in the places' pin colours under "MapMarkerMapEntryMultiple.png"
// and a rounded dark bubble with the number of places at its top right. Its
// annotation is an ORVAggregatedAnnotationEntry. Main thread.
class ORVCombinedPin : public ORVMarker {
 public:
  // initWithORVAnnotation:reuseIdentifier:
  static std::shared_ptr<ORVCombinedPin> create(std::shared_ptr<ORVAnnotation> annotation,
                                                const std::string& reuseIdentifier);
  ~ORVCombinedPin() override;

  static constexpr const char* kImage = "MapMarkerMapEntryMultiple.png";

  // Reads the annotation's count again: label, text size and frame as at
  // creation, then a redraw.
  void updatePinCount();

  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;

  const ui::Color& pinColor1() const { return pinColor1_; }
  const ui::Color& pinColor2() const { return pinColor2_; }
  const ui::Color& pinColor3() const { return pinColor3_; }
  const ui::Color& backgroundOfBubble() const { return backgroundOfBubble_; }
  const ui::Color& borderOfBubble() const { return borderOfBubble_; }
  double textOriginX() const { return textOriginX_; }
  const ui::Size& textBox() const { return textBox_; }
  const std::string& labelText() const { return labelText_; }

 private:
  explicit ORVCombinedPin(std::shared_ptr<ORVAnnotation> annotation);
  void setUp();
  // Label, text size and frame from the annotation's count.
  void measureCount();

  ui::Color backgroundOfBubble_ = ui::Color::rgb(0.3, 0.3, 0.3, 0.9);
  ui::Color borderOfBubble_ = ui::Color::rgb(0.2, 0.2, 0.2, 0.6);
  ui::Color pinColor1_;
  ui::Color pinColor2_;
  ui::Color pinColor3_;
  double textOriginX_ = 0;
  ui::Size textBox_;
  std::string labelText_;
};
