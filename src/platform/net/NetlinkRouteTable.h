#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

#include "platform/net/ReachabilityMonitor.h"

namespace net {

// What the kernel's netlink route messages (NETLINK_ROUTE) say about the way
// to the internet: every link with its state, and the unicast default routes
// (IPv4 0.0.0.0/0, IPv6 ::/0) of the main routing table with the interfaces
// they leave through.
//
// The bytes come from outside the process and are checked before each read:
// a message shorter than its fixed header is skipped, an attribute whose
// length leaves its message ends that message's attributes, and a message
// length that leaves the buffer ends the buffer. Nothing is read beyond
// `size`, whatever the bytes say.
//
// Not thread-safe: one owner applies messages and asks for the status.
class NetlinkRouteTable {
 public:
  // What a buffer held besides links and routes.
  struct Outcome {
    // An NLMSG_DONE message ended a dump.
    bool done = false;
    // The errno of an NLMSG_ERROR reply (or of a failed dump); 0: none.
    int error = 0;
    // A part of a dump was marked NLM_F_DUMP_INTR: the kernel's tables
    // changed while it was read, so the dump must be read again.
    bool interrupted = false;
    // A link went down or an IPv4 address was removed. The kernel then drops
    // the IPv4 routes concerned without saying so, so the routes must be read
    // again before the table can be trusted.
    bool needsReread = false;
  };

  // Applies every message of the buffer, in order. Link messages other than
  // AF_UNSPEC (bridge ports) and routes of other families, tables or types
  // are ignored.
  Outcome apply(const void* data, std::size_t size);

  // ReachableViaWiFi while a link that is up (IFF_UP and IFF_RUNNING) and not
  // a loopback carries a default route, else NotReachable.
  NetworkStatus status() const;

  void clear();

  std::size_t linkCount() const { return links_.size(); }
  std::size_t defaultRouteCount() const { return defaultRoutes_.size(); }

 private:
  struct Link {
    bool up = false;
    bool loopback = false;
  };
  // One next hop of a default route. The fields tell apart the routes the
  // kernel keeps side by side, so that deleting one leaves the others.
  struct DefaultRoute {
    int family = 0;
    int ifindex = 0;
    std::uint32_t priority = 0;
    std::uint8_t tos = 0;
    std::array<std::uint8_t, 16> gateway{};
    auto operator<=>(const DefaultRoute&) const = default;
  };

  void applyLink(std::uint16_t type, const std::uint8_t* payload, std::size_t size,
                 Outcome& outcome);
  void applyRoute(std::uint16_t type, const std::uint8_t* payload, std::size_t size);
  void applyAddress(std::uint16_t type, const std::uint8_t* payload, std::size_t size,
                    Outcome& outcome);

  std::map<int, Link> links_;
  std::set<DefaultRoute> defaultRoutes_;
};

}  // namespace net
