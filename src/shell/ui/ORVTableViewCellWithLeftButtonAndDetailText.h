#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
class Button;
}

// A subtitle-style table cell with a button at its left (the list-management
// rows), built from the layout "ORVTableViewCellWithLeftButtonAndDetailText".
// Without a detail text the detail label is hidden and the main label is
// centred 1 point above the cell's middle. The button never takes on the
// row's highlight or selection. Main thread only.
class ORVTableViewCellWithLeftButtonAndDetailText : public ui::TableViewCell {
 public:
  static constexpr const char* kLayoutName = "ORVTableViewCellWithLeftButtonAndDetailText";

  explicit ORVTableViewCellWithLeftButtonAndDetailText(std::string reuseIdentifier = kLayoutName);
  ~ORVTableViewCellWithLeftButtonAndDetailText() override;

  const std::shared_ptr<ui::Button>& leftSidedButton() const { return leftSidedButton_; }
  void setLeftSidedButton(std::shared_ptr<ui::Button> button) {
    leftSidedButton_ = std::move(button);
  }

  void setHighlightedAnimated(bool highlighted, bool animated) override;
  void setSelectedAnimated(bool selected, bool animated) override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Button> leftSidedButton_;
};
