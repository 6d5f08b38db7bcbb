#pragma once

#include <string>

#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/gfx/Font.h"
#include "platform/ui/testing/UITesting.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace webviewtest {

// What every web view test starts from: the project's fonts, a fresh view
// kit and the process's directories under `temp` (the resources directory
// made). False when a directory could not be made.
inline bool setUpWebViewTest(const orvtest::TempDir& temp) {
  gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
  ui::testing::resetForTesting();
  base::Paths paths;
  paths.resources = temp.file("resources");
  paths.documents = temp.file("Documents");
  paths.caches = temp.file("Caches");
  paths.temporary = temp.file("tmp");
  if (!base::files::createDirectories(paths.resources)) return false;
  base::setPaths(paths);
  return true;
}

}  // namespace webviewtest
