/*
 * Wraps POSIX and std::filesystem calls so that failures come back as false, an empty optional or
 * an empty result, with many of them logged. Whole-file writes go to a temporary file beside the
 * target and are then renamed over it; the temporary name carries the process id, which is how the
 * cleanup function later recognises files whose writer has ended. Two atomic counters are shared
 * by callers on any thread: one makes coming writes fail for tests, the other counts refused
 * writes. The path and file URL helpers at the end work mostly on text.
 */
#include "platform/base/Files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/base/Log.h"
#include "platform/base/RefusedWrites.h"

namespace base::files {
namespace fs = std::filesystem;
namespace {

// How many coming writes are still to fail; set by failNextWritesForTesting and counted down by
// takeFailingWriteForTesting.
std::atomic<int> failingWrites{0};
std::atomic<std::uint64_t> refusedWriteCount{0};

// write may take only part of the data, so the loop drops what was accepted and goes on with the
// rest. A call interrupted by a signal is repeated; on other errors errno is left for the caller
// to report.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool createDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // Never throws: a path too long for the system is a failure like any other.
  std::error_code isDirectoryError;
  // The outcome is judged by whether the directory is there now, not by ec, so one that already
  // existed or was made meanwhile by another process counts as success.
  if (fs::is_directory(path, isDirectoryError)) return true;
  logError("files") << "cannot create directory " << path << ": " << ec.message();
  return false;
}

bool createDirectories(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  // Each missing directory from the top down, so that every one made gets `mode`.
  fs::path made;
  // "/a/b/" is walked as "/", "a", "b" and an empty last part; the root and the empty part need no
  // mkdir. Directories that already exist keep their permissions.
  for (const fs::path& part : fs::path(path)) {
    made /= part;
    if (part.empty() || part == "/" || isDirectory(made.string())) continue;
    // EEXIST is let through because another process may have made the directory since the check.
    // If a plain file has the name instead, a later mkdir or the final isDirectory check fails.
    if (::mkdir(made.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
      logError("files") << "cannot create directory " << made.string() << ": "
                        << std::strerror(errno);
      return false;
    }
  }
  if (isDirectory(path)) return true;
  logError("files") << "cannot create directory " << path << ": not a directory";
  return false;
}

bool createFileIfMissing(const std::string& path, unsigned mode) {
  // O_EXCL makes the check and the creation one step, so an existing file is never opened or
  // changed, and mode applies only to a new one, less the bits of the umask.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno == EEXIST) return true;
  logError("files") << "cannot create " << path << ": " << std::strerror(errno);
  return false;
}

bool restrictToOwner(const std::string& path) {
  struct stat status {};
  // A file that does not exist has nothing to restrict and counts as success.
  if (::stat(path.c_str(), &status) != 0) return errno == ENOENT;
  const mode_t bits = status.st_mode & 07777;
  if ((bits & 077) == 0) return true;
  // Clears the bits of group and others and keeps those of the owner: 0644 becomes 0600, 0755
  // becomes 0700.
  if (::chmod(path.c_str(), bits & 07700) != 0) {
    logError("files") << "cannot restrict " << path << " to its owner: " << std::strerror(errno);
    return false;
  }
  logInfo("files") << path << " was readable by others; it is now its owner's only";
  return true;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Read into a buffer of the file's size at once: a stream copy grows its
  // buffer step by step and copies the whole text again at the end, which
  // on a page of a megabyte costs more than the read. A file that states no
  // size (under /proc) or grows meanwhile is read on in pieces.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  // One byte more than the size lets the first read run into the end of the file: for 10 bytes it
  // asks for 11, gets 10, and the loop stops without a second pass.
  std::size_t wanted = !error && size > 0 && size < SIZE_MAX ? size + 1 : kPiece;
  std::string text;
  for (;;) {
    const std::size_t start = text.size();
    text.resize(start + wanted);
    in.read(text.data() + start, static_cast<std::streamsize>(wanted));
    text.resize(start + static_cast<std::size_t>(in.gcount()));
    if (!in) break;
    wanted = kPiece;
  }
  // Reaching the end sets the fail bit too, so only bad() tells a real read error from a normal
  // finish.
  if (in.bad()) return std::nullopt;
  return text;
}

std::optional<std::string> readFileHead(const std::string& path, std::uint64_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  // In pieces, so that a short file costs no buffer of the whole limit.
  while (text.size() < maxBytes && in) {
    const std::size_t start = text.size();
    // Never asks for more than is left of the limit: with maxBytes 100000 the pieces are 65536 and
    // then 34464.
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{1} << 16, maxBytes - start));
    text.resize(start + wanted);
    in.read(text.data() + start, static_cast<std::streamsize>(wanted));
    text.resize(start + static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return text;
}

bool takeFailingWriteForTesting() {
  int left = failingWrites.load();
  while (left > 0) {
    // When another thread changes the counter first, the exchange fails and reloads left, so each
    // planned failure is taken once and the count does not drop below zero.
    if (failingWrites.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}

void noteRefusedWrite() {
  ++refusedWriteCount;
}

std::uint64_t refusedWrites() {
  return refusedWriteCount.load();
}

// Readers of path see either the old contents or the complete new ones, since the rename replaces
// the name in one step. The target becomes a new file, so its permissions come from mode and not
// from the file it replaces.
bool writeFileAtomically(const std::string& path, std::string_view contents, unsigned mode) {
  if (takeFailingWriteForTesting()) {
    noteRefusedWrite();
    logError("files") << "cannot write " << path << ": No space left on device";
    return false;
  }
  static std::atomic<unsigned> counter{0};
  // The process id and the counter keep simultaneous writers apart. The file lies in the target's
  // directory because rename cannot cross file systems. removeStaleTemporaryFiles parses this
  // name, so the two must change together.
  std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd =
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    logError("files") << "cannot write " << path << ": " << std::strerror(errno);
    return false;
  }
  // fsync comes before the rename so that the new name does not point to data that has not yet
  // reached the disk.
  bool ok = writeAll(fd, contents) && ::fsync(fd) == 0;
  // Saved at once because the close and unlink below may overwrite errno before it is logged.
  int savedErrno = errno;
  // close stands first in the expression so that the descriptor is released even when writing
  // failed.
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    savedErrno = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    noteRefusedWrite();
    logError("files") << "cannot write " << path << ": " << std::strerror(savedErrno);
  }
  return ok;
}

// Signal 0 delivers nothing and only checks that the process exists; EPERM means it exists but may
// not be signalled. Zero and negative ids are refused because kill would take them as process
// groups.
bool processRuns(long processId) {
  if (processId <= 0) return false;
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

int removeStaleTemporaryFiles(const std::string& directory) {
  int removed = 0;
  for (const std::string& name : listDirectory(directory)) {
    // "<file>.tmp-<pid>-<n>"
    const auto mark = name.rfind(".tmp-");
    if (mark == std::string::npos) continue;
    const std::string rest = name.substr(mark + 5);
    const auto dash = rest.find('-');
    // For "a.db.tmp-812-3" rest is "812-3" and dash is 3. Names with an empty part on either side
    // of the dash, or with other characters, are left alone.
    if (dash == std::string::npos || dash == 0 || dash + 1 == rest.size() ||
        rest.find_first_not_of("0123456789-") != std::string::npos) {
      continue;
    }
    const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
    // A running process may still be writing its file. If the id has since been given to another
    // program, the file stays until a later call.
    if (pid == ::getpid() || processRuns(pid)) continue;
    const std::string path = join(directory, name);
    if (isDirectory(path) || ::unlink(path.c_str()) != 0) continue;
    logInfo("files") << "removed " << path << ", left by a program that ended while writing it";
    ++removed;
  }
  return removed;
}

// A directory that cannot be read gives an empty list. Names are sorted because the order of
// directory iteration is unspecified.
std::vector<std::string> listDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A path that does not exist is no error for remove_all, so it returns true.
bool removeAll(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) {
    logError("files") << "cannot remove " << path << ": " << ec.message();
    return false;
  }
  return true;
}

bool rename(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) {
    logError("files") << "cannot rename " << from << " to " << to << ": " << ec.message();
    return false;
  }
  return true;
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return size;
}

std::optional<double> modificationTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
}

