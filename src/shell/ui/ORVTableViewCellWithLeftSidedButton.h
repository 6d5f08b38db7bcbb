#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
class Button;
class Label;
class View;
}  // namespace ui

// A table cell with a button at its left (the place screen's rows with a pin
// colour), built from the layout "ORVTableViewCellWithLeftSidedButton". The
// button never takes on the row's highlight or selection. Main thread only.
class ORVTableViewCellWithLeftSidedButton : public ui::TableViewCell {
 public:
  static constexpr const char* kLayoutName = "ORVTableViewCellWithLeftSidedButton";

  using ui::TableViewCell::TableViewCell;
  ~ORVTableViewCellWithLeftSidedButton() override;

  // The cell's own main label, in place of the platform's.
  const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
  void setTextLabel(std::shared_ptr<ui::Label> label) { textLabel_ = std::move(label); }
  const std::shared_ptr<ui::Label>& headTextLabel() const { return headTextLabel_; }
  void setHeadTextLabel(std::shared_ptr<ui::Label> label) { headTextLabel_ = std::move(label); }
  const std::shared_ptr<ui::Button>& leftSidedButton() const { return leftSidedButton_; }
  void setLeftSidedButton(std::shared_ptr<ui::Button> button) {
    leftSidedButton_ = std::move(button);
  }
  const std::shared_ptr<ui::View>& leftSidedView() const { return leftSidedView_; }
  void setLeftSidedView(std::shared_ptr<ui::View> view) { leftSidedView_ = std::move(view); }

  // The platform's, then the left button is neither highlighted nor selected.
  void setHighlightedAnimated(bool highlighted, bool animated) override;
  void setSelectedAnimated(bool selected, bool animated) override;

 private:
  std::shared_ptr<ui::Label> textLabel_;
  std::shared_ptr<ui::Label> headTextLabel_;
  std::shared_ptr<ui::Button> leftSidedButton_;
  std::shared_ptr<ui::View> leftSidedView_;
};
