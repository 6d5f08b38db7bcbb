#pragma once

#include <memory>

namespace ui {

class View;

// A view that shows a highlighted look. A table or collection cell passes
// its highlight (touch) and selection on to the views inside its content view
// that are highlightable (labels, image views, controls, and any view that
// implements this).
class Highlightable {
 public:
  virtual ~Highlightable() = default;
  virtual void setHighlighted(bool highlighted) = 0;
};

namespace detail {
// Shows (`on`) or takes away a table or collection cell's highlight: every
// highlightable view inside `content` takes `on`; the selected-background
// view, when there is one, goes into `cell` just above its background view
// (`hasBackgroundView`) while on, and out of it while off.
void showCellHighlight(View& cell, View& content, const std::shared_ptr<View>& selectedBackground,
                       bool hasBackgroundView, bool on);
}  // namespace detail

}  // namespace ui
