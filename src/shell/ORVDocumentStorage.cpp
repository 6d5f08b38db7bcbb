/*
 * Chooses the directory for the program's data and sets or removes the backup exclusion mark on
 * single files. The system version decides whether the mark is available, and that answer decides
 * the directory. Both results are cached under one mutex, so the choice holds until a reset.
 */
#include "shell/ORVDocumentStorage.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include <sys/xattr.h>

#include "platform/base/Files.h"
#include "platform/base/Mutex.h"
#include "platform/base/Paths.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/DeviceFacts.h"

namespace {

base::Mutex storageMutex;
std::optional<std::string> cachedStoragePath ORV_GUARDED_BY(storageMutex);
std::optional<bool> cachedAttributeAvailable ORV_GUARDED_BY(storageMutex);

bool computeAttributeAvailable() {
  std::string version = device::facts().systemVersion;
  // Needed because "5.0" reads as 5 and would pass the test below. Only this exact text is
  // excluded: "5.0.1" gives true, "4.3" false.
  if (version == "5.0") return false;
  return std::atoi(version.c_str()) > 4;
}

}  // namespace

std::string ORVDocumentStorage::storagePath() {
  // Asked before locking, since the call takes storageMutex itself.
  bool available = isBackupXAttributeAvailable();
  base::LockGuard lock(storageMutex);
  if (!cachedStoragePath) {
    if (available) {
      cachedStoragePath = base::paths().documents;
    } else {
      cachedStoragePath = legacyStoragePath();
      base::UserDefaults::standard().setBool(kLegacyStoragePathUsedKey, true);
    }
  }
  return *cachedStoragePath;
}

void ORVDocumentStorage::addSkipBackupAttributeToFile(const std::string& path) {
  if (!base::files::exists(path)) return;
  base::files::setExcludedFromBackup(path, kBackupAttributeName);
}

void ORVDocumentStorage::removeSkipBackupAttributeToFile(const std::string& path) {
  // The "user." prefix is added here because removexattr needs the full attribute name.
  std::string name = std::string("user.") + kBackupAttributeName;
  ::removexattr(path.c_str(), name.c_str());
}

bool ORVDocumentStorage::isBackupXAttributeAvailable() {
  base::LockGuard lock(storageMutex);
  if (!cachedAttributeAvailable) cachedAttributeAvailable = computeAttributeAvailable();
  return *cachedAttributeAvailable;
}

std::string ORVDocumentStorage::legacyStoragePath() {
  return base::paths().caches;
}

void ORVDocumentStorage::resetForTesting() {
  base::LockGuard lock(storageMutex);
  cachedStoragePath.reset();
  cachedAttributeAvailable.reset();
}
