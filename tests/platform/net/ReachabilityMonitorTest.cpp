/*
 * Tests how routing and link messages become a network status. A small builder assembles netlink
 * buffers byte by byte; the table tests hand a whole buffer to a fresh NetlinkRouteTable and look
 * at its status or at the outcome of apply(). The monitor tests go one level up: a socket pair
 * stands for the kernel's socket and a callback for a full read of its state, while the main run
 * loop, pumped by the test, delivers the notifications. State shared with the monitor's thread is
 * atomic or behind a mutex, and a fixed status is cleared after each monitor test because it is
 * set through a static function.
 */
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/net/NetlinkRouteTable.h"
#include "platform/net/ReachabilityMonitor.h"

namespace {

using net::NetlinkRouteTable;
using net::NetworkStatus;
using net::ReachabilityMonitor;

// The indexes must differ from each other and from 0, because Netlink::route() takes an oif of 0
// to mean that no interface is written.
constexpr int kLo = 1;
constexpr int kEth0 = 2;
constexpr int kWlan0 = 3;
// IFF_UP says the link is enabled and IFF_RUNNING that it can carry traffic. Cases that pass
// IFF_UP alone describe an enabled link without carrier, which must not count as a connection.
constexpr unsigned kUp = IFF_UP | IFF_RUNNING;
constexpr unsigned kLoopbackUp = IFF_UP | IFF_RUNNING | IFF_LOOPBACK;

// A route message as the kernel writes it; every field has the value of a
// plain IPv4 default route in the main table.
struct Route {
  std::uint8_t family = AF_INET;
  // 0 leaves the RTA_OIF attribute out of the message, as in a multipath route, where each hop
  // names its own interface.
  int oif = 0;
  std::uint8_t table = RT_TABLE_MAIN;
  // The header's table field is one byte wide, so a number such as 1000 fits only in this 32-bit
  // attribute.
  std::optional<std::uint32_t> tableAttribute;
  std::uint8_t dstLen = 0;
  std::uint8_t type = RTN_UNICAST;
  // Left empty, no RTA_PRIORITY is written. Two default routes may differ in it, and deleting one
  // of them must not remove the other.
  std::optional<std::uint32_t> priority;
  std::optional<std::uint8_t> gateway;  // last byte of 192.0.2.x
  std::vector<int> hops;                // next hops of a multipath route
};

// Builds buffers of netlink messages by hand, as the kernel would send them.
class Netlink {
 public:
  // The MTU attribute puts something behind the fixed header that a reader has to step over. The
  // message takes 40 bytes: 16 of netlink header, 16 of ifinfomsg and 8 of attribute. Like the
  // other builders, this returns *this so that calls can be chained in the order the messages
  // should arrive.
  Netlink& link(std::uint16_t type, int index, unsigned flags, std::uint8_t family = AF_UNSPEC) {
    ifinfomsg info{};
    info.ifi_family = family;
    info.ifi_index = index;
    info.ifi_flags = flags;
    std::vector<std::uint8_t> payload = bytesOf(info);
    attribute(payload, IFLA_MTU, std::uint32_t{1500});
    return message(type, 0, payload);
  }

  // Optional attributes are written just when their field is set, so a missing one is truly absent
  // rather than zero. A route from defaultVia() therefore holds RTA_OIF alone and takes 16 + 12 +
  // 8 = 36 bytes.
  Netlink& route(std::uint16_t type, const Route& r) {
    rtmsg header{};
    header.rtm_family = r.family;
    header.rtm_dst_len = r.dstLen;
    header.rtm_table = r.table;
    header.rtm_protocol = RTPROT_DHCP;
    header.rtm_scope = RT_SCOPE_UNIVERSE;
    header.rtm_type = r.type;
    std::vector<std::uint8_t> payload = bytesOf(header);
    if (r.tableAttribute) attribute(payload, RTA_TABLE, *r.tableAttribute);
    if (r.priority) attribute(payload, RTA_PRIORITY, *r.priority);
    if (r.gateway) attribute(payload, RTA_GATEWAY, gatewayAddress(*r.gateway));
    if (r.oif) attribute(payload, RTA_OIF, static_cast<std::uint32_t>(r.oif));
    if (!r.hops.empty()) {
      std::vector<std::uint8_t> hops;
      for (int index : r.hops) {
        std::vector<std::uint8_t> nested;
        attribute(nested, RTA_GATEWAY, gatewayAddress(static_cast<std::uint8_t>(index)));
        rtnexthop hop{};
        // The hop's length covers its own header and the attributes nested behind it, here 8 + 8 =
        // 16 bytes. A reader finds the next hop by this length, so it must match exactly what is
        // appended below.
        hop.rtnh_len = static_cast<unsigned short>(sizeof(rtnexthop) + nested.size());
        hop.rtnh_ifindex = index;
        append(hops, bytesOf(hop));
        append(hops, nested);
      }
      attribute(payload, RTA_MULTIPATH, hops);
    }
    return message(type, 0, payload);
  }

