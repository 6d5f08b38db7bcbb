#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Action.h"
#include "platform/ui/Object.h"
#include "platform/ui/Touch.h"

namespace ui {

class GestureRecognizer;
class View;
class Window;

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    (void)recognizer;
    return true;
  }
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& recognizer,
                                                   const Touch& touch) {
    (void)recognizer, (void)touch;
    return true;
  }
  virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      GestureRecognizer& recognizer, GestureRecognizer& other) {
    (void)recognizer, (void)other;
    return false;
  }
};

// Turns the touches of a view (and its subviews) into a gesture. The state
// machine is the platform's: Possible, then for a discrete gesture (tap)
// Recognized (= Ended) or Failed; for a continuous one (pan, pinch, long
// press) Began, Changed..., Ended or Cancelled, or Failed. Actions are sent
// (with the recogniser as sender) on Recognized, Began, Changed, Ended and
// Cancelled. A recogniser that must wait for another to fail holds its
// recognition until that one fails. When one begins or recognizes, the other
// recognisers of the same touches that are still possible fail, unless a
// delegate lets them recognise together.
//
// Touches come from the window (Window::inject...); ui::testing drives them.
// Main thread.
class GestureRecognizer : public Object {
 public:
  GestureRecognizer();
  explicit GestureRecognizer(Action action);
  ~GestureRecognizer() override;

  void addTargetAction(Action action);
  // Removes the actions with this selector (every action when empty).
  void removeTargetAction(const std::string& selector);
  const std::vector<Action>& actions() const { return actions_; }

  GestureRecognizerState state() const { return state_; }
  View* view() const { return view_; }
  bool isEnabled() const { return enabled_; }
  // Disabling a recogniser in the middle of its gesture cancels it.
  void setEnabled(bool enabled);
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
  bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
  void setDelaysTouchesBegan(bool on) { delaysTouchesBegan_ = on; }
  bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
  void setDelaysTouchesEnded(bool on) { delaysTouchesEnded_ = on; }
  std::weak_ptr<GestureRecognizerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

  // Where the gesture is: the centroid of its touches (the last known ones
  // after they ended) in the coordinates of `view` (null: the window's).
  Point locationInView(const View* view) const;
  Point locationOfTouchInView(std::size_t index, const View* view) const;
  std::size_t numberOfTouches() const { return touchLocations_.size(); }

  virtual bool isContinuous() const { return false; }
  // True while a discrete gesture waits for another touch sequence (the
  // second tap of a double tap).
  virtual bool expectsMoreTouches() const { return false; }

  // Touch delivery by the window.
  virtual void touchesBegan(const Touches& touches);
  virtual void touchesMoved(const Touches& touches);
  virtual void touchesEnded(const Touches& touches);
  virtual void touchesCancelled(const Touches& touches);
  // Back to Possible, forgetting the gesture; the window calls it after a
  // gesture has ended, failed or been cancelled.
  virtual void reset();

  // Used by the window's touch delivery.
  void attachToWindow(Window* window) { window_ = window; }
  bool isWaitingForFailure() const { return pendingState_.has_value(); }
  // Re-checks a recognition held back for another recogniser's failure.
  void reevaluatePending();
  bool requiresFailureOf(const GestureRecognizer& other) const;
  // Called when another recogniser of the same touches began or recognised.
  void otherRecognized(GestureRecognizer& other);
  // Forces the gesture to fail (or to be cancelled when it has begun).
  void forceFail();

 protected:
  void setState(GestureRecognizerState state);
  // Remembers the current touch locations (window coordinates).
  void trackTouches(const Touches& touches);

 private:
  friend class View;
  void apply(GestureRecognizerState state);
  void sendActions();

  std::vector<Action> actions_;
  GestureRecognizerState state_ = GestureRecognizerState::Possible;
  std::optional<GestureRecognizerState> pendingState_;
  View* view_ = nullptr;
  Window* window_ = nullptr;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  bool delaysTouchesBegan_ = false;
  bool delaysTouchesEnded_ = true;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::vector<std::weak_ptr<GestureRecognizer>> failureRequirements_;
  std::vector<Point> touchLocations_;  // window coordinates
};

}  // namespace ui
