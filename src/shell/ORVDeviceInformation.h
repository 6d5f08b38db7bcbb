#pragma once

#include <cstdint>
#include <string>

// The device record: the model number of the hardware machine string and the
// string itself ("iPhone5,2"; on Linux the machine of uname unless the
// program was told another). Plain value.
struct ORVDeviceInformation {
  std::int32_t device = 42;
  std::string deviceString;

  // The model number of a machine string: the device model table (first exact
  // match wins), 43 for "i386", 42 for any other string.
  static std::int32_t modelNumberForMachineString(const std::string& machine);
};
