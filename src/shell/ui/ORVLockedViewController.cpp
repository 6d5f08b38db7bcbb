/*
 * Wraps the notice view in a screen of its own. The texts are copied into the labels once, in
 * viewDidLoad(), so setting them later does not change what is shown.
 */
#include "shell/ui/ORVLockedViewController.h"

#include "platform/ui/Label.h"
#include "shell/ui/ORVLockedView.h"

ORVLockedViewController::ORVLockedViewController() : ui::ViewController(kLayoutName) {}

ORVLockedViewController::~ORVLockedViewController() = default;

void ORVLockedViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // Created with an empty frame; viewWillAppear() gives it its size from the bounds the screen has
  // by then.
  lockedView_ = ORVLockedView::initViewWithFrame({});
  if (!lockedView_) return;
  if (const auto& label = lockedView_->primaryLabel()) label->setText(primaryText_.value_or(""));
  if (const auto& label = lockedView_->secondaryLabel()) {
    label->setText(secondaryText_.value_or(""));
  }
  view()->addSubview(lockedView_);
}

void ORVLockedViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (lockedView_) lockedView_->setFrame({0, 0, view()->bounds().width, view()->bounds().height});
}
