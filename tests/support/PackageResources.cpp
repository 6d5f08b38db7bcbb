/*
 * Builds the resources directory of a test's application package out of symbolic links. Both
 * public functions go through one helper, and a link that already exists also fails the test.
 */
#include "support/PackageResources.h"

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "support/BuildPaths.h"

namespace orvtest {

namespace {

void linkDirectory(const std::string& target, const std::string& link) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(link).parent_path(), error);
  // This call sets `error` anew, so a parent folder that could not be made shows up as a failed
  // link.
  std::filesystem::create_directory_symlink(target, link, error);
  EXPECT_FALSE(error) << link << ": " << error.message();
}

}  // namespace

void linkPackageImages(const std::string& resources) {
  linkDirectory(std::string(ORV_BUILD_DIR) + "/share/orvane/images", resources + "/images");
}

void linkPackageStrings(const std::string& resources) {
  linkDirectory(std::string(ORV_SOURCE_DIR) + "/resources/en.lproj", resources + "/en.lproj");
}

}  // namespace orvtest
