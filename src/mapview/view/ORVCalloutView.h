#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mapview/view/ORVMapOverlayView.h"
#include "platform/ui/DrawnTexts.h"

namespace ui {
class Button;
}

class ORVAnnotation;
class ORVMapTiledScrollView;
class ORVMarker;

// The bubble over a selected marker: the annotation's title and subtitle, a
// chevron on the right and a pointer at the bottom pointing at the marker.
// It pops up when it is added to the map view and reports a tap on its body
// to the map view with its marker. Main thread.
//
// Geometry (points): the bubble is at most 300 wide (less on a narrower
// screen), 99 - second y offset high; its body, with corners of radius 7,
// runs from 7.5 to width - 7.5 across and from 0.5 to height - 56 + second y
// offset down, and the pointer, 30 wide, reaches 15 below the body. Before
// the pop-up its centre sits `yOffset` above its marker's centre (50, 39.5
// over an info marker, 43.5 over a pin); afterwards it hangs from its bottom
// middle at the marker's centre.
class ORVCalloutView : public ORVMapOverlayView, public ui::DrawnTexts {
 public:
  // initWithORVAnnotation:reuseIdentifier: (the identifier is not kept).
  static std::shared_ptr<ORVCalloutView> create(std::shared_ptr<ORVAnnotation> annotation,
                                                const std::string& reuseIdentifier);
  ~ORVCalloutView() override;

  static constexpr double kContentHeight = 38;
  static constexpr double kMaximumWidth = 300;
  // Title and subtitle are kept this far (plus the chevron) from the edges.
  static constexpr double kTextMargin = 42;

  const std::shared_ptr<ORVAnnotation>& annotation() const { return annotation_; }
  // Stores the annotation, sizes the bubble for its texts, redraws.
  void setAnnotation(std::shared_ptr<ORVAnnotation> annotation);
  std::shared_ptr<ORVMarker> parentAnnotationView() const { return parent_.lock(); }
  // Kept without ownership; an info marker moves the bubble 39.5 above its
  // centre and shortens it by 20, a pin 43.5 and 12.
  void setParentAnnotationView(std::weak_ptr<ORVMarker> marker);
  std::shared_ptr<ORVMapTiledScrollView> mapView() const { return mapView_.lock(); }
  void setMapView(std::weak_ptr<ORVMapTiledScrollView> mapView) { mapView_ = std::move(mapView); }

  // Centres the bubble on its marker, `yOffset` above the marker's centre,
  // and takes the marker's projected point.
  void setPosition();
  // After a zoom: over the marker's anchor point.
  void setNewScale(double scale) override;
  // The body takes touches; the pointer and the margin do not.
  bool pointInsideWithEvent(const ui::Point& point) const override;
  // Tells the map view, with the marker.
  void calloutTapped();

  void layoutSubviews() override;
  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;
  // The title and the subtitle.
  std::vector<std::string> drawnTexts() const override;
  // Being added to a view starts the pop-up.
  void didMoveToSuperview() override;

  double contentHeight() const { return kContentHeight; }
  ui::Point offsetFromParent() const { return {0, -28}; }
  double yOffset() const { return yOffset_; }
  double secondYOffset() const { return secondYOffset_; }
  double maximumTextWidth() const { return maximumTextWidth_; }
  const ui::Rect& endFrame() const { return endFrame_; }
  const std::shared_ptr<ui::Button>& accessory() const { return accessory_; }

  // The names of the three steps of the pop-up.
  static constexpr const char* kAnimateIn = "animateIn";
  static constexpr const char* kAnimateInStepTwo = "animateInStepTwo";
  static constexpr const char* kAnimateInStepThree = "animateInStepThree";

 private:
  explicit ORVCalloutView(std::shared_ptr<ORVAnnotation> annotation);
  void sizeForAnnotation();
  void animateIn();
  // The pop-up's transform at scale s.
  ui::AffineTransform popTransform(double scale) const;

  std::shared_ptr<ORVAnnotation> annotation_;
  std::weak_ptr<ORVMarker> parent_;
  std::weak_ptr<ORVMapTiledScrollView> mapView_;
  std::shared_ptr<ui::Button> accessory_;
  double yOffset_ = 50;
  double secondYOffset_ = 0;
  double maximumTextWidth_ = 0;
  ui::Rect endFrame_;
};