  Netlink& address(std::uint16_t type, std::uint8_t family, int index) {
    ifaddrmsg header{};
    header.ifa_family = family;
    header.ifa_prefixlen = 24;
    header.ifa_index = static_cast<unsigned>(index);
    return message(type, 0, bytesOf(header));
  }

  // The payload is the final status of the dump as an int: 0 for success, or a negative errno such
  // as -EBUSY when the dump broke off.
  Netlink& done(int status = 0) { return message(NLMSG_DONE, NLM_F_MULTI, bytesOf(status)); }
  // Takes a negative errno, as netlink carries it. A status of 0 turns the same message type into
  // an acknowledgement.
  Netlink& error(int status) {
    nlmsgerr body{};
    body.error = status;
    return message(NLMSG_ERROR, 0, bytesOf(body));
  }
  // A message with any header values and payload.
  Netlink& message(std::uint16_t type, std::uint16_t flags,
                   const std::vector<std::uint8_t>& payload,
                   std::optional<std::uint32_t> declaredLength = std::nullopt) {
    nlmsghdr header{};
    // An explicit length changes what the header claims and nothing else; the bytes that follow
    // stay the same. This is how the tests make messages that claim too much or too little. The
    // normal length leaves out the padding: a 1-byte payload declares 17.
    header.nlmsg_len = declaredLength.value_or(NLMSG_LENGTH(payload.size()));
    header.nlmsg_type = type;
    header.nlmsg_flags = flags;
    header.nlmsg_seq = ++sequence_;
    append(bytes, bytesOf(header));
    append(bytes, payload);
    // The next message must start on a 4-byte boundary, so zero bytes fill the gap: a message of
    // 17 bytes takes up 20 in the buffer.
    bytes.resize(NLMSG_ALIGN(bytes.size()));
    return *this;
  }

  std::vector<std::uint8_t> bytes;

 private:
  // Copies the object's bytes as they lie in memory, which suits netlink because its headers use
  // the host's byte order. T must be trivially copyable.
  template <typename T>
  static std::vector<std::uint8_t> bytesOf(const T& value) {
    std::vector<std::uint8_t> out(sizeof(T));
    std::memcpy(out.data(), &value, sizeof(T));
    return out;
  }
  static void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from) {
    to.insert(to.end(), from.begin(), from.end());
  }
  static std::vector<std::uint8_t> gatewayAddress(std::uint8_t last) { return {192, 0, 2, last}; }
  // The length counts the 4-byte header and the value but not the padding after it. The padding is
  // measured from the start of the vector, so the vector must already end on a 4-byte boundary
  // when an attribute is added; the headers used here have sizes that are multiples of 4.
  static void attribute(std::vector<std::uint8_t>& to, std::uint16_t type,
                        const std::vector<std::uint8_t>& value) {
    rtattr header{};
    header.rta_len = static_cast<unsigned short>(RTA_LENGTH(value.size()));
    header.rta_type = type;
    append(to, bytesOf(header));
    append(to, value);
    to.resize(RTA_ALIGN(to.size()));
  }
  static void attribute(std::vector<std::uint8_t>& to, std::uint16_t type, std::uint32_t value) {
    attribute(to, type, bytesOf(value));
  }

  std::uint32_t sequence_ = 0;
};

// Setting the interface is enough, since the destination length of 0 in a fresh Route already
// makes it a default route.
Route defaultVia(int oif) {
  Route r;
  r.oif = oif;
  return r;
}

// The usual start: loopback and eth0 up, and a default route through eth0.
Netlink wiredUp() {
  Netlink n;
  n.link(RTM_NEWLINK, kLo, kLoopbackUp).link(RTM_NEWLINK, kEth0, kUp);
  n.route(RTM_NEWROUTE, defaultVia(kEth0));
  return n;
}

