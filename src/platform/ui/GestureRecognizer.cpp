/*
 * Runs the state machine of one gesture. Touch handlers and subclasses ask for a state through
 * setState, which checks the delegate and the failure requirements when the gesture leaves
 * Possible; apply then stores the state, informs the window and sends the actions. A recognition
 * that has to wait is kept in pendingState_ while state_ stays Possible, and reevaluatePending
 * later releases it or makes it fail.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

GestureRecognizer::GestureRecognizer() = default;

GestureRecognizer::GestureRecognizer(Action action) {
  if (action) actions_.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTargetAction(Action action) {
  if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::removeTargetAction(const std::string& selector) {
  if (selector.empty()) {
    actions_.clear();
    return;
  }
  std::erase_if(actions_, [&](const Action& a) { return a.selector == selector; });
}

void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled) forceFail();
}

void GestureRecognizer::requireGestureRecognizerToFail(
    const std::shared_ptr<GestureRecognizer>& other) {
  // A recogniser that required its own failure would find itself Possible and wait forever. The
  // list holds weak pointers, so a requirement does not keep the other recogniser alive.
  if (other && other.get() != this) failureRequirements_.push_back(other);
}

bool GestureRecognizer::requiresFailureOf(const GestureRecognizer& other) const {
  for (const auto& w : failureRequirements_) {
    if (w.lock().get() == &other) return true;
  }
  return false;
}

Point GestureRecognizer::locationInView(const View* view) const {
  // Without touches there is no centroid, and returning here keeps the divisions below from a
  // count of zero. Touches at (10, 20) and (30, 40) give (20, 30).
  if (touchLocations_.empty()) return {};
  Point c;
  for (const auto& p : touchLocations_) c.x += p.x, c.y += p.y;
  c.x /= static_cast<double>(touchLocations_.size());
  c.y /= static_cast<double>(touchLocations_.size());
  return view ? view->convertPointFromView(c, nullptr) : c;
}

Point GestureRecognizer::locationOfTouchInView(std::size_t index, const View* view) const {
  if (index >= touchLocations_.size()) return {};
  const Point p = touchLocations_[index];
  return view ? view->convertPointFromView(p, nullptr) : p;
}

void GestureRecognizer::trackTouches(const Touches& touches) {
  touchLocations_.clear();
  for (const Touch* t : touches) touchLocations_.push_back(t->locationInWindow);
}

void GestureRecognizer::touchesBegan(const Touches& touches) {
  trackTouches(touches);
}
void GestureRecognizer::touchesMoved(const Touches& touches) {
  trackTouches(touches);
}
void GestureRecognizer::touchesEnded(const Touches& touches) {
  trackTouches(touches);
}
void GestureRecognizer::touchesCancelled(const Touches& touches) {
  trackTouches(touches);
  if (state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Cancelled);
  } else if (state_ == GestureRecognizerState::Possible) {
    setState(GestureRecognizerState::Failed);
  }
}

// The touch locations are left in place, so the last known position can still be asked for after
// the gesture is over.
void GestureRecognizer::reset() {
  state_ = GestureRecognizerState::Possible;
  pendingState_.reset();
}

// A gesture that has already ended, failed or been cancelled is left as it is.
void GestureRecognizer::forceFail() {
  if (state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Cancelled);
  } else if (state_ == GestureRecognizerState::Possible) {
    pendingState_.reset();
    setState(GestureRecognizerState::Failed);
  }
}

void GestureRecognizer::otherRecognized(GestureRecognizer& other) {
  if (&other == this || state_ != GestureRecognizerState::Possible) return;
  // Waiting for that one to fail: it did not, so this gesture fails.
  if (requiresFailureOf(other)) {
    pendingState_.reset();
    setState(GestureRecognizerState::Failed);
    return;
  }
  // A held recognition is decided by its own requirements alone, so another gesture that is not
  // among them does not make it fail.
  if (pendingState_) return;
  // Either delegate can allow both gestures. The arguments are swapped for the second call, so
  // each delegate gets its own recogniser first.
  auto mine = delegate_.lock();
  auto theirs = other.delegate_.lock();
  const bool together =
      (mine &&
       mine->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other)) ||
      (theirs &&
       theirs->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(other, *this));
  if (together) return;
  // Two taps do not exclude each other (a single and a double tap both fire);
  // a continuous gesture excludes every other and is excluded by a tap.
  if (!isContinuous() && !other.isContinuous()) return;
  setState(GestureRecognizerState::Failed);
}

// Requirements that have failed or no longer exist are passed over, and one still Possible keeps
// the hold. A single tap waiting for a double tap thus fires when the double tap reaches Failed,
// and fails when it reaches Ended.
void GestureRecognizer::reevaluatePending() {
  if (!pendingState_ || state_ != GestureRecognizerState::Possible) return;
  for (const auto& w : failureRequirements_) {
    auto other = w.lock();
    if (!other) continue;
    if (other->state_ == GestureRecognizerState::Failed) continue;
    if (other->state_ == GestureRecognizerState::Possible) return;  // still undecided
    // It recognised: this gesture fails.
    pendingState_.reset();
    setState(GestureRecognizerState::Failed);
    return;
  }
  // The hold is cleared before apply, because an action may call back into this recogniser. Using
  // apply rather than setState avoids asking the delegate a second time.
  const auto s = *pendingState_;
  pendingState_.reset();
  apply(s);
}

void GestureRecognizer::setState(GestureRecognizerState s) {
  using S = GestureRecognizerState;
  // Only the step from Possible to Began or Ended is checked, so the later states of a running
  // gesture go straight to apply.
  const bool starting = state_ == S::Possible && (s == S::Began || s == S::Ended);
  if (starting) {
    if (auto d = delegate_.lock(); d && !d->gestureRecognizerShouldBegin(*this)) {
      apply(S::Failed);
      return;
    }
    for (const auto& w : failureRequirements_) {
      auto other = w.lock();
      if (!other) continue;
      if (other->state_ == S::Possible) {
        pendingState_ = s;  // held until the other fails
        return;
      }
      // The other gesture is neither undecided nor failed, so it got its recognition and this one
      // gives way.
      if (other->state_ != S::Failed) {
        apply(S::Failed);
        return;
      }
    }
  }
  apply(s);
}

void GestureRecognizer::apply(GestureRecognizerState s) {
  using S = GestureRecognizerState;
  const S old = state_;
  // Changed may repeat, sending the actions for each movement; a repeat of another state is
  // dropped.
  if (old == s && s != S::Changed) return;
  state_ = s;
  const bool recognized = old == S::Possible && (s == S::Began || s == S::Ended);
  Window* window = window_ ? window_ : (view_ ? view_->window() : nullptr);
  if (s == S::Failed) {
    if (window) window->recognizerDidFail(*this);
    return;
  }
  // A cancellation is reported only for a gesture that had begun, since its actions have heard of
  // no other.
  if (s == S::Cancelled && old != S::Began && old != S::Changed) return;
  // An action may release the last outside reference to this recogniser, which must outlive the
  // sending.
  auto keep = self<GestureRecognizer>();
  if (recognized && window) window->recognizerDidRecognize(*this);
  sendActions();
}

void GestureRecognizer::sendActions() {
  // Sent from a copy, since an action may add or remove actions and upset the loop; such a change
  // counts from the next sending.
  const auto actions = actions_;
  for (const auto& a : actions) a.send(this);
}

}  // namespace ui
