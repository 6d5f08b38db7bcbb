#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/ui/Toolbar.h"
#include "platform/ui/Types.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVScreenEventSink.h"
#include "shell/ui/ORVUIViewController.h"
#include "support/TempDir.h"

namespace device {
class TestLocationProvider;
}
namespace ui {
class ViewController;
class Window;
}  // namespace ui

// Readable values in test failures.
namespace gfx {
void PrintTo(const Point& p, std::ostream* os);
void PrintTo(const Size& s, std::ostream* os);
void PrintTo(const Rect& r, std::ostream* os);
void PrintTo(const Color& c, std::ostream* os);
}  // namespace gfx

namespace shelluitest {

// The screens' event sink of the tests: keeps the event names, in order.
class RecordingScreenEventSink : public ORVScreenEventSink {
 public:
  void trackScreenEvent(const std::string& eventName) override { names.push_back(eventName); }
  // Forgets the events seen so far and returns their names.
  std::vector<std::string> takeNames();

  std::vector<std::string> names;
};

// The map screen as the helpers see it.
class FakeMapScreen : public ORVUIViewController, public ORVMapScreen {
 public:
  std::shared_ptr<ui::Toolbar> toolbar() const override { return toolbar_; }
  bool ignorePopoverDismissal() const override { return ignore_; }
  void setIgnorePopoverDismissal(bool ignore) override { ignore_ = ignore; }

 private:
  std::shared_ptr<ui::Toolbar> toolbar_ = std::make_shared<ui::Toolbar>();
  bool ignore_ = false;
};

// A fresh kit and shell for every test: an application package with an
// Info.json in a temporary directory (the multi-city edition unless a test
// configures another), storage below it, a scripted location provider, the
// layouts of the interface kit registered, the phone idiom at scale 2, and a
// sink that records the screens' appearance events.
class ShellUiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Configures the shell again for another bundle identifier (edition).
  void configure(const std::string& bundleIdentifier);
  // Writes a PNG of `size` pixels, filled with a colour, to the package.
  void writeImage(const std::string& fileName, ui::Size size, const ui::Color& color);
  std::string resourcesDir() const { return temp_.file("resources"); }
  // Links the build's packaged images into the package as "images".
  void linkPackageImages();
  // Links the source tree's English strings into the package as "en.lproj".
  void linkEnglishStrings();

  // A visible key window of the screen's size with `root` as root controller.
  std::shared_ptr<ui::Window> showInWindow(const std::shared_ptr<ui::ViewController>& root);
  void useTablet();

  orvtest::TempDir temp_;
  std::shared_ptr<device::TestLocationProvider> location_;
  std::shared_ptr<RecordingScreenEventSink> screenEvents_;
};

// Where a test leaves images for a person to look at.
std::string outputFile(const std::string& name);

}  // namespace shelluitest
