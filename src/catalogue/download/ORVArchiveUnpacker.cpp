/*
 * Unpacks a zip file into a target directory, doing all its checks before anything is placed
 * there. Opening records the entry count. checkEntries() then walks the archive without writing
 * and yields one flag per entry, and unpackInto() walks it again in the same order and looks the
 * flags up by index. Entries land in a staging directory, from which fitsInPlace() and
 * moveIntoPlace() bring them into the target. These steps share the open handle, the count and the
 * cancel flag, so they must run in the order open, unpack, close on one thread; the cancel flag is
 * atomic and may be set from another.
 */
#include "catalogue/download/ORVArchiveUnpacker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include <minizip/unzip.h>
#include <sys/stat.h>

#include "catalogue/download/ORVArchiveUnpackerDelegate.h"
#include "catalogue/download/ORVStagingFolders.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/TestSteps.h"
#include "shell/ORVDocumentStorage.h"

namespace {

constexpr const char* kArchiveUnpackerLog = "unzip";
// Cancellation and the byte bound are checked once per chunk, so this is also the most data
// written after a cancel request.
constexpr std::size_t kChunkSize = 4096;
constexpr unsigned long kMadeOnUnix = 3;

unzFile handle(void* archive) {
  return static_cast<unzFile>(archive);
}

// The upper 16 bits of the external attributes hold a Unix file mode only if the archive was made
// on Unix, which the high byte of the version field tells. For example 0xA1FF0000 shifted down is
// 0xA1FF, and its type bits 0xA000 are S_IFLNK. Without the first test, attributes from another
// system could be misread as a link.
bool isSymbolicLink(const unz_file_info64& info) {
  bool madeOnUnix = (info.version >> 8) == kMadeOnUnix;
  return madeOnUnix && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK;
}

std::string parentOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

// Whether the archive ends with a whole end-of-central-directory record. minizip
// reads the fields of a cut-off record as zeros, which would make a truncated
// archive look like a valid empty one.
bool hasCompleteEndRecord(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in || std::fseek(in.get(), 0, SEEK_END) != 0) return false;
  const long size = std::ftell(in.get());
  // The record is 22 bytes long without its comment, and the comment's length is a 16-bit field,
  // so the record must start within the last 22 + 65535 bytes. Reading more of the file would gain
  // nothing.
  constexpr long kRecord = 22;
  constexpr long kMaxComment = 0xFFFF;
  if (size < kRecord) return false;
  const long tailSize = std::min(size, kRecord + kMaxComment);
  std::vector<unsigned char> tail(static_cast<std::size_t>(tailSize));
  if (std::fseek(in.get(), size - tailSize, SEEK_SET) != 0 ||
      std::fread(tail.data(), 1, tail.size(), in.get()) != tail.size()) {
    return false;
  }
  // Searches backwards, and the first signature met decides. In a whole 1000-byte archive without
  // a comment the record starts at 978, and 978 + 22 + 0 = 1000 holds. With its last 5 bytes cut
  // off the search starts at 973, the signature at 978 is out of reach, and the archive is
  // refused.
  for (long i = tailSize - kRecord; i >= 0; --i) {
    const unsigned char* p = tail.data() + i;
    if (p[0] == 'P' && p[1] == 'K' && p[2] == 5 && p[3] == 6) {
      // The comment length is stored low byte first in the record's last two bytes; the record
      // counts as whole only if the comment ends exactly where the file does.
      const long commentLength = p[20] | (p[21] << 8);
      return i + kRecord + commentLength == tailSize;
    }
  }
  return false;
}

// Whether the unpacked tree `from` can go into `to` without a directory of
// it taking the place of a file (or of anything that is not a directory).
bool fitsInPlace(const std::string& from, const std::string& to, std::string& clash) {
  for (const std::string& name : base::files::listDirectory(from)) {
    const std::string source = base::files::join(from, name);
    const std::string target = base::files::join(to, name);
    // A plain file needs no check here, since moveIntoPlace() deals with whatever stands in its
    // place. A directory with no counterpart in the target is moved whole, so nothing below it can
    // clash.
    if (!base::files::isDirectory(source) || !base::files::exists(target)) continue;
    if (!base::files::isDirectory(target)) {
      clash = target;
      return false;
    }
    if (!fitsInPlace(source, target, clash)) return false;
  }
  return true;
}

