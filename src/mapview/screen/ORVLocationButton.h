#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Action.h"
#include "platform/ui/BarButtonItem.h"

class ORVNavigationControllerWithSpecialToolbar;
namespace ui {
class Button;
}

// The map screen's location button: a toolbar item whose image shows the
// location mode (normal, following the position, following position and
// heading) and which turns into a spinner while the screen waits for the
// first position fix. Its custom view is a 34 x 34 button; phones show an
// image on a background image, tablets an image only. While the spinner
// shows, the fixed-location and fixed-direction requests are dropped and the
// normal request only resets the state, so hiding the spinner shows the last
// state asked for. Main thread only.
class ORVLocationButton : public ui::BarButtonItem {
 public:
  static constexpr std::uint64_t kStateFixedLocation = 1;
  static constexpr std::uint64_t kStateFixedDirection = 2;
  static constexpr std::uint64_t kStateNormal = 3;
  // The tag of the spinner in the custom view.
  static constexpr int kActivityIndicatorTag = 10;
  // The animation of a change to or from the fixed-direction look.
  static constexpr const char* kHeadingAnimationName = "animateHeadingButtom";

  // The button with the normal look; `action` is sent on touch-up-inside.
  // A tablet takes the phone look at creation when `forMetroMap` is set.
  static std::shared_ptr<ORVLocationButton> initLocationButtonWithTargetActionForMetroMap(
      ui::Action action, bool forMetroMap);
  ~ORVLocationButton() override;

  bool showingActivityIndicator() const { return showingActivityIndicator_; }
  std::uint64_t buttonState() const { return buttonState_; }
  std::shared_ptr<ORVNavigationControllerWithSpecialToolbar> navControllerDelegate() const {
    return navControllerDelegate_.lock();
  }
  // The phone's navigation stack, whose blue location overlay the normal
  // request hides.
  void setNavControllerDelegate(std::weak_ptr<ORVNavigationControllerWithSpecialToolbar> nav) {
    navControllerDelegate_ = std::move(nav);
  }
  // The custom view.
  const std::shared_ptr<ui::Button>& button() const { return button_; }

  // The flag has no effect.
  void changeToFixedLocationAnimated(bool animated);
  // Animated: the image shrinks to a tenth and grows back around the change.
  void changeToFixedDirectionLocationAnimated(bool animated);
  // Animated only when leaving the fixed-direction look.
  void changeToNormalAnimated(bool animated);
  void showActivityIndicator();
  void hideActivityIndicatorAnimated(bool animated);

  ORVLocationButton();

 private:
  enum class Look { Normal, FixedLocation, FixedDirection };
  void applyLook(Look look, bool phoneLook);
  void changeLook(Look look, bool animated);

  std::shared_ptr<ui::Button> button_;
  bool showingActivityIndicator_ = false;
  std::uint64_t buttonState_ = kStateNormal;
  std::weak_ptr<ORVNavigationControllerWithSpecialToolbar> navControllerDelegate_;
};
