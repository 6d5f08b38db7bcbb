/*
 * Gives tests their places on disk under the build directory: scratch directories with unique
 * names and lasting output directories.
 */
#include "support/TempDir.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/base/Files.h"
#include "support/BuildPaths.h"

namespace orvtest {

TempDir::TempDir() {
  std::string root = std::string(ORV_BUILD_DIR) + "/test-tmp";
  base::files::createDirectories(root);
  // mkdtemp replaces the six X's in place, so the pattern must be a writable string; afterwards it
  // holds the real path.
  std::string pattern = root + "/XXXXXX";
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot create a temporary directory under " << root;
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  if (!std::getenv("ORV_KEEP_TEMP")) base::files::removeAll(path_);
}

std::string TempDir::file(const std::string& name) const {
  return path_ + "/" + name;
}

std::string outputDirectory(const std::string& name) {
  std::string dir = std::string(ORV_BUILD_DIR) + "/test-output/" + name;
  base::files::createDirectories(dir);
  return dir;
}

}  // namespace orvtest