// Moves the unpacked tree `from` into `to`, merging with what is there, and
// records in `added` each path that was put where nothing was.
bool moveIntoPlace(const std::string& from, const std::string& to, bool overwrite,
                   std::vector<std::string>& added) {
  for (const std::string& name : base::files::listDirectory(from)) {
    const std::string source = base::files::join(from, name);
    const std::string target = base::files::join(to, name);
    const bool targetExists = base::files::exists(target);
    if (base::files::isDirectory(source)) {
      if (!targetExists) {
        if (!base::files::rename(source, target)) return false;
        // One entry stands for the whole subtree: if "a" is new, "a" is recorded and "a/b" is not.
        // Undoing the move by removing the recorded paths therefore takes the contents along.
        added.push_back(target);
      } else if (!moveIntoPlace(source, target, overwrite, added)) {
        return false;
      }
      continue;
    }
    if (targetExists) {
      // The file that is kept out stays in staging and disappears when the caller removes that
      // directory.
      if (!overwrite) continue;
      // Only a directory has to be cleared first; an existing file is left for the rename to
      // replace. Such a target is not added to the list, because something was there before.
      if (base::files::isDirectory(target) && !base::files::removeAll(target)) return false;
    }
    if (!base::files::rename(source, target)) return false;
    if (!targetExists) added.push_back(target);
  }
  return true;
}

// The first part of a relative path ("a/b/c" -> "a").
std::string topLevelName(const std::string& path) {
  return path.substr(0, path.find('/'));
}

}  // namespace

ORVArchiveUnpacker::ORVArchiveUnpacker() = default;

ORVArchiveUnpacker::~ORVArchiveUnpacker() {
  if (archive_) unzClose(handle(archive_));
}

