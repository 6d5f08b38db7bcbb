/*
 * Names, registers, renames and sweeps the hidden working folders of installations. make() enters
 * a path in a process-wide set and release() takes it out; sweep() passes over folders in that set
 * and those whose name carries the id of another running process. Paths are normalised on entry,
 * lookup and removal, so that different spellings of one path match. For a replaced-files folder,
 * sweep() moves the kept map files back before it deletes the folder.
 */
#include "catalogue/download/ORVStagingFolders.h"

#include <mutex>
#include <set>

#include <unistd.h>

#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapFiles.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"

namespace {

constexpr const char* kStagingFoldersLog = "download";
// A new kind of folder must be added here, or sweep() and isStagingName() will not recognise it.
constexpr std::string_view kPrefixes[] = {ORVStagingFolders::kUnpackingPrefix,
                                          ORVStagingFolders::kReplacedPrefix,
                                          ORVStagingFolders::kRemovedPrefix};

// A function-local static is built on first use, so the registry also works for calls made during
// static initialisation.
base::Mutex& registryMutex() {
  static base::Mutex mutex;
  return mutex;
}

// Normalised paths of the folders this process uses; guarded by registryMutex().
std::set<std::string>& inUse() {
  static std::set<std::string> paths;
  return paths;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Whether a folder found in a directory is in use: registered by this
// process, or made by another process that still runs.
bool isInUse(const std::string& path, std::string_view name, std::string_view prefix) {
  {
    base::LockGuard lock(registryMutex());
    if (inUse().count(base::files::normalize(path)) > 0) return true;
  }
  // With the prefix ".removed-", the name ".removed-812-ab" leaves "812-ab", and the text before
  // the first dash gives process id 812.
  const std::string_view rest = name.substr(prefix.size());
  const auto dash = rest.find('-');
  // A name without a process id comes from an older program: nobody uses it.
  if (dash == std::string_view::npos) return false;
  const auto pid = base::CommandLine::parseWholeNumber(rest.substr(0, dash));
  // This process's own id without a registry entry means the folder was released, or that an
  // earlier process had the same id.
  if (!pid || *pid == ::getpid()) return false;
  return base::files::processRuns(static_cast<long>(*pid));
}

// An installation that never finished: its base name's map files are the
// unchecked new ones; the kept ones go back.
void putBackReplacedFiles(const std::string& directory, const std::string& kept) {
  const auto baseName =
      base::files::readFile(base::files::join(kept, ORVStagingFolders::kBaseNameFile));
  // The name read from the folder becomes part of paths that are renamed and deleted below, so an
  // unacceptable or reserved one ends the work before any map file is touched.
  if (!baseName || !ORVMapFiles::isAcceptableBaseName(*baseName) ||
      ORVMapFiles::isReservedBaseName(*baseName)) {
    base::logError(kStagingFoldersLog)
        << "the interrupted installation in " << kept << " names no map; its folder is removed";
    return;
  }
  for (const char* extension : ORVMapFiles::kMapFileExtensions) {
    const std::string name = *baseName + extension;
    const std::string keptFile = base::files::join(kept, name);
    const std::string placed = base::files::join(directory, name);
    if (base::files::exists(keptFile)) {
      if (!base::files::rename(keptFile, placed)) {
        base::logError(kStagingFoldersLog)
            << "cannot put " << name << " back after an interrupted installation";
      }
    } else if (base::files::exists(placed)) {
      // Nothing was kept under this extension, so the file in place counts as one that the
      // unfinished installation brought.
      base::files::removeAll(placed);
    }
  }
  base::logWarning(kStagingFoldersLog)
      << "an interrupted installation of \"" << *baseName
      << "\" was undone; the map files before it are back in place";
}

}  // namespace

std::string ORVStagingFolders::make(const std::string& directory, std::string_view prefix) {
  const std::string path = base::files::join(
      directory, std::string(prefix) + std::to_string(::getpid()) + "-" + base::makeUuid());
  // Registered before the caller learns the path, so a sweep on another thread cannot take the
  // folder as soon as it is created.
  base::LockGuard lock(registryMutex());
  inUse().insert(base::files::normalize(path));
  return path;
}

void ORVStagingFolders::release(const std::string& path) {
  // Lets callers pass on the empty result of a failed renameTo().
  if (path.empty()) return;
  base::LockGuard lock(registryMutex());
  inUse().erase(base::files::normalize(path));
}

std::string ORVStagingFolders::renameTo(const std::string& path, std::string_view prefix) {
  const std::string directory = base::files::normalize(path + "/..");
  const std::string renamed = make(directory, prefix);
  // The new path is registered before the rename and the old one released after it, so the folder
  // has a registered name throughout. On failure only the new entry is dropped, and the folder
  // stays in use under its old path.
  if (!base::files::rename(path, renamed)) {
    release(renamed);
    return {};
  }
  release(path);
  return renamed;
}

bool ORVStagingFolders::isStagingName(std::string_view name) {
  for (std::string_view prefix : kPrefixes) {
    if (startsWith(name, prefix)) return true;
  }
  return false;
}

int ORVStagingFolders::sweep(const std::string& directory) {
  int removed = base::files::removeStaleTemporaryFiles(directory);
  for (const std::string& name : base::files::listDirectory(directory)) {
    std::string_view prefix;
    for (std::string_view candidate : kPrefixes) {
      if (startsWith(name, candidate)) prefix = candidate;
    }
    if (prefix.empty()) continue;
    const std::string path = base::files::join(directory, name);
    if (isInUse(path, name, prefix)) continue;
    // Must come before the removal below, because the kept files lie inside this folder.
    if (prefix == kReplacedPrefix) putBackReplacedFiles(directory, path);
    if (base::files::removeAll(path)) {
      ++removed;
      base::logInfo(kStagingFoldersLog)
          << "removed " << path << ", left by an interrupted installation";
    }
  }
  return removed;
}

int ORVStagingFolders::sweepInstallationDirectories() {
  const std::string maps = ORVMap::mapsDirectoryPath();
  const std::string articles = ORVMap::wikiDirectoryPath();
  int removed = sweep(maps);
  // When both paths name one directory, a second sweep would only repeat the first.
  if (base::files::normalize(articles) != base::files::normalize(maps)) removed += sweep(articles);
  return removed;
}
