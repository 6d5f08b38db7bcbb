#pragma once

#include <memory>
#include <string>

class ORVGetYourGuideUtil;
class ORVHotelBookingLinks;
class ORVHotelBookingManager;
class ORVPlaceBookingManager;
class ORVToursPartnerLinks;

// The hotel booking and tours partner module in the program: the guide's
// hotel list and hotel search read the shared hotel booking manager; places
// build their booking links with the shared link builder; the place screen
// asks the manager for the current search and the tours partner for a
// place's ticket page; the discovery screens get the tours page of a map;
// the hotel search names the booking partner. The program installs what
// this makes. Main thread, at start-up.
class ORVProgramBooking {
 public:
  ORVProgramBooking() = delete;

  // The shared hotel search: the guide's hotels node loads the places of
  // its last search.
  static std::shared_ptr<ORVHotelBookingManager> hotelBookingManager();
  // A hotel place's booking link, with the stay dates of the shared search.
  static std::shared_ptr<ORVHotelBookingLinks> bookingLinks();
  // The place screen's view of the shared search and the tours partner's
  // ticket page of a place.
  static std::shared_ptr<ORVPlaceBookingManager> placeBooking();
  static std::shared_ptr<ORVToursPartnerLinks> toursPartnerLinks();
  // The tours partner's page of a city map for the discovery screens.
  static std::shared_ptr<ORVGetYourGuideUtil> mapToursLink();
  // The booking partner the hotel search's progress text and failure alert
  // name ("" when none is configured).
  static std::string partnerDisplayName();
  // The hotel search back to no search, as opening a map does.
  static void resetHotelSearch();
};
