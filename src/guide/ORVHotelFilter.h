#pragma once

#include <string>

#include "platform/ui/Types.h"

// A hotel filter of the sort and filter bar's Type section: its localised
// title ("Top rated", "Budget", "3 Stars") and its icon. Made by the hotel
// booking module.
struct ORVHotelFilter {
  std::string name;
  ui::Image image;
};