std::optional<std::string> ORVArchiveUnpacker::safeEntryPath(std::string_view name,
                                                             bool& isDirectory) {
  // Backslashes are converted before the other tests, so "\x" counts as absolute and "a\..\b" as
  // having a ".." part.
  std::string text(name);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  isDirectory = !text.empty() && text.back() == '/';
  if (text.empty() || text.front() == '/') return std::nullopt;
  std::string out;
  std::size_t start = 0;
  // The bound is inclusive so that the text after the last slash is looked at even when empty:
  // "a/" gives the parts "a" and "", and the empty one is skipped.
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    std::string_view part(text.data() + start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  // Names made only of dots and slashes, such as "./", leave nothing and are refused; otherwise
  // they would stand for the target directory itself.
  if (out.empty()) return std::nullopt;
  return out;
}

bool ORVArchiveUnpacker::unzipOpenFile(const std::string& path) {
  // An unpacker holds one archive at a time, so an archive still open is closed before its handle
  // is overwritten.
  if (archive_) unzipCloseFile();
  if (!hasCompleteEndRecord(path)) {
    base::logError(kArchiveUnpackerLog) << "the archive " << path << " is damaged or cut off";
    return false;
  }
  unzFile archive = unzOpen64(path.c_str());
  if (!archive) {
    base::logError(kArchiveUnpackerLog) << "cannot open the archive " << path;
    return false;
  }
  unz_global_info64 info{};
  if (unzGetGlobalInfo64(archive, &info) != UNZ_OK) {
    base::logError(kArchiveUnpackerLog) << "cannot read the directory of the archive " << path;
    unzClose(archive);
    return false;
  }
  // The members are set only after all checks passed. On a failed open archive_ stays null, and a
  // following unpack call returns false.
  archive_ = archive;
  archivePath_ = path;
  total_ = info.number_entry;
  return true;
}

bool ORVArchiveUnpacker::unzipCloseFile() {
  if (!archive_) return false;
  int rc = unzClose(handle(archive_));
  // The handle is dropped whether or not closing succeeded, so that neither the destructor nor a
  // second call closes it again.
  archive_ = nullptr;
  if (rc != UNZ_OK)
    base::logError(kArchiveUnpackerLog) << "cannot close the archive " << archivePath_;
  return rc == UNZ_OK;
}

bool ORVArchiveUnpacker::unzipFileToOverWriteSkipBackupFlag(const std::string& directory,
                                                            bool overwrite, bool skipBackupFlag) {
  // Cleared before the first possible return, so that addedPaths() does not report an earlier run
  // after a failure.
  added_.clear();
  if (!archive_) return false;
  if (!base::files::createDirectories(directory)) {
    base::logError(kArchiveUnpackerLog) << "cannot create " << directory;
    return false;
  }
  // The whole archive is judged before the staging directory is made, so a refused archive writes
  // no entry at all.
  const auto wanted = checkEntries(directory);
  if (!wanted) return false;
  const std::string staging =
      ORVStagingFolders::make(directory, ORVStagingFolders::kUnpackingPrefix);
  if (!base::files::createDirectories(staging)) {
    base::logError(kArchiveUnpackerLog) << "cannot create " << staging;
    ORVStagingFolders::release(staging);
    return false;
  }
  // The cancel flag is read again because a request may arrive after the last entry was finished.
  // The flag is not reset anywhere in this class: a cancelled unpacker stays cancelled, and the
  // next archive needs a new one.
  bool ok = unpackInto(staging, *wanted, skipBackupFlag) && !isCancelled();
  std::string clash;
  // Must come before the hook below, which may remove old files: a clash found later would cost
  // the user the old files and bring no new ones.
  if (ok && !fitsInPlace(staging, directory, clash)) {
    base::logError(kArchiveUnpackerLog)
        << "refusing " << archivePath_ << ": a directory of it would replace " << clash;
    ok = false;
  }
  if (ok) {
    base::teststeps::reached("archive-unpacked");
    if (willMoveIntoPlace_) willMoveIntoPlace_();
    // A cancellation that arrives while the hook runs still prevents the move. Once
    // moveIntoPlace() has started the flag is no longer looked at, so the move runs to its end.
    ok = !isCancelled() && moveIntoPlace(staging, directory, overwrite, added_);
    if (!ok && !isCancelled()) {
      base::logError(kArchiveUnpackerLog) << "cannot move the unpacked files into " << directory;
    }
    if (ok) base::teststeps::reached("files-placed");
    if (!ok) {
      // What was put where nothing was goes again; replaced files are the caller's to keep.
      for (const std::string& path : added_) base::files::removeAll(path);
      added_.clear();
    }
  }
  // Needed after success too: directories merged into existing ones, and files kept out because
  // overwriting was off, are still in there.
  base::files::removeAll(staging);
  ORVStagingFolders::release(staging);
  return ok;
}

std::optional<std::vector<bool>> ORVArchiveUnpacker::checkEntries(const std::string& directory) {
  unzFile archive = handle(archive_);
  std::vector<bool> wanted;
  // An empty archive yields an empty list, not a refusal; unpackInto() then returns true without
  // doing anything.
  if (total_ == 0) return wanted;
  std::uint64_t declared = 0;
  // A zip name has at most 65535 bytes. The calls below are given one byte less than the buffer
  // holds, so the last byte stays zero and strlen() finds an end.
  std::vector<char> nameBuffer(0x10000 + 1);
  // Each path seen, and whether it was a directory.
  std::map<std::string, bool> seen;
  int rc = unzGoToFirstFile(archive);
  while (rc == UNZ_OK) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive, &info, nameBuffer.data(), nameBuffer.size() - 1, nullptr,
                                0, nullptr, 0) != UNZ_OK) {
      break;
    }
    std::string name(nameBuffer.data(),
                     std::min<std::size_t>(info.size_filename, std::strlen(nameBuffer.data())));
    bool isDirectory = false;
    std::optional<std::string> relative = safeEntryPath(name, isDirectory);
    if (!relative || isSymbolicLink(info)) {
      base::logError(kArchiveUnpackerLog)
          << "refusing the archive " << archivePath_ << ": the entry \"" << name
          << (relative ? "\" is a link" : "\" leaves the target directory");
      return std::nullopt;
    }
    // A file twice would leave the last copy, one never checked as the first
    // was: the archive is refused. A directory named again is harmless.
    const auto [previous, first] = seen.emplace(*relative, isDirectory);
    if (!first && !(isDirectory && previous->second)) {
      base::logError(kArchiveUnpackerLog)
          << "refusing the archive " << archivePath_ << ": it holds \"" << *relative << "\" twice";
      return std::nullopt;
    }
    EntryVerdict verdict = entryRule_ ? entryRule_(*relative, isDirectory) : EntryVerdict::Install;
    if (verdict == EntryVerdict::Refuse) {
      base::logError(kArchiveUnpackerLog)
          << "refusing the archive " << archivePath_ << ": the entry \"" << name
          << "\" is not one of the files it may bring";
      return std::nullopt;
    }
    // Looks only at the first path part: for "style/x/y" it asks whether "style" exists in the
    // target. Nothing has been moved yet, so all entries of a new folder get the same answer and
    // the folder arrives complete.
    const bool keepInstalled =
        verdict == EntryVerdict::InstallWhenMissing &&
        base::files::exists(base::files::join(directory, topLevelName(*relative)));
    // Entries that are left out get a flag as well; otherwise the positions would no longer match
    // the second walk in unpackInto().
    wanted.push_back(!keepInstalled);
    if (!keepInstalled) {
      declared += info.uncompressed_size;
      if (maximumBytes_ && declared > *maximumBytes_) {
        base::logError(kArchiveUnpackerLog)
            << "refusing the archive " << archivePath_ << ": it unpacks to more than "
            << *maximumBytes_ << " bytes";
        return std::nullopt;
      }
    }
    rc = unzGoToNextFile(archive);
  }
  // A break above leaves rc at UNZ_OK, so an unreadable entry ends here, as does a walk whose
  // length differs from the announced count.
  if (rc != UNZ_END_OF_LIST_OF_FILE || wanted.size() != total_) {
    base::logError(kArchiveUnpackerLog)
        << "cannot read entry " << wanted.size() + 1 << " of " << archivePath_;
    return std::nullopt;
  }
  return wanted;
}

