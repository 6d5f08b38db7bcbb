#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The system's store of the user's social-network and microblog accounts:
// access to an account type, the accounts with their token and user name,
// and the renewal of an account's credentials. Linux has none: the installed
// store is unavailable and refuses every access with kNotAvailableError.
// Tests install a TestAccountStore.
namespace device {

enum class AccountType { Facebook, Twitter };

struct DeviceAccount {
  std::string identifier;
  std::string userName;
  // The OAuth token of the account's credential; empty without one.
  std::string oauthToken;
};

// What an access request asks for (the social network's application id and
// its permissions).
struct AccountAccessOptions {
  std::string appId;
  std::vector<std::string> permissions;
};

class AccountStore {
 public:
  // The access errors the callers tell apart: no account of the type is set
  // up on the device; the store does not exist on this system.
  static constexpr std::int32_t kAccountNotFoundError = 6;
  static constexpr std::int32_t kNotAvailableError = -1;

  using AccessCompletion = std::function<void(bool granted, std::int32_t errorCode)>;
  using RenewCompletion = std::function<void(bool renewed)>;

  virtual ~AccountStore() = default;

  // Whether this system has an account store at all.
  virtual bool available() const = 0;
  // Whether the store knows the account type.
  virtual bool hasAccountType(AccountType type) = 0;
  // Asks for access; `completion` runs on a thread of the store, never the
  // caller's.
  virtual void requestAccessToAccountsWithType(AccountType type,
                                               const AccountAccessOptions& options,
                                               AccessCompletion completion) = 0;
  // The accounts of the type; nothing when the store gives no list.
  virtual std::optional<std::vector<DeviceAccount>> accountsWithAccountType(AccountType type) = 0;
  // Renews the account's credentials; `completion` on a thread of the store.
  virtual void renewCredentialsForAccount(const DeviceAccount& account,
                                          RenewCompletion completion) = 0;

  // The installed store (by default the system's, unavailable on Linux).
  // Any thread.
  static std::shared_ptr<AccountStore> installed();
  // Installs `store`; null puts the system's back.
  static void install(std::shared_ptr<AccountStore> store);
};

}  // namespace device
