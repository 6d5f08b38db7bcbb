#pragma once

#include <string>
#include <string_view>

// The hidden working folders of installations, in the maps and article
// directories, named "<kind><process id>-<unique id>":
//  - ".unpacking-": an archive being unpacked, before its files move into place;
//  - ".replaced-": hard links of the files an update replaces, kept until the
//    new map is accepted ("base" inside names the map's base name);
//  - ".removed-": files on their way out (old articles, kept files no longer
//    needed), deleted in the background.
// A folder is in use while the process that made it runs and has not
// released it. A folder of a process that ended (killed, crashed, powered
// off) is swept: an unpacking or removal folder is deleted; a replaced-files
// folder belongs to an installation that never finished, so the map files of
// its base name are the unchecked new ones: they are removed and the kept
// ones put back, then the folder is deleted.
//
// Class operations only; any thread.
class ORVStagingFolders {
 public:
  ORVStagingFolders() = delete;

  static constexpr const char* kUnpackingPrefix = ".unpacking-";
  static constexpr const char* kReplacedPrefix = ".replaced-";
  static constexpr const char* kRemovedPrefix = ".removed-";
  // The file inside a replaced-files folder that names the map's base name.
  static constexpr const char* kBaseNameFile = "base";

  // A new folder path "<directory>/<prefix><pid>-<id>", registered as in use
  // by this process. The folder itself is not created.
  static std::string make(const std::string& directory, std::string_view prefix);
  // The folder is no longer in use; a later sweep may remove it.
  static void release(const std::string& path);
  // Renames a folder in use to another kind (`prefix`) and keeps it
  // registered; the new path, or nothing (logged) when the rename failed.
  static std::string renameTo(const std::string& path, std::string_view prefix);

  // Sweeps the working folders of `directory` that no running installation
  // uses (see above), and the temporary files of ended programs
  // (base::files::removeStaleTemporaryFiles). Returns how many it removed.
  static int sweep(const std::string& directory);
  // Sweeps the maps directory and the article directory.
  static int sweepInstallationDirectories();

  // Whether `name` is a working folder's name (any kind).
  static bool isStagingName(std::string_view name);
};
