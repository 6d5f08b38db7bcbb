#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

// Whether the device reaches the internet, and over what. Linux has no
// cellular modem we can tell apart, so a wired or wireless interface that
// carries the default route counts as Wi-Fi.
namespace net {

enum class NetworkStatus : int { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// "wifi", "cellular" and "none": the names of the program's --network option.
const char* networkStatusName(NetworkStatus status);
std::optional<NetworkStatus> parseNetworkStatusName(std::string_view name);

class NetlinkRouteTable;

class ReachabilityMonitor {
 public:
  // Posted on the main run loop, with the monitor as sender, whenever the
  // status changes while the notifier runs.
  static constexpr const char* kReachabilityChangedNotification =
      "kNetworkReachabilityChangedNotification";

  // The monitor of the internet connection: the fixed status when one is set
  // (the program's --network option), else the kernel's links and routes read
  // from a netlink route socket. Where netlink cannot be used (a container
  // that refuses the socket) one line is logged and the monitor answers
  // ReachableViaWiFi for good: the network may well be there, and a wrong
  // "none" would stop every sync without a word.
  static std::shared_ptr<ReachabilityMonitor> reachabilityForInternetConnection();
  // Fixes the status of every monitor made afterwards; nullopt: live status.
  static void setFixedStatus(std::optional<NetworkStatus> status);
  // The fixed status, nullopt while the live one is used.
  static std::optional<NetworkStatus> fixedStatus();

  // Fills an empty table with the kernel's current links and routes; false
  // (the table then means nothing) when they cannot be read.
  using StateReader = std::function<bool(NetlinkRouteTable& table)>;
  // Tests: a live monitor that reads its state through `readState` (at once,
  // and again whenever the messages say routes may have gone unannounced)
  // and its changes from `eventDescriptor`, a datagram socket that delivers
  // netlink messages; the monitor owns the descriptor. With a descriptor
  // below 0 or a reader that fails it is the monitor of a machine without
  // netlink.
  static std::shared_ptr<ReachabilityMonitor> liveMonitorForTesting(int eventDescriptor,
                                                                    StateReader readState);

  virtual ~ReachabilityMonitor() = default;
  // Starts watching on a thread of the monitor's own; true when it runs
  // already. False when it cannot (with a logged line, once per monitor),
  // and then the status stays what it was when read last. Any thread.
  virtual bool startNotifier() = 0;
  // Stops watching and joins the thread; nothing is posted after it returns.
  // The destructor stops it too. Any thread but the notifier's.
  virtual void stopNotifier() = 0;
  // Any thread.
  virtual NetworkStatus currentReachabilityStatus() const = 0;
};

}  // namespace net
