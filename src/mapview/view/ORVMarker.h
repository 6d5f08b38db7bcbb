#pragma once

#include <memory>
#include <string>

#include "mapview/view/ORVMapOverlayView.h"
#include "places/ORVAnnotationMarker.h"

class ORVAnnotation;
class ORVCalloutView;
class ORVMapTiledScrollView;

// A view laid over the map for one annotation: an image, a selection that
// opens and closes a callout bubble over it, and the drag state. Markers do
// not take touches. Main thread.
class ORVMarker : public ORVMapOverlayView, public ORVAnnotationMarker {
 public:
  // initWithORVAnnotation:reuseIdentifier: (the identifier is not kept).
  static std::shared_ptr<ORVMarker> create(std::shared_ptr<ORVAnnotation> annotation,
                                           const std::string& reuseIdentifier);
  ~ORVMarker() override;

  static constexpr int kDragStateNone = 0;
  static constexpr int kDragStateDragging = 2;
  // The reuse identifier of every callout.
  static constexpr const char* kCalloutReuseIdentifier = "CalloutAnnotation";

  const std::shared_ptr<ORVAnnotation>& annotation() const { return annotation_; }
  void setAnnotation(std::shared_ptr<ORVAnnotation> annotation) {
    annotation_ = std::move(annotation);
  }
  bool selected() const { return selected_; }
  bool draggable() const { return draggable_; }
  void setDraggable(bool draggable) { draggable_ = draggable; }
  bool canShowCallout() const { return canShowCallout_; }
  void setCanShowCallout(bool can) { canShowCallout_ = can; }
  int dragState() const { return dragState_; }
  // Stores the state, reloads the image and asks for a redraw; the flag is ignored.
  virtual void setDragStateAnimated(int dragState, bool animated);
  const std::shared_ptr<ORVCalloutView>& calloutView() const { return calloutView_; }
  std::shared_ptr<ORVMapTiledScrollView> mapView() const { return mapView_.lock(); }
  void setMapView(std::weak_ptr<ORVMapTiledScrollView> mapView) { mapView_ = std::move(mapView); }
  const ui::Image& image() const { return image_; }
  // Stores the image; the frame takes its size and keeps its origin.
  void setImage(ui::Image image);

  // Opens the callout (when the marker may show one and is not selected
  // yet) or closes it, then stores the state. Selecting a selected marker
  // closes its callout.
  virtual void setSelectedAnimated(bool selected, bool animated);
  // Chooses the image from the marker's state; nothing in the base.
  virtual void loadMarkerImage() {}

  // Draws the image stretched into the rectangle.
  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;
  // Leaving the map takes the callout along and forgets the map view.
  void willMoveToSuperview(ui::View* newSuperview) override;

  // The rectangle of the map view that is scrolled into view when a callout
  // of `calloutFrame` opens: the callout widened by W x f - 13 on either side
  // and by H x f / 2 + 10 above and below, W x H being the map view's bounds
  // and f 0.22 on a device with a compass, else 0 (so that the rectangle is
  // then narrower than the callout).
  static ui::Rect calloutVisibleRect(const ui::Rect& mapBounds, const ui::Rect& calloutFrame,
                                     bool deviceHasCompass);
  static constexpr double kCompassMargin = 0.22;

 protected:
  explicit ORVMarker(std::shared_ptr<ORVAnnotation> annotation);

 private:
  void closeCallout();

  std::shared_ptr<ORVAnnotation> annotation_;
  bool selected_ = false;
  bool draggable_ = false;
  bool canShowCallout_ = false;
  int dragState_ = kDragStateNone;
  std::shared_ptr<ORVCalloutView> calloutView_;
  std::weak_ptr<ORVMapTiledScrollView> mapView_;
  ui::Image image_;
};
