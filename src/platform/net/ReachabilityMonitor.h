#pragma once

#include <memory>
#include <optional>

// Whether the device reaches the internet, and over what. Linux has no
// cellular modem we can tell apart, so a wired or wireless interface that
// carries the default route counts as Wi-Fi.
namespace net {

enum class NetworkStatus : int { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

class ReachabilityMonitor {
 public:
  // Posted on the main run loop, with the monitor as sender, whenever the
  // status changes while the notifier runs.
  static constexpr const char* kReachabilityChangedNotification =
      "kNetworkReachabilityChangedNotification";

  // The monitor of the internet connection: the fixed status when one is set
  // (the program's --network option), else the kernel's routing table read
  // from a netlink route socket.
  static std::shared_ptr<ReachabilityMonitor> reachabilityForInternetConnection();
  // Fixes the status of every monitor made afterwards; nullopt: live status.
  static void setFixedStatus(std::optional<NetworkStatus> status);

  virtual ~ReachabilityMonitor() = default;
  // Starts watching; false (with a logged line) when it cannot, and then the
  // status stays what it was when read last.
  virtual bool startNotifier() = 0;
  virtual void stopNotifier() = 0;
  virtual NetworkStatus currentReachabilityStatus() const = 0;
};

}  // namespace net
