#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The names of a city package's files in the maps directory, and their
// removal. Every name that reaches the file system from a maps list, the
// catalogue or a download passes these rules first.
class ORVMapFiles final {
 public:
  ORVMapFiles() = delete;

  // A map file name is accepted when every "/"-separated part is made of
  // letters, digits, "_" and "-", and the last part is such a base name
  // followed by extensions of the same characters ("vienna.orvdb",
  // "vienna.v42.zip", "res_vienna/map/map.orvdb"). Nothing can then leave the
  // maps directory or name a hidden file.
  static bool isAcceptableFileName(std::string_view fileName);
  // A base name or style-sheet name: letters, digits, "_" and "-" only.
  static bool isAcceptableBaseName(std::string_view name);
  // Whether a base name is one of the program's own files in the maps
  // directory ("hub": the user-content index "hub.idx"), which no map may take.
  static bool isReservedBaseName(std::string_view name);
  // The extensions of the files of a city package that share its base name.
  static constexpr const char* kMapFileExtensions[] = {".orvdb", ".orvbin", ".orvdbAddon", ".idx",
                                                       ".bidx"};

  // The name less its last extension ("a.b.c" -> "a.b"); a leading dot of the
  // last path component is not an extension.
  static std::string deletingPathExtension(const std::string& name);

  // Deletes the files of the map named `name` from the maps directory: the
  // base name (name less up to two extensions) with ".orvdb", ".orvbin",
  // ".orvdbAddon", ".idx" and ".bidx", nothing else. A base name that is not
  // acceptable, or that is "hub" (the user-content index "hub.idx" lives in
  // the same directory), is refused with a logged line. Errors are ignored.
  static void removeAllMapFilesWithAllExtensionWithName(const std::string& name);
  // Deletes, on a background queue, every entry of the article directory
  // whose name begins with "wikipedia_<mapId>_" (all content languages).
  static void removeAllWikiPlusFiles(std::int64_t mapId);
  // Deletes one file or directory tree; errors are ignored.
  static void removeItemInBackground(const std::string& path);
};
