#pragma once

#include <string>

namespace orvtest {

// A fresh directory under the build's scratch area, removed when the object
// ends (unless ORV_KEEP_TEMP is set in the environment, for debugging).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Where a test may leave files for a person to look at (snapshots, images):
// <build>/test-output/<name>, created on demand.
std::string outputDirectory(const std::string& name);

}  // namespace orvtest