// Each case builds one buffer that is applied in a single call to an empty table. What counts is
// the status after the last message, so the order of messages within a case is part of what it
// tests.
TEST(NetlinkRouteTable, MessageSequencesGiveTheStatus) {
  struct Case {
    const char* name;
    std::function<void(Netlink&)> messages;
    NetworkStatus expected;
  };
  const NetworkStatus none = NetworkStatus::NotReachable;
  const NetworkStatus wifi = NetworkStatus::ReachableViaWiFi;
  // These two differ in interface and metric. Deleting the first must leave the second in place,
  // and wlan0 then still gives a connection.
  Route metric100 = defaultVia(kEth0);
  metric100.priority = 100;
  Route metric600 = defaultVia(kWlan0);
  metric600.priority = 600;
  // The next two routes are alike except for the gateway. If the table told routes apart by
  // interface alone, deleting one would lose both.
  Route gatewayOne = defaultVia(kEth0);
  gatewayOne.gateway = 1;
  Route gatewayTwo = defaultVia(kEth0);
  gatewayTwo.gateway = 2;
  Route ipv6 = defaultVia(kWlan0);
  ipv6.family = AF_INET6;
  Route otherTable = defaultVia(kEth0);
  otherTable.table = 100;
  // The byte in the header holds the placeholder RT_TABLE_COMPAT and the real number is in the
  // attribute, so the attribute has to win over the header.
  Route bigTable = defaultVia(kEth0);
  bigTable.table = RT_TABLE_COMPAT;
  bigTable.tableAttribute = 1000;
  Route mainByAttribute = defaultVia(kEth0);
  mainByAttribute.table = RT_TABLE_UNSPEC;
  mainByAttribute.tableAttribute = RT_TABLE_MAIN;
  Route subnet = defaultVia(kEth0);
  subnet.dstLen = 24;
  Route unreachable = defaultVia(kEth0);
  unreachable.type = RTN_UNREACHABLE;
  // oif stays 0, so the interfaces are found only inside RTA_MULTIPATH. The hop over lo gives no
  // connection; the one over eth0 does, and a reader that stopped at the first hop would miss it.
  Route multipath;
  multipath.hops = {kLo, kEth0};
  Route noInterface;
  noInterface.gateway = 1;

  const Case cases[] = {
      {"nothing known", [](Netlink&) {}, none},
      {"default route on eth0 that is up", [](Netlink& n) { n = wiredUp(); }, wifi},
      {"default route on lo only",
       [](Netlink& n) {
         n.link(RTM_NEWLINK, kLo, kLoopbackUp).route(RTM_NEWROUTE, defaultVia(kLo));
       },
       none},
      {"eth0 goes down while its route stays",
       [](Netlink& n) {
         n = wiredUp();
         // Only IFF_RUNNING is lost here. The default route is still in the table, so the status
         // must depend on the link's current flags as well as on the route.
         n.link(RTM_NEWLINK, kEth0, IFF_UP);
       },
       none},
      {"eth0 administratively down",
       [](Netlink& n) {
         n = wiredUp();
         n.link(RTM_NEWLINK, kEth0, 0);
       },
       none},
      {"eth0 up without carrier",
       [](Netlink& n) {
         n.link(RTM_NEWLINK, kEth0, IFF_UP).route(RTM_NEWROUTE, defaultVia(kEth0));
       },
       none},
      {"default route deleted",
       [](Netlink& n) {
         n = wiredUp();
         n.route(RTM_DELROUTE, defaultVia(kEth0));
       },
       none},
      {"the other of two default routes stays",
       [&](Netlink& n) {
         n.link(RTM_NEWLINK, kEth0, kUp).link(RTM_NEWLINK, kWlan0, kUp);
         n.route(RTM_NEWROUTE, metric100).route(RTM_NEWROUTE, metric600);
         n.route(RTM_DELROUTE, metric100);
       },
       wifi},
      {"the second gateway of eth0 stays",
       [&](Netlink& n) {
         n.link(RTM_NEWLINK, kEth0, kUp);
         n.route(RTM_NEWROUTE, gatewayOne).route(RTM_NEWROUTE, gatewayTwo);
         n.route(RTM_DELROUTE, gatewayOne);
       },
       wifi},
      {"both gateways deleted",
       [&](Netlink& n) {
         n.link(RTM_NEWLINK, kEth0, kUp);
         n.route(RTM_NEWROUTE, gatewayOne).route(RTM_NEWROUTE, gatewayTwo);
         n.route(RTM_DELROUTE, gatewayTwo).route(RTM_DELROUTE, gatewayOne);
       },
       none},
      {"IPv6-only default route",
       [&](Netlink& n) { n.link(RTM_NEWLINK, kWlan0, kUp).route(RTM_NEWROUTE, ipv6); }, wifi},
      {"default route in another table",
       [&](Netlink& n) { n.link(RTM_NEWLINK, kEth0, kUp).route(RTM_NEWROUTE, otherTable); }, none},
      {"default route in a table above 255",
       [&](Netlink& n) { n.link(RTM_NEWLINK, kEth0, kUp).route(RTM_NEWROUTE, bigTable); }, none},
      {"main table named only by the attribute",
       [&](Netlink& n) { n.link(RTM_NEWLINK, kEth0, kUp).route(RTM_NEWROUTE, mainByAttribute); },
       wifi},
      {"a subnet route is no default route",
       [&](Netlink& n) { n.link(RTM_NEWLINK, kEth0, kUp).route(RTM_NEWROUTE, subnet); }, none},
      {"an unreachable default route",
       [&](Netlink& n) { n.link(RTM_NEWLINK, kEth0, kUp).route(RTM_NEWROUTE, unreachable); }, none},
      {"a default route without an interface",
       [&](Netlink& n) { n.link(RTM_NEWLINK, kEth0, kUp).route(RTM_NEWROUTE, noInterface); }, none},
      {"a route on an unknown link", [](Netlink& n) { n.route(RTM_NEWROUTE, defaultVia(kEth0)); },
       none},
      {"the link announced after its route",
       [](Netlink& n) { n.route(RTM_NEWROUTE, defaultVia(kEth0)).link(RTM_NEWLINK, kEth0, kUp); },
       wifi},
      {"a removed link takes its routes along",
       [](Netlink& n) {
         n = wiredUp();
         // The link is announced again on purpose. With the deletion alone the status would be
         // NotReachable anyway, since the link is unknown; bringing eth0 back shows that its old
         // route is really gone.
         n.link(RTM_DELLINK, kEth0, 0).link(RTM_NEWLINK, kEth0, kUp);
       },
       none},
      {"a bridge port leaving its bridge is not the link going",
       [](Netlink& n) {
         n = wiredUp();
         // The kernel reports a port leaving a bridge with RTM_DELLINK too, but in the family
         // AF_BRIDGE. The interface itself lives on, so link and route must both stay.
         n.link(RTM_DELLINK, kEth0, kUp, AF_BRIDGE);
       },
       wifi},
      {"multipath over lo and eth0",
       [&](Netlink& n) {
         n.link(RTM_NEWLINK, kLo, kLoopbackUp).link(RTM_NEWLINK, kEth0, kUp);
         n.route(RTM_NEWROUTE, multipath);
       },
       wifi},
      {"multipath deleted",
       [&](Netlink& n) {
         n.link(RTM_NEWLINK, kLo, kLoopbackUp).link(RTM_NEWLINK, kEth0, kUp);
         n.route(RTM_NEWROUTE, multipath).route(RTM_DELROUTE, multipath);
       },
       none},
      {"a route message too short for its header is skipped",
       [](Netlink& n) {
         // The netlink header is valid and declares 20 bytes, but the 4 bytes of payload cannot
         // hold the 12 of an rtmsg.
         n.link(RTM_NEWLINK, kEth0, kUp).message(RTM_NEWROUTE, 0, {AF_INET, 0, 0, 0});
       },
       none},
      {"reading goes on after a short message",
       [](Netlink& n) {
         // The short message declares 17 bytes and occupies 20. The reader must step by the padded
         // length to find the good route behind it.
         n.link(RTM_NEWLINK, kEth0, kUp).message(RTM_NEWROUTE, 0, {AF_INET});
         n.route(RTM_NEWROUTE, defaultVia(kEth0));
       },
       wifi},
      {"a length beyond the buffer ends reading",
       [](Netlink& n) {
         // 0x7fff is 32767, while this header and the route after it have 52 bytes together. With
         // no trustworthy length there is no next message to find, so the valid route that follows
         // must stay unread.
         n.link(RTM_NEWLINK, kEth0, kUp).message(RTM_NEWROUTE, 0, {}, 0x7fff);
         n.route(RTM_NEWROUTE, defaultVia(kEth0));
       },
       none},
      {"a length below the header ends reading",
       [](Netlink& n) {
         // A length of 3 is less than the 16 bytes of the header itself. Stepping on by it would
         // land inside the same header.
         n.link(RTM_NEWLINK, kEth0, kUp).message(RTM_NEWROUTE, 0, {}, 3);
         n.route(RTM_NEWROUTE, defaultVia(kEth0));
       },
       none},
      {"an attribute longer than its message is not read",
       [](Netlink& n) {
         n.link(RTM_NEWLINK, kEth0, kUp);
         rtmsg header{};
         header.rtm_family = AF_INET;
         header.rtm_table = RT_TABLE_MAIN;
         header.rtm_type = RTN_UNICAST;
         std::vector<std::uint8_t> payload(sizeof(header));
         std::memcpy(payload.data(), &header, sizeof(header));
         // RTA_OIF claiming 200 bytes, followed by the interface index 2.
         const std::uint8_t oif[] = {200, 0, RTA_OIF, 0, kEth0, 0, 0, 0};
         // Just 8 bytes are left for an attribute that claims 200. Its value names eth0, which is
         // up, so a reader that took the value regardless of the length would report WiFi instead
         // of finding no interface.
         payload.insert(payload.end(), std::begin(oif), std::end(oif));
         n.message(RTM_NEWROUTE, 0, payload);
       },
       none},
  };
  for (const Case& c : cases) {
    Netlink n;
    c.messages(n);
    NetlinkRouteTable table;
    table.apply(n.bytes.data(), n.bytes.size());
    EXPECT_EQ(table.status(), c.expected) << c.name;
  }
}

