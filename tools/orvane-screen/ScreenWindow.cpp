/*
 * Reads the visible label texts out of a view tree and saves a window as a picture.
 */
#include "ScreenWindow.h"

#include <cstdio>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace orvscreen {

void collectShownLabelTexts(const ui::View& view, std::vector<std::string>& texts) {
  // A hidden view ends the walk at this point, so labels below it are left out even when they are
  // not hidden themselves.
  if (view.isHidden()) return;
  if (const auto* label = dynamic_cast<const ui::Label*>(&view)) {
    if (!label->text().empty()) texts.push_back(label->text());
  }
  for (const auto& child : view.subviews()) {
    if (child) collectShownLabelTexts(*child, texts);
  }
}

bool writeWindowPicture(ui::Window& window, const std::string& path) {
  window.layoutIfNeeded();
  ui::testing::pump();
  if (!window.writeSnapshot(path)) {
    std::fprintf(stderr, "orvane-screen: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("written %s\n", path.c_str());
  return true;
}

}  // namespace orvscreen
