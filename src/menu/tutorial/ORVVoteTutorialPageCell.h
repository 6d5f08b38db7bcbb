#pragma once

#include <functional>
#include <memory>

#include "menu/tutorial/ORVTutorialPageCell.h"
#include "platform/base/NotificationCenter.h"

namespace ui {
class Object;
}

// A tutorial page with two vote buttons (which do nothing). From its creation
// until its release it follows the device's orientation: held in landscape
// its text block moves up and in (top 80, left and right 215), otherwise
// (portrait, upside down, face up or down, unknown) top 250, left and right
// 150. The constraints are the distances its layout reads. Main thread.
class ORVVoteTutorialPageCell : public ORVTutorialPageCell {
 public:
  explicit ORVVoteTutorialPageCell(const ui::Rect& frame = ui::Rect(0, 0, 320, 558));
  ~ORVVoteTutorialPageCell() override;

  // A distance of the layout that the cell changes with the orientation.
  struct Constraint {
    double constant = 0;
  };

  std::shared_ptr<ui::Button> vote1Button() const { return vote1Button_; }
  void setVote1Button(std::shared_ptr<ui::Button> button) { vote1Button_ = std::move(button); }
  std::shared_ptr<ui::Button> vote2Button() const { return vote2Button_; }
  void setVote2Button(std::shared_ptr<ui::Button> button) { vote2Button_ = std::move(button); }
  const Constraint& topConstraint() const { return topConstraint_; }
  const Constraint& leftConstraint() const { return leftConstraint_; }
  const Constraint& rightConstraint() const { return rightConstraint_; }

  void vote1Pressed(ui::Object* sender);
  void vote2Pressed(ui::Object* sender);

  void layoutSubviews() override;

 private:
  void orientationChanged();

  std::shared_ptr<ui::Button> vote1Button_;
  std::shared_ptr<ui::Button> vote2Button_;
  Constraint topConstraint_{250};
  Constraint leftConstraint_{150};
  Constraint rightConstraint_{150};
  base::ObserverToken orientationObserver_;
};
