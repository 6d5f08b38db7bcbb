#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace orvtest {

// What every window test starts from: a virtual X server, a fresh storage
// folder (with its Documents) in a temporary folder, orvane started on it
// with its control channel, and screenshots kept under
// build/test-output/desktop/<folder>/. Tests drive the program by view
// identifier through program->control() and wait for it to be idle before
// they look at the screen.
class DesktopFixture : public ::testing::Test {
 protected:
  // The virtual display is `displayWidth` x `displayHeight` pixels.
  explicit DesktopFixture(std::string screenshotFolder, int displayWidth = 1400,
                          int displayHeight = 1400)
      : screenshotFolder_(std::move(screenshotFolder)),
        displayWidth_(displayWidth),
        displayHeight_(displayHeight) {}

  void SetUp() override;

  // orvane on the storage (with resources_ and network_) and `more`
  // arguments and, on top of the display's,
  // the variables of `environment`; its log is `logName` in the temporary
  // folder. Returned once its window shows, its control channel answers and
  // (with `settle`) it is idle; null (with the reason as a test failure)
  // otherwise. A test whose Hub holds back an answer, which the program gives
  // up on after a few seconds, starts it without settling.
  std::unique_ptr<DesktopProgram> startProgram(const std::string& logName,
                                               const std::vector<std::string>& more = {},
                                               const DesktopProgram::Environment& environment = {},
                                               bool settle = true);
  // Closes the window as a window manager does and expects a clean end.
  static void stopProgram(DesktopProgram& program);
  // Once the program is idle, the window's picture, kept as `name` in the
  // screenshot folder; null (with a test failure) when it did not get idle.
  gfx::Image screenshot(DesktopProgram& program, const std::string& name);

  TempDir dir_;
  std::unique_ptr<XvfbServer> server_;
  std::string storage_;
  // The application package the program starts with (this build's).
  std::string resources_ = packageResources();
  // Its network ("none": no Hub answers, so it does not try to sync).
  std::string network_ = "none";

 private:
  std::string screenshotFolder_;
  int displayWidth_;
  int displayHeight_;
  int started_ = 0;
};

}  // namespace orvtest
