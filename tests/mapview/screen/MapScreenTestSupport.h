#pragma once

#include <string>

#include "guide/ORVRootTableViewController.h"
#include "places/ORVSearchThreadDelegate.h"
#include "platform/ui/Types.h"
#include "shell/ui/ShellUiTestSupport.h"

namespace ui {
class Window;
}

namespace mapscreentest {

// The shell and kit of the shell's screen tests, plus the images the build
// drew into the application package (the map screen's buttons among them).
class MapScreenTest : public shelluitest::ShellUiTest {
 protected:
  void SetUp() override;
};

// The places among a list's rows, in order.
ORVSearchResults placesOf(const std::vector<ORVTableRow>& rows);

// True when `image` shows the package image `name`.
bool showsImage(const ui::Image& image, const std::string& name);

// Writes the window's snapshot as build/test-output/mapview_screen/<name>
// and returns the path.
std::string snapshot(ui::Window& window, const std::string& name);

}  // namespace mapscreentest
