#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Types.h"

// A hotel filter of the sort and filter bar's Type section: its localised
// title ("Top rated", "Budget", "3 Stars"), its icon and its type (the
// hotel group it stands for, 1 to 9). Made by the hotel booking module.
struct ORVHotelFilter {
  std::string name;
  ui::Image image;
  std::int32_t type = 0;
};
