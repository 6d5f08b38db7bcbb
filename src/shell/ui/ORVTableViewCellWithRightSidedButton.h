/*
 * Holds shared references to a label, a button and a left-hand view, each null until its setter is
 * called. A setter only stores the pointer: it neither adds the view to the cell nor removes the
 * previous one from it, so placing views is the caller's work.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
// Declarations are enough for the shared pointers below; code that uses the views includes their
// headers.
class Button;
class Label;
class View;
}  // namespace ui

// A table cell with a button at its right; the screens fill its outlets.
// Main thread only.
class ORVTableViewCellWithRightSidedButton : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
  ~ORVTableViewCellWithRightSidedButton() override;

  const std::shared_ptr<ui::Label>& primaryTextLabel() const { return primaryTextLabel_; }
  void setPrimaryTextLabel(std::shared_ptr<ui::Label> label) {
    primaryTextLabel_ = std::move(label);
  }
  const std::shared_ptr<ui::Button>& rightSidedButton() const { return rightSidedButton_; }
  void setRightSidedButton(std::shared_ptr<ui::Button> button) {
    rightSidedButton_ = std::move(button);
  }
  const std::shared_ptr<ui::View>& leftSidedView() const { return leftSidedView_; }
  void setLeftSidedView(std::shared_ptr<ui::View> view) { leftSidedView_ = std::move(view); }

 private:
  std::shared_ptr<ui::Label> primaryTextLabel_;
  std::shared_ptr<ui::Button> rightSidedButton_;
  std::shared_ptr<ui::View> leftSidedView_;
};
