#pragma once

#include <string>

// The one directory that holds the program's own data (maps list, catalogue
// copy, downloaded maps, Hub database, place photos), and the mark that keeps
// a file out of the backup. Class operations only.
//
// Threads: any thread. The storage path and the attribute availability are
// computed once under a lock and cached for the process (until ORVShellSetup
// resets the caches in tests); later calls return the same path.
class ORVDocumentStorage {
 public:
  ORVDocumentStorage() = delete;

  // The backup exclusion mark, the extended attribute "user." + this name with
  // the one-byte value 1.
  static constexpr const char* kBackupAttributeName = "com.apple.MobileBackup";
  // Set to true whenever the process falls back to the caches directory.
  static constexpr const char* kLegacyStoragePathUsedKey = "PSLegacyStoragePathUsed";

  // The storage directory: base::paths().documents when the backup attribute
  // is available, else legacyStoragePath() (and "PSLegacyStoragePathUsed" is
  // stored as true). Callers join file names to it. The directories are those
  // set by ORVShellSetup::configure(), which must run first.
  static std::string storagePath();
  // Sets the backup exclusion mark. A missing file or a file system without
  // extended attributes: nothing happens (at most one logged line).
  static void addSkipBackupAttributeToFile(const std::string& path);
  // Removes the mark; a file without it stays unchanged; errors are ignored.
  static void removeSkipBackupAttributeToFile(const std::string& path);
  // Whether the system honours the mark: the system version (device::facts())
  // "5.0" gives false, otherwise its leading integer above 4 gives true.
  static bool isBackupXAttributeAvailable();
  // The caches directory (base::paths().caches).
  static std::string legacyStoragePath();

  static void resetForTesting();
};
