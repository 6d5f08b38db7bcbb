#include "platform/net/ReachabilityMonitor.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/net/NetlinkRouteTable.h"

namespace net {

namespace {

constexpr const char* kLog = "reachability";
// Large enough for any message the kernel sends on these groups; a datagram
// that does not fit is noticed (MSG_TRUNC) and answered with a fresh read.
constexpr std::size_t kReceiveBufferSize = 64 * 1024;
// A dump that the kernel keeps marking as interrupted is taken as it is
// after this many tries.
constexpr int kDumpTries = 5;

std::atomic<int> fixedNetworkStatus{-1};

// Thread-safe, unlike strerror: the notifier thread reports errors too.
std::string errorText(int error) {
  return std::system_category().message(error);
}

class FixedMonitor final : public ReachabilityMonitor {
 public:
  FixedMonitor(NetworkStatus status, bool watchable) : status_(status), watchable_(watchable) {}
  bool startNotifier() override { return watchable_; }
  void stopNotifier() override {}
  NetworkStatus currentReachabilityStatus() const override { return status_; }

 private:
  NetworkStatus status_;
  // False for the stand-in of a machine without netlink: nothing to watch.
  bool watchable_;
};

std::shared_ptr<ReachabilityMonitor> unavailableMonitor(const std::string& why) {
  base::logWarning(kLog) << "netlink route socket unavailable (" << why
                         << "): network changes are not watched and the network counts as "
                            "reachable over Wi-Fi";
  return std::make_shared<FixedMonitor>(NetworkStatus::ReachableViaWiFi, false);
}

// Whether a received datagram came from the kernel: on a netlink socket any
// process may send to our port, and only the kernel (port 0) is believed.
bool fromKernel(const sockaddr_storage& source, socklen_t length) {
  if (length < static_cast<socklen_t>(sizeof(sa_family_t))) return true;  // unnamed peer
  if (source.ss_family != AF_NETLINK) return true;                        // a test's socket pair
  if (length < static_cast<socklen_t>(sizeof(sockaddr_nl))) return false;
  sockaddr_nl address;
  std::memcpy(&address, &source, sizeof(address));
  return address.nl_pid == 0;
}

// One datagram read from a netlink socket into `buffer`: its size (negative,
// with errno set, when nothing was read), whether the kernel cut it short
// (MSG_TRUNC) and whether the kernel sent it.
struct Datagram {
  ssize_t size = -1;
  bool truncated = false;
  bool fromKernel = false;
};

Datagram receiveDatagram(int socket, std::vector<std::uint8_t>& buffer, int flags) {
  sockaddr_storage source{};
  iovec vector{buffer.data(), buffer.size()};
  msghdr message{};
  message.msg_name = &source;
  message.msg_namelen = sizeof(source);
  message.msg_iov = &vector;
  message.msg_iovlen = 1;
  const ssize_t received = ::recvmsg(socket, &message, flags);
  if (received < 0) return {};
  return {received, (message.msg_flags & MSG_TRUNC) != 0, fromKernel(source, message.msg_namelen)};
}

// One dump request (RTM_GETLINK or RTM_GETROUTE, every family) on a
// request socket, its replies applied to `table` up to NLMSG_DONE. Sets
// `interrupted` when the kernel marked a part of it. False with `error` set
// when it cannot be read.
bool dumpInto(int socket, std::uint16_t type, std::uint32_t sequence, NetlinkRouteTable& table,
              bool& interrupted, int& error) {
  struct {
    nlmsghdr header;
    union {
      ifinfomsg link;
      rtmsg route;
    } body;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(type == RTM_GETLINK ? sizeof(ifinfomsg) : sizeof(rtmsg));
  request.header.nlmsg_type = type;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = sequence;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(socket, &request, request.header.nlmsg_len, 0,
               reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel)) < 0) {
    error = errno;
    return false;
  }
  std::vector<std::uint8_t> buffer(kReceiveBufferSize);
  for (;;) {
    const Datagram datagram = receiveDatagram(socket, buffer, 0);
    if (datagram.size < 0) {
      if (errno == EINTR) continue;
      error = errno;  // EAGAIN: the receive time-out passed
      return false;
    }
    if (datagram.size == 0 || datagram.truncated) {
      error = EMSGSIZE;
      return false;
    }
    if (!datagram.fromKernel) continue;
    const NetlinkRouteTable::Outcome outcome =
        table.apply(buffer.data(), static_cast<std::size_t>(datagram.size));
    if (outcome.interrupted) interrupted = true;
    if (outcome.error != 0) {
      error = outcome.error;
      return false;
    }
    if (outcome.done) return true;
  }
}

// The kernel's links and routes, read on a socket of its own so that the
// replies never mix with the watched notifications.
bool readKernelState(NetlinkRouteTable& table, int& error) {
  const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (socket < 0) {
    error = errno;
    return false;
  }
  // A kernel that never answers must not hold start-up.
  timeval timeout{5, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  bool complete = false;
  for (int attempt = 0; attempt < kDumpTries && !complete; ++attempt) {
    table.clear();
    bool interrupted = false;
    const std::uint32_t sequence = static_cast<std::uint32_t>(attempt) * 2 + 1;
    if (!dumpInto(socket, RTM_GETLINK, sequence, table, interrupted, error) ||
        !dumpInto(socket, RTM_GETROUTE, sequence + 1, table, interrupted, error)) {
      ::close(socket);
      return false;
    }
    complete = !interrupted || attempt + 1 == kDumpTries;
  }
  ::close(socket);
  return true;
}

// The socket that receives the kernel's notifications of link, route and
// IPv4 address changes; -1 with `error` set when it cannot be opened.
int openEventSocket(int& error) {
  const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (socket < 0) {
    error = errno;
    return -1;
  }
  // Room for a burst (an interface coming up brings many routes); an
  // overflow is still noticed (ENOBUFS) and answered with a fresh read.
  const int bufferSize = 256 * 1024;
  ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize));
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR;
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) < 0) {
    error = errno;
    ::close(socket);
    return -1;
  }
  return socket;
}

