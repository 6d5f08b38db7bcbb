/*
 * Answers account queries from the setup given at construction and logs access, list and renew
 * requests as text. Each of those is logged first, then its answer is read under mutex_;
 * completions get copied values later, from a queued task that runs without this lock.
 */
#include "platform/device/TestAccountStore.h"

#include <utility>

#include "platform/base/SerialQueue.h"

namespace device {

namespace {

const char* typeName(AccountType type) {
  return type == AccountType::Facebook ? "facebook" : "twitter";
}

}  // namespace

void TestAccountStore::record(std::string call) {
  base::LockGuard lock(mutex_);
  calls_.push_back(std::move(call));
}

std::vector<std::string> TestAccountStore::calls() const {
  base::LockGuard lock(mutex_);
  return calls_;
}

bool TestAccountStore::hasAccountType(AccountType type) {
  base::LockGuard lock(mutex_);
  // Twitter is there whatever the setup says, and this query leaves no entry in calls_.
  return type == AccountType::Twitter || setup_.hasFacebookType;
}

void TestAccountStore::requestAccessToAccountsWithType(AccountType type,
                                                       const AccountAccessOptions& options,
                                                       AccessCompletion completion) {
  // App id 42 with permissions email and likes logs "access facebook 42 email likes".
  std::string call = std::string("access ") + typeName(type) + " " + options.appId;
  for (const auto& permission : options.permissions) call += " " + permission;
  record(std::move(call));
  bool granted = false;
  std::int32_t errorCode = 0;
  {
    base::LockGuard lock(mutex_);
    granted = setup_.granted;
    errorCode = setup_.errorCode;
  }
  // Without a completion the request still stays in the log.
  if (!completion) return;
  // The task captures values and not the store, so it may run after the store is gone.
  base::dispatchGlobal(base::QueuePriority::Default,
                       [completion, granted, errorCode] { completion(granted, errorCode); });
}

std::optional<std::vector<DeviceAccount>> TestAccountStore::accountsWithAccountType(
    AccountType type) {
  record(std::string("accounts ") + typeName(type));
  base::LockGuard lock(mutex_);
  return type == AccountType::Facebook ? setup_.facebookAccounts : setup_.twitterAccounts;
}

void TestAccountStore::renewCredentialsForAccount(const DeviceAccount& account,
                                                  RenewCompletion completion) {
  record("renew " + account.identifier);
  bool renewed = false;
  {
    base::LockGuard lock(mutex_);
    renewed = setup_.renewed;
  }
  if (!completion) return;
  base::dispatchGlobal(base::QueuePriority::Default,
                       [completion, renewed] { completion(renewed); });
}

}  // namespace device
