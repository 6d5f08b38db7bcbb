#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class ORVArchiveUnpackerDelegate;

// Unpacks a zip archive (map, article and style-sheet archives) into a
// directory. Downloaded archives are untrusted:
//  - an entry name is read as UTF-8 with backslashes taken as slashes; a name
//    that is absolute, contains a ".." part, or is empty, and an entry that is
//    a symbolic link, is refused, and the whole unpacking fails;
//  - entries are written into a staging directory inside the target
//    (".unpacking-<random>") and moved into place only when the whole archive
//    unpacked (and its checksums held); on failure or cancellation the
//    staging directory is removed and the target is left as it was.
//
// Use: unzipOpenFile(), unzipFileToOverWriteSkipBackupFlag(), unzipCloseFile(),
// on one thread; cancelUnpacking() from any thread.
class ORVArchiveUnpacker {
 public:
  ORVArchiveUnpacker();
  ~ORVArchiveUnpacker();
  ORVArchiveUnpacker(const ORVArchiveUnpacker&) = delete;
  ORVArchiveUnpacker& operator=(const ORVArchiveUnpacker&) = delete;

  // Not owned; must outlive the unpacking. May be null.
  void setDelegate(ORVArchiveUnpackerDelegate* delegate) { delegate_ = delegate; }
  // Runs when the whole archive has been unpacked into the staging directory,
  // just before its files are moved into place (on the unpacking thread).
  void setWillMoveIntoPlace(std::function<void()> hook) { willMoveIntoPlace_ = std::move(hook); }

  // Opens the archive and records its number of entries; false (logged) when
  // it cannot be opened.
  bool unzipOpenFile(const std::string& path);
  // Unpacks every entry into `directory` (created when missing), marking each
  // written file as excluded from backup when `skipBackupFlag` is set. An
  // existing file of the same name is replaced when `overwrite` is set, else
  // kept. The delegate hears of every entry written (directories included).
  // False when an entry was refused or could not be read or written, or when
  // unpacking was cancelled; then nothing in `directory` has changed.
  bool unzipFileToOverWriteSkipBackupFlag(const std::string& directory, bool overwrite,
                                          bool skipBackupFlag);
  // Closes the archive; false when none was open or closing failed.
  bool unzipCloseFile();

  // Asks a running unpacking to stop after the piece it is writing. Any thread.
  void cancelUnpacking() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_.load(); }

  std::uint64_t totalFiles() const { return total_; }

  // The relative path an entry name stands for ("a\\b/c.txt" -> "a/b/c.txt",
  // "./a//b" -> "a/b"), or nothing when the name must be refused (absolute,
  // a ".." part, empty). `isDirectory` tells whether the name ended in a
  // slash or a backslash.
  static std::optional<std::string> safeEntryPath(std::string_view name, bool& isDirectory);

 private:
  bool unpackInto(const std::string& staging, bool skipBackupFlag);
  bool writeCurrentEntry(const std::string& path);

  void* archive_ = nullptr;  // minizip's unzFile
  std::string archivePath_;
  std::uint64_t total_ = 0;
  std::atomic<bool> cancelled_{false};
  ORVArchiveUnpackerDelegate* delegate_ = nullptr;
  std::function<void()> willMoveIntoPlace_;
};
