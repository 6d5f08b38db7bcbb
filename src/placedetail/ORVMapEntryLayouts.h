#pragma once

// The layout files of the place screen, registered with ui::Nib:
//   "ORVMapObjectDetailView" (the screen's root view), "MapEntryTableViewCell",
//   "ORVPinUploadImageAndRateTableViewCell", "ORVBookingHotelTableViewCell"
//   and "ORVGetYourGuideBookTicketCell"; and the shared kit's and the
//   article viewer's layouts when they are not registered yet. The screen registers them when it is
//   made; registering again replaces them. Main thread.
class ORVMapEntryLayouts {
 public:
  ORVMapEntryLayouts() = delete;

  static void registerLayouts();
};
