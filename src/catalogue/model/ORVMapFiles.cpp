/*
 * Checks map file names by a strict character list and deletes a map's files by name. The removal
 * strips the extensions, checks the base name twice, then builds one path for each known
 * extension, so a name is never used as a search pattern. Article files are found by listing their
 * directory instead, and each match is deleted in its own background job.
 */
#include "catalogue/model/ORVMapFiles.h"

#include <cstdio>

#include "catalogue/model/ORVMap.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"

namespace {

constexpr const char* kMapFilesLog = "map";
// Base names of the user's own files in the maps directory (the user-content
// search index "hub.idx").
constexpr const char* kReservedBaseNames[] = {"hub"};

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

// Only a dot inside the last path part counts: "maps/.x" and "a.b/c" come back whole, while
// "maps/a.b" gives "maps/a".
std::string ORVMapFiles::deletingPathExtension(const std::string& name) {
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot <= slash + 1)) {
    return name;
  }
  return name.substr(0, dot);
}

bool ORVMapFiles::isAcceptableBaseName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!isNameCharacter(c)) return false;
  }
  return true;
}

bool ORVMapFiles::isReservedBaseName(std::string_view name) {
  for (const char* reserved : kReservedBaseNames) {
    if (name == reserved) return true;
  }
  return false;
}

bool ORVMapFiles::isAcceptableFileName(std::string_view fileName) {
  if (fileName.empty()) return false;
  std::string_view rest = fileName;
  while (true) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (slash != std::string_view::npos) {
      if (!isAcceptableBaseName(part)) return false;
      rest.remove_prefix(slash + 1);
      continue;
    }
    // The last part: a base name and extensions, each of name characters.
    std::string_view file = part;
    // An empty piece fails the base-name check, so "a..b", "a." and ".a" are all refused.
    while (true) {
      const auto dot = file.find('.');
      if (!isAcceptableBaseName(file.substr(0, dot))) return false;
      if (dot == std::string_view::npos) return true;
      file.remove_prefix(dot + 1);
    }
  }
}

void ORVMapFiles::removeAllMapFilesWithAllExtensionWithName(const std::string& name) {
  // Two passes turn "vienna.v42.zip" into "vienna". A third extension leaves a dot and a directory
  // leaves a slash, and the check below refuses both.
  const std::string base = deletingPathExtension(deletingPathExtension(name));
  if (!isAcceptableBaseName(base)) {
    base::logError(kMapFilesLog) << "refusing to remove the files of the map \"" << name
                                 << "\": not a plain base name";
    return;
  }
  if (isReservedBaseName(base)) {
    base::logError(kMapFilesLog) << "refusing to remove the files of the map \"" << name
                                 << "\": the base name is one of the program's own files";
    return;
  }
  const std::string directory = ORVMap::mapsDirectoryPath();
  for (const char* extension : kMapFileExtensions) {
    const std::string path = base::files::join(directory, base + extension);
    if (!base::files::isInside(path, directory)) continue;
    // A file that was not there is no failure; only one that still exists after the call is
    // logged.
    if (std::remove(path.c_str()) != 0 && base::files::exists(path)) {
      base::logWarning(kMapFilesLog) << "could not remove " << path;
    }
  }
}

void ORVMapFiles::removeAllWikiPlusFiles(std::int64_t mapId) {
  // The closing underscore keeps map 12 from matching the files of map 123.
  const std::string prefix = "wikipedia_" + std::to_string(mapId) + "_";
  const std::string directory = ORVMap::wikiDirectoryPath();
  for (const std::string& entry : base::files::listDirectory(directory)) {
    if (entry.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = base::files::join(directory, entry);
    // The path is captured by value because the job can run after this loop has ended.
    base::dispatchGlobal(base::QueuePriority::Background, [path] { removeItemInBackground(path); });
  }
}

void ORVMapFiles::removeItemInBackground(const std::string& path) {
  base::files::removeAll(path);
}
