/*
 * Sets up the text field for typed place names and builds the busy spinner on demand. Both spinner
 * views are created at each showing and released at each hiding, so nothing of them is kept in
 * between.
 */
#include "places/ui/ORVSearchBar.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"

ORVSearchBar::ORVSearchBar() : ORVSearchBar(ui::Rect(0, 0, 320, 44)) {}

ORVSearchBar::ORVSearchBar(const ui::Rect& frame) : ui::SearchBar(frame) {
  setAutocorrectionType(ui::TextAutocorrectionType::No);
  setAutocapitalizationType(ui::TextAutocapitalizationType::None);
}

ORVSearchBar::~ORVSearchBar() = default;

void ORVSearchBar::setActivityIndicatorVisible(bool visible) {
  // Without this check a second showing would stack another pair of views and lose the pointers to
  // the first.
  if (visible == activityIndicatorVisible_) return;
  activityIndicatorVisible_ = visible;
  if (!visible) {
    if (activityIndicator_) activityIndicator_->removeFromSuperview();
    if (activityIndicatorBackground_) activityIndicatorBackground_->removeFromSuperview();
    activityIndicator_.reset();
    activityIndicatorBackground_.reset();
    return;
  }
  const ui::Image background = ui::imageNamed(kActivityIndicatorBackground);
  // The layout flag is read only here, so changing it moves the spinner at the next showing.
  const ui::Rect frame(fixIOS8iPadPOISearchIndicator_ ? 5 : 12, 12, background.size().width,
                       background.size().height);
  activityIndicatorBackground_ = std::make_shared<ui::ImageView>(background);
  activityIndicatorBackground_->setUserInteractionEnabled(false);
  activityIndicatorBackground_->setFrame(frame);
  activityIndicator_ =
      std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
  activityIndicator_->setFrame(frame);
  activityIndicator_->setTransform(ui::AffineTransform::scaling(0.75, 0.75));
  activityIndicator_->startAnimating();
  // The background goes in first so that the spinner is drawn above it.
  addSubview(activityIndicatorBackground_);
  addSubview(activityIndicator_);
}
