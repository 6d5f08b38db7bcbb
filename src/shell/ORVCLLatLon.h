#pragma once

// A coordinate of the place model, in degrees. Plain value.
struct ORVCLLatLon {
  double latitude = 0;
  double longitude = 0;

  void setLatitude(double value) { latitude = value; }
  void setLongitude(double value) { longitude = value; }
};
