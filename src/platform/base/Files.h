#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File helpers over std::filesystem and POSIX. Failures are values (false or
// nothing) with a logged line; nothing here throws.
namespace base::files {

// Permission bits of what holds the user's own content (notes, lists,
// positions, photos, settings): the owner only.
inline constexpr unsigned kOwnerOnlyFileMode = 0600;
inline constexpr unsigned kOwnerOnlyDirectoryMode = 0700;

bool exists(const std::string& path);
bool isDirectory(const std::string& path);
// Creates the directory and its parents; true when it exists afterwards.
bool createDirectories(const std::string& path);
// The same; the directories it makes get the permission bits `mode` (less the
// process's umask), those that exist are left as they are.
bool createDirectories(const std::string& path, unsigned mode);
// Makes an empty file with the permission bits `mode` (less the umask) when
// nothing is at `path`; true when a file is there afterwards.
bool createFileIfMissing(const std::string& path, unsigned mode);
// Takes the permission bits of group and others away from an existing file
// or directory, with a logged line when there were any; true when none are
// left (also when nothing is at `path`).
bool restrictToOwner(const std::string& path);
std::optional<std::string> readFile(const std::string& path);
// The first `maxBytes` bytes of the file (all of a shorter one): a reader with
// a size limit asks for one byte more than it accepts, so that it can refuse a
// longer file without reading it whole.
std::optional<std::string> readFileHead(const std::string& path, std::uint64_t maxBytes);
// Writes through a temporary file in the same directory
// ("<path>.tmp-<process id>-<n>"), fsyncs it and renames it over `path`, so
// readers see the old or the new contents, never a mix. The file gets the
// permission bits `mode` (less the process's umask).
bool writeFileAtomically(const std::string& path, std::string_view contents, unsigned mode = 0644);
// Removes the temporary files of writeFileAtomically() in `directory` that a
// process which no longer runs left behind (killed while writing). Returns
// how many it removed.
int removeStaleTemporaryFiles(const std::string& directory);
// Whether a process of this id runs (on this machine).
bool processRuns(long processId);
// Names (not paths) of the entries of a directory, sorted; empty when unreadable.
std::vector<std::string> listDirectory(const std::string& path);
// Removes a file or a whole directory tree; true when nothing is left.
bool removeAll(const std::string& path);
bool rename(const std::string& from, const std::string& to);
std::optional<std::uint64_t> fileSize(const std::string& path);
// Modification time in seconds since 1970.
std::optional<double> modificationTime(const std::string& path);
// Bytes available to an unprivileged user on the file system holding `path`.
std::optional<std::uint64_t> freeDiskSpace(const std::string& path);

// The backup-exclusion mark: the extended attribute "user.<attributeName>".
// Where the file system refuses extended attributes one line is logged and
// the call returns false; callers go on.
bool setExcludedFromBackup(const std::string& path, const std::string& attributeName);
bool isExcludedFromBackup(const std::string& path, const std::string& attributeName);

// Joins two path pieces with exactly one '/'.
std::string join(std::string_view a, std::string_view b);
// Lexically normalised absolute form of `path` (no symlink resolution).
std::string normalize(const std::string& path);
// True when `path`, normalised, lies inside `directory` (or is it).
bool isInside(const std::string& path, const std::string& directory);
// `text` with its percent escapes ("%C3%A9") undone, byte by byte.
std::string percentDecoded(std::string_view text);
// The local path a file: URL names ("file:///p", "file://localhost/p",
// "file:/p"), escapes undone, without query and fragment; empty for another
// scheme or another host.
std::string pathOfFileURL(std::string_view url);
// The file: URL of a local path ("file:///a/Cl%C3%A9rigos.html"): every byte
// but ASCII letters, digits and "/_.-~" percent-escaped, so that pathOfFileURL
// gives the path back.
std::string fileURLOfPath(std::string_view path);

// Test seam: the next `count` atomic writes, and database writes
// (Database::update of a statement that writes), fail as a full disk would.
void failNextWritesForTesting(int count);
// Whether the next write is to fail (and counts it); for the writers above.
bool takeFailingWriteForTesting();

}  // namespace base::files
