#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/SegmentedControl.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace orvtest {

// What a screen shot shows in words: the non-empty texts of the views under
// `root` (labels, buttons' titles, text fields, text views, search bars, the
// segments of segmented controls) in tree order, leaving out views that are hidden, transparent,
// not in a window or wholly outside it. For the snapshot tests, which check that the screen shows
// what it must before they write its picture.
inline std::vector<std::string> textsOnScreen(ui::View& root) {
  std::vector<std::string> texts;
  for (const auto& view : ui::testing::findViews<ui::View>(root)) {
    if (!ui::testing::isOnScreen(*view)) continue;
    const ui::Window* window = view->window();
    const ui::Rect inWindow = view->convertRectToView(view->bounds(), nullptr);
    if (window && !inWindow.intersects(window->bounds())) continue;
    if (const auto* segments = dynamic_cast<const ui::SegmentedControl*>(view.get())) {
      for (int i = 0; i < segments->numberOfSegments(); ++i) {
        std::string title = segments->titleForSegmentAtIndex(i);
        if (!title.empty()) texts.push_back(std::move(title));
      }
      continue;
    }
    std::string text = ui::testing::textOf(*view);
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace orvtest
