/*
 * Turns a hardware machine string into a model number by searching a constant table from top to
 * bottom, with one fixed number for strings the table lacks.
 */
#include "shell/ORVDeviceInformation.h"

#include <array>
#include <string_view>

namespace {

struct ModelRow {
  std::string_view machine;
  std::int32_t model;
};

// The device model table; the first exact match wins. 21 and 26 never occur.
constexpr std::array<ModelRow, 43> kModelTable{{
    {"iPhone1,1", 0},  {"iPod1,1", 1},    {"iPhone1,2", 2},  {"iPod2,1", 3},    {"iPhone2,1", 4},
    {"iPod3,1", 5},    {"iPad1,1", 6},    {"iPhone3,1", 7},  {"iPhone5,3", 8},  {"iPhone5,4", 9},
    {"iPhone6,1", 10}, {"iPhone6,2", 11}, {"iPhone7,2", 12}, {"iPhone7,1", 13}, {"iPod4,1", 14},
    {"iPad2,1", 15},   {"iPad2,2", 16},   {"iPad2,3", 17},   {"iPad2,4", 18},   {"iPhone4,1", 19},
    {"iPad3,1", 20},   {"iPad3,2", 20},   {"iPad3,3", 22},   {"iPod5,1", 23},   {"iPhone5,1", 24},
    {"iPhone5,2", 24}, {"iPad3,4", 25},   {"iPad3,6", 27},   {"iPad2,5", 28},   {"iPad2,6", 29},
    {"iPad2,7", 30},   {"iPad4,1", 31},   {"iPad4,2", 32},   {"iPad4,3", 33},   {"iPad4,4", 34},
    {"iPad4,5", 35},   {"iPad4,6", 36},   {"iPad4,7", 37},   {"iPad4,8", 38},   {"iPad4,9", 39},
    {"iPad5,3", 40},   {"iPad5,4", 41},   {"i386", 43},
}};

}  // namespace

std::int32_t ORVDeviceInformation::modelNumberForMachineString(const std::string& machine) {
  for (const auto& row : kModelTable) {
    // The whole string has to match: "iPhone5,2" gives 24, while "iPhone5" alone matches no row.
    if (row.machine == machine) return row.model;
  }
  // 42 is also the initial value of the device field, so an unknown machine such as "x86_64" looks
  // the same as a record that was never filled in.
  return 42;
}
