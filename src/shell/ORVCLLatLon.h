#pragma once

// A coordinate of the place model, in degrees. Plain value.
struct ORVCLLatLon {
  double latitude = 0;
  double longitude = 0;

  double getLatitude() const { return latitude; }
  void setLatitude(double value) { latitude = value; }
  double getLongitude() const { return longitude; }
  void setLongitude(double value) { longitude = value; }
};
