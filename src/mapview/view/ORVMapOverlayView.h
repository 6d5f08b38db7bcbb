#pragma once

#include "platform/ui/View.h"

// The base of everything laid over the map (markers and callouts): it
// remembers where it sits in the map at zoom scale 1 (map points) and
// re-centres itself there when the map zooms. Main thread.
class ORVMapOverlayView : public ui::View {
 public:
  ORVMapOverlayView() = default;
  explicit ORVMapOverlayView(const ui::Rect& frame) : ui::View(frame) {}
  ~ORVMapOverlayView() override;

  const ui::Point& projectedPoint() const { return projectedPoint_; }
  void setProjectedPoint(const ui::Point& point) { projectedPoint_ = point; }

  // `scale` is the zoom scale times the screen scale: the view's centre
  // becomes projectedPoint x scale.
  virtual void setNewScale(double scale);
  // The point the view stands on, in the scroll view's coordinates: its centre.
  virtual ui::Point anchorPoint() const { return center(); }

 private:
  ui::Point projectedPoint_;
};
