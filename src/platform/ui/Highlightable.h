#pragma once

namespace ui {

// A view that shows a highlighted look. A table or collection cell passes
// its highlight (touch) and selection on to the views inside its content view
// that are highlightable (labels, image views, controls, and any view that
// implements this).
class Highlightable {
 public:
  virtual ~Highlightable() = default;
  virtual void setHighlighted(bool highlighted) = 0;
};

}  // namespace ui
