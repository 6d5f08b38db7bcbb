#pragma once

#include <memory>
#include <string>

#include "mapview/view/ORVPin.h"

// The pin of a place the user created (a pin dropped on the map). It takes
// touches and can be dragged exactly while it is selected; while dragged, a
// stored (pinned) one lifts its star with a shadow and shows the dragging
// image. Its callout moves with it. Main thread.
class ORVUserMarker : public ORVPin {
 public:
  // initWithORVAnnotation:reuseIdentifier:
  static std::shared_ptr<ORVUserMarker> create(std::shared_ptr<ORVAnnotation> annotation,
                                               const std::string& reuseIdentifier);
  ~ORVUserMarker() override;

  static constexpr const char* kPinnedImage = "MapMarkerUserDroppedPinned.png";
  static constexpr const char* kPinnedDraggingImage = "MapMarkerUserDroppedPinnedDragging";
  static constexpr const char* kUnpinnedImage = "MapMarkerMapEntry";

  // Pinned: the dragging image while dragged, else the pinned one;
  // unpinned: the plain pin's image.
  void loadMarkerImage() override;
  // While dragged the star with a shadow first; then as a pin draws.
  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;
  // Touches and dragging follow the selection; then the callout opens or closes.
  void setSelectedAnimated(bool selected, bool animated) override;
  // The callout keeps its place over the marker: its centre is the marker's
  // plus the callout's offset from its parent.
  void setCenter(const ui::Point& center) override;

 private:
  explicit ORVUserMarker(std::shared_ptr<ORVAnnotation> annotation);
};
