/*
 * Puts the shared application state back to its start before and after a test, so that a setting
 * such as the tablet idiom does not carry over into the next one.
 */
#include "UiTestSupport.h"

#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace ui {
void PrintTo(const IndexPath& ip, std::ostream* os) {
  *os << "[" << ip.section << ", " << ip.row << "]";
}
}  // namespace ui

namespace uitest {

void UiTest::SetUp() {
  gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
  ui::testing::resetForTesting();
}

void UiTest::TearDown() {
  // The reset comes first, so that run loop work it leaves behind is handled inside this test.
  ui::testing::resetForTesting();
  ui::testing::pump();
}

std::shared_ptr<ui::Window> UiTest::showInWindow(const std::shared_ptr<ui::ViewController>& root) {
  return ui::testing::showInWindow(root);
}

void UiTest::useTablet() {
  ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
}

std::string outputFile(const std::string& name) {
  return orvtest::outputDirectory("ui") + "/" + name;
}

}  // namespace uitest
