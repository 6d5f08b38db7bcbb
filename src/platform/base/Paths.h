#pragma once

#include <string>

namespace base {

// Where the program's files live (see the project's storage conventions):
//  - resources: the read-only application package (Info.json, catalogue, styles);
//  - documents: the storage directory; caches; temporary.
// With an explicit storage directory all three writable ones live below it
// ("Documents/", "Caches/", "tmp/"), so a test or a demo is self-contained.
struct Paths {
  std::string resources;
  std::string documents;
  std::string caches;
  std::string temporary;

  // `storage` and `resources` empty: the XDG defaults and "share/orvane"
  // beside the executable's directory.
  static Paths compute(const std::string& storage, const std::string& resources,
                       const std::string& executablePath);
  // Creates the writable directories, the owner's only (0700); false (with a
  // logged line) when one fails.
  bool createDirectories() const;
};

// The process-wide paths; set once at start-up (and by tests).
const Paths& paths();
void setPaths(Paths paths);

// Absolute path of the running executable ("/proc/self/exe").
std::string executablePath();

}  // namespace base
