/*
 * Works out the program's directories, keeps the process-wide set behind a mutex and creates the
 * writable ones. Computing a Paths touches no directory and changes no shared state; that takes
 * createDirectories() and setPaths().
 */
#include "platform/base/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <unistd.h>

#include "platform/base/Files.h"
#include "platform/base/Mutex.h"

namespace base {
namespace {

base::Mutex pathsMutex;
Paths currentPaths ORV_GUARDED_BY(pathsMutex);

std::string env(const char* name) {
  // An unset variable and an empty one look the same to callers, so both lead to the defaults.
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string home() {
  std::string h = env("HOME");
  return h.empty() ? std::string("/tmp") : h;
}

}  // namespace

Paths Paths::compute(const std::string& storage, const std::string& resources,
                     const std::string& executable) {
  Paths p;
  if (!resources.empty()) {
    p.resources = files::normalize(resources);
  } else {
    std::filesystem::path exe(executable.empty() ? executablePath() : executable);
    // An executable at /opt/app/bin/x gives /opt/app/share/orvane.
    p.resources = files::normalize((exe.parent_path() / "../share/orvane").string());
  }
  if (!storage.empty()) {
    std::string root = files::normalize(storage);
    p.documents = files::join(root, "Documents");
    p.caches = files::join(root, "Caches");
    p.temporary = files::join(root, "tmp");
    return p;
  }
  std::string data = env("XDG_DATA_HOME");
  if (data.empty()) data = files::join(home(), ".local/share");
  std::string cache = env("XDG_CACHE_HOME");
  if (cache.empty()) cache = files::join(home(), ".cache");
  std::string tmp = env("TMPDIR");
  if (tmp.empty()) tmp = "/tmp";
  p.documents = files::join(data, "orvane");
  p.caches = files::join(cache, "orvane");
  // The user id keeps users apart in a shared directory: id 1000 without TMPDIR gives
  // /tmp/orvane-1000.
  p.temporary = files::join(tmp, "orvane-" + std::to_string(::getuid()));
  return p;
}

bool Paths::createDirectories() const {
  // They hold the user's notes, lists, photos and positions: the owner's only
  // (the temporary one sits in a directory every user can write).
  bool ok = files::createDirectories(documents, files::kOwnerOnlyDirectoryMode);
  // The call stands before "&& ok" so that an earlier failure does not skip the remaining
  // directories.
  ok = files::createDirectories(caches, files::kOwnerOnlyDirectoryMode) && ok;
  ok = files::createDirectories(temporary, files::kOwnerOnlyDirectoryMode) && ok;
  return ok;
}

const Paths& paths() {
  base::LockGuard lock(pathsMutex);
  return currentPaths;
}

void setPaths(Paths paths) {
  base::LockGuard lock(pathsMutex);
  currentPaths = std::move(paths);
}

std::string executablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Empty when the link cannot be read; compute() then gets a resources path relative to the
  // working directory.
  return ec ? std::string() : p.string();
}

}  // namespace base
