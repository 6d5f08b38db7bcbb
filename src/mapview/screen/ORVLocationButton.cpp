/*
 * Builds the toolbar button for the location mode and swaps its images as the mode changes. Each
 * accepted request records a state and goes through changeLook to applyLook, which takes the image
 * names from one table. The spinner flag gates these requests: while it is set the button takes no
 * touches and its look is left alone. Hiding the spinner clears the flag and then replays the
 * recorded state through the same request methods.
 */
#include "mapview/screen/ORVLocationButton.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"

namespace {

struct LookImages {
  const char* phoneImage;
  const char* phoneBackground;
  const char* tabletImage;
};

// Normal, fixed location, fixed direction.
constexpr LookImages kLooks[] = {
    {"Locator_inactive", "Locator_BG_grey", "LocationButtonIcon-iPad.png"},
    {"Locator_active", "Locator_BG_blue", "LocationButtonIconBlue-iPad.png"},
    {"Locator_active_compass", "Locator_BG_blue", "LocationButtonHeadingIcon-iPad.png"},
};

}  // namespace

ORVLocationButton::ORVLocationButton() = default;
ORVLocationButton::~ORVLocationButton() = default;

std::shared_ptr<ORVLocationButton> ORVLocationButton::initLocationButtonWithTargetActionForMetroMap(
    ui::Action action, bool forMetroMap) {
  auto item = std::make_shared<ORVLocationButton>();
  auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 34, 34), ui::ButtonType::Custom);
  button->setAccessibilityIdentifier("map.locate");
  button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
  button->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
  button->setBackgroundColor(ui::Color::clear());
  button->setAdjustsImageWhenHighlighted(false);
  button->addTargetActionForControlEvents(std::move(action), ui::kControlEventTouchUpInside);
  item->button_ = button;
  item->setCustomView(button);
  // applyLook writes through button_, so the button has to be stored in the item first.
  item->applyLook(Look::Normal, !ui::isPad() || forMetroMap);
  return item;
}

void ORVLocationButton::applyLook(Look look, bool phoneLook) {
  // The table's order must match the Look enumerators: FixedDirection has the value 2 and picks
  // the third row.
  const LookImages& images = kLooks[static_cast<int>(look)];
  if (phoneLook) {
    button_->setImageForState(ui::imageNamed(images.phoneImage), ui::kControlStateNormal);
    button_->setBackgroundImageForState(ui::imageNamed(images.phoneBackground),
                                        ui::kControlStateNormal);
  } else {
    button_->setImageForState(ui::imageNamed(images.tabletImage), ui::kControlStateNormal);
  }
}

void ORVLocationButton::changeLook(Look look, bool animated) {
  const bool phoneLook = !ui::isPad();
  if (!animated) {
    applyLook(look, phoneLook);
    return;
  }
  ui::View::beginAnimationsContext(kHeadingAnimationName);
  ui::View::setAnimationCurve(ui::ViewAnimationCurve::EaseInOut);
  ui::View::setAnimationDuration(0.4);
  const auto imageView = button_->imageView();
  imageView->setTransform(ui::AffineTransform::scaling(0.1, 0.1));
  applyLook(look, phoneLook);
  // Identity is the last transform set, so the image ends at full size.
  imageView->setTransform(ui::AffineTransform::identity());
  ui::View::commitAnimations();
}

void ORVLocationButton::changeToFixedLocationAnimated(bool) {
  if (showingActivityIndicator_) return;
  buttonState_ = kStateFixedLocation;
  changeLook(Look::FixedLocation, false);
}

void ORVLocationButton::changeToFixedDirectionLocationAnimated(bool animated) {
  if (showingActivityIndicator_) return;
  buttonState_ = kStateFixedDirection;
  changeLook(Look::FixedDirection, animated);
}

void ORVLocationButton::changeToNormalAnimated(bool animated) {
  if (!ui::isPad()) {
    if (auto nav = navControllerDelegate()) nav->showToolbarLocationBlueOverlay(false);
  }
  if (!showingActivityIndicator_) {
    // The state is still the one being left, which is why it is overwritten only afterwards.
    // Coming from state 2 the change can be animated; coming from state 1 it is immediate.
    changeLook(Look::Normal, animated && buttonState_ == kStateFixedDirection);
  }
  buttonState_ = kStateNormal;
}

void ORVLocationButton::showActivityIndicator() {
  // A second call would otherwise add a second spinner, of which hiding removes just one.
  if (showingActivityIndicator_) return;
  showingActivityIndicator_ = true;
  button_->setUserInteractionEnabled(false);
  button_->setImageForState(ui::Image(), ui::kControlStateNormal);
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(
      ui::isPad() ? ui::ActivityIndicatorViewStyle::White : ui::ActivityIndicatorViewStyle::Gray);
  // No member holds the spinner; the tag is how hideActivityIndicatorAnimated finds it again.
  spinner->setTag(kActivityIndicatorTag);
  const ui::Rect bounds = button_->bounds();
  spinner->setCenter({bounds.x + bounds.width / 2, bounds.y + bounds.height / 2});
  spinner->startAnimating();
  button_->addSubview(spinner);
}

void ORVLocationButton::hideActivityIndicatorAnimated(bool animated) {
  if (!showingActivityIndicator_) return;
  // Cleared before the replay below: the two fixed requests return at once while the flag is set,
  // and the button would keep its empty image.
  showingActivityIndicator_ = false;
  button_->setUserInteractionEnabled(true);
  if (auto spinner = button_->viewWithTag(kActivityIndicatorTag)) spinner->removeFromSuperview();
  switch (buttonState_) {
    case kStateFixedDirection:
      changeToFixedDirectionLocationAnimated(animated);
      break;
    case kStateFixedLocation:
      changeToFixedLocationAnimated(animated);
      break;
    default:
      // The recorded state is already normal here, so the look returns without animation even when
      // `animated` is set.
      changeToNormalAnimated(animated);
      break;
  }
}
