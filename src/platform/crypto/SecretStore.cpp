/*
 * Keeps named secrets in one JSON file without caching them: each lookup or change reads the file
 * again under fileMutex_. A change edits the parsed items and writes the whole object back,
 * readable by its owner only, then marks the file as excluded from backup.
 */
#include "platform/crypto/SecretStore.h"

#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"

namespace crypto {

namespace {

constexpr const char* kSecretStoreLog = "secrets";
constexpr unsigned kOwnerOnly = 0600;
// A handful of tokens and keys.
constexpr std::size_t kMaxStoreBytes = 1u << 20;

// The items of the file; empty when it is missing or damaged (kept aside, logged).
nlohmann::json readItems(const std::string& path) {
  auto items = base::readStoredJson(path, {.maxBytes = kMaxStoreBytes,
                                           .component = kSecretStoreLog,
                                           .what = "the secret store",
                                           .consequence = "it is read as empty"});
  return items ? std::move(*items) : nlohmann::json::object();
}

}  // namespace

SecretStore::SecretStore(std::string path, std::string backupAttributeName)
    : path_(std::move(path)), backupAttributeName_(std::move(backupAttributeName)) {}

std::optional<std::string> SecretStore::item(const std::string& name) const {
  base::LockGuard lock(fileMutex_);
  const nlohmann::json items = readItems(path_);
  const auto found = items.find(name);
  // A value that is not a string reads as absent, because get would throw on it.
  if (found == items.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

bool SecretStore::setItem(const std::string& name, const std::string& value) {
  // Held from the read to the write; otherwise two threads could start from the same items and the
  // later write would drop the other's change.
  base::LockGuard lock(fileMutex_);
  nlohmann::json items = readItems(path_);
  items[name] = value;
  std::string text;
  try {
    // dump throws on text that is not UTF-8. This happens before the file is touched, so the
    // stored items stay, and the log line names the item but not its value.
    text = items.dump();
  } catch (const nlohmann::json::exception&) {
    base::logError(kSecretStoreLog) << "the item " << name << " is not UTF-8 text; not stored";
    return false;
  }
  if (!base::files::writeFileAtomically(path_, text, kOwnerOnly)) return false;
  // The item is already stored here, so the outcome of this step does not change the result.
  base::files::setExcludedFromBackup(path_, backupAttributeName_);
  return true;
}

bool SecretStore::removeItem(const std::string& name) {
  base::LockGuard lock(fileMutex_);
  nlohmann::json items = readItems(path_);
  // Nothing to remove means no rewrite; a file that was read as empty also ends here.
  if (!items.contains(name)) return true;
  items.erase(name);
  if (!base::files::writeFileAtomically(path_, items.dump(), kOwnerOnly)) return false;
  base::files::setExcludedFromBackup(path_, backupAttributeName_);
  return true;
}

}  // namespace crypto
