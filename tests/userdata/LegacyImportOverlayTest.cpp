// The legacy import's progress overlay on the program's windows: the shell's
// overlay with the import's text over the key window's last subview, every
// window's touches blocked until it is hidden; nothing without a key window.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVShellLayouts.h"
#include "support/BuildPaths.h"
#include "userdata/ui/ORVLegacyImportOverlay.h"

namespace {

// Whether a label below `view` shows `text`.
bool showsText(const ui::View& view, const std::string& text) {
  for (const auto& child : view.subviews()) {
    const auto label = std::dynamic_pointer_cast<ui::Label>(child);
    if ((label && label->text() == text) || showsText(*child, text)) return true;
  }
  return false;
}

class LegacyImportOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    ORVShellLayouts::registerLayouts();
  }
  void TearDown() override {
    window_.reset();
    ui::testing::resetForTesting();
  }
  std::shared_ptr<ui::Window> window_;
};

TEST_F(LegacyImportOverlayTest, ShowsTheTextOverTheKeyWindowAndBlocksTouchesUntilHidden) {
  ORVLegacyImportOverlay overlay;
  // No window yet: nothing is shown, and hiding is harmless.
  overlay.show("Updating database...");
  overlay.hide();

  auto screen = std::make_shared<ui::ViewController>();
  window_ = ui::testing::showInWindow(screen);
  ASSERT_EQ(ui::Application::sharedApplication().keyWindow(), window_.get());
  const std::size_t before = window_->subviews().size();
  overlay.show("Updating database...");
  ASSERT_EQ(window_->subviews().size(), before + 1);
  EXPECT_TRUE(showsText(*window_->subviews().back(), "Updating database..."));
  EXPECT_FALSE(window_->isUserInteractionEnabled());

  overlay.hide();
  EXPECT_EQ(window_->subviews().size(), before);
  EXPECT_TRUE(window_->isUserInteractionEnabled());
}

}  // namespace