// The live monitor. Its table belongs to the notifier thread while that
// runs, and to whoever starts or stops it otherwise (start and stop are
// serialised by threadMutex_, and the join orders the thread's writes).
class NetlinkMonitor final : public ReachabilityMonitor,
                             public std::enable_shared_from_this<NetlinkMonitor> {
 public:
  NetlinkMonitor(int eventSocket, StateReader readState, NetlinkRouteTable table)
      : eventSocket_(eventSocket),
        readState_(std::move(readState)),
        table_(std::move(table)),
        status_(static_cast<int>(table_.status())) {}

  ~NetlinkMonitor() override {
    stopNotifier();
    ::close(eventSocket_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }

  bool startNotifier() override {
    base::MutexLock lock(threadMutex_);
    if (thread_.joinable()) {
      if (!threadEnded_.load()) return true;
      thread_.join();
    }
    if (wakeFd_ < 0) {
      wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (wakeFd_ < 0) {
        base::logError(kLog) << "cannot watch network changes: " << errorText(errno);
        return false;
      }
    }
    stopRequested_.store(false);
    threadEnded_.store(false);
    thread_ = std::thread([this, wake = wakeFd_] { watch(wake); });
    return true;
  }

  void stopNotifier() override {
    base::MutexLock lock(threadMutex_);
    if (!thread_.joinable()) return;
    stopRequested_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof(one));
    thread_.join();
    // Notifications still on their way to the main loop are dropped: every
    // one of them carries an older generation.
    generation_.fetch_add(1);
    std::uint64_t drained = 0;
    [[maybe_unused]] const ssize_t drainedSize = ::read(wakeFd_, &drained, sizeof(drained));
  }

  NetworkStatus currentReachabilityStatus() const override {
    return static_cast<NetworkStatus>(status_.load());
  }

 private:
  // The notifier thread: waits for notifications or the stop signal.
  void watch(int wakeFd) {
    std::vector<std::uint8_t> buffer(kReceiveBufferSize);
    while (!stopRequested_.load()) {
      pollfd descriptors[2] = {{eventSocket_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
      if (::poll(descriptors, 2, -1) < 0) {
        if (errno == EINTR) continue;
        endWatching("cannot wait for network changes: " + errorText(errno));
        return;
      }
      if (stopRequested_.load()) break;
      if (descriptors[0].revents == 0) continue;
      const bool goOn = receiveAll(buffer);
      // What was read before the source failed still counts.
      publish();
      if (!goOn) return;
    }
    threadEnded_.store(true);
  }

  // Applies every datagram waiting on the socket. False when watching ended.
  bool receiveAll(std::vector<std::uint8_t>& buffer) {
    for (;;) {
      const Datagram datagram = receiveDatagram(eventSocket_, buffer, MSG_DONTWAIT);
      if (datagram.size < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        if (errno == EINTR) continue;
        // The kernel dropped notifications that did not fit: read afresh.
        if (errno == ENOBUFS) {
          reread();
          continue;
        }
        endWatching("cannot read network changes: " + errorText(errno));
        return false;
      }
      if (datagram.size == 0) {
        endWatching("the source of network changes closed");
        return false;
      }
      if (!datagram.fromKernel) continue;
      if (datagram.truncated) {
        reread();
        continue;
      }
      const NetlinkRouteTable::Outcome outcome =
          table_.apply(buffer.data(), static_cast<std::size_t>(datagram.size));
      if (outcome.needsReread) reread();
    }
  }

  // Replaces the table with the kernel's current state; on failure the
  // table stays and the next notifications keep amending it.
  void reread() {
    NetlinkRouteTable fresh;
    if (readState_ && readState_(fresh)) {
      table_ = std::move(fresh);
    } else {
      base::logWarning(kLog) << "cannot read the network state again; keeping the last one";
    }
  }

  // Posts the change notification when the status differs from the last one.
  void publish() {
    const int status = static_cast<int>(table_.status());
    if (status_.exchange(status) == status) return;
    std::weak_ptr<NetlinkMonitor> weak = weak_from_this();
    const std::uint64_t generation = generation_.load();
    base::RunLoop::main().post([weak, generation] {
      auto monitor = weak.lock();
      if (!monitor || monitor->generation_.load() != generation) return;
      base::NotificationCenter::defaultCenter().post(kReachabilityChangedNotification,
                                                     monitor.get());
    });
  }

  void endWatching(const std::string& why) {
    base::logError(kLog) << why << "; the network status stays as last read";
    threadEnded_.store(true);
  }

  const int eventSocket_;
  const StateReader readState_;
  NetlinkRouteTable table_;  // see the class comment
  std::atomic<int> status_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> threadEnded_{false};
  // Counts stops; a notification posted before a stop is not delivered.
  std::atomic<std::uint64_t> generation_{0};

  base::Mutex threadMutex_;
  std::thread thread_ ORV_GUARDED_BY(threadMutex_);
  int wakeFd_ ORV_GUARDED_BY(threadMutex_) = -1;
};

// The live monitor over an opened event socket, or the stand-in of a machine
// without netlink when the socket could not be opened (`openFailure` says
// why) or the state cannot be read (`readError`, when given, holds the errno).
std::shared_ptr<ReachabilityMonitor> liveMonitor(int eventSocket, const std::string& openFailure,
                                                 ReachabilityMonitor::StateReader readState,
                                                 const std::shared_ptr<int>& readError) {
  if (eventSocket < 0) return unavailableMonitor(openFailure);
  NetlinkRouteTable table;
  if (!readState || !readState(table)) {
    ::close(eventSocket);
    std::string why = "the current links and routes cannot be read";
    if (readError && *readError != 0) why += ": " + errorText(*readError);
    return unavailableMonitor(why);
  }
  return std::make_shared<NetlinkMonitor>(eventSocket, std::move(readState), std::move(table));
}

}  // namespace

const char* networkStatusName(NetworkStatus status) {
  switch (status) {
    case NetworkStatus::ReachableViaWiFi:
      return "wifi";
    case NetworkStatus::ReachableViaWWAN:
      return "cellular";
    case NetworkStatus::NotReachable:
      break;
  }
  return "none";
}

std::optional<NetworkStatus> parseNetworkStatusName(std::string_view name) {
  if (name == "wifi") return NetworkStatus::ReachableViaWiFi;
  if (name == "cellular") return NetworkStatus::ReachableViaWWAN;
  if (name == "none") return NetworkStatus::NotReachable;
  return std::nullopt;
}

void ReachabilityMonitor::setFixedStatus(std::optional<NetworkStatus> status) {
  fixedNetworkStatus.store(status ? static_cast<int>(*status) : -1);
}

std::optional<NetworkStatus> ReachabilityMonitor::fixedStatus() {
  const int fixed = fixedNetworkStatus.load();
  if (fixed < 0) return std::nullopt;
  return static_cast<NetworkStatus>(fixed);
}

std::shared_ptr<ReachabilityMonitor> ReachabilityMonitor::reachabilityForInternetConnection() {
  if (const int fixed = fixedNetworkStatus.load(); fixed >= 0) {
    return std::make_shared<FixedMonitor>(static_cast<NetworkStatus>(fixed), true);
  }
  int openError = 0;
  // Subscribed before the state is read, so that no change falls between.
  const int eventSocket = openEventSocket(openError);
  auto readError = std::make_shared<int>(0);
  StateReader readState = [readError](NetlinkRouteTable& table) {
    return readKernelState(table, *readError);
  };
  return liveMonitor(eventSocket, errorText(openError), std::move(readState), readError);
}

std::shared_ptr<ReachabilityMonitor> ReachabilityMonitor::liveMonitorForTesting(
    int eventDescriptor, StateReader readState) {
  return liveMonitor(eventDescriptor, "no event source", std::move(readState), nullptr);
}

}  // namespace net
