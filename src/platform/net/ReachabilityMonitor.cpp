#include "platform/net/ReachabilityMonitor.h"

#include <atomic>

namespace net {

namespace {

std::atomic<int> fixedStatus{-1};

class FixedMonitor final : public ReachabilityMonitor {
 public:
  explicit FixedMonitor(NetworkStatus status) : status_(status) {}
  bool startNotifier() override { return true; }
  void stopNotifier() override {}
  NetworkStatus currentReachabilityStatus() const override { return status_; }

 private:
  NetworkStatus status_;
};

}  // namespace

void ReachabilityMonitor::setFixedStatus(std::optional<NetworkStatus> status) {
  fixedStatus.store(status ? static_cast<int>(*status) : -1);
}

// Until the routing-table reader lands every monitor reports Wi-Fi.
std::shared_ptr<ReachabilityMonitor> ReachabilityMonitor::reachabilityForInternetConnection() {
  const int fixed = fixedStatus.load();
  return std::make_shared<FixedMonitor>(fixed < 0 ? NetworkStatus::ReachableViaWiFi
                                                  : static_cast<NetworkStatus>(fixed));
}

}  // namespace net
