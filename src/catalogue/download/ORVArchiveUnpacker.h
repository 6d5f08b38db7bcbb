#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ORVArchiveUnpackerDelegate;

// Unpacks a zip archive (map, article and style-sheet archives) into a
// directory. Downloaded archives are untrusted:
//  - an entry name is read as UTF-8 with backslashes taken as slashes; a name
//    that is absolute, contains a ".." part, or is empty, and an entry that is
//    a symbolic link, is refused, and the whole unpacking fails;
//  - a path named by two entries (but a directory named again) refuses the
//    whole archive: the copy that would win is not the one a reader saw;
//  - the caller's entry rule names what the archive may bring; an entry it
//    refuses refuses the whole archive, before anything is written;
//  - the sizes the archive declares may add up to at most the caller's
//    bound, and unpacking stops the moment the bytes written pass it;
//  - entries are written into a staging directory inside the target
//    (".unpacking-<pid>-<id>", see ORVStagingFolders) and moved into place
//    only when the whole archive unpacked (and its checksums held), and when
//    no directory of it would take the place of a file; on failure or
//    cancellation the staging directory is removed and the target is left as
//    it was.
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
  // What an entry rule says of an entry: refused (the whole archive is
  // refused), installed, or installed only when nothing of its top-level
  // name is in place (a shared folder, such as a style sheet, that is
  // never overwritten: its entries are then left out).
  enum class EntryVerdict { Refuse, Install, InstallWhenMissing };
  // Receives the relative path of an entry (as safeEntryPath() gives it) and
  // whether it is a directory.
  using EntryRule = std::function<EntryVerdict(const std::string& path, bool isDirectory)>;
  // No rule: every safe entry is installed.
  void setEntryRule(EntryRule rule) { entryRule_ = std::move(rule); }
  // The most bytes the archive may unpack to, all entries together; nothing: no bound.
  void setMaximumUnpackedBytes(std::optional<std::uint64_t> bytes) { maximumBytes_ = bytes; }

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
  // The paths in the target that the last unpacking put where nothing was
  // (files, and directories moved in whole), so that an installation that
  // fails later can take away what it added.
  const std::vector<std::string>& addedPaths() const { return added_; }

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
  // The entries to unpack (by index), after the names, the entry rule and
  // the declared sizes were checked; nothing when the archive is refused.
  std::optional<std::vector<bool>> checkEntries(const std::string& directory);
  bool unpackInto(const std::string& staging, const std::vector<bool>& wanted, bool skipBackupFlag);
  bool writeCurrentEntry(const std::string& path, std::uint64_t& written);

  void* archive_ = nullptr;  // minizip's unzFile
  std::string archivePath_;
  std::uint64_t total_ = 0;
  std::atomic<bool> cancelled_{false};
  ORVArchiveUnpackerDelegate* delegate_ = nullptr;
  std::function<void()> willMoveIntoPlace_;
  EntryRule entryRule_;
  std::optional<std::uint64_t> maximumBytes_;
  std::vector<std::string> added_;
};
