#pragma once

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace orvtest {

// Sets the process's umask while alive; tests of file modes use the usual
// 022, under which a file made without care is readable by everyone.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

// The permission bits of what is at `path` (0600, 0755, ...), or -1 when nothing is there.
inline int permissionBits(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return -1;
  return static_cast<int>(status.st_mode & 07777);
}

}  // namespace orvtest
