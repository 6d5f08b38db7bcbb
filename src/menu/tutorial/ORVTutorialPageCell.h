#pragma once

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

// A page of the tutorial. Its layout (ORVTutorialStoryboards) connects the
// outlets its type has; a type may lack any of them. Main thread.
class ORVTutorialPageCell : public ui::CollectionViewCell {
 public:
  using ui::CollectionViewCell::CollectionViewCell;
  ~ORVTutorialPageCell() override;

  std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_; }
  void setTitleLabel(std::shared_ptr<ui::Label> label) { titleLabel_ = std::move(label); }
  std::shared_ptr<ui::Label> explanationLabel() const { return explanationLabel_; }
  void setExplanationLabel(std::shared_ptr<ui::Label> label) {
    explanationLabel_ = std::move(label);
  }
  std::shared_ptr<ui::Label> swipeLabel() const { return swipeLabel_; }
  void setSwipeLabel(std::shared_ptr<ui::Label> label) { swipeLabel_ = std::move(label); }
  std::shared_ptr<ui::Button> doneButton() const { return doneButton_; }
  void setDoneButton(std::shared_ptr<ui::Button> button) { doneButton_ = std::move(button); }
  // Held weakly, as the cell's view tree owns them.
  std::shared_ptr<ui::Button> yesButton() const { return yesButton_.lock(); }
  void setYesButton(const std::shared_ptr<ui::Button>& button) { yesButton_ = button; }
  std::shared_ptr<ui::Button> noButton() const { return noButton_.lock(); }
  void setNoButton(const std::shared_ptr<ui::Button>& button) { noButton_ = button; }

 private:
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> explanationLabel_;
  std::shared_ptr<ui::Label> swipeLabel_;
  std::shared_ptr<ui::Button> doneButton_;
  std::weak_ptr<ui::Button> yesButton_;
  std::weak_ptr<ui::Button> noButton_;
};