bool ORVArchiveUnpacker::unpackInto(const std::string& staging, const std::vector<bool>& wanted,
                                    bool skipBackupFlag) {
  unzFile archive = handle(archive_);
  std::uint64_t completed = 0;
  // Counts over all entries together, because the bound applies to the archive as a whole.
  std::uint64_t written = 0;
  int rc = unzGoToFirstFile(archive);
  if (total_ == 0) return true;
  std::vector<char> nameBuffer(0x10000 + 1);
  while (true) {
    unz_file_info64 info{};
    // The index test guards wanted[completed] below, should this walk find more entries than the
    // first one did.
    if (rc != UNZ_OK || completed >= wanted.size() ||
        unzGetCurrentFileInfo64(archive, &info, nameBuffer.data(), nameBuffer.size() - 1, nullptr,
                                0, nullptr, 0) != UNZ_OK) {
      base::logError(kArchiveUnpackerLog)
          << "cannot read entry " << completed + 1 << " of " << archivePath_;
      return false;
    }
    std::string name(nameBuffer.data(),
                     std::min<std::size_t>(info.size_filename, std::strlen(nameBuffer.data())));
    bool isDirectory = false;
    // Checked by checkEntries() already; the names are read again from the same directory.
    std::optional<std::string> relative = safeEntryPath(name, isDirectory);
    if (!relative || isSymbolicLink(info)) return false;
    if (wanted[completed]) {
      const std::string path = base::files::join(staging, *relative);
      if (isDirectory) {
        if (!base::files::createDirectories(path)) return false;
      } else {
        // An archive need not list its directories, so a file's parents are created on the way.
        if (!base::files::createDirectories(parentOf(path)) || !writeCurrentEntry(path, written)) {
          return false;
        }
        if (skipBackupFlag) ORVDocumentStorage::addSkipBackupAttributeToFile(path);
      }
    }
    // Skipped entries count too, so the progress reaches total_ even when some were left out.
    ++completed;
    if (delegate_) delegate_->unzipProgressWithCompletedIndexTotalFiles(completed, total_);
    if (isCancelled()) return false;
    rc = unzGoToNextFile(archive);
    if (rc == UNZ_END_OF_LIST_OF_FILE) return true;
  }
}

bool ORVArchiveUnpacker::writeCurrentEntry(const std::string& path, std::uint64_t& written) {
  unzFile archive = handle(archive_);
  // The entry is opened before the output, so that a failure here leaves no empty file behind.
  if (unzOpenCurrentFile(archive) != UNZ_OK) {
    base::logError(kArchiveUnpackerLog) << "cannot open the entry for " << path;
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
  bool ok = out != nullptr;
  // A failed fopen() skips the loop but not the end of the method, where the opened entry is
  // closed.
  if (!ok)
    base::logError(kArchiveUnpackerLog) << "cannot write " << path << ": " << std::strerror(errno);
  char buffer[kChunkSize];
  while (ok) {
    if (isCancelled()) {
      ok = false;
      break;
    }
    int n = unzReadCurrentFile(archive, buffer, sizeof buffer);
    if (n < 0) {
      base::logError(kArchiveUnpackerLog) << "damaged data for " << path << " in " << archivePath_;
      ok = false;
    } else if (n == 0) {
      break;
    } else {
      // The declared sizes were checked, but the data is what counts.
      written += static_cast<std::uint64_t>(n);
      if (maximumBytes_ && written > *maximumBytes_) {
        base::logError(kArchiveUnpackerLog)
            << "refusing the archive " << archivePath_ << ": it unpacks to more than "
            << *maximumBytes_ << " bytes";
        ok = false;
      } else if (std::fwrite(buffer, 1, static_cast<std::size_t>(n), out.get()) !=
                 static_cast<std::size_t>(n)) {
        base::logError(kArchiveUnpackerLog)
            << "cannot write " << path << ": " << std::strerror(errno);
        ok = false;
      }
    }
  }
  // Closing checks the entry's checksum once it was read to the end.
  int closed = unzCloseCurrentFile(archive);
  // A reading that stopped early has no meaningful checksum and was already logged if it failed,
  // so the result counts only for an entry read to its end.
  if (ok && closed != UNZ_OK) {
    base::logError(kArchiveUnpackerLog) << "checksum error for " << path << " in " << archivePath_;
    ok = false;
  }
  // Buffered data may first fail to reach the disk at fclose(), so its result decides too.
  // release() takes the file from the smart pointer, which would otherwise close it a second time.
  if (out && std::fclose(out.release()) != 0 && ok) {
    base::logError(kArchiveUnpackerLog) << "cannot write " << path << ": " << std::strerror(errno);
    ok = false;
  }
  return ok;
}
