/*
 * Builds the progress overlay, places it and shows it, optionally blocking touches in the
 * application's windows until enableUserInteraction() is called. Creation ends in the same show
 * method that callers use to bring the overlay back, so both follow the same tablet and phone
 * paths.
 */
#include "shell/ui/ORVUIActivityIndicatorView.h"

#include "platform/base/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

std::shared_ptr<ORVUIActivityIndicatorView>
ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
    const ui::Rect& frame, ui::View& host, bool userInteraction) {
  auto overlay = std::make_shared<ORVUIActivityIndicatorView>();
  // Comes before the spinner is used, because loading the view is what connects the layout's
  // outlets.
  const auto view = overlay->view();
  view->layer().setCornerRadius(kCornerRadius);
  if (!frame.isEmpty()) view->setFrame(frame);
  const ui::Rect hostFrame = host.frame();
  // A host at y = 20, 320 wide and 460 high, gives the centre (160, 240).
  view->setCenter({hostFrame.width / 2, (hostFrame.y + hostFrame.height) / 2});
  if (overlay->activityIndicator_) overlay->activityIndicator_->startAnimating();
  overlay->showActivityViewUserInteraction(host, userInteraction);
  return overlay;
}

ORVUIActivityIndicatorView::ORVUIActivityIndicatorView() : ui::ViewController(kLayoutName) {}

ORVUIActivityIndicatorView::~ORVUIActivityIndicatorView() = default;

void ORVUIActivityIndicatorView::showActivityViewUserInteraction(ui::View& host,
                                                                 bool userInteraction) {
  auto& app = ui::Application::sharedApplication();
  if (!userInteraction) {
    for (ui::Window* window : app.windows()) window->setUserInteractionEnabled(false);
  }
  if (ui::isPad()) {
    host.addSubview(view());
    return;
  }
  const auto windows = app.windows();
  // back() on an empty list is undefined, so this case is logged and the overlay stays unshown.
  if (windows.empty()) {
    base::logError("ui") << "no window to show the progress overlay in";
    return;
  }
  windows.back()->addSubview(view());
}

void ORVUIActivityIndicatorView::enableUserInteraction() {
  for (ui::Window* window : ui::Application::sharedApplication().windows()) {
    window->setUserInteractionEnabled(true);
  }
  // The check avoids loading the layout merely to remove a view that was never shown.
  if (isViewLoaded()) view()->removeFromSuperview();
}
