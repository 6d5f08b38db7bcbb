#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/Types.h"
#include "support/GeometryPrinting.h"

// Readable values in test failures.
namespace ui {
void PrintTo(const IndexPath& ip, std::ostream* os);
class ViewController;
class Window;
}  // namespace ui

namespace uitest {

// Every test of the kit starts from a fresh application object (phone idiom,
// scale 2) and the project's font table.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A visible key window of the screen's size with `root` as root controller.
  std::shared_ptr<ui::Window> showInWindow(const std::shared_ptr<ui::ViewController>& root);
  void useTablet();
};

// A log of callbacks shared by the controllers of a test.
using EventLog = std::vector<std::string>;

// Where a test may leave images for a person to look at.
std::string outputFile(const std::string& name);

}  // namespace uitest
