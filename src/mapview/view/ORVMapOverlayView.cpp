/*
 * Recomputes an overlay's centre from its stored point, so repeated zooms accumulate no error.
 */
#include "mapview/view/ORVMapOverlayView.h"

ORVMapOverlayView::~ORVMapOverlayView() = default;

void ORVMapOverlayView::setNewScale(double scale) {
  setCenter({projectedPoint_.x * scale, projectedPoint_.y * scale});
}