TEST(NetlinkRouteTable, OutcomeOfTheMessages) {
  using Outcome = NetlinkRouteTable::Outcome;
  struct Case {
    const char* name;
    std::function<void(Netlink&)> messages;
    Outcome expected;
  };
  // The expected values stand in the order done, error, interrupted, needsReread. Errors come out
  // as positive errno values although the messages carry them negated, and a failed dump is still
  // done. needsReread is expected when a link known to be up goes down or an IPv4 address is
  // removed; a link first seen down was never up, so it asks for nothing.
  const Case cases[] = {
      {"end of a dump",
       [](Netlink& n) {
         n = wiredUp();
         n.done();
       },
       {true, 0, false, false}},
      {"a dump that failed part-way",
       [](Netlink& n) { n.done(-EBUSY); },
       {true, EBUSY, false, false}},
      {"an error reply", [](Netlink& n) { n.error(-EPERM); }, {false, EPERM, false, false}},
      {"an acknowledgement", [](Netlink& n) { n.error(0); }, {false, 0, false, false}},
      {"an interrupted dump",
       [](Netlink& n) {
         // The 16 zero bytes are just enough for an ifinfomsg, so the message is complete and what
         // matters is the flag saying that the dump was interrupted.
         n.message(RTM_NEWLINK, NLM_F_MULTI | NLM_F_DUMP_INTR, std::vector<std::uint8_t>(16));
       },
       {false, 0, true, false}},
      {"a link going down",
       [](Netlink& n) { n.link(RTM_NEWLINK, kEth0, kUp).link(RTM_NEWLINK, kEth0, IFF_UP); },
       {false, 0, false, true}},
      {"a link first seen down",
       [](Netlink& n) { n.link(RTM_NEWLINK, kEth0, 0); },
       {false, 0, false, false}},
      {"a link staying up",
       [](Netlink& n) { n.link(RTM_NEWLINK, kEth0, kUp).link(RTM_NEWLINK, kEth0, kUp); },
       {false, 0, false, false}},
      {"an IPv4 address removed",
       [](Netlink& n) { n.address(RTM_DELADDR, AF_INET, kEth0); },
       {false, 0, false, true}},
      {"an IPv6 address removed",
       [](Netlink& n) { n.address(RTM_DELADDR, AF_INET6, kEth0); },
       {false, 0, false, false}},
      {"an IPv4 address added",
       [](Netlink& n) { n.address(RTM_NEWADDR, AF_INET, kEth0); },
       {false, 0, false, false}},
  };
  for (const Case& c : cases) {
    Netlink n;
    c.messages(n);
    NetlinkRouteTable table;
    const Outcome outcome = table.apply(n.bytes.data(), n.bytes.size());
    EXPECT_EQ(outcome.done, c.expected.done) << c.name;
    EXPECT_EQ(outcome.error, c.expected.error) << c.name;
    EXPECT_EQ(outcome.interrupted, c.expected.interrupted) << c.name;
    EXPECT_EQ(outcome.needsReread, c.expected.needsReread) << c.name;
  }
}

