#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/base/Mutex.h"

namespace crypto {

// The program's secrets (access tokens), kept out of its databases, which
// are backed up and may be uploaded for support: named items in one file
// that only the user can read (mode 0600), written atomically and excluded
// from the device backup. The file is a JSON object of item names and
// values; values are not encrypted.
//
// A damaged file is logged and read as empty; the next write replaces it.
// Failures are values (false, nothing) with a logged line; item values never
// appear in a log line. Any thread; one store object per file.
class SecretStore {
 public:
  // `backupAttributeName`: the extended attribute (without "user.") that
  // keeps a file out of the device backup.
  SecretStore(std::string path, std::string backupAttributeName);

  const std::string& path() const { return path_; }
  // The value of an item, or nothing when there is none.
  std::optional<std::string> item(const std::string& name) const;
  // Stores an item (replacing one of the same name); false when the file
  // cannot be written (the previous contents stay).
  bool setItem(const std::string& name, const std::string& value);
  // Removes an item; true when it is gone afterwards (also when there was none).
  bool removeItem(const std::string& name);

 private:
  const std::string path_;
  const std::string backupAttributeName_;
  mutable base::Mutex fileMutex_;  // serialises reading and rewriting the file
};

}  // namespace crypto
