/*
 * Keeps a picture of the machine's links and default routes from the kernel's netlink messages and
 * derives from it whether the network is reachable. apply() walks a buffer of messages and passes
 * each to a handler that updates links_ or defaultRoutes_, while its Outcome tells the caller of
 * errors, the end of a dump, or changes the messages do not spell out. status() joins the two
 * tables by interface index. Structures are copied out through readAt(), which checks the bounds,
 * so a truncated message yields nothing instead of a read past the buffer.
 */
#include "platform/net/NetlinkRouteTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

namespace net {

namespace {

// Copies a T from `offset` of the bytes when it lies wholly inside them. The
// bytes need not be aligned for T.
template <typename T>
std::optional<T> readAt(const std::uint8_t* data, std::size_t size, std::size_t offset) {
  // The offset is tested first, since size - offset would wrap around if it were larger.
  if (offset > size || size - offset < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, data + offset, sizeof(T));
  return value;
}

// Calls `visit(type, payload, payloadSize)` for each attribute of the area,
// stopping at the first attribute whose length is too small or leaves the area.
template <typename Visit>
void forEachAttribute(const std::uint8_t* data, std::size_t size, Visit visit) {
  std::size_t offset = 0;
  while (auto attribute = readAt<rtattr>(data, size, offset)) {
    const std::size_t length = attribute->rta_len;
    // A length below the header's size would also keep the loop from moving forward.
    if (length < sizeof(rtattr) || length > size - offset) return;
    // The mask removes the flag bits (nested, network byte order) that share the type field, so
    // visitors can compare plain RTA_ values.
    visit(static_cast<std::uint16_t>(attribute->rta_type & NLA_TYPE_MASK),
          data + offset + RTA_LENGTH(0), length - RTA_LENGTH(0));
    // Attributes start at multiples of 4: one of length 6 has 2 payload bytes, and the next begins
    // at 8. The last one may lack its padding, so reaching the end here is normal.
    const std::size_t next = RTA_ALIGN(length);
    if (next >= size - offset) return;
    offset += next;
  }
}

// The errno of a negative status word; a value no errno has is a protocol error.
int errnoOf(int status) {
  constexpr int kLargestErrno = 4095;
  // -19 gives 19, and -5000 gives EPROTO. The bound also keeps the smallest int from being
  // negated, which would overflow.
  return status >= -kLargestErrno ? -status : EPROTO;
}

// A payload shorter than 4 bytes gives nothing, and the caller then keeps the value it had.
std::optional<std::uint32_t> readU32(const std::uint8_t* payload, std::size_t size) {
  return readAt<std::uint32_t>(payload, size, 0);
}

}  // namespace

// One buffer may hold several messages. They are applied in order, and a message with a bad length
// ends the walk while the changes made before it stay.
NetlinkRouteTable::Outcome NetlinkRouteTable::apply(const void* data, std::size_t size) {
  Outcome outcome;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t offset = 0;
  while (auto header = readAt<nlmsghdr>(bytes, size, offset)) {
    const std::size_t length = header->nlmsg_len;
    if (length < NLMSG_HDRLEN || length > size - offset) break;
    const std::uint8_t* payload = bytes + offset + NLMSG_HDRLEN;
    const std::size_t payloadSize = length - NLMSG_HDRLEN;
    // The kernel sets this flag when its tables changed during a dump, so the parts received may
    // not fit together.
    if (header->nlmsg_flags & NLM_F_DUMP_INTR) outcome.interrupted = true;
    switch (header->nlmsg_type) {
      case NLMSG_DONE:
        outcome.done = true;
        // A dump that failed part-way ends with its negative errno.
        if (auto status = readAt<int>(payload, payloadSize, 0); status && *status < 0) {
          outcome.error = errnoOf(*status);
        }
        // Leaves only the switch; messages that follow in the buffer are still applied.
        break;
      case NLMSG_ERROR:
        // error 0 acknowledges a request; below 0 it is the negative errno.
        if (auto status = readAt<int>(payload, payloadSize, 0); status && *status < 0) {
          outcome.error = errnoOf(*status);
        }
        break;
      case RTM_NEWLINK:
      case RTM_DELLINK:
        applyLink(header->nlmsg_type, payload, payloadSize, outcome);
        break;
      case RTM_NEWROUTE:
      case RTM_DELROUTE:
        applyRoute(header->nlmsg_type, payload, payloadSize);
        break;
      case RTM_NEWADDR:
      case RTM_DELADDR:
        applyAddress(header->nlmsg_type, payload, payloadSize, outcome);
        break;
      default:
        break;
    }
    const std::size_t next = NLMSG_ALIGN(length);
    if (next >= size - offset) break;
    offset += next;
  }
  return outcome;
}

void NetlinkRouteTable::applyLink(std::uint16_t type, const std::uint8_t* payload, std::size_t size,
                                  Outcome& outcome) {
  const auto info = readAt<ifinfomsg>(payload, size, 0);
  // Other families report a link's role elsewhere (a bridge port leaving its
  // bridge is an AF_BRIDGE RTM_DELLINK), not the link itself.
  if (!info || info->ifi_family != AF_UNSPEC || info->ifi_index <= 0) return;
  const int index = info->ifi_index;
  if (type == RTM_DELLINK) {
    links_.erase(index);
    // The kernel removes every route of a link that goes away.
    std::erase_if(defaultRoutes_,
                  [&](const DefaultRoute& route) { return route.ifindex == index; });
    return;
  }
  Link link;
  // IFF_UP says that the interface is switched on, IFF_RUNNING that it is operational; a cable
  // interface without a cable can have the first alone.
  link.up = (info->ifi_flags & IFF_UP) && (info->ifi_flags & IFF_RUNNING);
  link.loopback = info->ifi_flags & IFF_LOOPBACK;
  auto known = links_.find(index);
  // The kernel drops the IPv4 routes of an interface that is set down without a route message for
  // each, so defaultRoutes_ may now be stale. Only the change from up to down counts, so this has
  // to run before the entry is overwritten.
  if (known != links_.end() && known->second.up && !link.up) outcome.needsReread = true;
  links_[index] = link;
}

// Records default routes of the main table, one entry for each next hop. Additions and removals
// build the entry in the same way, so that a removal finds what the addition stored.
void NetlinkRouteTable::applyRoute(std::uint16_t type, const std::uint8_t* payload,
                                   std::size_t size) {
  const auto message = readAt<rtmsg>(payload, size, 0);
  if (!message) return;
  if (message->rtm_family != AF_INET && message->rtm_family != AF_INET6) return;
  // A destination prefix of length 0 matches every address, which makes it a default route. Types
  // other than unicast, such as unreachable or blackhole, lead nowhere.
  if (message->rtm_dst_len != 0 || message->rtm_type != RTN_UNICAST) return;
  // Cloned entries are cached results of lookups, not configured routes.
  if (message->rtm_flags & RTM_F_CLONED) return;

  const std::size_t attributesAt = NLMSG_ALIGN(sizeof(rtmsg));
  const std::uint8_t* attributes = attributesAt <= size ? payload + attributesAt : payload;
  const std::size_t attributesSize = attributesAt <= size ? size - attributesAt : 0;

  // The header field has only 8 bits; RTA_TABLE, when present, carries the full number and
  // replaces it.
  std::uint32_t table = message->rtm_table;
  DefaultRoute route;
  route.family = message->rtm_family;
  route.tos = message->rtm_tos;
  int oif = 0;
  // Stays all zero for a route without a gateway.
  std::array<std::uint8_t, 16> gateway{};
  // Next hops of a multipath route: interface and gateway of each.
  std::vector<std::pair<int, std::array<std::uint8_t, 16>>> hops;

  auto copyGateway = [](const std::uint8_t* data, std::size_t length) {
    std::array<std::uint8_t, 16> address{};
    // A 4-byte IPv4 gateway fills the front and leaves 12 zero bytes; a longer attribute is cut at
    // 16.
    std::memcpy(address.data(), data, std::min(length, address.size()));
    return address;
  };

  forEachAttribute(attributes, attributesSize,
                   [&](std::uint16_t kind, const std::uint8_t* data, std::size_t length) {
                     switch (kind) {
                       case RTA_TABLE:
                         if (auto value = readU32(data, length)) table = *value;
                         break;
                       case RTA_OIF:
                         if (auto value = readU32(data, length)) oif = static_cast<int>(*value);
                         break;
                       case RTA_PRIORITY:
                         if (auto value = readU32(data, length)) route.priority = *value;
                         break;
                       case RTA_GATEWAY:
                         gateway = copyGateway(data, length);
                         break;
                       // The payload is a row of rtnexthop records, each followed by attributes of
                       // its own. rtnh_len covers both: a record of 16 bytes has an 8-byte header
                       // and 8 bytes of attributes, enough for one IPv4 gateway.
                       case RTA_MULTIPATH: {
                         std::size_t at = 0;
                         while (auto hop = readAt<rtnexthop>(data, length, at)) {
                           const std::size_t hopLength = hop->rtnh_len;
                           if (hopLength < sizeof(rtnexthop) || hopLength > length - at) break;
                           std::array<std::uint8_t, 16> hopGateway{};
                           const std::size_t nestedAt = RTNH_ALIGN(sizeof(rtnexthop));
                           if (nestedAt < hopLength) {
                             forEachAttribute(data + at + nestedAt, hopLength - nestedAt,
                                              [&](std::uint16_t nestedKind,
                                                  const std::uint8_t* nested, std::size_t n) {
                                                if (nestedKind == RTA_GATEWAY) {
                                                  hopGateway = copyGateway(nested, n);
                                                }
                                              });
                           }
                           hops.emplace_back(hop->rtnh_ifindex, hopGateway);
                           const std::size_t next = RTNH_ALIGN(hopLength);
                           if (next >= length - at) break;
                           at += next;
                         }
                         break;
                       }
                       default:
                         break;
                     }
                   });

  // Can be tested only after the attributes are read, because RTA_TABLE may have changed the
  // number.
  if (table != RT_TABLE_MAIN) return;
  // A route with a single next hop is treated as a list of one; RTA_OIF is ignored when a
  // multipath list gave hops.
  if (hops.empty() && oif > 0) hops.emplace_back(oif, gateway);
  for (const auto& [ifindex, hopGateway] : hops) {
    if (ifindex <= 0) continue;
    route.ifindex = ifindex;
    route.gateway = hopGateway;
    if (type == RTM_NEWROUTE) {
      defaultRoutes_.insert(route);
    } else {
      defaultRoutes_.erase(route);
    }
  }
}

// Changes neither table and only asks for a new read. The message does not say whether other
// addresses remain, so each IPv4 removal asks for one.
void NetlinkRouteTable::applyAddress(std::uint16_t type, const std::uint8_t* payload,
                                     std::size_t size, Outcome& outcome) {
  const auto message = readAt<ifaddrmsg>(payload, size, 0);
  // Removing an interface's last IPv4 address takes its IPv4 routes along
  // without a route message.
  if (message && type == RTM_DELADDR && message->ifa_family == AF_INET) {
    outcome.needsReread = true;
  }
}

// A route counts only when its link is known, up and not loopback, so a route that arrives before
// its link has no effect until the link is reported. The kind of interface is not examined.
NetworkStatus NetlinkRouteTable::status() const {
  for (const DefaultRoute& route : defaultRoutes_) {
    auto link = links_.find(route.ifindex);
    if (link != links_.end() && link->second.up && !link->second.loopback) {
      return NetworkStatus::ReachableViaWiFi;
    }
  }
  return NetworkStatus::NotReachable;
}

// Empties both tables together, so that no route is matched with links from another read. Until
// new messages are applied, status() gives NotReachable.
void NetlinkRouteTable::clear() {
  links_.clear();
  defaultRoutes_.clear();
}

}  // namespace net