// Every prefix, every flipped byte and random bytes: the sanitizers catch a
// read outside the buffer; the table must stay usable.
TEST(NetlinkRouteTable, DamagedBuffersAreReadSafely) {
  // The undamaged buffer mixes links, a plain route, a multipath route, an IPv6 route with a
  // priority and an end-of-dump message, so that damage can hit nested attributes as well as
  // headers.
  Route multipath;
  multipath.hops = {kLo, kEth0};
  Route ipv6 = defaultVia(kEth0);
  ipv6.family = AF_INET6;
  ipv6.priority = 1024;
  Netlink good = wiredUp();
  good.route(RTM_NEWROUTE, multipath).route(RTM_NEWROUTE, ipv6).done();
  const std::vector<std::uint8_t>& bytes = good.bytes;

  // The range takes in both ends: an empty buffer, for which data() may be null, and the complete
  // one. Cuts fall inside headers and attributes as well as between messages.
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    // A copy of exactly that length, so that a read beyond it is caught.
    std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(length));
    NetlinkRouteTable table;
    table.apply(prefix.data(), prefix.size());
    (void)table.status();
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // One byte at a time is inverted entirely, in its top bit or in its lowest bit. In a length
    // field this gives values that are far too large as well as values off by one.
    for (std::uint8_t flip : {0xffu, 0x80u, 0x01u}) {
      std::vector<std::uint8_t> damaged = bytes;
      damaged[at] ^= flip;
      NetlinkRouteTable table;
      table.apply(damaged.data(), damaged.size());
      (void)table.status();
    }
  }
  // The fixed seed yields the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(61);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> noise(random() % 200);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    // Plausible headers now and then, so that the noise reaches the payload readers.
    if (noise.size() >= sizeof(nlmsghdr) && round % 2 == 0) {
      // The declared length equals the buffer's, which makes the noise a single well-formed
      // message with a random payload. The type is one of the twelve values from RTM_NEWLINK on, a
      // span that also holds the address and route messages.
      nlmsghdr header{};
      header.nlmsg_len = static_cast<std::uint32_t>(noise.size());
      header.nlmsg_type = static_cast<std::uint16_t>(RTM_NEWLINK + random() % 12);
      std::memcpy(noise.data(), &header, sizeof(header));
    }
    NetlinkRouteTable table;
    table.apply(noise.data(), noise.size());
    (void)table.status();
  }

  // The same messages one byte off their alignment mean the same.
  std::vector<std::uint8_t> shifted(bytes.size() + 1);
  // Starting one byte into the allocation puts the 16-bit and 32-bit fields on odd addresses, so
  // they have to be copied out rather than read through a cast pointer.
  std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());
  NetlinkRouteTable table;
  table.apply(shifted.data() + 1, bytes.size());
  EXPECT_EQ(table.status(), NetworkStatus::ReachableViaWiFi);
  EXPECT_EQ(table.defaultRouteCount(), 4u);  // eth0, lo and eth0 of the multipath, IPv6
}

class ReachabilityTest : public ::testing::Test {
 protected:
  // A fixed status left behind by one test would otherwise decide what the monitors of the next
  // one report.
  void TearDown() override { ReachabilityMonitor::setFixedStatus(std::nullopt); }
};

