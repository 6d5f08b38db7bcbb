#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Mutex.h"
#include "platform/device/AccountStore.h"

namespace device {

// An account store for tests: answers as the test sets it up and records
// what was asked. Completions run on the global queue, as a store's do.
class TestAccountStore final : public AccountStore {
 public:
  struct Setup {
    bool hasFacebookType = true;
    bool granted = true;
    std::int32_t errorCode = 0;
    // The Facebook accounts; nothing: the store gives no list.
    std::optional<std::vector<DeviceAccount>> facebookAccounts{};
    std::optional<std::vector<DeviceAccount>> twitterAccounts{};
    bool renewed = true;
  };

  explicit TestAccountStore(Setup setup) : setup_(std::move(setup)) {}

  bool available() const override { return true; }
  bool hasAccountType(AccountType type) override;
  void requestAccessToAccountsWithType(AccountType type, const AccountAccessOptions& options,
                                       AccessCompletion completion) override;
  std::optional<std::vector<DeviceAccount>> accountsWithAccountType(AccountType type) override;
  void renewCredentialsForAccount(const DeviceAccount& account,
                                  RenewCompletion completion) override;

  // What was asked, in order: "access facebook <appId> <permissions...>",
  // "accounts facebook", "renew <identifier>".
  std::vector<std::string> calls() const;

 private:
  void record(std::string call);

  mutable base::Mutex mutex_;
  Setup setup_ ORV_GUARDED_BY(mutex_);
  std::vector<std::string> calls_ ORV_GUARDED_BY(mutex_);
};

}  // namespace device
