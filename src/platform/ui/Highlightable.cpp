/*
 * Walks the views under a cell's content to pass the highlight on, then puts the selected
 * background in or takes it out.
 */
#include "platform/ui/Highlightable.h"

#include <vector>

#include "platform/ui/View.h"

namespace ui::detail {

void showCellHighlight(View& cell, View& content, const std::shared_ptr<View>& selectedBackground,
                       bool hasBackgroundView, bool on) {
  std::vector<View*> stack{&content};
  while (!stack.empty()) {
    View* v = stack.back();
    stack.pop_back();
    for (auto& sub : v->subviews()) {
      if (auto* h = dynamic_cast<Highlightable*>(sub.get())) h->setHighlighted(on);
      // Pushed whether or not it is highlightable, since highlightable views may lie deeper.
      stack.push_back(sub.get());
    }
  }
  if (selectedBackground) {
    // Turning on twice leaves a background already in this cell untouched.
    if (on && selectedBackground->superview() != &cell) {
      cell.insertSubviewAtIndex(selectedBackground, hasBackgroundView ? 1 : 0);
      selectedBackground->setFrame(cell.bounds());
    } else if (!on) {
      selectedBackground->removeFromSuperview();
    }
  }
}

}  // namespace ui::detail