std::optional<std::uint64_t> freeDiskSpace(const std::string& path) {
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0) {
    logError("files") << "cannot read free space of " << path << ": " << std::strerror(errno);
    return std::nullopt;
  }
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 bytes give 4096000.
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

bool setExcludedFromBackup(const std::string& path, const std::string& attributeName) {
  // On Linux, ordinary programs keep their own extended attributes under the "user." prefix; both
  // functions must build the same name.
  std::string name = "user." + attributeName;
  const char value = 1;
  if (::setxattr(path.c_str(), name.c_str(), &value, 1, 0) != 0) {
    logWarning("files") << "cannot mark " << path
                        << " as excluded from backup: " << std::strerror(errno);
    return false;
  }
  return true;
}

bool isExcludedFromBackup(const std::string& path, const std::string& attributeName) {
  std::string name = "user." + attributeName;
  char value = 0;
  // Only a value of exactly one byte equal to 1 counts; a missing attribute or a longer value
  // makes getxattr return -1.
  return ::getxattr(path.c_str(), name.c_str(), &value, 1) == 1 && value == 1;
}

// Puts one slash between the parts: "a/" and "/b" give "a/b". Unlike the / operator of
// std::filesystem, an absolute b does not replace a.
std::string join(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  if (out.back() == '/') out.pop_back();
  if (b.front() == '/') b.remove_prefix(1);
  out += '/';
  out += b;
  return out;
}

