#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace ui {
class ActivityIndicatorView;
class Label;
class View;
}  // namespace ui

// The progress overlay that screens show while they wait for the Hub or a
// download: a rounded box with a spinner and a short text, built from the
// layout "ORVUIActivityIndicatorView".
//
// Contract for callers:
//  - Create it with initActivityIndicatorWithFrameAddToViewUserInteraction()
//    and keep the returned controller while the overlay is up.
//  - With userInteraction false, every window of the application takes no
//    touches until enableUserInteraction(); with true nothing is blocked.
//  - On a tablet the overlay is a subview of the host view; on a phone (and
//    a device that does not report its idiom) of the front window, the last
//    window of the application, so that it covers everything.
//  - When the work ends, call enableUserInteraction() whether or not touches
//    were blocked: it lets every window take touches again and removes the
//    overlay. showActivityViewUserInteraction() shows it again later.
//  - progressText() is the label under the spinner (empty for none);
//    activityIndicator() the spinner, for callers that place it themselves.
// Main thread only.
class ORVUIActivityIndicatorView : public ui::ViewController {
 public:
  static constexpr const char* kLayoutName = "ORVUIActivityIndicatorView";
  static constexpr double kCornerRadius = 10;

  // Loads the overlay, rounds its corners, gives it `frame` unless that is
  // empty, centres it at (host width / 2, (host top in its superview + host
  // height) / 2), starts the spinner and shows it in `host`.
  static std::shared_ptr<ORVUIActivityIndicatorView>
  initActivityIndicatorWithFrameAddToViewUserInteraction(const ui::Rect& frame, ui::View& host,
                                                         bool userInteraction);

  ORVUIActivityIndicatorView();
  ~ORVUIActivityIndicatorView() override;

  // Blocks every window's touches unless `userInteraction`, then adds the
  // overlay to the host (tablet) or to the front window (phone).
  void showActivityViewUserInteraction(ui::View& host, bool userInteraction);
  // Every window takes touches again; the overlay leaves the screen.
  void enableUserInteraction();

  // Outlets of the layout.
  const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const {
    return activityIndicator_;
  }
  void setActivityIndicator(std::shared_ptr<ui::ActivityIndicatorView> spinner) {
    activityIndicator_ = std::move(spinner);
  }
  const std::shared_ptr<ui::Label>& progressText() const { return progressText_; }
  void setProgressText(std::shared_ptr<ui::Label> label) { progressText_ = std::move(label); }

 private:
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
  std::shared_ptr<ui::Label> progressText_;
};
