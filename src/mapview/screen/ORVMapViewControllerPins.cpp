// The user's pins and the place screen of the map screen. This step shows no
// pins (no stored-places cache is connected yet) and opens no place screen.
#include "mapview/screen/ORVMapViewController.h"
#include "places/ORVGenericMapObject.h"

std::vector<std::shared_ptr<ORVGenericMapObject>> ORVMapViewController::pinnedPlaces() const {
  return {};
}

void ORVMapViewController::loadPinnedPlacesAtViewLoading() {}

void ORVMapViewController::mapViewDidTapAnnotationView(ORVMapTiledScrollView&, ORVMarker&) {}

void ORVMapViewController::showMeInfoIconOverlayIfNeeded() {}

void ORVMapViewController::updateInfoOverlay() {}

void ORVMapViewController::markAllNotificationsAsRead() {}

void ORVMapViewController::showCachedPlacePopoverAfterRotation() {
  setPopoverCachedForDeviceRotation(nullptr);
}

void ORVMapViewController::saveMapEntryNoteChangesIfNeeded() {}
