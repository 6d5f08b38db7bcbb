#include "platform/device/AccountStore.h"

#include "platform/base/Mutex.h"
#include "platform/base/SerialQueue.h"

namespace device {

namespace {

// Linux keeps no accounts of social networks: every access is refused.
class SystemAccountStore final : public AccountStore {
 public:
  bool available() const override { return false; }
  bool hasAccountType(AccountType) override { return false; }
  void requestAccessToAccountsWithType(AccountType, const AccountAccessOptions&,
                                       AccessCompletion completion) override {
    if (!completion) return;
    base::dispatchGlobal(base::QueuePriority::Default,
                         [completion] { completion(false, kNotAvailableError); });
  }
  std::optional<std::vector<DeviceAccount>> accountsWithAccountType(AccountType) override {
    return std::nullopt;
  }
  void renewCredentialsForAccount(const DeviceAccount&, RenewCompletion completion) override {
    if (!completion) return;
    base::dispatchGlobal(base::QueuePriority::Default, [completion] { completion(false); });
  }
};

base::Mutex storeMutex;
std::shared_ptr<AccountStore> installedStore ORV_GUARDED_BY(storeMutex);

}  // namespace

std::shared_ptr<AccountStore> AccountStore::installed() {
  base::LockGuard lock(storeMutex);
  if (!installedStore) installedStore = std::make_shared<SystemAccountStore>();
  return installedStore;
}

void AccountStore::install(std::shared_ptr<AccountStore> store) {
  base::LockGuard lock(storeMutex);
  installedStore = std::move(store);
}

}  // namespace device
