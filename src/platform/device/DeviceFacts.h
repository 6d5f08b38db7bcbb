#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace device {

enum class Idiom { Phone, Tablet };

// Facts about the machine that the phone platform would answer: the hardware
// machine string, the system version, the interface idiom, the screen scale and
// the network interface that stands for "en0". Every one can be set by the
// program (command line) or a test; detect() fills the rest from this machine.
struct DeviceFacts {
  std::string machine;                // uname's machine unless set ("x86_64")
  std::string systemVersion = "8.0";  // the newest branch of every version test
  Idiom idiom = Idiom::Phone;
  double scale = 2.0;
  std::string networkInterface;  // empty: no interface with a hardware address

  // The machine's own answers: uname's machine and the first non-loopback
  // interface (by name) that has a 6-byte hardware address.
  static DeviceFacts detect();
  // The platform's model name: "iPod touch" for an "iPod..." machine, "iPad"
  // for an "iPad..." machine or the tablet idiom, otherwise "iPhone".
  std::string modelName() const;
};

// The facts of this process (detect() until setFacts is called). Any thread.
DeviceFacts facts();
void setFacts(DeviceFacts facts);

// "phone" / "tablet" (case-insensitive) -> idiom; nothing for another text.
std::optional<Idiom> parseIdiom(const std::string& text);

// The 6-byte hardware address of a network interface, or nothing when the
// interface does not exist or has no such address.
std::optional<std::array<std::uint8_t, 6>> hardwareAddress(const std::string& interfaceName);
// The first non-loopback interface, by name, with a 6-byte non-zero hardware
// address; empty when there is none.
std::string firstHardwareInterface();

}  // namespace device
