#include "platform/device/DeviceFacts.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <vector>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include "platform/base/Mutex.h"

namespace device {
namespace {

base::Mutex factsMutex;
std::optional<DeviceFacts> currentFacts ORV_GUARDED_BY(factsMutex);

struct InterfaceAddress {
  std::string name;
  unsigned flags;
  std::array<std::uint8_t, 6> address;
};

// Every interface with a 6-byte link-level address.
std::vector<InterfaceAddress> linkLevelAddresses() {
  std::vector<InterfaceAddress> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || !it->ifa_name) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
    if (ll->sll_halen != 6) continue;
    InterfaceAddress entry{it->ifa_name, it->ifa_flags, {}};
    std::copy(ll->sll_addr, ll->sll_addr + 6, entry.address.begin());
    out.push_back(std::move(entry));
  }
  ::freeifaddrs(list);
  return out;
}

}  // namespace

DeviceFacts DeviceFacts::detect() {
  DeviceFacts f;
  utsname name{};
  if (::uname(&name) == 0) f.machine = name.machine;
  f.networkInterface = firstHardwareInterface();
  return f;
}

std::string DeviceFacts::modelName() const {
  if (machine.starts_with("iPod")) return "iPod touch";
  if (machine.starts_with("iPad") || idiom == Idiom::Tablet) return "iPad";
  return "iPhone";
}

DeviceFacts facts() {
  base::LockGuard lock(factsMutex);
  if (!currentFacts) currentFacts = DeviceFacts::detect();
  return *currentFacts;
}

void setFacts(DeviceFacts value) {
  base::LockGuard lock(factsMutex);
  currentFacts = std::move(value);
}

std::optional<Idiom> parseIdiom(const std::string& text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "phone") return Idiom::Phone;
  if (lower == "tablet") return Idiom::Tablet;
  return std::nullopt;
}

std::optional<std::array<std::uint8_t, 6>> hardwareAddress(const std::string& interfaceName) {
  for (const auto& entry : linkLevelAddresses()) {
    if (entry.name == interfaceName) return entry.address;
  }
  return std::nullopt;
}

std::string firstHardwareInterface() {
  std::set<std::string> names;
  for (const auto& entry : linkLevelAddresses()) {
    bool zero = std::all_of(entry.address.begin(), entry.address.end(),
                            [](std::uint8_t b) { return b == 0; });
    if (!(entry.flags & IFF_LOOPBACK) && !zero) names.insert(entry.name);
  }
  return names.empty() ? std::string() : *names.begin();
}

}  // namespace device