TEST_F(ReachabilityTest, FixedStatusesStandForTheNetwork) {
  for (NetworkStatus status : {NetworkStatus::ReachableViaWiFi, NetworkStatus::ReachableViaWWAN,
                               NetworkStatus::NotReachable}) {
    // The status is set before the monitor is created. Starting and stopping must both work
    // without a real network behind them, and stopping must leave the status as it was.
    ReachabilityMonitor::setFixedStatus(status);
    auto monitor = ReachabilityMonitor::reachabilityForInternetConnection();
    EXPECT_EQ(monitor->currentReachabilityStatus(), status);
    EXPECT_TRUE(monitor->startNotifier());
    monitor->stopNotifier();
    EXPECT_EQ(monitor->currentReachabilityStatus(), status);
  }
  struct Name {
    const char* text;
    std::optional<NetworkStatus> status;
  } names[] = {{"wifi", NetworkStatus::ReachableViaWiFi},
               {"cellular", NetworkStatus::ReachableViaWWAN},
               {"none", NetworkStatus::NotReachable},
               {"WiFi", std::nullopt},
               {"", std::nullopt}};
  for (const Name& n : names) {
    // Names are matched by case: "wifi" is known and "WiFi" is not. Known names must also survive
    // the way back through networkStatusName().
    EXPECT_EQ(net::parseNetworkStatusName(n.text), n.status) << n.text;
    if (n.status) {
      EXPECT_STREQ(net::networkStatusName(*n.status), n.text);
    }
  }
}

// Whether /proc/net/route (the main IPv4 table) shows a default route through
// an interface other than lo that is up and running.
bool procShowsIpv4DefaultRouteUp() {
  // If the file cannot be opened, both getline() calls fail and the result is false. The caller
  // then skips its comparison instead of failing.
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // column names
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string interface, destination, gateway, flags, refCount, use, metric, mask;
    fields >> interface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask;
    if (destination != "00000000" || mask != "00000000" || interface == "lo") continue;
    // The flags file holds the administrative flags only; whether the link
    // runs is its operational state.
    std::ifstream linkFlags("/sys/class/net/" + interface + "/flags");
    std::ifstream operstate("/sys/class/net/" + interface + "/operstate");
    unsigned long value = 0;
    std::string state;
    // An interface that vanishes between the two reads has no files to open, so the extraction
    // fails and the loop goes on. "unknown" is accepted because some drivers do not report an
    // operational state.
    if (linkFlags >> std::hex >> value && operstate >> state && (value & IFF_UP) &&
        !(value & IFF_LOOPBACK) && (state == "up" || state == "unknown")) {
      return true;
    }
  }
  return false;
}

TEST_F(ReachabilityTest, TheKernelsStateIsReadOrTheNetworkAssumed) {
  ReachabilityMonitor::setFixedStatus(std::nullopt);
  std::vector<std::string> lines;
  std::shared_ptr<ReachabilityMonitor> monitor;
  {
    // The capture ends with this block, so just the lines logged while the monitor is created are
    // collected. Whether there are any decides which of the two outcomes is checked below.
    base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
      lines.push_back(line);
    });
    monitor = ReachabilityMonitor::reachabilityForInternetConnection();
  }
  if (!lines.empty()) {
    // A machine that refuses netlink.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("netlink"), std::string::npos) << lines[0];
    EXPECT_EQ(monitor->currentReachabilityStatus(), NetworkStatus::ReachableViaWiFi);
    EXPECT_FALSE(monitor->startNotifier());
    return;
  }
  // The comparison goes one way only. A false result proves nothing about the monitor, which may
  // have found an IPv6 default route that the file does not list.
  if (procShowsIpv4DefaultRouteUp()) {
    EXPECT_EQ(monitor->currentReachabilityStatus(), NetworkStatus::ReachableViaWiFi);
  }
  // Starting twice in a row and starting again after a stop must both succeed.
  EXPECT_TRUE(monitor->startNotifier());
  EXPECT_TRUE(monitor->startNotifier());
  monitor->stopNotifier();
  EXPECT_TRUE(monitor->startNotifier());
  monitor.reset();  // stops the notifier on the way out
}

