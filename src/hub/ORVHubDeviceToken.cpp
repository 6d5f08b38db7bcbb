#include "hub/ORVHubDeviceToken.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "hub/ORVHubPersistController.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "platform/crypto/SecretStore.h"

namespace {

constexpr const char* kDeviceTokenLog = "hub";

// Serialises the move out of the user defaults, so that two threads do not
// both copy the old value over a token stored meanwhile.
std::mutex migrationMutex;

// Moves a token of the user defaults into the secret store. A token already
// in the store is newer and stays; the old value is then only removed. On a
// failed write the old value stays where it is, for the next try.
void migrateFromUserDefaults(crypto::SecretStore& store) {
  std::lock_guard lock(migrationMutex);
  auto& defaults = base::UserDefaults::standard();
  if (!defaults.objectForKey(ORVHubDeviceToken::kLegacyUserDefaultsKey)) return;
  const auto old = defaults.stringForKey(ORVHubDeviceToken::kLegacyUserDefaultsKey);
  if (old && !old->empty() && !store.item(ORVHubDeviceToken::kSecretItem)) {
    if (!store.setItem(ORVHubDeviceToken::kSecretItem, *old)) {
      base::logError(kDeviceTokenLog)
          << "the push device token could not be moved to the secret store";
      return;
    }
  }
  defaults.removeObjectForKey(ORVHubDeviceToken::kLegacyUserDefaultsKey);
}

}  // namespace

std::optional<std::string> ORVHubDeviceToken::stored() {
  const auto hub = ORVHubPersistController::sharedInstance();
  auto& store = hub->secretStore();
  migrateFromUserDefaults(store);
  auto token = store.item(kSecretItem);
  if (token && token->empty()) return std::nullopt;
  return token;
}

bool ORVHubDeviceToken::store(const std::string& token) {
  const auto hub = ORVHubPersistController::sharedInstance();
  auto& store = hub->secretStore();
  migrateFromUserDefaults(store);
  if (!store.setItem(kSecretItem, token)) {
    base::logError(kDeviceTokenLog) << "the push device token could not be stored";
    return false;
  }
  return true;
}