std::string normalize(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) p = path;
  // Works on the text alone, so symbolic links are not resolved: "/a/./b/../c/" becomes "/a/c".
  std::string s = p.lexically_normal().string();
  if (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool isInside(const std::string& path, const std::string& directory) {
  std::string p = normalize(path);
  std::string d = normalize(directory);
  if (p == d) return true;
  if (d == "/") return !p.empty() && p.front() == '/';
  // The slash after the prefix matters: without that test "/data/ab" would count as inside
  // "/data/a". The root is handled above because it already ends in its slash.
  return p.size() > d.size() && p.compare(0, d.size(), d) == 0 && p[d.size()] == '/';
}

void failNextWritesForTesting(int count) {
  failingWrites = count;
}

std::string percentDecoded(std::string_view text) {
  const auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An incomplete or invalid escape such as "%2" or "%zz" is copied as it stands. Decoded
    // characters are not looked at again, so "%2541" gives "%41".
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string pathOfFileURL(std::string_view url) {
  if (url.size() < 5) return {};
  for (std::size_t i = 0; i < 5; ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != "file:"[i]) return {};
  }
  std::string_view rest = url.substr(5);
  if (rest.substr(0, 2) == "//") {
    const auto slash = rest.find('/', 2);
    const std::string_view host =
        rest.substr(2, slash == std::string_view::npos ? std::string_view::npos : slash - 2);
    if (!host.empty() && host != "localhost") return {};
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  // The query and fragment are cut off before decoding, so an escaped "%3F" stays in the path as a
  // question mark.
  return percentDecoded(rest.substr(0, rest.find_first_of("?#")));
}

// Expects an absolute path: the first part of a relative one would be read back as a host.
// Escaping goes byte by byte, so a UTF-8 "é" becomes "%C3%A9".
std::string fileURLOfPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= 'a' && byte <= 'z') || c == '/' || c == '_' || c == '.' ||
                       c == '-' || c == '~';
    if (plain) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0f];
    }
  }
  return url;
}

}  // namespace base::files
