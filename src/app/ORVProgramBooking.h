#pragma once

// The hotel booking and tours partner module in the program: the guide's
// hotel list and hotel search read the shared hotel booking manager; places
// build their booking links with the shared link builder; the place screen
// asks the manager for the current search and the tours partner for a
// place's ticket page; the discovery screens get the tours page of a map;
// the hotel search names the booking partner. Main thread, at start-up.
class ORVProgramBooking {
 public:
  ORVProgramBooking() = delete;

  static void install();
  // The hotel search back to no search, as opening a map does.
  static void resetHotelSearch();
};
