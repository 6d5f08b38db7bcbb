#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace gfx {
class BitmapContext;
class GraphicsContext;
}  // namespace gfx

namespace ui {

class GestureRecognizer;
class ViewController;

// The root of a view tree on the screen. It holds the root view controller
// (whose view fills it), the views of presented controllers, popovers,
// alerts and action sheets above it, and delivers touches: a touch sequence
// goes to the view under the first finger (hit testing) and to the gesture
// recognisers of that view and its ancestors.
//
// snapshot() draws the whole tree through gfx (with the status bar) at the
// screen's scale, so that a person can look at any screen as a PNG.
// Main thread only.
class Window : public View {
 public:
  Window();
  explicit Window(const Rect& frame);
  ~Window() override;

  std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
  // The controller's view fills the window; on a visible window the old root
  // disappears and the new one appears.
  void setRootViewController(std::shared_ptr<ViewController> controller);

  // Shows the window and makes it the key window; the root controller appears.
  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  double windowLevel() const { return windowLevel_; }
  void setWindowLevel(double level) { windowLevel_ = level; }
  void setHidden(bool hidden) override;

  void layoutSubviews() override;
  // Lays the window out on the main run loop's next pass (once).
  void scheduleLayoutPass();

  // The window drawn at the screen's scale: its views, then the status bar.
  Image snapshot();
  // The same picture drawn into `bitmap`, which is made anew only when it is
  // missing or the window's size in pixels changed: a window drawn again and
  // again keeps one bitmap rather than allocating and copying one a picture.
  // False when no bitmap can be had.
  bool drawSnapshotInto(std::unique_ptr<gfx::BitmapContext>& bitmap);
  // The window drawn at `scale` pixels a point into the top-left
  // bounds × `scale` pixels of `context` (a desktop window's own pixels).
  void drawAtScale(gfx::GraphicsContext& context, double scale);
  // The snapshot as a PNG file (written atomically); false with a logged line
  // on failure.
  bool writeSnapshot(const std::string& path);

  // Touch input, as fingers would give it (window coordinates, timestamps in
  // seconds). A sequence starts with the first finger down and ends when
  // the fingers lift. injectTouchesBegan returns false when nothing was hit.
  // Every finger of a sequence belongs to the view the first one hit; each
  // step delivers the touches it changed (those that began, moved or ended).
  bool injectTouchesBegan(const std::vector<Point>& points, double timestamp);
  // More fingers come down during the sequence. False without a sequence.
  bool injectAdditionalTouchesBegan(const std::vector<Point>& points, double timestamp);
  // Moves the fingers down, in the order they came down.
  void injectTouchesMoved(const std::vector<Point>& points, double timestamp);
  // Every finger still down lifts.
  void injectTouchesEnded(double timestamp);
  // Some fingers lift: indices into the fingers still down, in the order they
  // came down. The sequence ends with its last finger.
  void injectTouchesEnded(const std::vector<std::size_t>& fingers, double timestamp);
  void injectTouchesCancelled();
  // The touches of the event being delivered that belong to `view`: the
  // fingers still down and those lifting in this step (the platform event's
  // touches for a view). Empty outside a touch sequence.
  Touches touchesForView(const View* view) const;
  // A mouse wheel at a point of the window: `steps` notches along each axis
  // (y > 0: turned away from the user; x > 0: to the right). It never touches
  // anything: the nearest view under the point, or above it, that takes
  // pinches (the map) is pinched about the point, spread by kWheelStepScale
  // per notch away from the user; the nearest one that can scroll that way
  // moves its content by kWheelStepDistance per notch (away from the user
  // shows what lies above). False when no view there took the wheel.
  bool injectWheel(const Point& point, const Point& steps, double timestamp);
  static constexpr double kWheelStepScale = 1.5;
  static constexpr double kWheelStepDistance = 60;

  // Ends gestures that wait for more taps (the platform's multi-tap time-out).
  void flushPendingGestures();
  bool isTrackingTouches() const { return sequence_.has_value(); }

  // From gesture recognisers.
  void recognizerDidRecognize(GestureRecognizer& recognizer);
  void recognizerDidFail(GestureRecognizer& recognizer);

 private:
  struct Sequence {
    std::vector<std::unique_ptr<Touch>> touches;
    std::shared_ptr<View> hitView;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    bool viewCancelled = false;
  };

  Touches touchList() const;
  // One step of the sequence (began, moved or ended) to the recognisers that
  // have not finished and to the view.
  void deliver(TouchPhase phase, const Touches& touches);
  // The tap count of a finger coming down at `p` (window coordinates).
  int tapCountAt(const Point& p, double timestamp) const;
  void cancelViewTouches();
  // Two fingers on either side of `centre` drawn apart (or together) by
  // `factor`.
  void injectPinch(const Point& centre, double factor, double timestamp);
  void finishSequence();
  std::vector<std::shared_ptr<GestureRecognizer>> liveRecognizers() const;

  std::shared_ptr<ViewController> rootViewController_;
  double windowLevel_ = 0;
  bool layoutPassPosted_ = false;
  std::optional<Sequence> sequence_;
  // Recognisers that wait for another tap after their sequence ended.
  std::vector<std::shared_ptr<GestureRecognizer>> waiting_;
  Point lastTapPoint_;
  double lastTapTime_ = -1;
  int lastTapCount_ = 0;
};

}  // namespace ui