TEST_F(ReachabilityTest, WithoutNetlinkTheNetworkIsAssumedWithOneLine) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
  ::close(pair[1]);
  struct Case {
    const char* name;
    int descriptor;
    bool readerWorks;
  } cases[] = {{"no socket", -1, true}, {"no state", pair[0], false}};
  // The first case has no descriptor but a working reader, the second a valid descriptor but a
  // reader that fails. Either lack alone must lead to the assumed WiFi status.
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
      lines.push_back(line);
    });
    auto monitor = ReachabilityMonitor::liveMonitorForTesting(
        c.descriptor, [&](NetlinkRouteTable&) { return c.readerWorks; });
    EXPECT_EQ(monitor->currentReachabilityStatus(), NetworkStatus::ReachableViaWiFi) << c.name;
    EXPECT_FALSE(monitor->startNotifier()) << c.name;
    monitor->stopNotifier();
    // Checked after startNotifier() and stopNotifier(), so the failed start must not have logged a
    // second line.
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_NE(lines[0].find("netlink"), std::string::npos) << lines[0];
  }
  // The monitor owned the descriptor it could not use, and closed it.
  errno = 0;
  // The monitor of the second case was destroyed when its loop round ended, so the descriptor must
  // be closed by now. fcntl() changes nothing and fails with EBADF on a closed one.
  EXPECT_EQ(::fcntl(pair[0], F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

// A live monitor fed through a socket pair: the test writes netlink
// messages, the monitor's thread reads them.
class NotifierTest : public ReachabilityTest {
 protected:
  void SetUp() override {
    // Tasks left over from an earlier test are run first. Otherwise waitForQueuedPost() could take
    // one of them for this monitor's notification.
    base::RunLoop::main().pump();
    int pair[2];
    // SOCK_SEQPACKET keeps message boundaries, so each write arrives as one datagram, as on a
    // netlink socket. It also reports when the other end closes.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    writer_ = pair[1];
    // This has to come before the monitor is created, because creation already calls the reader
    // once.
    setKernelState(wiredUp());
    monitor_ = ReachabilityMonitor::liveMonitorForTesting(pair[0], [this](NetlinkRouteTable& t) {
      // The reader also runs after the monitor's thread has seen a change, so the counter is
      // atomic and the state is locked while it is applied.
      ++reads_;
      std::lock_guard lock(stateMutex_);
      t.apply(state_.data(), state_.size());
      return true;
    });
    token_ = base::NotificationCenter::defaultCenter().addObserver(
        ReachabilityMonitor::kReachabilityChangedNotification, nullptr,
        [this](const base::Notification& n) {
          EXPECT_TRUE(base::RunLoop::isMainThread());
          EXPECT_EQ(n.sender, monitor_.get());
          ++posted_;
        });
  }
  void TearDown() override {
    // The observer goes first, since its callback uses monitor_. The monitor goes before the
    // writing end is closed; otherwise its thread could take the closing for a lost source.
    token_.reset();
    monitor_.reset();
    if (writer_ >= 0) ::close(writer_);
    ReachabilityTest::TearDown();
  }
  // What a re-read of the kernel's state finds from now on.
  void setKernelState(const Netlink& n) {
    std::lock_guard lock(stateMutex_);
    state_ = n.bytes;
  }
  // One call is one datagram, whatever number of messages it holds. A failed ASSERT leaves this
  // function but not the test that called it.
  void send(const Netlink& n) {
    ASSERT_EQ(::write(writer_, n.bytes.data(), n.bytes.size()),
              static_cast<ssize_t>(n.bytes.size()));
  }
  // The count is the total since SetUp, not the number of new posts. The second comparison makes
  // the wait fail when more notifications than expected have been delivered by then.
  bool waitForPosts(int count) {
    return base::RunLoop::main().runUntil([&] { return posted_ >= count; }, 10.0) &&
           posted_ == count;
  }
  // Waits (bounded) until the notifier has queued a task on the main loop.
  static bool waitForQueuedPost() {
    // The loop is watched but not run, so the queued task stays pending. That lets a test stop or
    // destroy the monitor between the queuing and the delivery.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (base::RunLoop::main().pendingCount() == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  NetworkStatus status() const { return monitor_->currentReachabilityStatus(); }

  int writer_ = -1;
  std::shared_ptr<ReachabilityMonitor> monitor_;
  base::ObserverToken token_;
  // A plain int is enough here, because the observer runs on the main thread, as its callback
  // checks.
  int posted_ = 0;
  std::atomic<int> reads_{0};
  std::mutex stateMutex_;
  std::vector<std::uint8_t> state_;
};

TEST_F(NotifierTest, EachChangeIsPostedOnceOnTheMainLoop) {
  EXPECT_EQ(reads_.load(), 1);
  EXPECT_EQ(status(), NetworkStatus::ReachableViaWiFi);
  ASSERT_TRUE(monitor_->startNotifier());
  EXPECT_TRUE(monitor_->startNotifier());

  send(Netlink().route(RTM_DELROUTE, defaultVia(kEth0)));
  ASSERT_TRUE(waitForPosts(1));
  EXPECT_EQ(status(), NetworkStatus::NotReachable);

  // A new link changes nothing; its default route does.
  send(Netlink().link(RTM_NEWLINK, kWlan0, kUp));
  send(Netlink().route(RTM_NEWROUTE, defaultVia(kWlan0)));
  ASSERT_TRUE(waitForPosts(2));
  // Pumping once more gives a surplus notification, such as one for the new link alone, the chance
  // to show up before the count is checked.
  base::RunLoop::main().pump();
  EXPECT_EQ(posted_, 2);
  EXPECT_EQ(status(), NetworkStatus::ReachableViaWiFi);
  // Damaged messages change nothing and stop nothing.
  send(Netlink().message(RTM_NEWROUTE, 0, {1, 2, 3}, 0xffff));
  // This third change arriving shows that the thread is still reading after the damaged datagram.
  send(Netlink().route(RTM_DELROUTE, defaultVia(kWlan0)));
  ASSERT_TRUE(waitForPosts(3));
  EXPECT_EQ(status(), NetworkStatus::NotReachable);
  // Route messages are applied to the table as they come, so the one read made at creation is
  // still the only one.
  EXPECT_EQ(reads_.load(), 1);
}

// The kernel drops the IPv4 routes of a link taken down without a route
// message: the monitor reads its state again rather than trust its table.
TEST_F(NotifierTest, RoutesDroppedUnannouncedAreFoundByReadingAgain) {
  ASSERT_TRUE(monitor_->startNotifier());
  Netlink downState;
  downState.link(RTM_NEWLINK, kLo, kLoopbackUp).link(RTM_NEWLINK, kEth0, IFF_UP);
  // The new state must be in place before the message is sent, because the monitor may read it as
  // soon as the message arrives.
  setKernelState(downState);
  send(Netlink().link(RTM_NEWLINK, kEth0, IFF_UP));
  ASSERT_TRUE(waitForPosts(1));
  EXPECT_EQ(reads_.load(), 2);
  EXPECT_EQ(status(), NetworkStatus::NotReachable);

  // Up again: without the re-read the old route would count once more.
  send(Netlink().link(RTM_NEWLINK, kEth0, kUp));
  // If the old eth0 route still counted, eth0 coming up would already have caused the second post.
  // Deleting the wlan0 route would then change nothing, and the wait for a third post would fail.
  send(Netlink().link(RTM_NEWLINK, kWlan0, kUp).route(RTM_NEWROUTE, defaultVia(kWlan0)));
  ASSERT_TRUE(waitForPosts(2));
  send(Netlink().route(RTM_DELROUTE, defaultVia(kWlan0)));
  ASSERT_TRUE(waitForPosts(3));
  EXPECT_EQ(status(), NetworkStatus::NotReachable);

  // A datagram too large for the reader means lost messages: read again.
  setKernelState(wiredUp());
  // The payload alone is 71680 bytes. Its content does not matter: the status can return to WiFi
  // only through the state set just before, as no message here adds a route.
  send(Netlink().message(RTM_NEWLINK, 0, std::vector<std::uint8_t>(70 * 1024)));
  ASSERT_TRUE(waitForPosts(4));
  EXPECT_EQ(reads_.load(), 3);
  EXPECT_EQ(status(), NetworkStatus::ReachableViaWiFi);
}

TEST_F(NotifierTest, StoppingEndsWatchingAndDropsWhatIsOnItsWay) {
  ASSERT_TRUE(monitor_->startNotifier());
  send(Netlink().route(RTM_DELROUTE, defaultVia(kEth0)));
  ASSERT_TRUE(waitForQueuedPost());
  monitor_->stopNotifier();
  monitor_->stopNotifier();
  // The task queued before the stop runs now and must find that it has nothing to post. The status
  // is NotReachable all the same, since stopping drops the notification and not the change.
  base::RunLoop::main().pump();
  EXPECT_EQ(posted_, 0);
  EXPECT_EQ(status(), NetworkStatus::NotReachable);

  // Nothing is read while stopped; a restart catches up.
  send(Netlink().route(RTM_NEWROUTE, defaultVia(kEth0)));
  // The route message waits unread in the socket, so pumping the loop cannot change the status.
  base::RunLoop::main().pump();
  EXPECT_EQ(status(), NetworkStatus::NotReachable);
  ASSERT_TRUE(monitor_->startNotifier());
  // This is the first post of the test, as the earlier one was dropped. The waiting message and
  // the state, still that of wiredUp(), both lead to WiFi.
  ASSERT_TRUE(waitForPosts(1));
  EXPECT_EQ(status(), NetworkStatus::ReachableViaWiFi);

  // A monitor that goes while its notification waits on the main loop
  // posts nothing, and its thread is joined on the way.
  send(Netlink().route(RTM_DELROUTE, defaultVia(kEth0)));
  ASSERT_TRUE(waitForQueuedPost());
  monitor_.reset();
  base::RunLoop::main().pump();
  EXPECT_EQ(posted_, 1);
}

TEST_F(NotifierTest, AClosedSourceEndsWatchingWithOneLine) {
  // The line may be logged from the monitor's thread while the test reads the counter, hence the
  // atomic.
  std::atomic<int> lines{0};
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string&) { ++lines; });
  // The last message before the source closes still counts.
  send(Netlink().route(RTM_DELROUTE, defaultVia(kEth0)));
  ::close(writer_);
  // Marks the descriptor as closed so that TearDown() does not close the same number again.
  writer_ = -1;
  ASSERT_TRUE(monitor_->startNotifier());
  ASSERT_TRUE(waitForPosts(1));
  // The log line and the notification may come in either order, so each has its own wait.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return lines.load() == 1; }, 10.0));
  monitor_->stopNotifier();
  // Counted again after the stop, so a line repeated for the same closed source would show.
  EXPECT_EQ(lines.load(), 1);
  EXPECT_EQ(status(), NetworkStatus::NotReachable);
}

}  // namespace
