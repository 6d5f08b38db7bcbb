#include "MapScreenTestSupport.h"

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "places/ORVGenericMapObject.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Window.h"
#include "support/TempDir.h"

namespace mapscreentest {

void MapScreenTest::SetUp() {
  shelluitest::ShellUiTest::SetUp();
  // A test that sets up twice finds the link made the first time.
  if (!std::filesystem::exists(resourcesDir() + "/images")) {
    std::error_code error;
    std::filesystem::create_directory_symlink(std::string(ORV_BUILD_DIR) + "/share/orvane/images",
                                              resourcesDir() + "/images", error);
    ASSERT_FALSE(error) << error.message();
  }
  ui::clearImageCache();
}

ORVSearchResults placesOf(const std::vector<ORVTableRow>& rows) {
  ORVSearchResults places;
  for (const auto& row : rows) {
    if (const auto* place = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&row)) {
      places.push_back(*place);
    }
  }
  return places;
}

bool showsImage(const ui::Image& image, const std::string& name) {
  const ui::Image expected = ui::imageNamed(name);
  return !expected.isNull() && image.samePixels(expected);
}

std::string snapshot(ui::Window& window, const std::string& name) {
  const std::string path = orvtest::outputDirectory("mapview_screen") + "/" + name;
  EXPECT_TRUE(window.writeSnapshot(path)) << path;
  return path;
}

}  // namespace mapscreentest
