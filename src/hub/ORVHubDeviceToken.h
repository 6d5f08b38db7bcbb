#pragma once

#include <optional>
#include <string>

// The push device token the Hub last accepted for this device: what the sync
// sends again after an account's first pull, what a log-out asks the Hub to
// forget, and what a new registration is compared with. It is a secret: kept
// in the secret store of the Hub's persistence controller (never in the user
// defaults, never in a log line). It belongs to the device, so a log-out
// keeps it.
//
// A token an earlier version left in the user defaults ("devToken") moves
// into the secret store at the first read or write and leaves the defaults.
// Any thread.
class ORVHubDeviceToken {
 public:
  ORVHubDeviceToken() = delete;

  // The secret store's item of the token.
  static constexpr const char* kSecretItem = "pushDeviceToken";
  // Where earlier versions kept it.
  static constexpr const char* kLegacyUserDefaultsKey = "devToken";

  // The stored token; nothing when none is stored (or it is empty).
  static std::optional<std::string> stored();
  // Stores the token; false (logged, without the token) when the secret
  // store cannot be written.
  static bool store(const std::string& token);
};
